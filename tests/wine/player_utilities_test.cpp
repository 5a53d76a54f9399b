// The player utilities and the console in the real test mod under the
// harness, as scenarios: every utility through the game places of the
// profile (the recorded calls and the player's state they leave), kept
// applied over a new character and a respawn and while another mod lets go
// of its own, undone when turned off and at unload (only the unloading
// mod's own), a hundred hot reloads with the
// utilities applied, and the console's commands typed into its command line.
#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

using wine_tests::testmod;

// The test mod with its utility actions, the game's player there.
const std::string START =
    "write-file zelkor.toml \"[mod]\\nutilities = true\\n\"\n"
    "player on\n"
    "frames 3\n";

void run(const std::string& scenario, const std::wstring& options = L"") {
  ProcessResult r = wine_tests::run_scenario_text(testmod(), START + scenario, options);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, EXIT_OK) << r.output;
}

TEST(PlayerUtilities, InvincibilityAndTheWeaponSlotLimitGoOnAndOffThroughTheGame) {
  // The action's call, then the next frame's upkeep.
  run("queue god_on\nframes 2\n"
      "expect-log \"player: invincibility on\"\nexpect-player invincible on\nexpect-player-call \"invincible on\" 2\n"
      "queue slots_2\nframes 2\n"
      "expect-log \"player: weapon-slot limit 2\"\nexpect-player weapon-slots 2\n"
      "mark\nqueue god_off\nqueue slots_off\nframes 2\n"
      "expect-log \"player: invincibility off\"\nexpect-log \"player: weapon-slot limit off\"\n"
      "expect-player invincible off\nexpect-player weapon-slots 0\n"
      "expect-player-call \"invincible off\" 1\nexpect-player-call \"weapon slots 0\" 1\n"
      "mark \"nothing kept\"\nwait 2000\nexpect-player-call \"invincible\" 0\nexpect-native GET_PED_DEATH_STATE 0\n");
}

TEST(PlayerUtilities, KeptSettingsComeBackOnANewCharacterAndAfterARespawn) {
  run("queue god_on\nqueue slots_2\nframes 2\n"
      "player-replace\nexpect-player invincible off\nframes 2\n"
      "expect-log \"player: kept settings applied to the new character\"\n"
      "expect-player invincible on\nexpect-player weapon-slots 2\n"
      "player-kill\nframes 3\nplayer-respawn\nexpect-player invincible off\nframes 2\n"
      "expect-log \"player: kept settings applied again after the respawn\"\n"
      "expect-player invincible on\nexpect-player weapon-slots 2\n"
      // Set again every frame, so another mod's change (or the game's) is
      // mended within one.
      "mark\nframes 3\nexpect-player-call \"invincible on\" 3\nexpect-player-call \"weapon slots 2\" 3\n");
}

// Two mods keep invincibility and the same limit; one lets go (turns them
// off, or unloads): the other's are back within a frame, and once neither
// keeps the limit the game's own is back.
TEST(PlayerUtilities, WhenOneOfTwoModsLetsGoTheOthersKeptSettingsAreBackWithinAFrame) {
  run("mod 1\nqueue god_on\nqueue slots_2\nmod 0\nqueue god_on\nqueue slots_2\nframes 2\n"
      "expect-player invincible on\nexpect-player weapon-slots 2\n"
      "queue god_off\nqueue slots_off\nframes 2\n"
      "expect-log \"player: invincibility off\"\nexpect-log \"player: weapon-slot limit off\"\n"
      "expect-player-call \"invincible off\" 1\nexpect-player-call \"weapon slots 0\" 1\n"
      "expect-player invincible on\nexpect-player weapon-slots 2\n"
      "queue god_on\nframes 2\n"
      "mod 1\nunload 0\nexpect-player invincible off\nexpect-player weapon-slots 0\n"
      "frames 2\nexpect-player invincible on\nexpect-player weapon-slots 0\n"
      "mod 0\nunload 0\nexpect-player invincible off\nexpect-clean\n",
      L"--dll \"" + testmod(L"_b") + L"\"");
}

TEST(PlayerUtilities, ATeleportWaitsForTheGroundOrGivesUpAndGoesBack) {
  run("player-position 5 6 7\nground-height 12.5\nqueue teleport\nframes 2\n"
      "expect-log \"player: teleported to (100.00, 200.00, 12.50)\"\nexpect-player position 100.00 200.00 12.50\n"
      "expect-player-call \"ground probe 100.00 200.00 130.00\"\n"
      "ground-height none\nmark\nqueue teleport\nframes 2\n"
      "expect-player position 100.00 200.00 30.00\nexpect-no-log \"teleported\"\n"
      "wait 500\nground-height 3\nframes 2\n"
      "expect-log \"player: teleported to (100.00, 200.00, 3.00)\"\n"
      "ground-height none\nplayer-position 5 6 7\nmark\nqueue teleport\nwait 5100\n"
      "expect-log \"player: teleport to (100.00, 200.00, 30.00) given up: no ground below within 5000 ms; "
      "back at (5.00, 6.00, 7.00)\"\n"
      "expect-player position 5.00 6.00 7.00\n");
}

TEST(PlayerUtilities, SeatingTakesTheNearestVehiclesFirstFreeSeat) {
  run("queue seat\nframes 2\nexpect-log \"action `seat` failed: nothing found\"\n"
      "nearest-vehicle 1\nseat-occupant 1 driver 77\nqueue seat\nframes 2\n"
      "expect-player vehicle 1 0\nexpect-native GET_VEHICLE_MAX_PASSENGERS\nexpect-native VEHICLE_SEAT_OCCUPANT\n"
      "expect-log \"player: seated in vehicle \"\n"
      "player-vehicle off\nvehicle-passengers 2 0\nseat-occupant 2 driver 77\nnearest-vehicle 2\nqueue seat\nframes 2\n"
      "expect-log \"action `seat` failed: the game refused: every seat is taken\"\nexpect-player vehicle off\n");
}

TEST(PlayerUtilities, AWeaponCarriedIsDrawnAndOneNotCarriedIsRefused) {
  run("queue draw\nframes 2\nexpect-log \"player: drew `weapon_pistol`\"\nexpect-player weapon weapon_pistol\n"
      "queue draw_rpg\nframes 2\n"
      "expect-log \"action `draw_rpg` failed: the game refused: the player does not carry that weapon\"\n"
      "expect-player weapon weapon_pistol\n");
}

TEST(PlayerUtilities, AnOutfitIsOnOnceLoadedOrGivenUp) {
  run("queue outfit\nframes 2\nexpect-log \"player: outfit `outfit_beach` on\"\nexpect-player outfit outfit_beach\n"
      "expect-native PED_APPLY_OUTFIT_REQUEST 1\n"
      "outfits-load off\nqueue outfit\nwait 10100\n"
      "expect-log \"player: outfit `outfit_beach` did not load within 10000 ms; given up\"\n");
}

TEST(PlayerUtilities, TheUnloadUndoesOnlyTheUnloadingModsOwnChanges) {
  run("mod 1\nqueue slots_2\nmod 0\nqueue god_on\nframes 2\n"
      "expect-player invincible on\nexpect-player weapon-slots 2\n"
      "unload 0\nexpect-log \"player: invincibility off\"\n"
      "expect-player invincible off\nexpect-player weapon-slots 2\n"
      "mod 1\nunload 0\nexpect-player weapon-slots 0\nexpect-clean\n",
      L"--dll \"" + testmod(L"_b") + L"\"");
}

TEST(PlayerUtilities, AHundredHotReloadsWithUtilitiesAppliedKeepNothing) {
  ProcessResult r = wine_tests::run_scenario_text(
      testmod(),
      "write-file zelkor.toml \"[mod]\\nutilities_at_start = true\\n\"\n"
      "player on\nframes 3\nexpect-player invincible on\n"
      "reload\nmark \"hot reload\"\nreload 100\n"
      "expect-allocator-growth 0 0\nexpect-player invincible on\nexpect-player weapon-slots 2\n"
      "unload 0\nexpect-clean\n");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, EXIT_OK) << r.output;
}

// [SECTION] The console ------------------------------------------------------------------------
std::string type(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') out += "press Space\n";
    else if (c >= 'a' && c <= 'z') out += std::string("press ") + char(c - 'a' + 'A') + "\n";
    else if (c == '-') out += "press Minus\n";
    else out += std::string("press ") + c + "\n";
  }
  return out;
}

// The console opened by its action, a line typed into its command line.
std::string console_line(const std::string& line) {
  return "queue console\nframes 3\npress Enter\nframes 3\n" + type(line) + "press Enter\nframes 4\n";
}

TEST(Console, CommandsRunFromTheCommandLineAndABadOneChangesNothing) {
  run("window open 640 480\nnotice-box on\n"
      + console_line("help") +
      "expect-log \"console: help: help, mods, run {mod} {action}, teleport {x} {y} {z}, invincible on|off, "
      "seat, weapon {name}, outfit {name}, echo, fail, big, nested, call\"\n"
      "expect-notice \"Console: done\"\nexpect-log \"menu: page \\\"Console\\\"\"\n"
      "press Escape\nframes 3\n"
      + console_line("invincible on") +
      "expect-log \"console: invincible: on\"\nexpect-player invincible on\npress Escape\nframes 3\n"
      + console_line("mods") +
      "expect-log \"console: mods: zelkor-testmod 1.0.0 (alive)\"\npress Escape\nframes 3\n"
      + console_line("run zelkor-testmod ping") +
      "expect-log \"console: run: queued `ping` in zelkor-testmod\"\npress Escape\nframes 3\n"
      + console_line("teleport 1 2 3") +
      "expect-log \"console: teleport: done\"\nexpect-player position 1.00 2.00 0.00\npress Escape\nframes 3\n"
      "nearest-vehicle 1\n"
      + console_line("seat") +
      "expect-log \"console: seat: done\"\nexpect-player vehicle 1 -1\npress Escape\nframes 3\n"
      + console_line("echo 1") +
      "expect-log \"console: echo: 1\"\npress Escape\nframes 3\n"
      "mark \"a bad command\"\n"
      + console_line("invincible maybe") +
      "expect-log \"console: invincible failed: invalid argument: use invincible on|off\"\n"
      "expect-notice \"Console: failed\"\nexpect-player invincible on\nexpect-player-call \"invincible off\" 0\n"
      "press Escape\nframes 3\n"
      + console_line("xyz") +
      "expect-log \"console: xyz failed: invalid argument: no such command; try help\"\n");
}

}  // namespace
