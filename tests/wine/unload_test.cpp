// zelkor_unload in the real DLLs: what the shutdown takes back from the game
// and the bus (a menu open, a text prompt pending, a Reel recording and the
// clean frame on, in three mods of one game), its log lines with a failing
// unload hook and without a bus, and hot reload a hundred times beside
// another mod and of the mod itself in use, with the host's allocator watched
// from cycle to cycle.
#include <algorithm>
#include <cstring>

#include "tests/wine/wine_support.h"
#include "tools/harness/timecycle.h"

using namespace zk_harness;

namespace {

using wine_tests::testmod;
using wine_tests::messages;
using wine_tests::has_line;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// What the bus still holds of slot `slot`: its exports, button prompts and
// held keys, one line each.
std::vector<std::string> bus_leftovers_of(int slot) {
  std::vector<std::string> out;
  const zelkor::BusRegion* r = bus_region();
  if (!r || slot < 0) return out;
  for (const zelkor::BusExport& e : r->exports)
    if (e.owner == slot + 1) out.push_back("export " + std::string(e.name, strnlen(e.name, sizeof e.name)));
  for (const zelkor::BusPromptEntry& p : r->prompts.entries)
    if (p.owner == slot + 1) out.push_back("button prompt");
  for (u64 word : r->held.records[slot].keys)
    if (word != 0) out.push_back("held keys");
  return out;
}

class Unload : public testing::Test {
 protected:
  void SetUp() override {
    bus_release_regions();
    release_test_keys();
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
    window.close();
  }
  std::vector<std::string> log_of(size_t mod) { return messages(harness.host().debug_lines_of(mod)); }
  // The lines a mod logged since the last look.
  std::vector<std::string> new_lines(size_t mod) {
    std::vector<std::string> all = log_of(mod);
    size_t& seen = seen_[mod];
    std::vector<std::string> out(all.begin() + std::min(seen, all.size()), all.end());
    seen = all.size();
    return out;
  }

  Harness harness;
  GameWindow window;
  size_t seen_[4] = {};
};

// [SECTION] Nothing left in the game ---------------------------------------------------------
// The mod records a Reel with the clean frame on; the test mod has its menu
// open; the test mod b shows a text prompt. Each unload takes its part back.
TEST_F(Unload, NothingOfTheModsIsLeftInTheGameOrOnTheBus) {
  Options o = wine_tests::mod_options();
  o.more_mods.push_back(ModSpec{testmod(), ""});
  o.more_mods.push_back(ModSpec{testmod(L"_b"), "mod.prompts = true\n"});
  ASSERT_TRUE(harness.load(o)) << harness.error();
  CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
  wine_tests::write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"),
                         "[mod]\nclean_frame = true\noutput_dir = '" +
                             narrow(harness.host().game_path(L"shots")) + "'\n");
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.game().set_clock_time(18, 5);
  harness.frames(5);
  ASSERT_TRUE(harness.host().debug_contains(": started ("));

  ASSERT_EQ(harness.host().queue_action("record_reel"), 0);
  ASSERT_TRUE(harness.host().select_mod(1));
  ASSERT_EQ(harness.host().queue_action("menu"), 0);
  ASSERT_TRUE(harness.host().select_mod(2));
  ASSERT_EQ(harness.host().queue_action("ask"), 0);
  harness.frames(20);
  std::vector<std::string> before = harness.game().leftovers();
  EXPECT_TRUE(has_line(before, "timecycle modifier zelkor_ndv_both")) << before.size();
  EXPECT_TRUE(has_line(before, "1 modifier file(s) held"));
  EXPECT_EQ(harness.game().movie_scenes().size(), 2u);  // the menu and the prompt
  EXPECT_GT(harness.game().controls_held_frames(), 100u);
  for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(bus_leftovers_of(slot).empty()) << slot;
  for (size_t mod = 0; mod < 3; ++mod) (void)new_lines(mod);

  ASSERT_TRUE(harness.host().select_mod(0));
  EXPECT_EQ(harness.host().unload(), 0);
  ASSERT_TRUE(harness.host().select_mod(1));
  EXPECT_EQ(harness.host().unload(), 0);
  ASSERT_TRUE(harness.host().select_mod(2));
  EXPECT_EQ(harness.host().unload(), 0);

  EXPECT_EQ(harness.game().leftovers(), std::vector<std::string>{});
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(bus_leftovers_of(slot), std::vector<std::string>{}) << slot;
    EXPECT_EQ(bus_region()->slots[slot].generation, 1u) << slot;  // the slot stays
  }
  // The Reel posted and the feed saved with it; the clean frame's file handed
  // back; the controls given back through the routine that held them.
  std::string feed = read_file(harness.host().game_path(L"mods\\zelkor-pictavo\\feed.json"));
  EXPECT_NE(feed.find("\"kind\": \"reel\""), std::string::npos) << feed;
  TimecycleState timecycle = timecycle_state();
  EXPECT_EQ(timecycle.calls.back(), "CLEAR");
  EXPECT_EQ(timecycle.unloads, 1u);
  EXPECT_EQ(harness.game().notices().back().kind, NoticeKind::Clear);
  std::vector<ControlsCall> controls = harness.game().controls_calls();
  ASSERT_FALSE(controls.empty());
  EXPECT_EQ(controls.back().kind, ControlsCallKind::DisableAllFor);
  EXPECT_EQ(controls.back().value, 0u);

  std::vector<std::string> mod = new_lines(0);
  ASSERT_GE(mod.size(), 2u);
  EXPECT_EQ(mod.front(), "unloading: a hot-reload host stops this copy of the mod");
  EXPECT_EQ(mod.back(), "unloaded");
  EXPECT_EQ(new_lines(1), (std::vector<std::string>{
                              "unloading: a hot-reload host stops this copy of the mod",
                              "testmod: unload hook ran",
                              "testmod: event MenuClosed",
                              "menu: closed",
                              "testmod: menu closed after 20 frame(s)",
                              "unloaded",
                          }));
  EXPECT_EQ(new_lines(2), (std::vector<std::string>{
                              "unloading: a hot-reload host stops this copy of the mod",
                              "testmod: unload hook ran",
                              "testmod: answer nothing",
                              "menu: closed",
                              "testmod: menu closed after 0 frame(s)",
                              "unloaded",
                          }));

  // A second unload answers 1 and says nothing.
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(harness.host().select_mod(i));
    EXPECT_EQ(harness.host().unload(), 1);
    EXPECT_TRUE(new_lines(i).empty());
  }
}

// [SECTION] Log lines -----------------------------------------------------------------------------
TEST_F(Unload, AFailingUnloadHookIsLoggedAndTheNextStillRuns) {
  Options o;
  o.dll = testmod();
  o.embedded_config = "mod.unload_fails = true\n";
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.frames(3);
  (void)new_lines(0);
  EXPECT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(new_lines(0), (std::vector<std::string>{
                              "unloading: a hot-reload host stops this copy of the mod",
                              "unload hook failed: failed: the unload hook failed on purpose",
                              "testmod: unload hook ran",
                              "unloaded",
                          }));
}

TEST_F(Unload, AModThatNeverJoinedTheBusStillSaysUnloaded) {
  ASSERT_TRUE(bus_create_region(0));
  ASSERT_EQ(bus_fill_slots(0), 64u);
  Options o;
  o.dll = testmod();
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.frames(3);
  ASSERT_TRUE(has_line(log_of(0), "bus: every mod slot is taken; events and exports stay inside this mod"));
  (void)new_lines(0);
  EXPECT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(new_lines(0), (std::vector<std::string>{
                              "unloading: a hot-reload host stops this copy of the mod",
                              "testmod: unload hook ran",
                              "unloaded",
                          }));
  EXPECT_EQ(harness.host().unload(), 1);
  EXPECT_TRUE(new_lines(0).empty());
}

// A hot-reload host maps copy after copy, and unmapping closes no handle (one
// per reload, under Wine each a descriptor of the game and of the
// wineserver): the log file is closed once "unloaded" is in it. Nothing holds
// it then - a program may open it alone and the next copy rename it - and
// later lines reach the debugger only.
TEST_F(Unload, TheLogFileIsClosedOnceUnloadedIsWritten) {
  Options o;
  o.dll = testmod();
  o.embedded_config = "[keys]\nmenu = \"F6\"\n";
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.frames(3);
  std::wstring log_file = harness.host().game_path(L"zelkor.log");
  auto open_alone = [&]() {
    HANDLE h = CreateFileW(log_file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool alone = h != INVALID_HANDLE_VALUE;
    if (alone) CloseHandle(h);
    return alone;
  };
  EXPECT_FALSE(open_alone()) << "the running copy holds its log";
  EXPECT_EQ(harness.host().unload(), 0);
  EXPECT_TRUE(open_alone()) << "nothing holds the log after the unload";
  std::string log = read_file(log_file);
  ASSERT_GE(log.size(), 10u);
  EXPECT_EQ(log.substr(log.size() - 10), "unloaded\r\n");

  // The next copy renames the old log before it starts its own.
  std::wstring kept = harness.host().game_path(L"zelkor.old.log");
  EXPECT_TRUE(MoveFileExW(log_file.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(harness.reload()) << harness.error();
  harness.frames(3);
  EXPECT_EQ(read_file(kept), log);
  EXPECT_EQ(read_file(log_file).find("] Zelkor 0.2.26-beta.4 running zelkor-testmod"), 11u)
      << "a log of its own";
  EXPECT_FALSE(open_alone());
  EXPECT_EQ(harness.host().unload(), 0);
  EXPECT_TRUE(open_alone());
}

// [SECTION] Hot reload ----------------------------------------------------------------------------
// The test mod in slot 0 is unloaded and loaded again a hundred times while
// the test mod b runs beside it. b hosts the controller chord while slot 0 is
// gone and hands it back when a fresh copy publishes its exports again (the
// hosting is decided once a second: the clock moves 1100 ms each time).
TEST_F(Unload, AHundredHotReloadsBesideAnotherMod) {
  Options o;
  o.dll = testmod();
  o.more_mods.push_back(ModSpec{testmod(L"_b"), ""});
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.frames(2);
  ASSERT_EQ(bus_slot_of("zelkor-testmod"), 0);
  ASSERT_EQ(bus_slot_of("zelkor-testmod-b"), 1);
  const std::string b_hosts =
      "pad menu: View + DPadDown held 600 ms, hosted by Testmod B";
  const std::string a_hosts = "pad menu: View + DPadDown held 600 ms, hosted by Testmod";
  std::wstring log_file = harness.host().game_path(L"mods\\zelkor-testmod.log");

  constexpr int CYCLES = 100;
  std::vector<long long> blocks, bytes;
  (void)new_lines(1);
  for (int cycle = 1; cycle <= CYCLES; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_EQ(harness.host().unload(), 0);
    ASSERT_EQ(bus_leftovers_of(0), std::vector<std::string>{});
    u32 generation = bus_region()->slots[0].generation;
    harness.host().advance_ms(1100);
    harness.frame();
    ASSERT_EQ(new_lines(1), std::vector<std::string>{b_hosts});

    ASSERT_TRUE(harness.reload()) << harness.error();
    harness.frame();  // the fresh copy starts
    harness.host().advance_ms(1100);
    harness.frame();
    ASSERT_EQ(new_lines(1), std::vector<std::string>{a_hosts});
    ASSERT_EQ(bus_region()->slots[0].generation, generation + 1);
    int owned = 0;
    for (const zelkor::BusExport& e : bus_region()->exports) owned += e.owner == 1;
    ASSERT_EQ(owned, 5);  // the fresh copy's exports, none of an earlier copy
    // The log starts over with each start.
    std::string log = read_file(log_file);
    ASSERT_EQ(log.find("Zelkor 0.2.26-beta.4 running zelkor-testmod 1.0.0"), log.find("Zelkor "));
    ASSERT_EQ(log.find("unloaded"), std::string::npos);
    blocks.push_back(Host::live_blocks());
    bytes.push_back(Host::live_bytes());
  }
  EXPECT_EQ(harness.bad_frames(), 0u);
  // Growth per cycle over the last ninety (the first cycles settle what a
  // process keeps once: the bus found, Windows functions looked up).
  double block_growth = double(blocks.back() - blocks[9]) / (CYCLES - 10);
  double byte_growth = double(bytes.back() - bytes[9]) / (CYCLES - 10);
  std::printf("hot reload: %.1f block(s), %.1f byte(s) of the host's allocator kept per cycle "
              "(%lld blocks, %lld bytes live after cycle 10)\n",
              block_growth, byte_growth, blocks[9], bytes[9]);
  EXPECT_EQ(blocks.back(), blocks[9]);
  EXPECT_EQ(bytes.back(), bytes[9]);
}

// The mod itself reloaded a hundred times, each copy used the way a player
// and another mod use it: the clean frame queued by name and run, the menu
// opened by another mod's kind-3 call, and one more name left in the queue
// when the unload comes. The unload takes everything back: the queue's names
// and memory too (the host's allocator keeps nothing from cycle to cycle),
// and the slot's entry address, so that the old copy's code is never called
// again through the bus; a caller that kept the old address is answered -4.
TEST_F(Unload, AHundredReloadsOfTheModThatQueueOpenTheMenuAndRunTheCleanFrameKeepNothing) {
  const long long blocks_before = Host::live_blocks();  // what no copy of the mod holds
  Options o = wine_tests::mod_options();
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  ASSERT_TRUE(harness.host().debug_contains(": started ("));
  const std::string id = "zelkor-better-pictavo";
  int slot = bus_slot_of(id);
  ASSERT_GE(slot, 0);

  constexpr int CYCLES = 100;
  std::vector<long long> blocks, bytes;
  for (int cycle = 1; cycle <= CYCLES; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    size_t timecycle_calls = timecycle_state().calls.size();
    ASSERT_EQ(harness.host().queue_action("clean_frame"), 0);
    harness.frames(3);
    ASSERT_GT(timecycle_state().calls.size(), timecycle_calls);  // the clean frame ran
    std::string reply;
    ASSERT_EQ(bus_call(id, 3, "menu", "", reply), 0);
    harness.frames(3);
    ASSERT_EQ(harness.game().movie_scenes().size(), 1u);  // the menu is open
    ASSERT_EQ(harness.host().queue_action("clean_frame"), 0);  // still queued at the unload

    u64 old_entry = bus_region()->slots[slot].entry;
    ASSERT_NE(old_entry, 0u);
    ASSERT_EQ(harness.host().unload(), 0);
    // The one unload a host makes gives every block back (the host's second
    // one, before it unmaps, finds nothing running).
    ASSERT_EQ(Host::live_blocks(), blocks_before);
    ASSERT_EQ(harness.game().leftovers(), std::vector<std::string>{});
    ASSERT_EQ(bus_region()->slots[slot].entry, 0u);
    ASSERT_EQ(bus_leftovers_of(slot), std::vector<std::string>{});
    // The old copy is still mapped until the reload: a caller that kept its
    // address is refused, and nothing is queued where nothing takes it.
    u64 length = 0;
    ASSERT_EQ(reinterpret_cast<zelkor::BusEntryFn>(old_entry)(zelkor::BusEntryKind::QueueAction, "menu", 4,
                                                             nullptr, 0, nullptr, 0, &length),
              zelkor::BusEntryResult::NotRunning);
    ASSERT_EQ(bus_call(id, 3, "menu", "", reply), -100);  // the harness finds no entry to call

    ASSERT_TRUE(harness.reload()) << harness.error();
    harness.frames(3);
    ASSERT_EQ(bus_slot_of(id), slot);
    ASSERT_NE(bus_region()->slots[slot].entry, 0u);
    blocks.push_back(Host::live_blocks());
    bytes.push_back(Host::live_bytes());
  }
  EXPECT_EQ(harness.bad_frames(), 0u);
  double block_growth = double(blocks.back() - blocks[9]) / (CYCLES - 10);
  double byte_growth = double(bytes.back() - bytes[9]) / (CYCLES - 10);
  std::printf("hot reload of the mod: %.1f block(s), %.1f byte(s) of the host's allocator kept per "
              "cycle (%lld blocks, %lld bytes live after cycle 10)\n",
              block_growth, byte_growth, blocks[9], bytes[9]);
  EXPECT_EQ(blocks.back(), blocks[9]);
  EXPECT_EQ(bytes.back(), bytes[9]);
}

}  // namespace
