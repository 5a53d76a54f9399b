// Which thread runs actions. The game may call the hook from several
// threads; actions, timers and menus run only on the home thread (the thread
// of the first cheat-input call, replaced after 500 ms of silence). Presses
// seen on another thread wait for the home thread, at most 2000 ms.
#pragma once

#include "zelkor-rt/base/vec.h"

namespace zelkor {

constexpr u64 HOME_SILENCE_MS = 500;         // a home thread silent longer is replaced
constexpr u64 FOREIGN_PRESS_LIMIT_MS = 2000;  // older queued presses are dropped
constexpr usize FOREIGN_THREADS_KEPT = 8;
constexpr u32 GENERATION_LINES = 6;          // adoption lines logged while below this

struct ForeignPress {
  u32 index;  // action
  u64 at_ms;  // when it was seen
  bool operator==(const ForeignPress& o) const { return index == o.index && at_ms == o.at_ms; }
};

struct ThreadState {
  u32 home_thread = 0;       // 0 until known (early start-up)
  u32 home_generation = 0;   // counts adoptions of a new home thread
  u64 last_home_tick_ms = 0;
  Vec<u32> foreign_threads;  // other threads seen (at most 8 kept)
  Vec<ForeignPress> foreign_presses;
};

struct ThreadVerdict {
  bool home;          // this tick runs on the home thread
  bool new_foreign;   // a foreign thread id was remembered just now
  bool adopted;       // the calling thread became the home thread now
  u64 dropped;        // queued presses dropped as too old
};

// The thread check of one tick. On a foreign thread the pressed actions are
// queued for the home thread; on the home thread `run_list` receives the
// queued presses still fresh, then this tick's, without repeats. Logs nothing.
ThreadVerdict check_thread(ThreadState& state, u32 thread, u64 now_ms, const Vec<u32>& pressed,
                           Vec<u32>& run_list);

// Appends `index` unless the list holds it already.
void push_unique(Vec<u32>& list, u32 index);

}  // namespace zelkor
