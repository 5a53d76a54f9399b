// The input source: what the frame tick and the menus read the keyboard and
// the controllers through. Whether the game is in front is asked once for
// one moment's input and handed to both readers: the tick asks once a frame,
// then reads the keys in use and the pad; an opening menu asks once, then
// reads every key and the pad with its keyboard word. The defaults reach
// Windows and the game; native tests and benchmarks put their own in place.
#pragma once

#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/pad/pad.h"

namespace zelkor {

struct InputSeams {
  // Whether the game's window is the foreground window of this process now
  // (Windows asked; false without the Windows function table).
  bool (*game_in_front)();
  // The keys of `wanted` that are down now (the others may read as up):
  // from Windows when `game_in_front`, else from the game's key state.
  void (*read_keys)(const KeySet& wanted, bool game_in_front, KeySnapshot& keys);
  // One read of every controller source; nothing is read unless
  // `game_in_front`. `keyboard` gives the snapshot's keyboard word; null
  // leaves the word idle.
  void (*read_pad)(const KeySnapshot* keyboard, bool game_in_front, u64 now_ms, PadSnapshot& pad);
};
InputSeams default_input_seams();

// One moment's input: the keys and the controllers, and the one answer of
// whether the game was in front that both were read with.
struct InputSnapshot {
  KeySnapshot keys;
  PadSnapshot pad;
  bool game_in_front;
};

// Every key, then every controller source with the keyboard word of those
// keys: what is held at one moment, as an opening menu reads it.
InputSnapshot read_every_input(const InputSeams& input, u64 now_ms);

}  // namespace zelkor
