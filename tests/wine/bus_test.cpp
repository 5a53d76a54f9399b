// Several mods in one harness process on the real bus addresses: two mods
// starting at once, a foreign region at the first address, every slot taken,
// reloads with the generation's wrap, a reader 300 events behind, the cut of
// a long export, kind-3 calls queueing actions across mods, every result code
// of the entry function, the start-up line with and without VirtualAlloc, a
// lock word left garbage by another mod (the harness's bus-lock line) while
// the mods run and while one unloads, and a flood of queued names.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

using wine_tests::testmod;
using wine_tests::messages;
using wine_tests::has_line;

constexpr u64 FIRST = 0x5A4C50000000;

std::string line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return line;
  return "";
}

std::string ints(std::initializer_list<long long> values) {
  std::string out;
  for (long long v : values) {
    out.push_back(1);
    out.append(reinterpret_cast<const char*>(&v), 8);
  }
  return out;
}

class Bus : public testing::Test {
 protected:
  // A region left by an earlier test of this process is freed; the
  // harness frees its own when it ends (after its mods have unloaded).
  void SetUp() override { bus_release_regions(); }

  void load(std::vector<std::wstring> dlls) {
    Options o;
    o.dll = dlls[0];
    for (size_t i = 1; i < dlls.size(); ++i) o.more_mods.push_back(ModSpec{dlls[i], ""});
    ASSERT_TRUE(harness.load(o)) << harness.error();
  }
  std::vector<std::string> log_of(size_t mod) { return messages(harness.host().debug_lines_of(mod)); }
  std::string bus_line(size_t mod) { return line_starting(log_of(mod), "bus: "); }

  Harness harness;
};

TEST_F(Bus, TwoModsStartingAtOnceShareOneRegionAtTheFirstAddress) {
  load({testmod(), testmod(L"_b")});
  harness.host().early_init_all_at_once();
  std::string a = bus_line(0), b = bus_line(1);
  EXPECT_EQ(a.rfind("bus: at 0x5a4c50000000, mod slot ", 0), 0u) << a;
  EXPECT_EQ(b.rfind("bus: at 0x5a4c50000000, mod slot ", 0), 0u) << b;
  int slot_a = bus_slot_of("zelkor-testmod"), slot_b = bus_slot_of("zelkor-testmod-b");
  EXPECT_GE(slot_a, 0);
  EXPECT_GE(slot_b, 0);
  EXPECT_NE(slot_a, slot_b);
  EXPECT_EQ(bus_region(), reinterpret_cast<zelkor::BusRegion*>(FIRST));
  // The second log line of the start-up order (mod n of count) names each.
  EXPECT_EQ(log_of(1)[0].rfind("Zelkor 0.2.26-beta.4 running zelkor-testmod-b 1.0.0 (mod 2 of 2)", 0), 0u);
}

TEST_F(Bus, AForeignRegionAtTheFirstAddressMovesBothModsToTheSecond) {
  ASSERT_TRUE(bus_foreign_region(0, "FOREIGN!"));
  load({testmod(), testmod(L"_b")});
  harness.frame();
  EXPECT_EQ(bus_line(0),
            "bus: at 0x5a4c60000000, mod slot 0 (generation 1), 5 export(s); 0 other mod(s) running");
  EXPECT_EQ(bus_line(1),
            "bus: at 0x5a4c60000000, mod slot 1 (generation 1), 5 export(s); 1 other mod(s) running");
  EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(FIRST), "FOREIGN!", 8), 0);
}

TEST_F(Bus, EverySlotTakenLeavesTheModAlone) {
  ASSERT_TRUE(bus_create_region(0));
  EXPECT_EQ(bus_fill_slots(0), 64u);
  load({testmod()});
  harness.frame();
  EXPECT_EQ(bus_line(0), "bus: every mod slot is taken; events and exports stay inside this mod");
  harness.frames(2);  // the tick runs on without a slot
  EXPECT_EQ(bus_slot_of("zelkor-testmod"), -1);
}

TEST_F(Bus, AReloadTakesTheOldSlotBackAndTheGenerationWrapsToOne) {
  load({wine_tests::mod_dll(), testmod()});
  harness.frame();
  ASSERT_EQ(bus_slot_of("zelkor-testmod"), 1);
  auto owned = [] {
    int n = 0;
    for (const zelkor::BusExport& e : bus_region()->exports) n += e.owner == 2;
    return n;
  };
  EXPECT_EQ(owned(), 5);
  ASSERT_TRUE(harness.host().select_mod(1));
  (void)harness.host().take_debug_lines();
  ASSERT_TRUE(harness.reload());
  harness.frame();
  EXPECT_EQ(bus_line(1),
            "bus: at 0x5a4c50000000, mod slot 1 (generation 2), 5 export(s); 1 other mod(s) running");
  EXPECT_EQ(owned(), 5);  // the unload freed the old ones

  bus_region()->slots[1].generation = 0xFFFFFFFF;
  (void)harness.host().take_debug_lines();
  ASSERT_TRUE(harness.reload());
  harness.frame();
  EXPECT_EQ(bus_line(1),
            "bus: at 0x5a4c50000000, mod slot 1 (generation 1), 5 export(s); 1 other mod(s) running");
  EXPECT_EQ(bus_region()->slots[1].generation, 1u);
}

TEST_F(Bus, AReaderThreeHundredEventsBehindGetsTheLast256) {
  load({testmod()});
  harness.frame();
  ASSERT_TRUE(bus_write_slot("zelkor-poster", 1, harness.host().time_ms()));
  u16 poster = u16(bus_slot_of("zelkor-poster") + 1);
  ASSERT_TRUE(bus_post(poster, "flood", "payload", 300));
  (void)harness.host().take_debug_lines();
  harness.frame();
  std::vector<std::string> log = log_of(0);
  EXPECT_TRUE(has_line(log, "events: 44 event(s) from other mods were overwritten before this mod read them"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "testmod: bus event flood from zelkor-poster (7 bytes)"), 256);

  ASSERT_TRUE(bus_post(poster, "bad", "", 1));
  ASSERT_TRUE(bus_post(0, "anonymous", "xy", 1));
  (void)harness.host().take_debug_lines();
  harness.frame();
  EXPECT_EQ(log_of(0), (std::vector<std::string>{"event `bad` handler failed: failed: bad event",
                                                 "testmod: bus event anonymous from nobody (2 bytes)"}));
}

TEST_F(Bus, ExportsArePublishedAndALongValueIsCutTo119Bytes) {
  load({testmod()});
  harness.frame();
  const zelkor::BusRegion* r = bus_region();
  ASSERT_NE(r, nullptr);
  std::vector<std::pair<std::string, std::string>> found;
  for (const zelkor::BusExport& e : r->exports)
    if (e.owner == 1)
      found.emplace_back(std::string(e.name, strnlen(e.name, sizeof e.name)),
                         std::string(e.value, strnlen(e.value, sizeof e.value)));
  std::string note;
  for (int i = 0; i < 119; ++i) note.push_back(char('a' + i % 26));
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"menu", "Testmod"},
                       {"pad_host", "4"},
                       {"pad_chord", "View + DPadDown;600"},
                       {"speech_host", "2"},
                       {"testmod_note", note}}));
}

TEST_F(Bus, KindThreeCallsQueueActionsAcrossMods) {
  load({testmod(), testmod(L"_b")});
  harness.frame();
  (void)harness.host().take_debug_lines();
  // Mod a calls mod b's entry function from its own command.
  std::string args, reply;
  ASSERT_TRUE(bus_encode_words({"text:zelkor-testmod-b", "int:3", "text:ping"}, args));
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "call", args, reply), 0);
  EXPECT_EQ(bus_describe_values(reply), "int:0");
  args.clear();
  ASSERT_TRUE(bus_encode_words({"text:zelkor-testmod-b", "int:3", "text:nope"}, args));
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "call", args, reply), 0);
  // And the harness queues one directly.
  EXPECT_EQ(bus_call("zelkor-testmod", 3, "bump", "", reply), 0);
  harness.frame();
  EXPECT_TRUE(has_line(log_of(1), "testmod: ping (run 1)"));
  EXPECT_TRUE(has_line(log_of(1), "no action `nope` to run"));
  EXPECT_TRUE(has_line(log_of(0), "testmod: count 1"));
  EXPECT_FALSE(has_line(log_of(0), "testmod: ping (run 1)"));
}

TEST_F(Bus, EachResultCodeOfTheEntryFunction) {
  load({testmod()});
  harness.frame();
  std::string reply;
  std::string args = ints({5, -7});
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "echo", args, reply), 0);
  EXPECT_EQ(reply, args);
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "nosuch", "", reply), -1);
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "ech\xff", "", reply), -1);
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "fail", "", reply), -3);
  EXPECT_EQ(reply, "failed: the command failed on purpose");
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "fail", "", reply, 6), -3);
  EXPECT_EQ(reply, "failed");
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "nested", "", reply), 0);
  EXPECT_EQ(bus_describe_values(reply), "int:-2");
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "big", "", reply, 100), -5);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "big", "", reply, 303), 0);
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "echo", std::string("\x09", 1), reply), -6);
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "echo", std::string("\x01\x02", 2), reply), -6);

  // A tick held inside the mod: a command call finds it busy.
  harness.host().arm_clock_gate();
  std::thread ticking([&] { harness.host().call_hook(regs_for_frame(99)); });
  ASSERT_TRUE(harness.host().wait_clock_gate_entered(5000));
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "echo", "", reply), -2);
  EXPECT_EQ(bus_call("zelkor-testmod", 3, "ping", "", reply), 0);  // queueing needs no flag
  harness.host().open_clock_gate();
  ticking.join();

  // The unload clears the slot's entry address (its id and generation stay):
  // the harness, as every caller, finds no entry to call.
  u64 entry = bus_region()->slots[0].entry;
  EXPECT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(bus_region()->slots[0].entry, 0u);
  EXPECT_EQ(bus_region()->slots[0].generation, 1u);
  EXPECT_EQ(bus_call("zelkor-testmod", 1, "echo", "", reply), -100);
  // A caller that kept the address is told the runtime is not running.
  u64 length = 0;
  EXPECT_EQ(reinterpret_cast<zelkor::BusEntryFn>(entry)(zelkor::BusEntryKind::Command, "echo", 4, nullptr,
                                                        0, nullptr, 0, &length),
            zelkor::BusEntryResult::NotRunning);
}

TEST_F(Bus, TheStartUpLineFollowsTheThreadLineOrSaysWhyThereIsNoBus) {
  struct Case {
    const char* what;
    bool table;
    u32 version;
    bool table_without_virtual_alloc;
    bool empty_image;
    std::string expected;
  } cases[] = {
      {"built-in cells", false, 1, false, false,
       "bus: at 0x5a4c50000000, mod slot 0 (generation 1), 5 export(s); 0 other mod(s) running"},
      {"game table 1", true, 1, false, false,
       "bus: at 0x5a4c50000000, mod slot 0 (generation 1), 5 export(s); 0 other mod(s) running"},
      {"game table 2 is ignored", true, 2, false, false,
       "bus: at 0x5a4c50000000, mod slot 0 (generation 1), 5 export(s); 0 other mod(s) running"},
      {"game table without VirtualAlloc", true, 1, true, false,
       "bus: not available (NoImports); events and exports stay inside this mod"},
      {"empty image", false, 1, false, true,
       "bus: not available (NoImports); events and exports stay inside this mod"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus_release_regions();
    Harness h;
    Options o;
    o.dll = testmod();
    o.game_table = c.table;
    o.game_table_version = c.version;
    o.image = c.empty_image ? ImageKind::Empty : ImageKind::Full;
    ASSERT_TRUE(h.load(o)) << h.error();
    if (c.table_without_virtual_alloc) h.host().game_table().import_cells[zelkor::IMPORT_VirtualAlloc] = 0;
    h.frame();
    std::vector<std::string> log = messages(h.host().debug_lines());
    auto thread = std::find_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("running actions on thread ", 0) == 0;
    });
    ASSERT_NE(thread, log.end());
    ASSERT_NE(thread + 1, log.end());
    EXPECT_EQ(*(thread + 1), c.expected);
  }
}

// [SECTION] The bus lock held by another mod -------------------------------------------------
// Another mod that crashed leaves garbage in the lock word: the real mod and
// the test mod keep their frames, each says so once per stretch, and their
// bus work (the test mod's events) resumes when the word is free.

const std::string SKIPPED = "zelkor: bus: the bus lock is held by another mod; bus work skipped";

std::vector<std::string> lines_of(const std::string& output) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    at = end + 1;
  }
  return out;
}

TEST(BusLockScenario, AGarbageLockWordIsSaidOnceAndBusWorkResumesWhenItIsFree) {
  const std::string scenario =
      "frames 3\n"
      "bus-slot zelkor-poster 1\n"
      "bus-post zelkor-poster before x\n"
      "bus-lock garbage\n"
      "frames 20\n"
      "expect-no-log \"testmod: bus event before\"\n"
      "print \"word cleared\"\n"
      "bus-lock clear\n"
      "frames 2\n"
      "expect-log \"testmod: bus event before from zelkor-poster (1 bytes)\"\n"
      "bus-lock garbage\n"
      "frames 5\n"
      "bus-lock clear\n"
      "frames 2\n"
      "expect-frames-ok\n";
  ProcessResult r =
      wine_tests::run_scenario_text(wine_tests::mod_dll(), scenario, L"--dll \"" + testmod() + L"\" --echo");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, EXIT_OK) << r.output;
  // Two mods, two stretches of garbage: four lines, the first two before the
  // word was cleared and the event read.
  std::vector<std::string> lines = lines_of(r.output);
  std::vector<size_t> skipped;
  size_t cleared = 0, event = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == SKIPPED) skipped.push_back(i);
    if (lines[i].find("word cleared") != std::string::npos) cleared = i;
    if (lines[i] == "zelkor: testmod: bus event before from zelkor-poster (1 bytes)") event = i;
  }
  ASSERT_EQ(skipped.size(), 4u) << r.output;
  EXPECT_LT(skipped[1], cleared);
  EXPECT_LT(cleared, event);
  EXPECT_LT(event, skipped[2]);
}

// The unload gives up on the bus after 100 ms and still finishes; the
// slot's entry address is cleared all the same, so no caller reaches the
// unmapped code, and the slot keeps its id and generation.
TEST(BusLockScenario, AnUnloadUnderAGarbageLockWordStillFinishesAndClearsTheEntry) {
  const std::string scenario =
      "frames 3\n"
      "bus-call zelkor-better-pictavo 3 no_such_name - 0\n"
      "bus-lock garbage\n"
      "unload 0\n"
      "expect-log \"bus: the bus lock is held by another mod after 100 ms; this mod's exports and "
      "button prompts stay on the bus\"\n"
      "expect-log \"unloaded\"\n"
      "bus-lock clear\n"
      "bus-call zelkor-better-pictavo 3 menu - -100\n"
      "expect-bus-slot zelkor-better-pictavo 1\n"
      "expect-bus-export zelkor-better-pictavo pad_host 4\n";
  ProcessResult r = wine_tests::run_scenario_text(wine_tests::mod_dll(), scenario);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, EXIT_OK) << r.output;
}

// [SECTION] A flood of queued names ------------------------------------------------------------
// Another mod queues far more names than a frame can take: the queue holds
// 1,024 of them and refuses the rest with its codes, the next frame logs 20
// of the unknown ones and counts the others, and the queue takes names again.
// (How long that frame takes is the benchmark's: bench/bench_tick.cpp.)
TEST_F(Bus, AFloodOfQueuedNamesIsHeldTo1024AndTheFrameLogsTwentyOfThem) {
  load({wine_tests::mod_dll()});
  harness.frames(3);
  const std::string id = "zelkor-better-pictavo";
  std::string reply;
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(bus_call(id, 3, "u" + std::to_string(i), "", reply), 0) << i;
  EXPECT_EQ(bus_call(id, 3, "one_more", "", reply), -2);  // Busy: the queue is full
  EXPECT_EQ(harness.host().queue_action("menu"), -5);    // "the queue is full"
  (void)harness.host().take_debug_lines();
  harness.frame();
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) expected.push_back("no action `u" + std::to_string(i) + "` to run");
  expected.push_back("\xE2\x80\xA6 and 1004 more unknown action name(s)");
  EXPECT_EQ(log_of(0), expected);
  // The next frame's queue takes names again.
  EXPECT_EQ(harness.host().queue_action("menu"), 0);
  EXPECT_EQ(bus_call(id, 3, "u_next", "", reply), 0);
  harness.frames(2);
  EXPECT_TRUE(has_line(log_of(0), "no action `u_next` to run"));
  EXPECT_EQ(harness.game().movie_scenes().size(), 1u);  // the menu opened
  EXPECT_EQ(harness.bad_frames(), 0u);
}

}  // namespace
