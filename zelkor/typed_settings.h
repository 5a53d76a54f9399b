// A mod's settings: its own sections, typed values and saving.
//
// The framework merges three sources, each winning over the one before: the
// loader's embedded text, "zelkor.toml", and the mod's saved file
// "mods\{mod id}\settings.toml" (its [mod] and [keys] only). Within each
// source a mod's own sections win over the shared ones: `[mod.{mod id}]`
// over `[mod]`, `[keys.{mod id}]` over `[keys]` (so `menu = "F7"` under
// `[keys.zelkor-counter]` binds that mod's menu only). Sections of other
// mods' ids are passed over.
//
// The Registrar's typed calls (zelkor/mod.h) read `mod.{key}` as a type with
// a default; a value that is not of the type, or out of its range, keeps the
// default and is logged as the framework logs its own:
//   config: bad value for `mod.{mod id}.{key}`: {value}
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

struct Config;

constexpr Str MOD_SETTINGS_FILE = "settings.toml";  // in "mods\{mod id}\"

// One source's own sections copied over its shared ones: every
// `mod.{mod id}.{key}` appended as `mod.{key}` and every `keys.{mod id}.{name}`
// as `keys.{name}`, after the source's other entries, so they win within it.
void lift_own_sections(Config& source, Str mod_id);

// The typed readings of one value; absent when it is not of the type or out
// of range (inclusive bounds).
Opt<bool> setting_as_bool(Str text);                      // true/yes/on/1, false/no/off/0
Opt<i64> setting_as_int(Str text, i64 low, i64 high);     // decimal or 0x, `_` between digits, a sign
Opt<f64> setting_as_number(Str text, f64 low, f64 high);  // a decimal number, with an exponent

// Sets `key = value` in [mod] of the mod's saved file (created, with its
// folder, when missing) and writes it whole: its [mod] and [keys] entries,
// the mod's own sections folded into them. The next start reads it back over
// "zelkor.toml". A file that is there but cannot be read is not written over.
Status save_mod_setting(Str mod_id, Str key, Str value);

// The saved file as a load reads it. Where it is missing or empty, or holds
// only the first part of what a save wrote, a whole copy a failed save left
// beside it (restore_from_temporary) takes its place.
struct SavedSettingsText {
  Opt<String> text;   // absent: no file and no copy
  bool held = false;  // there, but not to be opened (another program holds it)
};
SavedSettingsText read_saved_settings(Str mod_id);

}  // namespace zelkor
