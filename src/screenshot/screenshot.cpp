#include "src/encode/screenshot.h"

#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "src/platform/capture.h"
#include "src/platform/paths.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {
namespace {

constexpr const char* OLD_MOD_MESSAGE =
    "Screenshots: remove the old Screenshot Mod first (it still takes them).";

void report_screenshot_failure(const ModState& state, Str reason) {
  log_line(cat("photo-screenshot: screenshot failed: ", reason));
  if (state.settings.shutter_sound) play_ui_sound(UiSound::Error);
  if (state.settings.toast_notifications) show_toast(cat("Screenshot failed: ", reason, "."));
}

// The front-end sound player is a profile place: checked once per load.
ZK_PER_LOAD GameGuard g_sound_guard;
constexpr const game::GuardedFunction* SOUND_PLAYER[] = {
    &game::SOUND_SET_FOR_HASH, &game::SOUND_IN_SET, &game::SOUND_PLAY_FRONTEND};

ScreenshotCapture g_capture_for_tests = nullptr;

void append_capped(String& out, u32 value, u32 digits, u32 cap) {
  append_u64_padded(out, value < cap ? value : cap, digits);
}

}  // namespace

String expand_env_path(Str text) {
  Str source = text.trim().empty() ? Str(DEFAULT_OUTPUT_DIR) : text;
  String out;
  usize i = 0;
  while (i < source.size()) {
    char c = source[i];
    if (c != '%') {
      out.push(c);
      ++i;
      continue;
    }
    usize close = source.find('%', i + 1);
    if (close == NPOS) {
      out.push('%');
      ++i;
      continue;
    }
    Str name = source.slice(i + 1, close - i - 1);
    Opt<String> value;
    if (!name.empty()) value = env_var(name);
    if (value) {
      out.append(*value);
    } else {
      out.append(source.slice(i, close - i + 1));
    }
    i = close + 1;
  }
  return normalize_path(out);
}

LocalTime local_time() {
  LocalTime time;
  mem_set(&time, 0, sizeof(time));
  if (const ClockFunctions* clock = clock_functions()) clock->GetLocalTime(&time);
  return time;
}

String screenshot_file_name(Str prefix, const LocalTime& time, u32 counter, ImageFormat format) {
  String name = sanitize_prefix(prefix);
  append_u64_padded(name, time.year, 4);
  append_capped(name, time.month, 2, 99);
  append_capped(name, time.day, 2, 99);
  name.push('_');
  append_capped(name, time.hour, 2, 99);
  append_capped(name, time.minute, 2, 99);
  append_capped(name, time.second, 2, 99);
  name.push('_');
  append_capped(name, counter, 3, 999);
  name.push('.');
  name.append(image_format_name(format));
  return name;
}

Opt<String> free_screenshot_path(Str folder, Str prefix, const LocalTime& time,
                                 ImageFormat format) {
  for (u32 counter = 1; counter <= 999; ++counter) {
    String path = join_path(folder, screenshot_file_name(prefix, time, counter, format));
    if (!path_exists(Str(normalize_path(path)))) return path;
  }
  return none;
}

void play_ui_sound(UiSound sound) {
  if (!game_guard_check(g_sound_guard, "front-end sounds", SOUND_PLAYER)) return;
  auto set_for_hash =
      reinterpret_cast<game::SoundSetForHashFn>(guarded_address(game::SOUND_SET_FOR_HASH));
  auto sound_in_set = reinterpret_cast<game::SoundInSetFn>(guarded_address(game::SOUND_IN_SET));
  auto play = reinterpret_cast<game::SoundPlayFrontendFn>(guarded_address(game::SOUND_PLAY_FRONTEND));
  // Sets and sounds are opaque game objects handed straight back to the
  // game; null means there is no such set or sound.
  void* set = set_for_hash(game::FRONTEND_SOUND_SET);
  if (!set) return;
  void* found = sound_in_set(set, sound == UiSound::Success ? game::FRONTEND_SOUND_SUCCESS
                                                             : game::FRONTEND_SOUND_ERROR);
  if (!found) return;
  play(found);
}

void show_toast(Str text) { notice_show(text); }

void set_screenshot_capture_for_tests(ScreenshotCapture capture) { g_capture_for_tests = capture; }

void take_screenshot_action(ModState& state) {
  const ModSettings& settings = state.settings;
  if (state.old_screenshot_mod) {
    show_toast(OLD_MOD_MESSAGE);
    return;
  }
  String folder = expand_env_path(settings.output_dir);
  if (!create_folders(folder)) {
    report_screenshot_failure(state, "could not create the destination folder");
    return;
  }
  Opt<CapturedImage> image = g_capture_for_tests ? g_capture_for_tests() : capture_game_window();
  if (!image) {
    report_screenshot_failure(state,
                              "the game window can't be captured (minimized or exclusive fullscreen)");
    return;
  }
  Opt<Vec<u8>> bytes =
      settings.format == ImageFormat::Bmp ? encode_bmp(*image) : encode_png(*image);
  if (!bytes) {
    report_screenshot_failure(state, "image encoding error");
    return;
  }
  LocalTime time = local_time();
  Opt<String> path = free_screenshot_path(folder, settings.prefix, time, settings.format);
  if (!path) {
    report_screenshot_failure(state, "too many screenshots this second");
    return;
  }
  if (!write_file_atomic(Str(*path), bytes->data(), bytes->size())) {
    report_screenshot_failure(state, "could not write the file");
    return;
  }

  if (state.saved_count < U32_MAX) ++state.saved_count;
  Str full(*path);
  usize slash = full.rfind('\\');
  Str file = slash == NPOS ? full : full.slice(slash + 1);
  state.last_screenshot.exists = true;
  state.last_screenshot.file = file;
  state.last_screenshot.width = image->width;
  state.last_screenshot.height = image->height;

  String size_text;
  append_u64(size_text, image->width);
  size_text.push('x');
  append_u64(size_text, image->height);
  String line = cat("photo-screenshot: saved ", full, " (", size_text, ", ");
  append_u64(line, bytes->size());
  line.append(" bytes)");
  log_line(line);
  if (settings.shutter_sound) play_ui_sound(UiSound::Success);
  if (settings.toast_notifications) show_toast(cat("Screenshot saved: ", file, " (", size_text, ")"));
}

}  // namespace zelkor
