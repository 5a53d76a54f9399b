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
//   ... in key reads   the idle call over one key read (GetAsyncKeyState,
//                      measured in the same rounds): what the call costs in
//                      the unit Wine's own calls set; and the same less the
//                      one game_is_foreground of the tick
//   hook_idle_call ... every key / keys in use, before / keys in use
//                      the probe's own hook (the same framework and the mod's
//                      declaration, as a second mod) in alternating rounds:
//                      its tick reading every key, as it did first; the keys
//                      some reader uses, as it read them before one answer of
//                      whether the game is in front was shared (the keyboard
//                      and the pad reader each asking, every XInput slot read
//                      every frame); and as it reads them now (one answer per
//                      tick, an empty XInput slot asked once a second)
//   pad_read           one read of every controller source (the harness's
//                      fake XInput with no controller, no GameInput, no game
//                      pad), before (every slot) and now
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
//   [SECTION] The probe DLL
//   [SECTION] Idle hook calls
//   [SECTION] Screenshots through the hotkey
//   [SECTION] Stages through the probe DLL
//   [SECTION] The run
//   [SECTION] Main
#include <intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The other process's part: one plain window in the foreground until the
// benchmark ends this process.
int run_other_window() { return zk_harness::run_other_program_window(200, 200); }

// Brings the game back to the foreground.
bool back_to_foreground(GameWindow& window) {
  for (int i = 0; i < 100 && !game_in_foreground(window); ++i) {
    window.show();
    Sleep(10);
  }
  if (!game_in_foreground(window)) fail("the game window does not come back to the foreground");
  return game_in_foreground(window);
}

// [SECTION] The probe DLL ---------------------------------------------------------------
// The probe is mapped beside the mod and given a copy of the mod's link
// record (the same host cells and fake game), so that its stages are timed
// in the same state as the mod, turn about with it.
struct Probe {
  HMODULE module = nullptr;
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
  void (*read_every_key)(i32 on);
  u32 (*read_pad)(i32 before);
  i32 (*input_as_before)(i32 on);
  void* hook = nullptr;

  bool load(const Harness& harness) {
    module = LoadLibraryW((exe_dir() + L"\\zelkor_bench_probe.dll").c_str());
    if (!module) return false;
    auto* link = reinterpret_cast<zelkor::LinkRecord*>(GetProcAddress(module, "ZELKOR_LINK"));
    if (!link || !bind()) return false;
    std::memcpy(link, harness.host().link(), sizeof *link);
    // Its own runtime (started by its hook) writes no log over the mod's.
    const char settings[] = "[zelkor]\nlog_file = false\n";
    std::memset(link->embedded_config, 0, sizeof link->embedded_config);
    std::memcpy(link->embedded_config, settings, sizeof settings - 1);
    hook = reinterpret_cast<void*>(GetProcAddress(module, "zelkor_input_hook"));
    if (!hook) return false;
    attach();
    return true;
  }
  ~Probe() {
    if (!module) return;
    release();
    FreeLibrary(module);
  }
  bool bind() {
    return get("probe_attach", attach) && get("probe_game_is_foreground", game_is_foreground) &&
           get("probe_snapshot", snapshot) && get("probe_capture", capture) &&
           get("probe_encode", encode) && get("probe_encode_path", encode_path) &&
           get("probe_write", write) && get("probe_open_log", open_log) &&
           get("probe_log_line", log_line) && get("probe_screenshot_rest", screenshot_rest) &&
           get("probe_release", release) && get("probe_read_every_key", read_every_key) &&
           get("probe_read_pad", read_pad) && get("probe_input_as_before", input_as_before);
  }
  template <typename F>
  bool get(const char* name, F& out) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return out != nullptr;
  }
};

// [SECTION] Idle hook calls -------------------------------------------------------------
// The clock stands still, so no timer comes due, and no key is down or name
// queued: every hook call is idle. The hook calls, the snapshots and the
// foreground checks take turns in rounds, so that a busy moment of the
// machine falls on all three alike.
constexpr int ROUNDS = 20;
constexpr int PER_ROUND = HOOK_CALLS / ROUNDS;

struct IdleRun {
  std::vector<double> hook, snapshot, check;  // us per call
  std::vector<double> async_keys;  // GetAsyncKeyState over the snapshot's keys, from here
};

template <typename Call>
void time_calls(std::vector<double>* out, int n, Call call) {
  for (int i = 0; i < n; ++i) {
    u64 start = __rdtsc();
    call(i);
    u64 end = __rdtsc();
    if (out) out->push_back(tsc_us(start, end));
  }
}

IdleRun time_idle(Harness& harness, const Probe& probe) {
  IdleRun run;
  u64 bad = 0, down = 0;
  auto hook = [&](int i) { bad += !harness.host().call_hook(regs_for_frame(u64(i))).ok(); };
  auto snapshot = [&](int) { down += probe.snapshot(); };
  auto check = [&](int) { probe.game_is_foreground(); };
  auto async_keys = [&](int) {
    for (int vk = 8; vk <= 254; ++vk) down += GetAsyncKeyState(vk) < 0;
  };
  harness.host().take_debug_lines();
  time_calls(nullptr, HOOK_WARM_UP_CALLS, hook);
  time_calls(nullptr, HOOK_WARM_UP_CALLS, snapshot);
  time_calls(nullptr, HOOK_WARM_UP_CALLS, check);
  for (int round = 0; round < ROUNDS; ++round) {
    time_calls(&run.hook, PER_ROUND, hook);
    time_calls(&run.snapshot, PER_ROUND, snapshot);
    time_calls(&run.check, PER_ROUND, check);
    // Fewer: each costs what a foreground snapshot costs.
    time_calls(&run.async_keys, PER_ROUND / 10, async_keys);
  }
  if (bad) fail(std::to_string(bad) + " hook calls did not pass the call through intact");
  if (down) fail("the keyboard snapshots showed keys down");
  std::vector<std::string> lines = harness.host().take_debug_lines();
  if (!lines.empty()) {
    fail("the idle hook calls logged something");
    print_debug_lines(lines);
  }
  return run;
}

void report_idle(const char* where, const IdleRun& run) {
  double hook = median(run.hook), snapshot = median(run.snapshot);
  double key_read = median(run.async_keys) / 247;
  figure(std::string("hook_idle_call ") + where, hook, "us", run.hook.size());
  figure(std::string("hook_idle_call ") + where + ", in key reads", key_read > 0 ? hook / key_read : 0,
         "key reads", run.hook.size(), "over GetAsyncKeyState_x247 / 247 of the same rounds");
  // The one question each tick must ask Windows first (a round trip to the
  // Wine server), and what the tick costs besides it.
  double check = median(run.check), rest = hook > check ? hook - check : 0;
  figure(std::string("hook_idle_call ") + where + ", less game_is_foreground, in key reads",
         key_read > 0 ? rest / key_read : 0, "key reads", run.hook.size(),
         "the tick's own reads and work, the check asked once per tick left out");
  figure(std::string("keyboard_snapshot ") + where, snapshot, "us", run.snapshot.size(),
         "every key, as an opening menu reads it; " + percent(snapshot, hook) +
             " of hook_idle_call " + where + ", whose tick reads only the keys in use");
  figure(std::string("game_is_foreground ") + where, median(run.check), "us", run.check.size(),
         "inside the snapshot");
  figure("GetAsyncKeyState_x247", median(run.async_keys), "us", run.async_keys.size(),
         std::string("keys 8 to 254 from the benchmark itself, game in the ") + where);
}

// The probe's hook with its tick reading every key, the keys in use as
// before and as now, round about, with the pad read both ways and one key
// read; the game window in the foreground.
void time_key_reads(Harness& harness, const Probe& probe) {
  auto hook = [&](int i) {
    if (!Host::call_hook_at(probe.hook, regs_for_frame(u64(i))).ok())
      fail("a hook call of the probe did not pass the call through intact");
  };
  std::vector<double> every, before, now, pad_before, pad_now, key_read;
  time_calls(nullptr, HOOK_WARM_UP_CALLS, hook);  // its start-up and first ticks
  harness.host().take_debug_lines();
  if (!probe.input_as_before(0)) {
    fail("the probe's runtime did not start");
    return;
  }
  u32 pad_seen = 0, down = 0;
  const int n = PER_ROUND / 4;
  for (int round = 0; round < ROUNDS; ++round) {
    probe.read_every_key(1);
    time_calls(&every, n, hook);
    probe.read_every_key(0);
    probe.input_as_before(1);
    time_calls(&before, n, hook);
    probe.input_as_before(0);
    time_calls(&now, n, hook);
    time_calls(&pad_before, n, [&](int) { pad_seen |= probe.read_pad(1); });
    time_calls(&pad_now, n, [&](int) { pad_seen |= probe.read_pad(0); });
    time_calls(&key_read, n, [&](int i) { down += GetAsyncKeyState(0x41 + i % 26) < 0; });
  }
  probe.read_every_key(0);
  probe.input_as_before(0);
  std::vector<std::string> lines = harness.host().take_debug_lines();
  if (!lines.empty()) {
    fail("the probe's idle hook calls logged something");
    print_debug_lines(lines);
  }
  if (pad_seen != 0) fail("the pad read saw a controller where none is connected");
  if (down != 0) fail("a key read showed a key down");
  const double all = median(every), was = median(before), is = median(now), key = median(key_read);
  auto times = [](double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f times faster than ", b > 0 ? a / b : 0);
    return std::string(text);
  };
  figure("key_read foreground", key, "us", key_read.size(),
         "one GetAsyncKeyState, from the benchmark itself: the unit of the key reads below");
  figure("hook_idle_call foreground, every key", all, "us", every.size(),
         "the probe's hook, its tick reading keys 8 to 254 as it did first");
  figure("hook_idle_call foreground, keys in use, before", was, "us", before.size(),
         "the keyboard and the pad reader each asking whether the game is in front, every "
         "XInput slot every frame; " + times(all, was) + "every key");
  figure("hook_idle_call foreground, keys in use", is, "us", now.size(),
         "one answer for the tick, an empty XInput slot once a second; " + times(was, is) + "before");
  figure("hook_idle_call foreground, keys in use, before, in key reads", key > 0 ? was / key : 0,
         "key reads", before.size());
  figure("hook_idle_call foreground, keys in use, in key reads", key > 0 ? is / key : 0,
         "key reads", now.size());
  figure("pad_read foreground, before", median(pad_before), "us", pad_before.size(),
         "fake XInput (4 user slots, none connected) every slot, GameInput absent, no game pad");
  figure("pad_read foreground", median(pad_now), "us", pad_now.size(),
         "the same with the empty slots asked once a second; " +
             times(median(pad_before), median(pad_now)) + "before");
}

// Whether the mod reads its keys from the game's key-state buffer now: Pause
// set down there makes the screenshot action run (saved or failed, it logs).
bool reads_game_key_buffer(Harness& harness) {
  harness.host().take_debug_lines();
  harness.input().set_game_key(VK_PAUSE, true);
  harness.frames(3);
  harness.input().set_game_key(VK_PAUSE, false);
  harness.frames(4);
  for (const std::string& line : harness.host().take_debug_lines())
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

// One press of Pause; its time is that of the one hook call in which the
// action ran (ms), or a negative number when nothing was saved. The file is
// deleted afterwards, so that every press finds the same free name.
double press_for_screenshot(Harness& harness, std::string& way, std::string& saved) {
  harness.frames(4);  // past the bounce time of the previous press
  harness.host().take_debug_lines();
  send_key(VK_PAUSE, true);
  double took = -1;
  std::vector<std::string> seen;
  saved.clear();
  for (int attempt = 0; attempt < 8 && saved.empty(); ++attempt) {
    double start = now_ms();
    harness.host().call_hook(regs_for_frame(u64(attempt)));
    double end = now_ms();
    for (const std::string& line : harness.host().take_debug_lines()) {
      seen.push_back(line);
      if (line.find("photo-screenshot: capturing with ") != std::string::npos) {
        way = line.substr(line.find("with ") + 5);
        way = way.substr(0, way.find(" ("));
      }
      if (line.find("photo-screenshot: saved ") != std::string::npos) {
        saved = line;
        took = end - start;
      }
    }
  }
  send_key(VK_PAUSE, false);
  harness.frame();  // the release, from which the bounce time counts
  if (saved.empty()) {
    fail("a press of Pause saved no screenshot");
    print_debug_lines(seen);
    return -1;
  }
  if (!DeleteFileW(widen(saved_path(saved)).c_str()))
    fail("the screenshot " + saved_path(saved) + " cannot be deleted");
  return took;
}

// [SECTION] Stages through the probe DLL ------------------------------------------------
struct ShotFigures {
  std::vector<double> whole, encode, write;  // per format
  u64 bytes = 0;
  std::string way;
};
struct SharedStages {
  std::vector<double> capture, other, log_line;  // both formats together
};

// Capture, encode and write by the probe; false (reported) on a failure.
bool probe_stages(const Probe& probe, const std::wstring& folder, bool bmp, ShotFigures* shot,
                  SharedStages* shared) {
  const char* format = bmp ? "bmp" : "png";
  double t0 = now_ms();
  u64 size = probe.capture();
  double t1 = now_ms();
  if (size != (u64(SHOT_WIDTH) << 16 | u64(SHOT_HEIGHT))) {
    fail("the probe's capture gave " + std::to_string(size >> 16) + "x" +
         std::to_string(size & 0xFFFF));
    return false;
  }
  u64 bytes = probe.encode(bmp);
  double t2 = now_ms();
  std::wstring path = folder + L"\\stage." + widen(format);
  i32 written = bytes ? probe.write(narrow(path).c_str()) : 0;
  double t3 = now_ms();
  i32 rest = probe.screenshot_rest(narrow(folder).c_str());
  double t4 = now_ms();
  probe.log_line("photo-screenshot: saved a line as long as the mod's (1920x1080, 6222418 bytes)");
  double t5 = now_ms();
  if (!bytes || !written || !rest) {
    fail(std::string("the probe could not ") + (!bytes ? "encode" : !written ? "write" : "run the other steps of") + " a " + format);
    return false;
  }
  DeleteFileW(path.c_str());
  if (!shot) return true;
  shot->bytes = bytes;
  shared->capture.push_back(t1 - t0);
  shot->encode.push_back(t2 - t1);
  shot->write.push_back(t3 - t2);
  shared->other.push_back(t4 - t3);
  shared->log_line.push_back(t5 - t4);
  return true;
}

// One untimed round for the one-time lookups, then SHOTS rounds of a press
// and the probe's stages in turn.
ShotFigures time_screenshots(Harness& harness, const Probe& probe, const std::wstring& folder,
                             bool bmp, SharedStages& shared) {
  ShotFigures shot;
  std::string saved;
  size_t sounds = harness.game().sounds().size();
  if (press_for_screenshot(harness, shot.way, saved) < 0) return shot;
  if (!probe_stages(probe, folder, bmp, nullptr, nullptr)) return shot;
  for (int round = 0; round < SHOTS; ++round) {
    double took = press_for_screenshot(harness, shot.way, saved);
    if (took < 0 || !probe_stages(probe, folder, bmp, &shot, &shared)) return ShotFigures{};
    shot.whole.push_back(took);
  }
  // Each round: the mod's success sound and the probe's.
  if (harness.game().sounds().size() != sounds + 2 * (SHOTS + 1))
    fail("the screenshots did not each play the success sound");
  std::string size = saved.substr(saved.rfind(" (") + 2);
  std::printf("  the %s files: %s\n", bmp ? "BMP" : "PNG", size.substr(0, size.size() - 1).c_str());
  return shot;
}

void report_screenshots(const Probe& probe, bool bmp, const ShotFigures& shot) {
  if (shot.whole.empty()) return;
  std::string format = bmp ? "bmp" : "png";
  std::string size = " " + resolution();
  figure("screenshot_" + format + size, median(shot.whole), "ms", shot.whole.size(), shot.way);
  figure("screenshot_encode_" + format + size, median(shot.encode), "ms", shot.encode.size(),
         std::string(probe.encode_path()) + " kernels");
  figure("screenshot_write_" + format + size, median(shot.write), "ms", shot.write.size(),
         std::to_string(shot.bytes) + " bytes, through a temporary file");
}

std::string mod_settings(const std::wstring& shots, const char* format) {
  return "[mod]\nformat = " + std::string(format) + "\noutput_dir = '" + narrow(shots) + "'\n";
}

// [SECTION] The run -----------------------------------------------------------------------
void run(GameWindow& window) {
  Harness harness;
  Options options;
  options.dll = exe_dir() + L"\\zelkor_better_pictavo.dll";
  if (!harness.load(options)) {
    fail("the mod DLL does not load: " + harness.error());
    return;
  }
  CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
  std::wstring shots = harness.host().game_path(L"shots");
  std::wstring stages = harness.host().game_path(L"stages");
  CreateDirectoryW(stages.c_str(), nullptr);
  std::wstring settings = harness.host().game_path(L"mods\\zelkor_better_pictavo.toml");
  write_text(settings, mod_settings(shots, "PNG"));
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  window.show();
  harness.frames(20);  // start-up, start hooks, the first feed task
  if (!game_in_foreground(window)) {
    fail("the game window is not in the foreground");
    return;
  }
  Probe probe{};
  if (!probe.load(harness)) {
    fail("the probe DLL does not load or lacks an export");
    return;
  }
  // The probe's saved line goes to a log file of its own, flushed like the mod's.
  std::wstring probe_log = harness.host().game_path(L"mods\\bench-probe.log");
  if (!probe.open_log(reinterpret_cast<const uint16_t*>(probe_log.c_str()))) {
    fail("the probe cannot open its log file");
    return;
  }
  if (!probe.game_is_foreground()) {
    fail("the probe does not see the game in the foreground");
    return;
  }

  // The harness's own share: the same call through a hook that only passes it on.
  bench_hook_target = harness.host().link()->game_handler;
  std::vector<double> pass;
  time_calls(&pass, HOOK_CALLS, [&](int i) {
    Host::call_hook_at(reinterpret_cast<void*>(&bench_hook_pass), regs_for_frame(u64(i)));
  });
  figure("harness_call pass-through", median(pass), "us", pass.size(),
         "inside hook_idle_call");
  report_idle("foreground", time_idle(harness, probe));
  time_key_reads(harness, probe);

  SharedStages shared;
  ShotFigures png = time_screenshots(harness, probe, stages, false, shared);
  write_text(settings, mod_settings(shots, "BMP"));
  if (!harness.reload()) {
    fail("the mod DLL does not load again: " + harness.error());
    return;
  }
  window.show();
  harness.frames(20);
  ShotFigures bmp = time_screenshots(harness, probe, stages, true, shared);
  report_screenshots(probe, false, png);
  report_screenshots(probe, true, bmp);
  if (!shared.capture.empty()) {
    std::string size = " " + resolution();
    figure("screenshot_capture" + size, median(shared.capture), "ms", shared.capture.size());
    figure("screenshot_other_steps" + size, median(shared.other), "ms", shared.other.size(),
           "folder, name, log line, sound, notice");
    figure("log_line", median(shared.log_line), "ms", shared.log_line.size(),
           "written and flushed");
  }

  OtherProcessWindow other;
  if (!other.start()) return;
  harness.frames(5);
  if (probe.game_is_foreground()) {
    fail("the probe sees the game in the foreground behind another program");
    return;
  }
  IdleRun background = time_idle(harness, probe);
  if (!reads_game_key_buffer(harness)) {
    fail("in the background the mod does not react to keys in the game's buffer");
    return;
  }
  report_idle("background", background);
  other.stop();
  back_to_foreground(window);
}

// Calls of a mod's bus entry function: from the harness into a mod (a command
// that answers its arguments), and from one mod into another (a command of
// the first that calls the second's entry function with kind 3, less the
// harness-to-mod call it is made inside).
void time_bus_calls() {
  Harness harness;
  Options options;
  options.dll = exe_dir() + L"\\zelkor_testmod.dll";
  options.more_mods.push_back(ModSpec{exe_dir() + L"\\zelkor_testmod_b.dll", ""});
  if (!harness.load(options)) {
    fail("the test mods do not load: " + harness.error());
    return;
  }
  harness.frames(3);
  std::string echo_args, call_args, reply;
  bus_encode_words({"int:7", "text:bench"}, echo_args);
  bus_encode_words({"text:zelkor-testmod-b", "int:3", "text:ping"}, call_args);
  std::vector<double> direct, across;
  i32 bad = 0;
  time_calls(nullptr, HOOK_WARM_UP_CALLS, [&](int) { bad |= bus_call("zelkor-testmod", 1, "echo", echo_args, reply); });
  for (int round = 0; round < ROUNDS; ++round) {
    time_calls(&direct, PER_ROUND, [&](int) { bad |= bus_call("zelkor-testmod", 1, "echo", echo_args, reply); });
    time_calls(&across, PER_ROUND, [&](int) { bad |= bus_call("zelkor-testmod", 1, "call", call_args, reply); });
    harness.frame();  // mod b takes its queue
  }
  if (bad) {
    fail("a bus entry call did not answer 0");
    return;
  }
  double to_mod = median(direct), mod_to_mod = median(across) - to_mod;
  figure("bus_entry_call harness_to_mod", to_mod, "us", direct.size(), "a command answering its arguments");
  figure("bus_entry_call mod_to_mod", mod_to_mod > 0 ? mod_to_mod : 0, "us", across.size(),
         "kind 3 from one mod's command into another mod");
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
  if (open_full_screen_window(window)) run(window);
  window.close();
  time_bus_calls();
  release_test_keys();
  std::printf("wine_bench: done (%s)\n", g_failures ? "failed" : "all figures measured");
  return g_failures ? 1 : 0;
}
