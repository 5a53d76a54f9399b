// The game functions of the player utilities (engine/game_profile.h, "Player
// utilities (guarded)") and the natives they use, each behind its guard: a
// utility whose functions do not match this game build is off, with one
// "game: " line, and its calls answer Unsupported instead of jumping into
// unknown code. The logic that keeps them applied is zelkor/player_utilities.h.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/opt.h"

namespace zelkor {

// The utilities, each with its own guard.
enum class PlayerUtility : u8 { Invincibility, WeaponSlots, Teleport, Seating, Weapon, Outfit };
constexpr u32 PLAYER_UTILITY_COUNT = 6;
// "invincibility", "weapon-slot limit", "teleport", "seating", "weapons", "outfits".
Str player_utility_name(PlayerUtility utility);

struct WorldPosition {
  f32 x = 0, y = 0, z = 0;
};

// The local player's ped: its address (checked) and its pool-0 handle.
struct PlayerPed {
  u64 address = 0;
  i32 handle = 0;
  bool operator==(const PlayerPed& o) const { return address == o.address && handle == o.handle; }
  bool operator!=(const PlayerPed& o) const { return !(*this == o); }
};

// Whether the utility's game functions match this build (checked once, a
// mismatch logged once).
bool game_player_utility_available(PlayerUtility utility);

// The ped, when the game has a player with a readable ped that is a live
// item of pool 0.
Opt<PlayerPed> game_player_ped_with_handle();
Opt<WorldPosition> game_ped_position(const PlayerPed& ped);
// GET_PED_DEATH_STATE: false while the ped is alive.
bool game_ped_dead(const PlayerPed& ped);

// Each answers Unsupported("{utility}") when its utility is off.
Result<bool> game_set_invincible(const PlayerPed& ped, bool on);      // whether it was on
Result<u32> game_set_weapon_slots(const PlayerPed& ped, u32 slots);    // the limit replaced
Status game_place_ped(const PlayerPed& ped, WorldPosition at);
Result<Opt<f32>> game_ground_below(f32 x, f32 y, f32 from_z);          // none: no ground yet
Result<i32> game_nearest_vehicle(WorldPosition near, f32 radius);      // NotFound without one
// The first free seat of the vehicle, driver's first (GET_VEHICLE_MAX_PASSENGERS,
// VEHICLE_SEAT_OCCUPANT): EntityGone for a vehicle without seats, Refused when
// every seat is taken.
Result<i32> game_free_seat(i32 vehicle);
Status game_seat_ped(const PlayerPed& ped, i32 vehicle, i32 seat);
Result<u32> game_name_hash(Str name);  // the game's string hash (weapons, outfits)
Status game_draw_weapon(const PlayerPed& ped, u32 weapon_hash);       // Refused when not carried
Result<i32> game_request_outfit(const PlayerPed& ped, u32 outfit_hash);  // the request id
bool game_outfit_loaded(i32 request);

}  // namespace zelkor
