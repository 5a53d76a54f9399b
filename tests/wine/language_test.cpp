// Languages under the harness with the test mod: the start-up's language
// line for a few `zelkor.language` values, the texts inside the DLL, and the
// game-language switch against the fake game's language table and settings
// (switched, already running, not offered by the edition, not a game
// language, settings never idle, no table, game code that differs).
#include <algorithm>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

using wine_tests::messages;

std::wstring testmod_dll() { return exe_dir() + L"\\zelkor_testmod.dll"; }

// `rfind(prefix, 0) == 0` can match only at position 0, so a line that merely contains the prefix
// further on is left out. The order is kept, and the tests compare the result as a whole list.
std::vector<std::string> starting_with(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// The shared tail of the lines that give the switch up for good. The case where the language isn't
// in the game's table has no such tail.
const std::string IGNORED = "; `zelkor.game_language` ignored";

class Languages : public testing::Test {
 protected:
  // One try of the switch per frame: frames of 500 ms.
  void load(const std::string& embedded) {
    Options o;
    o.dll = testmod_dll();
    o.embedded_config = embedded;
    o.frame_ms = 500;
    ASSERT_TRUE(harness.load(o)) << harness.error();
  }
  // Takes the lines from the host instead of only reading them, so keep the result if a test needs
  // it twice.
  std::vector<std::string> language_lines() {
    return starting_with(messages(harness.host().take_debug_lines()), "language: ");
  }

  Harness harness;
};

}  // namespace

TEST_F(Languages, StartUpLineNamesTheLanguageAndTheMenus) {
  struct Case {
    const char* setting;
    const char* line;
  };
  // The settings go into the TOML without quotes. `ja` is a known language without menu texts, so
  // its menus fall back to English. `pt_PT.UTF-8` shows a locale name taken apart: the encoding is
  // dropped and the region ends at the one Portuguese there is, pt-BR.
  const Case cases[] = {
      {"de", "[     0.000] language: German (de), menus in German\r\n"},
      {"ja", "[     0.000] language: Japanese (ja), menus in English\r\n"},
      {"pt_PT.UTF-8", "[     0.000] language: Portuguese (Brazil) (pt-BR), menus in Portuguese (Brazil)\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // Each case loads into a Harness of its own; the fixture's `harness` is never loaded in this
    // test.
    Harness h;
    Options o;
    o.dll = testmod_dll();
    ASSERT_TRUE(h.load(o)) << h.error();
    // Written after the load but before the first frame, which is when the DLL reads it: the log
    // line looked for below says `zelkor.toml read`. It also says 0 embedded bytes, because no
    // `embedded_config` is set here.
    wine_tests::write_text(h.host().game_path(L"zelkor.toml"), std::string("[zelkor]\nlanguage = ") + c.setting + "\n");
    h.frame();
    std::string log = read_file(h.host().game_path(L"zelkor.log"));
    // Third line, right after the config line.
    size_t config = log.find("config: embedded 0 bytes, zelkor.toml read\r\n");
    ASSERT_NE(config, std::string::npos) << log;
    // `find` starts at the config line and so stops at that line's own end; + 2 steps over the
    // `\r\n`. The expected text carries its own `\r\n`, so comparing just its length still proves
    // that the line ends there.
    size_t next = log.find("\r\n", config) + 2;
    EXPECT_EQ(log.substr(next, std::string(c.line).size()), c.line) << log;
  }
}

TEST_F(Languages, EveryTranslationIsInsideTheDll) {
  std::string dll = read_file(testmod_dll());
  ASSERT_FALSE(dll.empty());
  for (const char* line : {"search = \"Search:\"", "search = \"Suche:\"", "search = \"Rechercher\\u00A0:\"",
                           "search = \"\xD0\x9F\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA:\"",  // Поиск:
                           "search = \"T\xC3\xACm ki\xE1\xBA\xBFm:\""})               // Tìm kiếm:
    EXPECT_NE(dll.find(line), std::string::npos) << line;
}

TEST_F(Languages, GameLanguageSwitchOutcomes) {
  struct Case {
    const char* name;
    const char* wanted;
    // A plain function pointer: the lambdas can't capture and get the case's Harness as their
    // argument. An ASSERT in one of them leaves only the lambda, and the case runs on.
    void (*script)(Harness&);
    int frames;
    std::vector<std::string> lines;
    const char* game_runs_in;
    u32 applies;
  };
  // The frame counts follow the limits on tries. The busy settings give up at the 600th try, which
  // is frame 601 because the first frame is the start-up, so 605 is just past it. With 5 frames
  // the same busy game has given no line yet, hence the empty list. 125 frames are enough for the
  // missing table.
  const Case cases[] = {
      {"switched", "de", [](Harness&) {}, 5, {"language: switching to German (de)"}, "de", 1},
      {"by the English name", "Japanese", [](Harness&) {}, 5, {"language: switching to Japanese (ja)"}, "ja", 1},
      {"already running", "en", [](Harness&) {}, 5, {"language: the game runs in English (en)"}, "en", 0},
      {"not offered by the edition", "pl",
       [](Harness& h) { ASSERT_TRUE(h.game().set_game_language_offered("pl", false)); }, 5,
       {"language: switching to Polish (pl), which this edition doesn't offer by itself"}, "pl", 1},
      {"busy at first", "fr", [](Harness& h) { h.game().set_game_settings_busy(true); }, 5, {}, "en", 0},
      {"not a game language", "xx", [](Harness& h) { ASSERT_TRUE(h.game().set_game_languages({"en", "fr", "de"})); }, 5,
       {"language: `xx` is not one of the game's languages (English, French, German)"}, "en", 0},
      {"never idle", "de", [](Harness& h) { h.game().set_game_settings_busy(true); }, 605,
       {"language: the game's settings stayed busy" + IGNORED}, "en", 0},
      {"no table", "de", [](Harness& h) { h.game().set_game_language_table(false); }, 125,
       {"language: the game's language table did not show up (another game build?)" + IGNORED}, "en", 0},
      {"game code differs", "de", [](Harness& h) { h.game().set_language_code_differs(true); }, 125,
       {"language: game code differs from the measured build; language switching stays off",
        "language: the game's language table did not show up (another game build?)" + IGNORED},
       "en", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    Options o;
    o.dll = testmod_dll();
    o.frame_ms = 500;
    o.embedded_config = std::string("[zelkor]\ngame_language = ") + c.wanted + "\n";
    ASSERT_TRUE(h.load(o)) << h.error();
    // After the load and before the first frame, so that the first try already meets the changed
    // game.
    c.script(h);
    h.frames(c.frames);
    EXPECT_EQ(starting_with(messages(h.host().take_debug_lines()), "language: "), c.lines);
    EXPECT_EQ(h.game().game_language(), c.game_runs_in);
    // Counts how often the language was really applied. It tells `already running` and the
    // refusals (0) from a switch (1), which the language alone wouldn't do when the game stays in
    // English.
    EXPECT_EQ(h.game().game_language_applies(), c.applies);
  }
}

TEST_F(Languages, BusySettingsAreRetriedUntilIdle) {
  load("[zelkor]\ngame_language = fr\n");
  harness.game().set_game_settings_busy(true);
  harness.frames(10);
  // Waiting is silent: a line for each busy try would fill the log.
  EXPECT_EQ(language_lines(), std::vector<std::string>{});
  harness.game().set_game_settings_busy(false);
  // One frame is enough, as each frame makes a try and the first idle one switches.
  harness.frame();
  EXPECT_EQ(language_lines(), std::vector<std::string>{"language: switching to French (fr)"});
  EXPECT_EQ(harness.game().game_language(), "fr");
  harness.frames(10);  // settled: no more tries
  EXPECT_EQ(harness.game().game_language_applies(), 1u);
}

TEST_F(Languages, The600thBusyTryStopsTheSwitch) {
  load("[zelkor]\ngame_language = fr\n");
  harness.game().set_game_settings_busy(true);
  harness.frame();  // the start-up
  harness.frames(599);  // one try each
  // 1 + 599 = 600 frames so far, but only 599 tries, so still no line; the next frame makes the
  // 600th and gives up.
  EXPECT_EQ(language_lines(), std::vector<std::string>{});
  harness.frame();
  EXPECT_EQ(language_lines(), std::vector<std::string>{"language: the game's settings stayed busy" + IGNORED});
  harness.game().set_game_settings_busy(false);
  harness.frames(5);  // stopped: idle settings change nothing now
  EXPECT_EQ(harness.game().game_language_applies(), 0u);
  EXPECT_EQ(harness.game().game_language(), "en");
}

TEST_F(Languages, ScenarioLinesDriveTheGamesLanguage) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps the files of two test runs at the same time apart.
  std::wstring stem = std::wstring(temp) + L"zk-language-" + std::to_wstring(GetCurrentProcessId());
  std::wstring scenario = stem + L"-scenario.txt", config = stem + L"-config.toml";
  wine_tests::write_text(config, "[zelkor]\ngame_language = pl\n");
  // The three game lines come before the first `frames`, so the DLL never sees the game idle or
  // `pl` offered. English is expected while busy, then a single idle frame must do the switch.
  wine_tests::write_text(scenario,
                         "game-languages set en,de,fr,pl\n"
                         "game-language-offered pl off\n"
                         "game-settings busy\n"
                         "frames 3\n"
                         "expect-game-language en\n"
                         "game-settings idle\n"
                         "frames 1\n"
                         "expect-log \"language: switching to Polish (pl), which this edition doesn't offer by "
                         "itself\"\n"
                         "expect-game-language pl\n");
  ProcessResult r = run_process(wine_tests::harness_exe(), L"--dll \"" + testmod_dll() +
                                                               L"\" --frame-ms 500 --config \"" + config +
                                                               L"\" --scenario \"" + scenario + L"\"");
  // Deleted before the first ASSERT, which would leave the test and the files behind.
  DeleteFileW(scenario.c_str());
  DeleteFileW(config.c_str());
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, EXIT_OK) << r.output;
  EXPECT_NE(r.output.find("done, 0 failed expectations"), std::string::npos) << r.output;
}
