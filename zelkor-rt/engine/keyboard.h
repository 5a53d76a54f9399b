// The per-frame keyboard snapshot and the hotkey test: keys from Windows while
// the game's window is in front, else from the game's own key-state buffer.
#pragma once

#include "zelkor-rt/keys.h"

namespace zelkor {

// 256 bytes by virtual-key code; bit 7 set means the key is down.
struct KeySnapshot {
  u8 keys[256];
};

// Virtual-key codes: the keys the readers of one snapshot look at.
struct KeySet {
  u64 words[4];

  constexpr void add(u8 vk) { words[vk >> 6] |= u64(1) << (vk & 63); }
  bool has(u8 vk) const { return (words[vk >> 6] >> (vk & 63)) & 1; }
  void add_all(const KeySet& other) {
    for (usize i = 0; i < 4; ++i) words[i] |= other.words[i];
  }
  void remove_all(const KeySet& other) {
    for (usize i = 0; i < 4; ++i) words[i] &= ~other.words[i];
  }
  usize count() const;
  // Every key a snapshot reads from Windows: 8 to 254.
  static KeySet every_key();
};

// What key_down(code) reads: the key's virtual key and, for Shift, Ctrl and
// Alt, their left and right variants.
void add_key_code(KeySet& set, u8 code);
// What hotkey_matches reads: the hotkey's key and all three modifiers (each
// must be up when the hotkey does not ask for it).
void add_hotkey(KeySet& set, Hotkey hotkey);

// The keys down now: from GetAsyncKeyState while the game is in the
// foreground, else from the game's own key-state buffer (all up when there is
// no game to read). Every key is read.
KeySnapshot snapshot();
// The same, asking Windows only for the keys of `wanted` (in the foreground
// a key outside it reads as up; the game's buffer is copied whole).
KeySnapshot snapshot(const KeySet& wanted);
// The same with the caller's answer of game_is_foreground() for this moment
// (a tick asks once for its keyboard and its controllers).
KeySnapshot snapshot(const KeySet& wanted, bool game_in_front);

// Whether any virtual key of `set` is down in the snapshot (its own byte).
bool any_down(const KeySnapshot& keys, const KeySet& set);

// Key code (0..85 of the key-name table) down in the snapshot; Shift, Ctrl
// and Alt also count when only their left or right variant is down.
bool key_down(const KeySnapshot& keys, u8 code);

// The hotkey's key is down and Ctrl, Shift and Alt are each down exactly
// when the hotkey asks for them.
bool hotkey_matches(const KeySnapshot& keys, Hotkey hotkey);

// What the snapshot asks of the game beyond its key arrays: the reading of the
// counter the game flips between them. The default reads it; tests stand in
// for a game thread that flips the buffer during a copy (a fresh load
// restores the default).
struct KeyboardSeams {
  void* context;
  u32 (*read_key_counter)(void* context, const volatile u32* counter);
};
KeyboardSeams default_keyboard_seams();
KeyboardSeams& keyboard_seams();

}  // namespace zelkor
