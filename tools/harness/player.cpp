// The player's state as the fake game keeps it (fake_game.h): what the
// player's natives answer for the player's ped, the vehicles' seats, and
// the entities of the pools coming and going. Every native call is recorded
// by fake_game.cpp before it gets here.
//
// Sections:
//   [SECTION] State
//   [SECTION] Natives
//   [SECTION] Player utilities
//   [SECTION] Installation
//   [SECTION] Control
// Game functions of the player beyond the natives (profile places of
// game_profile.h) are installed in install_player with write_guarded_thunk,
// each recording its calls beside the state here.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "tools/harness/fake_game.h"
#include "tools/harness/services.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// [SECTION] State ---------------------------------------------------------------------
constexpr i32 DEFAULT_PASSENGERS = 3;
constexpr u32 VALID_BIT = 0x1;  // the pools' mask (fake_game.cpp)
constexpr u32 GENERATION_SHIFT = 17;
// This is the generation field moved down to bit 0, so a generation can be counted up and wrapped
// with this mask before it is shifted back into place.
constexpr u32 GENERATION_MASK = game::POOL_HANDLE_FLAG_BITS >> GENERATION_SHIFT;

// A seat number indexes occupant as seat + 1, so the array holds the driver plus SEATS_MAX
// passengers whatever the vehicle's current passenger count is. A 0 marks an empty seat.
struct VehicleSeats {
  i32 passengers = DEFAULT_PASSENGERS;
  u32 occupant[1 + game::SEATS_MAX] = {};  // [0] the driver, then the passengers
};

// Created by install_player and freed by remove_player. It owns the seats array, whose length is
// vehicles (one element is allocated even when that is 0).
struct PlayerFake {
  PlayerFakeState state;
  std::vector<std::string> calls;  // the player utilities' places, as text
  i32 next_outfit_request = 1;
  std::vector<std::pair<i32, u32>> outfit_requests;  // (request id, outfit hash) not loaded yet
  VehicleSeats* seats = nullptr;  // one per item of pool 1
  u32 vehicles = 0;
};
// Null before install_player and after remove_player. Meanwhile player_native answers nothing, and
// the control functions below that need the player return a default or do nothing.
PlayerFake* g_player = nullptr;

// A handle is the item's generation bits joined with its index: generation 3 at index 2 gives (3
// << 17) | 2 = 393218. An item without a flags cell gives 0. The valid bit is not tested, so a
// removed item still has a handle here.
u32 handle_of(u32 kind, u32 index) {
  u32* flags = pool_flags(kind, index);
  return flags ? (*flags & game::POOL_HANDLE_FLAG_BITS) | index : 0;
}

// The player is always item 2 of the ped pool. The handle is worked out anew on each call, so it
// follows the generation change made by replace_player_character.
u32 player_handle() { return handle_of(game::POOL_PEDS, 2); }

// The vehicle item whose handle this is, or -1.
i32 vehicle_of(u64 handle) {
  // Comparing with the current handles means that a handle taken before create_entity raised the
  // item's generation no longer matches. Without a player the loop does not run and the answer is
  // -1.
  for (u32 i = 0; g_player && i < g_player->vehicles; ++i)
    if (handle_of(game::POOL_VEHICLES, i) == u32(handle)) return i32(i);
  return -1;
}

// Gives the occupant cell of a seat, or null when the vehicle or seat does not exist. With the
// default 3 passengers, seats -1 to 2 map to occupant[0] to occupant[3], and seat 3 is refused.
u32* seat_cell(u32 vehicle, i32 seat) {
  if (!g_player || vehicle >= g_player->vehicles) return nullptr;
  VehicleSeats& seats = g_player->seats[vehicle];
  if (seat < game::SEAT_DRIVER || seat >= seats.passengers) return nullptr;
  return &seats.occupant[seat + 1];
}

// The ped's vehicle pointer (game_profile.h, PED_VEHICLE).
void write_ped_vehicle(i32 vehicle) {
  u8* ped = player_ped_item();
  if (!ped) return;
  // A negative vehicle means on foot, which is stored as a null pointer.
  u8* item = vehicle >= 0 ? pool_item(game::POOL_VEHICLES, u32(vehicle)) : nullptr;
  std::memcpy(ped + game::PED_VEHICLE, &item, 8);
}

// Seats the ped (under Services::mutex): the ped's vehicle pointer and the
// vehicle's seat occupant change together.
bool seat_player(i32 vehicle, i32 seat) {
  PlayerFakeState& s = g_player->state;
  // The target is checked before anything changes, so a refused move leaves the player in the old
  // seat. Whoever already sits in the target is not considered here and gets overwritten;
  // seat_in_vehicle makes that check itself.
  if (vehicle >= 0 && !seat_cell(u32(vehicle), seat)) return false;
  // The old seat is emptied before the new one is filled, which also makes a move to the same seat
  // end with the player in it. If the passenger count has shrunk below the old seat, there is no
  // cell to clear.
  if (s.vehicle >= 0)
    if (u32* old = seat_cell(u32(s.vehicle), s.seat)) *old = 0;
  s.vehicle = vehicle;
  // On foot the seat number falls back to SEAT_DRIVER, whatever the caller passed.
  s.seat = vehicle >= 0 ? seat : game::SEAT_DRIVER;
  if (vehicle >= 0) *seat_cell(u32(vehicle), seat) = player_handle();
  write_ped_vehicle(vehicle);
  return true;
}

// [SECTION] Natives --------------------------------------------------------------------
u64 arg(const std::vector<u64>& args, size_t i) { return i < args.size() ? args[i] : 0; }

}  // namespace

// Answers one native from the player's state. False means that the hash is not handled here or no
// player is installed, and results is then left untouched. Arguments that were not passed read as
// 0.
bool player_native(u64 hash, const std::vector<u64>& args, std::vector<u64>& results) {
  if (!g_player) return false;
  const PlayerFakeState& s = g_player->state;
  // Worked out for every hash, but it only has meaning where the first argument is a ped. The two
  // vehicle natives ignore it and look the argument up with vehicle_of.
  bool player = u32(arg(args, 0)) == player_handle();
  if (hash == game::GET_PED_DEATH_STATE.hash) {
    results = {player ? u32(s.death_state) : 0};
  } else if (hash == game::GET_INTERIOR_FROM_ENTITY.hash) {
    results = {player ? u32(s.interior) : 0};
  } else if (hash == game::GET_CURRENT_PED_WEAPON.hash) {
    results = {player ? s.weapon : game::WEAPON_UNARMED};
  } else if (hash == game::IS_PED_ARMED.hash) {
    results = {player && s.weapon != game::WEAPON_UNARMED ? 1u : 0u};
  } else if (hash == game::GET_VEHICLE_MAX_PASSENGERS.hash) {
    i32 vehicle = vehicle_of(arg(args, 0));
    results = {vehicle < 0 ? 0 : u32(g_player->seats[vehicle].passengers)};
  } else if (hash == game::VEHICLE_SEAT_OCCUPANT.hash) {
    i32 vehicle = vehicle_of(arg(args, 0));
    // Going through u32 to i32 brings back the sign of the seat: low bits 0xFFFFFFFF become -1,
    // the driver's seat.
    u32* cell = vehicle < 0 ? nullptr : seat_cell(u32(vehicle), i32(u32(arg(args, 1))));
    results = {cell ? *cell : 0};
  } else if (hash == game::PED_APPLY_OUTFIT_REQUEST.hash) {
    if (!player) {
      results = {0};
    } else {
      // Request ids count up from 1, so the 0 given for another ped cannot be mistaken for a
      // request.
      i32 request = g_player->next_outfit_request++;
      g_player->outfit_requests.push_back({request, u32(arg(args, 1))});
      results = {u32(request)};
    }
  } else if (hash == game::OUTFIT_REQUEST_IS_LOADED.hash) {
    bool loaded = false;
    auto& requests = g_player->outfit_requests;
    for (size_t i = 0; i < requests.size(); ++i) {
      // While outfits_load is off no request matches, so it stays in the list and can still load
      // on a later query.
      if (requests[i].first != i32(u32(arg(args, 0))) || !s.outfits_load) continue;
      g_player->state.outfit = requests[i].second;
      // A loaded request is dropped, so asking again for the same id answers 0. The loop must end
      // after the erase, because the elements behind it have moved.
      requests.erase(requests.begin() + i);
      loaded = true;
      break;
    }
    results = {loaded ? 1u : 0u};
  } else {
    return false;
  }
  return true;
}

// [SECTION] Player utilities -------------------------------------------------------------
// The places of game_profile.h's "Player utilities" table. Each answers for
// the player's ped only (another pointer changes nothing) and records its call.
namespace {

// A fixed number of decimals keeps the recorded text predictable: 1.5 becomes "1.50".
std::string two_decimals(f32 value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(value));
  return text;
}

// Callers already hold Services::mutex. It is a std::mutex, so locking it again here would not
// work.
void record(const std::string& call) { g_player->calls.push_back(call); }

// The null test comes first because player_ped_item can itself return null, and null would then
// count as the player.
bool is_player(void* ped) { return ped && ped == player_ped_item(); }

// The call is recorded before the ped is checked, so calls for another pointer show up in the list
// too, marked as such. Returns the previous setting.
bool WINAPI set_invincible(void* ped, bool on) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record(std::string("invincible ") + (on ? "on" : "off") + (is_player(ped) ? "" : " (not the player)"));
  if (!is_player(ped)) return false;
  bool was = g_player->state.invincible;
  g_player->state.invincible = on;
  return was;
}

// Works like set_invincible: it records first, then swaps in the new value and returns the old
// one, or 0 for another ped.
u32 WINAPI set_weapon_slots(void* ped, u32 slots) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record("weapon slots " + std::to_string(slots) + (is_player(ped) ? "" : " (not the player)"));
  if (!is_player(ped)) return 0;
  u32 was = g_player->state.weapon_slots;
  g_player->state.weapon_slots = slots;
  return was;
}

// Writes the position into the ped's pool item itself, as three floats in a row at PED_POSITION,
// and keeps no copy in the player's state.
void WINAPI place_ped(void* ped, f32 x, f32 y, f32 z) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record("place " + two_decimals(x) + " " + two_decimals(y) + " " + two_decimals(z));
  if (!is_player(ped)) return;
  f32 position[3] = {x, y, z};
  std::memcpy(static_cast<u8*>(ped) + game::PED_POSITION, position, sizeof position);
}

bool WINAPI ground_probe(f32 x, f32 y, f32 from_z, f32* ground_z) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record("ground probe " + two_decimals(x) + " " + two_decimals(y) + " " + two_decimals(from_z));
  const PlayerFakeState& s = g_player->state;
  // Ground is found only from at or above its height: with ground at 30, a probe from 29.5 fails.
  // The ground is the same everywhere, so x and y are only recorded. On failure the output is not
  // written.
  if (!s.has_ground || from_z < s.ground_z || !ground_z) return false;
  *ground_z = s.ground_z;
  return true;
}

// The search arguments have no effect; the answer is the vehicle chosen with set_nearest_vehicle,
// as a handle, or 0 when that is negative.
i32 WINAPI nearest_vehicle(f32, f32, f32, f32) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record("nearest vehicle");
  i32 vehicle = g_player->state.nearest_vehicle;
  return vehicle < 0 ? 0 : i32(handle_of(game::POOL_VEHICLES, u32(vehicle)));
}

bool WINAPI seat_in_vehicle(void* ped, i32 vehicle_handle, i32 seat) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record("seat " + std::to_string(vehicle_handle) + " " + std::to_string(seat));
  i32 vehicle = vehicle_of(u64(u32(vehicle_handle)));
  if (!is_player(ped) || vehicle < 0) return false;
  u32* cell = seat_cell(u32(vehicle), seat);
  // An occupied seat is refused, even when the occupant is the player.
  if (!cell || *cell != 0) return false;
  return seat_player(vehicle, seat);
}

bool WINAPI draw_weapon(void* ped, u32 hash) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  record("draw " + std::to_string(hash));
  PlayerFakeState& s = g_player->state;
  bool carried = false;
  // Only a weapon from the carried list can be drawn; an empty list refuses every hash.
  for (u32 h : s.carried) carried = carried || h == hash;
  if (!is_player(ped) || !carried) return false;
  s.weapon = hash;
  return true;
}

}  // namespace

// [SECTION] Installation ------------------------------------------------------------------
void install_player(u8*) {
  // The state must exist before the first thunk is written, because the functions behind the
  // thunks record into it.
  g_player = new PlayerFake();
  g_player->state.carried = {game_string_hash("weapon_pistol")};
  write_guarded_thunk(game::PED_SET_INVINCIBLE, reinterpret_cast<void*>(&set_invincible));
  write_guarded_thunk(game::PED_SET_WEAPON_SLOTS, reinterpret_cast<void*>(&set_weapon_slots));
  write_guarded_thunk(game::PED_PLACE, reinterpret_cast<void*>(&place_ped));
  write_guarded_thunk(game::GROUND_PROBE, reinterpret_cast<void*>(&ground_probe));
  write_guarded_thunk(game::NEAREST_VEHICLE, reinterpret_cast<void*>(&nearest_vehicle));
  write_guarded_thunk(game::PED_SEAT_IN_VEHICLE, reinterpret_cast<void*>(&seat_in_vehicle));
  write_guarded_thunk(game::PED_DRAW_WEAPON, reinterpret_cast<void*>(&draw_weapon));
  g_player->vehicles = pool_items(game::POOL_VEHICLES);
  // Every vehicle starts with the default passenger count and empty seats.
  g_player->seats = new VehicleSeats[g_player->vehicles ? g_player->vehicles : 1];
}

void remove_player() {
  if (!g_player) return;
  delete[] g_player->seats;
  delete g_player;
  g_player = nullptr;
}

// [SECTION] Control -------------------------------------------------------------------------
bool FakeGame::create_entity(u32 kind, u32 index, u32& handle) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  u32* flags = pool_flags(kind, index);
  if (!flags) return false;
  // Raising the generation makes handles of the item's previous entity stop matching. The mask
  // wraps the highest generation round to 0, and the other flag bits are cleared by the write
  // below.
  u32 generation = (((*flags >> GENERATION_SHIFT) & GENERATION_MASK) + 1) & GENERATION_MASK;
  *flags = (generation << GENERATION_SHIFT) | VALID_BIT;
  handle = handle_of(kind, index);
  return true;
}

// Clears only the valid bit. The generation stays, so the next create_entity at this index counts
// on from it and gives a different handle.
bool FakeGame::remove_entity(u32 kind, u32 index) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  u32* flags = pool_flags(kind, index);
  if (!flags) return false;
  *flags &= ~VALID_BIT;
  return true;
}

u32 FakeGame::entity_handle(u32 kind, u32 index) const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return handle_of(kind, index);
}

// Returns a copy taken under the lock, so later changes do not show in it.
PlayerFakeState FakeGame::player_state() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_player ? g_player->state : PlayerFakeState{};
}

void FakeGame::set_player_death_state(i32 state) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.death_state = state;
}

// The native GET_PED_DEATH_STATE then reports this 2 until respawn_player sets it back to 0.
void FakeGame::kill_player() { set_player_death_state(2); }

void FakeGame::respawn_player() {
  // Both setters lock Services::mutex themselves, so they must run before this function takes the
  // lock.
  set_player_vehicle(-1, game::SEAT_DRIVER);
  set_player_death_state(0);
  // The respawned character has the game's defaults.
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_player) return;
  g_player->state.invincible = false;
  g_player->state.weapon_slots = 0;
}

void FakeGame::set_player_interior(i32 interior) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.interior = interior;
}

// Unlike draw_weapon, this does not ask whether the weapon is carried.
void FakeGame::set_player_weapon(u32 hash) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.weapon = hash;
}

// A negative vehicle puts the player on foot. False means no player or no such seat, and nothing
// has changed then.
bool FakeGame::set_player_vehicle(i32 vehicle, i32 seat) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_player && seat_player(vehicle, seat);
}

bool FakeGame::set_vehicle_passengers(u32 vehicle, i32 passengers) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  // The upper limit keeps seat + 1 inside the occupant array. A count of 0 leaves only the
  // driver's seat.
  if (!g_player || vehicle >= g_player->vehicles || passengers < 0 || passengers > game::SEATS_MAX)
    return false;
  g_player->seats[vehicle].passengers = passengers;
  return true;
}

bool FakeGame::set_seat_occupant(u32 vehicle, i32 seat, u32 ped_handle) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  u32* cell = seat_cell(vehicle, seat);
  if (!cell) return false;
  *cell = ped_handle;
  return true;
}

void FakeGame::set_ground(bool has_ground, f32 z) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_player) return;
  g_player->state.has_ground = has_ground;
  g_player->state.ground_z = z;
}

bool FakeGame::set_nearest_vehicle(i32 vehicle) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  // A negative vehicle is accepted and means that none is near.
  if (!g_player || vehicle >= i32(g_player->vehicles)) return false;
  g_player->state.nearest_vehicle = vehicle;
  return true;
}

// Replaces the whole list; the weapon in hand stays as it is.
void FakeGame::set_carried_weapons(const std::vector<u32>& hashes) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.carried = hashes;
}

void FakeGame::set_outfits_load(bool load) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.outfits_load = load;
}

void FakeGame::replace_player_character() {
  std::lock_guard<std::mutex> lock(Services::mutex);
  u32* flags = pool_flags(game::POOL_PEDS, 2);
  if (!g_player || !flags) return;
  // The player keeps the same pool item and pointer but gets a new handle, so the old handle no
  // longer counts as the player. Unlike create_entity, this leaves the valid bit as it was.
  u32 generation = (((*flags >> GENERATION_SHIFT) & GENERATION_MASK) + 1) & GENERATION_MASK;
  *flags = (generation << GENERATION_SHIFT) | (*flags & VALID_BIT);
  g_player->state.invincible = false;
  g_player->state.weapon_slots = 0;
}

std::vector<std::string> FakeGame::player_calls() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_player ? g_player->calls : std::vector<std::string>{};
}

}  // namespace zk_harness
