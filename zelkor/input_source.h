// The input source: what the frame tick and the menus read the keyboard and
// the controllers through. The tick reads the keys in use and the pad once a
// frame; an opening menu reads every key and the pad with its keyboard word.
// The defaults reach Windows and the game; native tests and benchmarks put
// their own in place.
#pragma once

#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/pad/pad.h"

namespace zelkor {

struct InputSeams {
  // The keys of `wanted` that are down now (the others may read as up).
  void (*read_keys)(const KeySet& wanted, KeySnapshot& keys);
  // One read of every controller source. `keyboard` gives the snapshot's
  // keyboard word; null leaves the word idle.
  void (*read_pad)(const KeySnapshot* keyboard, u64 now_ms, PadSnapshot& pad);
};
InputSeams default_input_seams();

// One moment's input: the keys and the controllers.
struct InputSnapshot {
  KeySnapshot keys;
  PadSnapshot pad;
};

// Every key, then every controller source with the keyboard word of those
// keys: what is held at one moment, as an opening menu reads it.
InputSnapshot read_every_input(const InputSeams& input, u64 now_ms);

}  // namespace zelkor
