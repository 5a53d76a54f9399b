// The shared input state of the keyboard layer: what the readers of input
// agree on beyond one frame's snapshot.
//
// * The swallow deadline. Keys that opened, drove or closed a menu must reach
//   neither the game nor this mod's hotkeys: until the deadline the menus keep
//   the game's controls blocked every frame, and the tick drops the hotkey
//   presses of every action other than a menu's opening action. The deadline
//   only moves forward.
// * The pad word: the bus's controller buttons with their time
//   (ms * 65536 + buttons); it counts while younger than 251 ms.
#pragma once

#include "zelkor-rt/base/opt.h"

namespace zelkor {

constexpr u64 PAD_WORD_MAX_AGE_MS = 250;

struct SharedInputState {
  u64 swallow_until_ms;  // absolute ms; 0: nothing swallowed yet
  u64 pad_word;          // ms * 65536 + buttons; 0: none
};

SharedInputState& shared_input_state();

// Moves the deadline to `until_ms` unless it is later already.
void raise_swallow_deadline(u64 until_ms);
bool input_swallowed(u64 now_ms);

void set_pad_word(u64 now_ms, u16 buttons);
// The pad word's buttons while it is younger than 251 ms.
Opt<u16> pad_word_buttons(u64 now_ms);

}  // namespace zelkor
