#include "zelkor/input_source.h"

namespace zelkor {

namespace {

void read_keys_default(const KeySet& wanted, KeySnapshot& keys) { keys = snapshot(wanted); }

void read_pad_default(const KeySnapshot* keyboard, u64 now_ms, PadSnapshot& pad) {
  pad = keyboard ? read_pad(keyboard->keys, now_ms) : read_pad(now_ms);
}

}  // namespace

InputSeams default_input_seams() { return InputSeams{read_keys_default, read_pad_default}; }

InputSnapshot read_every_input(const InputSeams& input, u64 now_ms) {
  InputSnapshot now{};
  input.read_keys(KeySet::every_key(), now.keys);
  input.read_pad(&now.keys, now_ms, now.pad);
  return now;
}

}  // namespace zelkor
