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

// One-byte resolution states shared by XInput and GameInput: a thread that
// finds another resolving waits for it, and nothing resolves twice.
enum ResolveState : u8 { RESOLVE_UNTRIED = 0, RESOLVE_BUSY = 1, RESOLVE_READY = 2, RESOLVE_FAILED = 3 };
// True for the caller that must resolve now (it then calls resolve_publish);
// false once the state is settled (ready or failed).
bool resolve_begin(u8& state);
void resolve_publish(u8& state, bool ready);

}  // namespace zelkor
