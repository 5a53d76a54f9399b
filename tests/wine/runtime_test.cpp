// The runtime under the harness with the test mod (tests/testmod): the
// start-up log, settings problems, enabled = false, hotkeys from the game's
// key buffer, threads calling the hook, queued names, the store's delayed
// save, and zelkor_queue_action from four threads while the hook ticks.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "tests/wine/wine_support.h"
#include "zelkor-rt/entry/entry.h"

using namespace zk_harness;

namespace {

using wine_tests::messages;

constexpr u8 F9_KEY = 0x78;  // virtual-key code of F9

std::wstring testmod_dll() { return exe_dir() + L"\\zelkor_testmod.dll"; }

// Debugger lines without the "zelkor: " of the debugger copy.
std::string thread_text(DWORD id) { return std::to_string(static_cast<unsigned long long>(id)); }

class Runtime : public testing::Test {
 protected:
  Options options() {
    Options o;
    o.dll = testmod_dll();
    return o;
  }
  void load(const Options& o) { ASSERT_TRUE(harness.load(o)) << harness.error(); }
  void load() { load(options()); }
  void write_game_file(const std::wstring& relative, const std::string& text) {
    std::wstring path = harness.host().game_path(relative);
    size_t slash = path.find_last_of(L'\\');
    for (size_t i = harness.host().game_dir().size() + 1; i < slash; ++i)
      if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, text.size());
  }
  std::vector<std::string> take() { return messages(harness.host().take_debug_lines()); }

  Harness harness;
};

// [SECTION] Start-up --------------------------------------------------------------------
TEST_F(Runtime, StartUpLogWithNoSettingsIsExactWithTimeStamps) {
  load();
  harness.frame();  // first call: the start-up on this thread
  std::string thread = thread_text(GetCurrentThreadId());
  std::string expected =
      "[     0.000] Zelkor 0.2.26-beta.4 running zelkor-testmod 1.0.0 (mod 1 of 1); game "
      "timestamp 0x6af783d4\r\n"
      "[     0.000] config: embedded 0 bytes, zelkor.toml not found\r\n"
      "[     0.000] game: build 0x6af783d4 (image of 0xac00000 bytes) is the supported build: its places are at "
      "their own offsets\r\n"
      "[     0.000] game: on: notice box, front-end sounds, game key state, player, entity handles, game pads, "
      "game language, menu movie, clean frame, player's controls, natives, player utilities\r\n"
      "[     0.000] action `menu` (unbound)\r\n"
      "[     0.000] action `ping` on F9\r\n"
      "[     0.000] action `stream` on F10\r\n"
      "[     0.000] action `fail` (unbound)\r\n"
      "[     0.000] action `bump` on F11\r\n"
      "[     0.000] action `console` (unbound)\r\n"
      "[     0.000] running actions on thread " +
      thread + " (the thread of the first cheat-input call)\r\n"
      "[     0.000] bus: at 0x5a4c50000000, mod slot 0 (generation 1), 5 export(s); 0 other mod(s) "
      "running\r\n";
  EXPECT_EQ(read_file(harness.host().game_path(L"zelkor.log")), expected);
  // The first tick's hosting decision: the only mod on the bus hosts the chord.
  harness.frame();
  expected += "[     0.016] pad menu: View + DPadDown held 600 ms, hosted by Testmod\r\n";
  EXPECT_EQ(read_file(harness.host().game_path(L"zelkor.log")), expected);
  harness.frames(3);  // idle ticks add nothing
  EXPECT_EQ(read_file(harness.host().game_path(L"zelkor.log")), expected);
}

TEST_F(Runtime, SettingsProblemsAreLoggedInOrder) {
  Options o = options();
  o.embedded_config = "[zelkor]\nmodel_wait_ms = 70000\noops\n";
  load(o);
  write_game_file(L"zelkor.toml",
                  "[zelkor]\npad_menu_chord = LT+RT\ncolour = blue\n[overlay]\nx = 1\n"
                  "[keys]\nnothing_here = F2\n[mod]\nregister_extra = true\n");
  write_game_file(L"mods\\zelkor-testmod\\settings.toml", "[keys]\nfail = F7\n[hud]\nx = 1\n");
  harness.frame();
  std::vector<std::string> log = take(), config;
  for (const std::string& line : log)
    if (line.rfind("config: ", 0) == 0) config.push_back(line);
  EXPECT_EQ(config, (std::vector<std::string>{
                        "config: embedded 36 bytes, zelkor.toml read",
                        "config: 1 saved setting(s) read from mods\\zelkor-testmod\\settings.toml",
                        "config: embedded config line 3: expected `key = value`",
                        "config: bad value for `zelkor.model_wait_ms`: 70000",
                        "config: bad value for `zelkor.pad_menu_chord`: LT+RT (triggers (LT / RT) "
                        "can't be in a chord)",
                        "config: unknown setting `zelkor.colour`",
                        "config: unknown section `[overlay]` (known: [zelkor], [keys], [mod], "
                        "[speech])",
                        "config: settings.toml: section `[hud]` ignored (only [mod...] and [keys] "
                        "are read there)",
                        "config: action name `Bad-Name` is not lower-case letters, digits and `_`; "
                        "not registered",
                        "config: action `ping` registered twice; keeping the first",
                        "config: `keys.nothing_here`: no action has that name",
                    }));
  EXPECT_EQ(std::count(log.begin(), log.end(), "action `fail` on F7"), 1);
}

TEST_F(Runtime, DisabledBySettingsRunsNothing) {
  Options o = options();
  o.embedded_config = "enabled = false\n";
  load(o);
  harness.frame();
  std::vector<std::string> log = take();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "zelkor.enabled = false: not running any actions");
  EXPECT_EQ(harness.host().queue_action("ping"), -2);
  harness.input().set_game_key(F9_KEY, true);
  harness.frames(3);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(harness.host().unload(), 1);
  EXPECT_EQ(harness.bad_frames(), 0u);
}

// [SECTION] Frame tick ------------------------------------------------------------------
TEST_F(Runtime, HotkeyInTheGamesKeyBufferRunsOnce) {
  load();
  harness.frames(2);
  take();
  harness.input().set_game_key(F9_KEY, true);
  harness.frames(5);
  harness.input().set_game_key(F9_KEY, false);
  harness.frames(2);
  EXPECT_EQ(take(), std::vector<std::string>{"testmod: ping (run 1)"});
}

TEST_F(Runtime, PressesOnASecondThreadRunOnTheHomeThread) {
  load();
  harness.frames(2);  // started on this thread, which is home
  take();
  harness.input().set_game_key(F9_KEY, true);
  DWORD other = 0;
  std::atomic<int> step{0};  // 1: pressed on the other thread; 2: go again; 3: done
  std::thread t([&] {
    other = GetCurrentThreadId();
    harness.host().call_hook(regs_for_frame(1000));
    harness.host().call_hook(regs_for_frame(1001));
    step = 1;
    while (step.load() != 2) Sleep(1);
    harness.host().call_hook(regs_for_frame(1002));
    step = 3;
  });
  while (step.load() != 1) Sleep(1);
  harness.input().set_game_key(F9_KEY, false);
  EXPECT_EQ(take(), std::vector<std::string>{"the cheat-input handler also ran on thread " +
                                             thread_text(other) +
                                             "; presses seen there are queued for the home thread"});
  harness.frame();
  EXPECT_EQ(take(), std::vector<std::string>{"testmod: ping (run 1)"});
  step = 2;
  while (step.load() != 3) Sleep(1);
  t.join();
  harness.frame();
  EXPECT_EQ(take(), std::vector<std::string>{});  // the other thread is logged once
}

TEST_F(Runtime, AnotherThreadTakesOverAfter600msOfSilence) {
  load();
  harness.frames(2);
  take();
  harness.host().advance_ms(600);
  DWORD other = 0;
  std::thread t([&] {
    other = GetCurrentThreadId();
    harness.host().call_hook(regs_for_frame(2000));
  });
  t.join();
  EXPECT_EQ(take(), std::vector<std::string>{"actions now run on thread " + thread_text(other) +
                                             " (the previous one stopped calling)"});
  harness.host().call_hook(regs_for_frame(2001));  // this thread is the foreign one now
  EXPECT_EQ(take(), std::vector<std::string>{
                        "the cheat-input handler also ran on thread " +
                        thread_text(GetCurrentThreadId()) +
                        "; presses seen there are queued for the home thread"});
}

TEST_F(Runtime, QueuedNamesRunOnTheNextTickAndUnknownOnesAreLogged) {
  load();
  harness.frames(2);
  take();
  EXPECT_EQ(harness.host().queue_action("ping"), 0);
  EXPECT_EQ(harness.host().queue_action_from_thread("ping"), 0);
  EXPECT_EQ(harness.host().queue_action("nope"), -1);  // not busy: checked at once
  harness.frame();
  EXPECT_EQ(take(), std::vector<std::string>{"testmod: ping (run 1)"});

  // While a tick holds the busy flag, any name is queued and checked by the tick.
  harness.host().arm_clock_gate();
  std::thread game([&] { harness.host().call_hook(regs_for_frame(3000)); });
  bool held = harness.host().wait_clock_gate_entered(5000);
  if (held) {
    EXPECT_EQ(harness.host().queue_action("nope"), 0);
  }
  harness.host().open_clock_gate();
  game.join();
  ASSERT_TRUE(held);
  harness.frame();
  std::vector<std::string> log = take();  // the held call ran on another thread: a foreign tick
  EXPECT_EQ(std::count(log.begin(), log.end(), "no action `nope` to run"), 1);
}

TEST_F(Runtime, StreamingActionIsRetriedUntilItsModelIsThere) {
  load();
  harness.frames(2);
  take();
  harness.host().queue_action("stream");
  for (int i = 0; i < 80; ++i) harness.frame();  // 1280 ms
  std::vector<std::string> log = take();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "action `stream`: waiting for a model to stream in");
  EXPECT_EQ(log[1], "testmod: stream done");
  EXPECT_EQ(log[2], "action `stream` done after waiting 1008 ms");
  harness.host().queue_action("fail");
  harness.frame();
  EXPECT_EQ(take(), std::vector<std::string>{"action `fail` failed: failed: on purpose"});
}

TEST_F(Runtime, StoreIsWrittenASecondAfterTheLastChangeAndReadAtTheNextLoad) {
  load();
  harness.frames(2);
  harness.game().set_player(true);
  harness.frame();
  EXPECT_TRUE(harness.host().debug_contains("testmod: start hook ran (count none)"));
  std::wstring store = harness.host().game_path(L"mods\\zelkor-testmod\\store.txt");
  for (int i = 0; i < 3; ++i) {
    harness.host().queue_action("bump");
    harness.frames(2);
  }
  u64 last_change = harness.host().time_ms() - 16;  // the bump ran one frame ago
  while (harness.host().time_ms() + 16 < last_change + 1000) {
    harness.frame();
    ASSERT_FALSE(file_exists(store)) << "written after " << harness.host().time_ms() - last_change;
  }
  harness.frame();
  EXPECT_EQ(read_file(store),
            "# Zelkor store 1\ntestmod.count\t3\ntestmod.note\ttab\\there\\nnew line\n");
  EXPECT_FALSE(file_exists(store + L".tmp"));

  ASSERT_TRUE(harness.reload());
  harness.game().set_player(true);
  harness.frames(2);
  EXPECT_TRUE(harness.host().debug_contains("testmod: start hook ran (count 3)"));
}

TEST_F(Runtime, UnloadRunsTheUnloadHookBetweenItsLinesAndClearsTheNotice) {
  load();
  harness.game().set_notice_box(true);
  harness.frames(2);
  take();
  EXPECT_TRUE(harness.game().notices().empty());
  EXPECT_EQ(harness.host().unload(), 0);
  std::vector<NoticeCall> notices = harness.game().notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, NoticeKind::Clear);
  EXPECT_EQ(notices[0].clear_arg, 4u);
  EXPECT_TRUE(notices[0].object_ok);
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "unloading: a hot-reload host stops this copy of the mod",
                        "testmod: unload hook ran",
                        "unloaded",
                    }));
  EXPECT_EQ(harness.host().unload(), 1);
  EXPECT_TRUE(take().empty());
}

// [SECTION] Queue stress ------------------------------------------------------------------
// Four threads call zelkor_queue_action 10,000 times each (known and unknown
// names) while this thread keeps calling the hook. Each caller lets a tick
// take its names after every 200 calls, so the queue never holds its 1,024
// and no call is refused for that; a tick logs twenty unknown names and
// counts the rest in one line.
TEST_F(Runtime, QueueFromFourThreadsWhileTheHookTicks) {
  Options o = options();
  // Tens of thousands of lines: the debugger copy is enough. The heartbeat
  // marks the frames whose hook call ran a tick (a call that finds the busy
  // flag taken by a queue call passes straight through).
  o.embedded_config = "log_file = false\nmod.heartbeat = true\n";
  load(o);
  harness.frame();
  harness.game().set_player(true);
  harness.frame();
  ASSERT_TRUE(harness.host().debug_contains("testmod: heartbeat"));
  take();

  struct Call {
    int name;
    u64 before, after;  // frames started before the call and when it returned
    i32 result;
  };
  const char* const names[] = {"ping", "fail", "nope", "other_nope"};  // two known
  constexpr int CALLERS = 4, CALLS = 10000, CALLS_BETWEEN_TAKES = 200;
  static_assert(CALLERS * CALLS_BETWEEN_TAKES < int(zelkor::ACTION_QUEUE_LIMIT), "never a full queue");
  std::atomic<u64> frames_started{0};
  std::atomic<u64> ticks_done{0};  // frames seen to have run a tick, counted after the frame
  std::atomic<int> left{CALLERS};
  std::vector<Call> calls[CALLERS];
  std::vector<std::thread> threads;
  for (int t = 0; t < CALLERS; ++t) {
    threads.emplace_back([&, t] {
      unsigned seed = 777u + unsigned(t);
      for (int i = 0; i < CALLS; ++i) {
        seed = seed * 1103515245u + 12345u;
        int name = int((seed >> 16) % 4);
        Call c{name, frames_started.load(), 0, 0};
        c.result = harness.host().queue_action(names[name]);
        c.after = frames_started.load();
        calls[t].push_back(c);
        if (i % 100 == 99) Sleep(1);  // spread the calls over many frames
        if (i % CALLS_BETWEEN_TAKES == CALLS_BETWEEN_TAKES - 1) {
          // The second tick done from now started after this call returned.
          u64 done = ticks_done.load();
          while (ticks_done.load() < done + 2) Sleep(0);
        }
      }
      --left;
    });
  }
  // Per frame: whether it ticked, and which known actions ran in it.
  std::vector<bool> ticked(1, false);
  std::vector<std::vector<u64>> runs(2);
  u64 unknown_reported = 0;
  const std::string more = "\xE2\x80\xA6 and ", more_end = " more unknown action name(s)";
  auto one_frame = [&] {
    u64 k = ++frames_started;
    harness.frame();
    ticked.push_back(false);
    for (const std::string& line : take()) {
      if (line == "testmod: heartbeat") ticked[k] = true;
      else if (line.rfind("testmod: ping", 0) == 0) runs[0].push_back(k);
      else if (line == "action `fail` failed: failed: on purpose") runs[1].push_back(k);
      else if (line.rfind("no action `", 0) == 0) ++unknown_reported;
      else if (line.rfind(more, 0) == 0 && line.size() > more.size() + more_end.size() &&
               line.compare(line.size() - more_end.size(), more_end.size(), more_end) == 0)
        unknown_reported += std::stoull(line.substr(more.size()));
    }
    if (ticked[k]) ++ticks_done;
  };
  while (left.load() > 0) one_frame();
  for (std::thread& th : threads) th.join();
  do one_frame(); while (!ticked.back());
  do one_frame(); while (!ticked.back());

  // first_tick_after[k]: the first frame after frame k that ran a tick.
  std::vector<u64> first_tick_after(ticked.size(), ~u64(0));
  for (u64 k = ticked.size() - 1; k-- > 0;)
    first_tick_after[k] = ticked[k + 1] ? k + 1 : first_tick_after[k + 1];

  u64 accepted[2] = {0, 0}, accepted_unknown = 0;
  for (auto& list : calls) {
    for (const Call& c : list) {
      if (c.name >= 2) {
        ASSERT_TRUE(c.result == 0 || c.result == -1) << c.result;
        if (c.result == 0) ++accepted_unknown;
        continue;
      }
      ASSERT_EQ(c.result, 0);
      ++accepted[c.name];
      u64 limit = first_tick_after[c.after];
      auto it = std::lower_bound(runs[c.name].begin(), runs[c.name].end(), c.before);
      ASSERT_TRUE(it != runs[c.name].end() && *it <= limit)
          << names[c.name] << " queued during frames " << c.before << ".." << c.after
          << ", first tick after: " << limit;
    }
  }
  EXPECT_LE(runs[0].size(), accepted[0]);
  EXPECT_LE(runs[1].size(), accepted[1]);
  EXPECT_EQ(unknown_reported, accepted_unknown);
  EXPECT_EQ(harness.bad_frames(), 0u);
  EXPECT_EQ(harness.host().unload(), 0);
}

}  // namespace
