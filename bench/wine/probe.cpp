// The framework and the mod's code, plus exports that let wine_bench.exe
// time one layer at a time inside the harness's host: the keyboard snapshot,
// the pad read and the three stages of a screenshot. Its hook runs the mod's
// own declaration (as a second mod), so that the bench can time idle hook
// calls side by side with the tick reading every key, reading the keys in
// use as it did before it shared one answer of whether the game is in front
// (each reader asking for itself, every XInput slot read every frame), and
// as it reads them now.
#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "src/mod/mod_start.h"
#include "src/mod_log.h"
#include "src/screenshot/capture.h"
#include "src/screenshot/paths.h"
#include "src/screenshot/screenshot.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/engine/sound.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/pad/pad.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/win32.h"
#include "zelkor/mod.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;

namespace {

const ModDefinition PROBE_MOD = {{"bench-probe", "0.0.0", "bench", "the mod's actions"}, 1, declare_mod};

// The last capture and the last encoded file, kept between calls so that
// each stage is timed on its own. Plain pointers: no global may need a
// constructor in this DLL.
CapturedImage* g_image = nullptr;
Vec<u8>* g_bytes = nullptr;

// The probe's own runtime, kept when its hook starts it.
Runtime* g_runtime = nullptr;

Runtime* start_and_keep(StartMode mode, u32 thread_id) {
  g_runtime = runtime_start(mode, thread_id);
  return g_runtime;
}

// The tick's input as it was read before one answer of whether the game is
// in front was shared: the keyboard and the pad reader each ask Windows, and
// every XInput slot is asked on every read, the empty ones too.
bool in_front_unused() { return false; }
void read_keys_before(const KeySet& wanted, bool, KeySnapshot& keys) { keys = snapshot(wanted); }
void read_pad_before(const KeySnapshot* keyboard, bool, u64 now_ms, PadSnapshot& pad) {
  xinput_ask_every_slot();
  pad = keyboard ? read_pad(keyboard->keys, now_ms) : read_pad(now_ms);
}

}  // namespace

const ModDefinition& zelkor::zelkor_mod_definition() { return PROBE_MOD; }

extern "C" {

// The link pointer is normally stored by the first entry call; the probe's
// calls need it without starting a runtime.
void probe_attach() {
  host_store_link(&ZELKOR_LINK);
  entry_seams().start = start_and_keep;
}

i32 probe_game_is_foreground() { return game_is_foreground(); }

// One snapshot; the number of keys it shows down (so the call is not idle
// work the compiler may drop).
u32 probe_snapshot() {
  KeySnapshot keys = snapshot();
  u32 down = 0;
  for (u8 b : keys.keys) down += b >> 7;
  return down;
}

// The tick reads every key (on) or only the keys in use (off).
void probe_read_every_key(i32 on) { set_read_every_key(on != 0); }

// The tick reads its input as it did before (on) or as it does now (off);
// 0 while the probe's runtime has not started.
i32 probe_input_as_before(i32 on) {
  if (!g_runtime) return 0;
  g_runtime->seams.input =
      on ? InputSeams{in_front_unused, read_keys_before, read_pad_before} : default_input_seams();
  return 1;
}

// One pad read (no keyboard word), every XInput slot asked (before != 0) or
// the empty ones a second apart; the merged buttons, with bit 16 set when
// some source is present.
u32 probe_read_pad(i32 before) {
  if (before) xinput_ask_every_slot();
  PadSnapshot pad = read_pad(clock_ms());
  bool present = pad.main.present || pad.xinput.present;
  return pad.merged_buttons() | (present ? 0x10000u : 0u);
}

// Captures the foreground window; its width * 65536 + height, 0 on failure.
u64 probe_capture() {
  Opt<CapturedImage> image = capture_game_window();
  if (!image) return 0;
  if (!g_image) g_image = alloc_object<CapturedImage>();
  *g_image = std::move(*image);
  return u64(g_image->width) << 16 | g_image->height;
}

// Encodes the last capture (bmp != 0: BMP, else PNG); the file size, 0 on
// failure.
u64 probe_encode(i32 bmp) {
  if (!g_image) return 0;
  Opt<Vec<u8>> bytes = bmp ? encode_bmp(*g_image) : encode_png(*g_image);
  if (!bytes) return 0;
  if (!g_bytes) g_bytes = alloc_object<Vec<u8>>();
  *g_bytes = std::move(*bytes);
  return g_bytes->size();
}

const char* probe_encode_path() { return encode_path_name(encode_path_best()); }

// Writes the last encoded file to `path` (UTF-8) the way a screenshot is
// written.
i32 probe_write(const char* path) {
  if (!g_bytes) return 0;
  return write_file_atomic(Str(path), g_bytes->data(), g_bytes->size()).is_ok();
}

// A log file like the mod's (`path` UTF-16, NUL-terminated): every line is
// written and flushed at once.
i32 probe_open_log(const u16* path) { return log_open(path); }

void probe_log_line(const char* text) { log_line(Str(text)); }

// The steps of a screenshot besides the capture, the encoding and the write:
// the folder, the local time, the free name, the saved line in the log, the
// sound and the notice. 1 when every step could run.
i32 probe_screenshot_rest(const char* folder) {
  if (!create_folders(Str(folder))) return 0;
  LocalTime time = local_time();
  Opt<String> path = free_screenshot_path(Str(folder), "GTA6_", time, ImageFormat::Png);
  if (!path) return 0;
  MOD_LOG.line("saved ", Str(*path), " (1920x1080, 6222418 bytes)");
  play_frontend_sound(FrontendSound::Success);
  show_toast("Screenshot saved: GTA6_20250314_213045_001.png (1920x1080)");
  return 1;
}

// Frees what the probe keeps.
void probe_release() {
  if (g_image) free_object(g_image);
  if (g_bytes) free_object(g_bytes);
  g_image = nullptr;
  g_bytes = nullptr;
}

}  // extern "C"
