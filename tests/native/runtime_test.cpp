// The runtime end to end on the fake host: the start-up's log and problems,
// the frame tick (hotkeys, queued names, threads, hooks, timers, the store)
// and the shutdown, with a small test mod.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_mod.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/input_state.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/i18n/translations.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

// [SECTION] The test mod and the world its ticks see

constexpr u8 VK_F9 = 0x78;
constexpr u8 VK_F10 = 0x79;
constexpr u8 VK_CONTROL = 0x11;

std::vector<std::string> g_events;  // what the mod's callbacks did
// The keyboard as the next tick will see it; hold changes it and read_keys_of hands it over.
KeySnapshot g_keys;
std::vector<std::string> g_queued;
std::function<void(Registrar&)> g_extra_declare;  // a test's own declarations

// Ignores which keys are asked for and copies the whole snapshot, so a test can hold a key that no
// action is bound to.
void read_keys_of(const KeySet&, bool, KeySnapshot& keys) { keys = g_keys; }
// Keeps the runtime's own check, which set_player steers by changing the player pointer in the
// fake image.
bool player_from_image() { return default_runtime_seams().player_exists(); }
// Hands the names over in order and empties the list, so one tick takes each name and the next
// doesn't see it again.
Vec<String> take_queued() {
  Vec<String> out;
  for (const std::string& name : g_queued) out.push(String(Str(name.data(), name.size())));
  g_queued.clear();
  return out;
}

// code is the framework's own key number and not the virtual-key code that hold takes: F9 is 79
// here and 0x78 there.
Vec<Hotkey> key(u8 code, u8 ctrl = 0) {
  Vec<Hotkey> keys;
  keys.push(Hotkey{ctrl, 0, 0, code});
  return keys;
}

// Records the name with the time of the running tick, so a test can tell in which tick the action
// ran and not just that it did.
Action* event_action(std::string name) {
  return make<FnAction>([name](ActionContext& c) {
    g_events.push_back(name + "@" + std::to_string(c.now_ms));
    return Status::ok();
  });
}

// Declares the mod most tests share: two bound actions, one without a key that can run by its
// queued name, a start hook with a repeating timer, and two unload hooks. A test's own
// declarations come last, so they collide with these and not the other way round.
void declare_test_mod(Registrar& r) {
  r.register_action("ping", key(79), event_action("ping"));           // F9
  r.register_action("pong", key(80, 1), event_action("pong"));        // Ctrl+F10
  r.register_action("bump", Vec<Hotkey>(), make<FnAction>([](ActionContext& c) {
                      // A missing count reads as zero, so the first bump stores 1. The store
                      // change is also what the tests of saving wait for.
                      i64 n = c.shared.get_int("count").value_or(0) + 1;
                      c.shared.set_int("count", n);
                      g_events.push_back("bump " + std::to_string(n));
                      return Status::ok();
                    }));
  r.on_start(make<FnHook>([](HookContext& c) {
    g_events.push_back("start@" + std::to_string(c.now_ms));
    c.shared.schedule(c.now_ms + 100, make<FnTimer>([](HookContext&, u64 now) {
      g_events.push_back("timer@" + std::to_string(now));
      // The next time is counted from the tick that fired the timer, not from when it was due, so
      // a late tick moves the whole series.
      return TimerNext::at(now + 100);
    }));
    return Status::ok();
  }));
  r.on_unload(make<FnHook>([](HookContext& c) {
    g_events.push_back(std::string("unload, unloading=") + (c.shared.unloading ? "yes" : "no"));
    // Fails on purpose: the hook after it must still run, and the failure must be logged.
    return Status(Error::failed("cleanup"));
  }));
  r.on_unload(make<FnHook>([](HookContext&) {
    g_events.push_back("unload 2");
    return Status::ok();
  }));
  if (g_extra_declare) g_extra_declare(r);
}

// The 1 after the descriptive texts is the number of menus the mod offers; a second add_menu is
// refused because of it.
const ModDefinition TEST_MOD = {
    {"zelkor-rt-test", "1.2.3", "Zelkor Community", "Runtime tests."}, 1, declare_test_mod};

// Gives each test an empty working folder, a fake image and a stopped clock. Tests write the
// settings sources first, call start, and then drive the runtime with hold and tick; what happened
// is read from take_log, g_events and the files.
class RuntimeTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string
    // and dir is taken from it afterwards.
    std::string pattern = testing::TempDir() + "zk-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
    // The runtime opens its files by relative paths such as zelkor.log, so the working folder
    // decides where they land.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fake_host::set_time_ms(50000);
    image = new fake_game::Image();
    fake_files::place(*image);
    set_embedded("");
    ZELKOR_LINK.mod_slot = 0;
    g_events.clear();
    g_queued.clear();
    g_keys = KeySnapshot{};
    g_extra_declare = nullptr;
    // Drops lines that an earlier test left, so the first take_log of a test begins with its own
    // start.
    take_log();
  }
  void TearDown() override {
    // The runtime is freed while the image it reads is still there; the image goes further down.
    free_object(rt);
    fake_host::fresh_load();  // English again, no table read
    log_open(nullptr);
    delete image;
    set_embedded("");
    ZELKOR_LINK.mod_slot = 0;
    // The process leaves the temporary folder before it is removed, so the next test starts from a
    // folder that exists.
    ASSERT_EQ(chdir(old_cwd), 0);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  // Returns null where the runtime refuses to start, and keeps the result in rt for tick and
  // TearDown. An early start has no calling game thread, so it passes 0 for the thread. A test
  // that starts again must free rt first, or the earlier runtime leaks.
  Runtime* start(StartMode mode = StartMode::FirstCall, u32 thread = 7) {
    rt = start_runtime(TEST_MOD, mode, mode == StartMode::FirstCall ? thread : 0);
    if (rt) {
      // The seams belong to the runtime object and can be replaced only once it exists, so the
      // start-up itself has run with the default ones.
      rt->seams.input.read_keys = read_keys_of;  // the tick's and an opening menu's
      rt->seams.take_queued = take_queued;
      rt->seams.player_exists = player_from_image;
    }
    return rt;
  }
  void set_embedded(const std::string& text) {
    // Zeroing first removes the rest of a longer earlier text and ends a shorter one with NUL. A
    // text as long as the buffer leaves no room for a NUL, and a longer one is cut.
    mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
    mem_copy(ZELKOR_LINK.embedded_config, text.data(),
             text.size() < EMBEDDED_CONFIG_SIZE ? text.size() : EMBEDDED_CONFIG_SIZE);
  }
  void set_player(bool present) {
    // Any address inside the image will do for a present player; a null pointer stands for none.
    image->put<u64>(game::PLAYER_POINTER, present ? image->address(0x1000) : 0);
  }
  // 0x80 is the high bit that Windows sets in a key state while the key is down.
  void hold(u8 vk, bool down) { g_keys.keys[vk] = down ? 0x80 : 0; }
  // Moves the fake clock and passes the same time to the tick, so code that asks the host for the
  // time agrees with code that is given it.
  void tick(u64 now, u32 thread = 7) {
    fake_host::set_time_ms(now);
    frame_tick(*rt, now, thread);
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  static std::string read_text(const std::string& path) {
    // Binary mode keeps CR LF as it is in the file, which the log tests compare.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  void put_saved_settings(const std::string& text) {
    // The results of mkdir are ignored because a test may call this again with the folders already
    // made.
    mkdir(file("mods").c_str(), 0755);
    mkdir(file("mods/zelkor-rt-test").c_str(), 0755);
    write_text(file("mods/zelkor-rt-test/settings.toml"), text);
  }

  std::string dir;
  char old_cwd[4096];
  fake_game::Image* image = nullptr;
  // The running runtime, or null. Tests that start more than once free it and set it to null
  // between starts, so that TearDown doesn't free it twice.
  Runtime* rt = nullptr;
};

// The order is part of what is checked: the framework's menu comes first, the mod's actions in the
// order they were declared, and the console last.
const std::vector<std::string> DEFAULT_ACTION_LINES = {
    "action `menu` (unbound)",
    "action `ping` on F9",
    "action `pong` on Ctrl+F10",
    "action `bump` (unbound)",
    "action `console` (unbound)",
};

// The lines without the game report of the start (game_places_test.cpp
// checks it; here the fake image has no header and no memory query, so
// every feature is named off).
bool game_report_line(const std::string& line) { return line.rfind("game: ", 0) == 0; }
// Keeps the order of the other lines, so the result can be compared as a whole list.
std::vector<std::string> without_game_report(std::vector<std::string> lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(), game_report_line), lines.end());
  return lines;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// [SECTION] Start-up

TEST_F(RuntimeTest, StartUpWithNoSettingsLogsTheDefaults) {
  // An unusual thread number, so its appearance in the log and in home_thread can't be a default.
  ASSERT_NE(start(StartMode::FirstCall, 4242), nullptr);
  std::vector<std::string> expected = concat(
      {
          "Zelkor 0.2.26-beta.4 running zelkor-rt-test 1.2.3 (mod 1 of 1); game timestamp 0x6af783d4",
          "config: embedded 0 bytes, zelkor.toml not found",
      },
      DEFAULT_ACTION_LINES);
  expected.push_back("running actions on thread 4242 (the thread of the first cheat-input call)");
  // No game image holds a VirtualAlloc cell.
  expected.push_back("bus: not available (NoImports); events and exports stay inside this mod");
  std::vector<std::string> lines = take_log();
  EXPECT_EQ(without_game_report(lines), expected);
  // The game report of every start comes after the config line, as one block.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], "game: build 0x6af783d4 (no readable image header) is the supported build: its places are at "
                      "their own offsets");
  // Looks for the closing line of the report; together with all_of below this shows that no other
  // line stands between the config line and it.
  auto last = std::find(lines.begin(), lines.end(), "game: on: nothing");
  ASSERT_NE(last, lines.end());
  EXPECT_TRUE(std::all_of(lines.begin() + 2, last, game_report_line));
  EXPECT_EQ(rt->settings.model_wait_ms, 5000u);
  EXPECT_EQ(rt->settings.pad_menu_chord, 0x22);
  // The name comes from the id zelkor-rt-test: the zelkor prefix is dropped and the other words
  // are capitalised.
  EXPECT_EQ(str(rt->display_name), "Rt Test");
  EXPECT_EQ(rt->threads.home_thread, 4242u);

  // The same lines in "zelkor.log", each with its time stamp.
  std::string log = read_text(file("zelkor.log"));
  // Position 0 means the banner is the first thing in the file. The stamp is 0.000 although the
  // fake clock stands at 50000, so it counts from the start of the log.
  EXPECT_EQ(log.find("[     0.000] Zelkor 0.2.26-beta.4 running zelkor-rt-test"), 0u) << log;
  EXPECT_NE(log.find("\r\n[     0.000] config: embedded 0 bytes, zelkor.toml not found\r\n"),
            std::string::npos);
}

TEST_F(RuntimeTest, EarlyStartUpLeavesTheHomeThreadToTheFirstTick) {
  ASSERT_NE(start(StartMode::Early), nullptr);
  std::vector<std::string> log = take_log();
  // Checked before the index of the last line but one, which would wrap round on a shorter log.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2],
            "registered early, before the game's UI loads; actions run on the first cheat-input "
            "call's thread");
  EXPECT_EQ(log.back(), "bus: not available (NoImports); events and exports stay inside this mod");
  // Zero means that no thread has been taken as home yet.
  EXPECT_EQ(rt->threads.home_thread, 0u);
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), game_report_line));
  // Two ticks on the same thread: the takeover line must come from the first and not be repeated
  // by the second.
  tick(60000, 99);
  tick(60016, 99);
  // The game report comes from the first tick on the home thread.
  log = take_log();
  EXPECT_EQ(without_game_report(log),
            std::vector<std::string>{"actions now run on thread 99 (the previous one stopped calling)"});
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back(), "game: on: nothing");
  EXPECT_EQ(rt->threads.home_thread, 99u);
}

// Another game build: its places are found on the game thread, at the
// start-up of a first call (the report right after the environment lines)
// or, after an early start, at the first tick on the home thread.
void ZK_WINAPI game_code_stand_in() {}

TEST_F(RuntimeTest, AnotherBuildsPlacesAreFoundOnTheGameThread) {
  for (StartMode mode : {StartMode::FirstCall, StartMode::Early}) {
    SCOPED_TRACE(mode == StartMode::FirstCall ? "first call" : "early");
    image->build(zk_harness::GameBuild::Moved, reinterpret_cast<const void*>(game_code_stand_in));
    take_log();
    ASSERT_NE(start(mode), nullptr);
    std::vector<std::string> log = take_log();
    size_t report = 0;
    // Adds one for each report line, since a true comparison counts as 1. The sum is then used to
    // find where the block ends.
    for (const std::string& line : log) report += line.rfind("game: ", 0) == 0;
    if (mode == StartMode::FirstCall) {
      ASSERT_GE(log.size(), 3u);
      EXPECT_EQ(log[2].rfind("game: build 0x6b1f0a2c (image of 0xac00000 bytes) is not the supported build", 0),
                0u)
          << log[2];
      EXPECT_EQ(log[2 + report].rfind("action `", 0), 0u) << log[2 + report];
      // More lines than places: the opening line alone comes on top of what is said about the
      // places.
      EXPECT_GT(report, game::PLACE_COUNT);
    } else {
      EXPECT_EQ(report, 0u);
      // An early start runs before the game thread is known, so nothing may have been looked up
      // yet.
      EXPECT_FALSE(game_places_known());
      tick(60000, 99);
      log = take_log();
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log[0], "actions now run on thread 99 (the previous one stopped calling)");
      ASSERT_GE(log.size(), 2u);
      EXPECT_EQ(log[1].rfind("game: build 0x6b1f0a2c", 0), 0u) << log[1];
      EXPECT_TRUE(game_places_known());
      // The place must be found at the moved build's offset, not at the supported build's, which
      // the same constant names.
      EXPECT_EQ(game_place_address(game::MOVIE_STORE),
                image->address(zk_harness::build_offset(zk_harness::GameBuild::Moved, game::MOVIE_STORE)));
    }
    free_object(rt);
    rt = nullptr;
  }
  // The supported timestamp is put back because the moved build's image changed what the link
  // reports.
  ZELKOR_LINK.game_timestamp = SUPPORTED_GAME_TIMESTAMP;
  fake_host::fresh_load();
}

TEST_F(RuntimeTest, ModSlotAndTheLogFileOfSeveralMods) {
  // The upper 16 bits hold the number of mods and the lower 16 this mod's index from zero: 3 and 1
  // read as mod 2 of 3.
  ZELKOR_LINK.mod_slot = (3u << 16) | 1u;
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(take_log()[0],
            "Zelkor 0.2.26-beta.4 running zelkor-rt-test 1.2.3 (mod 2 of 3); game timestamp 0x6af783d4");
  // With several mods loaded each logs to a file named after its id, and the shared zelkor.log
  // must not appear.
  EXPECT_NE(read_text(file("mods/zelkor-rt-test.log")).find("(mod 2 of 3)"), std::string::npos);
  EXPECT_NE(access(file("zelkor.log").c_str(), F_OK), 0);
}

TEST_F(RuntimeTest, LogFileOffWritesNoFile) {
  // A key before any section header counts as one of [zelkor]. The text is 17 bytes with its line
  // end, the number the config line reports.
  set_embedded("log_file = false\n");
  ASSERT_NE(start(), nullptr);
  EXPECT_NE(access(file("zelkor.log").c_str(), F_OK), 0);
  EXPECT_EQ(take_log()[1], "config: embedded 17 bytes, zelkor.toml not found");
}

TEST_F(RuntimeTest, SettingsProblemsAreLoggedInOrderBeforeTheActionLines) {
  // Mixes good and bad values. 60001 is one above the largest wait accepted, 5000 is a valid hold
  // time, and the section [Speech] is read although its name is not in lower case.
  set_embedded(
      "[zelkor]\n"
      "model_wait_ms = 60001\n"
      "pad_menu_hold_ms = 5000\n"
      "oops\n"
      "[Speech]\n"
      "mode = Subtitles\n"
      "size = 3\n");
  // Both [overlay] and [overlay.sub] are unknown but give one line between them, while [mod.extra]
  // gives none. The bad key for pong must leave the default in place, and bump gains a key it did
  // not have.
  write_text(file("zelkor.toml"),
             "[zelkor]\n"
             "pad_menu_chord = A\n"
             "colour = blue\n"
             "[mod.extra]\n"
             "x = 1\n"
             "[overlay]\n"
             "a = 1\n"
             "[overlay.sub]\n"
             "b = 2\n"
             "[keys]\n"
             "pong = Ctrl+Nope\n"
             "jump = F1\n"
             "bump = F9\n");
  // Two values are taken from here, ping and greeting, which is the count in the log. The [zelkor]
  // section is refused, so this file can't turn the mod off.
  put_saved_settings("[keys]\nping = F8\n[zelkor]\nenabled = false\n[mod]\ngreeting = hi\n");
  // Runs after the test mod's own declarations, so ping is here the second registration and loses.
  // The settings are read during the declaration, which shows that the sources are merged before
  // it.
  g_extra_declare = [](Registrar& r) {
    r.register_action("Bad-Name", Vec<Hotkey>(), event_action("bad"));
    r.register_action("ping", Vec<Hotkey>(), event_action("ping again"));
    Opt<String> greeting = r.setting("greeting");
    g_events.push_back(greeting ? str(*greeting) : "no greeting");
    Opt<String> binding = r.binding("bump");
    g_events.push_back(binding ? str(*binding) : "no binding");
  };
  ASSERT_NE(start(), nullptr);
  // The order follows the stages of the start: sources read, parse errors, merged settings, the
  // saved file, the mod's registrations, key bindings, and then the final list of actions.
  std::vector<std::string> expected = {
      "Zelkor 0.2.26-beta.4 running zelkor-rt-test 1.2.3 (mod 1 of 1); game timestamp 0x6af783d4",
      "config: embedded 95 bytes, zelkor.toml read",
      "config: 2 saved setting(s) read from mods\\zelkor-rt-test\\settings.toml",
      "config: embedded config line 4: expected `key = value`",
      "config: bad value for `zelkor.model_wait_ms`: 60001",
      "config: bad value for `zelkor.pad_menu_chord`: A (a chord needs at least two buttons)",
      "config: unknown setting `zelkor.colour`",
      "config: unknown section `[overlay]` (known: [zelkor], [keys], [mod], [speech])",
      "config: bad value for `speech.size`: 3",
      "config: settings.toml: section `[zelkor]` ignored (only [mod...] and [keys] are read there)",
      "config: action name `Bad-Name` is not lower-case letters, digits and `_`; not registered",
      "config: action `ping` registered twice; keeping the first",
      "config: `keys.pong` = Ctrl+Nope: unknown key name; keeping the default",
      "config: `keys.jump`: no action has that name",
      "action `menu` (unbound)",
      "action `ping` on F8",
      "action `pong` on Ctrl+F10",
      "action `bump` on F9",
      "action `console` (unbound)",
      "running actions on thread 7 (the thread of the first cheat-input call)",
      "bus: not available (NoImports); events and exports stay inside this mod",
  };
  EXPECT_EQ(without_game_report(take_log()), expected);
  EXPECT_EQ(g_events, (std::vector<std::string>{"hi", "F9"}));
  // The refused value falls back to the default of 5000 and is not clamped to the limit.
  EXPECT_EQ(rt->settings.model_wait_ms, 5000u);
  EXPECT_EQ(rt->settings.pad_menu_hold_ms, 5000u);
  EXPECT_EQ(rt->settings.speech.mode, SpeechMode::Subtitle);
  EXPECT_TRUE(rt->settings.enabled);  // the saved file's [zelkor] is ignored
  EXPECT_EQ(rt->registry.retry_list().size(), 0u);
}

// Each settings source logs at most twenty problems, then one line with the
// count of the rest; a problem of the merged settings belongs to the source
// of the value it is about, and the mod's own problems are all logged.
TEST_F(RuntimeTest, EachSettingsSourceLogsAtMostTwentyProblemsThenCountsTheRest) {
  std::string embedded;
  // These 22 parse errors already pass the limit of twenty, so the unknown key added below can
  // show up in the closing count alone.
  for (int i = 0; i < 22; ++i) embedded += "oops\n";  // 22 parse errors
  embedded += "[zelkor]\nmodel_wait_ms = 60001\ne_unknown = 1\n";
  set_embedded(embedded);
  std::string toml = "[zelkor]\n";
  for (int i = 0; i < 25; ++i) toml += "k" + std::to_string(i) + " = 1\n";
  toml += "model_wait_ms = 70000\n";  // wins over the embedded value: its problem is the file's
  write_text(file("zelkor.toml"), toml);
  std::string saved;
  for (int i = 0; i < 22; ++i) saved += "[z" + std::to_string(i) + "]\nx = 1\n";
  put_saved_settings(saved);
  // The mod's own mistakes have no limit: all 25 are expected in the log.
  g_extra_declare = [](Registrar& r) {
    for (int i = 0; i < 25; ++i)
      r.register_action(("Bad-" + std::to_string(i)).c_str(), Vec<Hotkey>(), event_action("bad"));
  };
  ASSERT_NE(start(), nullptr);

  std::vector<std::string> expected;
  for (int i = 1; i <= 20; ++i)
    expected.push_back("config: embedded config line " + std::to_string(i) + ": expected `key = value`");
  // [zelkor] in the order names first appear: model_wait_ms (the file's
  // value), e_unknown (embedded, its 23rd problem), then the file's keys.
  expected.push_back("config: bad value for `zelkor.model_wait_ms`: 70000");
  // The bad model_wait_ms above was the file's first problem, so 19 of its 25 unknown keys fit
  // into the twenty.
  for (int i = 0; i < 19; ++i) expected.push_back("config: unknown setting `zelkor.k" + std::to_string(i) + "`");
  for (int i = 0; i < 20; ++i)
    expected.push_back("config: settings.toml: section `[z" + std::to_string(i) +
                       "]` ignored (only [mod...] and [keys] are read there)");
  for (int i = 0; i < 25; ++i)
    expected.push_back("config: action name `Bad-" + std::to_string(i) +
                       "` is not lower-case letters, digits and `_`; not registered");
  // The rest for each source: embedded has 22 + 1 problems and 3 are left over, the file has 25 +
  // 1 and 6 are left, the saved file has 22 and 2 are left.
  expected.push_back("config: \u2026 and 3 more problem(s) in embedded config");
  expected.push_back("config: \u2026 and 6 more problem(s) in zelkor.toml");
  expected.push_back("config: \u2026 and 2 more problem(s) in settings.toml");

  std::vector<std::string> log = without_game_report(take_log());
  // The problems follow the line of the sources read (no saved setting was taken).
  auto first = std::find(log.begin(), log.end(), "config: embedded " + std::to_string(embedded.size()) +
                                                     " bytes, zelkor.toml read");
  ASSERT_NE(first, log.end());
  ++first;
  auto actions = std::find(log.begin(), log.end(), "action `menu` (unbound)");
  // Compares everything between the config line and the first action line, so an extra or
  // misplaced problem line fails too.
  EXPECT_EQ(std::vector<std::string>(first, actions), expected);
  EXPECT_EQ(rt->settings.model_wait_ms, 5000u);
}

// A binding in the mod's own [keys.{id}] of "zelkor.toml" is that file's:
// its problem counts among the file's twenty.
TEST_F(RuntimeTest, AnOwnSectionsValueKeepsTheSourceItWasReadFrom) {
  std::string toml = "[zelkor]\n";
  // Twenty unknown keys use up the file's limit. The binding's problem is the 21st and can be seen
  // in the count alone; credited to another source it would get a line of its own.
  for (int i = 0; i < 20; ++i) toml += "k" + std::to_string(i) + " = 1\n";
  toml += "[keys.zelkor-rt-test]\npong = Ctrl+Nope\n";
  write_text(file("zelkor.toml"), toml);
  ASSERT_NE(start(), nullptr);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) expected.push_back("config: unknown setting `zelkor.k" + std::to_string(i) + "`");
  expected.push_back("config: \u2026 and 1 more problem(s) in zelkor.toml");
  std::vector<std::string> log = without_game_report(take_log());
  auto first = std::find(log.begin(), log.end(), "config: embedded 0 bytes, zelkor.toml read");
  ASSERT_NE(first, log.end());
  auto actions = std::find(log.begin(), log.end(), "action `menu` (unbound)");
  EXPECT_EQ(std::vector<std::string>(first + 1, actions), expected);
  EXPECT_NE(std::find(log.begin(), log.end(), "action `pong` on Ctrl+F10"), log.end());  // the default stays
}

TEST_F(RuntimeTest, LanguageLineFollowsTheConfigLineForLanguagesOtherThanEnglish) {
  struct Case {
    const char* embedded;
    const char* file;  // "zelkor.toml", or nullptr for none
    const char* line;  // nullptr: no language line
    const char* menu_search;
  };
  // Covers a language without translated menus, a regional form matched to another region, a
  // repeated key where the last one counts, and an unknown language in the file, which still
  // replaces the embedded German and gives English.
  const Case cases[] = {
      {"[zelkor]\nlanguage = de\n", nullptr, "language: German (de), menus in German", "Suche:"},
      {"[zelkor]\nlanguage = ja\n", nullptr, "language: Japanese (ja), menus in English", "Search:"},
      {"[zelkor]\nlanguage = pt_PT.UTF-8\n", nullptr,
       "language: Portuguese (Brazil) (pt-BR), menus in Portuguese (Brazil)", "Buscar:"},
      {"[zelkor]\nlanguage = de\nlanguage = fr\n", nullptr, "language: French (fr), menus in French",
       "Rechercher\xC2\xA0:"},
      {"[zelkor]\nlanguage = de\n", "[zelkor]\nlanguage = xx\n", nullptr, "Search:"},
      {"[zelkor]\nlanguage = en_US\n", nullptr, nullptr, "Search:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.embedded);
    set_embedded(c.embedded);
    // The file of an earlier row has to go, or its language would win over this row's embedded
    // text.
    if (c.file) write_text(file("zelkor.toml"), c.file);
    else unlink(file("zelkor.toml").c_str());
    ASSERT_NE(start(), nullptr);
    std::vector<std::string> log = take_log();
    ASSERT_GE(log.size(), 3u);
    // The language line, where there is one, takes the third place; otherwise the action list
    // begins there at once.
    EXPECT_EQ(log[2], c.line ? std::string(c.line) : std::string("action `menu` (unbound)"));
    EXPECT_EQ(str(tr("menu.search")), c.menu_search);
    free_object(rt);
    rt = nullptr;
  }
}

TEST_F(RuntimeTest, GameLanguageSettingStartsTheSwitch) {
  struct Case {
    const char* embedded;
    GameLanguageState state;
    const char* wanted;
  };
  // The value auto behaves like no setting at all: the switch stays off and wants no language.
  const Case cases[] = {
      {"[zelkor]\ngame_language = de\n", GameLanguageState::Waiting, "de"},
      {"[zelkor]\ngame_language = auto\n", GameLanguageState::Off, ""},
      {"", GameLanguageState::Off, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.embedded);
    set_embedded(c.embedded);
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(rt->game_language.state, c.state);
    EXPECT_EQ(str(rt->game_language.wanted), c.wanted);
    free_object(rt);
    rt = nullptr;
  }
}

TEST_F(RuntimeTest, FileValuesWinOverEmbeddedOnes) {
  // The two sources are merged key by key: the file replaces the wait, while update keeps the
  // embedded value because the file doesn't mention it.
  set_embedded("model_wait_ms = 100\nupdate = false\n");
  write_text(file("zelkor.toml"), "[zelkor]\nmodel_wait_ms = 60000\n");
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(rt->settings.model_wait_ms, 60000u);
  EXPECT_FALSE(rt->settings.update);
}

TEST_F(RuntimeTest, LongSettingsFileIsCutAt65536Bytes) {
  // The last line lies beyond the limit and is never read.
  std::string text = "[zelkor]\n# " + std::string(65536, 'x') + "\nmodel_wait_ms = 1\n";
  write_text(file("zelkor.toml"), text);
  ASSERT_NE(start(), nullptr);
  // The setting starts at byte 9 + 2 + 65536 + 1 = 65548, past the 65536 that are read, so the
  // default remains.
  EXPECT_EQ(rt->settings.model_wait_ms, 5000u);
}

TEST_F(RuntimeTest, EmbeddedTextThatIsNotUtf8CountsAsEmpty) {
  // The first line is fine by itself. One bad byte after it discards the whole text, so the 7 must
  // not be taken.
  set_embedded("model_wait_ms = 7\n\xff\n");
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(take_log()[1], "config: embedded 0 bytes, zelkor.toml not found");
  EXPECT_EQ(rt->settings.model_wait_ms, 5000u);
}

TEST_F(RuntimeTest, EmbeddedTextOf4096BytesWithoutNulIsReadWhole) {
  std::string text = "model_wait_ms = 42\n#";
  // Pads the comment line until the text fills the 4096 bytes of the buffer exactly, which leaves
  // no NUL to mark its end.
  text += std::string(4096 - text.size(), 'x');
  set_embedded(text);
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(take_log()[1], "config: embedded 4096 bytes, zelkor.toml not found");
  EXPECT_EQ(rt->settings.model_wait_ms, 42u);
}

TEST_F(RuntimeTest, DisabledBySettingsStopsWithoutRegisteringAnything) {
  set_embedded("enabled = false\nbogus = 1\n");
  EXPECT_EQ(start(), nullptr);
  std::vector<std::string> log = take_log();
  // Exactly three lines: the banner, the config line and the reason. The unknown key bogus is not
  // reported, since the start stops before the problems are logged.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "zelkor.enabled = false: not running any actions");
  EXPECT_TRUE(g_events.empty());
}

// A hot-reload host maps copy after copy, and unmapping closes no handle:
// the log file is closed once its last line is written.
TEST_F(RuntimeTest, TheLogFileIsClosedAfterItsLastLine) {
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(fake_host::handles_open_on(file("zelkor.log")), 1u);
  shutdown_runtime(*rt, 70000);
  EXPECT_EQ(fake_host::handles_open_on(file("zelkor.log")), 0u);
  // Logging goes on after the shutdown without reopening the file: the line reaches take_log but
  // not zelkor.log.
  log_line("a line after the unload");
  std::string log = read_text(file("zelkor.log"));
  ASSERT_GE(log.size(), 10u);
  // The last ten bytes are the eight letters of the word and CR LF, so nothing was written after
  // it.
  EXPECT_EQ(log.substr(log.size() - 10), "unloaded\r\n");
  EXPECT_EQ(take_log().back(), "a line after the unload");

  // Turned off by the settings, a copy logs its line and keeps nothing open.
  free_object(rt);
  rt = nullptr;
  // Stands for the host mapping a new copy, which starts with none of the state the first one
  // kept.
  fake_host::fresh_load();
  set_embedded("enabled = false\n");
  EXPECT_EQ(start(), nullptr);
  EXPECT_NE(read_text(file("zelkor.log")).find("zelkor.enabled = false: not running any actions\r\n"),
            std::string::npos);
  EXPECT_EQ(fake_host::handles_open_on(file("zelkor.log")), 0u);
}

TEST_F(RuntimeTest, AbsentLinkStopsSilently) {
  // The link is marked absent just for the start and restored before the checks, because the rest
  // of the test and TearDown work with it.
  ZELKOR_LINK.host_ready = 0;
  Runtime* none_started = start();
  ZELKOR_LINK.host_ready = 1;
  EXPECT_EQ(none_started, nullptr);
  EXPECT_TRUE(take_log().empty());
}

// The prefix is dropped only when a separator follows it, so zelkorish stays whole. A run of
// separators counts as one gap.
TEST(DisplayName, PrefixIsDroppedAndWordsCapitalised) {
  struct Case {
    const char* id;
    const char* name;
  } cases[] = {
      {"zelkor-better-pictavo", "Better Pictavo"},
      {"zelkor_photo_mode", "Photo Mode"},
      {"my-mod", "My Mod"},
      {"zelkorish", "Zelkorish"},
      {"zelkor--double__gap", "Double Gap"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(str(display_name_of(c.id)), c.name) << c.id;
}

// [SECTION] Frame tick

TEST_F(RuntimeTest, HeldHotkeyRunsItsActionOnce) {
  ASSERT_NE(start(), nullptr);
  take_log();
  hold(VK_F9, true);
  // Thirteen ticks, from 60000 to 60192, see the key down, and the action may run in the first one
  // only.
  for (u64 t = 60000; t < 60200; t += 16) tick(t);
  hold(VK_F9, false);
  tick(60200);
  EXPECT_EQ(g_events, std::vector<std::string>{"ping@60000"});
  // Ctrl held blocks F9 (no Ctrl flag) but fires Ctrl+F10.
  hold(VK_CONTROL, true);
  hold(VK_F9, true);
  hold(VK_F10, true);
  tick(60300);
  // F9 was pressed anew in this tick as well. That ping is missing shows that a binding without
  // Ctrl doesn't match while Ctrl is held.
  EXPECT_EQ(g_events, (std::vector<std::string>{"ping@60000", "pong@60300"}));
  EXPECT_TRUE(take_log().empty());
}

TEST_F(RuntimeTest, QueuedNamesRunAndUnknownOnesAreLogged) {
  ASSERT_NE(start(), nullptr);
  take_log();
  // The queue names pong twice and one action that doesn't exist, and F9 asks for ping a second
  // time by key.
  g_queued = {"pong", "nope", "ping", "pong"};
  hold(VK_F9, true);  // ping pressed and queued in the same tick: runs once
  tick(60000);
  EXPECT_EQ(take_log(), std::vector<std::string>{"no action `nope` to run"});
  // The pressed ping runs ahead of the queued pong although pong stood first in the queue, and
  // each runs once.
  EXPECT_EQ(g_events, (std::vector<std::string>{"ping@60000", "pong@60000"}));
}

// A flood of unknown names costs at most twenty lines a frame and one with
// the count of the rest; known names among them still run.
TEST_F(RuntimeTest, UnknownQueuedNamesLogAtMostTwentyLinesAFrame) {
  // The rows sit on both sides of the limit: 20 names need no summary, 21 leave one over, and 1024
  // leave 1024 - 20 = 1004.
  struct Case {
    int unknown;
    const char* summary;  // null: no summary line
  } cases[] = {
      {19, nullptr},
      {20, nullptr},
      {21, "\u2026 and 1 more unknown action name(s)"},
      {1024, "\u2026 and 1004 more unknown action name(s)"},
  };
  ASSERT_NE(start(), nullptr);
  take_log();
  u64 now = 60000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unknown);
    g_events.clear();
    g_queued.clear();
    for (int i = 0; i < c.unknown; ++i) {
      g_queued.push_back("u" + std::to_string(i));
      // A known name goes in after the eleventh unknown one, so it has to be found in the middle
      // of the flood in every row.
      if (i == 10) g_queued.push_back("bump");
    }
    tick(now += 16);
    std::vector<std::string> expected;
    for (int i = 0; i < std::min(c.unknown, 20); ++i) expected.push_back("no action `u" + std::to_string(i) + "` to run");
    if (c.summary) expected.push_back(c.summary);
    EXPECT_EQ(take_log(), expected);
    ASSERT_EQ(g_events.size(), 1u);
    // Just the start of the text is compared, because the stored count goes on rising from row to
    // row.
    EXPECT_EQ(g_events[0].rfind("bump ", 0), 0u);
    // The next frame starts counting again.
    g_queued = {"u_next"};
    tick(now += 16);
    EXPECT_EQ(take_log(), std::vector<std::string>{"no action `u_next` to run"});
  }
}

TEST_F(RuntimeTest, ForeignThreadPressesRunOnTheHomeThreadsNextTick) {
  ASSERT_NE(start(StartMode::FirstCall, 1), nullptr);
  take_log();
  // Shows the home thread alive shortly before the other one ticks, so thread 2 is a guest and
  // doesn't take over.
  tick(60000, 1);
  hold(VK_F9, true);
  tick(60008, 2);  // the press is seen on thread 2
  hold(VK_F9, false);
  // The key is up again before the home thread ticks. It can't see the press itself, so the action
  // can come from the queue alone.
  tick(60010, 2);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(take_log(),
            std::vector<std::string>{"the cheat-input handler also ran on thread 2; presses seen "
                                     "there are queued for the home thread"});
  tick(60016, 1);
  // The recorded time is that of the home thread's tick, not that of the press 8 ms earlier.
  EXPECT_EQ(g_events, std::vector<std::string>{"ping@60016"});
  tick(60024, 2);
  EXPECT_TRUE(take_log().empty());  // thread 2 is logged once
}

TEST_F(RuntimeTest, SilentHomeThreadIsReplacedAndOldForeignPressesDropped) {
  ASSERT_NE(start(StartMode::FirstCall, 1), nullptr);
  tick(60000, 1);
  // The name is taken by thread 2's tick at 60100. The home thread has been silent for 100 ms
  // then, too short for a takeover, so the name is queued.
  g_queued = {"ping"};
  tick(60100, 2);  // queued for the home thread, which never comes back
  take_log();
  tick(62101, 2);  // 2001 ms later thread 2 takes over; the press is too old
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "actions now run on thread 2 (the previous one stopped calling)",
                            "dropped 1 hotkey press(es) queued on another thread for over 2000 ms",
                        }));
  EXPECT_TRUE(g_events.empty());
  // The generation counts the takeovers: one here, and none for the start on thread 1.
  EXPECT_EQ(rt->threads.home_generation, 1u);
}

TEST_F(RuntimeTest, GenerationLineStopsAfterFiveSwitches) {
  ASSERT_NE(start(StartMode::FirstCall, 1), nullptr);
  take_log();
  u64 now = 60000;
  int lines = 0;
  for (u32 round = 0; round < 8; ++round) {
    // 600 ms without a tick from the home thread are enough for the other one to take over, so
    // each round switches.
    now += 600;
    // Round 0 ticks on thread 2, because thread 1 is home from the start, and after that the two
    // take turns.
    tick(now, round % 2 ? 1 : 2);
    lines += int(take_log().size());
  }
  EXPECT_EQ(lines, 5);
  // The counter goes on with every switch; the log line is what stops after the fifth.
  EXPECT_EQ(rt->threads.home_generation, 8u);
}

TEST_F(RuntimeTest, StartHooksWaitForThePlayerThenTimersRun) {
  ASSERT_NE(start(), nullptr);
  set_player(false);
  // Two frames without a player: the start hook must wait and not be dropped.
  tick(60000);
  tick(60016);
  EXPECT_TRUE(g_events.empty());
  set_player(true);
  tick(60032);
  tick(60100);
  tick(60132);  // the timer is due at 60132
  tick(60140);
  tick(60400);  // late: fires once, due again 100 ms after this tick
  tick(60499);
  tick(60500);
  // After the fire at 60132 the timer was due at 60232. The tick at 60400 comes late and fires it
  // once, without making up for the lost rounds, and the next is due at 60400 + 100 = 60500, not
  // at 60499.
  EXPECT_EQ(g_events, (std::vector<std::string>{"start@60032", "timer@60132", "timer@60400",
                                                "timer@60500"}));
}

TEST_F(RuntimeTest, StoreIsSavedByTheTickASecondAfterTheLastChange) {
  ASSERT_NE(start(), nullptr);
  // Each change restarts the wait. The last one at 60400 puts the save at 61400, so the tick one
  // millisecond earlier must write nothing.
  for (u64 t : {60000, 60200, 60400}) {
    g_queued = {"bump"};
    tick(t);
  }
  std::string path = file("mods/zelkor-rt-test/store.txt");
  tick(61399);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  tick(61400);
  // The three changes reach the disk in one write: a header line, then the key and its value
  // divided by a tab.
  EXPECT_EQ(read_text(path), "# Zelkor store 1\ncount\t3\n");
  EXPECT_EQ(g_events, (std::vector<std::string>{"bump 1", "bump 2", "bump 3"}));
}

TEST_F(RuntimeTest, ShutdownSavesAStoreChangedInItsLastSecond) {
  // The tick would have written the change a second later; after the unload
  // no tick comes, so the shutdown writes it, also a change an unload hook made.
  g_extra_declare = [](Registrar& r) {
    // This hook comes after the test mod's two, the first of which fails, so its value in the file
    // also shows that a failure doesn't stop the later hooks.
    r.on_unload(make<FnHook>([](HookContext& c) {
      c.shared.set("closed", "yes");
      return Status::ok();
    }));
  };
  ASSERT_NE(start(), nullptr);
  g_queued = {"bump"};
  tick(60000);
  // Half a second after the change, too early for the tick's own save.
  shutdown_runtime(*rt, 60500);
  EXPECT_EQ(read_text(file("mods/zelkor-rt-test/store.txt")),
            "# Zelkor store 1\ncount\t1\nclosed\tyes\n");
}

TEST_F(RuntimeTest, ShutdownRunsUnloadHooksBetweenItsTwoLines) {
  ASSERT_NE(start(), nullptr);
  take_log();
  shutdown_runtime(*rt, 70000);
  // The failed hook is reported between the two lines and doesn't keep the shutdown from
  // finishing.
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "unloading: a hot-reload host stops this copy of the mod",
                            "unload hook failed: failed: cleanup",
                            "unloaded",
                        }));
  // The unloading flag is already set when the first hook runs, so a hook can tell this end from
  // normal play.
  EXPECT_EQ(g_events, (std::vector<std::string>{"unload, unloading=yes", "unload 2"}));
}

}  // namespace

// [SECTION] Menus in the tick

namespace {

// A root page of two buttons; every event is kept in g_events.
struct EventMenu final : MenuCallbacks {
  // The page has the id 5, which the recorded events name again.
  Result<MenuPage> open(MenuContext&) override {
    Vec<MenuRow> rows;
    rows.push(MenuRow::button("One"));
    rows.push(MenuRow::button("Two"));
    return MenuPage::make(5, "Root", static_cast<Vec<MenuRow>&&>(rows));
  }
  // Leaves the menu stack alone, so choosing a row keeps the page open and Escape is what closes
  // it.
  Status on_event(MenuContext&, const MenuEvent& e, MenuStack&) override {
    g_events.push_back(str(menu_event_text(e)));
    return Status::ok();
  }
};

// Counts the frames in which the runtime asks for the game's controls to be blocked; the seam
// points here and nothing is really blocked.
int g_blocks;
void count_block() { ++g_blocks; }

}  // namespace

TEST_F(RuntimeTest, TheMenuOpensByItsBindingAndOtherHotkeysWaitUntilTheDeadline) {
  set_embedded("[keys]\nmenu = \"F6\"\n");
  g_extra_declare = [](Registrar& r) { r.add_menu(make<EventMenu>()); };
  // This state is shared and outlives a single runtime, so it is reset to keep an earlier test's
  // menu from holding back the hotkeys here.
  shared_input_state() = SharedInputState{};
  ASSERT_NE(start(), nullptr);
  // There is no game's movie store natively; drawing has tests of its own.
  rt->menus->drawer = MenuDrawerSeams{};
  rt->menus->seams.block_game_controls = count_block;
  g_blocks = 0;
  EXPECT_EQ(rt->menus->host(0).open_bindings.size(), 1u);
  take_log();

  hold(0x75, true);  // F6 opens the menu
  tick(60000);
  hold(0x75, false);
  EXPECT_TRUE(rt->menus->any_open());
  EXPECT_EQ(take_log(), std::vector<std::string>{"menu opened; pad sources: xinput/bus none, "
                                                 "gameinput untried, game pad none, keyboard busy"});
  // A frame with the keys up, so the presses that follow are seen as new ones.
  tick(60016);
  hold(0x78, true);  // F9 while the menu is open: ping does not run
  hold(0x28, true);  // Down
  tick(60032);
  hold(0x78, false);
  hold(0x28, false);
  tick(60048);
  hold(0x0D, true);  // Enter
  tick(60064);
  hold(0x0D, false);
  hold(0x1B, true);  // Escape closes
  tick(60080);
  hold(0x1B, false);
  tick(60096);
  // Rows count from zero: Down moved from One to Two, which is row 1. No ping appears although F9
  // was held in the same frame as Down.
  EXPECT_EQ(g_events, (std::vector<std::string>{"Activated(page 5, row 1, a)", "MenuClosed"}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"menu: Down", "menu: Select", "menu: Back",
                                                  "menu: closed"}));

  // F9 within 350 ms of the last frame the menu drove: swallowed.
  g_events.clear();
  hold(0x78, true);
  tick(60200);
  hold(0x78, false);
  // The release is seen inside the waiting time, so the press at 60500 is a new one. The last
  // frame the menu drove was at 60096 at the latest, and 60096 + 350 = 60446 has passed by then.
  tick(60216);
  EXPECT_TRUE(g_events.empty());
  hold(0x78, true);
  tick(60500);
  EXPECT_EQ(g_events, std::vector<std::string>{"ping@60500"});
  // Blocked every frame from the opening to 350 ms after Escape was let go.
  EXPECT_EQ(g_blocks, 9);
}

// TEST_MOD offers one menu, so the second add_menu is refused with a line in the log and the first
// stays.
TEST_F(RuntimeTest, MenusBeyondTheDefinitionsCountAreRefused) {
  g_extra_declare = [](Registrar& r) {
    r.add_menu(make<EventMenu>());
    r.add_menu(make<EventMenu>());
  };
  ASSERT_NE(start(), nullptr);
  // The mod's one menu, then the framework's console.
  EXPECT_EQ(rt->menus->size(), 2u);
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "config: menu 2 ignored: the mod offers 1 menu(s)"),
            log.end());
}

// The menu action exists and can be bound even when the mod adds no menu. Pressing its key must
// then open nothing and give the reason.
TEST_F(RuntimeTest, AMenuWithoutCallbacksSaysSoWhenOpened) {
  set_embedded("[keys]\nmenu = \"F6\"\n");
  ASSERT_NE(start(), nullptr);
  rt->menus->seams.block_game_controls = count_block;
  take_log();
  hold(0x75, true);
  tick(60000);
  EXPECT_FALSE(rt->menus->any_open());
  EXPECT_EQ(take_log(),
            std::vector<std::string>{"menu: can't open: the mod declared no menu for `menu`"});
}

// [SECTION] Plain callbacks

namespace {

// What the plain callbacks reach through their context pointer.
struct Counter {
  int presses = 0;
  int timer_fires = 0;
  std::vector<std::string> seen;
};
// Global because the callbacks without a bound pointer can't capture anything, and because the
// bound ones keep its address for as long as the runtime lives.
Counter g_counter;

// The bound pointer comes first and the usual context after it; ActionFn::bind joins the two in
// declare_plain.
Status count_press(Counter* counter, ActionContext& c) {
  ++counter->presses;
  counter->seen.push_back("press " + std::to_string(counter->presses) + "@" + std::to_string(c.now_ms));
  return Status::ok();
}

Status started(HookContext& c) {
  g_counter.seen.push_back("start@" + std::to_string(c.now_ms));
  // A timer of the plain form, scheduled from a hook: fires twice.
  c.shared.schedule_in(100, [](HookContext&, u64 now) {
    g_counter.seen.push_back("timer@" + std::to_string(now));
    // The first fire raises the count to 1 and asks for another 50 ms later; the second raises it
    // to 2 and ends the timer.
    return ++g_counter.timer_fires < 2 ? TimerNext::at(now + 50) : TimerNext::done();
  });
  return Status::ok();
}

Status reset_row(Counter* counter, MenuRowCall& call) {
  counter->presses = 0;
  counter->seen.push_back("reset");
  return Status::ok();
}

// Builds the page from the counter as it is at that moment. The number is copied into the row as
// text, so a change shows only once the page is built again.
MenuPage counter_page(Counter* counter, MenuBuild&) {
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("Presses").set_value(std::to_string(counter->presses).c_str()));
  rows.push(MenuRow::button("Reset").on_select(MenuRowHandler::bind(reset_row, counter)));
  return MenuPage::make(9, "Counter", static_cast<Vec<MenuRow>&&>(rows));
}

// Declares with plain functions and lambdas what the test mod declares with classes. Both run in
// the same test, but these callbacks write to g_counter and the test mod's to g_events, so the two
// don't mix.
void declare_plain(Registrar& r) {
  r.register_action("count", key(80), ActionFn::bind(count_press, &g_counter));  // F10
  r.on_start(started);
  r.on_unload([](HookContext&) {
    g_counter.seen.push_back("unload");
    return Status::ok();
  });
  r.register_command("presses", [](ActionContext&, const Vec<BusValue>& args) {
    Vec<BusValue> out;
    // Adds the number of arguments to the presses, so the reply shows both that the arguments
    // arrived and that the shared counter was read.
    out.push(BusValue::of_int(g_counter.presses + i64(args.size())));
    return Result<Vec<BusValue>>(out);
  });
  r.on_bus_event([](HookContext&, const BusEventView& e) {
    g_counter.seen.push_back("event " + str(e.name));
    return Status::ok();
  });
  MenuDefinition menu;
  // The page is added under 9, the same id that counter_page gives the page it makes.
  menu.pages.add(9, MenuPageBuilder::bind(counter_page, &g_counter));
  menu.on_closed = [](MenuContext&) { g_counter.seen.push_back("closed"); };
  r.add_menu(menu);
}

}  // namespace

TEST_F(RuntimeTest, PlainCallbacksRunWhereTheClassFormsWould) {
  // Assigned in place, so the pointers handed to bind keep pointing at the same object.
  g_counter = Counter{};
  g_extra_declare = declare_plain;
  set_embedded("[keys]\nmenu = \"F6\"\n");
  shared_input_state() = SharedInputState{};
  ASSERT_NE(start(), nullptr);
  rt->menus->drawer = MenuDrawerSeams{};
  rt->menus->seams.block_game_controls = count_block;
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "action `count` on F10"), log.end());

  // The start hook once the player is there, then its timer.
  set_player(true);
  // Three ticks for three events: the start hook at 60000, its timer 100 ms later, and the second
  // and last fire after another 50.
  tick(60000);
  tick(60100);
  tick(60150);
  // The action's two presses reach the counter it was bound to.
  for (u64 t : {60200, 60300}) {
    hold(VK_F10, true);
    tick(t);
    // The key is let go in a tick of its own, or the press at 60300 would look like the same one
    // still held.
    hold(VK_F10, false);
    tick(t + 16);
  }
  EXPECT_EQ(g_counter.seen, (std::vector<std::string>{"start@60000", "timer@60100", "timer@60150",
                                                      "press 1@60200", "press 2@60300"}));

  // The bus command and the event handler.
  ActionContext context{rt->shared, 60400, 60400};
  Vec<BusValue> args;
  args.push(BusValue::of_int(7));
  // Calls the command table directly, since the fake host has no bus to bring a command in.
  CommandReply reply = rt->commands.call("presses", context, args);
  ASSERT_EQ(reply.outcome, CommandOutcome::Done);
  ASSERT_EQ(reply.values.size(), 1u);
  EXPECT_EQ(reply.values[0].integer, 3);  // two presses and one argument
  HookContext hook{rt->shared, 60400};
  rt->event_handlers.deliver(hook, BusEventView{"other", "hello", ""});
  EXPECT_EQ(g_counter.seen.back(), "event hello");

  // The menu of the plain form: its page shows the count; Reset's handler
  // clears it and the page is built again.
  hold(0x75, true);
  tick(60500);
  hold(0x75, false);
  ASSERT_TRUE(rt->menus->any_open());
  // A reference to the live stack, so the checks below see the page as it is after the later
  // ticks.
  const MenuStack& stack = rt->menus->host(0).stack;
  // The two presses made before the menu opened, read when the page was built.
  EXPECT_EQ(str(stack.back().rows[0].value), "2");
  hold(0x28, true);  // Down to Reset
  tick(60516);
  hold(0x28, false);
  tick(60532);
  hold(0x0D, true);  // Enter
  // Enter runs the handler bound to the Reset row, which clears the counter, and the page is then
  // built again with 0.
  tick(60548);
  hold(0x0D, false);
  tick(60564);
  EXPECT_EQ(g_counter.presses, 0);
  EXPECT_EQ(str(stack.back().rows[0].value), "0");
  hold(0x1B, true);  // Escape closes: on_closed
  tick(60580);
  hold(0x1B, false);
  tick(60596);
  EXPECT_EQ(g_counter.seen.back(), "closed");

  // The unload hook.
  shutdown_runtime(*rt, 61000);
  EXPECT_EQ(g_counter.seen.back(), "unload");
}

// [SECTION] Typed settings

namespace {

// What the test mod's declaration read with the typed calls.
struct TypedRead {
  // These starting values differ from the defaults that declare_typed passes, so a field holding
  // the default proves that the call was made.
  bool flag = false;
  i64 step = 0;
  f64 scale = 0;
  std::string label;
  std::string reset_keys;
};
TypedRead g_typed;

// Joins the bindings as a settings file would list them. An empty list gives an empty text, which
// is how the binding none shows up.
std::string keys_text(const Vec<Hotkey>& keys) {
  std::string out;
  for (const Hotkey& k : keys) out += (out.empty() ? "" : ", ") + str(format_key_binding(k));
  return out;
}

void declare_typed(Registrar& r) {
  g_typed.flag = r.setting_bool("flag", true);
  // The default comes first, then the smallest and the largest value accepted, both included.
  g_typed.step = r.setting_int("step", 5, 1, 100);
  g_typed.scale = r.setting_number("scale", 1.5, 0.5, 4.0);
  g_typed.label = str(r.setting_text("label", "Count"));
  g_typed.reset_keys = keys_text(r.setting_keys("reset", "F7"));
}

// The start-up's "config: " lines other than the one about the sources.
std::vector<std::string> problem_lines(const std::vector<std::string>& log) {
  // Leaves out the line about the sources, which every start logs. The line that counts saved
  // settings stays in, and a test that writes a saved file has to drop it itself.
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind("config: ", 0) == 0 && line.rfind("config: embedded ", 0) != 0) out.push_back(line);
  return out;
}

}  // namespace

TEST_F(RuntimeTest, TypedSettingsGiveTheValueOrTheDefaultWithTheFrameworksBadValueLine) {
  // The settings say [mod], yet the line names the mod's own section, because the shared section's
  // values are read as this mod's own.
  const char* const BAD = "config: bad value for `mod.zelkor-rt-test.";
  // Each row gives all five expected values and not just the one it changes, so a bad value that
  // disturbs another setting fails as well. A value out of range gives the default and is not
  // clamped: 101 with a limit of 100 reads as 5.
  const struct {
    const char* settings;  // the embedded text
    bool flag;
    i64 step;
    f64 scale;
    const char* label;
    const char* reset;
    std::string problem;  // the one problem line, or none
  } cases[] = {
      {"", true, 5, 1.5, "Count", "F7", ""},
      // booleans
      {"[mod]\nflag = no\n", false, 5, 1.5, "Count", "F7", ""},
      {"[mod]\nflag = ON\n", true, 5, 1.5, "Count", "F7", ""},
      {"[mod]\nflag = maybe\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "flag`: maybe"},
      // integers in [1, 100]
      {"[mod]\nstep = 7\n", true, 7, 1.5, "Count", "F7", ""},
      {"[mod]\nstep = 1\n", true, 1, 1.5, "Count", "F7", ""},
      {"[mod]\nstep = 100\n", true, 100, 1.5, "Count", "F7", ""},
      {"[mod]\nstep = 0x10\n", true, 16, 1.5, "Count", "F7", ""},
      {"[mod]\nstep = 0\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "step`: 0"},
      {"[mod]\nstep = 101\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "step`: 101"},
      {"[mod]\nstep = -3\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "step`: -3"},
      {"[mod]\nstep = 2.5\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "step`: 2.5"},
      {"[mod]\nstep = many\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "step`: many"},
      // numbers in [0.5, 4]
      {"[mod]\nscale = 2.25\n", true, 5, 2.25, "Count", "F7", ""},
      {"[mod]\nscale = 4\n", true, 5, 4.0, "Count", "F7", ""},
      {"[mod]\nscale = 5e-1\n", true, 5, 0.5, "Count", "F7", ""},
      {"[mod]\nscale = 4.01\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "scale`: 4.01"},
      {"[mod]\nscale = wide\n", true, 5, 1.5, "Count", "F7", std::string(BAD) + "scale`: wide"},
      // text: any value, the empty one too
      {"[mod]\nlabel = 'Presses'\n", true, 5, 1.5, "Presses", "F7", ""},
      {"[mod]\nlabel = ''\n", true, 5, 1.5, "", "F7", ""},
      // a key binding through the registry's parser and its problem line
      {"[keys]\nreset = 'Ctrl+R, F7'\n", true, 5, 1.5, "Count", "Ctrl+R, F7", ""},
      {"[keys]\nreset = none\n", true, 5, 1.5, "Count", "", ""},
      {"[keys]\nreset = 'Ctrl+Nope'\n", true, 5, 1.5, "Count", "F7",
       "config: `keys.reset` = Ctrl+Nope: unknown key name; keeping the default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    free_object(rt);
    rt = nullptr;
    // Cleared so that a value read by the row before can't pass for this one's.
    g_typed = TypedRead{};
    g_extra_declare = declare_typed;
    set_embedded(c.settings);
    take_log();
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_typed.flag, c.flag);
    EXPECT_EQ(g_typed.step, c.step);
    // Exact comparison works because the expected numbers, 0.5, 1.5, 2.25 and 4, have exact binary
    // forms.
    EXPECT_EQ(g_typed.scale, c.scale);
    EXPECT_EQ(g_typed.label, c.label);
    EXPECT_EQ(g_typed.reset_keys, c.reset);
    std::vector<std::string> expected;
    if (!c.problem.empty()) expected.push_back(c.problem);
    EXPECT_EQ(problem_lines(take_log()), expected);  // `keys.reset` is no stray entry either
  }
}

TEST_F(RuntimeTest, TheModsOwnSectionWinsOverTheSharedOneWithinEachSource) {
  // The source is decided first and the section second. Embedded [mod.zelkor-rt-test] with 9 loses
  // to [mod] with 4 in zelkor.toml, because the file is the later source; within one source the
  // own section wins, wherever it stands.
  const struct {
    const char* what;
    const char* embedded;
    const char* file;   // zelkor.toml
    const char* saved;  // mods\zelkor-rt-test\settings.toml
    i64 step;
    std::vector<std::string> problems;
  } cases[] = {
      {"own section after [mod]", "[mod]\nstep = 3\n[mod.zelkor-rt-test]\nstep = 9\n", nullptr, nullptr, 9, {}},
      {"own section before [mod]", "[mod.zelkor-rt-test]\nstep = 9\n[mod]\nstep = 3\n", nullptr, nullptr, 9, {}},
      {"a later source's [mod] wins", "[mod.zelkor-rt-test]\nstep = 9\n", "[mod]\nstep = 4\n", nullptr, 4, {}},
      {"zelkor.toml's own section", "[mod]\nstep = 3\n", "[mod]\nstep = 4\n[mod.zelkor-rt-test]\nstep = 8\n",
       nullptr, 8, {}},
      {"the saved file over zelkor.toml", "", "[mod.zelkor-rt-test]\nstep = 9\n", "[mod]\nstep = 11\n", 11, {}},
      {"the saved file's own section", "", "", "[mod]\nstep = 11\n[mod.zelkor-rt-test]\nstep = 12\n", 12, {}},
      {"another mod's section", "", "[mod.zelkor-other]\nstep = 8\n", nullptr, 5, {}},
      {"a bad value of the own section keeps the default", "",
       "[mod]\nstep = 3\n[mod.zelkor-rt-test]\nstep = many\n", nullptr, 5,
       {"config: bad value for `mod.zelkor-rt-test.step`: many"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    free_object(rt);
    rt = nullptr;
    g_typed = TypedRead{};
    g_extra_declare = declare_typed;
    set_embedded(c.embedded);
    // Both files are removed before the row writes its own: a null column means that there is no
    // file, which is not the same as an empty one.
    unlink(file("zelkor.toml").c_str());
    unlink(file("mods/zelkor-rt-test/settings.toml").c_str());
    if (c.file) write_text(file("zelkor.toml"), c.file);
    if (c.saved) put_saved_settings(c.saved);
    take_log();
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_typed.step, c.step);
    std::vector<std::string> problems;
    // The line that counts the saved settings is no problem, so it is dropped before the
    // comparison.
    for (const std::string& line : problem_lines(take_log()))
      if (line.find("saved setting(s) read") == std::string::npos) problems.push_back(line);
    EXPECT_EQ(problems, c.problems);
  }
}

TEST_F(RuntimeTest, TheModsOwnKeysSectionBindsItsActionsOnly) {
  // The own section's F6 beats the shared F5 for ping. Only zoom in the shared section matches no
  // action, and the section of the other mod must neither bind pong nor be reported.
  write_text(file("zelkor.toml"),
             "[keys]\nping = F5\nzoom = F4\n[keys.zelkor-rt-test]\nping = F6\nmenu = F7\n"
             "[keys.zelkor-other]\npong = F3\nmenu = F2\n");
  ASSERT_NE(start(), nullptr);
  std::vector<std::string> log = take_log();
  auto has = [&log](const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(has("action `menu` on F7"));
  EXPECT_TRUE(has("action `ping` on F6"));
  EXPECT_TRUE(has("action `pong` on Ctrl+F10")) << "the other mod's section binds nothing here";
  // With one mod loaded, a stray [keys] entry is still told; the other
  // mod's section is not.
  EXPECT_EQ(problem_lines(log), std::vector<std::string>{"config: `keys.zoom`: no action has that name"});
}

TEST_F(RuntimeTest, ASavedSettingGoesToModOfTheModsOwnFileAndWinsAtTheNextStart) {
  write_text(file("zelkor.toml"), "[mod.zelkor-rt-test]\nstep = 9\n");
  // The saved file's own section holds 10 and beats the 9 in zelkor.toml, which is the value the
  // first start reads.
  put_saved_settings("[keys]\nping = F8\n[mod]\nlabel = 'Kept'\n[mod.zelkor-rt-test]\nstep = 10\n");
  g_extra_declare = declare_typed;
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(g_typed.step, 10);
  ASSERT_TRUE(rt->shared.save_setting_int("step", 12).is_ok());
  ASSERT_TRUE(rt->shared.save_setting_bool("flag", false).is_ok());
  ASSERT_TRUE(rt->shared.save_setting("label", "Presses").is_ok());
  // Saving a step puts it into [mod] and removes it from the own section, which would otherwise
  // win with the old 10 at the next start. The label is replaced where it stood, new keys follow
  // in the order they were saved, and the binding in [keys] survives.
  EXPECT_EQ(read_text(file("mods/zelkor-rt-test/settings.toml")),
            "[keys]\nping = \"F8\"\n\n[mod]\nlabel = \"Presses\"\nstep = \"12\"\nflag = \"false\"\n");

  free_object(rt);
  rt = nullptr;
  g_typed = TypedRead{};
  // Reads the file back through a new runtime: the numbers and booleans are written in quotes and
  // must still be read as such, and 12 must win over the 9 in zelkor.toml.
  ASSERT_NE(start(), nullptr);
  EXPECT_EQ(g_typed.step, 12);
  EXPECT_FALSE(g_typed.flag);
  EXPECT_EQ(g_typed.label, "Presses");
}

// A save that could neither finish nor undo itself leaves the whole saved
// file beside settings.toml and settings.toml empty or holding its first
// part: the next start takes the copy, moved over the file, and the next save
// builds on it. A file the copy does not begin with is the player's: it
// stays.
TEST_F(RuntimeTest, ASavedSettingsFileLeftEmptyOrCutIsTakenBackFromItsCopy) {
  const std::string whole = "[mod]\nstep = \"11\"\nlabel = \"Kept\"\n";
  // The cut row stops inside the value, so its bytes are exactly the first part of the whole text.
  // The player's row differs from it after the equals sign, where it has a 3 and the copy a quote,
  // so the copy must not replace it.
  const struct {
    const char* what;
    const char* saved;  // nullptr: missing
    const char* beside;
    i64 step;
    const char* restored_from;  // nullptr: not taken
  } cases[] = {
      {"missing", nullptr, ".tmp", 11, ".tmp"},
      {"empty", "", ".tmp", 11, ".tmp"},
      {"cut", "[mod]\nstep = \"1", ".1.tmp", 11, ".1.tmp"},
      {"the player's", "[mod]\nstep = 3", ".tmp", 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    free_object(rt);
    rt = nullptr;
    fake_host::fresh_load();
    g_typed = TypedRead{};
    g_extra_declare = declare_typed;
    // Written even for the missing file, because this call also makes the folder that the copy
    // goes into; the file is then removed again.
    put_saved_settings(c.saved ? c.saved : "");
    if (!c.saved) unlink(file("mods/zelkor-rt-test/settings.toml").c_str());
    std::string copy = file(std::string("mods/zelkor-rt-test/settings.toml") + c.beside);
    write_text(copy, whole);
    take_log();
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_typed.step, c.step);
    std::vector<std::string> log = take_log();
    bool told = std::find(log.begin(), log.end(),
                          std::string("files: settings.toml was empty or unreadable; restored from settings.toml") +
                              c.beside) != log.end();
    EXPECT_EQ(told, c.restored_from != nullptr);
    if (!c.restored_from) {
      // With the player's file both are left as they were: the settings are not overwritten and
      // the copy is not removed.
      EXPECT_EQ(read_text(file("mods/zelkor-rt-test/settings.toml")), c.saved);
      EXPECT_EQ(read_text(copy), whole);
      unlink(copy.c_str());
      continue;
    }
    EXPECT_EQ(read_text(file("mods/zelkor-rt-test/settings.toml")), whole);
    // The copy was moved and not duplicated, so it can't be taken again at a later start.
    EXPECT_NE(access(copy.c_str(), F_OK), 0);
    // The next save has to build on what was restored: the step and the label stay and the flag is
    // added after them.
    ASSERT_TRUE(rt->shared.save_setting_bool("flag", true).is_ok());
    EXPECT_EQ(read_text(file("mods/zelkor-rt-test/settings.toml")),
              "[mod]\nstep = \"11\"\nlabel = \"Kept\"\nflag = \"true\"\n");
  }
}

// CreateFileW refusing every open, as Windows does while another program
// holds the file without sharing it.
void* ZK_WINAPI refuse_open(const u16*, u32, u32, void*, u32, u32, void*) { return INVALID_HANDLE; }

TEST_F(RuntimeTest, ASettingIsSavedIntoANewFolderAndNotOverAFileThatCannotBeRead) {
  ASSERT_NE(start(), nullptr);
  // No folder for the mod exists yet, so the save has to make it before it can write the file.
  ASSERT_TRUE(rt->shared.save_setting("label", "First").is_ok());
  const std::string saved = "[mod]\nlabel = \"First\"\n";
  EXPECT_EQ(read_text(file("mods/zelkor-rt-test/settings.toml")), saved);
  // The link holds the address of the function's cell, so the swap is made in the cell itself. It
  // is undone right after the save, because reading the file below and later tests need the real
  // function.
  HostCreateFileWFn real = *ZELKOR_LINK.create_file_w;
  *ZELKOR_LINK.create_file_w = refuse_open;
  Status status = rt->shared.save_setting("label", "Second");
  *ZELKOR_LINK.create_file_w = real;
  ASSERT_FALSE(status.is_ok());
  // A file that can't be read may hold other settings, and writing just the new value would lose
  // them. The save therefore gives up with an error, and the first label stays on disk.
  EXPECT_EQ(status.error(), Error::io("can't read mods\\zelkor-rt-test\\settings.toml; it is left as it is"));
  EXPECT_EQ(read_text(file("mods/zelkor-rt-test/settings.toml")), saved);
}
