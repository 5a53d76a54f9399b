#include "src/state/mod_settings.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/keys.h"

namespace zelkor {

// [SECTION] Record

Str clean_frame_mode_name(CleanFrameMode mode) {
  switch (mode) {
    case CleanFrameMode::DofOnly: return "DofOnly";
    case CleanFrameMode::VignetteOnly: return "VignetteOnly";
    case CleanFrameMode::Both: break;
  }
  return "Both";
}

// [SECTION] Reading values

namespace {

Opt<Str> lookup(const Config& config, Str name, bool mod_keys_only) {
  Opt<Str> value = config_get(config, cat("mod.", name));
  if (value || mod_keys_only) return value;
  return config_get(config, cat("settings.", name));
}

void read_flag(const Config& config, Str name, bool mod_keys_only, bool& flag) {
  Opt<Str> value = lookup(config, name, mod_keys_only);
  if (!value) return;
  Opt<bool> parsed = parse_bool(*value);
  if (parsed) flag = *parsed;
}

}  // namespace

Opt<Str> settings_value(const Config& config, Str name) { return lookup(config, name, false); }

void apply_mod_settings(const Config& config, ModSettings& settings, bool mod_keys_only) {
  for (const ModKey& key : MOD_KEYS)
    if (key.flag) read_flag(config, key.name, mod_keys_only, settings.*key.flag);

  if (Opt<Str> dir = lookup(config, mod_key(MOD_OUTPUT_DIR), mod_keys_only)) {
    Str trimmed = dir->trim();
    settings.output_dir = trimmed.empty() ? Str(DEFAULT_OUTPUT_DIR) : trimmed;
  }
  if (Opt<Str> format = lookup(config, mod_key(MOD_FORMAT), mod_keys_only)) {
    settings.format = format->trim().eq_ignore_case("bmp") ? ImageFormat::Bmp : ImageFormat::Png;
  }
  if (Opt<Str> prefix = lookup(config, mod_key(MOD_PREFIX), mod_keys_only)) {
    Str trimmed = prefix->trim();
    settings.prefix = trimmed.empty() ? String(DEFAULT_PREFIX) : sanitize_prefix(trimmed);
  }

  // Both flags off is not a mode: the clean frame is switched off with
  // clean_frame, so that case keeps removing both.
  bool dof = true, vignette = true;
  read_flag(config, mod_key(MOD_DISABLE_DOF), mod_keys_only, dof);
  read_flag(config, mod_key(MOD_DISABLE_VIGNETTE), mod_keys_only, vignette);
  if (dof && !vignette)
    settings.clean_frame_mode = CleanFrameMode::DofOnly;
  else if (!dof && vignette)
    settings.clean_frame_mode = CleanFrameMode::VignetteOnly;
  else
    settings.clean_frame_mode = CleanFrameMode::Both;
}

// [SECTION] Hotkeys

bool binding_is_free(const Config& config, Str action, Str text) {
  BindingsResult wanted = parse_key_bindings(text);
  if (!wanted.ok) return false;
  Vec<SectionEntry> keys = section_entries(config, "keys");
  for (const SectionEntry& entry : keys) {
    if (entry.name.view().eq_ignore_case(action)) continue;
    BindingsResult other = parse_key_bindings(entry.value);
    if (!other.ok) continue;
    for (const Hotkey& hotkey : wanted.hotkeys)
      if (other.hotkeys.contains(hotkey)) return false;
  }
  return true;
}

String hotkey_label_of(Str binding_text) {
  Str first = binding_text;
  usize comma = first.find(',');
  if (comma != NPOS) first = first.prefix(comma);
  first = first.trim();
  if (first.empty() || first.eq_ignore_case("none")) return String("no key");
  Str rest;
  if (first.starts_with_ignore_case("numpad"))
    rest = first.slice(6);
  else if (first.starts_with_ignore_case("num"))
    rest = first.slice(3);
  else
    return String(first);
  String lower = to_lower_ascii(rest);
  Str symbol;
  if (lower.size() == 1 && is_ascii_digit(lower[0])) symbol = lower.view();
  else if (lower == "add" || lower == "plus") symbol = "+";
  else if (lower == "subtract" || lower == "minus") symbol = "-";
  else if (lower == "multiply" || lower == "star") symbol = "*";
  else if (lower == "divide" || lower == "slash") symbol = "/";
  else if (lower == "decimal" || lower == "dot") symbol = ".";
  else return String(first);
  return cat("Num ", symbol);
}

HotkeyLabels hotkey_labels(const Config* config) {
  HotkeyLabels labels;
  for (u32 i = 0; i < MOD_ACTION_COUNT; ++i) {
    Opt<Str> value;
    if (config) value = config_get(*config, cat("keys.", MOD_ACTIONS[i].name));
    labels.labels[i] = hotkey_label_of(value ? *value : Str(MOD_ACTIONS[i].default_hotkey));
  }
  return labels;
}

// [SECTION] Completing the file

namespace {

constexpr u32 KEYS_VERSION = 4;

// Hotkeys that were defaults in earlier versions: a file older than the row
// whose binding still equals one of them gets the current default.
struct KeysVersionRow {
  const char* action;
  u32 version;
  const char* old_defaults[3];
};
constexpr KeysVersionRow KEYS_VERSION_ROWS[] = {
    {"snap_photo", 4, {"Alt+K", "NumpadDivide", nullptr}},
    {"record_reel", 3, {"Alt+R", nullptr, nullptr}},
    {"take_screenshot", 2, {"F12", nullptr, nullptr}},
    {"take_screenshot", 3, {"Ctrl+F12", "Alt+F12", "Ctrl+Shift+F12"}},
    {"clean_frame", 2, {"F9", nullptr, nullptr}},
    {"clean_frame", 3, {"Ctrl+F9", "Alt+F9", "Ctrl+Shift+F9"}},
};

// Decimal, unsigned 32-bit; anything else reads as 0 (an old file).
u32 read_keys_version(const Config& config) {
  Opt<Str> value = settings_value(config, "keys_version");
  if (!value) return 0;
  Opt<u64> n = parse_digits(value->trim(), U32_MAX);
  return n ? u32(*n) : 0;
}

bool same_bindings(Str a, Str b) {
  BindingsResult x = parse_key_bindings(a);
  BindingsResult y = parse_key_bindings(b);
  return x.ok && y.ok && !x.hotkeys.empty() && x.hotkeys == y.hotkeys;
}

void remove_key(Config& config, Str key) {
  config.entries.remove_if([&](const ConfigEntry& e) { return e.key.view().eq_ignore_case(key); });
}

void upgrade_old_default_hotkeys(Config& config, u32 file_version) {
  for (const KeysVersionRow& row : KEYS_VERSION_ROWS) {
    if (row.version <= file_version) continue;
    String key = cat("keys.", row.action);
    Opt<Str> value = config_get(config, key);
    if (!value) continue;
    String current(*value);
    for (const char* old_default : row.old_defaults) {
      if (!old_default) break;
      if (same_bindings(current, old_default)) {
        remove_key(config, key);
        break;
      }
    }
  }
}

bool is_none(Str text) { return text.trim().eq_ignore_case("none"); }

// Copies an older mod's hotkey under the rule shared by both older mods.
void carry_over_hotkey(Config& config, Str action, const Config& old, Str old_key) {
  String key = cat("keys.", action);
  if (config_get(config, key)) return;
  Opt<Str> old_value = config_get(old, old_key);
  if (!old_value) return;
  String value(*old_value);
  if (binding_is_free(config, action, value) || is_none(value)) config_set(config, key, value);
}

bool is_blank(Str text) { return text.trim().empty(); }

// The hotkeys the keys section binds, read once for filling in the missing
// hotkeys: binding_is_free asked for each of the four would parse every entry
// of the section four times. A hotkey is one of 86 keys times the eight
// combinations of Ctrl, Shift and Alt.
class BoundHotkeys {
 public:
  explicit BoundHotkeys(const Config& config) {
    for (const SectionEntry& entry : section_entries(config, "keys")) add(entry.value);
  }
  // What binding_is_free(config, action, text) answers for an action that no
  // entry binds yet.
  bool free(Str text) const {
    BindingsResult wanted = parse_key_bindings(text);
    if (!wanted.ok) return false;
    for (const Hotkey& hotkey : wanted.hotkeys)
      if (bits_[index(hotkey) / 64] >> (index(hotkey) % 64) & 1) return false;
    return true;
  }
  // An entry added with this text.
  void add(Str text) {
    BindingsResult bound = parse_key_bindings(text);
    if (!bound.ok) return;
    for (const Hotkey& hotkey : bound.hotkeys) bits_[index(hotkey) / 64] |= u64(1) << (index(hotkey) % 64);
  }

 private:
  static u32 index(Hotkey hotkey) {
    return u32(hotkey.key) * 8 + u32(hotkey.ctrl != 0) * 4 + u32(hotkey.shift != 0) * 2 +
           u32(hotkey.alt != 0);
  }
  u64 bits_[(KEY_COUNT * 8 + 63) / 64] = {};
};

}  // namespace

void carry_over_old_settings(Config& config, const Config* old_screenshot,
                             const Config* old_clean_frame) {
  if (old_screenshot) {
    for (const ModKey& key : MOD_KEYS) {
      if (!key.from_old_screenshot_mod) continue;
      Str name = key.name;
      if (settings_value(config, name)) continue;
      Opt<Str> old_value = settings_value(*old_screenshot, name);
      if (old_value) {
        String value(*old_value);
        config_set(config, cat("mod.", name), value);
      }
    }
    carry_over_hotkey(config, "take_screenshot", *old_screenshot, "keys.take_screenshot");
  }

  if (old_clean_frame) {
    Opt<bool> dof, vignette;
    Str dof_key = mod_key(MOD_DISABLE_DOF), vignette_key = mod_key(MOD_DISABLE_VIGNETTE);
    Str on_key = mod_key(MOD_CLEAN_FRAME);
    if (Opt<Str> text = settings_value(*old_clean_frame, dof_key)) dof = parse_bool(*text);
    if (Opt<Str> text = settings_value(*old_clean_frame, vignette_key)) vignette = parse_bool(*text);
    bool dof_false = dof && !*dof;
    bool vignette_false = vignette && !*vignette;

    // Both effects kept on in the old mod means it was not in use.
    bool copy_flags = true;
    if (settings_value(config, on_key)) {
      if (dof_false && vignette_false) copy_flags = false;
    } else if (dof_false && vignette_false) {
      config_set(config, cat("mod.", on_key), "false");
      copy_flags = false;
    } else {
      config_set(config, cat("mod.", on_key), "true");
    }
    if (copy_flags) {
      if (!settings_value(config, dof_key))
        config_set(config, cat("mod.", dof_key), dof_false ? "false" : "true");
      if (!settings_value(config, vignette_key))
        config_set(config, cat("mod.", vignette_key), vignette_false ? "false" : "true");
    }
    carry_over_hotkey(config, "clean_frame", *old_clean_frame, "keys.toggle");
  }
}

CompletedSettings complete_mod_settings(Opt<Str> settings_text, Opt<Str> old_screenshot_text,
                                        Opt<Str> old_clean_frame_text) {
  Str file_text = settings_text ? *settings_text : Str();
  Config config = parse_config(file_text);
  config.errors.clear();
  String baseline = config_to_text(config);

  Opt<Config> old_screenshot, old_clean_frame;
  if (old_screenshot_text) old_screenshot = parse_config(*old_screenshot_text);
  if (old_clean_frame_text) old_clean_frame = parse_config(*old_clean_frame_text);
  carry_over_old_settings(config, old_screenshot ? &*old_screenshot : nullptr,
                          old_clean_frame ? &*old_clean_frame : nullptr);

  u32 version = read_keys_version(config);
  if (version < KEYS_VERSION) {
    upgrade_old_default_hotkeys(config, version);
    config_set(config, "mod.keys_version", u64_text(KEYS_VERSION));
  }

  for (const ModKey& key : MOD_KEYS)
    if (!settings_value(config, key.name))
      config_set(config, cat("mod.", key.name), key.default_text);

  // An action missing here has no entry of its own in the section, so none
  // is left out of the check, and each hotkey filled in counts for the next.
  BoundHotkeys bound(config);
  for (const ModActionInfo& action : MOD_ACTIONS) {
    String key = cat("keys.", action.name);
    if (config_get(config, key)) continue;
    Str value = bound.free(action.default_hotkey) ? Str(action.default_hotkey) : Str("none");
    config_set(config, key, value);
    bound.add(value);
  }

  CompletedSettings result;
  String text = config_to_text(config);
  if (text == baseline && !is_blank(file_text)) {
    result.text = String(file_text);
    result.write = false;
  } else {
    result.write = text.size() <= READ_LIMIT_SETTINGS;
    result.too_long = !result.write;
    result.text = static_cast<String&&>(text);
  }
  result.config = parse_config(result.text);
  result.config.errors.clear();
  return result;
}

void append_mod_settings(Config& config, const ModSettings& settings) {
  for (const ModKey& key : MOD_KEYS) config_set(config, cat("mod.", key.name), key.written(settings));
}

}  // namespace zelkor
