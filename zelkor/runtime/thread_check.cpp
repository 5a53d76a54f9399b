/*
 * Sorts each tick by its calling thread: a foreign call leaves its presses in the shared state and
 * returns, and the next home call moves those still fresh into the run list ahead of its own.
 */
#include "zelkor/runtime/thread_check.h"

namespace zelkor {

void push_unique(Vec<u32>& list, u32 index) {
  if (!list.contains(index)) list.push(index);
}

ThreadVerdict check_thread(ThreadState& state, u32 thread, u64 now_ms, const Vec<u32>& pressed,
                           Vec<u32>& run_list) {
  ThreadVerdict verdict{false, false, false, 0};
  if (thread != state.home_thread) {
    // A time behind the last home tick counts as no silence, since the unsigned subtraction would
    // wrap to a huge gap and replace the home thread.
    u64 silence = now_ms >= state.last_home_tick_ms ? now_ms - state.last_home_tick_ms : 0;
    if (state.home_thread != 0 && silence <= HOME_SILENCE_MS) {
      for (u32 index : pressed) {
        // A repeated press keeps its first entry, so its age runs from the first sighting.
        bool queued = state.foreign_presses.any(
            [index](const ForeignPress& p) { return p.index == index; });
        if (!queued) state.foreign_presses.push(ForeignPress{index, now_ms});
      }
      if (!state.foreign_threads.contains(thread) &&
          state.foreign_threads.size() < FOREIGN_THREADS_KEPT) {
        state.foreign_threads.push(thread);
        verdict.new_foreign = true;
      }
      return verdict;
    }
    state.home_thread = thread;
    ++state.home_generation;
    verdict.adopted = true;
  }

  verdict.home = true;
  state.last_home_tick_ms = now_ms;
  if (!state.foreign_presses.empty()) {
    for (const ForeignPress& p : state.foreign_presses) {
      u64 age = now_ms >= p.at_ms ? now_ms - p.at_ms : 0;
      if (age > FOREIGN_PRESS_LIMIT_MS) {
        ++verdict.dropped;
      } else {
        push_unique(run_list, p.index);
      }
    }
    state.foreign_presses.clear();
  }
  for (u32 index : pressed) push_unique(run_list, index);
  return verdict;
}

}  // namespace zelkor
