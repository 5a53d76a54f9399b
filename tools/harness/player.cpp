// The player's state as the fake game keeps it (fake_game.h): what the
// player's natives answer for the player's ped, the vehicles' seats, and
// the entities of the pools coming and going. Every native call is recorded
// by fake_game.cpp before it gets here.
//
// Sections:
//   [SECTION] State
//   [SECTION] Natives
//   [SECTION] Installation
//   [SECTION] Control
// Game functions of the player beyond the natives (profile places of
// game_profile.h) are installed in install_player with write_guarded_thunk,
// each recording its calls beside the state here.
#include <cstring>
#include <mutex>

#include "tools/harness/fake_game.h"
#include "tools/harness/services.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// [SECTION] State ---------------------------------------------------------------------
constexpr i32 DEFAULT_PASSENGERS = 3;
constexpr u32 VALID_BIT = 0x1;  // the pools' mask (fake_game.cpp)
constexpr u32 GENERATION_SHIFT = 17;
constexpr u32 GENERATION_MASK = game::POOL_HANDLE_FLAG_BITS >> GENERATION_SHIFT;

struct VehicleSeats {
  i32 passengers = DEFAULT_PASSENGERS;
  u32 occupant[1 + game::SEATS_MAX] = {};  // [0] the driver, then the passengers
};

struct PlayerFake {
  PlayerFakeState state;
  VehicleSeats* seats = nullptr;  // one per item of pool 1
  u32 vehicles = 0;
};
PlayerFake* g_player = nullptr;

u32 handle_of(u32 kind, u32 index) {
  u32* flags = pool_flags(kind, index);
  return flags ? (*flags & game::POOL_HANDLE_FLAG_BITS) | index : 0;
}

u32 player_handle() { return handle_of(game::POOL_PEDS, 2); }

// The vehicle item whose handle this is, or -1.
i32 vehicle_of(u64 handle) {
  for (u32 i = 0; g_player && i < g_player->vehicles; ++i)
    if (handle_of(game::POOL_VEHICLES, i) == u32(handle)) return i32(i);
  return -1;
}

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
  u8* item = vehicle >= 0 ? pool_item(game::POOL_VEHICLES, u32(vehicle)) : nullptr;
  std::memcpy(ped + game::PED_VEHICLE, &item, 8);
}

// [SECTION] Natives --------------------------------------------------------------------
u64 arg(const std::vector<u64>& args, size_t i) { return i < args.size() ? args[i] : 0; }

}  // namespace

bool player_native(u64 hash, const std::vector<u64>& args, std::vector<u64>& results) {
  if (!g_player) return false;
  const PlayerFakeState& s = g_player->state;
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
    u32* cell = vehicle < 0 ? nullptr : seat_cell(u32(vehicle), i32(u32(arg(args, 1))));
    results = {cell ? *cell : 0};
  } else {
    return false;
  }
  return true;
}

// [SECTION] Installation ------------------------------------------------------------------
void install_player(u8*) {
  g_player = new PlayerFake();
  g_player->vehicles = pool_items(game::POOL_VEHICLES);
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
  u32 generation = (((*flags >> GENERATION_SHIFT) & GENERATION_MASK) + 1) & GENERATION_MASK;
  *flags = (generation << GENERATION_SHIFT) | VALID_BIT;
  handle = handle_of(kind, index);
  return true;
}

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

PlayerFakeState FakeGame::player_state() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_player ? g_player->state : PlayerFakeState{};
}

void FakeGame::set_player_death_state(i32 state) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.death_state = state;
}

void FakeGame::kill_player() { set_player_death_state(2); }

void FakeGame::respawn_player() {
  set_player_vehicle(-1, game::SEAT_DRIVER);
  set_player_death_state(0);
}

void FakeGame::set_player_interior(i32 interior) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.interior = interior;
}

void FakeGame::set_player_weapon(u32 hash) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_player) g_player->state.weapon = hash;
}

bool FakeGame::set_player_vehicle(i32 vehicle, i32 seat) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_player) return false;
  PlayerFakeState& s = g_player->state;
  if (vehicle >= 0 && !seat_cell(u32(vehicle), seat)) return false;
  if (s.vehicle >= 0)
    if (u32* old = seat_cell(u32(s.vehicle), s.seat)) *old = 0;
  s.vehicle = vehicle;
  s.seat = vehicle >= 0 ? seat : game::SEAT_DRIVER;
  if (vehicle >= 0) *seat_cell(u32(vehicle), seat) = player_handle();
  write_ped_vehicle(vehicle);
  return true;
}

bool FakeGame::set_vehicle_passengers(u32 vehicle, i32 passengers) {
  std::lock_guard<std::mutex> lock(Services::mutex);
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

}  // namespace zk_harness
