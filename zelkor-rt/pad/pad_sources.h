// The three controller sources behind read_pad (pad_read.cpp). Each fills
// one PadState; an absent source leaves it not present.
#pragma once

#include "zelkor-rt/pad/pad.h"

namespace zelkor {

// How long an XInput slot that answered "not connected" is left alone.
constexpr u64 XINPUT_EMPTY_SLOT_RETRY_MS = 1000;

// XInput user slots 0..3 (the library found once per process): a connected
// slot every time, an empty one again XINPUT_EMPTY_SLOT_RETRY_MS after it
// answered "not connected" (`now_ms` is the caller's clock).
void read_xinput(PadState& out, u64 now_ms);
// The next read_xinput asks every slot, the empty ones too.
void xinput_ask_every_slot();
// GameInput's current gamepad reading; `status` tells how far it got.
void read_gameinput(PadState& out, GameInputStatus& status);
// The process-wide GameInput status (the last read's, Untried before any).
GameInputStatus gameinput_status();
// The game's own pad objects; the slots (bit per slot) that hold a connected pad.
u32 read_game_pad(PadState& out);

}  // namespace zelkor
