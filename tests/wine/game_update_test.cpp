// A game update, with the real mod DLL: on the harness's moved build (another
// timestamp, every place elsewhere) every feature works as on the supported
// build, through the places the start-up found by their code and reported;
// a second start only re-checks what game_places.txt remembers; on the broken
// build exactly the features whose places are gone are off, and the rest
// works. The builds are tools/harness/game_image.h's.
#include <regex>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"
#include "tools/harness/timecycle.h"

using namespace zk_harness;
namespace game = zelkor::game;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

const std::string ALL_ON =
    "game: on: notice box, front-end sounds, game key state, player, entity handles, game pads, game "
    "language, menu movie, clean frame, player's controls, natives, player utilities";

const std::string SUPPORTED_BUILD_LINE =
    "game: build 0x6af783d4 (image of 0xac00000 bytes) is the supported build: its places are at their own "
    "offsets";

std::string hex(u64 value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

std::vector<std::string> containing(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

class GameUpdate : public wine_tests::ModTest {
 protected:
  void SetUp() override { release_test_keys(); }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
    release_test_keys();
    window.close();
  }

  // The mod in a fresh game folder of the build, with its settings file, the
  // game's language to switch to, the window, the notice box, the player and
  // the game's clock at 18:05; started when this returns.
  void begin(GameBuild build) {
    Options options = wine_tests::mod_options();
    use_game_build(options, build);
    options.embedded_config = "[zelkor]\ngame_language = de\n";
    load(options);
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    wine_tests::write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"),
                           "[mod]\noutput_dir = '" + narrow(harness.host().game_path(L"shots")) + "'\n");
    ASSERT_TRUE(window.open(WIDTH, HEIGHT));
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.game().set_clock_time(18, 5);
    harness.frames(5);
    ASSERT_TRUE(harness.host().debug_contains(": started ("));
  }

  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(3);
    send_key(vk, false);
    harness.frames(4);
  }
  void run_for(u64 ms) { harness.frames(int(ms / 16) + 1); }
  // Through the game's key buffer, as while another window is in front.
  void press_in_game(u8 vk) {
    harness.input().set_game_key(vk, true);
    harness.frames(3);
    harness.input().set_game_key(vk, false);
    harness.frames(4);
  }

  std::vector<std::string> log() const { return wine_tests::messages(harness.host().debug_lines()); }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const NoticeCall& call : harness.game().notices())
      if (call.kind == NoticeKind::Show) out.push_back(call.text);
    return out;
  }
  std::string feed_json() { return read_file(harness.host().game_path(L"mods\\zelkor-pictavo\\feed.json")); }
  size_t sounds() const { return harness.game().sounds().size(); }

  // Everything the mod does with the game, checked the same way on any build
  // that has the places; `sound` and `minutes` say what the broken build lacks.
  void every_feature(bool sound, bool game_pad, const char* clock);

  GameWindow window;
};

void GameUpdate::every_feature(bool sound, bool game_pad, const char* clock) {
  // The game's language (its table, settings and apply routine).
  run_for(1200);
  EXPECT_EQ(harness.game().game_language(), "de");
  EXPECT_EQ(harness.game().game_language_applies(), 1u);
  EXPECT_EQ(starting(log(), "language: switching to German (de)").size(), 1u);

  // A screenshot: the file, the notice and the front-end sound.
  press(VK_PAUSE);
  EXPECT_EQ(wine_tests::files_in(harness.host().game_path(L"shots"), L"*.png").size(), 1u);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].rfind("Screenshot saved: ", 0), 0u) << shown()[0];
  EXPECT_EQ(sounds(), sound ? 1u : 0u);

  // A photo on the played profile, with the player's place and the game's time.
  harness.game().ped().x = 1300;
  harness.game().write_ped();
  press('X');
  std::string json = feed_json();
  EXPECT_NE(json.find("\"profile\": \"jason\""), std::string::npos) << json;
  EXPECT_NE(json.find(std::string("\"clock\": \"") + clock + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"x\": 1300.00,"), std::string::npos) << json;
  harness.game().ped().model = game::MODEL_LUCIA;
  harness.game().write_ped();
  press('X');
  std::vector<std::string> notices = shown();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[1].rfind("Posted to @jason_duval's Pictavo! (", 0), 0u) << notices[1];
  EXPECT_EQ(notices[2].rfind("Posted to @lucia_caminos's Pictavo! (", 0), 0u) << notices[2];

  // A Reel of some frames.
  press(VK_MULTIPLY);
  run_for(1300);
  press(VK_MULTIPLY);
  EXPECT_GE(wine_tests::files_in(harness.host().game_path(L"mods\\zelkor-pictavo\\media"), L"reel_3_*.bmp").size(),
            3u);
  EXPECT_EQ(shown().back().rfind("Posted Reel (", 0), 0u) << shown().back();
  EXPECT_NE(shown().back().find(" to @lucia_caminos's Pictavo! ("), std::string::npos) << shown().back();

  // The clean frame, on through the hotkey.
  press(VK_DECIMAL);
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_both");
  EXPECT_EQ(timecycle_state().files_held, 1u);

  // The menu through the game's movie, with the game's pad read and the
  // game's controls held back.
  GamePadSetting pad;
  pad.present = true;
  pad.buttons = game_pad_bits(0x0040);  // L3
  harness.input().set_game_pad(0, pad);
  ASSERT_EQ(harness.host().queue_action("menu"), 0);
  harness.frames(3);
  std::vector<MovieLoadRecord> loads = harness.game().movie_loads();
  // The screenshot shown beside the main page comes in a movie of its own.
  loads.erase(std::remove_if(loads.begin(), loads.end(),
                             [](const MovieLoadRecord& l) { return l.name.rfind("zelkor_images_", 0) == 0; }),
              loads.end());
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, "zelkor_menu");
  EXPECT_TRUE(loads[0].accepted);
  ASSERT_FALSE(harness.game().movie_calls().empty());
  EXPECT_EQ(movie_call_text(harness.game().movie_calls()[0]).rfind("zelkor_set('Photo/Screenshot', ", 0), 0u);
  EXPECT_EQ(starting(log(), "menu opened; pad sources: ").size(), 1u);
  EXPECT_EQ(starting(log(), std::string("menu opened; pad sources: xinput/bus none, gameinput no GameInputCreate, ") +
                                (game_pad ? "game pad 0x0040" : "game pad none"))
                .size(),
            1u)
      << testing::PrintToString(starting(log(), "menu opened"));
  EXPECT_GE(harness.game().native_calls("DISABLE_CONTROL_ACTION").size(), game::CONTROL_ACTION_COUNT);
  std::vector<ControlsCall> routines = harness.game().controls_calls();
  ASSERT_GE(routines.size(), 2u);
  EXPECT_EQ(routines[1].kind, ControlsCallKind::DisableAllFor);
  EXPECT_EQ(routines[1].value, game::CONTROLS_DISABLE_FRAMES);
  EXPECT_TRUE(routines[1].args_ok);
  harness.input().set_game_pad(0, GamePadSetting{});
  press(VK_ESCAPE);
  harness.frames(30);
  EXPECT_EQ(starting(log(), "menu: closed").size(), 1u);

  // The keys from the game's own key state, with no game window in front.
  window.close();
  press_in_game(VK_DECIMAL);
  EXPECT_EQ(timecycle_state().modifier, "");

  ASSERT_EQ(harness.host().unload(), 0);
  EXPECT_EQ(harness.game().leftovers(), std::vector<std::string>{});
  EXPECT_EQ(harness.bad_frames(), 0u);
  EXPECT_TRUE(containing(log(), "FATAL").empty());
}

}  // namespace

// [SECTION] The moved build -------------------------------------------------------------------
TEST_F(GameUpdate, OnTheSupportedBuildNothingIsSearchedAndEveryFeatureWorks) {
  begin(GameBuild::Supported);
  // The short report: the build and every feature on; no file is kept.
  EXPECT_EQ(starting(log(), "game: "), (std::vector<std::string>{SUPPORTED_BUILD_LINE, ALL_ON}));
  EXPECT_FALSE(file_exists(harness.host().game_path(L"mods\\zelkor-better-pictavo\\game_places.txt")));
  every_feature(true, true, "18:05");
}

TEST_F(GameUpdate, OnAMovedBuildEveryPlaceIsFoundAndEveryFeatureWorksTheSame) {
  begin(GameBuild::Moved);
  std::vector<std::string> report = starting(log(), "game: ");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], "game: build 0x6b1f0a2c (image of 0xac00000 bytes) is not the supported build "
                       "0x6af783d4: its places are found by their code");
  // Every place is elsewhere in this build, and the report names each.
  for (const game::GamePlace& place : game::PLACES)
    EXPECT_EQ(starting(report, "game: " + std::string(place.name) + " found at +0x" +
                                   hex(harness.game().place(place.offset)) + " (")
                  .size(),
              1u)
        << place.name;
  EXPECT_EQ(containing(report, "game: movie store found at +0x7b2c888 (").size(), 1u);
  EXPECT_EQ(containing(report, "game: 21 of 21 natives found through the native registration").size(), 1u);
  EXPECT_EQ(containing(report, "game: 11 of 11 Windows functions found in the game's import table").size(), 1u);
  EXPECT_EQ(containing(report, ALL_ON).size(), 1u);
  EXPECT_TRUE(containing(report, " off: ").empty());
  EXPECT_TRUE(std::regex_match(report.back(), std::regex("game: 50 places: 50 found by their code in \\d+ ms "
                                                         "\\(\\d+ bytes searched\\), 0 remembered, 0 gone; kept in "
                                                         "mods\\\\zelkor-better-pictavo\\\\game_places.txt")))
      << report.back();
  EXPECT_TRUE(file_exists(harness.host().game_path(L"mods\\zelkor-better-pictavo\\game_places.txt")));
  every_feature(true, true, "18:05");
}

// The game table a host hands over names the moved build's cells; the
// files and the capture work through it as through the import table.
TEST_F(GameUpdate, AGameTableOfTheMovedBuildStillWins) {
  Options options = wine_tests::mod_options();
  use_game_build(options, GameBuild::Moved);
  options.game_table = true;
  load(options);
  harness.frames(3);
  EXPECT_EQ(containing(log(), "game: 11 of 11 Windows functions found through the game table").size(), 1u);
  EXPECT_EQ(containing(log(), ALL_ON).size(), 1u);
  EXPECT_TRUE(file_exists(harness.host().game_path(L"mods\\zelkor-better-pictavo\\game_places.txt")));
}

TEST_F(GameUpdate, ASecondStartReadsTheRememberedPlacesAndSearchesNothing) {
  Options options = wine_tests::mod_options();
  use_game_build(options, GameBuild::Moved);
  load(options);
  harness.frames(3);
  std::wstring file = harness.host().game_path(L"mods\\zelkor-better-pictavo\\game_places.txt");
  std::string remembered = read_file(file);
  ASSERT_NE(remembered.find("\nbuild 0x6b1f0a2c 0x0ac00000\n"), std::string::npos) << remembered;
  harness.host().take_debug_lines();
  ASSERT_TRUE(harness.reload()) << harness.error();
  harness.frames(2);
  std::vector<std::string> report = starting(wine_tests::messages(harness.host().debug_lines()), "game: ");
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), "game: 50 places: 0 found by their code in 0 ms (0 bytes searched), 50 remembered, 0 "
                           "gone; read from mods\\zelkor-better-pictavo\\game_places.txt");
  EXPECT_EQ(containing(report, "game: movie scene lookup found at +0x" +
                                   hex(harness.game().place(game::MOVIE_SCENE_EXISTS.offset)) + " (remembered)")
                .size(),
            1u);
  EXPECT_EQ(containing(report, ALL_ON).size(), 1u);
  EXPECT_EQ(read_file(file), remembered);
}

// [SECTION] The broken build ------------------------------------------------------------------
TEST_F(GameUpdate, OnABrokenBuildExactlyTheFeaturesWhosePlacesAreGoneAreOff) {
  begin(GameBuild::Broken);
  std::vector<std::string> report = starting(log(), "game: ");
  EXPECT_EQ(containing(report, " off: "),
            (std::vector<std::string>{
                "game: front-end sounds off: play front-end sound not found in this game build",
                "game: game pads off: game pad slots not found in this game build",
            }));
  EXPECT_EQ(containing(report, "; its calls answer 0"),
            (std::vector<std::string>{
                "game: native GET_CLOCK_MINUTES not found in this game build; its calls answer 0"}));
  EXPECT_EQ(containing(report, "game: on: "),
            (std::vector<std::string>{"game: on: notice box, game key state, player, entity handles, game "
                                      "language, menu movie, clean frame, player's controls, natives, player utilities"}));
  EXPECT_TRUE(std::regex_search(report.back(), std::regex(", 0 remembered, 2 gone; kept in ")));
  // No sound, no game pad, the minutes answer 0: everything else as before.
  every_feature(false, false, "18:00");
}

// [SECTION] From the command line ------------------------------------------------------------
TEST(GameUpdateScenario, TheHarnessPlaysEachBuildThroughItsOption) {
  struct Case {
    const wchar_t* option;
    std::string scenario;
    int exit_code;
  } cases[] = {
      {L"--game-build moved",
       "frames 3\n"
       "expect-log \"game: build 0x6b1f0a2c (image of 0xac00000 bytes) is not the supported build\"\n"
       "expect-log \"game: movie attach found at +0x36a12b0 (\"\n"
       "expect-log \"" + ALL_ON + "\"\n"
       "expect-no-log \" off: \"\n"
       "unload 0\n",
       EXIT_OK},
      {L"--game-build broken",
       "frames 3\n"
       "expect-log \"game: game pads off: game pad slots not found in this game build\"\n"
       "expect-log \"game: native GET_CLOCK_MINUTES not found in this game build\"\n"
       "unload 0\n",
       EXIT_OK},
      {L"--game-build supported",
       "frames 3\n"
       "expect-log \"" + SUPPORTED_BUILD_LINE + "\"\n"
       "expect-log \"" + ALL_ON + "\"\n"
       "expect-no-log \" off: \"\n"
       "unload 0\n",
       EXIT_OK},
      // The timestamp decides: the moved image under the supported one's
      // timestamp is checked where the supported build keeps its places
      // (without the memory query of its import cells nothing can be read
      // there), and nothing is searched.
      {L"--game-build moved --timestamp 0x6af783d4",
       "frames 3\n"
       "expect-log \"game: build 0x6af783d4 (no readable image header) is the supported build: its places are "
       "at their own offsets\"\n"
       "expect-log \"game: menu movie off: movie store at +0x7b2c4e0 cannot be read; movie scene lookup at "
       "+0x22a0140 cannot be read; \"\n"
       "expect-log \"game: on: nothing\"\n"
       "expect-log \" found at +0x\"\n",
       EXIT_EXPECT_FAILED},
      {L"--game-build sideways", "frames 1\n", EXIT_USAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.option));
    ProcessResult r = wine_tests::run_scenario_text(wine_tests::mod_dll(), c.scenario, c.option);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    // Only the last expectation of the case that fails one.
    if (c.exit_code == EXIT_EXPECT_FAILED) {
      EXPECT_NE(r.output.find("harness: done, 1 failed expectations"), std::string::npos) << r.output;
    }
  }
}
