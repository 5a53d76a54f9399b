// The per-frame keyboard snapshot and the hotkey test: keys from Windows while
// the game's window is in front, else from the game's own key-state buffer.
#pragma once

#include "zelkor-rt/keys.h"

namespace zelkor {

// 256 bytes by virtual-key code; bit 7 set means the key is down.
struct KeySnapshot {
  u8 keys[256];
};

// The keys down now: from GetAsyncKeyState while the game is in the
// foreground, else from the game's own key-state buffer (all up when there is
// no game to read).
KeySnapshot snapshot();

// Key code (0..85 of the key-name table) down in the snapshot; Shift, Ctrl
// and Alt also count when only their left or right variant is down.
bool key_down(const KeySnapshot& keys, u8 code);

// The hotkey's key is down and Ctrl, Shift and Alt are each down exactly
// when the hotkey asks for them.
bool hotkey_matches(const KeySnapshot& keys, Hotkey hotkey);

// Tests may watch the game's key-state counter being read: this replaces the
// read (null: the plain read).
using KeyCounterReader = u32 (*)(const volatile u32* counter);
void set_key_counter_reader_for_tests(KeyCounterReader reader);

}  // namespace zelkor
