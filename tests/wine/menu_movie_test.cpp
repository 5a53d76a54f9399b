// The menu movie with the real DLL under Wine, over the harness's movie
// store: what the test mod's menu sends to the movie as it is opened, walked
// and closed, the movie's name and scene, every failure of the store's
// steps, and not-ready answers. The root calls of the walk are kept as JSON
// (movie-player/recorded_calls.json beside wine_tests.exe) with those of the
// search and tab tests, for the player test, which plays them into the real
// movie.
#include <cstdio>

#include "tests/wine/wine_support.h"

using namespace zk_harness;
using wine_tests::keep_for_player;

namespace {

constexpr u8 F6_KEY = 0x75;
constexpr u32 SCENE_BASE = 0x5A4C4B52;
// One row per line, its fields split by tabs: kind, label, value. `0` is a switch that is off (`1`
// when on), `a` an action and `s` a row that opens a page. The backslashes are doubled because
// `movie_call_text` prints tabs and line ends as escapes.
const char* const ROOT_ROWS = "'0\\tSound\\t\\na\\tSay hello\\t\\ns\\tOptions\\t\\ns\\tFind\\t\\na\\tClose\\t'";

// The text of a `zelkor_set` call for the test mod's first page. `rows` brings its own quotes,
// `counter` gets them here. The null stands where a search page has its typed text. For example
// ("2/5", ROOT_ROWS, 1) is the second of five rows selected: the counter is from 1, the selection
// from 0.
std::string root_set(const char* counter, const char* rows, int selected) {
  return std::string("zelkor_set('Testmod', null, '") + counter + "', " + rows + ", " + std::to_string(selected) +
         ", '', 'Search:', 'No matches')";
}

class MenuMovie : public testing::Test {
 protected:
  // Keys are sent to the whole system, so one left down by an earlier test would reach this menu
  // too. TearDown lets them go again for the next test.
  void SetUp() override { release_test_keys(); }
  // A failed test first prints the log and the root calls, since most checks here only compare
  // lists.
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
      for (const MovieRootCall& c : harness.game().movie_calls()) std::printf("  call %s\n", movie_call_text(c).c_str());
    }
    release_test_keys();
    window.close();
  }

  // `settings` is put after the `[keys]` table, so it must open a table of its own, as in
  // "[mod]\ntab_row = true\n". An ASSERT that fails in here leaves only this method; the test
  // itself goes on.
  void load(u32 mod_slot = 0, const std::string& settings = "") {
    Options o;
    o.dll = exe_dir() + L"\\zelkor_testmod.dll";
    o.embedded_config = "[keys]\nmenu = \"F6\"\n" + settings;
    o.mod_slot = mod_slot;
    ASSERT_TRUE(harness.load(o)) << harness.error();
    ASSERT_TRUE(window.open(640, 480));
    harness.game().set_notice_box(true);
    harness.frames(3);
  }
  // Runs 6 frames in all, so the menu has normally acted on the key by the time this returns.
  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(2);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce
  }
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const MovieRootCall& c : harness.game().movie_calls()) out.push_back(movie_call_text(c));
    return out;
  }
  // Takes off a leading `zelkor: ` (8 characters) and keeps what then begins with `menu`. The log
  // is read, not taken, so the lines of earlier openings in the same load stay in the result and
  // the counts in the tests add up.
  std::vector<std::string> menu_lines() const {
    std::vector<std::string> found;
    for (const std::string& line : harness.host().debug_lines()) {
      std::string text = line.rfind("zelkor: ", 0) == 0 ? line.substr(8) : line;
      if (text.rfind("menu", 0) == 0) found.push_back(text);
    }
    return found;
  }
  // The movie file beside the tests, to compare with the bytes that the DLL hands to the store
  // from inside itself.
  static std::string built_movie() {
    return read_file(exe_dir() + L"\\movie\\menu_movie.gfx");
  }

  Harness harness;
  GameWindow window;
};

}  // namespace

TEST_F(MenuMovie, OpenWalkToggleAndCloseSendOneCallPerChange) {
  load();
  press(F6_KEY);
  std::vector<MovieLoadRecord> loads = harness.game().movie_loads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, "zelkor_menu");
  EXPECT_EQ(loads[0].scene_id, SCENE_BASE);
  EXPECT_EQ(loads[0].header_problem, "");
  EXPECT_EQ(std::string(loads[0].bytes.begin(), loads[0].bytes.end()), built_movie()) << "the embedded movie, whole";
  EXPECT_EQ(loads[0].width, 1920u);
  EXPECT_EQ(loads[0].height, 1080u);
  EXPECT_EQ(calls(), std::vector<std::string>{root_set("1/5", ROOT_ROWS, 0)});
  harness.frames(10);
  EXPECT_EQ(calls().size(), 1u) << "nothing changed, nothing sent";

  // Four moves and one Enter. Each must give exactly one call with the whole page in it, so with
  // the opening and the hide there are 7 calls. The walk ends on row 0 again, so Enter turns Sound
  // on and only the `0` at the start of the rows becomes `1`.
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_UP);
  press(VK_UP);
  press(VK_RETURN);  // Sound on
  harness.frames(5);
  press(VK_ESCAPE);
  harness.frames(10);
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         root_set("1/5", ROOT_ROWS, 0),
                         root_set("2/5", ROOT_ROWS, 1),
                         root_set("3/5", ROOT_ROWS, 2),
                         root_set("2/5", ROOT_ROWS, 1),
                         root_set("1/5", ROOT_ROWS, 0),
                         root_set("1/5", "'1\\tSound\\t\\na\\tSay hello\\t\\ns\\tOptions\\t\\ns\\tFind\\t\\na\\tClose\\t'", 0),
                         "zelkor_hide()",
                     }));
  for (const MovieRootCall& c : harness.game().movie_calls()) {
    EXPECT_EQ(c.movie, "zelkor_menu");
    EXPECT_EQ(c.outcome, "done");
  }
  std::vector<std::string> lines = menu_lines();
  // Guards the iterators below, which reach up to `begin() + 5`. The first menu line is left out
  // of the comparison.
  ASSERT_GE(lines.size(), 5u);
  // The page line names only the first four rows, so Close, the fifth, is missing from it.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
            (std::vector<std::string>{"menu: movie loaded", "menu: on screen", "menu: shown",
                                      "menu: page \"Testmod\" [en]: Sound | Say hello | Options | Find"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("menu: shown")), 1);

  // Opened again: the same movie, shown again, its page line again.
  press(F6_KEY);
  EXPECT_EQ(harness.game().movie_loads().size(), 1u);
  // The switch stays on over closing and opening: the rows start with `1`.
  EXPECT_EQ(calls().back(), root_set("1/5", "'1\\tSound\\t\\na\\tSay hello\\t\\ns\\tOptions\\t\\ns\\tFind\\t\\na\\tClose\\t'", 0));
  lines = menu_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("menu: shown")), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("menu: movie loaded")), 1);

  // Kept before the unload, while the walk's calls are complete: opening, moves, toggle, hide and
  // the second opening.
  keep_for_player(harness.game().movie_calls());

  // At unload the scene leaves the store.
  EXPECT_EQ(harness.game().movie_scenes(), std::vector<u32>{SCENE_BASE});
  harness.host().unload();
  EXPECT_TRUE(harness.game().movie_scenes().empty());
}

TEST_F(MenuMovie, ASearchPageWithoutMatchesSendsAnEmptyRowsText) {
  load();
  press(F6_KEY);
  // Three times down from Sound (0): Say hello, Options, Find (3).
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RETURN);  // Find
  press('Z');
  press('Z');
  harness.frames(3);
  std::vector<std::string> sent = calls();
  ASSERT_FALSE(sent.empty());
  // Nothing matches `zz`: the counter is 0/0, the rows are an empty text and not null, and the
  // selection is -1 because there is no row to select.
  EXPECT_EQ(sent.back(), "zelkor_set('Find', 'zz', '0/0', '', -1, '', 'Search:', 'No matches')");
  // Looked for anywhere in the list, since typing has sent further calls after it. The counter's
  // 13 is the whole list's length, while the rows text holds only those on screen, so the two must
  // not be derived from each other.
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      "zelkor_set('Find', '', '1/13', 'a\\tApple\\t\\na\\tApricot\\t\\na\\tBanana\\t\\na\\tCherry\\t"
                      "\\na\\tGrape\\t\\na\\tLemon\\t\\na\\tLime\\t\\na\\tMango\\t\\na\\tMelon\\t\\na\\tOrange\\t', 0, '', "
                      "'Search:', 'No matches')"),
            sent.end())
      << "13 fruits, 10 sent";
  std::vector<std::string> lines = menu_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "menu: page \"Find\" [en]: Apple | Apricot | Banana | Cherry"),
            lines.end());
  keep_for_player(harness.game().movie_calls());
}

TEST_F(MenuMovie, TheSearchTextsAndThePageLineFollowTheFrameworkLanguage) {
  load(0, "[zelkor]\nlanguage = de_DE.UTF-8\n");
  press(F6_KEY);
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_DOWN);
  press(VK_RETURN);  // Find
  press('Z');
  harness.frames(3);
  std::vector<std::string> sent = calls();
  ASSERT_FALSE(sent.empty());
  // Only the framework's own texts are in German. The title `Find` is the test mod's and stays as
  // the mod wrote it.
  EXPECT_EQ(sent.back(), "zelkor_set('Find', 'z', '0/0', '', -1, '', 'Suche:', 'Keine Treffer')");
  std::vector<std::string> lines = menu_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "menu: page \"Testmod\" [de]: Sound | Say hello | Options | Find"),
            lines.end());
}

TEST_F(MenuMovie, TabsInALabelAndValueArriveAsSpaces) {
  // Adds a sixth row, so the counter below is 1/6.
  load(0, "[mod]\ntab_row = true\n");
  press(F6_KEY);
  ASSERT_EQ(calls().size(), 1u);
  keep_for_player(harness.game().movie_calls());
  // A tab splits the fields of a row and a line end splits the rows, so a tab inside a label or
  // value would shift everything after it. The last row must still have just three fields: `a`,
  // `Tab here` and `a b`.
  EXPECT_EQ(calls()[0],
            "zelkor_set('Testmod', null, '1/6', '0\\tSound\\t\\na\\tSay hello\\t\\ns\\tOptions\\t\\ns\\tFind\\t"
            "\\na\\tClose\\t\\na\\tTab here\\ta b', 0, '', 'Search:', 'No matches')");
}

TEST_F(MenuMovie, TheNameAndSceneOfTheSecondOfThreeMods) {
  // The upper half holds the number of mods (3), the lower half this mod's index (1). The index
  // alone gives the name's `_1` and the scene's + 1; with index 0 the name has no suffix.
  const u32 slot = 3 * 65536 + 1;
  load(slot);
  press(F6_KEY);
  ASSERT_EQ(harness.game().movie_loads().size(), 1u);
  EXPECT_EQ(harness.game().movie_loads()[0].name, "zelkor_menu_1");
  EXPECT_EQ(harness.game().movie_loads()[0].scene_id, SCENE_BASE + 1);
}

TEST_F(MenuMovie, ATakenFirstSceneGivesTheSecondWithR1) {
  load();
  // Taken after the load and before the opening, because the scene is chosen only when the movie
  // is loaded.
  harness.game().take_movie_scene(SCENE_BASE);
  press(F6_KEY);
  ASSERT_EQ(harness.game().movie_loads().size(), 1u);
  EXPECT_EQ(harness.game().movie_loads()[0].name, "zelkor_menu_r1");
  // The next try is 65536 further on, out of reach of the scenes at SCENE_BASE plus a mod's index.
  EXPECT_EQ(harness.game().movie_loads()[0].scene_id, SCENE_BASE + 65536);
  ASSERT_FALSE(harness.game().movie_calls().empty());
  EXPECT_EQ(harness.game().movie_calls()[0].movie, "zelkor_menu_r1");
  // A reload (same game) finds its own scene gone with the unload: the same name again.
  ASSERT_TRUE(harness.reload()) << harness.error();
  harness.frames(3);
  press(F6_KEY);
  // The store's records last over the reload, so this is the second load of the same game. The
  // taken scene is still taken, which is why `r1` comes again and not the plain name.
  ASSERT_EQ(harness.game().movie_loads().size(), 2u);
  EXPECT_EQ(harness.game().movie_loads()[1].name, "zelkor_menu_r1");
}

TEST_F(MenuMovie, EachFailureOfTheStoreClosesTheMenuForTheRestOfTheLoad) {
  struct Case {
    MovieStep step;
    MovieAnswer answer;
    const char* why;
  };
  // Failures that won't pass by themselves. NotReady from Attach belongs here although the same
  // answer from Ready or Call is retried: the step decides, not the answer. Several steps share
  // `out of memory`, so that trace alone doesn't name the case.
  const Case cases[] = {
      {MovieStep::Store, MovieAnswer::Fail, "the movie store isn't where this build keeps it"},
      {MovieStep::Slots, MovieAnswer::Fail, "the game's movie store is full"},
      {MovieStep::Load, MovieAnswer::Fail, "the game couldn't load the movie"},
      {MovieStep::Slot, MovieAnswer::Fail, "the movie store had no free slot"},
      {MovieStep::Instance, MovieAnswer::Fail, "out of memory"},
      {MovieStep::Scene, MovieAnswer::Fail, "the game refused the scene"},
      {MovieStep::Scene, MovieAnswer::NoMemory, "out of memory"},
      {MovieStep::Attach, MovieAnswer::NotReady, "the movie isn't ready yet"},
      {MovieStep::Attach, MovieAnswer::NoMemory, "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The same harness is loaded anew for each case; the unload and the window's closing at the
    // loop's end make room for it.
    load();
    ASSERT_TRUE(harness.game().set_movie_answer(c.step, c.answer));
    press(F6_KEY);
    harness.frames(3);
    std::vector<std::string> lines = menu_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("menu: can't be shown: ") + c.why), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "menu: closed"), lines.end());
    EXPECT_TRUE(harness.game().movie_calls().empty());
    // Every step well again: the menu still does not open in this load.
    harness.game().set_movie_answer(c.step, MovieAnswer::Ok);
    press(F6_KEY);
    lines = menu_lines();
    // The second press gets only this line, which points back to the first one for the reason. The
    // store is not asked again until the mod is loaded anew.
    EXPECT_EQ(lines.back(), "menu: not opened, it can't be shown (see the earlier `menu:` line)");
    std::vector<std::string> notices = harness.game().notice_texts();
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Zelkor: the menu can't be shown in this game build"),
              notices.end());
    EXPECT_TRUE(harness.game().movie_calls().empty());
    harness.host().unload();
    window.close();
  }
}

// Opened while the game is still starting, the store says only that a part of
// it is not up yet: the menu closes with that line and the notice, and the
// next opening, once the game is up, loads the movie and shows the menu.
TEST_F(MenuMovie, EachPassingConditionClosesThisOpeningAndTheNextOneShowsTheMenu) {
  // `not_up` takes one part of the game away after the load, `up` puts it back within the same
  // load.
  struct Case {
    const char* why;
    void (*not_up)(Harness&);
    void (*up)(Harness&);
  };
  const Case cases[] = {
      {"the game's UI isn't up yet", [](Harness& h) { h.game().set_movie_answer(MovieStep::Ui, MovieAnswer::Fail); },
       [](Harness& h) { h.game().set_movie_answer(MovieStep::Ui, MovieAnswer::Ok); }},
      {"the game has no movie view to take the UI size from yet", [](Harness& h) { h.game().clear_movie_views(); },
       [](Harness& h) { h.game().add_movie_view(1920, 1080); }},
      {"the game's movie loader isn't up yet",
       [](Harness& h) { h.game().set_movie_answer(MovieStep::Loader, MovieAnswer::Fail); },
       [](Harness& h) { h.game().set_movie_answer(MovieStep::Loader, MovieAnswer::Ok); }},
  };
  const std::string notice = "Zelkor: the menu isn't ready yet; try again in a moment";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    load();
    c.not_up(harness);
    press(F6_KEY);
    harness.frames(3);
    std::vector<std::string> lines = menu_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("menu: can't be shown: ") + c.why), lines.end());
    EXPECT_EQ(lines.back(), "menu: closed");
    std::vector<std::string> notices = harness.game().notice_texts();
    // Exactly one, so each load must begin with no notices from the case before. The second
    // opening then makes it two.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), notice), 1);
    EXPECT_TRUE(harness.game().movie_loads().empty());
    EXPECT_TRUE(harness.game().movie_calls().empty());

    // Still not up: the next opening tries again and closes the same way.
    press(F6_KEY);
    harness.frames(3);
    notices = harness.game().notice_texts();
    EXPECT_EQ(std::count(notices.begin(), notices.end(), notice), 2);

    c.up(harness);
    press(F6_KEY);
    harness.frames(3);
    ASSERT_EQ(harness.game().movie_loads().size(), 1u);
    // The two failed openings must leave nothing waiting: one load and one call, both from the
    // third opening.
    ASSERT_EQ(harness.game().movie_calls().size(), 1u);
    EXPECT_EQ(movie_call_text(harness.game().movie_calls()[0]), root_set("1/5", ROOT_ROWS, 0));
    lines = menu_lines();
    // Only the last four lines, as the two failed openings have left theirs before them.
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"menu: movie loaded", "menu: on screen", "menu: shown",
                                              "menu: page \"Testmod\" [en]: Sound | Say hello | Options | Find"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("menu: not opened, it can't be shown (see the earlier `menu:` line)")), 0);
    harness.host().unload();
    window.close();
  }
}

TEST_F(MenuMovie, AFunctionPlaceThatDiffersIsAFailureToo) {
  load();
  std::vector<std::string> lines;
  // One flipped bit in the function's code, after the load has run its frames: the code is
  // compared when the menu is first shown, and a difference must stop it before anything is
  // called.
  harness.game().base()[zelkor::game::MOVIE_ATTACH.offset + 7] ^= 0x20;  // another build's code
  press(F6_KEY);
  lines = menu_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "menu: can't be shown: the movie store isn't where this build keeps it"),
            lines.end());
  // The place is written out as a number here, so it has to be changed together with
  // `MOVIE_ATTACH`.
  EXPECT_TRUE(harness.host().debug_contains("game: movie attach at +0x22a12b0 does not match this game build; menu movie off"));
  EXPECT_TRUE(harness.game().movie_loads().empty());
}

TEST_F(MenuMovie, NotReadyAnswersAreRetriedSilently) {
  load();
  // The movie loads but doesn't say it is ready: no root call may be made, and the menu stays open
  // and waits without a line.
  harness.game().set_movie_answer(MovieStep::Ready, MovieAnswer::NotReady);
  press(F6_KEY);
  harness.frames(20);
  EXPECT_TRUE(harness.game().movie_calls().empty());
  std::vector<std::string> lines = menu_lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), std::vector<std::string>{"menu: movie loaded"});

  harness.game().set_movie_answer(MovieStep::Ready, MovieAnswer::Ok);
  // The second kind of waiting: the movie is ready, but the call itself answers `not ready`. These
  // tries do reach the store and are counted.
  harness.game().set_movie_answer(MovieStep::Call, MovieAnswer::NotReady);
  harness.frames(5);
  size_t tries = harness.game().movie_calls().size();
  // At least 4 in 5 frames, which leaves one frame for the step from waiting to calling.
  EXPECT_GE(tries, 4u) << "tried every frame";
  for (const MovieRootCall& c : harness.game().movie_calls()) EXPECT_EQ(c.outcome, "not ready");

  harness.game().set_movie_answer(MovieStep::Call, MovieAnswer::Ok);
  harness.frames(5);
  // One more call and no others in 5 frames: the first that is taken ends the tries.
  EXPECT_EQ(harness.game().movie_calls().size(), tries + 1);
  EXPECT_EQ(harness.game().movie_calls().back().outcome, "done");
  lines = menu_lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"menu: movie loaded", "menu: on screen", "menu: shown",
                                      "menu: page \"Testmod\" [en]: Sound | Say hello | Options | Find"}));
}

TEST_F(MenuMovie, ARefusedUpdateIsLoggedOnceAndTheNextChangeIsSent) {
  load();
  harness.game().set_movie_answer(MovieStep::Call, MovieAnswer::Fail);
  press(F6_KEY);
  harness.frames(5);
  // Unlike `not ready`, a refusal is final for this update: 5 more frames don't send it again.
  EXPECT_EQ(harness.game().movie_calls().size(), 1u);
  std::vector<std::string> lines = menu_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("menu: the movie didn't take the update")), 1);
  harness.game().set_movie_answer(MovieStep::Call, MovieAnswer::Ok);
  // The move changes the page, and that makes a new update to send; the refusal doesn't close the
  // menu.
  press(VK_DOWN);
  EXPECT_EQ(harness.game().movie_calls().size(), 2u);
  EXPECT_EQ(harness.game().movie_calls().back().outcome, "done");
}

TEST_F(MenuMovie, ThePhotoModsMenuLoadsTheMovieOnceWithItsMainPage) {
  Options o = wine_tests::mod_options();
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.frames(3);
  // The menu is opened by its action's name, so this test needs neither a window nor a key.
  ASSERT_EQ(harness.host().queue_action("menu"), 0);
  harness.frames(5);
  EXPECT_FALSE(harness.host().debug_contains("menu: can't open"));
  std::vector<MovieLoadRecord> loads = harness.game().movie_loads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, "zelkor_menu");
  ASSERT_FALSE(harness.game().movie_calls().empty());
  EXPECT_EQ(harness.game().movie_calls()[0].function, "zelkor_set");
  EXPECT_EQ(harness.game().movie_calls()[0].args[0].text, "Photo/Screenshot");
  // The main page has ten rows; adding or removing one changes this number.
  EXPECT_EQ(harness.game().movie_calls()[0].args[2].text, "1/10");
}
