// The framework's own settings: the [zelkor] and [speech] keys of the merged
// embedded text and "zelkor.toml", with their types, ranges and defaults, and
// the check of section names. Problems never stop anything: each becomes one
// text of the start-up problems list and the key keeps its default.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor/problem_list.h"
#include "zelkor/speech/speech_settings.h"

namespace zelkor {

struct Config;

struct FrameworkSettings {
  bool enabled = true;           // false stops the start-up
  bool log_file = true;          // false writes no log file
  u64 model_wait_ms = 5000;      // 0 to 60000: retries of a streaming model
  bool update = true;            // validated and kept; nothing depends on it
  u64 profile_ms = 0;            // timing report period; 0 = none
  bool profile_actions = false;  // record timing samples
  bool pad_menu = true;
  u64 pad_menu_hold_ms = 600;    // 0 to 5000
  u16 pad_menu_chord = 0x0022;   // View + DPadDown
  Opt<String> game_language;     // none when empty or "auto"
  Opt<String> language;          // the framework language's setting
  SpeechSettings speech;
};

// [SECTION] The table of keys
// One row per key of [zelkor] and [speech]: the reader goes by it, and the
// player's guide is generated from it (kind, range, default, meaning).
enum class SettingKind : u8 {
  Flag,     // true or false
  Integer,  // unsigned decimal within [low, high] (high < 0: no upper bound)
  Number,   // decimal number within [low, high]
  Chord,    // a controller chord
  Choice,   // one of `choices` ("a|b|c"), compared after lower-casing
  Text,     // any text
  Ignored,  // accepted without a message, not used
};

struct SettingValue {
  bool flag = false;
  u64 integer = 0;
  f64 number = 0;
  u16 chord = 0;
  Str text;  // trimmed (lower-cased for a Choice)
};

struct FrameworkSettings;

struct FrameworkKey {
  const char* section;       // "zelkor" or "speech"
  const char* name;
  SettingKind kind;
  f64 low, high;             // Integer and Number
  const char* choices;       // Choice: the accepted words, "|" between
  const char* default_text;  // as written in zelkor.toml ("" for none)
  const char* what;          // what it does, for the player's guide; null: not for players
  void (*store)(FrameworkSettings& out, const SettingValue& value);
};

// Every row, [zelkor] first, in the order the guide lists them. Constant data.
extern const FrameworkKey FRAMEWORK_KEYS[];
extern const usize FRAMEWORK_KEY_COUNT;

// Reads [zelkor], then checks section names, then reads [speech], adding
// problem texts in that order, each with the source of its entry.
void read_framework_settings(const Config& settings, FrameworkSettings& out,
                             ProblemList& problems);

// A decimal number: optional sign, digits with an optional fraction, and an
// optional exponent, read to the nearest double. Absent when malformed.
Opt<f64> parse_number(Str text);

}  // namespace zelkor
