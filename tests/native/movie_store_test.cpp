// Movies in the game's movie store over a fake store: the order of the
// steps and the text of each failure, the scene-id candidates and their
// names, the viewport of the largest view, the typed arguments and the
// three outcomes of a call.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fake_movie_store.h"

using namespace zelkor;
using zk_test::FakeMovieStore;

namespace {

const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};
// Refers to the static array, so the bytes outlive the load. The tests compare only their size.
MovieBytes movie() { return {BYTES, sizeof(BYTES)}; }

// Copies by length, as the text is not assumed to end in a NUL.
std::string why_of(const MovieLoad& load) { return std::string(load.why.data(), load.why.size()); }

}  // namespace

// Breaks one step per row in an otherwise working store. The rows follow the order of the steps,
// so the number of movies handed over changes from 0 to 1 at the row where the load itself fails.
TEST(MovieStoreLoad, EachStepFailsWithItsOwnText) {
  struct Case {
    const char* step;
    // Changes the fresh store before the load, so that exactly the named step fails.
    std::function<void(FakeMovieStore&)> make_fail;
    // Compared word for word. An answer from the scene step that isn't known, such as 7, counts as
    // a refusal and not as a success.
    const char* why;
    size_t loads;  // how far it got: movies handed to the loader
  };
  const Case cases[] = {
      {"store", [](FakeMovieStore& s) { s.found = false; }, "the movie store isn't where this build keeps it", 0},
      {"ui", [](FakeMovieStore& s) { s.ui = false; }, "the game's UI isn't up yet", 0},
      {"slots", [](FakeMovieStore& s) { s.slots = false; }, "the game's movie store is full", 0},
      {"views", [](FakeMovieStore& s) { s.views.clear(); },
       "the game has no movie view to take the UI size from yet", 0},
      {"loader", [](FakeMovieStore& s) { s.loader = false; }, "the game's movie loader isn't up yet", 0},
      {"load", [](FakeMovieStore& s) { s.load_ok = false; }, "the game couldn't load the movie", 1},
      {"slot", [](FakeMovieStore& s) { s.slot_ok = false; }, "the movie store had no free slot", 1},
      {"instance", [](FakeMovieStore& s) { s.instance_ok = false; }, "out of memory", 1},
      {"scene memory", [](FakeMovieStore& s) { s.scene_result = game::MOVIE_SCENE_NO_MEMORY; }, "out of memory", 1},
      {"scene refused", [](FakeMovieStore& s) { s.scene_result = game::MOVIE_SCENE_REFUSED; },
       "the game refused the scene", 1},
      {"scene odd answer", [](FakeMovieStore& s) { s.scene_result = 7; }, "the game refused the scene", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FakeMovieStore store;
    c.make_fail(store);
    // The slot is 0 and no scene is taken, so the choice of the scene id can't be what stops the
    // load.
    MovieLoad load = load_movie(store, "zelkor_menu", 0, movie());
    EXPECT_FALSE(load.handle);
    EXPECT_EQ(why_of(load), c.why);
    EXPECT_EQ(store.loaded_names.size(), c.loads);
    // Holds for the late failures too: a scene that was refused is not recorded as created.
    EXPECT_TRUE(store.created_scenes.empty());
  }
}

TEST(MovieStoreLoad, LoadsUnderTheNameAndTheFirstCandidateSizedLikeTheLargestView) {
  FakeMovieStore store;
  // The largest view is in the middle, so taking simply the first or the last one would fail the
  // test.
  store.views = {{1280, 720}, {2560, 1440}, {1920, 1080}};
  // The low 16 bits of 0x30001 are 1, which gives the scene id 0x5A4C4B52 + 1 = 0x5A4C4B53. The
  // count in the upper half plays no part.
  MovieLoad load = load_movie(store, "zelkor_menu", 0x30001, movie());
  ASSERT_TRUE(load.handle);
  EXPECT_EQ(load.handle->name, "zelkor_menu");
  EXPECT_EQ(load.handle->scene_id, 0x5A4C4B53u);
  // Loading doesn't attach the movie; that is the separate step of attach_movie.
  EXPECT_FALSE(load.handle->attached);
  EXPECT_EQ(store.loaded_names, std::vector<std::string>{"zelkor_menu"});
  EXPECT_EQ(store.loaded_sizes, std::vector<size_t>{sizeof(BYTES)});
  EXPECT_EQ(store.created_scenes, std::vector<u32>{0x5A4C4B53u});
  EXPECT_EQ(store.viewports, (std::vector<std::pair<u32, u32>>{{2560, 1440}}));
}

// The requested id is the link record's mod_slot (index | count << 16): the
// movie's name and scene id follow from it and from the scene ids the store
// already holds.
TEST(MovieStoreLoad, SlotValuesGiveTheseNamesAndSceneIds) {
  // The first candidate is 0x5A4C4B52 plus the low 16 bits of the slot, and each further one adds
  // 0x10000. For 0x32001 that is 0x5A4C4B52 + 0x2001 = 0x5A4C6B53.
  struct Case {
    const char* what;
    u32 slot;
    std::vector<u32> taken;    // scene ids the store holds already
    // The suffix is the number of the candidate: none for the first, then "_r1", "_r2". Name and
    // scene id move on together.
    const char* name;          // the name the movie is loaded under
    u32 scene_id;              // the scene it gets
    // The search stops at the first free id, so a later candidate that is taken is never asked
    // about.
    std::vector<u32> queries;  // the ids asked about, in order
  };
  const Case cases[] = {
      {"slot 0", 0, {}, "m", 0x5A4C4B52, {0x5A4C4B52}},
      {"index 0 of 1", 0x10000, {}, "m", 0x5A4C4B52, {0x5A4C4B52}},
      {"index 1 of 3", 0x30001, {}, "m", 0x5A4C4B53, {0x5A4C4B53}},
      {"only the low 16 bits count", 0x32001, {}, "m", 0x5A4C6B53, {0x5A4C6B53}},
      {"the largest index", 0xFFFF, {}, "m", 0x5A4D4B51, {0x5A4D4B51}},
      {"the first candidate taken", 0x30001, {0x5A4C4B53}, "m_r1", 0x5A4D4B53,
       {0x5A4C4B53, 0x5A4D4B53}},
      {"two taken", 0x30001, {0x5A4C4B53, 0x5A4D4B53}, "m_r2", 0x5A4E4B53,
       {0x5A4C4B53, 0x5A4D4B53, 0x5A4E4B53}},
      {"a later candidate taken", 0x30001, {0x5A4D4B53}, "m", 0x5A4C4B53, {0x5A4C4B53}},
      {"another slot's scene taken", 0x30001, {0x5A4C4B52}, "m", 0x5A4C4B53, {0x5A4C4B53}},
      {"the largest index, its first taken", 0xFFFF, {0x5A4D4B51}, "m_r1", 0x5A4E4B51,
       {0x5A4D4B51, 0x5A4E4B51}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMovieStore store;
    // Filled before the load, because the ids are checked while the movie is loaded.
    store.taken.insert(c.taken.begin(), c.taken.end());
    MovieLoad load = load_movie(store, "m", c.slot, movie());
    ASSERT_TRUE(load.handle);
    EXPECT_EQ(load.handle->name, c.name);
    EXPECT_EQ(load.handle->scene_id, c.scene_id);
    EXPECT_EQ(store.loaded_names, std::vector<std::string>{c.name});
    EXPECT_EQ(store.created_scenes, std::vector<u32>{c.scene_id});
    EXPECT_EQ(store.scene_queries, c.queries);
  }
}

// Every load on the same store takes the next free candidate (the scene of
// each earlier load stays in the store) until all sixty-four are taken.
TEST(MovieStoreLoad, EachLoadTakesTheNextCandidateUntilAllSixtyFourAreTaken) {
  struct Expected {
    u32 load;  // 0 for the first
    const char* name;
    u32 scene_id;
  };
  // Load 10 adds ten steps of 0x10000 to the first id: 0x5A4C4B57 + 0xA0000 = 0x5A564B57.
  const Expected expected[] = {
      {0, "m", 0x5A4C4B57},     {1, "m_r1", 0x5A4D4B57},   {2, "m_r2", 0x5A4E4B57},
      {10, "m_r10", 0x5A564B57}, {62, "m_r62", 0x5A8A4B57}, {63, "m_r63", 0x5A8B4B57},
  };
  FakeMovieStore store;
  std::vector<MovieHandle> handles;
  for (u32 n = 0; n < SCENE_CANDIDATES; ++n) {
    MovieLoad load = load_movie(store, "m", 5, movie());
    ASSERT_TRUE(load.handle) << n;
    // Marks the scene as held by the store; without this the next load would find the same
    // candidate free again.
    store.taken.insert(load.handle->scene_id);
    handles.push_back(*load.handle);
  }
  for (const Expected& e : expected) {
    EXPECT_EQ(handles[e.load].name, e.name);
    EXPECT_EQ(handles[e.load].scene_id, e.scene_id);
  }
  EXPECT_EQ(store.taken.size(), 64u) << "every load its own scene";

  // Forgets what the successful loads recorded, so the checks below see only the loads that are
  // refused.
  store.scene_queries.clear();
  store.loaded_names.clear();
  // The last argument replaces the text used when no candidate is free. Left out, as further down,
  // the general text is given.
  EXPECT_EQ(why_of(load_movie(store, "m", 5, movie(), "the menu scene already exists")),
            "the menu scene already exists");
  // All sixty-four candidates are asked about before the load gives up. That happens ahead of the
  // loader, so no movie is loaded in vain.
  EXPECT_EQ(store.scene_queries.size(), 64u);
  EXPECT_EQ(why_of(load_movie(store, "m", 5, movie())), "the movie's scene already exists");
  EXPECT_TRUE(store.loaded_names.empty());
}

TEST(MovieStoreLoad, SceneCandidatesOfASlotValue) {
  // Only the low 16 bits of the requested id count; each candidate is 65536
  // past the one before, and the last of the largest index stays below 2^32.
  struct Case {
    // For slot 0x1234 and k 63: 0x5A4C4B52 + 0x1234 = 0x5A4C5D86, plus 63 * 0x10000 gives
    // 0x5A8B5D86.
    u32 slot, k;
    u32 scene_id;
  } cases[] = {
      {0, 0, 0x5A4C4B52},      {0x32001, 0, 0x5A4C6B53}, {0xFFFF, 1, 0x5A4E4B51},
      {0x1234, 63, 0x5A8B5D86}, {0xFFFF, 42, 0x5A774B51}, {0xFFFF, 63, 0x5A8C4B51},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scene_candidate(c.slot, c.k), c.scene_id) << std::hex << c.slot << " " << c.k;
}

// A view counts if it can be read and both its sides are from 1 to 16384. Among those the area
// decides, not one long side: 1920 x 1080 beats 3000 x 300. On equal areas the earlier one stays.
TEST(MovieStoreLoad, TheLargestViewOfThoseThatCount) {
  struct Case {
    const char* what;
    std::vector<game::MovieViewObject> views;
    // One flag per view, by index; the rows that leave it empty have only readable views.
    std::vector<bool> readable;
    // Lets the store claim more views than it has, here 5 with one entry. The rest must be passed
    // over without spoiling the result.
    u32 reported;  // ~0: the number of views
    u32 width, height;  // 0: none counts
  };
  std::vector<game::MovieViewObject> many(300, {100, 100});
  // Index 255 is the last one examined and 256 the first left out. The bigger view sits just past
  // the limit, so a bound that is off by one would pick it.
  many[255] = {800, 600};
  many[256] = {4000, 4000};  // past the 256 examined
  const Case cases[] = {
      {"largest area wins", {{1000, 1000}, {1920, 1080}, {3000, 300}}, {}, ~0u, 1920, 1080},
      {"the first on a tie", {{1000, 2000}, {2000, 1000}}, {}, ~0u, 1000, 2000},
      {"zero sides do not count", {{0, 5000}, {5000, 0}, {640, 480}}, {}, ~0u, 640, 480},
      {"sides past 16384 do not count", {{16385, 10}, {10, 16385}, {16384, 16384}}, {}, ~0u, 16384, 16384},
      {"an unreadable entry does not count", {{4000, 4000}, {800, 600}}, {false, true}, ~0u, 800, 600},
      {"only the first 256 are examined", many, {}, ~0u, 800, 600},
      {"none that counts", {{0, 0}, {20000, 20000}}, {}, ~0u, 0, 0},
      {"a count past the entries reads nothing more", {{320, 200}}, {}, 5, 320, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMovieStore store;
    store.views = c.views;
    store.view_readable = c.readable;
    store.reported_view_count = c.reported;
    MovieLoad load = load_movie(store, "m", 0, movie());
    // A width of 0 marks the row where the load must fail; there is no viewport to check then.
    if (!c.width) {
      EXPECT_EQ(why_of(load), "the game has no movie view to take the UI size from yet");
      continue;
    }
    ASSERT_TRUE(load.handle) << why_of(load);
    EXPECT_EQ(store.viewports, (std::vector<std::pair<u32, u32>>{{c.width, c.height}}));
    // Bounds the reads themselves, not just the result, for the row with 300 views.
    EXPECT_LE(store.views_read, 256);
  }
}

TEST(MovieStoreLoad, ANameWithANulIsRefusedBeforeTheLoader) {
  FakeMovieStore store;
  // The length of 11 takes in the NUL and what follows it. Passed on as a C string the name would
  // end at "zelkor", so it is refused and not shortened.
  MovieLoad load = load_movie(store, Str("zelkor\0menu", 11), 0, movie());
  EXPECT_EQ(why_of(load), "bad movie name");
  EXPECT_TRUE(store.loaded_names.empty());
}

TEST(MovieStoreAttach, ReadyThenAttachedOnceWithEachFailureText) {
  struct Case {
    const char* what;
    // What the store answers when asked whether the movie is ready; result is what the attach
    // itself returns. A "not ready" before the attach is NotReady, while the same answer from the
    // attach is Failed with a text.
    bool ready;
    u32 result;
    MovieAttach want;
    const char* why;
  };
  const Case cases[] = {
      {"attached", true, game::MOVIE_ATTACHED, MovieAttach::Attached, ""},
      {"not ready: nothing attached yet", false, game::MOVIE_ATTACHED, MovieAttach::NotReady, ""},
      {"ready, then not ready at the attach", true, game::MOVIE_ATTACH_NOT_READY, MovieAttach::Failed,
       "the movie isn't ready yet"},
      {"out of memory", true, game::MOVIE_ATTACH_NO_MEMORY, MovieAttach::Failed, "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMovieStore store;
    store.ready = c.ready;
    store.attach_result = c.result;
    MovieLoad load = load_movie(store, "m", 0, movie());
    ASSERT_TRUE(load.handle);
    // Starts out empty and must stay so unless the attach fails.
    Str why;
    EXPECT_EQ(attach_movie(store, *load.handle, why), c.want);
    EXPECT_EQ(std::string(why.data(), why.size()), c.why);
    EXPECT_EQ(load.handle->attached, c.want == MovieAttach::Attached);
    // The store is asked to attach only once the movie is ready.
    EXPECT_EQ(store.attaches, c.ready ? 1 : 0);
    if (c.want == MovieAttach::Attached) {
      // The handle is already marked as attached, so a repeated call reports success without going
      // to the store again.
      EXPECT_EQ(attach_movie(store, *load.handle, why), MovieAttach::Attached);
      EXPECT_EQ(store.attaches, 1) << "attached once";
    }
  }
}

TEST(MovieStoreCall, TypedArgumentsArriveAsTheyWereGivenWithNulsRemoved) {
  FakeMovieStore store;
  MovieLoad load = load_movie(store, "m", 0, movie());
  ASSERT_TRUE(load.handle);
  MovieArgs args;
  // The length of 4 brings in both NULs, one in the middle and one at the end; 'ab' arrives. The
  // arguments keep the order in which they are chained.
  args.text(Str("a\0b\0", 4)).null().i32_value(-1).u32_value(0xFFFFFFFF).double_value(1.5).bool_value(true)
      .bool_value(false).text("");
  EXPECT_EQ(args.size(), 8u);
  EXPECT_EQ(call_movie(store, *load.handle, "zelkor_set", args), MovieCall::Done);
  ASSERT_EQ(store.calls.size(), 1u);
  // The function name is given without a path; "root." is put in front of it.
  EXPECT_EQ(store.calls[0].path, "root.zelkor_set");
  EXPECT_EQ(store.calls[0].instance, FakeMovieStore::INSTANCE);
  EXPECT_EQ(store.calls[0].text(), "zelkor_set('ab', null, -1, 4294967295u, 1.5d, true, false, '')");
  // Index 2 is the -1. It is not sign-extended to 64 bits, so the upper half stays zero.
  EXPECT_EQ(store.calls[0].args[2].bits, 0xFFFFFFFFull) << "an i32 fills the low half only";
}

TEST(MovieStoreCall, TheThreeOutcomes) {
  struct Case {
    u32 result;
    MovieCall want;
  };
  // An answer outside the three known ones, here 9, counts as Failed.
  const Case cases[] = {{game::MOVIE_CALL_DONE, MovieCall::Done},
                        {game::MOVIE_CALL_NOT_READY, MovieCall::NotReady},
                        {game::MOVIE_CALL_FAILED, MovieCall::Failed},
                        {9, MovieCall::Failed}};
  for (const Case& c : cases) {
    FakeMovieStore store;
    store.call_result = c.result;
    MovieLoad load = load_movie(store, "m", 0, movie());
    ASSERT_TRUE(load.handle);
    EXPECT_EQ(call_movie(store, *load.handle, "zelkor_hide", MovieArgs()), c.want) << c.result;
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].text(), "zelkor_hide()");
  }
  FakeMovieStore store;
  MovieLoad load = load_movie(store, "m", 0, movie());
  // The length of 10 keeps the NUL in the name. Cut off at the NUL, the call would go to a
  // different function, "zelkor".
  EXPECT_EQ(call_movie(store, *load.handle, Str("zelkor\0set", 10), MovieArgs()), MovieCall::Failed);
  EXPECT_TRUE(store.calls.empty()) << "a function name with a NUL is never handed over";
}

TEST(MovieStoreRemove, TakesTheSceneOutOnce) {
  FakeMovieStore store;
  MovieLoad load = load_movie(store, "m", 0, movie());
  ASSERT_TRUE(load.handle);
  MovieHandle handle = *load.handle;
  remove_movie(store, handle);
  // Removing through the same handle again must do nothing: the store sees one removal, with the
  // id the load got for slot 0.
  remove_movie(store, handle);
  EXPECT_EQ(store.removed, std::vector<u32>{0x5A4C4B52u});
}
