// The three controller sources behind read_pad (pad_read.cpp). Each fills
// one PadState; an absent source leaves it not present.
#pragma once

#include "zelkor-rt/pad/pad.h"

namespace zelkor {

// XInput user slots 0..3 (the library found once per process).
void read_xinput(PadState& out);
// GameInput's current gamepad reading; `status` tells how far it got.
void read_gameinput(PadState& out, GameInputStatus& status);
// The process-wide GameInput status (the last read's, Untried before any).
GameInputStatus gameinput_status();
// The game's own pad objects.
void read_game_pad(PadState& out);

}  // namespace zelkor
