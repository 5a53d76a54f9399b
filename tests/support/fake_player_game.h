// A fake game for the player utilities (zelkor/player_utilities.h): one
// player whose state the seams read and change, and every call the game
// got, as text ("invincible on", "slots 2", "place 1.00 2.00 3.00", ...).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "zelkor/player_utilities.h"

namespace fake_player {

using namespace zelkor;

constexpr i32 DRIVER = -1;  // the driver's seat, the first one looked at

// The fake game every seam reads: one player, the calls it got as text.
struct FakePlayerGame {
  bool has_player = true;
  PlayerPed ped{0x10000, 0x20002};
  bool dead = false;
  WorldPosition at{1, 2, 3};
  bool invincible = false;
  u32 slots = 5;  // the game's own limit on this character
  Opt<f32> ground = Opt<f32>(0.0f);
  i32 nearest = 0x30001;
  std::vector<i32> seats_taken;  // seats of `nearest` taken (SEAT_DRIVER, 0, ...)
  i32 passengers = 2;
  std::vector<u32> carried;
  bool outfit_loads = true;
  bool off[PLAYER_UTILITY_COUNT] = {};
  std::vector<std::string> calls;
};
inline FakePlayerGame* g = nullptr;  // the game the seams answer for

inline std::string two(f32 v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v));
  return text;
}

inline PlayerGameSeams fake_seams() {
  PlayerGameSeams s;
  s.available = [](PlayerUtility u) { return !g->off[u32(u)]; };
  s.player_ped = []() -> Opt<PlayerPed> { return g->has_player ? Opt<PlayerPed>(g->ped) : Opt<PlayerPed>(); };
  s.position = [](const PlayerPed&) -> Opt<WorldPosition> { return g->at; };
  s.dead = [](const PlayerPed&) { return g->dead; };
  s.set_invincible = [](const PlayerPed&, bool on) -> Result<bool> {
    g->calls.push_back(std::string("invincible ") + (on ? "on" : "off"));
    bool was = g->invincible;
    g->invincible = on;
    return was;
  };
  s.set_weapon_slots = [](const PlayerPed&, u32 slots) -> Result<u32> {
    g->calls.push_back("slots " + std::to_string(slots));
    u32 was = g->slots;
    g->slots = slots;
    return was;
  };
  s.place = [](const PlayerPed&, WorldPosition at) -> Status {
    g->calls.push_back("place " + two(at.x) + " " + two(at.y) + " " + two(at.z));
    g->at = at;
    return Status::ok();
  };
  s.ground_below = [](f32, f32, f32 from) -> Result<Opt<f32>> {
    g->calls.push_back("probe from " + two(from));
    return g->ground;
  };
  s.nearest_vehicle = [](WorldPosition, f32 radius) -> Result<i32> {
    g->calls.push_back("nearest within " + two(radius));
    if (g->nearest == 0) return Error::not_found();
    return g->nearest;
  };
  s.free_seat = [](i32) -> Result<i32> {
    for (i32 seat = DRIVER; seat < g->passengers; ++seat) {
      bool taken = false;
      for (i32 t : g->seats_taken) taken = taken || t == seat;
      if (!taken) return seat;
    }
    return Error::refused("every seat is taken");
  };
  s.seat = [](const PlayerPed&, i32 vehicle, i32 seat) -> Status {
    g->calls.push_back("seat " + std::to_string(vehicle) + " " + std::to_string(seat));
    return Status::ok();
  };
  s.name_hash = [](Str name) -> Result<u32> { return u32(name.size()); };
  s.draw_weapon = [](const PlayerPed&, u32 hash) -> Status {
    g->calls.push_back("draw " + std::to_string(hash));
    for (u32 c : g->carried)
      if (c == hash) return Status::ok();
    return Error::refused("the player does not carry that weapon");
  };
  s.request_outfit = [](const PlayerPed&, u32 hash) -> Result<i32> {
    g->calls.push_back("outfit " + std::to_string(hash));
    return 7;
  };
  s.outfit_loaded = [](i32) { return g->outfit_loads; };
  return s;
}

}  // namespace fake_player
