// The screenshot action natively: file names, the free-name search, the
// folder expansion, GetLocalTime's lookup, the UI sounds through the guarded
// sound player, the saved path over a fake GDI, and the failure reports (the
// real window's picture is the Wine tests' business).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "src/feed/feed_seams.h"
#include "src/screenshot/screenshot.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_gdi.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/sound.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

// Runs the screenshot code against a fake game image, fake Windows modules and a real temporary
// folder. GameFixture places the sound, notice and memory functions, whose calls end up in globals
// such as g_played and g_notices. SavedShots adds a fixed clock and a fake window, so file names
// and pixels are known beforehand. A test then calls take_screenshot_action and compares four
// results: the debug lines, the sounds and notices, the files on disk and the ScreenshotRecord.
// Because the globals and the log outlive a press, they have to be cleared or drained before the
// next one is judged.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// Fields not named here, such as milliseconds, stay zero. Nothing is range-checked, so the name
// tests can pass a month of 100.
LocalTime at(u16 year, u16 month, u16 day, u16 hour, u16 minute, u16 second) {
  LocalTime t{};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// [SECTION] The game: sound player, notice box and memory query ------------------------
struct Played {
  // Stays 0 as long as no set lookup was made, which is how a test proves the player was never
  // entered. Only the last hash is kept, whereas the vectors below keep each call in order.
  u32 set_hash = 0;
  std::vector<u32> looked_up;
  std::vector<void*> played;
};
Played g_played;
u64 g_set[2], g_success[2];
// The game's objects need not be 8-aligned: they are only handed back.
char g_sound_bytes[32];
// 12 is not a multiple of 8, so from an 8-aligned array this pointer is 4 bytes off alignment.
void* const g_error = g_sound_bytes + 12;
// Switches for making the set or the success sound missing. The error sound has no switch, so once
// the set is found it is found too.
bool g_has_set = true, g_has_success = true;
std::vector<std::string> g_notices;

// Records the hash before deciding the answer, so a lookup that fails still leaves a trace.
void* ZK_WINAPI fake_set_for_hash(u32 hash) {
  g_played.set_hash = hash;
  return g_has_set && hash == game::FRONTEND_SOUND_SET ? g_set : nullptr;
}
void* ZK_WINAPI fake_sound_in_set(void* set, u32 hash) {
  g_played.looked_up.push_back(hash);
  // Only the pointer handed out by fake_set_for_hash is accepted, so the caller has to pass on the
  // set it was given.
  if (set != g_set) return nullptr;
  if (hash == game::FRONTEND_SOUND_SUCCESS) return g_has_success ? g_success : nullptr;
  if (hash == game::FRONTEND_SOUND_ERROR) return g_error;
  return nullptr;
}
void ZK_WINAPI fake_play(void* sound) { g_played.played.push_back(sound); }
// Copies the text into a string, so the notice can still be compared after the caller's buffer is
// gone.
void ZK_WINAPI fake_show(void*, const char* text) { g_notices.push_back(text); }

u64 g_image_base = 0;
// Answers for whatever address is asked with one region that covers the whole image from
// g_image_base. The non-zero return is how VirtualQueryEx signals success.
u64 ZK_WINAPI fake_virtual_query(void*, const void*, fake_game::Region* out, u64) {
  *out = {};
  out->base = g_image_base;
  out->size = game::IMAGE_SIZE;
  out->state = 0x1000;
  out->protect = 0x20;
  return sizeof(fake_game::Region);
}

// Gives each test a fake game image with working sound and notice functions and a temporary folder
// of its own. It installs no window or GDI modules, so a press that gets as far as the capture
// fails there unless the test replaces the capture seam.
class GameFixture : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    ZELKOR_LINK.game_base = image_.address(0);
    // The memory query is a plain function and can't see the fixture, so the base reaches it
    // through this global. It must equal the game_base set above, or the region it reports would
    // not cover the image.
    g_image_base = image_.address(0);
    fake_files::place(image_);
    image_.place_import("VirtualQueryEx", reinterpret_cast<void*>(fake_virtual_query));
    image_.place_import("GetCurrentProcess", reinterpret_cast<void*>(fake_game::current_process));
    fake_host::fresh_load();
    image_.place_guarded(game::SOUND_SET_FOR_HASH, reinterpret_cast<void*>(fake_set_for_hash));
    image_.place_guarded(game::SOUND_IN_SET, reinterpret_cast<void*>(fake_sound_in_set));
    image_.place_guarded(game::SOUND_PLAY_FRONTEND, reinterpret_cast<void*>(fake_play));
    image_.place_function(game::NOTICE_SHOW, reinterpret_cast<void*>(fake_show));
    // The image holds only the address of the notice object, so notice_box_ has to live as long as
    // the fixture.
    image_.put<u64>(game::NOTICE_OBJECT, u64(notice_box_));
    // These globals keep the values of the previous test, including switches it turned off.
    g_played = {};
    g_has_set = g_has_success = true;
    g_notices.clear();
    std::string pattern = (fs::temp_directory_path() / "zk-shots-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, which is why the pattern is a
    // mutable string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Drops whatever the setup itself logged, so that tests can compare the complete list of
    // lines.
    fake_host::take_debug_lines();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fake_host::fresh_load();  // the screenshot seams back to their defaults too
    fake_host::install();
  }

  fake_game::Image image_;
  u64 notice_box_[4] = {};
  fs::path dir_;
};

}  // namespace

// [SECTION] Names ------------------------------------------------------------------------

TEST(ScreenshotName, PatternPaddingAndCaps) {
  // Short numbers are padded with zeros and too large ones are capped, except the year: 12345
  // stays whole, while month 100, day 250, hour 123 and minute 123 or 99 all come out as 99, and
  // counter 1000 as 999. Characters a file name can't hold, here the colon and both slashes, are
  // dropped from the prefix rather than replaced.
  struct Case {
    const char* prefix;
    LocalTime time;
    u32 counter;
    ImageFormat format;
    const char* name;
  } cases[] = {
      {"GTA6_", at(2025, 3, 14, 21, 30, 45), 1, ImageFormat::Png, "GTA6_20250314_213045_001.png"},
      {"GTA6_", at(2025, 12, 1, 0, 0, 9), 42, ImageFormat::Bmp, "GTA6_20251201_000009_042.bmp"},
      {"My Shots:", at(7, 1, 2, 3, 4, 5), 999, ImageFormat::Png, "My Shots00070102_030405_999.png"},
      {"x", at(12345, 100, 250, 123, 99, 60), 1000, ImageFormat::Png, "x123459999_999960_999.png"},
      {"a/b\\c", at(0, 0, 0, 0, 0, 0), 0, ImageFormat::Png, "abc00000000_000000_000.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(screenshot_file_name(c.prefix, c.time, c.counter, c.format)), c.name);
}

// An empty or blank setting selects the default folder. Otherwise outer spaces and quotes go,
// forward slashes turn into backslashes and a trailing separator is removed. A lone percent sign
// or an empty pair is ordinary text.
TEST(ScreenshotFolder, ExpansionOfEnvironmentNames) {
  // Without a Windows function table no variable is set: names stay as written.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "%USERPROFILE%\\Pictures\\GTA_Screenshots"},
      {"   ", "%USERPROFILE%\\Pictures\\GTA_Screenshots"},
      {"%GAMEDIR%\\shots", "%GAMEDIR%\\shots"},
      {"D:/Shots/", "D:\\Shots"},
      {"50% off\\x", "50% off\\x"},
      {"a%%b", "a%%b"},
      {" \"C:\\Pics\\\" ", "C:\\Pics"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(expand_env_path(c.in)), c.out) << c.in;
}

TEST(ScreenshotFolder, SetVariablesAreReplaced) {
  {
    fake_modules::WindowsProcess process;
    fake_modules::WindowsState& env = fake_modules::windows_state();
    env.environment_name = u"USERPROFILE";
    env.environment_value = u"C:\\Users\\Lucia";
    env.environment_set = true;
    EXPECT_EQ(s(expand_env_path("")), "C:\\Users\\Lucia\\Pictures\\GTA_Screenshots");
    // The two adjacent percent signs close one name and open the next. The unknown name stays with
    // its signs, and the last variable is replaced even though it stands in the middle of the
    // path.
    EXPECT_EQ(s(expand_env_path("%USERPROFILE%%UNSET%\\%USERPROFILE%")),
              "C:\\Users\\Lucia%UNSET%\\C:\\Users\\Lucia");
    // The state is held by reference and not owned by this test, so the variable is switched off
    // again before leaving.
    env.environment_set = false;
  }
}

// [SECTION] Local time -----------------------------------------------------------------

namespace {
// The years tell the two functions apart: 2031 means the lookup used KernelBase, 2032 means
// KERNEL32. The milliseconds are set afterwards because at() leaves them zero.
void ZK_WINAPI local_time_a(LocalTime* out) { *out = at(2031, 1, 2, 3, 4, 5), out->milliseconds = 1; }
void ZK_WINAPI local_time_b(LocalTime* out) { *out = at(2032, 6, 7, 8, 9, 10), out->milliseconds = 2; }
}  // namespace

TEST(ScreenshotTime, GetLocalTimeFromKernelbaseThenKernel32) {
  // Present in both modules, KernelBase wins; missing there, KERNEL32 answers; missing in both,
  // the time comes back with year 0 instead of failing.
  struct Case {
    bool in_kernelbase, in_kernel32;
    u16 year;
  } cases[] = {{true, true, 2031}, {false, true, 2032}, {false, false, 0}};
  for (const Case& c : cases) {
    std::vector<fake_modules::Export> base_exports, k32_exports;
    if (c.in_kernelbase) base_exports.push_back({"GetLocalTime", fake_modules::ExportKind::Function,
                                                 reinterpret_cast<const void*>(local_time_a)});
    if (c.in_kernel32) k32_exports.push_back({"GetLocalTime", fake_modules::ExportKind::Function,
                                              reinterpret_cast<const void*>(local_time_b)});
    // Sleep keeps the export list from being empty when GetLocalTime is left out. It points at
    // local_time_a, so a lookup that settled for the wrong name would show 2031 where 2032 or 0 is
    // expected.
    base_exports.push_back({"Sleep", fake_modules::ExportKind::Function,
                            reinterpret_cast<const void*>(local_time_a)});
    k32_exports.push_back({"Sleep", fake_modules::ExportKind::Function,
                           reinterpret_cast<const void*>(local_time_a)});
    fake_modules::Module kernelbase(u"KernelBase.dll", base_exports);
    fake_modules::Module kernel32(u"KERNEL32.DLL", k32_exports);
    fake_modules::Process process;
    process.add(kernelbase);
    process.add(kernel32);
    process.install();
    // Each case has its own modules, so anything looked up in an earlier case is dropped before
    // the call, and again below before these modules are destroyed.
    fake_host::fresh_load();
    LocalTime t = local_time();
    EXPECT_EQ(t.year, c.year);
    fake_host::fresh_load();
  }
}

// [SECTION] Free names ------------------------------------------------------------------

TEST_F(GameFixture, FreeNameSkipsTakenCountersUpTo999) {
  LocalTime t = at(2025, 3, 14, 21, 30, 45);
  std::string folder = dir_.string();
  // In an empty folder the search starts at counter 1, not 0.
  Opt<String> first = free_screenshot_path(folder.c_str(), "GTA6_", t, ImageFormat::Png);
  ASSERT_TRUE(first.has());
  EXPECT_EQ(s(*first), folder + "\\GTA6_20250314_213045_001.png");
  std::ofstream(dir_ / "GTA6_20250314_213045_001.png") << "x";
  std::ofstream(dir_ / "GTA6_20250314_213045_002.png") << "x";
  EXPECT_EQ(s(*free_screenshot_path(folder.c_str(), "GTA6_", t, ImageFormat::Png)),
            folder + "\\GTA6_20250314_213045_003.png");
  // Another extension is another name.
  EXPECT_EQ(s(*free_screenshot_path(folder.c_str(), "GTA6_", t, ImageFormat::Bmp)),
            folder + "\\GTA6_20250314_213045_001.bmp");
  // 001 and 002 exist already, so this fills the remaining counters. The %03d must match the
  // padding of the real names, or the search would still find a gap.
  for (int i = 3; i <= 999; ++i) {
    char name[64];
    snprintf(name, sizeof name, "GTA6_20250314_213045_%03d.png", i);
    std::ofstream(dir_ / name) << "x";
  }
  // With 999 taken there is no result at all: the search neither moves on to four digits nor
  // offers a name that would overwrite a file.
  EXPECT_FALSE(free_screenshot_path(folder.c_str(), "GTA6_", t, ImageFormat::Png).has());
}

// [SECTION] Sounds -----------------------------------------------------------------------

TEST_F(GameFixture, SuccessAndErrorSoundsFromTheFrontEndSet) {
  play_frontend_sound(FrontendSound::Success);
  play_frontend_sound(FrontendSound::Error);
  EXPECT_EQ(g_played.set_hash, game::FRONTEND_SOUND_SET);
  EXPECT_EQ(g_played.looked_up,
            (std::vector<u32>{game::FRONTEND_SOUND_SUCCESS, game::FRONTEND_SOUND_ERROR}));
  // The pointers arrive unchanged, the unaligned error sound included.
  EXPECT_EQ(g_played.played, (std::vector<void*>{g_success, g_error}));
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST_F(GameFixture, AMissingSetOrSoundPlaysNothing) {
  g_has_success = false;
  play_frontend_sound(FrontendSound::Success);
  EXPECT_TRUE(g_played.played.empty());
  // The error sound itself is available, so only the missing set can keep it from playing.
  g_has_set = false;
  play_frontend_sound(FrontendSound::Error);
  EXPECT_TRUE(g_played.played.empty());
  EXPECT_TRUE(fake_host::take_debug_lines().empty()) << "silently";
}

TEST_F(GameFixture, TheFeedsGameSeamsPlayTheSameSounds) {
  FeedSeams seams = default_feed_seams();
  // The flag selects the sound: true for success, false for error. The seam's own context has to
  // be handed back with each call.
  seams.play_sound(seams.context, true);
  seams.play_sound(seams.context, false);
  EXPECT_EQ(g_played.played, (std::vector<void*>{g_success, g_error}));
}

TEST_F(GameFixture, ASoundPlayerOfAnotherBuildIsNeverCalled) {
  // Changes one byte inside one of the three guarded functions. That is enough to turn the whole
  // player off: even the set lookup, whose own bytes are untouched, is not called.
  image_.put<u8>(game::SOUND_IN_SET.offset + 3, 0x90);
  play_frontend_sound(FrontendSound::Success);
  play_frontend_sound(FrontendSound::Error);
  EXPECT_EQ(g_played.set_hash, 0u);
  EXPECT_TRUE(g_played.played.empty());
  std::vector<std::string> lines = fake_host::take_debug_lines();
  // Two sounds were asked for but only one line appears, so the mismatch is reported once and not
  // per sound.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "zelkor: game: sound in set at +0x1d3a8e0 does not match this game build; front-end "
            "sounds off");
}

// [SECTION] Failure reports ----------------------------------------------------------------

TEST_F(GameFixture, FailuresAreReportedByLogSoundAndNotice) {
  // A plain file where a parent folder would be needed, so creating anything beneath it fails. The
  // case with the "shots" folder gets past that step and fails at the capture instead, because
  // this fixture has no window.
  std::ofstream(dir_ / "blocker") << "a file";
  struct Case {
    std::string output_dir;
    bool sound, toast;
    const char* reason;
  } cases[] = {
      {(dir_ / "blocker").string() + "\\shots", true, true, "could not create the destination folder"},
      {(dir_ / "shots").string(), true, true,
       "the game window can't be captured (minimized or exclusive fullscreen)"},
      {(dir_ / "blocker").string() + "\\x", false, true, "could not create the destination folder"},
      {(dir_ / "blocker").string() + "\\x", true, false, "could not create the destination folder"},
  };
  for (const Case& c : cases) {
    ScreenshotOptions options;
    // The options hold only a pointer into the case's string, which lives until the loop is over.
    options.output_dir = c.output_dir.c_str();
    options.shutter_sound = c.sound;
    options.toast_notifications = c.toast;
    ScreenshotRecord record;
    g_played = {};
    g_notices.clear();
    take_screenshot_action(options, record);
    // The log line is expected in each case, whereas the two settings silence only the sound or
    // only the notice. The notice ends with a full stop that the log line doesn't have.
    EXPECT_EQ(fake_host::take_debug_lines(),
              (std::vector<std::string>{std::string("zelkor: photo-screenshot: screenshot failed: ") +
                                        c.reason}));
    EXPECT_EQ(g_played.played, c.sound ? std::vector<void*>{g_error} : std::vector<void*>{});
    EXPECT_EQ(g_notices, c.toast ? std::vector<std::string>{std::string("Screenshot failed: ") +
                                                             c.reason + "."}
                                 : std::vector<std::string>{});
    // A failure leaves the record as it was: nothing counted and no last file.
    EXPECT_EQ(record.saved_count, 0u);
    EXPECT_FALSE(record.last.exists);
  }
}

TEST_F(GameFixture, TheOldModsMessageIsAlwaysShown) {
  ScreenshotOptions options;
  options.old_mod_installed = true;
  options.toast_notifications = false;
  // A named string, because output_dir keeps only the pointer and a temporary would be gone before
  // the action runs.
  const std::string never = (dir_ / "never").string();
  options.output_dir = never.c_str();
  ScreenshotRecord record;
  take_screenshot_action(options, record);
  EXPECT_EQ(g_notices, std::vector<std::string>{
                           "Screenshots: remove the old Screenshot Mod first (it still takes them)."});
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
  // The action stops before it creates the folder, so the check for the old mod comes ahead of any
  // work on disk. The notice appears although notices are turned off.
  EXPECT_FALSE(fs::exists(dir_ / "never"));
}

namespace {
// Pictures no window gives: the encoders' size checks refuse them.
Opt<CapturedImage> short_picture() {
  CapturedImage image;
  image.width = 4;
  image.height = 4;
  // A 4x4 picture with 4 bytes per pixel needs 64 bytes; this one has 63.
  image.pixels.resize(4 * 4 * 4 - 1, 7);
  return image;
}
// Only the height is set, so the width and the pixel buffer keep their defaults.
Opt<CapturedImage> empty_picture() {
  CapturedImage image;
  image.height = 4;
  return image;
}
}  // namespace

TEST_F(GameFixture, APictureTheEncoderRefusesIsAnImageEncodingError) {
  struct Case {
    Opt<CapturedImage> (*capture)();
    ImageFormat format;
    bool sound, toast;
  } cases[] = {
      {short_picture, ImageFormat::Png, true, true},
      {short_picture, ImageFormat::Bmp, true, false},
      {empty_picture, ImageFormat::Png, false, true},
      {empty_picture, ImageFormat::Bmp, false, false},
  };
  const std::string folder = (dir_ / "shots").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << s(image_format_name(c.format)) << c.sound << c.toast);
    // Replaces the window capture for this test; the fresh_load in TearDown puts the default back.
    screenshot_seams().capture = c.capture;
    ScreenshotOptions options;
    options.output_dir = folder.c_str();
    options.format = c.format;
    options.shutter_sound = c.sound;
    options.toast_notifications = c.toast;
    ScreenshotRecord record;
    g_played = {};
    g_notices.clear();
    take_screenshot_action(options, record);
    EXPECT_EQ(fake_host::take_debug_lines(),
              std::vector<std::string>{
                  "zelkor: photo-screenshot: screenshot failed: image encoding error"});
    EXPECT_EQ(g_played.played, c.sound ? std::vector<void*>{g_error} : std::vector<void*>{});
    EXPECT_EQ(g_notices, c.toast ? std::vector<std::string>{"Screenshot failed: image encoding error."}
                                 : std::vector<std::string>{});
    // is_empty throws for a path that doesn't exist, so this also shows that the folder is made
    // before the encoding is tried. The cases share the folder, so a file left by any of them
    // would show.
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing written";
    EXPECT_EQ(record.saved_count, 0u);
    EXPECT_FALSE(record.last.exists);
  }
}

// [SECTION] Saved screenshots over a fake GDI ------------------------------------------------

namespace {
// A clock that stands still: names are known in advance, and a second press falls in the same
// second and needs the next counter.
void ZK_WINAPI shot_time(LocalTime* out) { *out = at(2025, 3, 14, 21, 30, 45); }

// The fake GDI's picture of a client area, as the capture delivers it.
CapturedImage pattern_picture(u32 width, u32 height) {
  CapturedImage image;
  image.width = width;
  image.height = height;
  // Only blue, green and red are written below, so the fourth byte of each pixel remains 0xEE.
  image.pixels.resize(usize(width) * height * 4, 0xEE);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      fake_gdi::Bgr c = fake_gdi::pattern_pixel(x, y);
      // Rows are packed without padding. In a 64 wide picture, x = 2 and y = 1 start at byte (64 +
      // 2) * 4 = 264.
      u8* p = &image.pixels[(usize(y) * width + x) * 4];
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  return image;
}

// A file that can't be opened gives an empty vector, so a missing screenshot shows up as a failed
// comparison rather than a crash.
std::vector<u8> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::vector<u8> bytes_of(const Opt<Vec<u8>>& v) {
  return v ? std::vector<u8>(v->data(), v->data() + v->size()) : std::vector<u8>{};
}
// The log shows paths with backslashes, while the host's fs::path prints forward slashes.
std::string windows_path(const fs::path& path) {
  std::string s = path.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Extends GameFixture to the point where a press succeeds. The base SetUp has to run first, since
// it creates the temporary folder that shots_ is built on. shots_ is only a name here: creating
// the folder is left to the action.
class SavedShots : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    kernel32_ = std::make_unique<fake_modules::Module>(
        u"KERNEL32.DLL",
        std::vector<fake_modules::Export>{{"GetLocalTime", fake_modules::ExportKind::Function,
                                           reinterpret_cast<const void*>(shot_time)}});
    process_.add(*kernel32_);
    process_.add(gdi_.kernelbase());
    process_.add(gdi_.user32());
    process_.add(gdi_.gdi32());
    process_.install();
    shots_ = dir_ / "shots";
  }

  // One press with these options; the debug lines it logged.
  std::vector<std::string> press(const ScreenshotOptions& options, ScreenshotRecord& record) {
    // A test may press several times, so sounds and notices are cleared first and then belong to
    // this press alone. Returning the debug lines drains them for the next one.
    g_played = {};
    g_notices.clear();
    take_screenshot_action(options, record);
    return fake_host::take_debug_lines();
  }
  // The options of a press into `folder`, kept alive with the fixture.
  ScreenshotOptions into(const fs::path& folder) {
    // There is one text buffer for the whole fixture, so a second call invalidates the folder of
    // options made earlier. Use one set of options at a time.
    folder_text_ = folder.string();
    ScreenshotOptions options;
    options.output_dir = folder_text_.c_str();
    return options;
  }

  fake_gdi::Modules gdi_;
  std::unique_ptr<fake_modules::Module> kernel32_;
  // Declared after the modules it refers to, so it is destroyed before them.
  fake_modules::Process process_;
  fs::path shots_;
  std::string folder_text_;
};
}  // namespace

TEST_F(SavedShots, TheFileTheCountAndTheLastFile) {
  ScreenshotOptions options = into(shots_);
  ScreenshotRecord record;
  std::vector<std::string> lines = press(options, record);

  const std::string first = "GTA6_20250314_213045_001.png";
  std::vector<u8> bytes = file_bytes(shots_ / first);
  // 64x48 is the fake window's initial size. The expected bytes come from the same encoder, so
  // this checks that the captured pixels reach the file unchanged, not the PNG format itself.
  EXPECT_EQ(bytes, bytes_of(encode_png(pattern_picture(64, 48))));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "zelkor: photo-screenshot: capturing with screen BitBlt (64x48, first "
                       "pixel BGR 0,0,0)",
                       "zelkor: photo-screenshot: saved " + windows_path(shots_ / first) +
                           " (64x48, " + std::to_string(bytes.size()) + " bytes)"}));
  EXPECT_EQ(g_played.played, std::vector<void*>{g_success});
  EXPECT_EQ(g_notices, std::vector<std::string>{"Screenshot saved: " + first + " (64x48)"});
  EXPECT_EQ(record.saved_count, 1u);
  EXPECT_TRUE(record.last.exists);
  EXPECT_EQ(s(record.last.file), first);
  EXPECT_EQ(record.last.width, 64u);
  EXPECT_EQ(record.last.height, 48u);

  // The same second again, at another size: the next counter, and the last
  // file is the new one.
  fake_gdi::state().right = 40;
  // Shrinks the client area between two presses, so the second file, notice and record must take
  // their size from the new capture and not from the first.
  fake_gdi::state().bottom = 30;
  lines = press(options, record);
  const std::string second = "GTA6_20250314_213045_002.png";
  bytes = file_bytes(shots_ / second);
  EXPECT_EQ(bytes, bytes_of(encode_png(pattern_picture(40, 30))));
  // Only the saved line this time: the capture method was logged by the first press and isn't
  // repeated.
  EXPECT_EQ(lines, std::vector<std::string>{"zelkor: photo-screenshot: saved " +
                                            windows_path(shots_ / second) + " (40x30, " +
                                            std::to_string(bytes.size()) + " bytes)"});
  EXPECT_EQ(g_notices, std::vector<std::string>{"Screenshot saved: " + second + " (40x30)"});
  EXPECT_EQ(record.saved_count, 2u);
  EXPECT_EQ(s(record.last.file), second);
  EXPECT_EQ(record.last.width, 40u);
  EXPECT_EQ(record.last.height, 30u);
  EXPECT_TRUE(fake_gdi::state().problems.empty());
}

TEST_F(SavedShots, AnotherProgramInFrontIsAFailedCaptureAndWritesNothing) {
  ScreenshotOptions options = into(shots_);
  ScreenshotRecord record;
  // The window now belongs to a different process id. The capture is refused for that reason
  // alone, since the fake GDI could still deliver a picture.
  fake_gdi::state().window_process = 31337;
  const std::string reason = "the game window can't be captured (minimized or exclusive fullscreen)";
  EXPECT_EQ(press(options, record),
            std::vector<std::string>{"zelkor: photo-screenshot: screenshot failed: " + reason});
  EXPECT_EQ(g_played.played, std::vector<void*>{g_error});
  EXPECT_EQ(g_notices, std::vector<std::string>{"Screenshot failed: " + reason + "."});
  EXPECT_TRUE(fs::is_empty(shots_)) << "nothing written";
  EXPECT_EQ(record.saved_count, 0u);
  EXPECT_FALSE(record.last.exists);
  EXPECT_TRUE(fake_gdi::state().problems.empty());
}

TEST_F(SavedShots, TheSavedCountStopsAtItsLargestValue) {
  ScreenshotOptions options = into(shots_);
  ScreenshotRecord record;
  // One below the limit: the first press reaches U32_MAX and the second stays there instead of
  // wrapping to 0.
  record.saved_count = U32_MAX - 1;
  press(options, record);
  EXPECT_EQ(record.saved_count, U32_MAX);
  press(options, record);
  EXPECT_EQ(record.saved_count, U32_MAX);
  // Only the count stops. The second picture is still written and still becomes the last file.
  EXPECT_EQ(s(record.last.file), "GTA6_20250314_213045_002.png");
  EXPECT_TRUE(fs::exists(shots_ / "GTA6_20250314_213045_002.png"));
}

TEST_F(SavedShots, FormatSoundAndNoticeFollowTheSettings) {
  struct Case {
    ImageFormat format;
    bool sound, toast;
  } cases[] = {
      {ImageFormat::Bmp, true, true},
      {ImageFormat::Bmp, false, false},
      {ImageFormat::Png, false, true},
      {ImageFormat::Png, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // With a folder per case the clock's fixed second causes no clash, and each name ends in 001.
    // The parent doesn't exist yet at the first case, so the action has to create both levels.
    fs::path folder = shots_ / std::to_string(n++);
    ScreenshotOptions options = into(folder);
    options.prefix = "Mine_";
    options.format = c.format;
    options.shutter_sound = c.sound;
    options.toast_notifications = c.toast;
    ScreenshotRecord record;
    std::vector<std::string> lines = press(options, record);
    const bool bmp = c.format == ImageFormat::Bmp;
    const std::string name = std::string("Mine_20250314_213045_001.") + (bmp ? "bmp" : "png");
    CapturedImage picture = pattern_picture(64, 48);
    std::vector<u8> bytes = file_bytes(folder / name);
    EXPECT_EQ(bytes, bytes_of(bmp ? encode_bmp(picture) : encode_png(picture)));
    // back() on an empty vector is undefined, so the test stops here if nothing was logged. Only
    // the last line is compared, because a line about the capture method may come before it.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "zelkor: photo-screenshot: saved " + windows_path(folder / name) +
                                " (64x48, " + std::to_string(bytes.size()) + " bytes)");
    EXPECT_EQ(g_played.played, c.sound ? std::vector<void*>{g_success} : std::vector<void*>{});
    EXPECT_EQ(g_notices, c.toast ? std::vector<std::string>{"Screenshot saved: " + name + " (64x48)"}
                                 : std::vector<std::string>{});
    EXPECT_EQ(record.saved_count, 1u);
    EXPECT_EQ(s(record.last.file), name);
  }
}
