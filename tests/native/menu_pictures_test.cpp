// The picture beside the mod's menu: the post page's photo read from its
// media file, a Reel's frames in turn every 400 ms (each file read once),
// the main page's last screenshot, nothing on other pages or for a post
// without a readable picture, and nothing once the menu closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/encode/bmp.h"
#include "src/menu/menu_pictures.h"
#include "src/menu/mod_pages.h"
#include "tests/support/fake_feed_seams.h"
#include "tests/support/fake_host.h"
#include "tests/support/sample_posts.h"

using namespace zelkor;

namespace {

// Drives update_menu_pictures one frame at a time over a fake set of files and reads the outcome
// from the overlay as text. A test puts files and posts in place, picks a page with on_page and a
// post through selected_post, then calls frame with a time of its own choosing, so no real clock
// is involved. The pictures member is carried from one frame to the next, so the order and the
// times of the frame calls matter within a test.
const char* const FOLDER = "C:\\Game\\mods\\zelkor-pictavo\\media\\";

// A BMP of one colour.
std::string bmp_of(u32 width, u32 height, u8 r, u8 g, u8 b) {
  CapturedImage image;
  image.width = width;
  image.height = height;
  for (u32 i = 0; i < width * height; ++i) {
    // Pixels go in as blue, green, red and a 0 byte, while the parameters and the text from
    // shown() have red first.
    image.pixels.push(b);
    image.pixels.push(g);
    image.pixels.push(r);
    image.pixels.push(0);
  }
  Opt<Vec<u8>> file = encode_bmp(image);
  return std::string(file->data(), file->data() + file->size());
}

MenuPage page(u32 id) { return MenuPage::make(id, "page", Vec<MenuRow>()); }

struct Fixture {
  fake_feed::Env files;
  ModState state;
  MenuStack stack;
  MenuPictures pictures;
  ImageOverlay overlay;

  Fixture() {
    fake_host::install();
    // Posts name their media relative to the mod's folder; with this game folder,
    // "media/snap_4.bmp" is read as FOLDER + "snap_4.bmp".
    state.feed.game_folder = String("C:\\Game");
    stack.push(page(PAGE_MAIN));
  }
  // Replaces the whole stack, so the page is the only one on it. Nothing is updated until the next
  // frame call.
  void on_page(u32 id) {
    stack.clear();
    stack.push(page(id));
  }
  void add_post(u64 id, PostKind kind, std::vector<std::string> media) {
    Post p = sample::post(id, Profile::Jason, kind);
    for (const std::string& m : media) p.media_files.push(String(m.c_str()));
    state.feed.posts.push(static_cast<Post&&>(p));
  }
  void frame(u64 now_ms) { update_menu_pictures(pictures, state, stack, files, overlay, now_ms); }
  // The place and grid of the one picture shown and its first pixel ("" for none).
  std::string shown() const {
    if (overlay.count() == 0) return "";
    String text;
    overlay.write_text(text);
    std::string t(text.c_str());
    // The pixels are one run of hex digits after the last space. Cutting there keeps the place and
    // grid whole and adds six digits, one pixel: red 200, green 10, blue 30 reads C80A1E.
    size_t pixels = t.rfind(' ') + 1;
    return t.substr(0, pixels) + t.substr(pixels, 6);
  }
};

}  // namespace

TEST(MenuPictures, PicturesAreFittedBesideTheMenuKeepingTheirShape) {
  ImagePicture wide;
  wide.columns = 128;
  wide.rows = 72;
  ImagePicture tall;
  tall.columns = 72;
  tall.rows = 128;
  ImagePicture square;
  square.columns = square.rows = 10;
  // The scale is set by whichever side fills the 720 by 405 area first. The tall picture is
  // limited by height: 405 * 72 / 128 = 227.8, cut to 227.
  EXPECT_TRUE(fit_picture(wide, MENU_PICTURE_AREA) == (ImagePlace{780, 72, 720, 405}));
  EXPECT_TRUE(fit_picture(tall, MENU_PICTURE_AREA) == (ImagePlace{780, 72, 227, 405}));
  EXPECT_TRUE(fit_picture(square, MENU_PICTURE_AREA) == (ImagePlace{780, 72, 405, 405}));
  EXPECT_GT(MENU_PICTURE_AREA.x, 747) << "right of the menu";
  EXPECT_LE(MENU_PICTURE_AREA.x + MENU_PICTURE_AREA.width, 1920);
}

TEST(MenuPictures, ThePostPageShowsThePhotoReadOnce) {
  Fixture f;
  f.files.files[std::string(FOLDER) + "snap_4.bmp"] = bmp_of(1280, 720, 200, 10, 30);
  f.add_post(4, PostKind::Photo, {"media/snap_4.bmp"});
  f.state.feed.selected_post = 4;
  f.on_page(PAGE_POST);
  // 125 frames, yet one read: the picture must be kept between frames. The 1280x720 file ends up
  // as a grid of 128x72.
  for (u64 t = 0; t < 2000; t += 16) f.frame(1000 + t);
  EXPECT_EQ(f.shown(), "780 72 720 405 128 72 C80A1E");
  EXPECT_EQ(f.files.reads, std::vector<std::string>{std::string(FOLDER) + "snap_4.bmp"});
  // Back to the main page with no screenshot yet: nothing beside it.
  f.on_page(PAGE_MAIN);
  f.frame(3100);
  EXPECT_EQ(f.shown(), "");
}

TEST(MenuPictures, AReelShowsItsFramesInTurnEvery400Milliseconds) {
  Fixture f;
  const u8 reds[] = {0x10, 0x20, 0x30};
  std::vector<std::string> media;
  for (int i = 0; i < 3; ++i) {
    std::string name = "reel_7_0" + std::to_string(i) + ".bmp";
    f.files.files[std::string(FOLDER) + name] = bmp_of(640, 360, reds[i], 0, 0);
    media.push_back("media/" + name);
  }
  f.add_post(7, PostKind::Reel, media);
  f.state.feed.selected_post = 7;
  f.on_page(PAGE_POST);
  struct Step {
    u64 at;
    const char* colour;
  };
  // Times count from the first frame that shows the post, here 5000: 5399 is still inside the
  // first 400 ms, 5400 starts the second picture, and 6200 is 1200 ms in, which wraps round to the
  // first of three.
  const Step steps[] = {{5000, "100000"}, {5399, "100000"}, {5400, "200000"}, {5799, "200000"},
                        {5800, "300000"}, {6200, "100000"}, {6600, "200000"}};
  for (const Step& s : steps) {
    f.frame(s.at);
    EXPECT_EQ(f.shown(), std::string("780 72 720 405 128 72 ") + s.colour) << s.at;
  }
  EXPECT_EQ(f.files.reads.size(), 3u) << "each frame read once";
  // Another post, or the same one opened again, starts from its first frame.
  f.on_page(PAGE_MAIN);
  f.frame(6700);
  f.on_page(PAGE_POST);
  // Had the count from 5000 gone on, 1716 ms would give the second picture (200000); the first one
  // shows that leaving the page restarts the Reel.
  f.frame(6716);
  EXPECT_EQ(f.shown(), "780 72 720 405 128 72 100000");
}

TEST(MenuPictures, AFrameThatCannotBeReadLeavesTheOneBeforeItAndAPhotoWithoutAFileShowsNothing) {
  Fixture f;
  f.files.files[std::string(FOLDER) + "reel_8_00.bmp"] = bmp_of(64, 36, 0x55, 0x66, 0x77);
  f.files.files[std::string(FOLDER) + "reel_8_01.bmp"] = "BM not a picture";
  f.add_post(8, PostKind::Reel, {"media/reel_8_00.bmp", "media/reel_8_01.bmp"});
  f.add_post(9, PostKind::Photo, {"media/snap_9.bmp"});      // missing
  f.add_post(10, PostKind::Photo, {});                       // metadata only
  f.add_post(11, PostKind::Photo, {"media/../feed.json"});   // outside the media folder
  // A valid picture lies where "media/../feed.json" leads, so an empty result for post 11 comes
  // from its path and not from a missing or unreadable file. The last loop confirms that it was
  // not even read.
  f.files.files["C:\\Game\\mods\\zelkor-pictavo\\feed.json"] = bmp_of(2, 2, 1, 2, 3);
  f.state.feed.selected_post = 8;
  f.on_page(PAGE_POST);
  f.frame(0);
  // At 450 the second picture is due but cannot be decoded, so the first stays up instead of a
  // gap.
  f.frame(450);
  EXPECT_EQ(f.shown(), "780 72 720 405 64 36 556677");
  // The page stays the same and only the selected post changes, so the Reel's picture must be
  // taken down for a post with nothing to show. No post 99 was added.
  for (u64 id : {9, 10, 11, 99}) {
    f.state.feed.selected_post = id;
    f.frame(500);
    EXPECT_EQ(f.shown(), "") << id;
  }
  for (const std::string& read : f.files.reads) EXPECT_EQ(read.find("feed.json"), std::string::npos);
}

TEST(MenuPictures, TheMainPageShowsTheLastScreenshotAndOtherPagesNothing) {
  Fixture f;
  f.frame(0);
  EXPECT_EQ(f.shown(), "") << "no screenshot in this load";
  f.state.screenshots.last.exists = true;
  f.state.screenshots.last.picture.columns = 2;
  f.state.screenshots.last.picture.rows = 1;
  // Two pixels of three bytes, red first. The 2 by 1 shape is limited by width, giving 720 by 360.
  for (u8 b : {0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}) f.state.screenshots.last.picture.rgb.push(b);
  f.frame(16);
  EXPECT_EQ(f.shown(), "780 72 720 360 2 1 ABCDEF");
  // The screenshot is still in the state, so it is the page alone that hides it; going back to the
  // main page shows it again.
  for (u32 id : {PAGE_SCREENSHOTS, PAGE_FEED_OPTIONS, PAGE_CONTACT, PAGE_PROFILE_LUCIA}) {
    f.on_page(id);
    f.frame(32);
    EXPECT_EQ(f.shown(), "") << id;
  }
  f.on_page(PAGE_MAIN);
  f.frame(48);
  EXPECT_NE(f.shown(), "");
  // The main page and its screenshot are both still there, so closing must clear the overlay
  // itself, without another frame.
  close_menu_pictures(f.pictures, f.overlay);
  EXPECT_EQ(f.shown(), "");
}
