// Helpers shared by the Wine tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/harness/harness.h"

namespace wine_tests {

inline std::wstring mod_dll() { return zk_harness::exe_dir() + L"\\zelkor_better_pictavo.dll"; }
inline std::wstring harness_exe() { return zk_harness::exe_dir() + L"\\harness.exe"; }

// Options for the real mod DLL: a fresh copy in a fresh game folder.
inline zk_harness::Options mod_options() {
  zk_harness::Options options;
  options.dll = mod_dll();
  return options;
}

// A copy of the test mod, by its variant suffix ("", "_b", "_c").
inline std::wstring testmod(const wchar_t* variant = L"") {
  return zk_harness::exe_dir() + L"\\zelkor_testmod" + variant + L".dll";
}

// Log lines without the framework's "zelkor: " prefix, so tests compare the messages.
inline std::vector<std::string> messages(std::vector<std::string> lines) {
  for (std::string& line : lines)
    if (line.rfind("zelkor: ", 0) == 0) line = line.substr(8);
  return lines;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// [SECTION] Files
// Writes `text` as the whole file (created or emptied first).
inline void write_text(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(h);
}

// Runs harness.exe with `dll` and a scenario of `text` (in a temporary file,
// deleted after), plus `options` on its command line.
inline zk_harness::ProcessResult run_scenario_text(const std::wstring& dll, const std::string& text,
                                                   const std::wstring& options = L"") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring file =
      std::wstring(temp) + L"zk-scenario-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  write_text(file, text);
  zk_harness::ProcessResult r = zk_harness::run_process(
      harness_exe(), L"--dll \"" + dll + L"\" " + options + L" --scenario \"" + file + L"\"");
  DeleteFileW(file.c_str());
  return r;
}

// The names of the files (not folders) in `folder` matching `pattern`, sorted.
inline std::vector<std::wstring> files_in(const std::wstring& folder,
                                          const std::wstring& pattern = L"*") {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// [SECTION] Calls for the player test
// Root calls of the menu movie kept by the tests that keep theirs, all
// together in movie-player/recorded_calls.json beside wine_tests.exe: the
// player test plays them into the real movie and keeps a picture of each.
// The image overlay's calls (its own movie, "zelkor_images_...") are left
// out: keep_scene_for_player keeps them with the menu they were shown by.
inline std::vector<zk_harness::MovieRootCall>& kept_calls() {
  static std::vector<zk_harness::MovieRootCall> calls;
  return calls;
}
inline bool is_image_overlay_call(const zk_harness::MovieRootCall& call) {
  return call.movie.rfind("zelkor_images_", 0) == 0;
}
inline void keep_for_player(const std::vector<zk_harness::MovieRootCall>& calls) {
  for (const zk_harness::MovieRootCall& call : calls)
    if (!is_image_overlay_call(call)) kept_calls().push_back(call);
  CreateDirectoryW((zk_harness::exe_dir() + L"\\movie-player").c_str(), nullptr);
  write_text(zk_harness::exe_dir() + L"\\movie-player\\recorded_calls.json",
             zk_harness::movie_calls_json(kept_calls()));
}

// Pictures of the image overlay with the menu call they were shown beside,
// by name, in movie-player/image_scenes.json: [{"name", "menu": [call],
// "images": [calls in order]}]. The player test draws each.
inline void keep_scene_for_player(const std::string& name, const zk_harness::MovieRootCall& menu,
                                  const std::vector<zk_harness::MovieRootCall>& images) {
  static std::vector<std::string> scenes;
  scenes.push_back("{\"name\": \"" + name + "\",\n\"menu\": " + zk_harness::movie_calls_json({menu}) +
                   ",\n\"images\": " + zk_harness::movie_calls_json(images) + "}");
  std::string text = "[";
  for (size_t i = 0; i < scenes.size(); ++i) text += (i ? ",\n" : "\n") + scenes[i];
  CreateDirectoryW((zk_harness::exe_dir() + L"\\movie-player").c_str(), nullptr);
  write_text(zk_harness::exe_dir() + L"\\movie-player\\image_scenes.json", text + "\n]\n");
}

// [SECTION] Another program in front
// As when the player has switched away (or another mod queues an action then):
// a window of another process in the foreground. The other process is
// wine_tests.exe started again with OTHER_WINDOW_ARG; main runs
// run_other_window for it instead of the tests.
constexpr const char* OTHER_WINDOW_ARG = "--other-window";

// The other process's part: one plain window over the game window's usual
// place, in the foreground until the test ends this process.
inline int run_other_window() { return zk_harness::run_other_program_window(120, 80); }

class OtherProcessWindow {
 public:
  OtherProcessWindow() = default;
  OtherProcessWindow(const OtherProcessWindow&) = delete;
  OtherProcessWindow& operator=(const OtherProcessWindow&) = delete;
  ~OtherProcessWindow() { stop(); }

  // Starts the other process and waits until its window is in the foreground.
  ::testing::AssertionResult start() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(exe) + L"\" " + zk_harness::widen(OTHER_WINDOW_ARG);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
      return ::testing::AssertionFailure() << "the other process does not start";
    for (int i = 0; i < 500; ++i) {
      if (foreground_process() == process_.dwProcessId) return ::testing::AssertionSuccess();
      zk_harness::GameWindow::pump();
      Sleep(10);
    }
    return ::testing::AssertionFailure() << "the other process's window does not come to the front";
  }
  void stop() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = PROCESS_INFORMATION{};
  }

  static DWORD foreground_process() {
    HWND foreground = GetForegroundWindow();
    DWORD pid = 0;
    if (foreground) GetWindowThreadProcessId(foreground, &pid);
    return pid;
  }

 private:
  PROCESS_INFORMATION process_{};
};

// Ends the other process and brings the game window back to the foreground.
inline ::testing::AssertionResult back_in_front(OtherProcessWindow& other,
                                                zk_harness::GameWindow& window) {
  other.stop();
  for (int i = 0; i < 100 && GetForegroundWindow() != window.hwnd(); ++i) {
    window.show();
    Sleep(10);
  }
  if (GetForegroundWindow() != window.hwnd())
    return ::testing::AssertionFailure() << "the game window does not come back to the front";
  // Let the switch settle with the game window's messages handled: when Wine
  // gives the window the focus it resynchronises the key state, and a key
  // sent before that focus message is handled would be dropped from it.
  for (int settled = 0, i = 0; settled < 3 && i < 100; ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
    settled = GetForegroundWindow() == window.hwnd() ? settled + 1 : 0;
    if (settled == 0) window.show();
  }
  return ::testing::AssertionSuccess();
}

// A test with a harness and a game window: no test key is down at its start
// or end, and a failure prints the log lines of the mods.
class GameWindowTest : public testing::Test {
 protected:
  void SetUp() override { zk_harness::release_test_keys(); }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
    zk_harness::release_test_keys();
    window.close();
  }
  zk_harness::Harness harness;
  zk_harness::GameWindow window;
};

// A test that loads the real mod DLL into a Harness.
class ModTest : public testing::Test {
 protected:
  void load() { load(mod_options()); }
  void load(const zk_harness::Options& options) {
    ASSERT_TRUE(harness.load(options)) << harness.error();
  }
  zk_harness::Harness harness;
};

}  // namespace wine_tests
