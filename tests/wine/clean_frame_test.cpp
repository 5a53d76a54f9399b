// The clean frame end to end: the real mod DLL in the harness, whose fake
// timecycle reads the modifier file the mod hands over, keeps the active
// modifier and records every call; NumpadDecimal through the game's key
// buffer. Also the fake timecycle itself and its scenario lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"
#include "tools/harness/timecycle.h"

using namespace zk_harness;
using wine_tests::write_text;

namespace game = zelkor::game;

namespace {

const char* const ON_NOTICE = "Clean frame on: Depth of field + vignette";
const char* const OFF_NOTICE = "Clean frame off: game default";
const char* const NOT_FOUND = "zelkor: photo-screenshot: clean frame: nothing found";
const char* const OLD_MOD_LINE =
    "zelkor: photo-screenshot: the old No DoF & Vignette mod is installed; Clean frame stays idle "
    "until it is removed";

// The file as the game must receive it, line by line.
std::string expected_file() {
  const std::string vignette =
      "    <postfx_vignette_intensity>0.000000 0.000000</postfx_vignette_intensity>\n";
  const std::string dof =
      "    <postfx_dof_override_fnumber_blend>1.000000 0.000000</postfx_dof_override_fnumber_blend>\n"
      "    <postfx_dof_fnumber>64.000000 0.000000</postfx_dof_fnumber>\n"
      "    <postfx_dof_max_plane_coc>0.000000 0.000000</postfx_dof_max_plane_coc>\n"
      "    <postfx_dof_max_plane_start_dist>0.000000 0.000000</postfx_dof_max_plane_start_dist>\n"
      "    <postfx_dof_max_plane_end_dist>10000.000000 0.000000</postfx_dof_max_plane_end_dist>\n"
      "    <postfx_ptfx_dof>0.000000 0.000000</postfx_ptfx_dof>\n";
  auto modifier = [](const char* name) {
    return std::string("  <modifier name=\"") + name +
           "\" description=\"\" groupApplyTag=\"final\" localApplyIndex=\"0\" userFlags=\"0\">\n";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<timecycle_modifier_data version=\"1.000000\">\n" +
         modifier("zelkor_ndv_no_vignette") + vignette + "  </modifier>\n" +
         modifier("zelkor_ndv_no_dof") + dof + "  </modifier>\n" + modifier("zelkor_ndv_both") +
         vignette + dof + "  </modifier>\n</timecycle_modifier_data>\n";
}

class CleanFrame : public wine_tests::ModTest {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
      std::printf("  timecycle: %s\n", timecycle_summary().c_str());
    }
  }

  // A fresh copy of the mod in a game folder with a mods folder, the
  // settings file given (none when empty), the notice box and a player; the
  // mod has started when this returns.
  void start(const std::string& settings = "", bool old_mod = false) {
    load();
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    if (!settings.empty()) write_text(settings_path(), settings);
    if (old_mod) write_text(harness.host().game_path(L"mods\\zelkor_no_dof_vignette.dll"), "MZ");
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.frames(5);
    ASSERT_TRUE(harness.host().debug_contains(": started ("));
  }
  std::wstring settings_path() { return harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"); }

  // NumpadDecimal through the game's key buffer (no game window here).
  void toggle() {
    harness.input().set_game_key(VK_DECIMAL, true);
    harness.frames(3);
    harness.input().set_game_key(VK_DECIMAL, false);
    harness.frames(4);
  }

  size_t lines_equal(const std::string& text) const {
    std::vector<std::string> lines = harness.host().debug_lines();
    return size_t(std::count(lines.begin(), lines.end(), text));
  }
  void expect_logged_at_each_application(u32 loads);
  size_t calls_equal(const std::string& call) const {
    std::vector<std::string> calls = timecycle_state().calls;
    return size_t(std::count(calls.begin(), calls.end(), call));
  }
};

// [SECTION] On and off -------------------------------------------------------------------------
TEST_F(CleanFrame, ToggleOnAndOffTellsThePlayerAndTheGameFollows) {
  start();
  toggle();
  TimecycleState on = timecycle_state();
  EXPECT_EQ(harness.game().notice_texts(), std::vector<std::string>{ON_NOTICE});
  EXPECT_EQ(on.calls, (std::vector<std::string>{"SET zelkor_ndv_both", "STRENGTH 1.000"}));
  EXPECT_EQ(on.modifier, "zelkor_ndv_both");
  EXPECT_FLOAT_EQ(on.strength, 1.0f);
  EXPECT_EQ(on.files_held, 1u);
  // The game read the file in the mod's memory: exactly the modifier file,
  // defining the three modifiers.
  EXPECT_EQ(on.last_file, expected_file());
  EXPECT_EQ(on.last_path.rfind("memory:$", 0), 0u) << on.last_path;
  EXPECT_NE(on.last_path.find(",0:zelkor_clean_frame.xml"), std::string::npos) << on.last_path;
  EXPECT_EQ(on.defined,
            (std::vector<std::string>{"zelkor_ndv_no_vignette", "zelkor_ndv_no_dof", "zelkor_ndv_both"}));
  EXPECT_TRUE(on.problems.empty()) << on.problems[0];
  // For the XML readers of the test run (tests/wine/run.sh).
  write_text(exe_dir() + L"\\clean_frame_handed.xml", on.last_file);
  // Never written to disk by the mod.
  EXPECT_TRUE(wine_tests::files_in(harness.host().game_dir(), L"*.xml").empty());
  EXPECT_TRUE(wine_tests::files_in(harness.host().game_path(L"mods"), L"*.xml").empty());
  EXPECT_NE(read_file(settings_path()).find("clean_frame = \"true\""), std::string::npos);

  toggle();
  TimecycleState off = timecycle_state();
  EXPECT_EQ(harness.game().notice_texts(), (std::vector<std::string>{ON_NOTICE, OFF_NOTICE}));
  EXPECT_EQ(off.calls.back(), "CLEAR");
  EXPECT_EQ(off.modifier, "");
  EXPECT_NE(read_file(settings_path()).find("clean_frame = \"false\""), std::string::npos);
  // Off, the task is gone: nothing more is set.
  harness.host().advance_ms(12000);
  harness.frames(3);
  EXPECT_EQ(timecycle_state().calls.size(), off.calls.size());
  EXPECT_EQ(harness.bad_frames(), 0u);
}

TEST_F(CleanFrame, OnOffOnRegistersTheFileOnce) {
  start();
  toggle();
  toggle();
  toggle();
  TimecycleState s = timecycle_state();
  EXPECT_EQ(s.loads, 1u);
  EXPECT_EQ(s.files_held, 1u);
  EXPECT_EQ(calls_equal("SET zelkor_ndv_both"), 2u);
  EXPECT_EQ(s.modifier, "zelkor_ndv_both");
  EXPECT_EQ(harness.game().notice_texts(), (std::vector<std::string>{ON_NOTICE, OFF_NOTICE, ON_NOTICE}));
}

TEST_F(CleanFrame, AModifierTheGameReplacedIsSetAgainWhenTheTaskIsDue) {
  start();
  // The press, a frame at a time, to know the time of the application.
  harness.input().set_game_key(VK_DECIMAL, true);
  u64 applied_at = 0;
  for (int i = 0; i < 10 && !applied_at; ++i) {
    harness.frame();
    if (calls_equal("SET zelkor_ndv_both") == 1) applied_at = harness.host().time_ms();
  }
  harness.input().set_game_key(VK_DECIMAL, false);
  ASSERT_NE(applied_at, 0u);
  // The game takes over at once (weather).
  timecycle_replace("weather_rain");
  u64 set_again_at = 0;
  while (!set_again_at && harness.host().time_ms() < applied_at + 6000) {
    harness.frame();
    if (timecycle_state().modifier == "zelkor_ndv_both") set_again_at = harness.host().time_ms();
  }
  ASSERT_NE(set_again_at, 0u) << "not set again within 6 s";
  // Not before the task was due, and within 5 s of the game's change.
  EXPECT_GE(set_again_at, applied_at + 5000);
  EXPECT_LE(set_again_at, applied_at + 5000 + 16);
  // The re-apply sets the modifier alone (its strength stays as it was).
  EXPECT_EQ(timecycle_state().calls.back(), "SET zelkor_ndv_both");
  // Again five seconds later.
  timecycle_replace("interior_mall");
  harness.frames(int(5000 / 16) + 2);
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_both");
  EXPECT_EQ(calls_equal("SET zelkor_ndv_both"), 3u);
}

TEST_F(CleanFrame, OnAtStartUpTheModifierIsSetWithoutANotice) {
  start("[mod]\nclean_frame = true\ndisable_dof = true\ndisable_vignette = false\n");
  TimecycleState s = timecycle_state();
  EXPECT_EQ(s.modifier, "zelkor_ndv_no_dof");
  EXPECT_FLOAT_EQ(s.strength, 1.0f);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"SET zelkor_ndv_no_dof", "STRENGTH 1.000"}));
  EXPECT_TRUE(harness.game().notice_texts().empty());
  EXPECT_TRUE(harness.host().debug_contains("clean_frame=true DofOnly)"));
}

// [SECTION] The old mod, errors and an empty image -------------------------------------------------
TEST_F(CleanFrame, WithTheOldModInstalledTheHotkeyDoesNothing) {
  start("[mod]\nclean_frame = true\n", true);
  std::string settings = read_file(settings_path());
  toggle();
  toggle();
  EXPECT_TRUE(timecycle_state().calls.empty());
  EXPECT_EQ(timecycle_state().files_held, 0u);
  EXPECT_TRUE(harness.game().notice_texts().empty());
  EXPECT_EQ(read_file(settings_path()), settings);
  EXPECT_EQ(lines_equal(OLD_MOD_LINE), 1u);
  ASSERT_EQ(harness.host().unload(), 0);
  EXPECT_TRUE(timecycle_state().calls.empty());
}

// Each application that fails says so once; the setting stays on, nothing
// is set or started, and the next application tries again.
void CleanFrame::expect_logged_at_each_application(u32 loads) {
  toggle();
  EXPECT_EQ(lines_equal(NOT_FOUND), 1u);
  EXPECT_EQ(harness.game().notice_texts(), std::vector<std::string>{ON_NOTICE});
  EXPECT_NE(read_file(settings_path()).find("clean_frame = \"true\""), std::string::npos);
  EXPECT_EQ(timecycle_state().modifier, "");
  // Nothing was set, so the way off clears nothing; the way on tries again.
  toggle();
  toggle();
  EXPECT_EQ(lines_equal(NOT_FOUND), 2u);
  TimecycleState s = timecycle_state();
  EXPECT_EQ(s.loads, loads);
  EXPECT_TRUE(s.calls.empty()) << s.calls[0];
  EXPECT_TRUE(s.problems.empty()) << s.problems[0];
  // No task was started: nothing happens later either.
  harness.host().advance_ms(6000);
  harness.frames(2);
  EXPECT_EQ(lines_equal(NOT_FOUND), 2u);
  ASSERT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(timecycle_state().files_held, 0u);
}

TEST_F(CleanFrame, ARefusedPathIsLoggedAtEachApplication) {
  start();
  timecycle_accept(false);
  expect_logged_at_each_application(0);
}

TEST_F(CleanFrame, AMissingModifierIsLoggedAtEachApplication) {
  start();
  timecycle_hide("zelkor_ndv_both");
  expect_logged_at_each_application(1);  // the file is registered once all the same
}

TEST_F(CleanFrame, AnAllZeroImageTurnsTheCleanFrameOffOnce) {
  Options options = wine_tests::mod_options();
  options.image = ImageKind::Empty;
  load(options);
  CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
  write_text(settings_path(), "[mod]\nclean_frame = true\n");
  harness.frames(5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(harness.host().queue_action("clean_frame"), 0);
  harness.frames(10);
  ASSERT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(harness.host().abort_count(), 0u);
  EXPECT_EQ(harness.bad_frames(), 0u);
  std::vector<std::string> lines = harness.host().debug_lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("; clean frame off") != std::string::npos; }),
            1);
}

// [SECTION] Unload and reload ----------------------------------------------------------------------
TEST_F(CleanFrame, UnloadClearsTheModifierAndHandsTheFileBack) {
  start("[mod]\nclean_frame = true\n");
  ASSERT_EQ(timecycle_state().modifier, "zelkor_ndv_both");
  ASSERT_EQ(harness.host().unload(), 0);
  TimecycleState s = timecycle_state();
  EXPECT_EQ(s.calls.back(), "CLEAR");
  EXPECT_EQ(s.modifier, "");
  EXPECT_EQ(s.files_held, 0u);
  EXPECT_EQ(s.unloads, 1u);
  EXPECT_TRUE(s.defined.empty());
  EXPECT_TRUE(s.problems.empty()) << s.problems[0];
  EXPECT_EQ(harness.host().debug_lines().back(), "zelkor: unloaded");

  // A fresh copy in the same game registers its own file again.
  ASSERT_TRUE(harness.reload());
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  s = timecycle_state();
  EXPECT_EQ(s.loads, 2u);
  EXPECT_EQ(s.files_held, 1u);
  EXPECT_EQ(s.modifier, "zelkor_ndv_both");
  ASSERT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(timecycle_state().files_held, 0u);
}

// [SECTION] The fake timecycle itself ---------------------------------------------------------------
// Straight calls at the profile's places, as a mod would make them.
class FakeTimecycle : public testing::Test {
 protected:
  void SetUp() override {
    entries.reserve(16);
    ASSERT_TRUE(harness.load(wine_tests::mod_options())) << harness.error();
  }
  template <typename Fn>
  Fn at(const game::GuardedFunction& f) {
    return reinterpret_cast<Fn>(harness.game().base() + f.offset);
  }
  // Names `text`, loads it and says whether the table then has `modifier`.
  bool defines(const std::string& text, const char* modifier) {
    char path[game::MEMORY_FILE_PATH_SIZE] = {};
    at<game::MemoryFileNameFn>(game::MEMORY_FILE_NAME)(path, sizeof path, text.data(), u32(text.size()),
                                                       "t.xml");
    void* loader = at<game::DataFileLoaderFn>(game::DATA_FILE_LOADER)();
    entries.emplace_back();
    game::DataFileEntry& entry = entries.back();
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.path, path, strnlen(path, 127));
    entry.type = game::DATA_FILE_TIMECYCLE_MODIFIERS;
    if (!at<game::DataFileAcceptsFn>(game::DATA_FILE_ACCEPTS)(loader, path)) return false;
    if (!at<game::DataFileLoadFn>(game::DATA_FILE_LOAD)(loader, &entry)) return false;
    void* table = *reinterpret_cast<void**>(harness.game().base() + game::TIMECYCLE_MODIFIER_TABLE);
    u32 hash = at<game::StringHashFn>(game::STRING_HASH)(modifier);
    return at<game::TimecycleFindModifierFn>(game::TIMECYCLE_FIND_MODIFIER)(table, hash) >= 0;
  }
  Harness harness;
  // The fake holds pointers into it: reserved up front, never moved.
  std::vector<game::DataFileEntry> entries;
};

TEST_F(FakeTimecycle, AFileDefinesTheModifiersItsXmlNames) {
  const std::string good = expected_file();
  struct Case {
    const char* what;
    std::string text;
    const char* modifier;
    bool found;
  } cases[] = {
      {"the mod's file", good, "zelkor_ndv_no_dof", true},
      {"a name no file defines", good, "zelkor_ndv_everything", false},
      {"the name in other letter case (the hash ignores case)", good, "ZELKOR_NDV_BOTH", true},
      {"a file cut short", good.substr(0, good.size() - 20), "zelkor_ndv_lost", false},
      {"no declaration", good.substr(good.find('\n') + 1), "zelkor_ndv_lost", false},
      {"a parameter with one value",
       "<?xml version=\"1.0\"?>\n<timecycle_modifier_data version=\"1.0\">\n<modifier "
       "name=\"one_value\"><postfx_x>1.0</postfx_x></modifier>\n</timecycle_modifier_data>\n",
       "one_value", false},
      {"a well-formed file of another name",
       "<?xml version=\"1.0\"?>\n<timecycle_modifier_data version=\"1.0\">\n<modifier "
       "name=\"other\"><postfx_x>1.0 0.0</postfx_x></modifier>\n</timecycle_modifier_data>\n",
       "other", true},
  };
  for (const Case& c : cases) EXPECT_EQ(defines(c.text, c.modifier), c.found) << c.what;
  std::vector<std::string> problems = timecycle_state().problems;
  EXPECT_EQ(problems.size(), 3u);  // the three malformed files
}

TEST_F(FakeTimecycle, TheLoaderRefusesWhatTheGameWouldNot) {
  const std::string good = expected_file();
  timecycle_accept(false);
  EXPECT_FALSE(defines(good, "zelkor_ndv_both"));
  timecycle_accept(true);
  // A path the game never named.
  void* loader = at<game::DataFileLoaderFn>(game::DATA_FILE_LOADER)();
  EXPECT_FALSE(at<game::DataFileAcceptsFn>(game::DATA_FILE_ACCEPTS)(loader, "memory:$0,1,0:x.xml"));
  // An entry of another type, and one off its alignment.
  EXPECT_TRUE(defines(good, "zelkor_ndv_both"));
  game::DataFileEntry wrong = entries.back();
  wrong.type = 24;
  EXPECT_FALSE(at<game::DataFileLoadFn>(game::DATA_FILE_LOAD)(loader, &wrong));
  alignas(16) u8 raw[sizeof(game::DataFileEntry) + 8];
  auto* shifted = reinterpret_cast<game::DataFileEntry*>(raw + 8);
  std::memcpy(shifted, &entries.back(), sizeof(game::DataFileEntry));
  EXPECT_FALSE(at<game::DataFileLoadFn>(game::DATA_FILE_LOAD)(loader, shifted));
  EXPECT_EQ(timecycle_state().problems,
            (std::vector<std::string>{"a data-file entry of type 24",
                                      "a data-file entry that is not 16-byte aligned"}));
  // Unloading takes the file's modifiers with it; an unknown entry is a problem.
  EXPECT_EQ(timecycle_state().files_held, 1u);
  at<game::DataFileUnloadFn>(game::DATA_FILE_UNLOAD)(loader, &entries.back());
  EXPECT_EQ(timecycle_state().files_held, 0u);
  EXPECT_TRUE(timecycle_state().defined.empty());
  at<game::DataFileUnloadFn>(game::DATA_FILE_UNLOAD)(loader, &entries.back());
  EXPECT_EQ(timecycle_state().problems.back(), "an unload of an entry the game does not hold");
}

TEST(TimecycleScenario, LinesShowAndDriveTheFakeTimecycle) {
  struct Case {
    const char* name;
    const char* text;
    int exit_code;
    const char* output;
  } cases[] = {
      {"on, replaced, set again",
       "notice-box on\nplayer on\nframes 5\npress NumpadDecimal\n"
       "expect-modifier zelkor_ndv_both 1.0\nexpect-timecycle-files 1 1\n"
       "timecycle replace weather_rain\nexpect-modifier weather_rain\nwait 5100\n"
       "expect-modifier zelkor_ndv_both\ntimecycle show\nunload 0\nexpect-modifier none\n"
       "expect-timecycle-files 0\n",
       EXIT_OK, "timecycle: modifier zelkor_ndv_both at 1.000, 1 file held (1 loaded, 0 handed back)"},
      {"refused", "timecycle accept off\nnotice-box on\nplayer on\nframes 5\npress NumpadDecimal\n"
                  "expect-log \"clean frame: nothing found\"\nexpect-modifier zelkor_ndv_both\n",
       EXIT_EXPECT_FAILED, "FAILED: modifier zelkor_ndv_both (modifier (none) at 0.000, 0 files held"},
      {"a bad word", "timecycle accept maybe\n", EXIT_USAGE, ":1: timecycle accept takes on|off"},
      {"a strength for none", "expect-modifier none 1.0\n", EXIT_USAGE,
       ":1: expect-modifier takes NAME|none [STRENGTH]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = wine_tests::run_scenario_text(wine_tests::mod_dll(), c.text);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
  }
}

}  // namespace

// [SECTION] A mode change while on ----------------------------------------------------------
// The mod's menu changes the mode and applies; until its pages exist the
// probe (the mod's own objects, tests/wine/probe_mod) makes the same calls.
TEST(CleanFrameProbe, ANewModeWhileOnSetsItsModifierWithoutAClearBetween) {
  Harness harness;
  Options options;
  options.dll = exe_dir() + L"\\zelkor_clean_frame_probe.dll";
  ASSERT_TRUE(harness.load(options)) << harness.error();
  auto find = [&](const char* name) { return GetProcAddress(harness.host().module(), name); };
  auto attach = reinterpret_cast<void (*)()>(find("probe_attach"));
  auto apply = reinterpret_cast<void (*)(i32, i32, u64)>(find("probe_clean_frame_apply"));
  auto timers = reinterpret_cast<void (*)(u64)>(find("probe_clean_frame_timers"));
  auto release = reinterpret_cast<void (*)()>(find("probe_clean_frame_release"));
  ASSERT_TRUE(attach && apply && timers && release);
  attach();
  apply(1, 0, 1000);  // on, Both
  apply(1, 1, 2000);  // DofOnly
  TimecycleState s = timecycle_state();
  EXPECT_EQ(s.calls, (std::vector<std::string>{"SET zelkor_ndv_both", "STRENGTH 1.000",
                                               "SET zelkor_ndv_no_dof", "STRENGTH 1.000"}));
  EXPECT_EQ(s.modifier, "zelkor_ndv_no_dof");
  EXPECT_EQ(s.loads, 1u);
  // The re-apply task, started by the first application, follows the mode.
  timers(5999);
  EXPECT_EQ(timecycle_state().calls.size(), 4u);
  timers(6000);
  EXPECT_EQ(timecycle_state().calls.back(), "SET zelkor_ndv_no_dof");
  apply(1, 2, 7000);  // VignetteOnly
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_no_vignette");
  apply(0, 2, 8000);  // off
  EXPECT_EQ(timecycle_state().calls.back(), "CLEAR");
  release();
  s = timecycle_state();
  EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), std::string("CLEAR")), 1);
  EXPECT_EQ(s.files_held, 0u);
  EXPECT_EQ(s.unloads, 1u);
  EXPECT_TRUE(s.problems.empty()) << s.problems[0];
}
