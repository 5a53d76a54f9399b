#include "src/state/mod_settings.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/base/text_index.h"
#include "zelkor-rt/config_rewrite.h"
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
    // A binding that does not parse is not the one in use: the action keeps
    // its default.
    if (value && !parse_key_bindings(*value).ok) value = none;
    set_hotkey_binding(labels, i, value ? *value : Str(MOD_ACTIONS[i].default_hotkey));
  }
  return labels;
}

void set_hotkey_binding(HotkeyLabels& labels, u32 action, Str binding_text) {
  labels.bindings[action] = String(binding_text.trim());
  labels.labels[action] = hotkey_label_of(binding_text);
}

Opt<u32> hotkey_taken_by(const HotkeyLabels& labels, u32 action, Str text) {
  BindingsResult wanted = parse_key_bindings(text);
  if (!wanted.ok) return none;
  for (u32 other = 0; other < MOD_ACTION_COUNT; ++other) {
    if (other == action) continue;
    BindingsResult theirs = parse_key_bindings(labels.bindings[other]);
    if (!theirs.ok) continue;
    for (const Hotkey& mine : wanted.hotkeys)
      if (theirs.hotkeys.contains(mine)) return other;
  }
  return none;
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

// The values the completion asks for: "mod.{name}" and "settings.{name}"
// of the mod section's keys and keys_version, and "keys.{action}" of the
// four actions. One walk of the entries finds the last of each, where asking
// the config for each would walk a file of thousands of keys thirty times;
// entries appended since are looked at first, one by one.
class SettingsKeys {
 public:
  explicit SettingsKeys(const Config& config) : config_(config) { refresh(); }

  // Walks the entries again: after some were removed.
  void refresh() {
    for (usize& last : last_) last = NPOS;
    const Vec<ConfigEntry>& entries = config_.entries;
    for (usize i = 0; i < entries.size(); ++i)
      if (Opt<u32> slot = slot_of(entries[i].key)) last_[*slot] = i;
    indexed_ = entries.size();
  }

  // config_get of "{section}.{name}".
  Opt<Str> get(Str section, Str name) const {
    const Vec<ConfigEntry>& entries = config_.entries;
    for (usize i = entries.size(); i > indexed_; --i)
      if (is_key(entries[i - 1].key, section, name)) return entries[i - 1].value.view();
    if (Opt<u32> slot = slot_of(section, name)) {
      if (last_[*slot] == NPOS) return none;
      return entries[last_[*slot]].value.view();
    }
    for (usize i = indexed_; i > 0; --i)
      if (is_key(entries[i - 1].key, section, name)) return entries[i - 1].value.view();
    return none;
  }
  // settings_value.
  Opt<Str> setting(Str name) const {
    Opt<Str> value = get("mod", name);
    return value ? value : get("settings", name);
  }
  const Config& config() const { return config_; }

 private:
  static constexpr u32 NAMES = MOD_KEY_COUNT + 1;  // the mod section's, and keys_version
  static constexpr u32 SLOTS = 2 * NAMES + MOD_ACTION_COUNT;

  static Str setting_name(u32 i) { return i < MOD_KEY_COUNT ? Str(MOD_KEYS[i].name) : Str("keys_version"); }

  static bool is_key(Str key, Str section, Str name) {
    return key.size() == section.size() + 1 + name.size() && key[section.size()] == '.' &&
           key.prefix(section.size()).eq_ignore_case(section) &&
           key.slice(section.size() + 1).eq_ignore_case(name);
  }
  static Opt<u32> slot_of(Str section, Str name) {
    u32 base;
    if (section.eq_ignore_case("mod")) base = 0;
    else if (section.eq_ignore_case("settings")) base = NAMES;
    else if (section.eq_ignore_case("keys")) base = 2 * NAMES;
    else return none;
    if (base == 2 * NAMES) {
      for (u32 i = 0; i < MOD_ACTION_COUNT; ++i)
        if (name.eq_ignore_case(MOD_ACTIONS[i].name)) return base + i;
      return none;
    }
    for (u32 i = 0; i < NAMES; ++i)
      if (name.eq_ignore_case(setting_name(i))) return base + i;
    return none;
  }
  static Opt<u32> slot_of(Str key) {
    usize dot = key.find('.');
    if (dot == NPOS) return none;
    return slot_of(key.prefix(dot), key.slice(dot + 1));
  }

  const Config& config_;
  usize indexed_ = 0;  // entries [0, indexed_) are in last_
  usize last_[SLOTS];  // the last entry of each slot's key among them, or NPOS
};

// Decimal, unsigned 32-bit; anything else reads as 0 (an old file).
u32 read_keys_version(const SettingsKeys& keys) {
  Opt<Str> value = keys.setting("keys_version");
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

// True when it removed a hotkey. `keys` is the config's.
bool upgrade_old_default_hotkeys(Config& config, SettingsKeys& keys, u32 file_version) {
  bool removed = false;
  for (const KeysVersionRow& row : KEYS_VERSION_ROWS) {
    if (row.version <= file_version) continue;
    Opt<Str> value = keys.get("keys", row.action);
    if (!value) continue;
    String current(*value);
    for (const char* old_default : row.old_defaults) {
      if (!old_default) break;
      if (same_bindings(current, old_default)) {
        remove_key(config, cat("keys.", row.action));
        keys.refresh();
        removed = true;
        break;
      }
    }
  }
  return removed;
}

bool is_none(Str text) { return text.trim().eq_ignore_case("none"); }

bool written_unreadable(const Vec<String>* unreadable, Str section, Str name) {
  if (!unreadable || unreadable->empty()) return false;
  String key = cat(section, ".", name);
  return unreadable->any([&](const String& k) { return k.view().eq_ignore_case(key); });
}

// The file gives "keys.{action}": a value that was read, or a line of the
// player's that could not be read (filling it in would give the key twice).
bool has_hotkey(const SettingsKeys& keys, const Vec<String>* unreadable, Str action) {
  return keys.get("keys", action) || written_unreadable(unreadable, "keys", action);
}
bool has_setting(const SettingsKeys& keys, const Vec<String>* unreadable, Str name) {
  return keys.setting(name) || written_unreadable(unreadable, "mod", name) ||
         written_unreadable(unreadable, "settings", name);
}

// Copies an older mod's hotkey under the rule shared by both older mods.
void carry_over_hotkey(Config& config, const SettingsKeys& keys, const Vec<String>* unreadable,
                       Str action, const Config& old, Str old_key) {
  if (has_hotkey(keys, unreadable, action)) return;
  Opt<Str> old_value = config_get(old, old_key);
  if (!old_value) return;
  String value(*old_value);
  if (binding_is_free(config, action, value) || is_none(value))
    config_set(config, cat("keys.", action), value);
}

bool is_blank(Str text) { return text.trim().empty(); }

// Each key of `config` once, in order of first occurrence, with its last value.
struct KeyValues {
  Vec<SectionEntry> items;  // name: the whole key
  TextIndex index;

  explicit KeyValues(const Config& config) {
    auto key_of = [&](u32 i) { return items[i].name.view(); };
    for (const ConfigEntry& e : config.entries) {
      if (Opt<u32> at = index.find(e.key, key_of)) {
        items[*at].value = e.value;
        continue;
      }
      index.add(e.key, u32(items.size()), key_of);
      items.push(SectionEntry{e.key, e.value});
    }
  }
  Opt<Str> get(Str key) const {
    Opt<u32> at = index.find(key, [&](u32 i) { return items[i].name.view(); });
    if (!at) return none;
    return items[*at].value.view();
  }
};

// Keys of the text whose every line could not be read (lower case, each once).
Vec<String> unreadable_keys(const Vec<ConfigLine>& lines, const Config& read) {
  // Most files have no such line: then nothing needs an index of the keys.
  if (!lines.any([](const ConfigLine& line) { return line.kind == ConfigLineKind::Error; }))
    return Vec<String>();
  KeyValues was_read(read);
  Vec<String> out;
  TextIndex seen;
  auto key_of = [&](u32 i) { return out[i].view(); };
  for (const ConfigLine& line : lines) {
    if (line.kind != ConfigLineKind::Error || line.key.empty() || was_read.get(line.key)) continue;
    if (seen.find(line.key, key_of)) continue;
    seen.add(line.key, u32(out.size()), key_of);
    out.push(line.key);
  }
  return out;
}

// The keys whose value `after` gives differently from `before` (or only
// `after` gives), with that value.
Config changed_values(const Config& before, const Config& after) {
  KeyValues was(before), now(after);
  Config changes;
  for (const SectionEntry& item : now.items) {
    Opt<Str> old = was.get(item.name);
    if (!old || *old != item.value.view()) config_set(changes, item.name, item.value);
  }
  return changes;
}

// changed_values(before, after) for an `after` that is `before` (its first
// `read` entries) with entries appended: only a key given again there can
// have changed. In the order changed_values gives, each key's first place.
// The entry's key is `key`, settled by the length and the last byte for
// most entries of a long file (its keys differ in their ends).
bool is_key(const ConfigEntry& e, Str key) {
  usize n = key.size();
  return e.key.size() == n && (n == 0 || e.key.data()[n - 1] == key.data()[n - 1]) &&
         e.key.view() == key;
}

Config appended_changes(const Config& config, usize read) {
  const Vec<ConfigEntry>& e = config.entries;
  struct Change {
    usize first;  // the key's first entry
    usize last;   // its last, which holds the value
  };
  Vec<Change> changes;
  for (usize i = read; i < e.size(); ++i) {
    Str key = e[i].key.view();
    // Each key once, at its first appended entry.
    bool earlier = false;
    for (usize j = read; j < i && !earlier; ++j) earlier = is_key(e[j], key);
    if (earlier) continue;
    usize last = i;
    for (usize j = i + 1; j < e.size(); ++j)
      if (is_key(e[j], key)) last = j;
    usize first = i, was = read;  // was: the read entry giving the key, if any
    for (usize j = read; j > 0; --j)
      if (is_key(e[j - 1], key)) {
        was = j - 1;
        break;
      }
    if (was < read) {
      if (e[was].value == e[last].value) continue;
      for (usize j = 0; j <= was; ++j)
        if (is_key(e[j], key)) {
          first = j;
          break;
        }
    }
    changes.push(Change{first, last});
  }
  for (usize i = 1; i < changes.size(); ++i)
    for (usize j = i; j > 0 && changes[j - 1].first > changes[j].first; --j) {
      Change c = changes[j];
      changes[j] = changes[j - 1];
      changes[j - 1] = c;
    }
  Config out;
  for (const Change& c : changes) config_set(out, e[c.last].key, e[c.last].value);
  return out;
}

// What the record gives for a text of which `changes` rewrote some keys;
// `lines` and `read` (with entries appended since) are the text as read,
// when the caller has them: `read` is taken for the config of the new text.
CompletedSettings settings_in_force(Str file_text, const Config& changes,
                                    const Vec<ConfigLine>* lines = nullptr,
                                    Config* read = nullptr) {
  CompletedSettings result;
  if (changes.entries.empty()) {
    result.text = String(file_text);
    result.config = parse_config(result.text);
    result.config.errors.clear();
    return result;
  }
  Vec<ConfigLine> own_lines;
  Config own_read;
  if (!lines || !read) {
    own_read = parse_config_lines(file_text, own_lines);
    lines = &own_lines;
    read = &own_read;
  }
  RewrittenConfig rewritten = rewrite_config(file_text, *lines, static_cast<Config&&>(*read), changes);
  result.write = rewritten.text.size() <= READ_LIMIT_SETTINGS;
  result.too_long = !result.write;
  result.text = static_cast<String&&>(rewritten.text);
  result.config = static_cast<Config&&>(rewritten.config);
  return result;
}

// The hotkeys the keys section binds, read once for filling in the missing
// hotkeys: binding_is_free asked for each of the four would parse every entry
// of the section four times. A hotkey is one of 86 keys times the eight
// combinations of Ctrl, Shift and Alt.
class BoundHotkeys {
 public:
  // Each name of the section once, with its last value (section_entries'
  // values, without copying them).
  explicit BoundHotkeys(const Config& config) {
    constexpr Str SECTION = "keys.";
    Vec<Str> names;
    TextIndex seen;
    auto name_of = [&](u32 i) { return names[i]; };
    for (usize i = config.entries.size(); i > 0; --i) {
      const ConfigEntry& entry = config.entries[i - 1];
      Str key = entry.key.view();
      if (key.size() <= SECTION.size() || !key.starts_with(SECTION)) continue;
      Str name = key.slice(SECTION.size());
      if (seen.find(name, name_of)) continue;
      seen.add(name, u32(names.size()), name_of);
      names.push(name);
      add(entry.value);
    }
  }
  // What binding_is_free(config, action, text) answers for an action that no
  // entry binds yet.
  bool free(Str text) {
    if (parse_key_bindings_into(text, parsed_)) return false;
    for (const Hotkey& hotkey : parsed_)
      if (bits_[index(hotkey) / 64] >> (index(hotkey) % 64) & 1) return false;
    return true;
  }
  // An entry added with this text.
  void add(Str text) {
    if (parse_key_bindings_into(text, parsed_)) return;
    for (const Hotkey& hotkey : parsed_) bits_[index(hotkey) / 64] |= u64(1) << (index(hotkey) % 64);
  }

 private:
  static u32 index(Hotkey hotkey) {
    return u32(hotkey.key) * 8 + u32(hotkey.ctrl != 0) * 4 + u32(hotkey.shift != 0) * 2 +
           u32(hotkey.alt != 0);
  }
  u64 bits_[(KEY_COUNT * 8 + 63) / 64] = {};
  Vec<Hotkey> parsed_;  // one list for every text parsed
};

}  // namespace

namespace {

// carry_over_old_settings with `keys`, the config's.
void carry_over(Config& config, const SettingsKeys& keys, const Config* old_screenshot,
                const Config* old_clean_frame, const Vec<String>* unreadable) {
  if (old_screenshot) {
    for (const ModKey& key : MOD_KEYS) {
      if (!key.from_old_screenshot_mod) continue;
      Str name = key.name;
      if (has_setting(keys, unreadable, name)) continue;
      Opt<Str> old_value = settings_value(*old_screenshot, name);
      if (old_value) {
        String value(*old_value);
        config_set(config, cat("mod.", name), value);
      }
    }
    carry_over_hotkey(config, keys, unreadable, "take_screenshot", *old_screenshot,
                      "keys.take_screenshot");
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
    if (has_setting(keys, unreadable, on_key)) {
      if (dof_false && vignette_false) copy_flags = false;
    } else if (dof_false && vignette_false) {
      config_set(config, cat("mod.", on_key), "false");
      copy_flags = false;
    } else {
      config_set(config, cat("mod.", on_key), "true");
    }
    if (copy_flags) {
      if (!has_setting(keys, unreadable, dof_key))
        config_set(config, cat("mod.", dof_key), dof_false ? "false" : "true");
      if (!has_setting(keys, unreadable, vignette_key))
        config_set(config, cat("mod.", vignette_key), vignette_false ? "false" : "true");
    }
    carry_over_hotkey(config, keys, unreadable, "clean_frame", *old_clean_frame, "keys.toggle");
  }
}

}  // namespace

void carry_over_old_settings(Config& config, const Config* old_screenshot,
                             const Config* old_clean_frame, const Vec<String>* unreadable) {
  carry_over(config, SettingsKeys(config), old_screenshot, old_clean_frame, unreadable);
}

CompletedSettings complete_mod_settings(Opt<Str> settings_text, Opt<Str> old_screenshot_text,
                                        Opt<Str> old_clean_frame_text) {
  // A blank file is written afresh, like a missing one.
  Str file_text = settings_text && !is_blank(*settings_text) ? *settings_text : Str();
  Vec<ConfigLine> lines;
  Config file = parse_config_lines(file_text, lines);
  file.errors.clear();
  Vec<String> unreadable = unreadable_keys(lines, file);
  // The steps below append to the file's entries; only an upgrade of an old
  // default hotkey removes one.
  Config config = static_cast<Config&&>(file);
  const usize read = config.entries.size();
  bool removed = false;

  Opt<Config> old_screenshot, old_clean_frame;
  if (old_screenshot_text) old_screenshot = parse_config(*old_screenshot_text);
  if (old_clean_frame_text) old_clean_frame = parse_config(*old_clean_frame_text);
  SettingsKeys keys(config);
  carry_over(config, keys, old_screenshot ? &*old_screenshot : nullptr,
             old_clean_frame ? &*old_clean_frame : nullptr, &unreadable);

  u32 version = read_keys_version(keys);
  if (version < KEYS_VERSION) {
    removed = upgrade_old_default_hotkeys(config, keys, version);
    config_set(config, "mod.keys_version", u64_text(KEYS_VERSION));
  }

  for (const ModKey& key : MOD_KEYS)
    if (!has_setting(keys, &unreadable, key.name))
      config_set(config, cat("mod.", key.name), key.default_text);

  // An action missing here has no entry of its own in the section, so none
  // is left out of the check, and each hotkey filled in counts for the next.
  BoundHotkeys bound(config);
  for (const ModActionInfo& action : MOD_ACTIONS) {
    if (has_hotkey(keys, &unreadable, action.name)) continue;
    Str value = bound.free(action.default_hotkey) ? Str(action.default_hotkey) : Str("none");
    config_set(config, cat("keys.", action.name), value);
    bound.add(value);
  }

  // Only the keys whose value changed are written: every other line of the
  // player's stays as it is, and a complete file is left byte for byte.
  if (removed) {
    // The removal took entries out of `config`: the text's own are read again.
    Config file_again = parse_config(file_text);
    file_again.errors.clear();
    return settings_in_force(file_text, changed_values(file_again, config), &lines, &file_again);
  }
  Config changes = appended_changes(config, read);
  if (changes.entries.empty() && config.entries.size() == read) {
    // Nothing added: the config is the file's, as the reader gives it.
    CompletedSettings result;
    result.text = String(file_text);
    result.config = static_cast<Config&&>(config);
    return result;
  }
  return settings_in_force(file_text, changes, &lines, &config);
}

CompletedSettings saved_mod_settings(Opt<Str> settings_text, Opt<Str> old_screenshot_text,
                                     Opt<Str> old_clean_frame_text, const ModSettings& settings,
                                     const Config* exact) {
  CompletedSettings done =
      complete_mod_settings(settings_text, old_screenshot_text, old_clean_frame_text);
  if (done.too_long) return done;
  ModSettings in_force;
  apply_mod_settings(done.config, in_force);
  Config changes;
  for (u32 row = 0; row < MOD_KEY_COUNT; ++row) {
    if (row == MOD_DISABLE_DOF || row == MOD_DISABLE_VIGNETTE) continue;
    const ModKey& key = MOD_KEYS[row];
    String wanted = key.written(settings);
    if (wanted != key.written(in_force)) config_set(changes, cat("mod.", key.name), wanted);
  }
  // The two flags are one setting: a changed mode writes each flag whose
  // line says otherwise (both false, also Both, is not rewritten to both true).
  if (settings.clean_frame_mode != in_force.clean_frame_mode) {
    for (ModKeyRow row : {MOD_DISABLE_DOF, MOD_DISABLE_VIGNETTE}) {
      bool written = true;
      read_flag(done.config, mod_key(row), false, written);
      String wanted = MOD_KEYS[row].written(settings);
      if (wanted != flag_text(written)) config_set(changes, cat("mod.", mod_key(row)), wanted);
    }
  }
  if (exact)
    for (const ConfigEntry& entry : exact->entries) config_set(changes, entry.key, entry.value);
  if (changes.entries.empty()) return done;
  return settings_in_force(done.text, changes);
}

void append_mod_settings(Config& config, const ModSettings& settings) {
  for (const ModKey& key : MOD_KEYS) config_set(config, cat("mod.", key.name), key.written(settings));
}

// [SECTION] Telling the player

namespace {

constexpr const char* PATH_HINT = " (write paths with single quotes or doubled backslashes)";

// The hotkey an action runs on: the file's when it parses (a framework
// binding that differs only moves the action to a second name), else the
// framework's when that parses, else the default.
String hotkey_in_use(const Config& in_force, const Config& framework, const ModActionInfo& action) {
  String key = cat("keys.", action.name);
  for (const Config* source : {&in_force, &framework}) {
    Opt<Str> value = config_get(*source, key);
    if (value && parse_key_bindings(*value).ok) return String(value->trim());
  }
  return String(action.default_hotkey);
}

// The name a key of the file has for the player and the value the mod runs
// on for it, when it is one of the keys the mod reads.
struct KeyInUse {
  String name;
  String value;
};
Opt<KeyInUse> key_in_use(Str key, const Config& in_force, const Config& framework,
                         const ModSettings& used) {
  usize dot = key.find('.');
  if (dot == NPOS) return none;
  Str section = key.prefix(dot), name = key.slice(dot + 1);
  if (section == "mod" || section == "settings") {
    for (const ModKey& k : MOD_KEYS)
      if (name == k.name) return KeyInUse{String(name), k.written(used)};
    if (name == "keys_version") return KeyInUse{String(name), u64_text(read_keys_version(SettingsKeys(in_force)))};
  } else if (section == "keys") {
    for (const ModActionInfo& action : MOD_ACTIONS)
      if (name == action.name) return KeyInUse{String(name), hotkey_in_use(in_force, framework, action)};
  }
  return none;
}

// The line of the last entry of `key` that was read (1-based), or 0.
u64 line_of(const Vec<ConfigLine>& lines, Str key) {
  for (usize i = lines.size(); i > 0; --i)
    if (lines[i - 1].kind == ConfigLineKind::Entry && lines[i - 1].key.view() == key) return i;
  return 0;
}

struct Problem {
  u64 line;
  String text;
};

}  // namespace

Vec<String> settings_file_problems(Str file_text, const Config& in_force, const Config& framework) {
  Vec<ConfigLine> lines;
  Config file = parse_config_lines(file_text, lines);
  ModSettings used;
  apply_mod_settings(in_force, used);
  Vec<Problem> problems;
  auto add = [&](u64 line, String text, const Opt<KeyInUse>& key, bool hint) {
    String out = cat("line ", u64_text(line), ": ", text.view());
    if (key) out.append(cat("; ", key->name.view(), " stays ", key->value.view()));
    if (hint) out.append(PATH_HINT);
    problems.push(Problem{line, static_cast<String&&>(out)});
  };

  // Lines that could not be read.
  for (const ConfigError& error : file.errors) {
    const ConfigLine& line = lines[usize(error.line - 1)];
    add(error.line, error.message,
        line.key.empty() ? Opt<KeyInUse>() : key_in_use(line.key, in_force, framework, used),
        error.message == CONFIG_BAD_ESCAPE);
  }

  // Values that were read but are not understood: only the one that wins counts.
  auto winning = [&](Str name, String& key) -> Opt<Str> {
    for (const char* section : {"mod.", "settings."}) {
      key = cat(section, name);
      if (Opt<Str> value = config_get(file, key)) return value;
    }
    return none;
  };
  for (u32 row = 0; row < MOD_KEY_COUNT; ++row) {
    const ModKey& k = MOD_KEYS[row];
    String key;
    Opt<Str> value = winning(k.name, key);
    if (!value) continue;
    Str v = value->trim();
    String what;
    if (row == MOD_FORMAT) {
      if (v.eq_ignore_case("png") || v.eq_ignore_case("bmp")) continue;
      what = cat("`", k.name, "` = ", v, " is not png or bmp");
    } else if (k.flag || row == MOD_DISABLE_DOF || row == MOD_DISABLE_VIGNETTE) {
      if (parse_bool(v)) continue;
      what = cat("`", k.name, "` = ", v, " is not true or false");
    } else {
      continue;  // a folder or a prefix: any text is understood
    }
    add(line_of(lines, key), static_cast<String&&>(what),
        key_in_use(key, in_force, framework, used), false);
  }
  {
    String key;
    if (Opt<Str> value = winning("keys_version", key)) {
      Str v = value->trim();
      if (!parse_digits(v, U32_MAX))
        add(line_of(lines, key), cat("`keys_version` = ", v, " is not a whole number"),
            key_in_use(key, in_force, framework, used), false);
    }
  }
  for (const ModActionInfo& action : MOD_ACTIONS) {
    String key = cat("keys.", action.name);
    Opt<Str> value = config_get(file, key);
    if (!value) continue;
    BindingsResult parsed = parse_key_bindings(*value);
    if (parsed.ok) continue;
    // The same text in the framework's settings: the registry reports it.
    Opt<Str> framework_value = config_get(framework, key);
    if (framework_value && framework_value->trim().eq_ignore_case(value->trim())) continue;
    add(line_of(lines, key), cat("`", action.name, "` = ", value->trim(), ": ", parsed.error_text()),
        key_in_use(key, in_force, framework, used), false);
  }

  // In the order of the file's lines.
  for (usize i = 1; i < problems.size(); ++i)
    for (usize j = i; j > 0 && problems[j - 1].line > problems[j].line; --j) {
      Problem swap = static_cast<Problem&&>(problems[j - 1]);
      problems[j - 1] = static_cast<Problem&&>(problems[j]);
      problems[j] = static_cast<Problem&&>(swap);
    }
  Vec<String> out;
  for (Problem& p : problems) out.push(static_cast<String&&>(p.text));
  return out;
}

}  // namespace zelkor
