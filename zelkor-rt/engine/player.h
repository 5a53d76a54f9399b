// The player as a mod reads it from the game: whether the game has a player
// yet, the local player's ped (model, position, facing) at the places of the
// game profile ("Player and pools"), and the game clock from its natives.
#pragma once

#include "zelkor-rt/base/types.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

// The two protagonists' ped models, as PlayerReading::model reports them.
constexpr u64 JASON_MODEL = game::MODEL_JASON;
constexpr u64 LUCIA_MODEL = game::MODEL_LUCIA;

// The player's character as far as it could be read.
struct PlayerReading {
  bool has_character = false;  // the local player's ped exists
  bool has_model = false;
  u64 model = 0;               // 64-bit model identifier
  bool has_position = false;
  f32 x = 0, y = 0, z = 0;
  bool has_facing = false;
  f32 facing_x = 0, facing_y = 0;  // direction the character faces
};

// Whether the game has a player (its player pointer is set); false without a
// game image.
bool game_player_exists();

// The local player's ped: the address the player object holds, when both
// pointers pass the checks and the ped's PED_MIN_SIZE bytes can be read; 0
// otherwise.
u64 game_player_ped();

// Every pointer is checked before it is followed and the ped's bytes must be
// readable; what cannot be read is left out of the reading.
PlayerReading read_player_from_game();

// GET_CLOCK_HOURS and GET_CLOCK_MINUTES; 0 without a game image.
i32 game_clock_hours();
i32 game_clock_minutes();

}  // namespace zelkor
