#include "zelkor/runtime/framework_settings.h"

#include "zelkor-rt/config.h"
#include "zelkor-rt/keys.h"

namespace zelkor {

namespace {

constexpr Str KNOWN_SECTIONS[] = {"zelkor", "keys", "mod", "speech"};

Opt<u64> integer_in(Str value, u64 low, u64 high) {
  Opt<u64> n = parse_integer(value);
  if (!n || *n < low || *n > high) return none;
  return n;
}

Opt<f64> number_in(Str value, f64 low, f64 high) {
  Opt<f64> n = parse_number(value);
  if (!n || !(*n >= low && *n <= high)) return none;
  return n;
}

void read_zelkor(const Config& settings, FrameworkSettings& out, Vec<String>& problems) {
  for (const SectionEntry& e : section_entries(settings, "zelkor")) {
    Str key = e.name;
    Str value = e.value;
    bool bad = false;
    if (key == "enabled" || key == "log_file" || key == "update" || key == "profile_actions" ||
        key == "pad_menu") {
      Opt<bool> b = parse_bool(value);
      if (!b) {
        bad = true;
      } else if (key == "enabled") {
        out.enabled = *b;
      } else if (key == "log_file") {
        out.log_file = *b;
      } else if (key == "update") {
        out.update = *b;
      } else if (key == "profile_actions") {
        out.profile_actions = *b;
      } else {
        out.pad_menu = *b;
      }
    } else if (key == "model_wait_ms") {
      Opt<u64> n = integer_in(value, 0, 60000);
      if (n) out.model_wait_ms = *n; else bad = true;
    } else if (key == "pad_menu_hold_ms") {
      Opt<u64> n = integer_in(value, 0, 5000);
      if (n) out.pad_menu_hold_ms = *n; else bad = true;
    } else if (key == "profile_ms") {
      Opt<u64> n = parse_integer(value);
      if (n) out.profile_ms = *n; else bad = true;
    } else if (key == "pad_menu_chord") {
      ChordResult chord = parse_pad_chord(value);
      if (chord.ok) {
        out.pad_menu_chord = chord.mask;
      } else {
        problems.push(cat("bad value for `zelkor.pad_menu_chord`: ", value, " (",
                          chord.error_text(), ")"));
      }
    } else if (key == "game_language") {
      Str code = value.trim();
      if (code.empty() || code.eq_ignore_case("auto")) {
        out.game_language.reset();
      } else {
        out.game_language = String(code);
      }
    } else if (key == "language") {
      out.language = String(value);
    } else if (key == "runtime") {
      // accepted, not used
    } else {
      problems.push(cat("unknown setting `zelkor.", key, "`"));
    }
    if (bad) problems.push(cat("bad value for `zelkor.", key, "`: ", value));
  }
}

// Only the part of a section name before the first dot counts, and each
// unknown name is reported once, in the order first met.
void check_sections(const Config& settings, Vec<String>& problems) {
  Vec<String> reported;
  for (const ConfigEntry& entry : settings.entries) {
    Str key = entry.key;
    usize dot = key.find('.');
    Str section = dot == NPOS ? key : key.prefix(dot);
    bool known = false;
    for (Str k : KNOWN_SECTIONS) known = known || section == k;
    if (known || reported.any([section](const String& s) { return s == section; })) continue;
    reported.push(String(section));
    problems.push(cat("unknown section `[", section,
                      "]` (known: [zelkor], [keys], [mod], [speech])"));
  }
}

void read_speech(const Config& settings, SpeechSettings& out, Vec<String>& problems) {
  for (const SectionEntry& e : section_entries(settings, "speech")) {
    Str key = e.name;
    Str value = e.value;
    bool bad = false;
    if (key == "enabled" || key == "ambient") {
      Opt<bool> b = parse_bool(value);
      if (!b) bad = true;
      else if (key == "enabled") out.enabled = *b;
      else out.ambient = *b;
    } else if (key == "mode") {
      String mode = to_lower_ascii(value.trim());
      if (mode == "auto") out.mode = SpeechMode::Auto;
      else if (mode == "bubble" || mode == "bubbles") out.mode = SpeechMode::Bubble;
      else if (mode == "subtitle" || mode == "subtitles") out.mode = SpeechMode::Subtitle;
      else bad = true;
    } else if (key == "size" || key == "secs" || key == "distance") {
      f64 low = key == "size" ? 0.5 : key == "secs" ? 0.0 : 2.0;
      f64 high = key == "size" ? 2.0 : key == "secs" ? 30.0 : 100.0;
      Opt<f64> n = number_in(value, low, high);
      if (!n) bad = true;
      else if (key == "size") out.size = *n;
      else if (key == "secs") out.secs = *n;
      else out.distance = *n;
    } else {
      problems.push(cat("unknown setting `speech.", key, "`"));
    }
    if (bad) problems.push(cat("bad value for `speech.", key, "`: ", value));
  }
}

}  // namespace

Opt<f64> parse_number(Str text) {
  text = text.trim();
  usize i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  f64 value = 0;
  usize digits = 0;
  while (i < text.size() && is_ascii_digit(text[i])) {
    value = value * 10 + f64(text[i++] - '0');
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    f64 scale = 0.1;
    while (i < text.size() && is_ascii_digit(text[i])) {
      value += f64(text[i++] - '0') * scale;
      scale /= 10;
      ++digits;
    }
  }
  if (digits == 0) return none;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    u32 exponent = 0;
    usize exponent_digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) {
      if (exponent < 1000) exponent = exponent * 10 + u32(text[i] - '0');
      ++i;
      ++exponent_digits;
    }
    if (exponent_digits == 0) return none;
    for (u32 k = 0; k < exponent && value != 0; ++k) {
      value = negative_exponent ? value / 10 : value * 10;
      if (value > 1e300) return none;
    }
  }
  if (i != text.size()) return none;
  return negative ? -value : value;
}

void read_framework_settings(const Config& settings, FrameworkSettings& out,
                             Vec<String>& problems) {
  read_zelkor(settings, out, problems);
  check_sections(settings, problems);
  read_speech(settings, out.speech, problems);
}

}  // namespace zelkor
