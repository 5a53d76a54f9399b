// Pictavo end to end: the real mod DLL in the harness with a game window.
// X posts a photo, NumpadMultiply records a Reel, the player's model picks
// the profile, and contacts react a few seconds later.
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;
using wine_tests::files_in;
using wine_tests::write_text;

namespace {

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 900;

std::string read_text(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(h);
  return text;
}

// Width and height from a BMP file's header (24-bit, bottom-up).
struct BmpSize {
  bool ok = false;
  int width = 0, height = 0, bits = 0;
};
BmpSize bmp_size(const std::wstring& path) {
  std::string b = read_text(path);
  BmpSize size;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return size;
  auto i32_at = [&](size_t at) {
    return int(u32(u8(b[at])) | u32(u8(b[at + 1])) << 8 | u32(u8(b[at + 2])) << 16 | u32(u8(b[at + 3])) << 24);
  };
  size.ok = true;
  size.width = i32_at(18);
  size.height = i32_at(22);
  size.bits = u8(b[28]) | u8(b[29]) << 8;
  return size;
}

// Every pixel of a 24-bit BMP is the game window's pattern scaled down by
// nearest neighbour from the window's client size.
::testing::AssertionResult shows_the_window_scaled(const std::wstring& path) {
  std::string b = read_text(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return ::testing::AssertionFailure() << "not a BMP";
  auto i32_at = [&](size_t at) {
    return int(u32(u8(b[at])) | u32(u8(b[at + 1])) << 8 | u32(u8(b[at + 2])) << 16 | u32(u8(b[at + 3])) << 24);
  };
  int offset = i32_at(10), width = i32_at(18), height = i32_at(22);
  bool top_down = height < 0;
  if (top_down) height = -height;
  size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (width <= 0 || height <= 0 || b.size() < size_t(offset) + stride * size_t(height))
    return ::testing::AssertionFailure() << "short pixel data";
  for (int y = 0; y < height; ++y) {
    size_t row = size_t(offset) + stride * size_t(top_down ? y : height - 1 - y);
    u32 source_y = u32(u64(y) * HEIGHT / u64(height));
    for (int x = 0; x < width; ++x) {
      const char* p = &b[row + size_t(x) * 3];
      Bgr got{u8(p[0]), u8(p[1]), u8(p[2])};
      Bgr want = pattern_pixel(u32(u64(x) * WIDTH / u64(width)), source_y);
      if (got != want)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is not the window's";
    }
  }
  return ::testing::AssertionSuccess();
}

const char* EMPTY_FEED = "{\n  \"version\": 1,\n  \"next_id\": 1,\n  \"posts\": []\n}\n";

// A post block as the mod writes it.
std::string post_block(int id, const char* profile, const char* caption, int likes) {
  return "    {\n      \"id\": " + std::to_string(id) + ",\n      \"profile\": \"" + profile +
         "\",\n      \"kind\": \"photo\",\n      \"media_files\": [\"media/snap_" + std::to_string(id) +
         ".bmp\"],\n      \"caption\": \"" + caption +
         "\",\n      \"clock\": \"18:05\",\n      \"x\": 1300.00,\n      \"y\": 10.00,\n      \"z\": 7.25,\n"
         "      \"heading\": 0.0,\n      \"likes\": " + std::to_string(likes) +
         ",\n      \"reactions\": [{\"contact\": \"Lucia\", \"emoji\": \"<3\"}]\n    }";
}

// Three posts, byte for byte as the mod's save writes them.
const std::string THREE_POSTS = "{\n  \"version\": 1,\n  \"next_id\": 4,\n  \"posts\": [\n" +
                                post_block(1, "jason", "Golden hour in Vice Beach", 40) + ",\n" +
                                post_block(2, "lucia", "Sunset drive", 57) + ",\n" +
                                post_block(3, "leonida", "Night in the Keys", 23) + "\n  ]\n}\n";

// The text as a quoted word of a scenario line.
std::string scenario_quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

std::string read_whole(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(h);
  return text;
}

class Pictavo : public wine_tests::ModTest {
 protected:
  void SetUp() override { release_test_keys(); }
  void TearDown() override {
    release_test_keys();
    window.close();
  }

  // A fresh game folder with the mod's settings file and, when given, store
  // lines; the window open, the player and the notice box there.
  void begin(const std::string& store_lines = "", const std::string& feed_at_start = "") {
    load(wine_tests::mod_options());
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    if (!feed_at_start.empty()) {
      CreateDirectoryW(harness.host().game_path(L"mods\\zelkor-pictavo").c_str(), nullptr);
      write_text(feed_path(L"feed.json"), feed_at_start);
    }
    write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"),
               "[mod]\noutput_dir = '" + narrow(harness.host().game_path(L"shots")) + "'\n");
    if (!store_lines.empty()) {
      CreateDirectoryW(harness.host().game_path(L"mods\\zelkor-better-pictavo").c_str(), nullptr);
      write_text(harness.host().game_path(L"mods\\zelkor-better-pictavo\\store.txt"),
                 "# Zelkor store 1\n" + store_lines);
    }
    ASSERT_TRUE(window.open(WIDTH, HEIGHT));
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.game().set_clock_time(18, 5);
    harness.frames(5);
  }

  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(3);
    send_key(vk, false);
    harness.frames(4);
  }
  // Runs frames for about `ms` of the scenario clock.
  void run_for(u64 ms) { harness.frames(int(ms / 16) + 1); }

  std::wstring feed_path(const std::wstring& name) {
    return harness.host().game_path(L"mods\\zelkor-pictavo\\" + name);
  }
  std::string feed_json() { return read_text(feed_path(L"feed.json")); }
  std::vector<std::string> shows() {
    std::vector<std::string> out;
    for (const NoticeCall& call : harness.game().notices())
      if (call.kind == NoticeKind::Show) out.push_back(call.text);
    return out;
  }
  std::vector<std::string> timed() {
    std::vector<std::string> out;
    for (const NoticeCall& call : harness.game().notices())
      if (call.kind == NoticeKind::ShowFor) out.push_back(call.text);
    return out;
  }
  int success_sounds() {
    int n = 0;
    for (const SoundPlay& s : harness.game().sounds())
      if (s.sound_hash == zelkor::game::FRONTEND_SOUND_SUCCESS) ++n;
    return n;
  }

  GameWindow window;
};

}  // namespace

TEST_F(Pictavo, XPostsAPhotoToThePlayedProfile) {
  begin();
  harness.game().ped().x = 1300;
  harness.game().ped().y = 10;
  harness.game().write_ped();
  press('X');
  BmpSize size = bmp_size(feed_path(L"media\\snap_1.bmp"));
  ASSERT_TRUE(size.ok);
  EXPECT_EQ(size.width, 1280);
  EXPECT_EQ(size.height, 720);
  EXPECT_EQ(size.bits, 24);
  EXPECT_TRUE(shows_the_window_scaled(feed_path(L"media\\snap_1.bmp")));
  std::vector<std::string> notices = shows();
  ASSERT_EQ(notices.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(notices[0], m, std::regex(R"(Posted to @jason_duval's Pictavo! \((\d+) likes\))")))
      << notices[0];
  int likes = std::stoi(m[1]);
  EXPECT_GE(likes, 18);
  EXPECT_LE(likes, 112);
  EXPECT_EQ(success_sounds(), 1);
  std::string json = feed_json();
  EXPECT_NE(json.find("\"profile\": \"jason\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"media_files\": [\"media/snap_1.bmp\"]"), std::string::npos);
  EXPECT_NE(json.find("\"caption\": \"Golden hour in Vice Beach\""), std::string::npos);
  EXPECT_NE(json.find("\"clock\": \"18:05\""), std::string::npos);
  EXPECT_NE(json.find("\"x\": 1300.00,"), std::string::npos);
  EXPECT_NE(json.find("\"likes\": " + std::to_string(likes) + ","), std::string::npos);
  EXPECT_NE(read_text(feed_path(L"gallery.html")).find("src=\"media/snap_1.bmp\""), std::string::npos);

  // The model decides the profile.
  harness.game().ped().model = zelkor::game::MODEL_LUCIA;
  harness.game().write_ped();
  press('X');
  harness.game().ped().model = 0x1234;
  harness.game().write_ped();
  press('X');
  notices = shows();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[1].rfind("Posted to @lucia_caminos's Pictavo! (", 0), 0u) << notices[1];
  EXPECT_EQ(notices[2].rfind("Posted to @leonida_local's Pictavo! (", 0), 0u) << notices[2];
}

TEST_F(Pictavo, ReelRecordsFramesAndStopsOnTheKeyOrAtItsLength) {
  begin();
  press(VK_MULTIPLY);
  std::vector<std::string> texts = timed();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Pictavo REC 00:00 (max 4s)");
  run_for(2000);
  press(VK_MULTIPLY);  // stop: posted
  std::vector<std::wstring> frames = files_in(feed_path(L"media"), L"reel_1_*.bmp");
  // About one frame every 400 ms over a little more than two seconds.
  EXPECT_GE(frames.size(), 5u);
  EXPECT_LE(frames.size(), 7u);
  EXPECT_EQ(frames[0], L"reel_1_00.bmp");
  BmpSize size = bmp_size(feed_path(L"media\\reel_1_00.bmp"));
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, 360);
  EXPECT_TRUE(shows_the_window_scaled(feed_path(L"media\\reel_1_00.bmp")));
  texts = timed();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Pictavo REC 00:01 (4 frames)"), texts.end());
  std::vector<std::string> notices = shows();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("Posted Reel (" + std::to_string(frames.size()) + "f) to @jason_duval's Pictavo! (", 0),
            0u)
      << notices[0];
  EXPECT_NE(feed_json().find("\"kind\": \"reel\""), std::string::npos);

  // A second Reel runs to its maximum length and posts itself.
  press(VK_MULTIPLY);
  run_for(4600);
  notices = shows();
  ASSERT_EQ(notices.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(notices[1], m, std::regex(R"(Posted Reel \((\d+)f\))"))) << notices[1];
  EXPECT_GE(std::stoi(m[1]), 9);
  EXPECT_LE(std::stoi(m[1]), 11);
  EXPECT_EQ(int(files_in(feed_path(L"media"), L"reel_2_*.bmp").size()), std::stoi(m[1]));
}

TEST_F(Pictavo, NothingOfAnotherProgramInFrontGoesIntoThePosts) {
  begin();
  // A photo while another program is in front (X from the game's own key
  // buffer): posted, without a picture.
  wine_tests::OtherProcessWindow other;
  ASSERT_TRUE(other.start());
  harness.input().set_game_key('X', true);
  harness.frames(3);
  harness.input().set_game_key('X', false);
  harness.frames(4);
  std::vector<std::string> notices = shows();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("Posted to @jason_duval's Pictavo! (", 0), 0u) << notices[0];
  EXPECT_TRUE(files_in(feed_path(L"media"), L"*").empty());
  EXPECT_NE(feed_json().find("\"media_files\": [],"), std::string::npos) << feed_json();
  ASSERT_TRUE(wine_tests::back_in_front(other, window));

  // A Reel started in front, then the player switches away for a while and
  // back: the frames due meanwhile are missing, the others are the game's.
  press(VK_MULTIPLY);
  run_for(900);
  const size_t in_front = files_in(feed_path(L"media"), L"reel_2_*.bmp").size();
  EXPECT_GE(in_front, 2u);
  ASSERT_TRUE(other.start());
  run_for(1300);  // three frames due
  EXPECT_EQ(files_in(feed_path(L"media"), L"reel_2_*.bmp").size(), in_front);
  ASSERT_TRUE(wine_tests::back_in_front(other, window));
  run_for(2000);  // past its 4 s: posted
  std::vector<std::wstring> frames = files_in(feed_path(L"media"), L"reel_2_*.bmp");
  EXPECT_GT(frames.size(), in_front);
  for (const std::wstring& frame : frames)
    EXPECT_TRUE(shows_the_window_scaled(feed_path(L"media\\" + frame))) << narrow(frame);
  notices = shows();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].rfind("Posted Reel (" + std::to_string(frames.size()) + "f) to ", 0), 0u)
      << notices[1];
}

TEST_F(Pictavo, AutoSendBringsAReactionLater) {
  begin("pictavo.auto_send_partner\ttrue\n");
  press('X');
  std::string before = feed_json();
  EXPECT_NE(before.find("\"reactions\": []"), std::string::npos);
  run_for(2000);  // not yet: at least 2.5 s
  EXPECT_EQ(shows().size(), 1u);
  run_for(3400);
  std::vector<std::string> notices = shows();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], "Lucia reacted <3 to your Pictavo post!");
  EXPECT_NE(feed_json().find("\"reactions\": [{\"contact\": \"Lucia\", \"emoji\": \"<3\"}]"), std::string::npos)
      << feed_json();
}

TEST_F(Pictavo, UnloadPostsAReelStillRecording) {
  begin();
  press(VK_MULTIPLY);
  run_for(1000);
  harness.host().unload();
  std::string json = feed_json();
  EXPECT_NE(json.find("\"kind\": \"reel\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"media_files\": [\"media/reel_1_00.bmp\", \"media/reel_1_01.bmp\""), std::string::npos)
      << json;
  std::vector<std::string> notices = shows();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().rfind("Posted Reel (", 0), 0u) << notices.back();
  EXPECT_EQ(harness.game().notices().back().kind, NoticeKind::Clear);
}

TEST_F(Pictavo, FeatureOffKeysDoNothing) {
  load(wine_tests::mod_options());
  CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
  write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"), "[mod]\npictavo = false\n");
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  press('X');
  press(VK_MULTIPLY);
  run_for(1000);
  EXPECT_TRUE(shows().empty());
  EXPECT_TRUE(timed().empty());
  EXPECT_TRUE(files_in(feed_path(L"media"), L"*.bmp").empty());
}

TEST_F(Pictavo, UnreadableFeedIsKeptAsideBeforeTheStartSavesOverIt) {
  const std::string broken = "{\"next_id\": 3, \"posts\": [{\"id\": 5, \"caption\": \"mine\",}]}";
  begin("", broken);  // the gallery option is on: start-up saves at once
  EXPECT_EQ(read_text(feed_path(L"feed.unreadable.json")), broken);
  EXPECT_EQ(feed_json(), EMPTY_FEED);
  std::string kept = narrow(feed_path(L"feed.unreadable.json"));
  std::vector<std::string> lines;
  for (const std::string& line : harness.host().debug_lines())
    if (line.find("feed.json could not be read") != std::string::npos) lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{"zelkor: photo-screenshot: feed.json could not be read; kept it as " +
                                            kept + " before saving the feed"});

  // The next start finds a readable file: nothing more is kept.
  press('X');
  ASSERT_TRUE(harness.reload());
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  EXPECT_FALSE(file_exists(feed_path(L"feed.unreadable-2.json")));
  EXPECT_EQ(read_text(feed_path(L"feed.unreadable.json")), broken);
  EXPECT_NE(feed_json().find("\"media_files\": [\"media/snap_1.bmp\"]"), std::string::npos) << feed_json();
}

TEST_F(Pictavo, APositionThatIsNotANumberIsWrittenAsZero) {
  begin();
  harness.game().ped().x = std::numeric_limits<float>::quiet_NaN();
  harness.game().ped().y = std::numeric_limits<float>::infinity();
  harness.game().ped().z = -std::numeric_limits<float>::infinity();
  harness.game().ped().forward_x = std::numeric_limits<float>::quiet_NaN();
  harness.game().write_ped();
  press('X');
  std::string json = feed_json();
  EXPECT_NE(json.find("      \"x\": 0.00,\n      \"y\": 0.00,\n      \"z\": 0.00,\n      \"heading\": 0.0,\n"),
            std::string::npos)
      << json;
  EXPECT_NE(read_text(feed_path(L"gallery.html")).find(" &middot; X:0 Y:0 Z:0</div>"), std::string::npos);
  // The next start reads the post back: the file stayed readable.
  ASSERT_TRUE(harness.reload());
  harness.frames(5);
  EXPECT_TRUE(harness.host().debug_contains(" posts=1,")) << json;
  EXPECT_FALSE(file_exists(feed_path(L"feed.unreadable.json")));
}

// [SECTION] Nothing a player owns is lost -------------------------------------------------------

// The wipe, with the harness's own lines: a folder at feed.json.tmp and every
// write failing (or coming up short) when X posts a photo. The save used to
// write feed.json in place, fail, fail to put the old bytes back, and leave
// it empty (or cut). Now it goes through the next temporary name, whose
// failed write leaves feed.json as it was, through the photo's save and the
// unload's. Once writes work again the unload's save adds the photo's post.
TEST(FeedWipe, ABlockedTemporaryPathAndFailingWritesLeaveTheThreePosts) {
  // The three posts as the start of a longer feed.
  std::string three_open = THREE_POSTS.substr(0, THREE_POSTS.size() - std::string("\n  ]\n}\n").size());
  three_open.replace(three_open.find("\"next_id\": 4,"), 13, "\"next_id\": 5,");
  for (const char* mode : {"fail", "short"}) {
    for (bool writes_again : {false, true}) {
      SCOPED_TRACE(std::string(mode) + (writes_again ? ", writes work again before the unload" : ""));
      wchar_t temp[MAX_PATH];
      GetTempPathW(MAX_PATH, temp);
      std::wstring game = std::wstring(temp) + L"zk-feed-wipe-" + widen(mode) + (writes_again ? L"-again-" : L"-") +
                          std::to_wstring(GetCurrentProcessId());
      std::string scenario =
          "write-file mods\\zelkor-pictavo\\feed.json.tmp\\x \"x\"\n"
          "write-file mods\\zelkor-pictavo\\feed.json " + scenario_quoted(THREE_POSTS) + "\n"
          "window open 1280 720\n"
          "notice-box on\n"
          "player on\n"
          "frames 10\n"
          "write-mode " + mode + "\n"
          "press X\n"
          "frames 10\n"
          "expect-notice \"Posted to @jason_duval's Pictavo!\"\n" +
          (writes_again ? "write-mode normal\n" : "") +
          "unload 0\n";
      ProcessResult r =
          wine_tests::run_scenario_text(wine_tests::mod_dll(), scenario, L"--game-dir \"" + game + L"\"");
      ASSERT_TRUE(r.started);
      EXPECT_EQ(r.exit_code, EXIT_OK) << r.output;
      std::wstring feed = game + L"\\mods\\zelkor-pictavo\\";
      std::string now = read_whole(feed + L"feed.json");
      if (writes_again) {
        EXPECT_EQ(now.find(three_open + ",\n    {\n      \"id\": 4,\n"), 0u) << now;
      } else {
        EXPECT_TRUE(now == THREE_POSTS) << now;
      }
      EXPECT_EQ(read_whole(feed + L"feed.json.1.tmp"), "(missing)");
      EXPECT_EQ(read_whole(feed + L"feed.json.2.tmp"), "(missing)");
      EXPECT_EQ(read_whole(feed + L"feed.json.tmp\\x"), "x") << "the folder is left as it was";
    }
  }
}

// What a save that could neither finish nor undo itself leaves behind - the
// whole file beside an empty or cut one - is taken back at the next start:
// feed.json, store.txt and the settings file alike, each said in the log.
TEST_F(Pictavo, WholeFilesLeftBesideEmptyOrCutOnesAreTakenBackAtTheStart) {
  load(wine_tests::mod_options());
  CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
  CreateDirectoryW(harness.host().game_path(L"mods\\zelkor-pictavo").c_str(), nullptr);
  CreateDirectoryW(harness.host().game_path(L"mods\\zelkor-better-pictavo").c_str(), nullptr);
  const std::wstring settings = harness.host().game_path(L"mods\\zelkor_better_pictavo.toml");
  const std::wstring store = harness.host().game_path(L"mods\\zelkor-better-pictavo\\store.txt");
  const std::string shots = narrow(harness.host().game_path(L"shots"));
  const std::string kept_store = "# Zelkor store 1\npictavo.caption_style_idx\t3\n";
  write_text(feed_path(L"feed.json"), "");
  write_text(feed_path(L"feed.json.tmp"), THREE_POSTS);
  write_text(store, "# Zelkor store 1\npictavo.capti");
  write_text(store + L".1.tmp", kept_store);
  write_text(settings, "");
  write_text(settings + L".tmp", "[mod]\noutput_dir = '" + shots + "'\n");
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.game().set_clock_time(18, 5);
  harness.frames(5);

  std::vector<std::string> lines;
  for (const std::string& line : harness.host().debug_lines())
    if (line.rfind("zelkor: files: ", 0) == 0) lines.push_back(line.substr(8));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "files: feed.json was empty or unreadable; restored from feed.json.tmp",
                       "files: store.txt was empty or unreadable; restored from store.txt.1.tmp",
                       "files: zelkor_better_pictavo.toml was empty or unreadable; restored from "
                       "zelkor_better_pictavo.toml.tmp",
                   }));
  EXPECT_TRUE(feed_json() == THREE_POSTS) << feed_json();
  EXPECT_EQ(read_whole(store), kept_store);
  // The copy's line as it was, the settings it lacked added after it.
  EXPECT_EQ(read_whole(settings).rfind("[mod]\noutput_dir = '" + shots + "'\n", 0), 0u) << read_whole(settings);
  for (const std::wstring& gone : {feed_path(L"feed.json.tmp"), store + L".1.tmp", settings + L".tmp"})
    EXPECT_EQ(read_whole(gone), "(missing)") << narrow(gone);

  // The three posts are there, the store's caption style too.
  press('X');
  std::string json = feed_json();
  EXPECT_NE(json.find("      \"id\": 4,\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"caption\": \"Pictavo #4\""), std::string::npos) << json;
  EXPECT_EQ(json.find(post_block(3, "leonida", "Night in the Keys", 23)), THREE_POSTS.find(post_block(3, "leonida", "Night in the Keys", 23)));
}

// A feed.json edited by hand (or damaged) with a post id of 2^64 - 1, or of
// 2^53, past what the gallery page's script reads exactly: that post gets a
// fresh id and keeps its picture's name; two photos taken then get ids and
// pictures of their own, and the player's picture stays as it was (with the
// id of 2^64 - 1, next_id wrapped to 0 and every new post took that id and
// wrote over its picture).
TEST_F(Pictavo, APostIdPastWhatThePageReadsGetsAFreshOneAndNoPictureIsOverwritten) {
  for (const char* big : {"18446744073709551615", "9007199254740992"}) {
    SCOPED_TRACE(big);
    const std::string media = std::string("media/snap_") + big + ".bmp";
    std::string feed = THREE_POSTS;
    feed.replace(feed.find("\"id\": 3,"), 8, std::string("\"id\": ") + big + ",");
    feed.replace(feed.find("media/snap_3.bmp"), 16, media);
    feed.replace(feed.find("\"next_id\": 4,"), 13, std::string("\"next_id\": ") + (big[0] == '1' ? big : "9007199254740993") + ",");
    load(wine_tests::mod_options());
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    CreateDirectoryW(harness.host().game_path(L"mods\\zelkor-pictavo").c_str(), nullptr);
    CreateDirectoryW(feed_path(L"media").c_str(), nullptr);
    write_text(feed_path(L"feed.json"), feed);
    const std::wstring picture = feed_path(widen("media\\snap_" + std::string(big) + ".bmp"));
    write_text(picture, "the player's picture");
    write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"),
               "[mod]\noutput_dir = '" + narrow(harness.host().game_path(L"shots")) + "'\n");
    ASSERT_TRUE(window.open(WIDTH, HEIGHT));
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.game().set_clock_time(18, 5);
    harness.frames(5);
    press('X');
    press('X');

    std::string json = feed_json();
    // The post is #3 now, the id after #1 and #2, with its picture's name;
    // the photos are #4 and #5.
    std::string renumbered = post_block(3, "leonida", "Night in the Keys", 23);
    renumbered.replace(renumbered.find("media/snap_3.bmp"), 16, media);
    EXPECT_NE(json.find(renumbered), std::string::npos) << json;
    EXPECT_NE(json.find("  \"next_id\": 6,\n"), std::string::npos) << json;
    EXPECT_EQ(json.find(big), json.find(media) + 11) << "only in the picture's name: " << json;
    EXPECT_NE(json.find("      \"id\": 4,\n"), std::string::npos);
    EXPECT_NE(json.find("      \"id\": 5,\n"), std::string::npos);
    EXPECT_NE(json.find("\"media_files\": [\"media/snap_4.bmp\"]"), std::string::npos);
    EXPECT_NE(json.find("\"media_files\": [\"media/snap_5.bmp\"]"), std::string::npos);
    EXPECT_EQ(read_whole(picture), "the player's picture");
    EXPECT_TRUE(shows_the_window_scaled(feed_path(L"media\\snap_4.bmp")));
    EXPECT_TRUE(shows_the_window_scaled(feed_path(L"media\\snap_5.bmp")));
    harness.host().unload();
    window.close();
  }
}
