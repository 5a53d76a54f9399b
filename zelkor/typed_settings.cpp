#include "zelkor/typed_settings.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/keys.h"
#include "zelkor/mod.h"

namespace zelkor {

namespace {

constexpr usize SAVED_SETTINGS_LIMIT = 65536;  // as the start-up reads the file

// Appends `{section}.{rest}` for every `{section}.{mod id}.{rest}` of the source.
void lift_section(Config& source, Str section, Str mod_id) {
  String own = to_lower_ascii(cat(section, ".", mod_id, "."));
  usize count = source.entries.size();  // the copies appended below are not looked at
  for (usize i = 0; i < count; ++i) {
    Str key = source.entries[i].key;
    if (!key.starts_with(own.view()) || key.size() == own.size()) continue;
    String lifted = cat(section, ".", key.slice(own.size()));
    String value = source.entries[i].value;
    config_set(source, lifted, value, source.entries[i].origin);  // the copy's source is the same
  }
}

// What save_mod_setting writes, whole: config_to_text's text.
bool saved_settings_whole(Str text) {
  return !text.empty() && text.size() <= SAVED_SETTINGS_LIMIT && utf8_valid(text) &&
         text.ends_with("\n") && parse_config(text).errors.empty();
}

}  // namespace

SavedSettingsText read_saved_settings(Str mod_id) {
  WString path = mod_file_path(mod_id, MOD_SETTINGS_FILE);
  SavedSettingsText saved;
  Result<String> bytes = read_file(path, SAVED_SETTINGS_LIMIT);
  if (bytes) saved.text = static_cast<String&&>(*bytes);
  else saved.held = path_exists(path);
  // Over a file that holds bytes only a copy that begins with all of them is
  // taken (nothing the file holds is lost); a held file stays as it is.
  Opt<String> kept;
  if (!saved.text || saved.text->empty()) {
    kept = restore_from_temporary(path, SAVED_SETTINGS_LIMIT, saved_settings_whole, !saved.held);
  } else if (!saved_settings_whole(*saved.text)) {
    kept = restore_cut_from_temporary(path, *saved.text, SAVED_SETTINGS_LIMIT, saved_settings_whole);
  }
  if (kept) saved.text = static_cast<String&&>(*kept);
  return saved;
}

void lift_own_sections(Config& source, Str mod_id) {
  lift_section(source, "mod", mod_id);
  lift_section(source, "keys", mod_id);
}

Opt<bool> setting_as_bool(Str text) { return parse_bool(text); }

Opt<i64> setting_as_int(Str text, i64 low, i64 high) {
  Str t = text.trim();
  bool negative = t.starts_with("-");
  if (negative) t = t.slice(1);
  Opt<u64> magnitude = parse_integer(t);
  if (!magnitude) return none;
  // The most negative number's magnitude is one more than the largest.
  const u64 limit = negative ? u64(1) << 63 : (u64(1) << 63) - 1;
  if (*magnitude > limit) return none;
  i64 value = negative ? i64(0 - *magnitude) : i64(*magnitude);
  if (value < low || value > high) return none;
  return value;
}

Opt<f64> setting_as_number(Str text, f64 low, f64 high) {
  Opt<f64> n = parse_setting_number(text.trim());
  if (!n || !(*n >= low && *n <= high)) return none;
  return n;
}

Status save_mod_setting(Str mod_id, Str key, Str value) {
  WString path = mod_file_path(mod_id, MOD_SETTINGS_FILE);
  Config saved;
  SavedSettingsText file = read_saved_settings(mod_id);
  if (file.held) {
    // Another program holds it: what this copy would write lacks its lines.
    return Error::io(cat("can't read mods\\", mod_id, "\\", MOD_SETTINGS_FILE, "; it is left as it is"));
  }
  if (file.text) saved = parse_config(utf8_lossy(*file.text));
  lift_own_sections(saved, mod_id);
  config_set(saved, cat("mod.", key), value);
  // Only the mod's [mod] and [keys] are read from this file.
  Config kept;
  for (const ConfigEntry& entry : saved.entries)
    if (entry.key.view().starts_with("mod.") || entry.key.view().starts_with("keys."))
      config_set(kept, entry.key, entry.value);
  String text = config_to_text(kept);

  WString mods = game_folder();
  append_utf16(mods, "mods");
  mods.push(0);
  WString folder = game_folder();
  append_utf16(folder, cat("mods\\", mod_id));
  folder.push(0);
  if (!create_folder(mods) || !create_folder(folder)) return Error::io("can't create the mod's folder");
  return write_file_atomic(path, text);
}

// [SECTION] The Registrar's typed calls

bool Registrar::setting_bool(Str key, bool fallback) {
  Opt<String> text = setting(key);
  if (!text) return fallback;
  Opt<bool> value = setting_as_bool(*text);
  if (value) return *value;
  bad_setting(key, *text);
  return fallback;
}

i64 Registrar::setting_int(Str key, i64 fallback, i64 low, i64 high) {
  Opt<String> text = setting(key);
  if (!text) return fallback;
  Opt<i64> value = setting_as_int(*text, low, high);
  if (value) return *value;
  bad_setting(key, *text);
  return fallback;
}

f64 Registrar::setting_number(Str key, f64 fallback, f64 low, f64 high) {
  Opt<String> text = setting(key);
  if (!text) return fallback;
  Opt<f64> value = setting_as_number(*text, low, high);
  if (value) return *value;
  bad_setting(key, *text);
  return fallback;
}

String Registrar::setting_text(Str key, Str fallback) {
  Opt<String> text = setting(key);
  return text ? static_cast<String&&>(*text) : String(fallback);
}

Vec<Hotkey> Registrar::setting_keys(Str name, Str fallback) {
  BindingsResult defaults = parse_key_bindings(fallback);
  ZK_CHECK(defaults.ok, "the default of a key binding setting does not parse");
  Opt<String> text = binding(name);
  if (!text) return static_cast<Vec<Hotkey>&&>(defaults.hotkeys);
  BindingsResult parsed = parse_key_bindings(*text);
  if (parsed.ok) return static_cast<Vec<Hotkey>&&>(parsed.hotkeys);
  add_problem(cat("`keys.", name, "` = ", *text, ": ", parsed.error_text(), "; keeping the default"));
  return static_cast<Vec<Hotkey>&&>(defaults.hotkeys);
}

void Registrar::bad_setting(Str key, Str value) {
  add_problem(cat("bad value for `mod.", mod_id(), ".", key, "`: ", value));
}

}  // namespace zelkor
