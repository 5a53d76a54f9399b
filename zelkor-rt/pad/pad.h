// Controllers: the pad snapshot one read gives, merged from XInput (with the
// bus word), GameInput and the game's own pad objects, and the "pad sources"
// text of a snapshot. Buttons use the XInput layout (keys.h, PAD_*).
//
//   pad.h / pad.cpp        the snapshot, merging, the sources text
//   pad_read.cpp           read_pad: the foreground rule and the three sources
//   xinput.cpp             finding and calling XInputGetState
//   gameinput.cpp          finding GameInput and reading its gamepad state
//   game_pad.cpp           the game's pad objects
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/keys.h"

namespace zelkor {

// One source's state. Sticks: -32767 .. 32767, up and right positive.
struct PadState {
  u16 buttons;
  i16 stick_x;
  i16 stick_y;
  u8 left_trigger;
  u8 right_trigger;
  bool present;
};

// Which source the snapshot's first state holds.
enum class PadMainSource : u8 { None, GameInput, GamePad };

// Process-wide: how far GameInput got.
enum class GameInputStatus : u8 { Untried, NoCreate, CreateFailed, NoReading, Reading };
// "untried", "no GameInputCreate", "create failed", "no reading", "reading".
Str gameinput_status_text(GameInputStatus status);

struct PadSnapshot {
  PadState main;                 // GameInput when it gave a reading, else the game's pad
  PadMainSource main_source;
  PadState xinput;               // XInput slots 0..3 and the bus word
  GameInputStatus gameinput;
  bool keyboard_busy;            // any of the 254 virtual keys down in the keyboard state

  // OR of the buttons of every present source.
  u16 merged_buttons() const;
};

// One read of every source, on the game thread. While the game's window is
// not the foreground window of this process nothing is read and every source
// is absent. `keys` gives the keyboard word; `now_ms` ages the bus word and
// paces the asking of empty XInput slots (pad_sources.h). `game_in_front`
// is the caller's answer of game_is_foreground() for this moment (a tick
// asks once for its keyboard and its controllers); without it the read asks.
PadSnapshot read_pad(const u8 (&keys)[256], u64 now_ms, bool game_in_front);
PadSnapshot read_pad(const u8 (&keys)[256], u64 now_ms);
// The same without the keyboard word (left idle): the tick's snapshot holds
// only the keys its readers use, and only an opening menu asks for the word.
PadSnapshot read_pad(u64 now_ms, bool game_in_front);
PadSnapshot read_pad(u64 now_ms);

// "pad sources: xinput/bus 0x1000, gameinput no GameInputCreate, game pad none,
// keyboard idle".
String pad_sources_text(const PadSnapshot& pad);

// Whether any virtual key 1..254 is down in the keyboard state.
bool keyboard_busy(const u8 (&keys)[256]);

// Source merging: buttons ORed, each stick axis keeps the larger magnitude,
// each trigger the larger value.
void merge_pad_state(PadState& into, const PadState& from);

// A -1 .. 1 axis as -32767 .. 32767 and a 0 .. 1 trigger as 0 .. 255; out of
// range values are clamped and non-finite ones read as 0.
i16 scale_axis(f32 value);
u8 scale_trigger(f32 value);

}  // namespace zelkor
