// The image overlay with the real DLLs under Wine, over the harness's movie
// store. The test mod's action shows, replaces and hides a picture through
// the overlay's own movie (its name, scene and root calls), and the store's
// failures give the overlay's lines. The real mod's menu shows the post's
// photo, the main page's last screenshot and a Reel's frames in turn beside
// it; each is kept with the menu call it was shown beside
// (movie-player/image_scenes.json) for the player test, which draws them.
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;
using wine_tests::is_image_overlay_call;
using wine_tests::keep_scene_for_player;
using wine_tests::messages;
using wine_tests::write_text;

namespace {

constexpr u32 SCENE_BASE = 0x5A4C4B52;
const char* const RED_GREEN_OVER_BLUE_WHITE = "zelkor_images('800 100 200 200 2 2 FF000000FF000000FFFFFFFF')";
const char* const BLUE_WHITE_OVER_RED_GREEN = "zelkor_images('800 100 200 200 2 2 0000FFFFFFFFFF000000FF00')";

// A 24-bit BMP file, rows bottom-up, of colour(x, y) as R, G, B.
template <typename Colour>
std::string bmp_file(u32 width, u32 height, Colour colour) {
  u32 stride = (width * 3 + 3) / 4 * 4;
  std::string f(54 + size_t(stride) * height, '\0');
  auto put = [&f](size_t at, u32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + i] = char(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, u32(f.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      std::vector<u8> c = colour(x, y);
      size_t at = 54 + size_t(height - 1 - y) * stride + x * 3;
      f[at] = char(c[2]);
      f[at + 1] = char(c[1]);
      f[at + 2] = char(c[0]);
    }
  return f;
}

std::string hex_of(const std::vector<u8>& rgb) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (u8 b : rgb) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

class ImageOverlay : public wine_tests::GameWindowTest {
 protected:
  void load(const Options& o) {
    ASSERT_TRUE(harness.load(o)) << harness.error();
    ASSERT_TRUE(window.open(1280, 720));
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.frames(3);
  }
  // The test mod, its picture on F7 and F8.
  void load_testmod(u32 mod_slot = 0) {
    Options o;
    o.dll = wine_tests::testmod();
    o.embedded_config = "[mod]\npictures = true\n[keys]\nshow_picture = \"F7\"\nhide_picture = \"F8\"\n";
    o.mod_slot = mod_slot;
    load(o);
  }
  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(2);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce
  }
  std::vector<MovieRootCall> image_calls() const {
    std::vector<MovieRootCall> out;
    for (const MovieRootCall& c : harness.game().movie_calls())
      if (is_image_overlay_call(c)) out.push_back(c);
    return out;
  }
  std::vector<std::string> image_call_texts() const {
    std::vector<std::string> out;
    for (const MovieRootCall& c : image_calls()) out.push_back(movie_call_text(c));
    return out;
  }
  std::vector<std::string> image_lines() const {
    std::vector<std::string> out;
    for (const std::string& line : messages(harness.host().debug_lines()))
      if (line.rfind("images: ", 0) == 0) out.push_back(line);
    return out;
  }
};

}  // namespace

// [SECTION] The overlay's movie
TEST_F(ImageOverlay, APictureIsShownReplacedAndHiddenThroughTheOverlaysOwnMovie) {
  const u32 slot = 3 * 65536 + 1;
  load_testmod(slot);
  EXPECT_TRUE(harness.game().movie_loads().empty()) << "no picture, no movie";
  press(VK_F7);
  std::vector<MovieLoadRecord> loads = harness.game().movie_loads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, "zelkor_images_196609");
  EXPECT_EQ(loads[0].scene_id, SCENE_BASE + 257) << "the slot value + 256";
  EXPECT_EQ(loads[0].header_problem, "");
  EXPECT_EQ(std::string(loads[0].bytes.begin(), loads[0].bytes.end()),
            read_file(exe_dir() + L"\\movie\\menu_movie.gfx"))
      << "the embedded menu movie, whole";
  press(VK_F7);
  harness.frames(10);
  press(VK_F8);
  harness.frames(10);
  EXPECT_EQ(image_call_texts(), (std::vector<std::string>{RED_GREEN_OVER_BLUE_WHITE, BLUE_WHITE_OVER_RED_GREEN,
                                                         "zelkor_images('')"}));
  for (const MovieRootCall& c : image_calls()) EXPECT_EQ(c.outcome, "done");
  EXPECT_EQ(image_lines(), (std::vector<std::string>{"images: movie loaded", "images: on screen"}));

  // Shown again, then the mod unloads: the overlay's scene leaves the store.
  press(VK_F7);
  EXPECT_EQ(harness.game().movie_loads().size(), 1u) << "the same movie";
  EXPECT_EQ(harness.game().movie_scenes(), std::vector<u32>{SCENE_BASE + 257});
  EXPECT_EQ(harness.host().unload(), 0);
  EXPECT_TRUE(harness.game().movie_scenes().empty());
}

TEST_F(ImageOverlay, AnUpdateTheMovieRefusesIsSaidAndNotSentAgainUntilThePictureChanges) {
  load_testmod();
  ASSERT_TRUE(harness.game().set_movie_answer(MovieStep::Call, MovieAnswer::Fail));
  press(VK_F7);
  harness.frames(10);
  ASSERT_EQ(image_calls().size(), 1u);
  EXPECT_EQ(image_calls()[0].outcome, "failed");
  EXPECT_EQ(image_lines(), (std::vector<std::string>{"images: movie loaded", "images: on screen",
                                                     "images: the movie didn't take the update"}));
  ASSERT_TRUE(harness.game().set_movie_answer(MovieStep::Call, MovieAnswer::Ok));
  press(VK_F7);
  EXPECT_EQ(image_call_texts().back(), BLUE_WHITE_OVER_RED_GREEN);
  EXPECT_EQ(image_lines().size(), 3u);
}

TEST_F(ImageOverlay, AStoreThatFailsAStepGivesItsLineOnceAndNothingIsShown) {
  struct Case {
    MovieStep step;
    MovieAnswer answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {MovieStep::Load, MovieAnswer::Fail, {"images: can't be shown: the game couldn't load the movie"}},
      {MovieStep::Scene, MovieAnswer::Fail, {"images: can't be shown: the game refused the scene"}},
      {MovieStep::Attach, MovieAnswer::NoMemory, {"images: movie loaded", "images: can't be shown: out of memory"}},
      {MovieStep::Ui, MovieAnswer::Fail, {"images: can't be shown: the game's UI isn't up yet"}},
  };
  load_testmod();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    // A fresh copy of the mod for each case, in the same game.
    ASSERT_TRUE(harness.reload());
    harness.frames(3);
    harness.host().take_debug_lines();
    size_t calls_before = harness.game().movie_calls().size();
    ASSERT_TRUE(harness.game().set_movie_answer(c.step, c.answer));
    press(VK_F7);
    press(VK_F7);
    EXPECT_EQ(image_lines(), c.lines) << "once, though the picture changed";
    EXPECT_EQ(harness.game().movie_calls().size(), calls_before) << "nothing shown, nothing called";
    ASSERT_TRUE(harness.game().set_movie_answer(c.step, MovieAnswer::Ok));
  }
}

// [SECTION] The real mod's menu
namespace {

const char* const JASON_POST =
    "      \"profile\": \"jason\",\n      \"clock\": \"18:30\",\n      \"x\": 0.00,\n      \"y\": 0.00,\n"
    "      \"z\": 0.00,\n      \"heading\": 0.0,\n      \"likes\": 40,\n      \"reactions\": []\n";

// Jason's photo #1 and his Reel #2 of four frames.
std::string picture_feed() {
  return std::string("{\n  \"version\": 1,\n  \"next_id\": 3,\n  \"posts\": [\n    {\n      \"id\": 1,\n") +
         "      \"kind\": \"photo\",\n      \"media_files\": [\"media/snap_1.bmp\"],\n"
         "      \"caption\": \"Sunset at Ocean Drive\",\n" + JASON_POST + "    },\n    {\n      \"id\": 2,\n"
         "      \"kind\": \"reel\",\n      \"media_files\": [\"media/reel_2_00.bmp\", \"media/reel_2_01.bmp\", "
         "\"media/reel_2_02.bmp\", \"media/reel_2_03.bmp\"],\n      \"caption\": \"Night drive\",\n" + JASON_POST +
         "    }\n  ]\n}\n";
}

// The photo: a colour for each 10 x 10 block, so that each cell of the
// 128 x 72 grid is one block's colour.
std::vector<u8> photo_cell(u32 c, u32 r) { return {u8(c * 2), u8(r * 3), u8(255 - c)}; }
// Reel frame i: a colour for each 5 x 5 block (640 x 360 on the same grid).
std::vector<u8> reel_cell(u32 i, u32 c, u32 r) { return {u8(60 * i + 20), u8(c * 2), u8(r * 3)}; }

template <typename Cell>
std::string grid_hex(Cell cell) {
  std::string out;
  for (u32 r = 0; r < 72; ++r)
    for (u32 c = 0; c < 128; ++c) out += hex_of(cell(c, r));
  return out;
}

class ModPictures : public ImageOverlay {
 protected:
  void begin() {
    Options o = wine_tests::mod_options();
    o.embedded_config = "[keys]\nmenu = \"F6\"\n";
    ASSERT_TRUE(harness.load(o)) << harness.error();
    std::wstring feed = harness.host().game_path(L"mods\\zelkor-pictavo");
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    CreateDirectoryW(feed.c_str(), nullptr);
    CreateDirectoryW((feed + L"\\media").c_str(), nullptr);
    write_text(feed + L"\\feed.json", picture_feed());
    write_text(feed + L"\\media\\snap_1.bmp",
               bmp_file(1280, 720, [](u32 x, u32 y) { return photo_cell(x / 10, y / 10); }));
    for (u32 i = 0; i < 4; ++i)
      write_text(feed + L"\\media\\reel_2_0" + std::to_wstring(i) + L".bmp",
                 bmp_file(640, 360, [i](u32 x, u32 y) { return reel_cell(i, x / 5, y / 5); }));
    ASSERT_TRUE(window.open(1280, 720));
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.frames(5);
  }
  // The menu's last zelkor_set.
  MovieRootCall menu_call() const {
    std::vector<MovieRootCall> calls = harness.game().movie_calls();
    for (auto c = calls.rbegin(); c != calls.rend(); ++c)
      if (c->function == "zelkor_set") return *c;
    return MovieRootCall();
  }
  // Up or Down to the row whose label begins with `label`, then Enter.
  void choose(const std::string& label) {
    MovieRootCall shown = menu_call();
    ASSERT_GE(shown.args.size(), 5u);
    std::string rows = "\n" + shown.args[3].text;
    size_t at = rows.find("\t" + label);
    ASSERT_NE(at, std::string::npos) << "no row " << label << " on " << shown.args[0].text;
    long long index = std::count(rows.begin(), rows.begin() + long(at), '\n') - 1;
    for (long long i = shown.args[4].integer; i < index; ++i) press(VK_DOWN);
    for (long long i = shown.args[4].integer; i > index; --i) press(VK_UP);
    press(VK_RETURN);
  }
  void to_jasons_posts() {
    press(VK_F6);
    choose("Profiles, Sharing & Options");
    choose("Browse @jason_duval");
  }
};

}  // namespace

TEST_F(ModPictures, ThePostPageShowsThePhotoBesideTheMenu) {
  begin();
  to_jasons_posts();
  choose("[Photo] Sunset at Ocean Drive");
  harness.frames(3);
  ASSERT_EQ(menu_call().args[0].text, "Photo #1");
  std::vector<MovieRootCall> calls = image_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().args[0].text, "780 72 720 405 128 72 " + grid_hex(photo_cell));
  keep_scene_for_player("post_photo", menu_call(), {calls.back()});
  // Back on the profile page: the picture goes.
  press(VK_ESCAPE);
  EXPECT_EQ(image_call_texts().back(), "zelkor_images('')");
}

TEST_F(ModPictures, AReelsFramesComeInTurnEvery400Milliseconds) {
  begin();
  to_jasons_posts();
  size_t before = image_calls().size();
  choose("[Reel] Night drive");
  harness.frames(2000 / 16);
  std::vector<MovieRootCall> calls = image_calls();
  calls.erase(calls.begin(), calls.begin() + long(before));
  ASSERT_GE(calls.size(), 5u);
  for (size_t n = 0; n < 5; ++n) {
    u32 i = u32(n % 4);
    EXPECT_EQ(calls[n].args[0].text, "780 72 720 405 128 72 " + grid_hex([i](u32 c, u32 r) { return reel_cell(i, c, r); }))
        << "call " << n;
    if (n > 0) {
      u64 gap = calls[n].clock_ms - calls[n - 1].clock_ms;
      EXPECT_GE(gap, 400u) << n;
      EXPECT_LT(gap, 420u) << n;
    }
  }
  keep_scene_for_player("post_reel", menu_call(), std::vector<MovieRootCall>(calls.begin(), calls.begin() + 5));
  // The menu closed: the picture goes with it.
  press(VK_ESCAPE);
  press(VK_ESCAPE);
  press(VK_ESCAPE);
  EXPECT_EQ(image_call_texts().back(), "zelkor_images('')");
}

TEST_F(ModPictures, TheMainPageShowsTheLastScreenshot) {
  begin();
  press(VK_F6);
  harness.frames(3);
  EXPECT_TRUE(image_calls().empty()) << "no screenshot yet";
  press(VK_ESCAPE);
  harness.frames(400 / 16 + 2);  // the menus' block after closing
  press(VK_PAUSE);
  ASSERT_TRUE(harness.host().debug_contains("photo-screenshot: saved ")) << "the screenshot was taken";
  press(VK_F6);
  harness.frames(3);
  std::vector<MovieRootCall> calls = image_calls();
  ASSERT_FALSE(calls.empty());
  // Each cell: the average of the game window's 10 x 10 pixels it covers.
  std::string want;
  for (u32 r = 0; r < 72; ++r)
    for (u32 c = 0; c < 128; ++c) {
      u32 sum[3] = {0, 0, 0};
      for (u32 y = r * 10; y < r * 10 + 10; ++y)
        for (u32 x = c * 10; x < c * 10 + 10; ++x) {
          Bgr p = pattern_pixel(x, y);
          sum[0] += p.r;
          sum[1] += p.g;
          sum[2] += p.b;
        }
      want += hex_of({u8((sum[0] + 50) / 100), u8((sum[1] + 50) / 100), u8((sum[2] + 50) / 100)});
    }
  EXPECT_EQ(calls.back().args[0].text, "780 72 720 405 128 72 " + want);
  keep_scene_for_player("main_page_screenshot", menu_call(), {calls.back()});
}
