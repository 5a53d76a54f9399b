// The player utilities over a fake game (its seams): which changes of the
// player's character apply the kept settings again (and which do not), the
// undo of this mod's own changes only, the teleport's wait for the ground
// with its time limit, seating in the first free seat, drawing a weapon, the
// outfit's wait, and a build without a utility's functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_player_game.h"
#include "zelkor/player_utilities.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

using namespace fake_player;

// Each test gets one fake game and one PlayerUtilities working on it. A test changes the fields of
// `game`, drives `player` with times it makes up, and then compares the recorded calls and log
// lines in order.
struct Utilities : testing::Test {
  FakePlayerGame game;
  PlayerUtilities player;
  void SetUp() override {
    // The seams reach the game through this pointer, so tests that need a fresh game assign over
    // `game` instead of making another one: its address has to stay the same.
    g = &game;
    player.seams = fake_seams();
    // Drops the lines logged before the test starts, so that the first log check sees only its
    // own.
    take_log();
  }
  // Hands over the calls recorded since the last time and empties the list. A bare `calls();` in a
  // test therefore throws away the setup's calls before the step under test.
  std::vector<std::string> calls() {
    std::vector<std::string> out = game.calls;
    game.calls.clear();
    return out;
  }
  using Calls = std::vector<std::string>;
};

}  // namespace

// [SECTION] Kept settings ------------------------------------------------------------------

TEST_F(Utilities, TurningOnAppliesAtOnceAndTurningOffUndoesWithTheLimitTheGameHad) {
  ASSERT_TRUE(player.set_invincible(true));
  ASSERT_TRUE(player.set_weapon_slot_limit(Opt<u32>(2u)));
  // No upkeep has run yet: both calls come from the setters themselves.
  EXPECT_EQ(calls(), (Calls{"invincible on", "slots 2"}));
  EXPECT_EQ(take_log(), (Calls{"player: invincibility on", "player: weapon-slot limit 2"}));
  // Asking for what is on already changes nothing.
  ASSERT_TRUE(player.set_invincible(true));
  ASSERT_TRUE(player.set_invincible(true));
  EXPECT_TRUE(calls().empty());

  ASSERT_TRUE(player.set_invincible(false));
  ASSERT_TRUE(player.set_weapon_slot_limit(none));
  // The undo writes 5, the limit the fake game had before the 2 was set, so the earlier limit has
  // to be remembered when the setting is turned on.
  EXPECT_EQ(calls(), (Calls{"invincible off", "slots 5"}));
  EXPECT_FALSE(player.invincible());
  EXPECT_FALSE(player.weapon_slot_limit().has());
  // Off when this mod never turned it on: nothing of the game's is touched.
  ASSERT_TRUE(player.set_invincible(false));
  ASSERT_TRUE(player.set_weapon_slot_limit(none));
  EXPECT_TRUE(calls().empty());
}

// Which state of the player gives which application of the kept settings:
// every frame while there is a live character, a line when it is a new one.
TEST_F(Utilities, TheUpkeepAppliesTheKeptSettingsEveryFrameAndNamesANewCharacter) {
  struct Case {
    const char* what;
    void (*change)(FakePlayerGame&);
    u64 after_ms;
    Calls calls;
    Calls log;
  };
  // The dead and no-player rows expect neither calls nor log lines, whether 100 ms or 5000 ms have
  // passed: waiting longer does not make the upkeep write to a character that is not alive. Adding
  // 0x20000 (1 << 17) to the handle is what makes a character new.
  const Case cases[] = {
      {"nothing changed, the next frame", [](FakePlayerGame&) {}, 16, {"invincible on", "slots 2"}, {}},
      {"a new character", [](FakePlayerGame& f) { f.ped.handle += 0x20000; }, 100,
       {"invincible on", "slots 2"}, {"player: kept settings applied to the new character"}},
      {"the character is dead", [](FakePlayerGame& f) { f.dead = true; }, 100, {}, {}},
      {"dead for long", [](FakePlayerGame& f) { f.dead = true; }, 5000, {}, {}},
      {"no player (a loading screen)", [](FakePlayerGame& f) { f.has_player = false; }, 5000, {}, {}},
  };
  for (const Case& c : cases) {
    FakePlayerGame fresh;
    game = fresh;
    // A new object for each row, since the settings kept in the row before would otherwise carry
    // over.
    PlayerUtilities p;
    p.seams = fake_seams();
    p.upkeep(1000);
    ASSERT_TRUE(p.set_invincible(true));
    ASSERT_TRUE(p.set_weapon_slot_limit(Opt<u32>(2u)));
    p.upkeep(1000);  // the call's application counts from here
    // Clears what the setters and the upkeep at 1000 did, so the row's lists hold only the effect
    // of the one upkeep after the change.
    calls();
    take_log();
    c.change(game);
    p.upkeep(1000 + c.after_ms);
    EXPECT_EQ(calls(), c.calls) << c.what;
    EXPECT_EQ(take_log(), c.log) << c.what;
  }
}

TEST_F(Utilities, ARespawnAppliesTheKeptSettingsOnceAndANewCharacterKeepsItsOwnLimitForTheUndo) {
  ASSERT_TRUE(player.set_weapon_slot_limit(Opt<u32>(2u)));
  player.upkeep(1000);
  game.dead = true;
  // The upkeep has to run while the character is dead. The handle stays the same across this
  // respawn, so this frame is where the death can be noticed; the line expected at 1200 depends on
  // it.
  player.upkeep(1100);
  game.dead = false;
  game.slots = 0;  // the game's defaults on the respawned character
  calls();
  take_log();
  player.upkeep(1200);
  EXPECT_EQ(calls(), (Calls{"slots 2"}));
  EXPECT_EQ(take_log(), (Calls{"player: kept settings applied again after the respawn"}));
  player.upkeep(1300);
  EXPECT_EQ(calls(), (Calls{"slots 2"}));  // as every frame, without a line
  EXPECT_TRUE(take_log().empty());

  game.ped.handle += 0x20000;
  // The new character comes with a limit of its own, set before the upkeep sees it. The upkeep at
  // 1400 must take this 8 as the value to give back before it writes the kept 2, so the undo below
  // gives 8 and not the 5 of the first character.
  game.slots = 8;
  player.upkeep(1400);
  calls();
  player.undo_all();
  EXPECT_EQ(calls(), (Calls{"slots 8"}));
}

// Two mods keep the same settings on one player; one lets go (turns them
// off, or unloads): what the other keeps is back within one frame, and the
// other's undo later gives back the game's own limit, not the first mod's.
TEST_F(Utilities, WhenOneOfTwoModsLetsGoTheOthersKeptSettingsAreBackWithinAFrame) {
  struct Case {
    const char* what;
    void (*let_go)(PlayerUtilities&);
  };
  const Case cases[] = {
      {"turned off",
       [](PlayerUtilities& p) {
         // ASSERT_TRUE returns only from the function it stands in, here the lambda. After a
         // failure the test still goes on with the checks that follow let_go.
         ASSERT_TRUE(p.set_invincible(false));
         ASSERT_TRUE(p.set_weapon_slot_limit(none));
       }},
      {"unloaded", [](PlayerUtilities& p) { p.undo_all(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlayerGame fresh;
    game = fresh;
    PlayerUtilities first, second;
    // Both objects work on the same fake game, as two mods do on one player.
    first.seams = second.seams = fake_seams();
    for (PlayerUtilities* p : {&first, &second}) {
      ASSERT_TRUE(p->set_invincible(true));
      // The second object turns its limit on when the game already holds the first one's 2. Its
      // undo at the end must still give 5, so the value found at this moment is not the one to
      // give back.
      ASSERT_TRUE(p->set_weapon_slot_limit(Opt<u32>(2u)));
    }
    u64 now = 1000;
    for (PlayerUtilities* p : {&first, &second}) p->upkeep(now);
    c.let_go(first);
    // Letting go writes the game's own values at once, although the second object still keeps both
    // settings. Until its next upkeep the player is without them.
    EXPECT_FALSE(game.invincible);
    EXPECT_EQ(game.slots, 5u);
    // The next frame: the first mod's upkeep, then the second's.
    now += 16;
    // The first object keeps nothing any more, so its upkeep must leave the game alone; the second
    // one's then puts both settings back.
    first.upkeep(now);
    second.upkeep(now);
    EXPECT_TRUE(game.invincible);
    EXPECT_EQ(game.slots, 2u);
    calls();
    second.undo_all();
    EXPECT_EQ(calls(), (Calls{"invincible off", "slots 5"}));
  }
  // The order of the two in the frame does not matter: the second lets go.
  FakePlayerGame fresh;
  game = fresh;
  PlayerUtilities first, second;
  first.seams = second.seams = fake_seams();
  ASSERT_TRUE(first.set_invincible(true));
  ASSERT_TRUE(second.set_invincible(true));
  // This turns the game's invincibility off while the first object still wants it. The first
  // object's upkeep alone has to bring it back.
  ASSERT_TRUE(second.set_invincible(false));
  first.upkeep(1016);
  EXPECT_TRUE(game.invincible);
}

TEST_F(Utilities, WithoutAPlayerTheWishIsKeptAndAppliedOnceThereIsOne) {
  game.has_player = false;
  // A kept setting is accepted without a player: the call succeeds, touches nothing in the game,
  // and leaves the work to the first upkeep that finds a character.
  ASSERT_TRUE(player.set_invincible(true));
  EXPECT_TRUE(calls().empty());
  player.upkeep(100);
  EXPECT_TRUE(calls().empty());
  game.has_player = true;
  player.upkeep(200);
  EXPECT_EQ(calls(), (Calls{"invincible on"}));
}

TEST_F(Utilities, TheUndoTakesBackOnlyWhatThisModKeepsAndAPendingTeleport) {
  player.undo_all();
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(take_log().empty());

  ASSERT_TRUE(player.set_invincible(true));
  // Without ground the teleport cannot finish, so it is still pending when the undo runs.
  game.ground.reset();
  ASSERT_TRUE(player.teleport(WorldPosition{10, 20, 30}, 1000));
  calls();
  take_log();
  player.undo_all();
  // The weapon-slot limit was never set here, so no slots call appears. The pending teleport ends
  // with the player back at the place it started from.
  EXPECT_EQ(calls(), (Calls{"invincible off", "place 1.00 2.00 3.00"}));
  EXPECT_EQ(take_log(), (Calls{"player: invincibility off",
                               "player: teleport to (10.00, 20.00, 30.00) given up: unloading"}));
  EXPECT_FALSE(player.teleport_pending());
}

// [SECTION] One-off changes -----------------------------------------------------------------

TEST_F(Utilities, ATeleportFinishesOnTheGroundOrGoesBackAfterItsTimeLimit) {
  ASSERT_TRUE(player.teleport(WorldPosition{10, 20, 30}, 1000));
  // The player is put at the target first, then the ground is probed from 100 above it (30 + 100 =
  // 130), and the height found replaces the requested one: 0.00 here, which is also what the log
  // line names.
  EXPECT_EQ(calls(), (Calls{"place 10.00 20.00 30.00", "probe from 130.00", "place 10.00 20.00 0.00"}));
  EXPECT_EQ(take_log(), (Calls{"player: teleported to (10.00, 20.00, 0.00)"}));
  EXPECT_FALSE(player.teleport_pending());

  // Sets the starting place again, because the teleport before this one moved the player.
  game.at = WorldPosition{1, 2, 3};
  game.ground.reset();
  ASSERT_TRUE(player.teleport(WorldPosition{10, 20, 30}, 1000));
  EXPECT_TRUE(player.teleport_pending());
  // The limit is 5000 ms, so 5999 is the last millisecond of the wait and 6000, tried further
  // down, is the first at which it is given up.
  player.upkeep(1000 + TELEPORT_GIVE_UP_MS - 1);
  EXPECT_TRUE(player.teleport_pending());
  game.ground = Opt<f32>(4.5f);
  calls();
  player.upkeep(1000 + TELEPORT_GIVE_UP_MS - 1);
  // Once ground is found the upkeep only probes and places; it does not move the player to the
  // requested height a second time.
  EXPECT_EQ(calls(), (Calls{"probe from 130.00", "place 10.00 20.00 4.50"}));

  game.at = WorldPosition{1, 2, 3};
  game.ground.reset();
  ASSERT_TRUE(player.teleport(WorldPosition{10, 20, 30}, 1000));
  take_log();
  calls();
  player.upkeep(1000 + TELEPORT_GIVE_UP_MS);
  // At the limit the ground is still probed once more before the player is moved back.
  EXPECT_EQ(calls(), (Calls{"probe from 130.00", "place 1.00 2.00 3.00"}));
  EXPECT_EQ(take_log(), (Calls{"player: teleport to (10.00, 20.00, 30.00) given up: no ground below within "
                               "5000 ms; back at (1.00, 2.00, 3.00)"}));
  EXPECT_FALSE(player.teleport_pending());
}

TEST_F(Utilities, ASecondTeleportWhileOneWaitsStillGoesBackToWhereTheFirstStarted) {
  game.ground.reset();
  ASSERT_TRUE(player.teleport(WorldPosition{10, 20, 30}, 1000));
  ASSERT_TRUE(player.teleport(WorldPosition{40, 50, 60}, 1100));
  calls();
  player.upkeep(1100 + TELEPORT_GIVE_UP_MS);
  // The probe starts at 60 + 100 = 160, so the second target has replaced the first. The way back
  // is still 1, 2, 3 and not 10, 20, 30, where the first teleport had put the player while
  // waiting.
  EXPECT_EQ(calls(), (Calls{"probe from 160.00", "place 1.00 2.00 3.00"}));
}

TEST_F(Utilities, SeatingTakesTheFirstFreeSeatDriversFirst) {
  struct Case {
    std::vector<i32> taken;
    i32 passengers;
    const char* result;  // the seat call, or the error's log text
  };
  // Seats are numbered from the driver's, -1, and then from 0 up to passengers - 1. With 2
  // passengers the seats are -1, 0 and 1; with 0 a taken driver's seat already means that the
  // vehicle is full.
  const Case cases[] = {
      {{}, 2, "seat 196609 -1"},
      {{DRIVER}, 2, "seat 196609 0"},
      {{DRIVER, 0}, 2, "seat 196609 1"},
      {{DRIVER, 0, 1}, 2, "the game refused: every seat is taken"},
      {{DRIVER}, 0, "the game refused: every seat is taken"},
  };
  for (const Case& c : cases) {
    game.seats_taken = c.taken;
    game.passengers = c.passengers;
    calls();
    Status status = player.seat_in_nearest_vehicle();
    std::string got = status ? calls().back() : status.error().log_text().c_str();
    EXPECT_EQ(got, c.result);
  }
  // A nearest vehicle of 0 stands for none, which is a different error from a vehicle without a
  // free seat.
  game.nearest = 0;
  Status none_near = player.seat_in_nearest_vehicle();
  ASSERT_FALSE(none_near);
  EXPECT_EQ(none_near.error(), Error::not_found());
}

TEST_F(Utilities, AWeaponIsDrawnOnlyWhenCarried) {
  game.carried = {13};  // "weapon_pistol" under the fake hash (its length)
  ASSERT_TRUE(player.draw_weapon("weapon_pistol"));
  EXPECT_EQ(take_log(), (Calls{"player: drew `weapon_pistol`"}));
  // Its name has 10 characters, and the fake hash 10 is not among the carried weapons.
  Status rpg = player.draw_weapon("weapon_rpg");
  ASSERT_FALSE(rpg);
  EXPECT_EQ(rpg.error(), Error::refused("the player does not carry that weapon"));
  EXPECT_EQ(player.draw_weapon("").error(), Error::invalid_argument("an empty weapon name"));
}

TEST_F(Utilities, AnOutfitIsOnOnceLoadedOrGivenUpAfterItsTimeLimit) {
  ASSERT_TRUE(player.request_outfit("beach", 1000));
  EXPECT_EQ(take_log(), (Calls{"player: outfit `beach` on"}));
  game.outfit_loads = false;
  // With loading held back the request itself still succeeds; it stays pending and logs nothing
  // until it is given up at 1000 + 10000 = 11000.
  ASSERT_TRUE(player.request_outfit("beach", 1000));
  player.upkeep(1000 + OUTFIT_GIVE_UP_MS - 1);
  EXPECT_TRUE(player.outfit_pending());
  player.upkeep(1000 + OUTFIT_GIVE_UP_MS);
  EXPECT_FALSE(player.outfit_pending());
  EXPECT_EQ(take_log(), (Calls{"player: outfit `beach` did not load within 10000 ms; given up"}));
}

// [SECTION] Errors ---------------------------------------------------------------------------

TEST_F(Utilities, AUtilityOffOnThisBuildOrWithoutAPlayerChangesNothing) {
  struct Case {
    PlayerUtility utility;
    Status (*use)(PlayerUtilities&);
    const char* off_text;
  };
  const Case cases[] = {
      {PlayerUtility::Invincibility, [](PlayerUtilities& p) { return p.set_invincible(true); },
       "not supported in this build yet: invincibility"},
      {PlayerUtility::WeaponSlots, [](PlayerUtilities& p) { return p.set_weapon_slot_limit(Opt<u32>(1u)); },
       "not supported in this build yet: weapon-slot limit"},
      {PlayerUtility::Teleport, [](PlayerUtilities& p) { return p.teleport(WorldPosition{}, 0); },
       "not supported in this build yet: teleport"},
      {PlayerUtility::Seating, [](PlayerUtilities& p) { return p.seat_in_vehicle(3); },
       "not supported in this build yet: seating"},
      {PlayerUtility::Weapon, [](PlayerUtilities& p) { return p.draw_weapon("x"); },
       "not supported in this build yet: weapons"},
      {PlayerUtility::Outfit, [](PlayerUtilities& p) { return p.request_outfit("x", 0); },
       "not supported in this build yet: outfits"},
  };
  for (const Case& c : cases) {
    // One utility is off at a time and is turned on again after its row, so each error can only
    // come from the utility the row names.
    game.off[u32(c.utility)] = true;
    Status off = c.use(player);
    ASSERT_FALSE(off);
    EXPECT_EQ(std::string(off.error().log_text().c_str()), c.off_text);
    game.off[u32(c.utility)] = false;
  }
  EXPECT_TRUE(calls().empty());
  // A setting refused because its utility is off is not kept as a wish, unlike one made while
  // there is no player.
  EXPECT_FALSE(player.invincible());

  game.has_player = false;
  // One-off changes need a character right away and fail without one, where the kept settings
  // would wait.
  EXPECT_EQ(player.teleport(WorldPosition{}, 0).error(), Error(ErrorKind::NotInGame));
  EXPECT_EQ(player.seat_in_nearest_vehicle().error(), Error(ErrorKind::NotInGame));
  EXPECT_EQ(player.draw_weapon("x").error(), Error(ErrorKind::NotInGame));
  // A limit of 0 is refused for its value even with no player, so it cannot be kept and applied
  // later.
  EXPECT_EQ(player.set_weapon_slot_limit(Opt<u32>(0u)).error(),
            Error::invalid_argument("a weapon-slot limit of 0"));
  EXPECT_TRUE(calls().empty());
}
