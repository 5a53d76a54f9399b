// Timings of the mod DLL under Wine, inside the harness with its fake game
// and a real game window. Prints one line per figure; nothing is asserted
// about the figures themselves, but a run whose work did not happen as
// described (a call that was not idle, a screenshot that was not saved, the
// keyboard read from the wrong place) prints why and exits non-zero.
//
//   hook_idle_call     zelkor_input_hook with no key down, no timer due and
//                      no queued name; the game window in the foreground
//                      (keys from GetAsyncKeyState) and in the background
//                      (keys from the game's key-state buffer)
//   harness_call       the harness's own part of such a call (a hook that only
//                      passes the call on)
//   keyboard_snapshot  the framework's snapshot alone, through the probe DLL,
//                      and its share of the idle call; game_is_foreground,
//                      the check inside it
//   screenshot_*       the whole screenshot as the hotkey runs it (capture,
//                      encode, name search, atomic write, log, sound, notice)
//                      at 1920x1080, and its stages alone through the probe
//                      (capture, encode, write, the other steps, one log line)
//
// The background is another process's window in the foreground (this
// program started with --other-window), as when the player switched away.
//
// Index
//   [SECTION] Timing
//   [SECTION] Checks and output
//   [SECTION] The game window
//   [SECTION] Idle hook calls
//   [SECTION] Screenshots through the hotkey
//   [SECTION] Stages through the probe DLL
//   [SECTION] Main
#include <intrin.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/harness/harness.h"

using namespace zk_harness;

extern "C" {
void bench_hook_pass();
extern u64 bench_hook_target;
}

namespace {

constexpr int SHOT_WIDTH = 1920;
constexpr int SHOT_HEIGHT = 1080;
constexpr int HOOK_CALLS = 20000;
constexpr int HOOK_WARM_UP_CALLS = 2000;
constexpr int SHOTS = 5;  // timed, after one untimed press that does the one-time lookups

// [SECTION] Timing --------------------------------------------------------------------
// The time-stamp counter for sub-microsecond calls (the performance counter
// ticks at 10 MHz under Wine), calibrated against the performance counter.
double g_tsc_per_us = 0;

void calibrate_tsc() {
  LARGE_INTEGER f, q0, q1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&q0);
  u64 t0 = __rdtsc();
  Sleep(250);
  QueryPerformanceCounter(&q1);
  u64 t1 = __rdtsc();
  double us = double(q1.QuadPart - q0.QuadPart) * 1e6 / double(f.QuadPart);
  g_tsc_per_us = double(t1 - t0) / us;
}

double tsc_us(u64 from, u64 to) { return double(to - from) / g_tsc_per_us; }

double now_ms() {
  static LARGE_INTEGER f{};
  if (!f.QuadPart) QueryPerformanceFrequency(&f);
  LARGE_INTEGER q;
  QueryPerformanceCounter(&q);
  return double(q.QuadPart) * 1e3 / double(f.QuadPart);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// [SECTION] Checks and output ---------------------------------------------------------
int g_failures = 0;

void fail(const std::string& what) {
  std::printf("wine_bench: FAILED: %s\n", what.c_str());
  ++g_failures;
}

void print_debug_lines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("  | %s\n", line.c_str());
}

void figure(const std::string& name, double value, const char* unit, size_t samples,
            const std::string& note = "") {
  std::printf("%s %.*f %s (median of %zu%s%s)\n", name.c_str(), value < 10 ? 2 : 1, value, unit,
              samples, note.empty() ? "" : "; ", note.c_str());
}

std::string percent(double part, double whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", whole > 0 ? 100 * part / whole : 0);
  return text;
}

std::string resolution() {
  return std::to_string(SHOT_WIDTH) + "x" + std::to_string(SHOT_HEIGHT);
}

bool write_text(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == text.size();
}

// [SECTION] The game window -------------------------------------------------------------
// A borderless window whose client area is the whole 1920x1080 screen, as a
// game in borderless full screen: the first capture way (a screen copy) then
// succeeds. (A framed window of that client size does not fit the screen.)
bool open_full_screen_window(GameWindow& window) {
  if (!window.open(SHOT_WIDTH, SHOT_HEIGHT, 0, 0)) {
    fail("the game window does not open");
    return false;
  }
  SetWindowLongPtrW(window.hwnd(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
  SetWindowPos(window.hwnd(), HWND_TOP, 0, 0, SHOT_WIDTH, SHOT_HEIGHT,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  InvalidateRect(window.hwnd(), nullptr, FALSE);
  window.show();
  POINT origin{0, 0};
  ClientToScreen(window.hwnd(), &origin);
  if (origin.x != 0 || origin.y != 0 || window.client_width() != SHOT_WIDTH ||
      window.client_height() != SHOT_HEIGHT) {
    fail("the game window's client area is not the whole screen (at " +
         std::to_string(origin.x) + "," + std::to_string(origin.y) + ", " +
         std::to_string(window.client_width()) + "x" + std::to_string(window.client_height()) +
         ")");
    return false;
  }
  return true;
}

bool game_in_foreground(const GameWindow& window) {
  return GetForegroundWindow() == window.hwnd();
}

// A window of another process in the foreground, as when the player has
// switched to another program: the game is then in the background. The
// other process is this program started with --other-window.
class OtherProcessWindow {
 public:
  ~OtherProcessWindow() { stop(); }
  bool start() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --other-window";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
      fail("the other process does not start");
      return false;
    }
    for (int i = 0; i < 500; ++i) {
      HWND foreground = GetForegroundWindow();
      DWORD pid = 0;
      if (foreground) GetWindowThreadProcessId(foreground, &pid);
      if (pid == process_.dwProcessId) return true;
      GameWindow::pump();
      Sleep(10);
    }
    fail("the other process's window does not come to the foreground");
    return false;
  }
  void stop() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = PROCESS_INFORMATION{};
  }

 private:
  PROCESS_INFORMATION process_{};
};

LRESULT CALLBACK other_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The other process's part: one plain window in the foreground until the
// benchmark ends this process.
int run_other_window() {
  WNDCLASSW type{};
  type.lpfnWndProc = &other_window_proc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = L"ZelkorBenchOther";
  RegisterClassW(&type);
  HWND hwnd = CreateWindowExW(0, type.lpszClassName, L"another program", WS_POPUP | WS_VISIBLE,
                              200, 200, 320, 240, nullptr, nullptr, type.hInstance, nullptr);
  if (!hwnd) return 1;
  SetForegroundWindow(hwnd);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// Brings the game back to the foreground.
bool back_to_foreground(GameWindow& window) {
  for (int i = 0; i < 100 && !game_in_foreground(window); ++i) {
    window.show();
    Sleep(10);
  }
  if (!game_in_foreground(window)) fail("the game window does not come back to the foreground");
  return game_in_foreground(window);
}

// [SECTION] Idle hook calls -------------------------------------------------------------
// `calls` timed hook calls after a warm-up; the clock stands still, so no
// timer comes due, and no key is down or name queued: every call is idle.
// Checks that the calls passed the registers through and logged nothing.
std::vector<double> time_hook_calls(Harness& harness, void* hook, int calls) {
  std::vector<double> us;
  us.reserve(size_t(calls));
  harness.take_debug_lines();
  u64 bad = 0;
  for (int i = 0; i < HOOK_WARM_UP_CALLS + calls; ++i) {
    HookRegs regs = regs_for_frame(u64(i));
    u64 start = __rdtsc();
    HookResult r = hook ? Harness::call_hook_at(hook, regs) : harness.call_hook(regs);
    u64 end = __rdtsc();
    if (!r.ok()) ++bad;
    if (i >= HOOK_WARM_UP_CALLS) us.push_back(tsc_us(start, end));
  }
  if (bad) fail(std::to_string(bad) + " hook calls did not pass the call through intact");
  std::vector<std::string> lines = harness.take_debug_lines();
  if (!lines.empty()) {
    fail("the idle hook calls logged something");
    print_debug_lines(lines);
  }
  return us;
}

// Whether the mod reads its keys from the game's key-state buffer now: Pause
// set down there makes the screenshot action run (saved or failed, it logs).
bool reads_game_key_buffer(Harness& harness) {
  harness.take_debug_lines();
  harness.set_game_key(VK_PAUSE, true);
  harness.frames(3);
  harness.set_game_key(VK_PAUSE, false);
  harness.frames(4);
  for (const std::string& line : harness.take_debug_lines())
    if (line.find("photo-screenshot: s") != std::string::npos) return true;
  return false;
}

// [SECTION] Screenshots through the hotkey ----------------------------------------------
// The text between "saved " and " (" of the mod's saved line.
std::string saved_path(const std::string& line) {
  size_t from = line.find("saved ");
  size_t to = line.rfind(" (");
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return line.substr(from + 6, to - from - 6);
}

struct ShotRun {
  std::vector<double> ms;  // the timed presses
  std::string way;         // the capture way the mod logged
  std::string size;        // "(1920x1080, N bytes)" of the last saved line
};

// Presses Pause `SHOTS + 1` times; each press's time is the one hook call in
// which the action ran. Each file is deleted after its press, so that every
// press finds the same free name and writes a new file.
ShotRun time_screenshots(Harness& harness) {
  ShotRun run;
  for (int press = 0; press <= SHOTS; ++press) {
    harness.frames(4);  // past the bounce time of the previous press
    harness.take_debug_lines();
    send_key(VK_PAUSE, true);
    std::string saved;
    double took = 0;
    std::vector<std::string> seen;
    for (int attempt = 0; attempt < 8 && saved.empty(); ++attempt) {
      double start = now_ms();
      harness.call_hook(regs_for_frame(u64(attempt)));
      double end = now_ms();
      for (const std::string& line : harness.take_debug_lines()) {
        seen.push_back(line);
        if (line.find("photo-screenshot: capturing with ") != std::string::npos)
          run.way = line.substr(line.find("with ") + 5);
        if (line.find("photo-screenshot: saved ") != std::string::npos) {
          saved = line;
          took = end - start;
        }
      }
    }
    send_key(VK_PAUSE, false);
    harness.frame();  // the release, from which the bounce time counts
    if (saved.empty()) {
      fail("press " + std::to_string(press + 1) + " of Pause saved no screenshot");
      print_debug_lines(seen);
      return run;
    }
    run.size = saved.substr(saved.rfind(" ("));
    if (!DeleteFileW(widen(saved_path(saved)).c_str()))
      fail("the screenshot " + saved_path(saved) + " cannot be deleted");
    if (press > 0) run.ms.push_back(took);
  }
  return run;
}

void report_screenshots(const char* name, const ShotRun& run) {
  if (run.ms.empty()) return;
  std::string note = run.way.substr(0, run.way.find(" ("));
  figure(std::string(name) + " " + resolution(), median(run.ms), "ms", run.ms.size(),
         note);
}

std::string mod_settings(const std::wstring& shots, const char* format) {
  return "[mod]\nformat = " + std::string(format) + "\noutput_dir = '" + narrow(shots) + "'\n";
}

// The real DLL: idle calls in the foreground, PNG and BMP screenshots, idle
// calls in the background. Returns the two idle medians (us).
struct IdleFigures {
  double foreground = 0;
  double background = 0;
};

IdleFigures bench_mod_dll(GameWindow& window) {
  IdleFigures idle;
  Harness harness;
  Options options;
  options.dll = exe_dir() + L"\\zelkor_better_pictavo.dll";
  if (!harness.load(options)) {
    fail("the mod DLL does not load: " + harness.error());
    return idle;
  }
  CreateDirectoryW(harness.game_path(L"mods").c_str(), nullptr);
  std::wstring shots = harness.game_path(L"shots");
  std::wstring settings = harness.game_path(L"mods\\zelkor_better_pictavo.toml");
  write_text(settings, mod_settings(shots, "PNG"));
  window.show();
  harness.set_notice_box(true);
  harness.set_player(true);
  harness.frames(20);  // start-up, start hooks, the first feed task
  if (!game_in_foreground(window)) {
    fail("the game window is not in the foreground");
    return idle;
  }

  // The harness's own share: the same call through a hook that only passes it on.
  bench_hook_target = harness.link()->game_handler;
  std::vector<double> pass =
      time_hook_calls(harness, reinterpret_cast<void*>(&bench_hook_pass), HOOK_CALLS);
  figure("harness_call pass-through", median(pass), "us", pass.size());

  std::vector<double> fg = time_hook_calls(harness, nullptr, HOOK_CALLS);
  idle.foreground = median(fg);
  figure("hook_idle_call foreground", idle.foreground, "us", fg.size());

  ShotRun png = time_screenshots(harness);
  report_screenshots("screenshot_png", png);
  if (!png.size.empty()) std::printf("  the PNG files: %s\n", png.size.c_str() + 1);

  write_text(settings, mod_settings(shots, "BMP"));
  if (!harness.reload()) {
    fail("the mod DLL does not load again: " + harness.error());
    return idle;
  }
  window.show();
  harness.frames(20);
  ShotRun bmp = time_screenshots(harness);
  report_screenshots("screenshot_bmp", bmp);
  if (!bmp.size.empty()) std::printf("  the BMP files: %s\n", bmp.size.c_str() + 1);

  OtherProcessWindow other;
  if (!other.start()) return idle;
  harness.frames(5);
  std::vector<double> bg = time_hook_calls(harness, nullptr, HOOK_CALLS);
  if (!reads_game_key_buffer(harness)) {
    fail("in the background the mod does not react to keys in the game's buffer");
    return idle;
  }
  idle.background = median(bg);
  figure("hook_idle_call background", idle.background, "us", bg.size());
  other.stop();
  back_to_foreground(window);
  return idle;
}

// [SECTION] Stages through the probe DLL ------------------------------------------------
struct Probe {
  void (*attach)();
  i32 (*game_is_foreground)();
  u32 (*snapshot)();
  u64 (*capture)();
  u64 (*encode)(i32 bmp);
  const char* (*encode_path)();
  i32 (*write)(const char* path);
  i32 (*open_log)(const uint16_t* path);
  void (*log_line)(const char* text);
  i32 (*screenshot_rest)(const char* folder);
  void (*release)();

  bool bind(HMODULE module) {
    return get(module, "probe_attach", attach) &&
           get(module, "probe_game_is_foreground", game_is_foreground) &&
           get(module, "probe_snapshot", snapshot) && get(module, "probe_capture", capture) &&
           get(module, "probe_encode", encode) && get(module, "probe_encode_path", encode_path) &&
           get(module, "probe_write", write) && get(module, "probe_open_log", open_log) &&
           get(module, "probe_log_line", log_line) &&
           get(module, "probe_screenshot_rest", screenshot_rest) &&
           get(module, "probe_release", release);
  }
  template <typename F>
  static bool get(HMODULE module, const char* name, F& out) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return out != nullptr;
  }
};

std::vector<double> time_snapshots(const Probe& probe) {
  std::vector<double> us;
  us.reserve(HOOK_CALLS);
  u32 down = 0;
  for (int i = 0; i < HOOK_WARM_UP_CALLS + HOOK_CALLS; ++i) {
    u64 start = __rdtsc();
    down += probe.snapshot();
    u64 end = __rdtsc();
    if (i >= HOOK_WARM_UP_CALLS) us.push_back(tsc_us(start, end));
  }
  if (down) fail("the keyboard snapshots showed keys down");
  return us;
}

std::vector<double> time_foreground_checks(const Probe& probe) {
  std::vector<double> us;
  us.reserve(HOOK_CALLS);
  for (int i = 0; i < HOOK_WARM_UP_CALLS + HOOK_CALLS; ++i) {
    u64 start = __rdtsc();
    probe.game_is_foreground();
    u64 end = __rdtsc();
    if (i >= HOOK_WARM_UP_CALLS) us.push_back(tsc_us(start, end));
  }
  return us;
}

// The steps besides capture, encoding and write, and the one log line among
// them alone (each line is flushed to disk).
void bench_rest(const Probe& probe, Harness& harness, const std::wstring& folder) {
  std::vector<double> rest, line;
  size_t sounds = harness.sounds().size();
  for (int run = 0; run <= SHOTS; ++run) {
    double t0 = now_ms();
    i32 ok = probe.screenshot_rest(narrow(folder).c_str());
    double t1 = now_ms();
    probe.log_line("photo-screenshot: saved a line as long as the real one (1920x1080, 6222418 bytes)");
    double t2 = now_ms();
    if (!ok) {
      fail("the probe's screenshot steps failed");
      return;
    }
    if (run == 0) continue;
    rest.push_back(t1 - t0);
    line.push_back(t2 - t1);
  }
  if (harness.sounds().size() != sounds + SHOTS + 1 || harness.notice_texts().empty()) {
    fail("the probe's screenshot steps played no sound or showed no notice");
    return;
  }
  figure("screenshot_other_steps " + resolution(), median(rest), "ms", rest.size(),
         "folder, name, log line, sound, notice");
  figure("log_line", median(line), "ms", line.size());
}

void bench_stages(Probe& probe, const std::wstring& folder, bool bmp) {
  const char* format = bmp ? "bmp" : "png";
  std::vector<double> capture, encode, write;
  u64 bytes = 0;
  for (int run = 0; run <= SHOTS; ++run) {
    double t0 = now_ms();
    u64 size = probe.capture();
    double t1 = now_ms();
    if (size != (u64(SHOT_WIDTH) << 16 | u64(SHOT_HEIGHT))) {
      fail("the probe's capture gave " + std::to_string(size >> 16) + "x" +
           std::to_string(size & 0xFFFF));
      return;
    }
    bytes = probe.encode(bmp);
    double t2 = now_ms();
    std::wstring path = folder + L"\\stage." + widen(format);
    i32 written = probe.write(narrow(path).c_str());
    double t3 = now_ms();
    if (!bytes || !written) {
      fail(std::string("the probe could not ") + (bytes ? "write" : "encode") + " a " + format);
      return;
    }
    DeleteFileW(path.c_str());
    if (run == 0) continue;  // the one-time lookups
    capture.push_back(t1 - t0);
    encode.push_back(t2 - t1);
    write.push_back(t3 - t2);
  }
  std::string size = resolution();
  if (!bmp) figure("screenshot_capture " + size, median(capture), "ms", capture.size());
  figure(std::string("screenshot_encode_") + format + " " + size, median(encode), "ms",
         encode.size(), std::string(probe.encode_path()) + " kernels");
  figure(std::string("screenshot_write_") + format + " " + size, median(write), "ms",
         write.size(), std::to_string(bytes) + " bytes");
}

void bench_probe(GameWindow& window, const IdleFigures& idle) {
  Harness harness;
  Options options;
  options.dll = exe_dir() + L"\\zelkor_bench_probe.dll";
  if (!harness.load(options)) {
    fail("the probe DLL does not load: " + harness.error());
    return;
  }
  Probe probe{};
  if (!probe.bind(harness.module())) {
    fail("the probe DLL lacks an export");
    return;
  }
  probe.attach();
  window.show();
  if (!game_in_foreground(window) || !probe.game_is_foreground()) {
    fail("the probe does not see the game in the foreground");
    return;
  }
  std::vector<double> fg = time_snapshots(probe);
  figure("keyboard_snapshot foreground", median(fg), "us", fg.size(),
         percent(median(fg), idle.foreground) + " of hook_idle_call foreground");
  std::vector<double> fg_check = time_foreground_checks(probe);
  figure("game_is_foreground foreground", median(fg_check), "us", fg_check.size());

  // The rest of a screenshot needs the mod's log file, the notice box and the
  // game's sounds.
  CreateDirectoryW(harness.game_path(L"mods").c_str(), nullptr);
  std::wstring log = harness.game_path(L"mods\\bench-probe.log");
  if (!probe.open_log(reinterpret_cast<const uint16_t*>(log.c_str()))) {
    fail("the probe cannot open its log file");
    return;
  }
  harness.set_notice_box(true);
  harness.set_player(true);

  std::wstring folder = harness.game_path(L"stages");
  CreateDirectoryW(folder.c_str(), nullptr);
  bench_stages(probe, folder, false);
  bench_stages(probe, folder, true);
  bench_rest(probe, harness, folder);

  OtherProcessWindow other;
  if (!other.start()) return;
  if (probe.game_is_foreground()) {
    fail("the probe sees the game in the foreground behind another program");
    return;
  }
  std::vector<double> bg = time_snapshots(probe);
  figure("keyboard_snapshot background", median(bg), "us", bg.size(),
         percent(median(bg), idle.background) + " of hook_idle_call background");
  std::vector<double> bg_check = time_foreground_checks(probe);
  figure("game_is_foreground background", median(bg_check), "us", bg_check.size());
  other.stop();
  back_to_foreground(window);
  probe.release();
}

}  // namespace

// [SECTION] Main ------------------------------------------------------------------------
int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"--other-window") return run_other_window();
  install_crash_filter();
  setvbuf(stdout, nullptr, _IONBF, 0);
  release_test_keys();
  calibrate_tsc();
  GameWindow window;
  if (open_full_screen_window(window)) {
    IdleFigures idle = bench_mod_dll(window);
    if (!g_failures) bench_probe(window, idle);
  }
  window.close();
  release_test_keys();
  std::printf("wine_bench: done (%s)\n", g_failures ? "failed" : "all figures measured");
  return g_failures ? 1 : 0;
}
