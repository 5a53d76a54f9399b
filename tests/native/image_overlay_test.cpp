// The image overlay: the grid a picture gets and its reduction by averaging,
// the record of the movie's text, the set of shown pictures with its limits,
// and the drawing over a fake movie store (loading on the first picture, one
// zelkor_images call per change, the failure lines, the removal at unload).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor/menu/image_drawing.h"

using namespace zelkor;
using runtime_test::take_log;
using zk_test::FakeMovieStore;
using Lines = std::vector<std::string>;

namespace {

// A picture of one colour, three bytes a cell in R, G, B order. It checks no limits, so tests can
// also build pictures that are too large.
ImagePicture solid(u32 columns, u32 rows, u8 r, u8 g, u8 b) {
  ImagePicture p;
  p.columns = columns;
  p.rows = rows;
  for (u32 i = 0; i < columns * rows; ++i) {
    p.rgb.push(r);
    p.rgb.push(g);
    p.rgb.push(b);
  }
  return p;
}

const ImagePlace BESIDE_MENU{780, 72, 640, 360};

}  // namespace

// [SECTION] Grids and reduction
TEST(ImagePicture, TheGridKeepsSmallPicturesAndShrinksLargeOnesInProportion) {
  // 128 x 72, 96 x 96 and 256 x 36 each come to 9216 cells. 200 x 100 becomes 135 x 68 = 9180,
  // since 136 x 68 = 9248 would be over that. Long thin pictures meet the limit of 256 on a side
  // instead, and their short side stays at least 1: 100000 x 1 gives 256 x 1, not 256 x 0.
  struct Case {
    u32 width, height, columns, rows;
  };
  const Case cases[] = {
      {0, 5, 0, 0},         {5, 0, 0, 0},          {1, 1, 1, 1},       {2, 2, 2, 2},
      {128, 72, 128, 72},   {1280, 720, 128, 72},  {640, 360, 128, 72}, {720, 1280, 72, 128},
      {96, 96, 96, 96},     {97, 97, 96, 96},      {200, 100, 135, 68}, {256, 36, 256, 36},
      {100000, 1, 256, 1},  {1, 100000, 1, 256},   {300, 2, 256, 2},
  };
  for (const Case& c : cases) {
    ImageGrid g = image_grid(c.width, c.height);
    EXPECT_EQ(g.columns, c.columns) << c.width << "x" << c.height;
    EXPECT_EQ(g.rows, c.rows) << c.width << "x" << c.height;
    EXPECT_LE(g.columns * g.rows, IMAGE_MAX_CELLS);
  }
}

// A 256 x 144 picture of 2 x 2 blocks, each block's four pixels 0, 10, 20
// and 31 apart from its base colour: the 128 x 72 grid holds each block's
// average (rounded), whatever the order and direction of the source rows.
TEST(ImagePicture, EachPixelIsTheAverageOfTheBlockItCoversInEveryPixelOrder) {
  const u32 W = 256, H = 144;
  const u8 step[2][2] = {{0, 10}, {20, 31}};
  // k is the channel in R, G, B order: red grows with the block's column, green with its row, blue
  // stays at 100. For x = 7, y = 3, k = 0 the base is 3 and the step 31, giving 34. The largest
  // value is 127 + 31 = 158, so the cast to u8 loses nothing.
  auto colour = [&](u32 x, u32 y, u32 k) {
    u32 base = k == 0 ? (x / 2) : k == 1 ? (y / 2) : 100;
    return u8(base + step[y % 2][x % 2]);
  };
  std::vector<u8> rgb, bgr_bottom_up, bgrx;
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 0; x < W; ++x) {
      for (u32 k = 0; k < 3; ++k) rgb.push_back(colour(x, y, k));
      // 2 - k writes the channels as B, G, R.
      for (u32 k = 0; k < 3; ++k) bgrx.push_back(colour(x, y, 2 - k));
      // The fourth byte is higher than any colour here, so taking it for a channel would shift the
      // averages.
      bgrx.push_back(0xEE);
    }
  // Rows go in from the last to the first. y is unsigned, so the test comes before the decrement
  // and the loop ends after row 0.
  for (u32 y = H; y-- > 0;)
    for (u32 x = 0; x < W; ++x)
      for (u32 k = 0; k < 3; ++k) bgr_bottom_up.push_back(colour(x, y, 2 - k));

  // The bottom-up view points at the last row in memory, which is the picture's top row, and its
  // negative stride walks back from there. The three views therefore describe the same picture and
  // must reduce to the same cells.
  const PixelsView views[] = {
      {rgb.data(), W, H, i64(W) * 3, PixelOrder::Rgb},
      {bgr_bottom_up.data() + (H - 1) * W * 3, W, H, -i64(W) * 3, PixelOrder::Bgr},
      {bgrx.data(), W, H, i64(W) * 4, PixelOrder::Bgrx},
  };
  for (const PixelsView& v : views) {
    ImagePicture p = picture_of(v);
    ASSERT_EQ(p.columns, 128u);
    ASSERT_EQ(p.rows, 72u);
    ASSERT_TRUE(p.fits());
    // The samples include the first and last row and column, where a block reaching past the edge
    // would show.
    for (u32 y : {0u, 1u, 40u, 71u})
      for (u32 x : {0u, 3u, 100u, 127u}) {
        const u8* px = &p.rgb[(y * 128 + x) * 3];
        EXPECT_EQ(px[0], x + 15) << x << "," << y;  // (0 + 10 + 20 + 31) / 4 = 15.25
        EXPECT_EQ(px[1], y + 15) << x << "," << y;
        EXPECT_EQ(px[2], 115) << x << "," << y;
      }
  }
}

TEST(ImagePicture, APictureThatFitsIsCopiedAsItIsAndNoPixelsGiveNothing) {
  const u8 two[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12};  // two rows of two, 8 bytes apart
  // Each row has 6 bytes of pixels in a stride of 8, so the two zeros between the rows must not
  // reach the copy.
  ImagePicture p = picture_of({two, 2, 2, 8, PixelOrder::Rgb});
  EXPECT_EQ(p.columns, 2u);
  EXPECT_EQ(std::vector<u8>(p.rgb.begin(), p.rgb.end()), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_TRUE(picture_of({nullptr, 4, 4, 12, PixelOrder::Rgb}).empty());
  EXPECT_TRUE(picture_of({two, 0, 2, 6, PixelOrder::Rgb}).empty());
}

// [SECTION] The movie's text
TEST(ImagePicture, ARecordIsTheSixNumbersAndSixHexDigitsAPixel) {
  ImagePicture p = solid(2, 1, 0xFF, 0, 0);
  p.rgb[3] = 0x00;
  p.rgb[4] = 0xA0;
  p.rgb[5] = 0x0F;
  String text;
  append_image_record(text, {-5, 10, 300, 150}, p);
  EXPECT_EQ(std::string(text.c_str()), "-5 10 300 150 2 1 FF000000A00F");
  // The second record is appended to the first. The newline goes in between, so a single record
  // has none at either end.
  append_image_record(text, {0, 0, 1, 1}, solid(1, 1, 1, 2, 3));
  EXPECT_EQ(std::string(text.c_str()), "-5 10 300 150 2 1 FF000000A00F\n0 0 1 1 1 1 010203");
}

// [SECTION] The set of pictures
TEST(ImageOverlay, PicturesAreShownInOrderReplacedInPlaceAndHidden) {
  ImageOverlay o;
  ASSERT_TRUE(o.show(7, BESIDE_MENU, solid(1, 1, 1, 1, 1)).is_ok());
  ASSERT_TRUE(o.show(3, {0, 0, 10, 10}, solid(1, 1, 2, 2, 2)).is_ok());
  // Id 7 keeps its first place although it is shown again last. The order is that of first
  // showing, not of the ids, as 7 stands before 3.
  ASSERT_TRUE(o.show(7, {1, 1, 10, 10}, solid(1, 1, 9, 9, 9)).is_ok());
  String text;
  o.write_text(text);
  EXPECT_EQ(std::string(text.c_str()), "1 1 10 10 1 1 090909\n0 0 10 10 1 1 020202");
  EXPECT_TRUE(o.shows(3));
  o.hide(7);
  // The same String is used again: write_text() replaces what it held, where append_image_record()
  // adds to it.
  o.write_text(text);
  EXPECT_EQ(std::string(text.c_str()), "0 0 10 10 1 1 020202");
  o.hide_all();
  o.write_text(text);
  EXPECT_EQ(std::string(text.c_str()), "");
  EXPECT_FALSE(o.shows(3));
}

TEST(ImageOverlay, OnlyAChangeMovesTheGeneration) {
  ImageOverlay o;
  u64 g = o.generation();
  o.hide(1);
  o.hide_all();
  EXPECT_EQ(o.generation(), g) << "nothing was shown";
  ASSERT_TRUE(o.show(1, BESIDE_MENU, solid(4, 4, 1, 2, 3)).is_ok());
  g = o.generation();
  // This is a new picture object with equal bytes, so sameness is judged by content.
  ASSERT_TRUE(o.show(1, BESIDE_MENU, solid(4, 4, 1, 2, 3)).is_ok());
  EXPECT_EQ(o.generation(), g) << "the same picture at the same place";
  ASSERT_TRUE(o.show(1, BESIDE_MENU, solid(4, 4, 1, 2, 4)).is_ok());
  EXPECT_NE(o.generation(), g);
  g = o.generation();
  // The picture is the same and the place differs by one in y, which is enough to count as a
  // change.
  ASSERT_TRUE(o.show(1, {780, 73, 640, 360}, solid(4, 4, 1, 2, 4)).is_ok());
  EXPECT_NE(o.generation(), g);
}

TEST(ImageOverlay, PlacesPicturesAndAFifthPictureOutsideTheLimitsAreRefused) {
  ImageOverlay o;
  ImagePicture wrong_size = solid(2, 2, 0, 0, 0);
  // 2 x 2 cells need 12 bytes, and the pop leaves 11.
  wrong_size.rgb.pop();
  // 97 x 96 is 9312 cells with both sides within 256, so the cell count alone refuses it. The next
  // one has just 257 cells and fails by its width.
  ImagePicture too_many = solid(97, 96, 0, 0, 0);
  ImagePicture too_wide = solid(257, 1, 0, 0, 0);
  const ImagePicture pictures[] = {ImagePicture(), wrong_size, too_many, too_wide};
  for (const ImagePicture& p : pictures) EXPECT_FALSE(o.show(1, BESIDE_MENU, p).is_ok());
  // No width, a negative height, then a position or size one step past 10000 in each direction
  // tried.
  const ImagePlace places[] = {{0, 0, 0, 10}, {0, 0, 10, -1}, {10001, 0, 10, 10}, {0, -10001, 10, 10},
                               {0, 0, 10001, 10}};
  for (const ImagePlace& place : places) EXPECT_FALSE(o.show(1, place, solid(1, 1, 0, 0, 0)).is_ok());
  // The refusals above left nothing behind, so this is the first picture shown. Ids 2 to 4 fill
  // the remaining places and id 5 finds none.
  EXPECT_TRUE(o.show(1, {-10000, 10000, 10000, 1}, solid(256, 36, 0, 0, 0)).is_ok()) << "at the limits";
  for (u32 id = 2; id <= 4; ++id) EXPECT_TRUE(o.show(id, BESIDE_MENU, solid(1, 1, 0, 0, 0)).is_ok());
  EXPECT_FALSE(o.show(5, BESIDE_MENU, solid(1, 1, 0, 0, 0)).is_ok());
  EXPECT_TRUE(o.show(4, BESIDE_MENU, solid(1, 1, 5, 0, 0)).is_ok()) << "a shown id is replaced";
  EXPECT_EQ(o.count(), 4u);
}

// [SECTION] Drawing
namespace {

// The seam takes a plain function, which can't carry a value of its own, so the slot lives in a
// global that Fixture sets before each test.
u32 g_slot = 0;
u32 test_slot() { return g_slot; }
const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};

// The overlay holds what should be seen, the drawing brings the movie up to date with it on each
// frame(), and the store records what was asked of it. store is declared before drawing, which is
// built on it, and so outlives it.
struct Fixture {
  FakeMovieStore store;
  ImageDrawing drawing{ImageMovieSeams{store, {BYTES, sizeof(BYTES)}, &test_slot}, ImageMovie()};
  ImageOverlay overlay;

  Fixture() {
    fake_host::install();
    // The slot is 196609, the number in the movie's name below. The scene is picked from the
    // candidates of slot + 256.
    g_slot = 3 * 65536 + 1;
    take_log();
  }
  ~Fixture() {
    // The movie is removed while the store still exists; the members are destroyed after this
    // body.
    remove_images(drawing);
    take_log();  // nothing of one test reaches the next one's log
  }
  void frame() { draw_images(drawing, overlay); }
  Lines calls() const {
    Lines out;
    for (const auto& c : store.calls) out.push_back(c.text());
    return out;
  }
  // A failed ASSERT leaves this helper but not the test that called it.
  void show_red() { ASSERT_TRUE(overlay.show(1, {780, 72, 640, 360}, solid(1, 1, 0xFF, 0, 0)).is_ok()); }
};

}  // namespace

TEST(ImageDrawing, TheFirstPictureLoadsTheImagesMovieAndEachChangeIsOneCall) {
  Fixture f;
  f.frame();
  EXPECT_TRUE(f.store.loaded_names.empty()) << "nothing to show, no movie";
  f.show_red();
  f.frame();
  EXPECT_EQ(f.store.loaded_names, Lines{"zelkor_images_196609"});
  EXPECT_EQ(f.store.created_scenes, std::vector<u32>{scene_candidate(3 * 65536 + 1 + 256, 0)});
  EXPECT_EQ(f.calls(), Lines{"zelkor_images('780 72 640 360 1 1 FF0000')"});
  EXPECT_EQ(take_log(), (Lines{"images: movie loaded", "images: on screen"}));
  for (int i = 0; i < 5; ++i) f.frame();
  // Showing the same red picture again isn't a change, so the frame after it sends nothing.
  f.show_red();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 1u) << "nothing changed, nothing sent";

  ASSERT_TRUE(f.overlay.show(2, {0, 0, 2, 2}, solid(1, 1, 0, 0, 0xFF)).is_ok());
  f.frame();
  f.overlay.hide_all();
  f.frame();
  // The emptied overlay is sent once as '', and the second frame adds no call.
  f.frame();
  EXPECT_EQ(f.calls(), (Lines{"zelkor_images('780 72 640 360 1 1 FF0000')",
                              "zelkor_images('780 72 640 360 1 1 FF0000\\n0 0 2 2 1 1 0000FF')", "zelkor_images('')"}));
  EXPECT_TRUE(take_log().empty());

  // Shown again: the same movie.
  f.show_red();
  f.frame();
  EXPECT_EQ(f.store.loaded_names.size(), 1u);
  // Three calls came before, and showing red again is the fourth. Hiding the pictures had kept the
  // movie loaded.
  EXPECT_EQ(f.store.calls.size(), 4u);
  remove_images(f.drawing);
  EXPECT_EQ(f.store.removed, std::vector<u32>{scene_candidate(3 * 65536 + 1 + 256, 0)});
}

TEST(ImageDrawing, NotReadyAnswersAreRetriedSilentlyAndAPictureTakenAwayBeforeAttachingAsksNothing) {
  Fixture f;
  f.store.ready = false;
  f.show_red();
  f.frame();
  f.frame();
  EXPECT_TRUE(f.store.calls.empty());
  // Nothing has reached the movie yet, so there is nothing to clear and no '' is sent, unlike
  // hiding after a successful call.
  f.overlay.hide_all();
  f.frame();
  EXPECT_TRUE(f.store.calls.empty()) << "a movie never attached shows nothing";
  f.store.ready = true;
  f.show_red();
  // The movie now attaches, but its calls answer that it isn't ready. The store records these
  // attempts too, so two frames make two calls.
  f.store.call_result = game::MOVIE_CALL_NOT_READY;
  f.frame();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 2u) << "tried again every frame";
  f.store.call_result = game::MOVIE_CALL_DONE;
  // The third call gets through, and the frame after it has nothing left to send.
  f.frame();
  f.frame();
  EXPECT_EQ(f.store.calls.size(), 3u);
  EXPECT_EQ(take_log(), (Lines{"images: movie loaded", "images: on screen"}));
}

TEST(ImageDrawing, AnUpdateTheMovieRefusesIsLoggedAndNotRetriedUntilThePicturesChange) {
  Fixture f;
  f.store.call_result = game::MOVIE_CALL_FAILED;
  f.show_red();
  f.frame();
  f.frame();
  // A refused update counts as dealt with: the second frame doesn't repeat it. The next change,
  // hide_all() below, is sent as usual.
  EXPECT_EQ(f.store.calls.size(), 1u);
  EXPECT_EQ(take_log(), (Lines{"images: movie loaded", "images: on screen", "images: the movie didn't take the update"}));
  f.store.call_result = game::MOVIE_CALL_DONE;
  f.overlay.hide_all();
  f.frame();
  EXPECT_EQ(f.calls().back(), "zelkor_images('')");
  EXPECT_TRUE(take_log().empty());
}

TEST(ImageDrawing, LoadAndAttachFailuresAreLoggedOnceAndEndTheOverlayForGood) {
  struct Case {
    const char* what;
    // Breaks one thing in the fake store before the first frame. A lambda without captures
    // converts to this pointer type, so the scene base is spelled out again in the case that needs
    // it.
    void (*make_fail)(FakeMovieStore&);
    const char* line;
  };
  const Case cases[] = {
      {"store", [](FakeMovieStore& s) { s.found = false; }, "images: can't be shown: the movie store isn't where this build keeps it"},
      {"slots", [](FakeMovieStore& s) { s.slots = false; }, "images: can't be shown: the game's movie store is full"},
      {"load", [](FakeMovieStore& s) { s.load_ok = false; }, "images: can't be shown: the game couldn't load the movie"},
      {"instance", [](FakeMovieStore& s) { s.instance_ok = false; }, "images: can't be shown: out of memory"},
      {"scene", [](FakeMovieStore& s) { s.scene_result = game::MOVIE_SCENE_REFUSED; },
       "images: can't be shown: the game refused the scene"},
      {"all scenes taken",
       [](FakeMovieStore& s) {
         // Taking each candidate scene of this slot leaves the drawing none to create.
         for (u32 k = 0; k < SCENE_CANDIDATES; ++k) s.taken.insert(scene_candidate(3 * 65536 + 1 + 256, k));
       },
       "images: can't be shown: the movie's scene already exists"},
      {"attach memory", [](FakeMovieStore& s) { s.attach_result = game::MOVIE_ATTACH_NO_MEMORY; },
       "images: can't be shown: out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    c.make_fail(f.store);
    f.show_red();
    f.frame();
    Lines log = take_log();
    ASSERT_FALSE(log.empty());
    // The last line is compared because a failure after loading can have other lines ahead of it.
    EXPECT_EQ(log.back(), c.line);
    // The store mended and the pictures changed: still nothing, and silent.
    f.store = FakeMovieStore();
    // The assignment above also wiped the store's records, so the empty lists below speak for the
    // frames after the failure. The new colour makes this a real change, ruling out that the
    // silence is due to unchanged pictures.
    ASSERT_TRUE(f.overlay.show(1, BESIDE_MENU, solid(1, 1, 1, 1, 1)).is_ok());
    f.frame();
    EXPECT_TRUE(f.store.calls.empty());
    EXPECT_TRUE(f.store.loaded_names.empty());
    EXPECT_TRUE(take_log().empty());
  }
}

// Unlike the failures above, this one isn't final. Another try needs a change of the pictures, not
// just another frame.
TEST(ImageDrawing, AGameNotUpYetIsSaidOnceAndTriedAgainWhenThePicturesChange) {
  Fixture f;
  f.store.ui = false;
  f.show_red();
  f.frame();
  f.frame();
  EXPECT_EQ(take_log(), Lines{"images: can't be shown: the game's UI isn't up yet"});
  EXPECT_TRUE(f.store.loaded_names.empty());
  // This change causes a second try, which fails again without a second log line.
  ASSERT_TRUE(f.overlay.show(1, BESIDE_MENU, solid(1, 1, 1, 1, 1)).is_ok());
  f.frame();
  EXPECT_TRUE(take_log().empty()) << "said once";
  f.store.ui = true;
  // The UI is up now, but the pictures are those of the last failed try, so the frame doesn't try
  // again. The change to 2, 2, 2 below brings the load and the first call.
  f.frame();
  EXPECT_TRUE(f.store.loaded_names.empty()) << "no change since the last try";
  ASSERT_TRUE(f.overlay.show(1, BESIDE_MENU, solid(1, 1, 2, 2, 2)).is_ok());
  f.frame();
  EXPECT_EQ(f.calls(), Lines{"zelkor_images('780 72 640 360 1 1 020202')"});
}
