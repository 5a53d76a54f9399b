/*
 * Runs the game functions and natives behind the player utilities. A table gives each utility its
 * name and the game functions it depends on; the availability check runs those through the
 * utility's guard and, for seating and outfits, also asks for their natives. The functions that
 * change the player, probe the world or hash a name make that check first and answer Unsupported
 * when it fails. Game functions take the ped by address, natives by handle, which is why PlayerPed
 * carries both.
 */
#include "zelkor-rt/engine/player_functions.h"

#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/player.h"

namespace zelkor {
namespace {

// Indexed by the PlayerUtility value, like UTILITIES below, so the enum, the table and
// PLAYER_UTILITY_COUNT must change together.
ZK_PER_LOAD GameGuard g_guards[PLAYER_UTILITY_COUNT];

constexpr const game::GuardedFunction* INVINCIBILITY[] = {&game::PED_SET_INVINCIBLE};
constexpr const game::GuardedFunction* WEAPON_SLOTS[] = {&game::PED_SET_WEAPON_SLOTS};
constexpr const game::GuardedFunction* TELEPORT[] = {&game::PED_PLACE, &game::GROUND_PROBE};
constexpr const game::GuardedFunction* SEATING[] = {&game::NEAREST_VEHICLE, &game::PED_SEAT_IN_VEHICLE};
// STRING_HASH is in this list and in OUTFIT, so a mismatch there turns off both utilities.
constexpr const game::GuardedFunction* WEAPON[] = {&game::PED_DRAW_WEAPON, &game::STRING_HASH};
constexpr const game::GuardedFunction* OUTFIT[] = {&game::STRING_HASH};

struct UtilityFunctions {
  Str name;
  const game::GuardedFunction* const* functions;
  usize count;
};

// N is deduced from the array, so the count follows when a function is added to a list.
template <usize N>
constexpr UtilityFunctions functions_of(Str name, const game::GuardedFunction* const (&list)[N]) {
  return UtilityFunctions{name, list, N};
}

// By PlayerUtility.
constexpr UtilityFunctions UTILITIES[PLAYER_UTILITY_COUNT] = {
    functions_of("invincibility", INVINCIBILITY), functions_of("weapon-slot limit", WEAPON_SLOTS),
    functions_of("teleport", TELEPORT),           functions_of("seating", SEATING),
    functions_of("weapons", WEAPON),              functions_of("outfits", OUTFIT),
};

// The cast is unchecked: Fn must be the profile's type for this very function. No test for a 0
// address is made here, so callers check the utility first.
template <typename Fn>
Fn place(const game::GuardedFunction& function) {
  return reinterpret_cast<Fn>(guarded_address(function));
}

Error off(PlayerUtility utility) { return Error::unsupported(player_utility_name(utility)); }

void* ped_pointer(const PlayerPed& ped) { return reinterpret_cast<void*>(ped.address); }

bool seating_natives_present() {
  return native_present(game::GET_VEHICLE_MAX_PASSENGERS) && native_present(game::VEHICLE_SEAT_OCCUPANT);
}

}  // namespace

Str player_utility_name(PlayerUtility utility) { return UTILITIES[u32(utility)].name; }

bool game_player_utility_available(PlayerUtility utility) {
  const UtilityFunctions& u = UTILITIES[u32(utility)];
  if (!game_guard_check(g_guards[u32(utility)], u.name, u.functions, u.count)) return false;
  // The guard covers game functions only, so the natives are asked for separately. A call to a
  // missing native answers 0, which game_free_seat would take for an empty seat.
  if (utility == PlayerUtility::Seating) return seating_natives_present();
  if (utility == PlayerUtility::Outfit)
    return native_present(game::PED_APPLY_OUTFIT_REQUEST) && native_present(game::OUTFIT_REQUEST_IS_LOADED);
  return true;
}

Opt<PlayerPed> game_player_ped_with_handle() {
  u64 ped = game_player_ped();
  if (ped == 0) return none;
  // A readable ped is not enough: its address must fall exactly on a live item of pool 0,
  // otherwise there is no handle to give natives.
  Opt<i32> handle = entity_handle(0, ped);
  if (!handle) return none;
  return PlayerPed{ped, *handle};
}

Opt<WorldPosition> game_ped_position(const PlayerPed& ped) {
  // The caller may have held this ped for a while, so its memory is checked again before the three
  // loads.
  if (!game_memory_readable(ped.address, game::PED_MIN_SIZE)) return none;
  WorldPosition at;
  at.x = load_game<f32>(ped.address + game::PED_POSITION);
  at.y = load_game<f32>(ped.address + game::PED_POSITION + 4);
  at.z = load_game<f32>(ped.address + game::PED_POSITION + 8);
  return at;
}

bool game_ped_dead(const PlayerPed& ped) {
  // Without the native the ped counts as alive.
  if (!native_present(game::GET_PED_DEATH_STATE)) return false;
  Command command;
  command.push_handle(ped.handle);
  return call(game::GET_PED_DEATH_STATE, command, 1).as_int() != 0;
}

Result<bool> game_set_invincible(const PlayerPed& ped, bool on) {
  if (!game_player_utility_available(PlayerUtility::Invincibility)) return off(PlayerUtility::Invincibility);
  return place<game::PedSetInvincibleFn>(game::PED_SET_INVINCIBLE)(ped_pointer(ped), on);
}

Result<u32> game_set_weapon_slots(const PlayerPed& ped, u32 slots) {
  if (!game_player_utility_available(PlayerUtility::WeaponSlots)) return off(PlayerUtility::WeaponSlots);
  return place<game::PedSetWeaponSlotsFn>(game::PED_SET_WEAPON_SLOTS)(ped_pointer(ped), slots);
}

Status game_place_ped(const PlayerPed& ped, WorldPosition at) {
  if (!game_player_utility_available(PlayerUtility::Teleport)) return off(PlayerUtility::Teleport);
  place<game::PedPlaceFn>(game::PED_PLACE)(ped_pointer(ped), at.x, at.y, at.z);
  return Status::ok();
}

Result<Opt<f32>> game_ground_below(f32 x, f32 y, f32 from_z) {
  if (!game_player_utility_available(PlayerUtility::Teleport)) return off(PlayerUtility::Teleport);
  // Three outcomes: an error when the utility is off, an empty Opt when the probe finds no ground,
  // and otherwise the height it wrote here.
  f32 ground = 0;
  if (!place<game::GroundProbeFn>(game::GROUND_PROBE)(x, y, from_z, &ground)) return Opt<f32>();
  return Opt<f32>(ground);
}

Result<i32> game_nearest_vehicle(WorldPosition near, f32 radius) {
  if (!game_player_utility_available(PlayerUtility::Seating)) return off(PlayerUtility::Seating);
  i32 vehicle = place<game::NearestVehicleFn>(game::NEAREST_VEHICLE)(near.x, near.y, near.z, radius);
  // The game answers handle 0 for no vehicle; it must not reach the seat functions as if it were
  // one.
  if (vehicle == 0) return Error::not_found();
  return vehicle;
}

Result<i32> game_free_seat(i32 vehicle) {
  if (!game_player_utility_available(PlayerUtility::Seating)) return off(PlayerUtility::Seating);
  Command passengers;
  passengers.push_handle(vehicle);
  i32 count = call(game::GET_VEHICLE_MAX_PASSENGERS, passengers, 1).as_int();
  // A negative count is the sign of a vehicle that is gone. A missing native cannot be mistaken
  // for an answer here, since the availability check has already asked for it.
  if (count < 0) return Error(ErrorKind::EntityGone);
  // The cap bounds the number of native calls made by the loop below.
  if (count > game::SEATS_MAX) count = game::SEATS_MAX;
  // The count is an exclusive bound: with 3 passengers, seats from SEAT_DRIVER up to 2 are tried.
  // The first one whose occupant handle is 0 is returned.
  for (i32 seat = game::SEAT_DRIVER; seat < count; ++seat) {
    Command occupant;
    occupant.push_handle(vehicle).push_int(seat);
    if (call(game::VEHICLE_SEAT_OCCUPANT, occupant, 1).as_int() == 0) return seat;
  }
  return Error::refused("every seat is taken");
}

Status game_seat_ped(const PlayerPed& ped, i32 vehicle, i32 seat) {
  if (!game_player_utility_available(PlayerUtility::Seating)) return off(PlayerUtility::Seating);
  // The ped goes in by address but the vehicle by handle, as game_nearest_vehicle returned it.
  if (!place<game::PedSeatInVehicleFn>(game::PED_SEAT_IN_VEHICLE)(ped_pointer(ped), vehicle, seat))
    return Error::refused("the seat");
  return Status::ok();
}

// Outfit can be off for lack of a native while the hash function itself matches, so Weapon is
// asked before giving up. When both are off, the error names weapons.
Result<u32> game_name_hash(Str name) {
  // The hash is what weapons and outfits share; either utility checks it.
  if (!game_player_utility_available(PlayerUtility::Outfit) &&
      !game_player_utility_available(PlayerUtility::Weapon))
    return off(PlayerUtility::Weapon);
  // The game's function takes a C string, so the name is copied into a String, which lives until
  // the call returns.
  String text(name);
  return place<game::StringHashFn>(game::STRING_HASH)(text.c_str());
}

Status game_draw_weapon(const PlayerPed& ped, u32 weapon_hash) {
  if (!game_player_utility_available(PlayerUtility::Weapon)) return off(PlayerUtility::Weapon);
  if (!place<game::PedDrawWeaponFn>(game::PED_DRAW_WEAPON)(ped_pointer(ped), weapon_hash))
    return Error::refused("the player does not carry that weapon");
  return Status::ok();
}

Result<i32> game_request_outfit(const PlayerPed& ped, u32 outfit_hash) {
  if (!game_player_utility_available(PlayerUtility::Outfit)) return off(PlayerUtility::Outfit);
  Command command;
  command.push_handle(ped.handle).push_hash(outfit_hash);
  i32 request = call(game::PED_APPLY_OUTFIT_REQUEST, command, 1).as_int();
  // Request id 0 means the game made no request, so a successful result is never 0.
  if (request == 0) return Error::refused("the outfit");
  return request;
}

bool game_outfit_loaded(i32 request) {
  // Only the one native this poll needs is checked. False therefore means either not loaded yet or
  // no such native.
  if (!native_present(game::OUTFIT_REQUEST_IS_LOADED)) return false;
  Command command;
  command.push_int(request);
  return call(game::OUTFIT_REQUEST_IS_LOADED, command, 1).as_bool();
}

}  // namespace zelkor
