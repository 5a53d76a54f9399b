// The console's commands without its page: a table of typed lines with the
// result or the reason each gives, what they change (a bad line nothing),
// a registered command's arguments and reply, and the page the results and
// history make, by their translated texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_player_game.h"
#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor/console.h"
#include "zelkor/shared.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

using namespace fake_player;

// Returns its arguments unchanged, so the echo lines show how typed words are read and printed
// back: 2.5 comes out as 2.50 and true stays true. With no arguments the reply is an empty list,
// which the console prints as "done".
struct Sum final : BusCommand {
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>& args) override {
    Vec<BusValue> out;
    for (const BusValue& a : args) out.push(a);
    return out;
  }
};
// Fails on each call, to take a registered command through the error branch. The error's own text
// begins with "failed: ", hence the doubled wording "broken failed: failed: on purpose".
struct Broken final : BusCommand {
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>&) override { return Error::failed("on purpose"); }
};

struct ConsoleCommands : testing::Test {
  FakePlayerGame game;
  Shared shared;
  CommandTable commands;
  BusMember bus;  // never joined: the mod runs alone
  void SetUp() override {
    g = &game;
    game.ground.reset();  // a teleport waits
    // The seat line must pick this one up: its expected calls end in "seat 9 -1".
    game.nearest = 9;
    game.carried = {13};  // "weapon_pistol" under the fake hash (its length)
    game.outfit_loads = false;
    shared.player.seams = fake_seams();
    // The order of these two calls matters: help lists added commands after the built-in ones, and
    // the expected text ends in "echo, broken".
    commands.add("echo", alloc_object<Sum>());
    commands.add("broken", alloc_object<Broken>());
    (void)take_queued_actions();
    // Neither the action queue nor the log is a member of the fixture, so both are emptied here.
    // The tests compare their whole contents, and leftovers would fail them.
    take_log();
  }
  // "name: result" or "name failed: error".
  std::string run(const char* line) {
    // The world is built anew for each line, but it is made from the fixture's members, so what
    // one line changes is there for the next.
    ConsoleWorld world{shared, commands, bus, "zelkor-console-test", 1000};
    ConsoleResult r = run_console_line(line, world);
    // The name is filled in on failure too. For a blank line it is empty, which is why that case
    // expects a text starting with a space.
    if (r.status) return str(r.name) + ": " + str(r.result);
    return str(r.name) + " failed: " + str(r.status.error().log_text());
  }
};

}  // namespace

TEST_F(ConsoleCommands, EachLineGivesItsResultOrWhyItFailed) {
  struct Case {
    const char* line;
    const char* result;
    // Compared as a whole and in order, so an empty list asserts that the line asked nothing of
    // the game.
    std::vector<std::string> calls;  // what the game was asked
  };
  const Case cases[] = {
      {"help",
       "help: help, mods, run {mod} {action}, teleport {x} {y} {z}, invincible on|off, seat, weapon {name}, "
       "outfit {name}, echo, broken",
       {}},
      {"mods", "mods: zelkor-console-test (this mod; the bus is not available)", {}},
      {"run zelkor-console-test ping", "run: queued `ping` in zelkor-console-test", {}},
      {"run other-mod ping", "run failed: no such mod or export (or the mod isn't running)", {}},
      {"run other-mod", "run failed: invalid argument: use run {mod} {action}", {}},
      {"  invincible   on ", "invincible: on", {"invincible on"}},
      {"invincible off", "invincible: off", {"invincible off"}},
      {"invincible maybe", "invincible failed: invalid argument: use invincible on|off", {}},
      {"teleport 1 2 3", "teleport: waiting for the ground below (1.00, 2.00, 3.00)",
       {"place 1.00 2.00 3.00", "probe from 103.00"}},
      {"teleport 1 2", "teleport failed: invalid argument: use teleport {x} {y} {z}", {}},
      {"teleport 1 2 up", "teleport failed: invalid argument: use teleport {x} {y} {z}", {}},
      {"seat", "seat: done", {"nearest within 10.00", "seat 9 -1"}},
      {"seat 3", "seat failed: invalid argument: use seat", {}},
      {"weapon weapon_pistol", "weapon: done", {"draw 13"}},
      {"weapon", "weapon failed: invalid argument: use weapon {name}", {}},
      {"outfit beach", "outfit: requested", {"outfit 5"}},
      {"echo 1 -2 2.5 true word", "echo: 1, -2, 2.50, true, word", {}},
      {"echo", "echo: done", {}},
      {"broken", "broken failed: failed: on purpose", {}},
      {"xyz", "xyz failed: invalid argument: no such command; try help", {}},
      {"   ", " failed: invalid argument: an empty line; try help", {}},
  };
  for (const Case& c : cases) {
    // Without this, calls of earlier lines would be counted against this one.
    game.calls.clear();
    EXPECT_EQ(run(c.line), c.result) << c.line;
    EXPECT_EQ(game.calls, c.calls) << c.line;
  }
  // Read once after the whole table: of the three run lines only the one naming this mod with an
  // action may have queued something.
  Vec<String> queued = take_queued_actions();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(str(queued[0]), "ping");
}

TEST_F(ConsoleCommands, ABadLineChangesNothing) {
  // Starts from "on", since a wrong reset to the default could not be told apart from no change if
  // it were off.
  ASSERT_EQ(run("invincible on"), "invincible: on");
  game.calls.clear();
  // The results are dropped here; only the state afterwards counts. A bare "invincible" must not
  // act as a toggle, and "on off" must not apply its first word.
  for (const char* bad : {"invincible", "invincible on off", "teleport x y z", "nothing here"}) run(bad);
  EXPECT_TRUE(game.calls.empty());
  EXPECT_TRUE(shared.player.invincible());
  EXPECT_FALSE(shared.player.teleport_pending());
}

TEST_F(ConsoleCommands, ThePageShowsTheLastResultsAndTheHistoryNewestFirst) {
  Menus menus;
  Registry registry;
  ProblemList problems;
  Console console;
  console.install(menus, registry, problems, commands, bus, "zelkor-console-test");
  EXPECT_EQ(str(console.action()), "console");
  // Must hold before the next line dereferences the same lookup.
  ASSERT_TRUE(registry.find("console").has());
  EXPECT_EQ(registry.entry(*registry.find("console")).menu, i32(console.host_index()));

  console.run_line("invincible on", shared, 1000);
  console.run_line("xyz", shared, 1000);
  // The same line a second time, with another between. It adds a third result, but the history
  // keeps one entry for it, moved to the front.
  console.run_line("invincible on", shared, 1000);
  // The player's own log line appears once, as the second "invincible on" changes nothing, while
  // the console logs each result.
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "player: invincibility on", "console: invincible: on",
                            "console: xyz failed: invalid argument: no such command; try help",
                            "console: invincible: on"}));
  MenuPage page = console.page();
  EXPECT_EQ(str(page.title), "Console");
  std::vector<std::string> labels;
  for (const MenuRow& row : page.rows) labels.push_back(str(row.label));
  // The page words the error as "Invalid value" where the log has "invalid argument": rows use the
  // translated text, the log a fixed one.
  EXPECT_EQ(labels, (std::vector<std::string>{"> ", "invincible: on",
                                              "xyz failed: Invalid value: no such command; try help",
                                              "invincible: on", "> invincible on", "> xyz"}));
  // Twelve different lines, so that no repeat is merged and both lists reach their limits. The 1
  // in the count below is the "> " row at the top.
  for (int i = 0; i < 12; ++i) console.run_line(("echo " + std::to_string(i)).c_str(), shared, 1000);
  EXPECT_EQ(console.page().rows.size(), 1 + CONSOLE_RESULTS_SHOWN + CONSOLE_HISTORY);
  EXPECT_EQ(str(console.history()[0]), "echo 11");
}
