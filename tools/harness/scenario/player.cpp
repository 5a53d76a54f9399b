// Scenario lines of the player's state and the entity pools: death and
// respawn, interior, weapon, vehicle seats, entities created and removed.
// The natives the mod called to read them are recorded (expect-native).
#include <cstdio>

#include "tools/harness/scenario/section.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// Turns a seat word into the game's seat number: "driver" becomes SEAT_DRIVER, and a number from 0
// to SEATS_MAX - 1 is taken as it stands. On any other word the output keeps the value the caller
// gave it, and the caller decides about an error text.
bool seat_word(const std::string& word, i32& seat) {
  if (word == "driver") {
    seat = game::SEAT_DRIVER;
    return true;
  }
  u64 n = 0;
  if (!parse_u64(word, n) || n >= u64(game::SEATS_MAX)) return false;
  seat = i32(n);
  return true;
}

// Checks the kind against the number of pools but not the index against the pool's size. That is
// left to the fake game, whose refusal the callers report as "has no item".
bool kind_and_index(const Words& a, u64& kind, u64& index) {
  return parse_u64(a[0], kind) && kind < game::POOL_KIND_COUNT && parse_u64(a[1], index);
}

}  // namespace

// The handlers parse into 64-bit locals and then call a setter of the fake game. Where that setter
// can refuse, its result decides whether the line succeeds.
std::vector<ScenarioCommand> player_commands() {
  return {
    {"player-kill", "", "the player's ped dies (GET_PED_DEATH_STATE answers 2)",
     [](Scenario& s, const Words&) {
       s.harness().game().kill_player();
       return true;
     }},
    {"player-respawn", "", "the player's ped is alive again, on foot",
     [](Scenario& s, const Words&) {
       s.harness().game().respawn_player();
       return true;
     }},
    {"player-death-state", "N", "what GET_PED_DEATH_STATE answers for the player (0 alive, 1 dying, 2 dead)",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       // Only the three states of the help text pass; nothing is set for 3 and above.
       if (!parse_u64(a[0], n) || n > 2) return false;
       s.harness().game().set_player_death_state(i32(n));
       return true;
     }},
    {"player-interior", "N", "the interior the player is in (GET_INTERIOR_FROM_ENTITY; 0 outside)",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       // The limit is the largest i32: 0x80000000 would turn negative in the cast below.
       if (!parse_u64(a[0], n) || n > 0x7FFFFFFF) return false;
       s.harness().game().set_player_interior(i32(n));
       return true;
     }},
    {"player-weapon", "unarmed|HASH",
     "the player's current weapon (GET_CURRENT_PED_WEAPON); IS_PED_ARMED answers true for any but unarmed",
     [](Scenario& s, const Words& a) {
       // Starts out as the unarmed hash, so the word "unarmed" needs no parsing and skips the rest
       // of the test below.
       u64 hash = game::WEAPON_UNARMED;
       if (a[0] != "unarmed" && (!parse_u64(a[0], hash) || hash > 0xFFFFFFFF)) return false;
       s.harness().game().set_player_weapon(u32(hash));
       return true;
     }},
    {"player-vehicle", "VEHICLE|off [SEAT]",
     "the player sits in item VEHICLE of pool 1, in SEAT (driver or a passenger seat 0..; default driver), or "
     "on foot",
     [](Scenario& s, const Words& a) {
       // Vehicle -1 means on foot. A seat makes no sense then, so "player-vehicle off 0" is
       // refused before the game is touched.
       if (a[0] == "off") return a.size() == 1 && s.harness().game().set_player_vehicle(-1, game::SEAT_DRIVER);
       u64 vehicle = 0;
       // Stays the driver's seat when the line has no second word.
       i32 seat = game::SEAT_DRIVER;
       if (!parse_u64(a[0], vehicle) || (a.size() == 2 && !seat_word(a[1], seat))) return false;
       if (s.harness().game().set_player_vehicle(i32(vehicle), seat)) return true;
       // The words have parsed by now, so it was the game that refused. The text repeats the seat
       // as typed, or "driver" when none was given.
       return s.fail("vehicle " + a[0] + " has no seat " + (a.size() == 2 ? a[1] : "driver"));
     }},
    {"vehicle-passengers", "VEHICLE N", "the vehicle's passenger seats (GET_VEHICLE_MAX_PASSENGERS; 3 at the start)",
     [](Scenario& s, const Words& a) {
       u64 vehicle = 0, n = 0;
       if (!parse_u64(a[0], vehicle) || !parse_u64(a[1], n)) return false;
       // The game's own verdict becomes the line's result; no error text is added here.
       return s.harness().game().set_vehicle_passengers(u32(vehicle), i32(n));
     }},
    {"seat-occupant", "VEHICLE SEAT HANDLE", "who sits in the seat (driver or 0..) for VEHICLE_SEAT_OCCUPANT; 0 frees it",
     [](Scenario& s, const Words& a) {
       u64 vehicle = 0, handle = 0;
       i32 seat = 0;
       // The handle is not checked against the pools, and 0 is a valid value that empties the
       // seat.
       if (!parse_u64(a[0], vehicle) || !seat_word(a[1], seat) || !parse_u64(a[2], handle)) return false;
       return s.harness().game().set_seat_occupant(u32(vehicle), seat, u32(handle));
     }},
    {"entity-create", "KIND INDEX",
     "item INDEX of pool KIND (0 to 4) becomes an entity with the next generation in its flags (a new handle, "
     "printed)",
     [](Scenario& s, const Words& a) {
       u64 kind = 0, index = 0;
       u32 handle = 0;
       if (!kind_and_index(a, kind, index)) return false;
       // The handle comes back through the last argument and is set for use only when the call
       // succeeds.
       if (!s.harness().game().create_entity(u32(kind), u32(index), handle))
         return s.fail("pool " + a[0] + " has no item " + a[1]);
       // The handle is new with each generation, so the output is where the author of a scenario
       // can read it, for instance for seat-occupant.
       std::printf("harness:   entity %u of pool %u has handle %u\n", u32(index), u32(kind), handle);
       return true;
     }},
    {"entity-remove", "KIND INDEX", "item INDEX of pool KIND is no entity any more (its valid bit cleared)",
     [](Scenario& s, const Words& a) {
       u64 kind = 0, index = 0;
       if (!kind_and_index(a, kind, index)) return false;
       // False from the game means there was no such item; words that do not parse have already
       // failed above, without this text.
       if (s.harness().game().remove_entity(u32(kind), u32(index))) return true;
       return s.fail("pool " + a[0] + " has no item " + a[1]);
     }},
  };
}

}  // namespace zk_harness
