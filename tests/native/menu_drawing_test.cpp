// The menu movie's per-frame update over a fake movie store: loading on the
// first page, attaching, one zelkor_set per change and none while nothing
// changes, zelkor_hide once on closing, not-ready answers retried silently,
// failures that close the menu for good, and every log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor/menu/menu_drawing.h"

using namespace zelkor;
using runtime_test::take_log;
using zk_test::FakeMovieStore;
using Lines = std::vector<std::string>;

namespace {

// The slot seam is a plain function address, so a test sets its answer through this global.
// Fixture's constructor resets it to 0, so any other slot must be assigned after the Fixture is
// built.
u32 g_slot = 0;
u32 test_slot() { return g_slot; }
Str test_language() { return "ru"; }
Str test_text(Str key) {
  if (key == "menu.search") return "Search:";
  if (key == "menu.no_matches") return "No matches";
  return key;
}

const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};

// Member order matters: the seams are built over store, so store is declared first. The destructor
// body runs before any member goes, so the release still finds a live store and host.
struct Fixture {
  FakeMovieStore store;
  MenuMovieSeams drawing{store, {BYTES, sizeof(BYTES)}, &test_slot, &test_language, &test_text};
  MenuHost host;

  Fixture() {
    fake_host::install();
    g_slot = 0;
    take_log();
  }
  // Also runs where no movie was loaded and where the test has already released it, so
  // release_menu_movie has to accept a host with nothing left to release.
  ~Fixture() { release_menu_movie(drawing, host); }

  void frame() { draw_menu(drawing, host); }
  // Gives the calls as text, with a tab or line break inside an argument written as a backslash
  // and a letter. That is why the expectations double the backslash.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& c : store.calls) out.push_back(c.text());
    return out;
  }
};

MenuPage page_of(Str title, std::initializer_list<MenuRow> rows) {
  Vec<MenuRow> list;
  for (const MenuRow& r : rows) list.push(r);
  return MenuPage::make(7, title, static_cast<Vec<MenuRow>&&>(list));
}

// The fifth row tells two outputs apart: it must be in the movie call but not in the log line,
// which stops after four labels.
MenuPage sample() {
  return page_of("Photo/Screenshot", {MenuRow::toggle("Sound", false), MenuRow::button("Take screenshot").set_value("Pause"),
                                      MenuRow::sub_page("Pictavo").set_description("The feed"),
                                      MenuRow::button("Fourth"), MenuRow::button("Fifth")});
}

}  // namespace

// The call carries title, search text or null, position, rows, selected row, description and two
// fixed texts. In the rows argument a line is kind, label and value with tabs between them, so
// "Fourth", which has no value, still ends in a tab.
TEST(MenuDrawing, TheFirstPageLoadsAttachesAndSetsTheMovieWithTheLogLines) {
  Fixture f;
  f.frame();
  EXPECT_TRUE(f.store.loaded_names.empty()) << "no page, no movie";
  push_page(f.host.stack, sample());
  f.frame();
  EXPECT_EQ(f.store.loaded_names, Lines{"zelkor_menu"});
  EXPECT_EQ(f.calls(), Lines{"zelkor_set('Photo/Screenshot', null, '1/5', '0\\tSound\\t\\na\\tTake screenshot\\tPause\\n"
                             "s\\tPictavo\\t\\na\\tFourth\\t\\na\\tFifth\\t', 0, '', 'Search:', 'No matches')"});
  EXPECT_EQ(take_log(), (Lines{"menu: movie loaded", "menu: on screen", "menu: shown",
                               "menu: page \"Photo/Screenshot\" [ru]: Sound | Take screenshot | Pictavo | Fourth"}));
}

TEST(MenuDrawing, NothingIsSentWhileNothingChangesAndEachChangeIsOneCall) {
  Fixture f;
  push_page(f.host.stack, sample());
  f.frame();
  take_log();
  for (int i = 0; i < 5; ++i) f.frame();
  EXPECT_EQ(f.store.calls.size(), 1u);
  // Moving inside the window: a new call each time, with the new window position.
  f.host.stack.back().selected = 1;
  f.frame();
  f.host.stack.back().selected = 2;
  f.frame();
  f.frame();
  ASSERT_EQ(f.store.calls.size(), 3u);
  // The selection goes out in two counts: selected 1 is '2/5' as a position, counted from one, and
  // 1 as the row inside the window, counted from zero.
  EXPECT_NE(f.calls()[1].find("'2/5', "), std::string::npos) << f.calls()[1];
  EXPECT_NE(f.calls()[1].find("', 1, ''"), std::string::npos) << f.calls()[1];
  EXPECT_NE(f.calls()[2].find("', 2, 'The feed', "), std::string::npos) << f.calls()[2];
  // Toggling: "1" in place of "0" in that row's line.
  f.host.stack.back().rows[0].kind = MenuRowKind::toggle(true);
  f.frame();
  ASSERT_EQ(f.store.calls.size(), 4u);
  EXPECT_NE(f.calls()[3].find("'1\\tSound\\t\\na"), std::string::npos) << f.calls()[3];
  EXPECT_TRUE(take_log().empty()) << "same title: no page line";
}

// Hiding keeps the movie but forgets what was shown, so an identical page is sent and logged again
// on reopening. The calls go from 1 to 2 to 3 while the load count stays at 1.
TEST(MenuDrawing, ClosingHidesOnceAndTheMovieIsKeptForTheNextOpening) {
  Fixture f;
  push_page(f.host.stack, sample());
  f.frame();
  f.host.stack.clear();
  for (int i = 0; i < 4; ++i) f.frame();
  EXPECT_EQ(f.calls().back(), "zelkor_hide()");
  EXPECT_EQ(f.store.calls.size(), 2u);
  take_log();
  push_page(f.host.stack, sample());
  f.frame();
  EXPECT_EQ(f.store.loaded_names.size(), 1u) << "reused";
  EXPECT_EQ(f.store.calls.size(), 3u);
  EXPECT_EQ(take_log(), (Lines{"menu: shown", "menu: page \"Photo/Screenshot\" [ru]: Sound | Take screenshot | Pictavo | Fourth"}));
}

// With no rows there is nothing to mark, so -1 goes out; 0 would name a first row.
TEST(MenuDrawing, AnEmptyPageSendsPositionZeroAndSelectedMinusOne) {
  Fixture f;
  MenuPage page = page_of("Find", {});
  page.with_search("zz");
  push_page(f.host.stack, static_cast<MenuPage&&>(page));
  f.frame();
  EXPECT_EQ(f.calls(), Lines{"zelkor_set('Find', 'zz', '0/0', '', -1, '', 'Search:', 'No matches')"});
  EXPECT_EQ(take_log().back(), "menu: page \"Find\" [ru]: ");
}

TEST(MenuDrawing, ALabelsTabArrivesAsASpaceAndNulsAreDropped) {
  Fixture f;
  // The explicit length 6 carries the title past its NUL, where a plain C string would end after
  // "T". Tabs and line breaks separate fields and rows in the call, so one left in a label would
  // split it.
  push_page(f.host.stack, page_of(Str("T\0itle", 6), {MenuRow::button("a\tb\nc\rd").set_value("v\tw")}));
  f.frame();
  EXPECT_EQ(f.calls(), Lines{"zelkor_set('Title', null, '1/1', 'a\\ta b c d\\tv w', 0, '', 'Search:', 'No matches')"});
}

// The window holds ten rows. With row 4321 selected, the first row sent is 4321 - 9 = 4312 and the
// selection goes out as 9, its place in the window, while the position still counts the full page.
TEST(MenuDrawing, OnlyTheWindowsTenRowsAreSentFromALongPage) {
  Fixture f;
  Vec<MenuRow> rows;
  for (int i = 0; i < 5000; ++i) rows.push(MenuRow::button(std::to_string(i).c_str()));
  MenuPage page = MenuPage::make(1, "Long", static_cast<Vec<MenuRow>&&>(rows));
  page.selected = 4321;
  keep_selection_visible(page);
  push_page(f.host.stack, static_cast<MenuPage&&>(page));
  f.frame();
  ASSERT_EQ(f.store.calls.size(), 1u);
  std::string expected = "zelkor_set('Long', null, '4322/5000', '";
  for (int i = 4312; i <= 4321; ++i) expected += std::string(i > 4312 ? "\\n" : "") + "a\\t" + std::to_string(i) + "\\t";
  expected += "', 9, '', 'Search:', 'No matches')";
  EXPECT_EQ(f.calls()[0], expected);
}

TEST(MenuDrawing, NotReadyAnswersAreRetriedSilently) {
  Fixture f;
  f.store.ready = false;
  push_page(f.host.stack, sample());
  f.frame();
  f.frame();
  EXPECT_TRUE(f.store.calls.empty());
  EXPECT_EQ(take_log(), Lines{"menu: movie loaded"});
  f.store.ready = true;
  f.store.call_result = game::MOVIE_CALL_NOT_READY;
  f.frame();
  f.frame();
  // The fake records a call even when it answers not ready, so two waiting frames make 2. The next
  // call is accepted and makes 3, and the last frame adds none because the content now counts as
  // shown.
  EXPECT_EQ(f.store.calls.size(), 2u) << "the call is tried again every frame";
  EXPECT_EQ(take_log(), Lines{"menu: on screen"});
  f.store.call_result = game::MOVIE_CALL_DONE;
  f.frame();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 3u);
  EXPECT_EQ(f.store.attaches, 1);
  EXPECT_EQ(take_log().front(), "menu: shown");
}

// What counts as shown is the last content the movie accepted, not the last one tried. Row 0 is
// accepted, row 1 is tried twice in vain, and going back to row 0 matches the accepted content, so
// the waiting update is dropped.
TEST(MenuDrawing, AChangeBackToWhatIsShownWhileTheMovieWasNotReadySendsNothing) {
  Fixture f;
  push_page(f.host.stack, sample());
  f.frame();
  f.store.call_result = game::MOVIE_CALL_NOT_READY;
  f.host.stack.back().selected = 1;
  f.frame();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 3u) << "tried again while not ready";
  f.host.stack.back().selected = 0;  // what the movie shows already
  f.frame();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 3u);
  f.store.call_result = game::MOVIE_CALL_DONE;
  f.host.stack.back().selected = 2;
  f.frame();
  f.frame();
  ASSERT_EQ(f.store.calls.size(), 4u);
  EXPECT_NE(f.calls()[3].find("'3/5'"), std::string::npos) << f.calls()[3];
}

TEST(MenuDrawing, AMenuClosedBeforeItsMovieWasAttachedSendsNothing) {
  Fixture f;
  f.store.ready = false;
  push_page(f.host.stack, sample());
  f.frame();
  f.host.stack.clear();
  for (int i = 0; i < 5; ++i) f.frame();
  EXPECT_TRUE(f.store.calls.empty()) << "no hide for a movie that never showed";
  EXPECT_EQ(take_log(), Lines{"menu: movie loaded"});
  // Opened again once the game has it ready: attached and shown as usual.
  f.store.ready = true;
  push_page(f.host.stack, sample());
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 1u);
  EXPECT_EQ(take_log().front(), "menu: on screen");
}

// Unlike a not-ready answer, a refusal makes the content count as dealt with, so the same page
// isn't sent frame after frame. A new selection is enough to try again, and the menu stays open.
TEST(MenuDrawing, AnUpdateTheMovieRefusesIsLoggedAndNotRetriedUntilTheContentChanges) {
  Fixture f;
  f.store.call_result = game::MOVIE_CALL_FAILED;
  push_page(f.host.stack, sample());
  f.frame();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 1u);
  EXPECT_EQ(take_log(), (Lines{"menu: movie loaded", "menu: on screen", "menu: the movie didn't take the update"}));
  f.store.call_result = game::MOVIE_CALL_DONE;
  f.host.stack.back().selected = 1;
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 2u);
  EXPECT_FALSE(f.host.cannot_be_shown);
}

// These failures set cannot_be_shown on the host, and later openings don't even ask for a load. A
// not-ready answer from the attach itself belongs here too, unlike store.ready being false, which
// is waited out.
TEST(MenuDrawing, LoadAndAttachFailuresCloseTheMenuForGood) {
  struct Case {
    const char* what;
    void (*make_fail)(FakeMovieStore&);
    const char* line;
  };
  const Case cases[] = {
      {"store", [](FakeMovieStore& s) { s.found = false; }, "menu: can't be shown: the movie store isn't where this build keeps it"},
      {"slots", [](FakeMovieStore& s) { s.slots = false; }, "menu: can't be shown: the game's movie store is full"},
      {"load", [](FakeMovieStore& s) { s.load_ok = false; }, "menu: can't be shown: the game couldn't load the movie"},
      {"slot", [](FakeMovieStore& s) { s.slot_ok = false; }, "menu: can't be shown: the movie store had no free slot"},
      {"instance", [](FakeMovieStore& s) { s.instance_ok = false; }, "menu: can't be shown: out of memory"},
      {"scene", [](FakeMovieStore& s) { s.scene_result = game::MOVIE_SCENE_REFUSED; },
       "menu: can't be shown: the game refused the scene"},
      {"all scenes taken",
       [](FakeMovieStore& s) {
         // Slot and host index are 0 here, so the request id is 0 as well. Taking the whole range
         // of candidates for that id leaves no scene to fall back on.
         for (u32 k = 0; k < SCENE_CANDIDATES; ++k) s.taken.insert(scene_candidate(0, k));
       },
       "menu: can't be shown: the menu scene already exists"},
      {"attach not ready", [](FakeMovieStore& s) { s.attach_result = game::MOVIE_ATTACH_NOT_READY; },
       "menu: can't be shown: the movie isn't ready yet"},
      {"attach memory", [](FakeMovieStore& s) { s.attach_result = game::MOVIE_ATTACH_NO_MEMORY; },
       "menu: can't be shown: out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.make_fail(f.store);
    push_page(f.host.stack, sample());
    f.frame();
    Lines log = take_log();
    ASSERT_FALSE(log.empty());
    // Compares the last line alone, because a failure at a later stage comes after lines of
    // earlier stages, such as the load line.
    EXPECT_EQ(log.back(), c.line);
    EXPECT_TRUE(f.host.cannot_be_shown);
    EXPECT_TRUE(f.host.stack.empty()) << "the menu closed";
    EXPECT_TRUE(f.store.calls.empty());
    // Never again in this load, whatever the store says now.
    f.store = FakeMovieStore();
    push_page(f.host.stack, sample());
    f.frame();
    f.frame();
    EXPECT_TRUE(f.store.loaded_names.empty());
    EXPECT_TRUE(f.store.calls.empty());
    EXPECT_TRUE(take_log().empty());
  }
}

// Asked before the game is far enough along, the store says only that a part
// of it is not up yet: the menu closes with its line (the host's frame tells
// the player), nothing of the movie is made, and the next opening loads the
// movie as usual.
TEST(MenuDrawing, APartOfTheGameNotUpYetClosesThisOpeningAndTheNextOneLoads) {
  struct Case {
    const char* what;
    void (*make_fail)(FakeMovieStore&);
    const char* line;
  };
  const Case cases[] = {
      {"ui", [](FakeMovieStore& s) { s.ui = false; }, "menu: can't be shown: the game's UI isn't up yet"},
      {"views", [](FakeMovieStore& s) { s.views.clear(); },
       "menu: can't be shown: the game has no movie view to take the UI size from yet"},
      {"loader", [](FakeMovieStore& s) { s.loader = false; }, "menu: can't be shown: the game's movie loader isn't up yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.make_fail(f.store);
    push_page(f.host.stack, sample());
    f.frame();
    EXPECT_EQ(take_log(), Lines{c.line});
    EXPECT_TRUE(f.host.stack.empty()) << "the menu closed";
    // The flags are the reverse of a final failure: this one asks for the player to be told, while
    // cannot_be_shown stays false and so lets the next opening try again.
    EXPECT_TRUE(f.host.not_ready_to_tell);
    EXPECT_FALSE(f.host.cannot_be_shown);
    EXPECT_TRUE(f.store.loaded_names.empty());
    EXPECT_TRUE(f.store.calls.empty());
    // Closed: nothing more this time.
    f.host.not_ready_to_tell = false;
    f.frame();
    EXPECT_TRUE(take_log().empty());
    // Opened again once the game is up: loaded, attached and shown.
    f.store = FakeMovieStore();
    push_page(f.host.stack, sample());
    f.frame();
    EXPECT_EQ(f.store.loaded_names, Lines{"zelkor_menu"});
    ASSERT_EQ(f.store.calls.size(), 1u);
    EXPECT_EQ(f.calls()[0].rfind("zelkor_set('Photo/Screenshot', ", 0), 0u) << f.calls()[0];
    EXPECT_EQ(take_log(), (Lines{"menu: movie loaded", "menu: on screen", "menu: shown",
                                 "menu: page \"Photo/Screenshot\" [ru]: Sound | Take screenshot | Pictavo | Fourth"}));
    EXPECT_FALSE(f.host.not_ready_to_tell);
  }
}

// The name takes the slot's low 16 bits once the high half is 2 or more: 3 * 65536 + 1 gives _1,
// while 0x1FFFF has a high half of 1 and gives no suffix. A host index other than 0 adds _m and
// its number. The id is the slot plus 8192 per host, so host 1 on that slot asks for 204801.
TEST(MenuDrawing, TheMoviesNameAndSceneComeFromTheModSlotAndTheHost) {
  // Host 9 asks for 7 * 8192 = 57344 while its name keeps the 9. An eighth step would be 65536 and
  // change the high half of the id.
  struct Case {
    u32 slot;
    u32 host;
    const char* name;
    u32 request;
  };
  const Case cases[] = {
      {0, 0, "zelkor_menu", 0},
      {0x10000, 0, "zelkor_menu", 0x10000},           // one mod loaded, counted
      {0x1FFFF, 0, "zelkor_menu", 0x1FFFF},
      {3 * 65536 + 1, 0, "zelkor_menu_1", 3 * 65536 + 1},
      {3 * 65536 + 1, 1, "zelkor_menu_1_m1", 3 * 65536 + 1 + 8192},
      {2 * 65536 + 0, 3, "zelkor_menu_0_m3", 2 * 65536 + 3 * 8192},
      {0, 9, "zelkor_menu_m9", 7 * 8192},              // the id step stops at 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menu_movie_name(c.slot, c.host), c.name);
    EXPECT_EQ(menu_request_id(c.slot, c.host), c.request);
    Fixture f;
    g_slot = c.slot;
    f.host.index = c.host;
    push_page(f.host.stack, sample());
    f.frame();
    EXPECT_EQ(f.store.loaded_names, Lines{c.name});
    EXPECT_EQ(f.store.created_scenes, std::vector<u32>{scene_candidate(c.request, 0)});
  }
  // The image movie's name takes the whole slot value and its id lies 256 above the slot, so
  // neither equals the menu movie's for the same slot.
  EXPECT_EQ(image_movie_name(3 * 65536 + 1), "zelkor_images_196609");
  EXPECT_EQ(image_request_id(3 * 65536 + 1), 3u * 65536 + 1 + 256);
}

TEST(MenuDrawing, ReleasingTakesTheSceneOut) {
  Fixture f;
  push_page(f.host.stack, sample());
  f.frame();
  release_menu_movie(f.drawing, f.host);
  // Comparing the two lists catches a scene left behind as well as one removed twice.
  EXPECT_EQ(f.store.removed, f.store.created_scenes);
  EXPECT_EQ(f.host.movie, nullptr);
}
