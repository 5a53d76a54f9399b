#include "zelkor-rt/engine/player_state.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/player.h"

namespace zelkor {

namespace {

i32 ask_int(const game::NativeInfo& native, Command command) { return call(native, command, 1).as_int(); }

i32 occupant(i32 vehicle, i32 seat) {
  return ask_int(game::VEHICLE_SEAT_OCCUPANT, Command().push_handle(vehicle).push_int(seat));
}

// The seat of `ped` in `vehicle`: the last one first, then every seat the
// vehicle has; none found is SEATS_MAX (not seated).
i32 seat_of(i32 ped, i32 vehicle, const PlayerState& last) {
  if (last.vehicle == vehicle && occupant(vehicle, last.seat) == ped) return last.seat;
  i32 passengers = ask_int(game::GET_VEHICLE_MAX_PASSENGERS, Command().push_handle(vehicle));
  if (passengers > game::SEATS_MAX) passengers = game::SEATS_MAX;
  for (i32 seat = game::SEAT_DRIVER; seat < passengers; ++seat)
    if (seat != last.seat || last.vehicle != vehicle)
      if (occupant(vehicle, seat) == ped) return seat;
  return game::SEATS_MAX;
}

}  // namespace

PlayerState read_player_state_from_game(const PlayerState& last) {
  PlayerState state;
  u64 ped = game_player_ped();
  if (ped == 0) return state;
  Opt<i32> handle = entity_handle(game::POOL_PEDS, ped);
  if (!handle) return state;
  state.present = true;
  state.ped = *handle;
  state.model = load_game<u64>(ped + game::PED_MODEL_ID);
  state.death_state = ask_int(game::GET_PED_DEATH_STATE, Command().push_handle(state.ped));
  state.interior = ask_int(game::GET_INTERIOR_FROM_ENTITY, Command().push_handle(state.ped));
  state.weapon = call(game::GET_CURRENT_PED_WEAPON, Command().push_handle(state.ped), 1).as_u32();
  state.armed =
      call(game::IS_PED_ARMED, Command().push_handle(state.ped).push_u32(game::ARMED_ANY_WEAPON), 1).as_bool();

  // The vehicle pointer lies past the fields checked above: it is read on
  // its own (follow_game_pointer checks the cell).
  u64 vehicle = follow_game_pointer(ped + game::PED_VEHICLE);
  if (vehicle == 0) return state;
  Opt<i32> vehicle_handle = entity_handle(game::POOL_VEHICLES, vehicle);
  if (vehicle_handle) {
    i32 seat = seat_of(state.ped, *vehicle_handle, last);
    if (seat != game::SEATS_MAX) {
      state.vehicle = *vehicle_handle;
      state.seat = seat;
    }
  }
  return state;
}

}  // namespace zelkor
