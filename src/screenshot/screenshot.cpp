/*
 * Turns one press into an image file: it makes the folder, captures the window, encodes the
 * pixels, finds a free name and writes the bytes, in that order. A step that fails reports its
 * reason and ends the action, so the record changes only once a file is written. The capture is
 * reached through a per-load function pointer that starts as the default one and can be replaced.
 */
#include "src/screenshot/screenshot.h"

#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "src/mod_log.h"
#include "src/screenshot/paths.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/engine/sound.h"

namespace zelkor {
namespace {

constexpr const char* OLD_MOD_MESSAGE =
    "Screenshots: remove the old Screenshot Mod first (it still takes them).";

// The log line is written whatever the options say; the sound and the notice each have their own
// switch. `reason` is a phrase without a full stop, since the notice adds one.
void report_screenshot_failure(const ScreenshotOptions& options, Str reason) {
  MOD_LOG.line("screenshot failed: ", reason);
  if (options.shutter_sound) play_frontend_sound(FrontendSound::Error);
  if (options.toast_notifications) show_toast(cat("Screenshot failed: ", reason, "."));
}

// Zero at the start of a load: the defaults are put in place when first asked for.
ZK_PER_LOAD ScreenshotSeams g_screenshot_seams;
ZK_PER_LOAD bool g_screenshot_seams_set;

}  // namespace

ScreenshotSeams default_screenshot_seams() { return ScreenshotSeams{capture_game_window}; }

ScreenshotSeams& screenshot_seams() {
  // The defaults go in once per load, so a pointer assigned through the returned reference
  // survives later calls.
  if (!g_screenshot_seams_set) {
    g_screenshot_seams = default_screenshot_seams();
    g_screenshot_seams_set = true;
  }
  return g_screenshot_seams;
}

void show_toast(Str text) { notice_show(text); }

void take_screenshot_action(const ScreenshotOptions& options, ScreenshotRecord& record) {
  // Shown even with toast_notifications off, and before a folder is created.
  if (options.old_mod_installed) {
    show_toast(OLD_MOD_MESSAGE);
    return;
  }
  String folder = expand_env_path(options.output_dir);
  if (!create_folders(folder)) {
    report_screenshot_failure(options, "could not create the destination folder");
    return;
  }
  Opt<CapturedImage> image = screenshot_seams().capture();
  if (!image) {
    report_screenshot_failure(options,
                              "the game window can't be captured (minimized or exclusive fullscreen)");
    return;
  }
  Opt<Vec<u8>> bytes =
      options.format == ImageFormat::Bmp ? encode_bmp(*image) : encode_png(*image);
  if (!bytes) {
    report_screenshot_failure(options, "image encoding error");
    return;
  }
  // Read after the capture and the encoding, so the name carries the time of saving.
  LocalTime time = local_time();
  Opt<String> path = free_screenshot_path(folder, options.prefix, time, options.format);
  if (!path) {
    report_screenshot_failure(options, "too many screenshots this second");
    return;
  }
  if (!write_file_atomic(Str(*path), bytes->data(), bytes->size())) {
    report_screenshot_failure(options, "could not write the file");
    return;
  }

  if (record.saved_count < U32_MAX) ++record.saved_count;
  Str full(*path);
  usize slash = full.rfind('\\');
  Str file = slash == NPOS ? full : full.slice(slash + 1);
  record.last.exists = true;
  record.last.file = file;
  record.last.width = image->width;
  record.last.height = image->height;
  // A row is width times 4 bytes, so 1920 pixels give 7680; widening to i64 first keeps the
  // product from wrapping at 32 bits.
  record.last.picture = picture_of(
      PixelsView{image->pixels.data(), image->width, image->height, i64(image->width) * 4, PixelOrder::Bgrx});

  String size_text;
  append_u64(size_text, image->width);
  size_text.push('x');
  append_u64(size_text, image->height);
  String line = MOD_LOG.text("saved ", full, " (", size_text, ", ");
  append_u64(line, bytes->size());
  line.append(" bytes)");
  log_line(line);
  if (options.shutter_sound) play_frontend_sound(FrontendSound::Success);
  if (options.toast_notifications)
    show_toast(cat("Screenshot saved: ", file, " (", size_text, ")"));
}

}  // namespace zelkor
