// The player's state as the game events compare it from frame to frame:
// the ped's handle and model, and what the player's natives answer for it
// (game_profile.h, "Natives"). Read on the home thread only.
#pragma once

#include "zelkor-rt/base/types.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

struct PlayerState {
  bool present = false;          // the player's ped exists and has a handle
  i32 ped = 0;                   // its handle
  u64 model = 0;
  i32 death_state = 0;           // 0 alive, 1 dying, 2 dead
  i32 interior = 0;              // 0 outside
  u32 weapon = 0;                // the current weapon's hash
  bool armed = false;
  i32 vehicle = 0;               // the handle of the vehicle the ped sits in, 0 on foot
  i32 seat = game::SEAT_DRIVER;  // its seat there (while vehicle is not 0)
};

// One reading from the game. `last` is the previous reading: its seat is
// asked first, so a seated player costs one seat question a frame. A ped
// whose vehicle names no seat of the ped (getting in, or out) is on foot.
PlayerState read_player_state_from_game(const PlayerState& last);

}  // namespace zelkor
