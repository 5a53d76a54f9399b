// Game and entity events with the real test mod DLL in the harness: every
// game event the framework detects from the fake player's natives, each
// once, with its values and the handler failure line; a game event one mod
// posts reaching the other mod's handlers and not its own; entities created
// and removed in the fake pools with their handles and the failure lines;
// and 100 hot reloads with every handler registered, keeping nothing.
#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

using wine_tests::testmod;

// The settings that turn the test mod's handlers on, in the game folder.
const std::string HANDLERS_ON =
    "write-file zelkor.toml \"[mod]\\ngame_events = true\\nentity_events = true\\n\"\n";

void expect_passed(const ProcessResult& r) {
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("done, 0 failed expectations"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("FAILED"), std::string::npos) << r.output;
}

TEST(GameEventsUnderWine, EveryDetectedEventOnceWithItsValues) {
  // Handles in the fake pools: the player's ped 0x240002, vehicle 1 0x620001.
  const std::string scenario = HANDLERS_ON +
      "player on\n"
      "frames 3\n"
      "mark \"nothing changed yet\"\n"
      "frames 2\n"
      "expect-no-log \"testmod: game event\"\n"
      "expect-native GET_PED_DEATH_STATE 2\n"
      "expect-native GET_INTERIOR_FROM_ENTITY 2\n"
      "expect-native GET_CURRENT_PED_WEAPON 2\n"
      "expect-native IS_PED_ARMED 2\n"
      "mark \"model\"\n"
      "player-model lucia\n"
      "frames 2\n"
      "expect-log \"testmod: game event character_changed (-292211827658082467, 7715711471892928598) from the game\"\n"
      "mark \"death\"\n"
      "player-kill\n"
      "frames 2\n"
      "expect-log \"testmod: game event player_died (2359298, 2) from the game\"\n"
      "player-respawn\n"
      "frames 2\n"
      "expect-log \"testmod: game event player_respawned (2359298) from the game\"\n"
      "mark \"interior\"\n"
      "player-interior 77\n"
      "frames 2\n"
      "player-interior 0\n"
      "frames 2\n"
      "expect-log \"testmod: game event interior_entered (77) from the game\"\n"
      "expect-log \"testmod: game event interior_left (77) from the game\"\n"
      "mark \"weapon\"\n"
      "player-weapon 0x1B06D571\n"
      "frames 2\n"
      "expect-log \"testmod: game event weapon_changed (2725352035, 453432689) from the game\"\n"
      "expect-log \"testmod: game event armed (453432689) from the game\"\n"
      "player-weapon unarmed\n"
      "frames 2\n"
      "expect-log \"testmod: game event unarmed (2725352035) from the game\"\n"
      "mark \"a failing handler\"\n"
      "player-weapon 0xDEAD\n"
      "frames 2\n"
      "expect-log \"game event `weapon_changed` handler failed: failed: on purpose\"\n"
      "mark \"vehicle\"\n"
      "player-vehicle 1\n"
      "frames 2\n"
      "expect-log \"testmod: game event vehicle_entered (6422529, -1) from the game\"\n"
      "expect-native VEHICLE_SEAT_OCCUPANT\n"
      "player-vehicle 1 2\n"
      "frames 2\n"
      "expect-log \"testmod: game event vehicle_left (6422529, -1) from the game\"\n"
      "expect-log \"testmod: game event vehicle_entered (6422529, 2) from the game\"\n"
      "mark \"seated: one seat question a frame\"\n"
      "frames 4\n"
      "expect-native VEHICLE_SEAT_OCCUPANT 4\n"
      "expect-native GET_VEHICLE_MAX_PASSENGERS 0\n"
      "player-vehicle off\n"
      "frames 2\n"
      "expect-log \"testmod: game event vehicle_left (6422529, 2) from the game\"\n"
      "mark \"once\"\n"
      "frames 5\n"
      "expect-no-log \"testmod: game event\"\n"
      "mark \"no player: nothing is read\"\n"
      "player off\n"
      "frames 3\n"
      "expect-native GET_PED_DEATH_STATE 0\n"
      "unload 0\n";
  expect_passed(wine_tests::run_scenario_text(testmod(), scenario));
}

TEST(GameEventsUnderWine, APostedGameEventReachesTheOtherModOnly) {
  const std::string scenario = HANDLERS_ON +
      "player on\n"
      "frames 3\n"
      "mark\n"
      "mod 0\n"
      "queue post_event 0\n"
      "frames 3\n"
      "expect-log \"testmod: game event waved (7) from zelkor-testmod\"\n"
      "expect-log \"testmod: bus event game:waved from zelkor-testmod (9 bytes)\"\n";
  ProcessResult r =
      wine_tests::run_scenario_text(testmod(), scenario, L"--dll \"" + testmod(L"_b") + L"\" --echo");
  expect_passed(r);
  // Both mods' plain bus-event handlers see the event on the bus; of the
  // game-event handlers only the second mod's get it.
  auto lines = [&r](const std::string& start) {
    size_t n = 0;
    for (size_t at = r.output.find("\n" + start); at != std::string::npos; at = r.output.find("\n" + start, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(lines("zelkor: testmod: game event waved (7) from zelkor-testmod"), 1u) << r.output;
  EXPECT_EQ(lines("zelkor: testmod: bus event game:waved from zelkor-testmod"), 2u) << r.output;
}

TEST(EntityEventsUnderWine, EntitiesCreatedAndRemovedWithTheirHandles) {
  // Item 5 of pool 2 starts free with generation 0x55; item 1 of pool 3 holds
  // an entity of generation 0x71.
  const std::string scenario = HANDLERS_ON +
      "player on\n"
      "frames 3\n"
      "expect-no-log \"testmod: entity\"\n"
      "mark\n"
      "entity-create 2 5\n"
      "entity-remove 3 1\n"
      "frames 2\n"
      "expect-log \"testmod: entity created 2 11272197\"\n"
      "expect-log \"testmod: entity removed 3 14811137\"\n"
      "mark \"the same item reused\"\n"
      "entity-remove 2 5\n"
      "entity-create 2 5\n"
      "frames 2\n"
      "expect-log \"testmod: entity removed 2 11272197\"\n"
      "expect-log \"testmod: entity created 2 11403269\"\n"
      "mark \"failing handlers\"\n"
      "entity-remove 4 0\n"
      "entity-create 4 5\n"
      "frames 2\n"
      "expect-log \"entity removed handler failed: failed: on purpose\"\n"
      "expect-log \"entity created handler failed: failed: on purpose\"\n"
      "mark \"once\"\n"
      "frames 4\n"
      "expect-no-log \"entity\"\n"
      "unload 0\n";
  expect_passed(wine_tests::run_scenario_text(testmod(), scenario));
}

TEST(EventsUnderWine, AHundredReloadsWithEveryHandlerRegisteredKeepNothing) {
  const std::string scenario = HANDLERS_ON +
      "player on\n"
      "frames 3\n"
      "player-weapon 0x1B06D571\n"
      "entity-create 2 5\n"
      "frames 2\n"
      "reload\n"
      "mark\n"
      "reload 100\n"
      "expect-allocator-growth 0 0\n"
      "player-weapon unarmed\n"
      "frames 2\n"
      "expect-log \"testmod: game event unarmed (2725352035) from the game\"\n";
  expect_passed(wine_tests::run_scenario_text(testmod(), scenario));
}

}  // namespace
