// The screenshot action: the game window saved as a PNG or BMP file in the
// destination folder under {prefix}{date}_{time}_{counter}.{ext}, told to
// the player with a sound and an on-screen notice. Also the helpers other
// features share: the folder expansion, the UI sounds and the toast.
#pragma once

#include "src/lib/mod_state.h"
#include "src/platform/capture.h"

namespace zelkor {

// Everything is reported through the log, the sound and the notice.
void take_screenshot_action(ModState& state);

// %NAME% replaced by the environment variable when it is set (left as
// written otherwise); empty text means the default folder; normalised.
String expand_env_path(Str text);

// Local time as GetLocalTime gives it; all zero when it cannot be found.
struct LocalTime {
  u16 year, month, day_of_week, day, hour, minute, second, milliseconds;
};
static_assert(sizeof(LocalTime) == 16, "SYSTEMTIME is 16 bytes");
LocalTime local_time();

// {prefix}{yyyy}{mm}{dd}_{hh}{mm}{ss}_{nnn}.{ext} with the prefix sanitised.
String screenshot_file_name(Str prefix, const LocalTime& time, u32 counter, ImageFormat format);
// The first of counters 1..999 whose path in `folder` does not exist yet.
Opt<String> free_screenshot_path(Str folder, Str prefix, const LocalTime& time, ImageFormat format);

enum class UiSound : u8 { Success, Error };
// The game's front-end success or error sound; silently nothing when any
// piece is missing or the sound player does not match this game build.
void play_ui_sound(UiSound sound);
// The on-screen notice (cut to 250 bytes there).
void show_toast(Str text);


// Replaces the action's capture of the game window (tests: pictures no
// window gives, such as ones the encoders refuse); null: the real capture.
using ScreenshotCapture = Opt<CapturedImage> (*)();
void set_screenshot_capture_for_tests(ScreenshotCapture capture);

}  // namespace zelkor
