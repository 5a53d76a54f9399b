/*
 * Reads the player's model, position and facing from the game's memory, and the time of day
 * through calls into the game. The reading follows two pointers from the game base to the
 * character and checks each before use. If a check fails, the reading is returned as constructed,
 * so callers must test its has_ flags before using a value.
 */
#include "src/feed/player_reading.h"

#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {

namespace {

// Does no check itself, so the address must already be known to be readable. Copying the bytes
// avoids any alignment requirement.
template <typename T>
T load(u64 address) {
  T value;
  mem_copy(&value, reinterpret_cast<const void*>(address), sizeof(T));
  return value;
}

// The pointer stored at `cell`, when the cell can be read and the pointer
// passes the game pointer check; 0 otherwise.
u64 follow(u64 cell) {
  if (!game_memory_readable(cell, 8)) return 0;
  u64 pointer = load<u64>(cell);
  return game_pointer_ok(pointer) ? pointer : 0;
}

}  // namespace

PlayerReading read_player_from_game() {
  PlayerReading reading;
  u64 base = game_base();
  if (!game_pointer_ok(base)) return reading;
  u64 player = follow(base + game::PLAYER_POINTER);
  if (player == 0) return reading;
  u64 ped = follow(player + game::PLAYER_PED);
  // This one range check covers the loads from the ped below.
  if (ped == 0 || !game_memory_readable(ped, game::PED_MIN_SIZE)) return reading;
  reading.has_character = true;
  reading.has_model = true;
  reading.model = load<u64>(ped + game::PED_MODEL_ID);
  reading.has_position = true;
  reading.x = load<f32>(ped + game::PED_POSITION);
  reading.y = load<f32>(ped + game::PED_POSITION + 4);
  reading.z = load<f32>(ped + game::PED_POSITION + 8);
  reading.has_facing = true;
  reading.facing_x = load<f32>(ped + game::PED_FORWARD);
  reading.facing_y = load<f32>(ped + game::PED_FORWARD + 4);
  return reading;
}

i32 game_clock_hours() {
  if (!game_pointer_ok(game_base())) return 0;
  return call_no_args(game::GET_CLOCK_HOURS, 1).as_int();
}

i32 game_clock_minutes() {
  if (!game_pointer_ok(game_base())) return 0;
  return call_no_args(game::GET_CLOCK_MINUTES, 1).as_int();
}

}  // namespace zelkor
