/*
 * Builds the path a screenshot is written to. The folder text has its %NAME% parts replaced and is
 * normalised; the file name joins the cleaned prefix, the local time and a counter, which is
 * raised until the path is free. The prefix is walked by whole UTF-8 sequences, so its length
 * limit does not split a character.
 */
#include "src/screenshot/screenshot_names.h"

#include "src/screenshot/paths.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {
namespace {

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte, so
// the walk always moves on).
usize sequence_length(u8 lead) {
  // Bytes from 0xF5 up miss this range and get 1 from the next line; 0x80 to 0xC1 fall through to
  // the last return.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

bool is_reserved_in_file_names(char c) {
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

void append_capped(String& out, u32 value, u32 digits, u32 cap) {
  append_u64_padded(out, value < cap ? value : cap, digits);
}

}  // namespace

Str image_format_name(ImageFormat format) { return format == ImageFormat::Bmp ? "bmp" : "png"; }

String sanitize_prefix(Str text) {
  Str rest = text.trim();
  String kept;
  usize i = 0;
  // The limit is tested before a piece is added, so 31 bytes plus a 4-byte sequence can end at 35.
  while (i < rest.size() && kept.size() < 32) {
    u8 lead = u8(rest[i]);
    usize n = sequence_length(lead);
    if (i + n > rest.size()) n = rest.size() - i;
    Str piece = rest.slice(i, n);
    i += n;
    if (n == 1) {
      if (lead <= 0x1F || lead == 0x7F || is_reserved_in_file_names(char(lead))) continue;
    } else if (n == 2 && lead == 0xC2 && u8(piece[1]) >= 0x80 && u8(piece[1]) <= 0x9F) {
      continue;  // U+0080..U+009F, the C1 controls
    }
    kept.append(piece);
  }
  if (kept.empty()) return String(DEFAULT_PREFIX);
  return kept;
}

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
    // Resumes past the closing percent sign, so an inserted value is not expanded again. With A
    // unset, %A%B% keeps %A%, then B, then a lone percent sign.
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

// The default prefix, an all-zero time, counter 7 and PNG give GTA6_00000000_000000_007.png.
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
  // Stops at 999 because the name caps the counter there: 1000 would repeat the name for 999.
  for (u32 counter = 1; counter <= 999; ++counter) {
    String path = join_path(folder, screenshot_file_name(prefix, time, counter, format));
    if (!path_exists(Str(normalize_path(path)))) return path;
  }
  return none;
}

}  // namespace zelkor
