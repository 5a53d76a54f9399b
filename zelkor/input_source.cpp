/*
 * Binds the input seams to the real foreground, keyboard and pad readers, and takes one moment's
 * input through whichever seams it is given.
 */
#include "zelkor/input_source.h"

#include "zelkor-rt/sys/win32.h"

namespace zelkor {

namespace {

bool game_in_front_default() { return game_is_foreground(); }

void read_keys_default(const KeySet& wanted, bool game_in_front, KeySnapshot& keys) {
  keys = snapshot(wanted, game_in_front);
}

void read_pad_default(const KeySnapshot* keyboard, bool game_in_front, u64 now_ms,
                      PadSnapshot& pad) {
  pad = keyboard ? read_pad(keyboard->keys, now_ms, game_in_front) : read_pad(now_ms, game_in_front);
}

}  // namespace

InputSeams default_input_seams() {
  return InputSeams{game_in_front_default, read_keys_default, read_pad_default};
}

InputSnapshot read_every_input(const InputSeams& input, u64 now_ms) {
  InputSnapshot now{};
  now.game_in_front = input.game_in_front();
  input.read_keys(KeySet::every_key(), now.game_in_front, now.keys);
  // Has to follow read_keys: the pad's keyboard word comes from now.keys, which holds no key state
  // read for this moment until then.
  input.read_pad(&now.keys, now.game_in_front, now_ms, now.pad);
  return now;
}

}  // namespace zelkor
