// The screenshot hotkey end to end: the real mod DLL in the harness with a
// game window; Pause writes the picture, logs it, plays the sound and shows
// the notice. Pictures are decoded with the system's own image codecs (WIC),
// not with anything of ours.
#include <wincodec.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;
using wine_tests::files_in;
using wine_tests::write_text;

namespace {

// Client size of the window that begin() opens, and so the size the pictures must have. The
// expected texts spell it out as "320x200", and one test reads the last pixel as (319, 199), so a
// new size must be carried into those too.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

// [SECTION] Files --------------------------------------------------------------------
u64 file_size(const std::wstring& path) {
  // Gives 0 when the attributes can't be read, so a missing file and an empty one look the same to
  // a caller.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (u64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// [SECTION] Decoding with WIC ----------------------------------------------------------
struct Picture {
  // Turns true only after the pixels are copied. Width and height may already be filled in while
  // this is still false.
  bool ok = false;
  UINT width = 0, height = 0;
  std::vector<BYTE> bgr;  // 3 bytes per pixel, top row first
  // No bounds check: the caller keeps x below width and y below height. In a 320x200 picture (319,
  // 199) starts at byte (199 * 320 + 319) * 3 = 191997, the last three of 192000.
  Bgr at(UINT x, UINT y) const {
    const BYTE* p = &bgr[(size_t(y) * width + x) * 3];
    return Bgr{p[0], p[1], p[2]};
  }
};

// Decodes the first frame of a PNG or BMP into packed BGR. A failure at any step gives a Picture
// whose ok is false rather than a test failure, so the caller has to look at ok before reading
// pixels.
Picture decode(const std::wstring& path) {
  Picture picture;
  // CoCreateInstance needs COM on this thread. The result isn't looked at: a repeated call for a
  // later picture succeeds too, and if the thread already has another COM mode, COM is there all
  // the same.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return picture;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  // Each step needs the object the one before it made, so the && chain stops at the first failure.
  // The converter turns whatever pixel format the file holds into 24-bit BGR, which lets one
  // comparison serve both file formats.
  if (SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                      nullptr, 0.0, WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&picture.width, &picture.height))) {
    // Rows are packed without padding, as Picture::at expects: 320x200 takes 960 bytes a row and
    // 192000 in all.
    picture.bgr.resize(size_t(picture.width) * picture.height * 3);
    picture.ok = SUCCEEDED(converter->CopyPixels(nullptr, picture.width * 3, UINT(picture.bgr.size()),
                                                 picture.bgr.data()));
  }
  // The chain above may have stopped early, so these three can still be null. The factory can't be
  // at this point.
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  factory->Release();
  return picture;
}

// Every pixel of the picture is the game window's pattern.
::testing::AssertionResult shows_the_window(const Picture& picture) {
  // The checks go from coarse to fine: at() must not be called on an undecoded picture, and a
  // pixel comparison means little if the size is wrong.
  if (!picture.ok) return ::testing::AssertionFailure() << "the picture does not decode";
  if (picture.width != UINT(WIDTH) || picture.height != UINT(HEIGHT))
    return ::testing::AssertionFailure() << picture.width << "x" << picture.height;
  // Goes row by row and stops at the first difference, so a failure names one pixel and not
  // thousands.
  for (UINT y = 0; y < picture.height; ++y)
    for (UINT x = 0; x < picture.width; ++x)
      if (!(picture.at(x, y) == pattern_pixel(x, y)))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
  return ::testing::AssertionSuccess();
}

// [SECTION] Local time on the scenario clock ---------------------------------------------
// The mod names a screenshot by the local time it reads with GetLocalTime,
// which it finds in kernelbase.dll. While a ScenarioLocalTime lives, that
// function begins with a jump to one that answers `origin` plus the
// harness's scenario clock, so a test knows the second of a press before
// it happens, however long its preparation takes.
const Host* g_clock = nullptr;
// The local time at scenario clock 0. This and g_clock are globals because the replacement must
// have the plain signature of GetLocalTime, which leaves no place to pass an object.
SYSTEMTIME g_origin{};

// Entered by a jump from the start of GetLocalTime, with the caller's argument and return address
// untouched, so signature and calling convention must stay the same as that function's. With an
// origin of midnight and the clock at 37,230,000 ms it answers 10:20:30.000.
void WINAPI scenario_local_time(SYSTEMTIME* out) {
  FILETIME origin;
  SystemTimeToFileTime(&g_origin, &origin);
  // FILETIME is two 32-bit halves; joining them lets the addition below carry from the low half
  // into the high one.
  ULARGE_INTEGER t{{origin.dwLowDateTime, origin.dwHighDateTime}};
  t.QuadPart += (g_clock ? g_clock->time_ms() : 0) * 10000;  // FILETIME counts 100 ns
  FILETIME at{t.LowPart, t.HighPart};
  FileTimeToSystemTime(&at, out);
}

// Patches the function for the whole process, so every caller that reaches it sees the scenario
// time while the object lives. The clock and origin are shared globals, so one object at a time: a
// second would replace the first one's origin and clear the clock when it goes.
class ScenarioLocalTime {
 public:
  // Clock and origin are set before the jump is written, because a call may arrive as soon as it
  // is in place. Only the address of the harness's host is kept, so the harness must outlive this
  // object.
  ScenarioLocalTime(const Harness& harness, const SYSTEMTIME& origin) {
    g_clock = &harness.host();
    g_origin = origin;
    target_ = reinterpret_cast<BYTE*>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "GetLocalTime"));
    // Nothing is patched then, and active() tells the test so.
    if (!target_) return;
    // Taken before anything is overwritten; the destructor puts these same bytes back.
    std::memcpy(saved_, target_, sizeof saved_);
    // mov rax, imm64; jmp rax
    BYTE jump[sizeof saved_] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    // The jump holds a full 64-bit address, so it reaches the test program however far from the
    // system DLL it is loaded. The code bytes are x64 only.
    u64 to = u64(&scenario_local_time);
    // The address goes right after the two opcode bytes, into bytes 2 to 9, and leaves the two
    // bytes of `jmp rax` at 10 and 11.
    std::memcpy(jump + 2, &to, sizeof to);
    write(jump);
  }
  // The original bytes go back first and the clock is cleared after, so new calls no longer reach
  // the replacement when its clock goes. A call already inside it that reads the null clock gets
  // the plain origin.
  ~ScenarioLocalTime() {
    if (target_) write(saved_);
    g_clock = nullptr;
  }
  // A copy would restore the function and clear the clock when it is destroyed, while the first
  // object still counts on both.
  ScenarioLocalTime(const ScenarioLocalTime&) = delete;
  ScenarioLocalTime& operator=(const ScenarioLocalTime&) = delete;
  bool active() const { return target_ != nullptr; }

 private:
  // Used for both putting the jump in and taking it out. Taking the array by reference makes the
  // compiler insist on exactly 12 bytes, the length of the jump and of saved_.
  void write(const BYTE (&bytes)[12]) {
    DWORD old = 0;
    // Code pages are normally not writable. The execute right is kept during the change because
    // other code in the same page may be running.
    VirtualProtect(target_, sizeof bytes, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(target_, bytes, sizeof bytes);
    VirtualProtect(target_, sizeof bytes, old, &old);
    // Makes sure the processor doesn't go on with instructions it fetched before the change.
    FlushInstructionCache(GetCurrentProcess(), target_, sizeof bytes);
  }

  // Null means no function was found and nothing was patched; the destructor relies on that.
  BYTE* target_ = nullptr;
  // Its size also sets the length of the jump built in the constructor. It holds meaningful bytes
  // only when target_ is not null.
  BYTE saved_[12];
};

// [SECTION] The fixture ------------------------------------------------------------------
class Screenshot : public wine_tests::ModTest {
 protected:
  // A key still held from an earlier test would otherwise be down when this one starts.
  void SetUp() override { release_test_keys(); }
  // GoogleTest runs this also when an ASSERT ended the test early, so keys and window are put back
  // on that path too. The mod's log is printed only for a failed test.
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
    release_test_keys();
    window.close();
  }

  // Loads a fresh copy of the mod into a new game folder with a mods folder;
  // `shots` is a folder in it.
  void load_game(ImageKind image = ImageKind::Full, const std::string& embedded = "") {
    Options options = wine_tests::mod_options();
    options.image = image;
    options.embedded_config = embedded;
    load(options);
    // The game folder is known only after load(), and the mods folder has to be there before the
    // first frame, when the mod begins to run. The test of a missing mods folder calls load()
    // itself to leave this step out.
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    // Only the path: the folder isn't made here, so a test that takes a picture also checks that
    // the mod creates its own destination.
    shots = harness.host().game_path(L"shots");
  }
  // Writes the mod's settings file (by default naming `shots` as the
  // folder), opens the game window and lets the mod start.
  void begin(std::string mod_settings = "") {
    // Single quotes make a TOML string literal, so the backslashes of a Windows path stay as they
    // are. An empty argument selects this default, so begin() can't be used to ask for an empty
    // settings file.
    if (mod_settings.empty()) mod_settings = "[mod]\noutput_dir = '" + narrow(shots) + "'\n";
    // Written before any frame runs below, so the mod finds these settings when it starts.
    write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"), mod_settings);
    // A failed ASSERT in a helper leaves only the helper; the test that called begin() goes on.
    ASSERT_TRUE(window.open(WIDTH, HEIGHT));
    // With an empty image there is no game state to stand up, so the notice box and player stay
    // unset.
    if (harness.game().image_kind() == ImageKind::Full) {
      harness.game().set_notice_box(true);
      harness.game().set_player(true);
    }
    // The mod waits for a player before it starts, so these frames must come after set_player().
    harness.frames(5);
  }
  // The common opening: full game image, no embedded settings, pictures going to `shots`.
  void start() {
    load_game();
    begin();
  }

  // A whole press takes seven frames: down for 3 (48 ms) and up for 4 (64 ms), 112 ms on the
  // scenario clock. Tests rely on the picture being written, logged and shown by the time this
  // returns.
  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(3);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce of a second press
  }
  void press_pause() { press(VK_PAUSE); }

  // Matches any part of a line and keeps the log's order, so comparing the result with a full list
  // also checks how often a line came. It looks at everything logged so far in the test, unless
  // take_debug_lines() emptied the log in between.
  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : harness.host().debug_lines())
      if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
  }

  // Both hashes must match: the same sound name played from another set is not counted.
  u32 sounds_of(u32 hash) const {
    u32 n = 0;
    for (const SoundPlay& s : harness.game().sounds())
      if (s.set_hash == zelkor::game::FRONTEND_SOUND_SET && s.sound_hash == hash) ++n;
    return n;
  }

  GameWindow window;
  // Set by load_game(); a test that calls load() directly has it empty.
  std::wstring shots;
};

// The groups are date, time, counter and extension: GTA6_20310506_102030_001.png gives 20310506,
// 102030, 001 and png. Files with another prefix don't match and are checked by other means.
const std::regex NAME(R"(GTA6_(\d{8})_(\d{6})_(\d{3})\.(png|bmp))");

// [SECTION] Tests --------------------------------------------------------------------------
TEST_F(Screenshot, PauseWritesThePictureLogsPlaysAndShows) {
  start();
  SYSTEMTIME before;
  // No ScenarioLocalTime lives here, so this is the machine's real time. The two readings bracket
  // the press, and the time in the name has to fall between them.
  GetLocalTime(&before);
  press_pause();
  SYSTEMTIME after;
  GetLocalTime(&after);

  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  std::string name = narrow(names[0]);
  std::smatch m;
  // An ASSERT, since the groups read below exist only after a match.
  ASSERT_TRUE(std::regex_match(name, m, NAME)) << name;
  char date[16];
  snprintf(date, sizeof date, "%04u%02u%02u", before.wYear, before.wMonth, before.wDay);
  EXPECT_EQ(m[1].str(), date);
  // Fixed-width digits compare as text in time order, but only within one day: across midnight
  // 235959 would be followed by 000000.
  if (after.wDay == before.wDay) {  // the local time of the press, read once
    char from[8], to[8];
    snprintf(from, sizeof from, "%02u%02u%02u", before.wHour, before.wMinute, before.wSecond);
    snprintf(to, sizeof to, "%02u%02u%02u", after.wHour, after.wMinute, after.wSecond);
    EXPECT_GE(m[2].str(), std::string(from));
    EXPECT_LE(m[2].str(), std::string(to));
  }
  // The folder was new, so the counter within the second starts at 1.
  EXPECT_EQ(m[3].str(), "001");
  EXPECT_EQ(m[4].str(), "png");

  std::wstring path = shots + L"\\" + names[0];
  EXPECT_TRUE(shows_the_window(decode(path)));
  u64 bytes = file_size(path);
  // An uncompressed PNG: 57 + 2 + 5 per block + rows + 4.
  u64 raw = u64(HEIGHT) * (1 + 3 * WIDTH);
  // For 320x200, raw is 200 * 961 = 192200 bytes; (192200 + 65534) / 65535 rounds down to 3
  // blocks, so the file has 57 + 2 + 15 + 192200 + 4 = 192278 bytes.
  EXPECT_EQ(bytes, 57 + 2 + 5 * ((raw + 65534) / 65535) + raw + 4);

  std::string saved = "zelkor: photo-screenshot: saved " + narrow(path) + " (320x200, " +
                      std::to_string(bytes) + " bytes)";
  // The log gives the full path, the notice below only the file name. Comparing whole lists also
  // shows that each came exactly once.
  EXPECT_EQ(lines_with("photo-screenshot: saved"), std::vector<std::string>{saved});
  EXPECT_EQ(harness.game().notice_texts(),
            std::vector<std::string>{"Screenshot saved: " + name + " (320x200)"});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 1u);
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 0u);
  // The pattern is not flat: the first way gives it.
  Bgr first = pattern_pixel(0, 0);
  EXPECT_EQ(lines_with("capturing with"),
            std::vector<std::string>{"zelkor: photo-screenshot: capturing with screen BitBlt "
                                     "(320x200, first pixel BGR " +
                                     std::to_string(first.b) + "," + std::to_string(first.g) + "," +
                                     std::to_string(first.r) + ")"});
  // Such a line would mean that the first way was rejected and a later one tried.
  EXPECT_TRUE(lines_with("gave one flat colour").empty());
  EXPECT_EQ(harness.bad_frames(), 0u);
}

TEST_F(Screenshot, WithoutSoundAndNoticeTheFileIsStillSaved) {
  load_game();
  // Turns off both ways of telling the player; the log line is not governed by these settings and
  // must still come.
  begin("[mod]\nshutter_sound = false\ntoast_notifications = off\noutput_dir = '" + narrow(shots) +
        "'\n");
  press_pause();
  ASSERT_EQ(files_in(shots).size(), 1u);
  EXPECT_EQ(lines_with("photo-screenshot: saved").size(), 1u);
  EXPECT_TRUE(harness.game().sounds().empty());
  EXPECT_TRUE(harness.game().notice_texts().empty());
}

TEST_F(Screenshot, AFailedWriteIsReportedAndLeavesNoFile) {
  start();
  // Only the writing fails: the capture itself goes as usual, so this reaches the last stage of a
  // screenshot. The mode is set back right after the press so that the second press can write.
  harness.host().set_write_mode(WriteMode::Fail);
  press_pause();
  harness.host().set_write_mode(WriteMode::Normal);
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>{
                "zelkor: photo-screenshot: screenshot failed: could not write the file"});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 1u);
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 0u);
  EXPECT_EQ(harness.game().notice_texts(),
            std::vector<std::string>{"Screenshot failed: could not write the file."});
  EXPECT_TRUE(files_in(shots).empty()) << "neither the picture nor its temporary file";
  EXPECT_TRUE(lines_with("photo-screenshot: saved").empty());
  // The next press tries again from the start.
  press_pause();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  std::smatch m;
  std::string name = narrow(names[0]);
  ASSERT_TRUE(std::regex_match(name, m, NAME)) << name;
  // The failed attempt left no file behind, so the counter starts at 1 even if both presses fall
  // in the same second.
  EXPECT_EQ(m[3].str(), "001");
}

TEST_F(Screenshot, AnotherProgramInFrontIsNeverPictured) {
  start();
  wine_tests::OtherProcessWindow other;
  // A window of another process, so the mod can't take the window in front for one of the game's.
  ASSERT_TRUE(other.start());
  harness.frames(3);
  // Pause as the game's own key buffer has it in the background, then the
  // same action queued by another mod.
  harness.input().set_game_key(VK_PAUSE, true);
  harness.frames(3);
  harness.input().set_game_key(VK_PAUSE, false);
  harness.frames(4);
  // 0 says only that the name was queued. The refusal comes when the action runs in the frames
  // below.
  EXPECT_EQ(harness.host().queue_action("take_screenshot"), 0);
  harness.frames(4);
  const std::string reason = "the game window can't be captured (minimized or exclusive fullscreen)";
  // One line for the key and one for the queued name: both routes must end in the same refusal.
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>(2, "zelkor: photo-screenshot: screenshot failed: " + reason));
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 2u);
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 0u);
  EXPECT_EQ(harness.game().notice_texts(),
            std::vector<std::string>(2, "Screenshot failed: " + reason + "."));
  EXPECT_TRUE(files_in(shots).empty());
  // Not even a first copy was made, so no pixel of the other program was read.
  EXPECT_TRUE(lines_with("capturing with").empty());

  // With the game back in front the next press pictures it.
  ASSERT_TRUE(wine_tests::back_in_front(other, window));
  press_pause();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  // The pattern belongs to the game's window, so a match on every pixel also shows that nothing of
  // the other window is in the picture.
  EXPECT_TRUE(shows_the_window(decode(shots + L"\\" + names[0])));
}

TEST_F(Screenshot, NineHundredNinetyNineNamesInTheSecondAreTooMany) {
  start();
  // The mod would make this folder at its first picture, but the files below have to be in it
  // before that.
  CreateDirectoryW(shots.c_str(), nullptr);
  // The scenario clock at 10:20:30.000 of 6 May 2031 from here on: the press
  // (seven frames of 16 ms) lands in that second, however long filling the
  // folder takes.
  SYSTEMTIME midnight{};
  // With midnight as the origin, the scenario clock in milliseconds is simply the time of day.
  midnight.wYear = 2031;
  midnight.wMonth = 5;
  midnight.wDay = 6;
  ScenarioLocalTime local(harness, midnight);
  ASSERT_TRUE(local.active()) << "GetLocalTime is not in kernelbase.dll";
  // 10 * 3600 + 20 * 60 + 30 = 37,230 seconds, or 37,230,000 ms.
  constexpr u64 AT_10_20_30 = (10 * 3600 + 20 * 60 + 30) * 1000;
  // The jump must go forward; a clock set back could upset anything that measures elapsed time.
  ASSERT_LT(harness.host().time_ms(), AT_10_20_30);
  harness.host().set_time_ms(AT_10_20_30);

  // Every name of that second is taken.
  for (int counter = 1; counter <= 999; ++counter) {
    // The names follow the mod's own pattern with three counter digits, so 999 is the last that
    // fits. Empty files will do, because it is the name being taken that counts.
    char name[64];
    snprintf(name, sizeof name, "GTA6_20310506_102030_%03d.png", counter);
    // CREATE_NEW fails on an existing file, so every turn of the loop is sure to add one.
    HANDLE h = CreateFileW((shots + L"\\" + widen(name)).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
  }
  press_pause();
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>{
                "zelkor: photo-screenshot: screenshot failed: too many screenshots this second"});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 1u);
  EXPECT_EQ(harness.game().notice_texts(),
            std::vector<std::string>{"Screenshot failed: too many screenshots this second."});
  // Nothing was added and nothing overwritten or removed, temporary files included.
  EXPECT_EQ(files_in(shots).size(), 999u);

  // The next second has its names free again.
  harness.host().set_time_ms(AT_10_20_30 + 1000);
  press_pause();
  // Still the one failure from before, so the second press added none.
  EXPECT_EQ(lines_with("screenshot failed").size(), 1u);
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 1u);
  std::vector<std::wstring> names = files_in(shots, L"GTA6_20310506_102031_*");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(narrow(names[0]), "GTA6_20310506_102031_001.png");
  EXPECT_TRUE(shows_the_window(decode(shots + L"\\" + names[0])));
  EXPECT_EQ(files_in(shots).size(), 1000u);
}

TEST_F(Screenshot, AnUncreatableFolderIsReported) {
  // A file stands where the folder would go.
  load_game();
  // A folder can't be made beneath a path that is a plain file, so creating blocker\shots must
  // fail whatever rights the test runs with.
  std::wstring blocker = harness.host().game_path(L"blocker");
  write_text(blocker, "a file, not a folder");
  begin("[mod]\noutput_dir = '" + narrow(blocker) + "\\shots'\n");
  press_pause();
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>{"zelkor: photo-screenshot: screenshot failed: could not "
                                     "create the destination folder"});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 1u);
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 0u);
  EXPECT_EQ(harness.game().notice_texts(),
            std::vector<std::string>{"Screenshot failed: could not create the destination folder."});
}

TEST_F(Screenshot, TheOldScreenshotModKeepsTheHotkey) {
  load_game();
  // Two bytes are enough here: the mod reports the older one as installed from this file, which
  // couldn't be loaded as a DLL.
  write_text(harness.host().game_path(L"mods\\zelkor_screenshot_mod.dll"), "MZ");
  // Written by hand and not through begin(), which would also set the player and so let the mod
  // start.
  write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"),
             "[mod]\noutput_dir = '" + narrow(shots) + "'\n");
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.frames(5);
  // Also before the mod has started (no player yet).
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  // begin() opens the window again, so the first one has to go.
  window.close();
  begin();
  // Exactly one line, although the hotkey had already been pressed before the start.
  EXPECT_EQ(lines_with("old Screenshot Mod"),
            std::vector<std::string>{"zelkor: photo-screenshot: the old Screenshot Mod is "
                                     "installed; screenshots stay with it until it is removed"});
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  // The press is left alone altogether: the player gets neither a picture nor an error.
  EXPECT_TRUE(harness.game().notice_texts().empty());
  EXPECT_TRUE(lines_with("photo-screenshot: saved").empty());
}

TEST_F(Screenshot, AnAllZeroGameImageRunsWithoutACrash) {
  // Nothing the mod looks for in the game's code can be found in such an image. The test is about
  // each feature switching itself off.
  load_game(ImageKind::Empty);
  begin();
  press_pause();
  press_pause();
  // Every other hotkey of the mod, and every action asked for by name.
  for (u8 vk : {u8('X'), u8(VK_MULTIPLY), u8(VK_MULTIPLY), u8(VK_DECIMAL)}) press(vk);
  for (const char* name : {"take_screenshot", "snap_photo", "record_reel", "clean_frame", "menu"})
    EXPECT_EQ(harness.host().queue_action(name), 0) << name;
  // The names queued above run in these frames, so any fault they cause shows before the unload.
  harness.frames(20);
  ASSERT_EQ(harness.host().unload(), 0);
  // Checked after the unload so that its work is covered as well.
  EXPECT_EQ(harness.bad_frames(), 0u);
  EXPECT_EQ(harness.host().abort_count(), 0u);
  // The sound player's code is not there: named off by the start's report,
  // switched off once, never jumped to.
  EXPECT_EQ(lines_with("game: front-end sounds off: ").size(), 1u);
  EXPECT_EQ(lines_with("; front-end sounds off").size(), 1u);
  EXPECT_TRUE(harness.game().sounds().empty());
  EXPECT_TRUE(harness.game().notice_texts().empty());
}

// [SECTION] Start-up and the hotkeys' names ---------------------------------------------------
TEST_F(Screenshot, WithoutAModsFolderTheDefaultsAreInEffect) {
  // Uses load() and not load_game(), which would make the mods folder.
  Options options = wine_tests::mod_options();
  load(options);
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  // The harness points USERPROFILE into its game folder.
  wchar_t profile[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
  EXPECT_EQ(lines_with(": started"),
            std::vector<std::string>{"zelkor: photo-screenshot v0.2.10: started (pictavo=true "
                                     "posts=0, screenshots=true dir='" +
                                     narrow(profile) +
                                     "\\Pictures\\GTA_Screenshots' format=png, "
                                     "clean_frame=false Both)"});
  // The start writes no settings file when the mods folder isn't there yet.
  EXPECT_FALSE(file_exists(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml")));
  press_pause();
  EXPECT_EQ(files_in(std::wstring(profile) + L"\\Pictures\\GTA_Screenshots").size(), 1u);

  // The start's feed made the mods folder for its gallery page: the next
  // save writes what a start would have, both sections and the keys version.
  ASSERT_TRUE(file_exists(harness.host().game_path(L"mods\\zelkor-pictavo\\gallery.html")));
  press(VK_DECIMAL);  // the clean frame on, saved
  // Differs from the file of a fresh start only in clean_frame, which the key press turned on; the
  // folder keeps its %USERPROFILE% form and isn't saved expanded.
  EXPECT_EQ(read_file(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml")),
            "[mod]\nkeys_version = \"4\"\npictavo = \"true\"\nscreenshots = \"true\"\n"
            "clean_frame = \"true\"\noutput_dir = '%USERPROFILE%\\Pictures\\GTA_Screenshots'\n"
            "format = \"png\"\nprefix = \"GTA6_\"\nshutter_sound = \"true\"\n"
            "toast_notifications = \"true\"\ndisable_dof = \"true\"\ndisable_vignette = \"true\"\n\n"
            "[keys]\nsnap_photo = \"X\"\nrecord_reel = \"NumpadMultiply\"\n"
            "take_screenshot = \"Pause\"\nclean_frame = \"NumpadDecimal\"\n");
}

TEST_F(Screenshot, AFreshModsFolderGetsTheCompleteSettingsFile) {
  load_game();
  // begin() isn't used here, as it would write a settings file and the mod must make its own.
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  const std::wstring file = harness.host().game_path(L"mods\\zelkor_better_pictavo.toml");
  EXPECT_EQ(read_file(file),
            "[mod]\nkeys_version = \"4\"\npictavo = \"true\"\nscreenshots = \"true\"\n"
            "clean_frame = \"false\"\noutput_dir = '%USERPROFILE%\\Pictures\\GTA_Screenshots'\n"
            "format = \"png\"\nprefix = \"GTA6_\"\nshutter_sound = \"true\"\n"
            "toast_notifications = \"true\"\ndisable_dof = \"true\"\ndisable_vignette = \"true\"\n\n"
            "[keys]\nsnap_photo = \"X\"\nrecord_reel = \"NumpadMultiply\"\n"
            "take_screenshot = \"Pause\"\nclean_frame = \"NumpadDecimal\"\n");
  EXPECT_TRUE(lines_with("carried over").empty());

  // A complete file the player keeps with comments, single quotes and CRLF
  // stays as it is at the next start, and is what is in effect.
  const std::string own =
      "# mine\r\n[mod]\r\nkeys_version = 4 # current\r\npictavo = 'true'\r\nscreenshots = yes\r\n"
      "clean_frame = false\r\noutput_dir = '" + narrow(shots) + "'\r\nformat = 'bmp'\r\n"
      "prefix = 'Mine_'\r\nshutter_sound = on\r\ntoast_notifications = 1\r\ndisable_dof = true\r\n"
      "disable_vignette = true\r\n\r\n[keys]\r\nsnap_photo = 'X'\r\nrecord_reel = NumpadMultiply\r\n"
      "take_screenshot = 'F7'\r\nclean_frame = none\r\n";
  write_text(file, own);
  // Empties the log, so the count of ": started" lines below covers the second start alone.
  harness.host().take_debug_lines();
  ASSERT_TRUE(harness.reload());
  // The notice box and the player are set again after the reload; the mod needs them to start.
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  EXPECT_EQ(lines_with(": started").size(), 1u);
  // Compared with every comment, quote style and line ending in place, so even a rewrite with the
  // same meaning would fail.
  EXPECT_EQ(read_file(file), own);
  press(VK_F7);
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  // Prefix, key and format all differ from the defaults, so this one name shows that the player's
  // file is in effect.
  EXPECT_TRUE(std::regex_match(narrow(names[0]), std::regex(R"(Mine_\d{8}_\d{6}_001\.bmp)")))
      << narrow(names[0]);
}

// A settings file within the read limit whose completed text would pass it
// (the missing keys take more than the bytes left) is never written, so the
// next start still reads it; the mod runs on what it read.
TEST_F(Screenshot, ASettingsFileThatWouldGrowPastTheReadLimitStaysAsItIs) {
  load_game();
  std::string text = "[mod]\nprefix=Big_\noutput_dir='" + narrow(shots) + "'\n[mine]\n";
  // Filler in a section of its own. A line is at most 8 bytes here, so the loop ends with 65390 to
  // 65397 bytes.
  for (int i = 0; text.size() < 65390; ++i) text += "k" + std::to_string(i) + "=1\n";
  // Brings the text to 65400 exactly: what is there, "#", 65398 minus the size in dashes, and a
  // line end. From 65397 bytes that is 1 + 1 + 1 more. The loop must not pass 65398, or the
  // unsigned subtraction would wrap.
  text += "#" + std::string(65398 - text.size(), '-') + "\n";
  // 136 bytes under the limit of 65536, less than the missing keys need.
  ASSERT_EQ(text.size(), 65400u);
  begin(text);
  const std::wstring file = harness.host().game_path(L"mods\\zelkor_better_pictavo.toml");
  // EXPECT_TRUE on the comparison, where EXPECT_EQ would print both texts of 65 KB on a failure.
  EXPECT_TRUE(read_file(file) == text) << "the file is byte for byte as it was";
  EXPECT_EQ(lines_with("would grow past"),
            std::vector<std::string>{"zelkor: photo-screenshot: mods\\zelkor_better_pictavo.toml "
                                     "would grow past 65536 bytes; it is left as it is"});
  press_pause();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  // rfind with position 0 looks only at the start, so this asks whether the name begins with the
  // prefix.
  EXPECT_EQ(narrow(names[0]).rfind("Big_", 0), 0u) << narrow(names[0]);
  EXPECT_TRUE(read_file(file) == text);
}

TEST_F(Screenshot, TheOlderModsAreNamedAtStartAndTheStopLineComesLast) {
  load_game();
  write_text(harness.host().game_path(L"mods\\zelkor_screenshot_mod.dll"), "MZ");
  write_text(harness.host().game_path(L"mods\\zelkor_no_dof_vignette.dll"), "MZ");
  begin();
  std::vector<std::string> mod_lines = lines_with("photo-screenshot");
  // The lines are read by index below, and the exact count also shows that nothing else was logged
  // by the mod during its start.
  ASSERT_EQ(mod_lines.size(), 3u);
  EXPECT_EQ(mod_lines[0], "zelkor: photo-screenshot: the old Screenshot Mod is installed; "
                          "screenshots stay with it until it is removed");
  EXPECT_EQ(mod_lines[1], "zelkor: photo-screenshot: the old No DoF & Vignette mod is installed; "
                          "Clean frame stays idle until it is removed");
  EXPECT_EQ(mod_lines[2].rfind("zelkor: photo-screenshot v0.2.10: started (", 0), 0u) << mod_lines[2];
  ASSERT_EQ(harness.host().unload(), 0);
  std::vector<std::string> lines = harness.host().debug_lines();
  // Guards the size() - 2 below, which would wrap on a shorter list.
  ASSERT_GE(lines.size(), 2u);
  // The mod's own line comes first and the runtime's closes the log, so the mod's unload hook has
  // finished before the runtime calls itself unloaded.
  EXPECT_EQ(lines[lines.size() - 2], "zelkor: photo-screenshot v0.2.10: unloaded");
  EXPECT_EQ(lines.back(), "zelkor: unloaded");
}

TEST_F(Screenshot, BeforeThePlayerExistsPauseAlreadyFollowsTheFile) {
  // The game's menus: the mod has not started yet (it waits for a player).
  load_game();
  // Written directly because begin() would set the player, and this test is about the time before
  // there is one.
  write_text(harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"),
             "[mod]\nprefix = Menu_\noutput_dir = '" + narrow(shots) + "'\n");
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.game().set_notice_box(true);
  harness.frames(5);
  press_pause();
  // Shows that the picture below came from a mod that hadn't started yet but already had the
  // file's prefix and folder.
  EXPECT_TRUE(lines_with(": started").empty());
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(narrow(names[0]).rfind("Menu_", 0), 0u) << narrow(names[0]);
}

TEST_F(Screenshot, TheFilesHotkeyMovesAwayFromTheFrameworksOldOne) {
  // The embedded settings bind the action to Pause under its plain name, while the mod's file asks
  // for F7: the two disagree and the file has to win.
  load_game(ImageKind::Full, "[keys]\ntake_screenshot = Pause\n");
  begin("[mod]\noutput_dir = '" + narrow(shots) + "'\n[keys]\ntake_screenshot = F7\n");
  EXPECT_EQ(lines_with("moved from"),
            std::vector<std::string>{"zelkor: photo-screenshot: `take_screenshot` moved from "
                                     "Pause to F7 (the old default)"});
  // The search text has no closing backtick, so it would find the plain action too. A single line
  // shows that only the moved one is registered.
  EXPECT_EQ(lines_with("action `take_screenshot"),
            std::vector<std::string>{"zelkor: action `take_screenshot_moved` on F7"});
  press_pause();
  EXPECT_TRUE(files_in(shots).empty()) << "Pause is no longer the screenshot key";
  press(VK_F7);
  EXPECT_EQ(files_in(shots).size(), 1u);
}

TEST_F(Screenshot, TheFilesHotkeyAloneIsTheActionsDefault) {
  load_game();
  begin("[mod]\noutput_dir = '" + narrow(shots) + "'\n[keys]\ntake_screenshot = F7\n");
  // Without an embedded binding there is nothing to move from, so the action keeps its plain name.
  EXPECT_TRUE(lines_with("moved from").empty());
  EXPECT_EQ(lines_with("action `take_screenshot"),
            std::vector<std::string>{"zelkor: action `take_screenshot` on F7"});
  press(VK_F7);
  EXPECT_EQ(files_in(shots).size(), 1u);
  press_pause();
  // Still one picture: Pause has no effect once the file names another key.
  EXPECT_EQ(files_in(shots).size(), 1u);
}

TEST_F(Screenshot, TheScreenshotsSettingOffSilencesTheHotkey) {
  load_game();
  begin("[mod]\nscreenshots = false\noutput_dir = '" + narrow(shots) + "'\n");
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  EXPECT_TRUE(harness.game().notice_texts().empty());
  EXPECT_TRUE(harness.game().sounds().empty());
  EXPECT_TRUE(lines_with("photo-screenshot: s").empty());  // neither saved nor screenshot failed
}

// [SECTION] The capture's ways ---------------------------------------------------------------
TEST_F(Screenshot, AFlatScreenCopyFallsBackToPrintWindow) {
  start();
  // The cover is one flat colour, which is what makes the mod reject the screen copy and go on to
  // the next way.
  window.cover(true, Bgr{10, 20, 30});  // screen copies see the cover
  harness.frames(2);
  press_pause();
  press_pause();  // the same way again: no second "capturing with" line
  // Both presses begin again with the screen copy; the way that worked last time is not tried
  // first.
  EXPECT_EQ(lines_with("gave one flat colour"),
            std::vector<std::string>(2, "zelkor: photo-screenshot: screen BitBlt gave one flat "
                                        "colour (BGR 10,20,30), trying the next way"));
  // The first pixel is black and the picture is still accepted: a copy is rejected for being one
  // colour throughout, not for how it begins.
  EXPECT_EQ(lines_with("capturing with"),
            std::vector<std::string>{"zelkor: photo-screenshot: capturing with PrintWindow (full "
                                     "content) (320x200, first pixel BGR 0,0,0)"});
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(shows_the_window(decode(shots + L"\\" + names[0])));
}

TEST_F(Screenshot, FlatScreenAndPrintWindowFallBackToTheWindowCopy) {
  start();
  window.cover(true, Bgr{10, 20, 30});
  // With the cover this spoils the first two ways, leaving only the copy from the window itself.
  window.answer_print_client(false);  // PrintWindow then gives flat black
  harness.frames(2);
  press_pause();
  // The list fixes the order of the ways: the screen first, then PrintWindow.
  EXPECT_EQ(lines_with("gave one flat colour"),
            (std::vector<std::string>{
                "zelkor: photo-screenshot: screen BitBlt gave one flat colour (BGR 10,20,30), "
                "trying the next way",
                "zelkor: photo-screenshot: PrintWindow (full content) gave one flat colour (BGR "
                "0,0,0), trying the next way"}));
  EXPECT_EQ(lines_with("capturing with"),
            std::vector<std::string>{"zelkor: photo-screenshot: capturing with window BitBlt "
                                     "(320x200, first pixel BGR 0,0,0)"});
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(shows_the_window(decode(shots + L"\\" + names[0])));
}

TEST_F(Screenshot, ThreeFlatCopiesKeepTheLastOne) {
  start();
  // The window really is one colour now, so every way gives a flat picture although each copies
  // correctly.
  window.set_paint(Paint::Flat, Bgr{40, 50, 60});
  harness.frames(2);
  press_pause();
  EXPECT_EQ(lines_with("gave one flat colour").size(), 3u);
  // The last copy is kept even though it is flat, so a game showing a single colour can still be
  // pictured.
  EXPECT_EQ(lines_with("capturing with"),
            std::vector<std::string>{"zelkor: photo-screenshot: capturing with window BitBlt "
                                     "(320x200, first pixel BGR 40,50,60)"});
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  // shows_the_window() compares with the pattern, which isn't painted here, so the first and last
  // pixels are checked directly.
  Picture picture = decode(shots + L"\\" + names[0]);
  ASSERT_TRUE(picture.ok);
  EXPECT_TRUE(picture.at(0, 0) == (Bgr{40, 50, 60}));
  EXPECT_TRUE(picture.at(319, 199) == (Bgr{40, 50, 60}));
}

TEST_F(Screenshot, AMinimizedWindowCannotBeCaptured) {
  start();
  // The window still exists but has no client area to copy, so the mod must find this out before
  // it tries any way.
  window.minimize();
  harness.frames(2);
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>{"zelkor: photo-screenshot: screenshot failed: the game window "
                                     "can't be captured (minimized or exclusive fullscreen)"});
  EXPECT_EQ(harness.game().notice_texts(),
            std::vector<std::string>{"Screenshot failed: the game window can't be captured "
                                     "(minimized or exclusive fullscreen)."});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 1u);
  EXPECT_TRUE(lines_with("capturing with").empty());
  // No way was tried: each would have copied a flat picture of the empty area.
  EXPECT_TRUE(lines_with("gave one flat colour").empty());
}

// Not a check: the time of one whole screenshot at 1920x1080 (capture,
// encode, write), printed for the record.
TEST_F(Screenshot, TimeOfAFullHdScreenshot) {
  start();
  // start() opened the small window; it is replaced by one of full size at the top left corner.
  window.close();
  ASSERT_TRUE(window.open(1920, 1080, 0, 0));
  // Gives the mod a few frames with the new window before the clock starts.
  harness.frames(3);
  // A real clock, because the harness's own moves by a fixed step per frame and would show the
  // same time however long the work took.
  auto t0 = std::chrono::steady_clock::now();
  press_pause();
  auto t1 = std::chrono::steady_clock::now();
  std::vector<std::wstring> names = files_in(shots);
  // The one thing that can fail here besides the set-up: a time without a written picture would
  // mean nothing.
  ASSERT_EQ(names.size(), 1u);
  std::printf("screenshot %dx%d client: %lld ms for the press (7 frames), %llu bytes\n",
              window.client_width(), window.client_height(),
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(),
              (unsigned long long)file_size(shots + L"\\" + names[0]));
}

}  // namespace
