// Where a screenshot goes and what its file is called: the file formats, the
// default folder and prefix, the folder's environment expansion, the local
// time and the {prefix}{date}_{time}_{counter}.{ext} names.
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

enum class ImageFormat : u8 { Png, Bmp };
Str image_format_name(ImageFormat format);  // "png" / "bmp"

constexpr const char* DEFAULT_OUTPUT_DIR = "%USERPROFILE%\\Pictures\\GTA_Screenshots";
constexpr const char* DEFAULT_PREFIX = "GTA6_";

// The trimmed text without control characters and the nine characters
// " * / : < > ? \ |, stopping once 32 bytes or more are kept; "GTA6_" when
// nothing is left.
String sanitize_prefix(Str text);

// %NAME% replaced by the environment variable when it is set (left as
// written otherwise); empty text means the default folder; normalised.
String expand_env_path(Str text);

// Local time as GetLocalTime gives it (a SYSTEMTIME); all zero when it
// cannot be found.
struct LocalTime {
  u16 year, month, day_of_week, day, hour, minute, second, milliseconds;
};
ZK_CHECK_SIZE(LocalTime, 16);
LocalTime local_time();

// {prefix}{yyyy}{mm}{dd}_{hh}{mm}{ss}_{nnn}.{ext} with the prefix sanitised.
String screenshot_file_name(Str prefix, const LocalTime& time, u32 counter, ImageFormat format);
// The first of counters 1..999 whose path in `folder` does not exist yet.
Opt<String> free_screenshot_path(Str folder, Str prefix, const LocalTime& time, ImageFormat format);

}  // namespace zelkor
