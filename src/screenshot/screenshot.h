// The screenshot action: the game window saved as a PNG or BMP file in the
// destination folder under {prefix}{date}_{time}_{counter}.{ext}
// (screenshot_names.h), told to the player with the game's sound and an
// on-screen notice. It reads the options it is given and records what it
// saved; the mod's settings and state stay with the mod.
#pragma once

#include "src/screenshot/capture.h"
#include "src/screenshot/screenshot_names.h"
#include "zelkor/images/image_picture.h"

namespace zelkor {

// What one press asks for.
struct ScreenshotOptions {
  Str output_dir;                         // before environment expansion; empty: the default
  Str prefix = DEFAULT_PREFIX;            // sanitised on use
  ImageFormat format = ImageFormat::Png;
  bool shutter_sound = true;              // the game's success or error sound
  bool toast_notifications = true;        // the on-screen notice of the outcome
  bool old_mod_installed = false;         // the old Screenshot Mod still takes them
};

// The last screenshot written, shown by the mod's menu.
struct LastScreenshot {
  bool exists = false;
  String file;  // file name only
  u32 width = 0;
  u32 height = 0;
  ImagePicture picture;  // reduced for the image overlay: the menu shows it
};

// The screenshots of this load of the library.
struct ScreenshotRecord {
  u32 saved_count = 0;  // files saved, saturating
  LastScreenshot last;
};

// Saves one screenshot and, when it is written, counts it in `record`.
// Everything is reported through the log, the sound and the notice; while
// the old mod is installed only its message is shown.
void take_screenshot_action(const ScreenshotOptions& options, ScreenshotRecord& record);

// The on-screen notice (cut to 250 bytes there).
void show_toast(Str text);

// What the action asks of the world: the picture of the game window. Tests
// put pictures no window gives in its place (such as ones the encoders
// refuse). The action reaches them through screenshot_seams(), which holds
// the defaults at the start of every load.
struct ScreenshotSeams {
  Opt<CapturedImage> (*capture)();
};
ScreenshotSeams default_screenshot_seams();
ScreenshotSeams& screenshot_seams();

}  // namespace zelkor
