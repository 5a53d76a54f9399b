// The screenshot hotkey end to end: the real mod DLL in the harness with a
// game window; Pause writes the picture, logs it, plays the sound and shows
// the notice. Pictures are decoded with the system's own image codecs (WIC),
// not with anything of ours.
#include <wincodec.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

// [SECTION] Files --------------------------------------------------------------------
void write_text(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(h);
}

std::vector<std::wstring> files_in(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

u64 file_size(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (u64(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// [SECTION] Decoding with WIC ----------------------------------------------------------
struct Picture {
  bool ok = false;
  UINT width = 0, height = 0;
  std::vector<BYTE> bgr;  // 3 bytes per pixel, top row first
  Bgr at(UINT x, UINT y) const {
    const BYTE* p = &bgr[(size_t(y) * width + x) * 3];
    return Bgr{p[0], p[1], p[2]};
  }
};

Picture decode(const std::wstring& path) {
  Picture picture;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return picture;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  if (SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                      nullptr, 0.0, WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&picture.width, &picture.height))) {
    picture.bgr.resize(size_t(picture.width) * picture.height * 3);
    picture.ok = SUCCEEDED(converter->CopyPixels(nullptr, picture.width * 3, UINT(picture.bgr.size()),
                                                 picture.bgr.data()));
  }
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  factory->Release();
  return picture;
}

// Every pixel of the picture is the game window's pattern.
::testing::AssertionResult shows_the_window(const Picture& picture) {
  if (!picture.ok) return ::testing::AssertionFailure() << "the picture does not decode";
  if (picture.width != UINT(WIDTH) || picture.height != UINT(HEIGHT))
    return ::testing::AssertionFailure() << picture.width << "x" << picture.height;
  for (UINT y = 0; y < picture.height; ++y)
    for (UINT x = 0; x < picture.width; ++x)
      if (!(picture.at(x, y) == pattern_pixel(x, y)))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
  return ::testing::AssertionSuccess();
}

// [SECTION] The fixture ------------------------------------------------------------------
class Screenshot : public wine_tests::ModTest {
 protected:
  void SetUp() override { release_test_keys(); }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.debug_lines()) std::printf("  | %s\n", line.c_str());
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
    CreateDirectoryW(harness.game_path(L"mods").c_str(), nullptr);
    shots = harness.game_path(L"shots");
  }
  // Writes the mod's settings file (by default naming `shots` as the
  // folder), opens the game window and lets the mod start.
  void begin(std::string mod_settings = "") {
    if (mod_settings.empty()) mod_settings = "[mod]\noutput_dir = '" + narrow(shots) + "'\n";
    write_text(harness.game_path(L"mods\\zelkor_better_pictavo.toml"), mod_settings);
    ASSERT_TRUE(window.open(WIDTH, HEIGHT));
    if (harness.image_kind() == ImageKind::Full) {
      harness.set_notice_box(true);
      harness.set_player(true);
    }
    harness.frames(5);
  }
  void start() {
    load_game();
    begin();
  }

  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(3);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce of a second press
  }
  void press_pause() { press(VK_PAUSE); }

  std::vector<std::string> lines_with(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : harness.debug_lines())
      if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
  }

  u32 sounds_of(u32 hash) const {
    u32 n = 0;
    for (const SoundPlay& s : harness.sounds())
      if (s.set_hash == zelkor::game::FRONTEND_SOUND_SET && s.sound_hash == hash) ++n;
    return n;
  }

  GameWindow window;
  std::wstring shots;
};

const std::regex NAME(R"(GTA6_(\d{8})_(\d{6})_(\d{3})\.(png|bmp))");

// [SECTION] Tests --------------------------------------------------------------------------
TEST_F(Screenshot, PauseWritesThePictureLogsPlaysAndShows) {
  start();
  SYSTEMTIME before;
  GetLocalTime(&before);
  press_pause();

  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  std::string name = narrow(names[0]);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(name, m, NAME)) << name;
  char date[16];
  snprintf(date, sizeof date, "%04u%02u%02u", before.wYear, before.wMonth, before.wDay);
  EXPECT_EQ(m[1].str(), date);
  EXPECT_EQ(m[3].str(), "001");
  EXPECT_EQ(m[4].str(), "png");

  std::wstring path = shots + L"\\" + names[0];
  EXPECT_TRUE(shows_the_window(decode(path)));
  u64 bytes = file_size(path);
  // An uncompressed PNG: 57 + 2 + 5 per block + rows + 4.
  u64 raw = u64(HEIGHT) * (1 + 3 * WIDTH);
  EXPECT_EQ(bytes, 57 + 2 + 5 * ((raw + 65534) / 65535) + raw + 4);

  std::string saved = "zelkor: photo-screenshot: saved " + narrow(path) + " (320x200, " +
                      std::to_string(bytes) + " bytes)";
  EXPECT_EQ(lines_with("photo-screenshot: saved"), std::vector<std::string>{saved});
  EXPECT_EQ(harness.notice_texts(),
            std::vector<std::string>{"Screenshot saved: " + name + " (320x200)"});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 1u);
  EXPECT_EQ(harness.bad_frames(), 0u);
}

TEST_F(Screenshot, BmpFormatWritesA24BitBmpOfTheWindow) {
  load_game();
  begin("[mod]\nformat = BMP\nprefix = 'My Shots:'\noutput_dir = '" + narrow(shots) + "'\n");
  press_pause();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  std::string name = narrow(names[0]);
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(My Shots\d{8}_\d{6}_001\.bmp)"))) << name;
  std::wstring path = shots + L"\\" + names[0];
  EXPECT_EQ(file_size(path), 54u + u64((WIDTH * 3 + 3) / 4 * 4) * HEIGHT);
  EXPECT_TRUE(shows_the_window(decode(path)));
}

TEST_F(Screenshot, TwoPressesInOneSecondCountUp) {
  start();
  // Start right after a second begins so both presses fall into it.
  SYSTEMTIME now;
  for (int i = 0; i < 2000; ++i) {
    GetLocalTime(&now);
    if (now.wMilliseconds < 50) break;
    Sleep(1);
  }
  press_pause();
  press_pause();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 2u);
  std::smatch a, b;
  std::string first = narrow(names[0]), second = narrow(names[1]);
  ASSERT_TRUE(std::regex_match(first, a, NAME));
  ASSERT_TRUE(std::regex_match(second, b, NAME));
  ASSERT_EQ(a[2].str(), b[2].str()) << "the presses were not in one second";
  EXPECT_EQ(a[3].str(), "001");
  EXPECT_EQ(b[3].str(), "002");
}

TEST_F(Screenshot, ANameTakenByAnotherProgramIsSkipped) {
  start();
  CreateDirectoryW(shots.c_str(), nullptr);
  // Someone else's 001 for each of the next seconds.
  SYSTEMTIME t;
  GetLocalTime(&t);
  FILETIME ft;
  SystemTimeToFileTime(&t, &ft);
  std::vector<std::string> taken;
  for (int s = 0; s < 10; ++s) {
    ULARGE_INTEGER v{{ft.dwLowDateTime, ft.dwHighDateTime}};
    v.QuadPart += u64(s) * 10000000;
    FILETIME f{v.LowPart, v.HighPart};
    SYSTEMTIME st;
    FileTimeToSystemTime(&f, &st);
    char name[64];
    snprintf(name, sizeof name, "GTA6_%04u%02u%02u_%02u%02u%02u_001.png", st.wYear, st.wMonth,
             st.wDay, st.wHour, st.wMinute, st.wSecond);
    write_text(shots + L"\\" + widen(name), "not ours");
    taken.push_back(name);
  }
  press_pause();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 11u);
  int ours = 0;
  for (const std::wstring& n : names) {
    std::string name = narrow(n);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
      EXPECT_EQ(Harness::read_file(shots + L"\\" + n), "not ours");
      continue;
    }
    ++ours;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, NAME)) << name;
    EXPECT_EQ(m[3].str(), "002");
  }
  EXPECT_EQ(ours, 1);
}

TEST_F(Screenshot, AnUncreatableFolderIsReported) {
  // A file stands where the folder would go.
  load_game();
  std::wstring blocker = harness.game_path(L"blocker");
  write_text(blocker, "a file, not a folder");
  begin("[mod]\noutput_dir = '" + narrow(blocker) + "\\shots'\n");
  press_pause();
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>{"zelkor: photo-screenshot: screenshot failed: could not "
                                     "create the destination folder"});
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_ERROR), 1u);
  EXPECT_EQ(sounds_of(zelkor::game::FRONTEND_SOUND_SUCCESS), 0u);
  EXPECT_EQ(harness.notice_texts(),
            std::vector<std::string>{"Screenshot failed: could not create the destination folder."});
}

TEST_F(Screenshot, TheOldScreenshotModKeepsTheHotkey) {
  load_game();
  write_text(harness.game_path(L"mods\\zelkor_screenshot_mod.dll"), "MZ");
  begin();
  EXPECT_EQ(lines_with("old Screenshot Mod"),
            std::vector<std::string>{"zelkor: photo-screenshot: the old Screenshot Mod is "
                                     "installed; screenshots stay with it until it is removed"});
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  EXPECT_TRUE(harness.notice_texts().empty());
  EXPECT_TRUE(lines_with("photo-screenshot: saved").empty());
}

TEST_F(Screenshot, AnAllZeroGameImageRunsWithoutACrash) {
  load_game(ImageKind::Empty);
  begin();
  press_pause();
  press_pause();
  // Every other hotkey of the mod, and every action asked for by name.
  for (u8 vk : {u8('X'), u8(VK_MULTIPLY), u8(VK_MULTIPLY), u8(VK_DECIMAL)}) press(vk);
  for (const char* name : {"take_screenshot", "snap_photo", "record_reel", "clean_frame", "menu"})
    EXPECT_EQ(harness.queue_action(name), 0) << name;
  harness.frames(20);
  ASSERT_EQ(harness.unload(), 0);
  EXPECT_EQ(harness.bad_frames(), 0u);
  EXPECT_EQ(harness.abort_count(), 0u);
  // The sound player's code is not there: switched off once, never jumped to.
  EXPECT_EQ(lines_with("front-end sounds off").size(), 1u);
  EXPECT_TRUE(harness.sounds().empty());
  EXPECT_TRUE(harness.notice_texts().empty());
}

// [SECTION] Start-up and the hotkeys' names ---------------------------------------------------
TEST_F(Screenshot, WithoutAModsFolderTheDefaultsAreInEffect) {
  Options options = wine_tests::mod_options();
  load(options);
  ASSERT_TRUE(window.open(WIDTH, HEIGHT));
  harness.set_notice_box(true);
  harness.set_player(true);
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
  EXPECT_FALSE(Harness::file_exists(harness.game_path(L"mods\\zelkor_better_pictavo.toml")));
  press_pause();
  EXPECT_EQ(files_in(std::wstring(profile) + L"\\Pictures\\GTA_Screenshots").size(), 1u);
}

TEST_F(Screenshot, TheFilesHotkeyMovesAwayFromTheFrameworksOldOne) {
  load_game(ImageKind::Full, "[keys]\ntake_screenshot = Pause\n");
  begin("[mod]\noutput_dir = '" + narrow(shots) + "'\n[keys]\ntake_screenshot = F7\n");
  EXPECT_EQ(lines_with("moved from"),
            std::vector<std::string>{"zelkor: photo-screenshot: `take_screenshot` moved from "
                                     "Pause to F7 (the old default)"});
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
  EXPECT_TRUE(lines_with("moved from").empty());
  EXPECT_EQ(lines_with("action `take_screenshot"),
            std::vector<std::string>{"zelkor: action `take_screenshot` on F7"});
  press(VK_F7);
  EXPECT_EQ(files_in(shots).size(), 1u);
  press_pause();
  EXPECT_EQ(files_in(shots).size(), 1u);
}

TEST_F(Screenshot, TheScreenshotsSettingOffSilencesTheHotkey) {
  load_game();
  begin("[mod]\nscreenshots = false\noutput_dir = '" + narrow(shots) + "'\n");
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  EXPECT_TRUE(harness.notice_texts().empty());
  EXPECT_TRUE(harness.sounds().empty());
  EXPECT_TRUE(lines_with("photo-screenshot: s").empty());  // neither saved nor screenshot failed
}

// [SECTION] The capture's ways ---------------------------------------------------------------
TEST_F(Screenshot, AFlatScreenCopyFallsBackToPrintWindow) {
  start();
  window.cover(true, Bgr{10, 20, 30});  // screen copies see the cover
  harness.frames(2);
  press_pause();
  press_pause();  // the same way again: no second "capturing with" line
  EXPECT_EQ(lines_with("gave one flat colour"),
            std::vector<std::string>(2, "zelkor: photo-screenshot: screen BitBlt gave one flat "
                                        "colour (BGR 10,20,30), trying the next way"));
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
  window.answer_print_client(false);  // PrintWindow then gives flat black
  harness.frames(2);
  press_pause();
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
  window.set_paint(Paint::Flat, Bgr{40, 50, 60});
  harness.frames(2);
  press_pause();
  EXPECT_EQ(lines_with("gave one flat colour").size(), 3u);
  EXPECT_EQ(lines_with("capturing with"),
            std::vector<std::string>{"zelkor: photo-screenshot: capturing with window BitBlt "
                                     "(320x200, first pixel BGR 40,50,60)"});
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  Picture picture = decode(shots + L"\\" + names[0]);
  ASSERT_TRUE(picture.ok);
  EXPECT_TRUE(picture.at(0, 0) == (Bgr{40, 50, 60}));
  EXPECT_TRUE(picture.at(319, 199) == (Bgr{40, 50, 60}));
}

TEST_F(Screenshot, AMinimizedWindowCannotBeCaptured) {
  start();
  window.minimize();
  harness.frames(2);
  press_pause();
  EXPECT_TRUE(files_in(shots).empty());
  EXPECT_EQ(lines_with("screenshot failed"),
            std::vector<std::string>{"zelkor: photo-screenshot: screenshot failed: the game window "
                                     "can't be captured (minimized or exclusive fullscreen)"});
  EXPECT_TRUE(lines_with("capturing with").empty());
  // No way was tried: each would have copied a flat picture of the empty area.
  EXPECT_TRUE(lines_with("gave one flat colour").empty());
}

// Not a check: the time of one whole screenshot at 1920x1080 (capture,
// encode, write), printed for the record.
TEST_F(Screenshot, TimeOfAFullHdScreenshot) {
  start();
  window.close();
  ASSERT_TRUE(window.open(1920, 1080, 0, 0));
  harness.frames(3);
  auto t0 = std::chrono::steady_clock::now();
  press_pause();
  auto t1 = std::chrono::steady_clock::now();
  std::vector<std::wstring> names = files_in(shots);
  ASSERT_EQ(names.size(), 1u);
  std::printf("screenshot %dx%d client: %lld ms for the press (7 frames), %llu bytes\n",
              window.client_width(), window.client_height(),
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count(),
              (unsigned long long)file_size(shots + L"\\" + names[0]));
}

}  // namespace
