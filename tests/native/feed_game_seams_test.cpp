// The feed on its game-backed seams (default_feed_seams: the mod's own file
// operations, notice box, player reading and clock), with the capture and the
// sound put in place by the test: a photo, a Reel and a deletion against real
// files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/feed/feed_json.h"
#include "src/feed/feed_seams.h"
#include "src/feed/posting.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/files.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

// These logs are globals because the fakes are plain functions with no test object to write to.
// They outlive a test, so SetUp clears them.
std::vector<std::string> g_notices;
std::vector<u32> g_captures;
std::vector<bool> g_sounds;

void ZK_WINAPI fake_show(void*, const char* text) { g_notices.push_back(std::string("show ") + text); }
void ZK_WINAPI fake_show_for(void*, f32, const char* text) { g_notices.push_back(std::string("timed ") + text); }
void ZK_WINAPI fake_clear(void*, u32) { g_notices.push_back("clear"); }

Opt<Vec<u8>> fake_capture(void*, u32 max_width) {
  g_captures.push_back(max_width);
  Vec<u8> bytes;
  // Looping over a std::string leaves out the literal's terminating zero, so the picture file
  // holds exactly the ten bytes the test compares.
  for (char c : std::string("BM picture")) bytes.push(u8(c));
  return bytes;
}
void fake_sound(void*, bool success) { g_sounds.push_back(success); }
Opt<Vec<u8>> no_capture(void*, u32) { return none; }
void no_sound(void*, bool) {}

// The game-backed seams with the test's capture and sound.
FeedSeams seams_with(Opt<Vec<u8>> (*capture)(void*, u32), void (*sound)(void*, bool)) {
  // Only the capture and the sound are replaced. Files, notices, player and clock still go through
  // the default seams, down to the functions placed in the fake image.
  FeedSeams seams = default_feed_seams();
  seams.capture_scaled_bmp = capture;
  seams.play_sound = sound;
  return seams;
}
// With the minutes below, this gives the clock text "21:07" expected in the saved posts.
void ZK_WINAPI fake_hours(game::NativeCallFrame* frame) { frame->results[0] = 21; }
void ZK_WINAPI fake_minutes(game::NativeCallFrame* frame) { frame->results[0] = 7; }

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FeedOnFiles : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    // The base has to point at the image, since the functions and values placed below are found at
    // offsets within it.
    ZELKOR_LINK.game_base = image_.address(0);
    fake_files::place(image_);
    image_.place_function(game::NOTICE_SHOW, reinterpret_cast<void*>(fake_show));
    image_.place_function(game::NOTICE_SHOW_FOR, reinterpret_cast<void*>(fake_show_for));
    image_.place_function(game::NOTICE_CLEAR, reinterpret_cast<void*>(fake_clear));
    // Fills the notice object's slot with an address inside the image. The fake notice functions
    // ignore that argument, so nothing has to be built there.
    image_.put<u64>(game::NOTICE_OBJECT, image_.address(0x100000));
    image_.place_function(game::GET_CLOCK_HOURS.handler, reinterpret_cast<void*>(fake_hours));
    image_.place_function(game::GET_CLOCK_MINUTES.handler, reinterpret_cast<void*>(fake_minutes));
    // mkdtemp replaces the X characters in place, so it needs a writable string; root_ takes the
    // finished name only after it succeeded.
    std::string pattern = (fs::temp_directory_path() / "zk-feed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    g_notices.clear();
    g_captures.clear();
    g_sounds.clear();
  }
  void TearDown() override {
    fs::remove_all(root_);
    fake_host::fresh_load();
  }
  fake_game::Image image_;
  std::string root_;
};

}  // namespace

TEST_F(FeedOnFiles, PostsSavesAndDeletesOnDisk) {
  FeedSeams env = seams_with(fake_capture, fake_sound);
  Feed feed;
  feed.game_folder = String(root_.c_str());
  fs::path folder = fs::path(root_) / "mods" / "zelkor-pictavo";
  fs::create_directories(folder);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before feed_start reads it.
  std::ofstream(folder / "feed.json") << "{\"next_id\": 4, \"posts\": [{\"id\": 3, \"profile\": \"lucia\"}]}";
  feed_start(feed, env);
  ASSERT_EQ(feed.posts.size(), 1u);
  EXPECT_EQ(feed.next_id, 4u);
  EXPECT_TRUE(fs::exists(folder / "gallery.html"));

  feed_snap_photo(feed, env, true, 1000);
  EXPECT_EQ(read(folder / "media" / "snap_4.bmp"), "BM picture");
  // The photo took id 4, so this Reel is 5. Frames are taken at 2000 and 2400; the toggle at 2500
  // ends the recording without a third, which gives the widths 1280, 640, 640.
  feed_toggle_reel(feed, env, true, 2000);
  feed_task_run(feed, env, true, 2400);
  feed_toggle_reel(feed, env, true, 2500);
  EXPECT_TRUE(fs::exists(folder / "media" / "reel_5_00.bmp"));
  EXPECT_TRUE(fs::exists(folder / "media" / "reel_5_01.bmp"));
  std::vector<u32> widths = {1280, 640, 640};
  EXPECT_EQ(g_captures, widths);

  std::string text = read(folder / "feed.json");
  Opt<FeedFile> file = parse_feed_json(Str(text.data(), text.size()));
  ASSERT_TRUE(file.has());
  ASSERT_EQ(file->posts.size(), 3u);
  // Posts stand in the order they were added: the loaded #3, the photo #4, then the Reel #5 with
  // its two frames.
  EXPECT_EQ(file->posts[2].media_files.size(), 2u);
  EXPECT_EQ(file->posts[1].clock, "21:07");
  EXPECT_EQ(file->posts[1].caption, "Late night in Vice City");
  // A completed save leaves no temporary file beside feed.json.
  EXPECT_FALSE(fs::exists(folder / "feed.json.tmp"));

  delete_post(feed, env, 5);
  EXPECT_FALSE(fs::exists(folder / "media" / "reel_5_00.bmp"));
  EXPECT_FALSE(fs::exists(folder / "media" / "reel_5_01.bmp"));
  EXPECT_TRUE(fs::exists(folder / "media" / "snap_4.bmp"));
  text = read(folder / "feed.json");
  EXPECT_EQ(parse_feed_json(Str(text.data(), text.size()))->posts.size(), 2u);

  // Stops the test here if notices are missing, because the lines below index the list directly.
  ASSERT_GE(g_notices.size(), 4u);
  EXPECT_EQ(g_notices.back(), "show Deleted Pictavo #5.");
  // The like count follows the bracket, so only the start is compared: rfind with position 0 can
  // match nowhere else.
  EXPECT_EQ(g_notices[0].rfind("show Posted to @leonida_local's Pictavo! (", 0), 0u) << g_notices[0];
  EXPECT_EQ(g_notices[1], "timed Pictavo REC 00:00 (max 4s)");
  EXPECT_EQ(g_sounds, std::vector<bool>(g_sounds.size(), true));
  // One sound each for the photo, the Reel's start, its end and the deletion.
  EXPECT_EQ(g_sounds.size(), 4u);
}

TEST_F(FeedOnFiles, WithoutCaptureOrSoundPostsStillHappen) {
  FeedSeams env = seams_with(no_capture, no_sound);
  Feed feed;
  feed.game_folder = String(root_.c_str());
  // Neither feed_start nor the test has made the mod's folder, so posting has to create it before
  // it can save.
  post_photo(feed, env, 0);
  ASSERT_EQ(feed.posts.size(), 1u);
  EXPECT_TRUE(feed.posts[0].media_files.empty());
  EXPECT_TRUE(fs::exists(fs::path(root_) / "mods" / "zelkor-pictavo" / "feed.json"));
}
