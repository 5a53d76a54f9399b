// The mod's settings: the in-memory record, the settings file
// mods\zelkor_better_pictavo.toml with its defaults and keys-version
// upgrades, and the carry-over of the two older mods' settings files.
//
// Index
//   [SECTION] Record
//   [SECTION] Reading values
//   [SECTION] Hotkeys
//   [SECTION] Completing the file
//   [SECTION] Telling the player
//   [SECTION] Load and save
#pragma once

#include "src/screenshot/screenshot_names.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/config.h"

namespace zelkor {

// [SECTION] Record

// ImageFormat, DEFAULT_OUTPUT_DIR and DEFAULT_PREFIX are the screenshot's
// (src/screenshot/screenshot_names.h).
enum class CleanFrameMode : u8 { Both, DofOnly, VignetteOnly };

struct ModSettings {
  String output_dir = DEFAULT_OUTPUT_DIR;  // before environment expansion
  String prefix = DEFAULT_PREFIX;          // start of every screenshot file name
  bool pictavo = true;                     // the photo feed; off: its hotkeys do nothing
  bool screenshots = true;                 // the screenshot hotkey works
  bool clean_frame = false;                // the clean frame is applied
  ImageFormat format = ImageFormat::Png;   // screenshot file format
  bool shutter_sound = true;               // sound when a screenshot is saved
  bool toast_notifications = true;         // on-screen notice of the saved file
  CleanFrameMode clean_frame_mode = CleanFrameMode::Both;
};

Str clean_frame_mode_name(CleanFrameMode mode);  // "Both" / "DofOnly" / "VignetteOnly"

// [SECTION] Reading values

// "mod.{name}", else "settings.{name}", else absent.
Opt<Str> settings_value(const Config& config, Str name);

// Fills `settings` from the config by the key rules (missing or invalid keys
// keep what `settings` held). With `mod_keys_only`, only "mod.{name}" keys
// count (the framework's settings for this mod).
// The prefix is read with sanitize_prefix (src/screenshot/screenshot_names.h).
void apply_mod_settings(const Config& config, ModSettings& settings, bool mod_keys_only = false);

// [SECTION] Hotkeys

// The four actions with default hotkeys, in the order of the settings file's
// keys section (and of the hotkey labels).
enum ModActionIndex : u32 { SNAP_PHOTO = 0, RECORD_REEL = 1, TAKE_SCREENSHOT = 2, CLEAN_FRAME = 3 };
constexpr u32 MOD_ACTION_COUNT = 4;
struct ModActionInfo {
  const char* name;
  const char* default_hotkey;
  const char* what;  // for the player's guide
};
constexpr ModActionInfo MOD_ACTIONS[MOD_ACTION_COUNT] = {
    {"snap_photo", "X", "posts a photo of the game to Pictavo, on the profile of the character you play"},
    {"record_reel", "NumpadMultiply",
     "starts a Reel (a picture every 400 ms); pressed again, or at its longest, posts it"},
    {"take_screenshot", "Pause", "saves a full-size screenshot of the game window"},
    {"clean_frame", "NumpadDecimal", "switches the clean frame (no depth of field, no vignette) on or off"},
};

struct HotkeyLabels {
  String labels[MOD_ACTION_COUNT];    // snap_photo, record_reel, take_screenshot, clean_frame
  String bindings[MOD_ACTION_COUNT];  // the binding text each label is of
  u32 revision = 0;                   // counts the changes made in the game (pages watch it)
};

// The labels' entry of one action set to a binding text.
void set_hotkey_binding(HotkeyLabels& labels, u32 action, Str binding_text);

// Another of the four actions whose binding shares a hotkey with `text`, or
// absent (also when `text` does not parse).
Opt<u32> hotkey_taken_by(const HotkeyLabels& labels, u32 action, Str text);

// False when `text` does not parse; otherwise false when any other `keys.`
// entry of the config (names compared ignoring case) that parses shares a
// hotkey with it.
bool binding_is_free(const Config& config, Str action, Str text);

// The label of one binding text: "no key" for empty or none, "Num {d}" for
// numpad keys, else the first binding as written.
String hotkey_label_of(Str binding_text);
// The labels of the four actions from "keys.{action}" (or the defaults).
HotkeyLabels hotkey_labels(const Config* config);

// [SECTION] Completing the file

// The ten keys of the mod section, one row each, in the order they are read,
// filled in and written: name, default text, the member a plain flag sets,
// whether the old Screenshot Mod's value is carried over, how the record
// writes it, and the player's guide's columns (the guide is generated from
// this table). Every other use of a key's name goes through its row.
struct ModKey {
  const char* name;
  const char* default_text;
  bool ModSettings::*flag;  // a plain true/false member, or null (read by apply_mod_settings)
  bool from_old_screenshot_mod;
  String (*written)(const ModSettings& settings);
  const char* allowed;  // for the player's guide
  const char* what;     // for the player's guide
};

enum ModKeyRow : u32 {
  MOD_PICTAVO, MOD_SCREENSHOTS, MOD_CLEAN_FRAME, MOD_OUTPUT_DIR, MOD_FORMAT, MOD_PREFIX,
  MOD_SHUTTER_SOUND, MOD_TOAST_NOTIFICATIONS, MOD_DISABLE_DOF, MOD_DISABLE_VIGNETTE, MOD_KEY_COUNT,
};

inline String flag_text(bool on) { return String(on ? "true" : "false"); }

constexpr ModKey MOD_KEYS[MOD_KEY_COUNT] = {
    {"pictavo", "true", &ModSettings::pictavo, false,
     [](const ModSettings& s) { return flag_text(s.pictavo); },
     "true, false", "the Pictavo photo feed; false: its hotkeys do nothing"},
    {"screenshots", "true", &ModSettings::screenshots, false,
     [](const ModSettings& s) { return flag_text(s.screenshots); },
     "true, false", "the screenshot hotkey saves screenshots"},
    {"clean_frame", "false", &ModSettings::clean_frame, false,
     [](const ModSettings& s) { return flag_text(s.clean_frame); }, "true, false",
     "the clean frame is on (the clean_frame hotkey and the menu switch it and save it here)"},
    {"output_dir", DEFAULT_OUTPUT_DIR, nullptr, true,
     [](const ModSettings& s) { return String(s.output_dir); },
     "a folder in single quotes ('D:\\Shots'); %NAME% is replaced by the environment variable NAME",
     "where screenshots are saved (created when missing); empty: the default"},
    {"format", "png", nullptr, true,
     [](const ModSettings& s) { return String(image_format_name(s.format)); },
     "png, bmp (anything else: png)", "the screenshot file format"},
    {"prefix", DEFAULT_PREFIX, nullptr, true, [](const ModSettings& s) { return String(s.prefix); },
     "text; control characters and \" * / : < > ? \\ | are left out, and it ends once 32 bytes "
     "or more are kept (a character of several bytes may take it past 32)",
     "the start of every screenshot file name; empty: the default"},
    {"shutter_sound", "true", &ModSettings::shutter_sound, true,
     [](const ModSettings& s) { return flag_text(s.shutter_sound); },
     "true, false", "the game's success sound when a screenshot is saved"},
    {"toast_notifications", "true", &ModSettings::toast_notifications, true,
     [](const ModSettings& s) { return flag_text(s.toast_notifications); },
     "true, false",
     "a notice on screen when a screenshot is saved (its file name and resolution) or fails (why)"},
    {"disable_dof", "true", nullptr, false,
     [](const ModSettings& s) { return flag_text(s.clean_frame_mode != CleanFrameMode::VignetteOnly); },
     "true, false", "the clean frame removes the depth of field (blur)"},
    {"disable_vignette", "true", nullptr, false,
     [](const ModSettings& s) { return flag_text(s.clean_frame_mode != CleanFrameMode::DofOnly); },
     "true, false",
     "the clean frame removes the vignette (dark corners); both false: it removes both"},
};

// The name of one row's key.
constexpr const char* mod_key(ModKeyRow row) { return MOD_KEYS[row].name; }

// What one folder's load decided.
struct CompletedSettings {
  Config config;          // as re-read from the text in force
  String text;            // the text now in force (the file's, or the new one)
  bool write = false;     // the new text must be written to the settings file
  bool too_long = false;  // it would have to be, but the reader could not take it back
};

// The carry-over of the older mods' settings (either may be absent). Keys
// in `unreadable` (lower case) count as given: the player wrote a line for
// each, which the reader could not take.
void carry_over_old_settings(Config& config, const Config* old_screenshot,
                             const Config* old_clean_frame,
                             const Vec<String>* unreadable = nullptr);

// Steps of the load for one folder's texts: parse, carry over, upgrade old
// default hotkeys, fill in missing keys, and decide whether to write. A key
// whose only lines could not be read is not filled in (nor carried over):
// its line stays for the player to mend. The new text is the file's with
// only the changed keys' lines rewritten and the missing keys added at the
// end of their sections (rewrite_config_text); a blank or missing file gets
// both sections whole. A new text longer than READ_LIMIT_SETTINGS is never
// to be written (the next start would find the file unreadable); the mod
// runs on it all the same.
CompletedSettings complete_mod_settings(Opt<Str> settings_text, Opt<Str> old_screenshot_text,
                                        Opt<Str> old_clean_frame_text);

// What a save writes into one folder's settings file: the text the load
// would leave in force there (so a save that creates the file writes both
// sections and the keys version), with the lines of the record's keys whose
// value differs from that text's rewritten. The two clean-frame flags count
// as one setting: they are rewritten only when the mode changed.
// `exact` (may be null) holds keys to write as given, over the record's: a
// value the player typed (the prefix as typed, not as read) or a hotkey.
// Each replaces its key's line, or the key's unreadable line in place.
CompletedSettings saved_mod_settings(Opt<Str> settings_text, Opt<Str> old_screenshot_text,
                                     Opt<Str> old_clean_frame_text, const ModSettings& settings,
                                     const Config* exact = nullptr);

// The keys of the mod section from the record, appended to `config`.
void append_mod_settings(Config& config, const ModSettings& settings);

// [SECTION] Telling the player

// Every line of the settings text that cannot be read, and every value of a
// key the mod reads that it does not understand (a flag that is not a
// boolean, a format other than png or bmp, a keys version that is not a
// whole number, a hotkey that does not parse), in line order, each as
// "line {n}: {message}; {name} stays {value in use}" (the part after the
// message only for keys the mod reads), with a hint on writing paths after a
// bad escape. `in_force` is the config the mod runs on; `framework` holds the
// framework's settings for this mod (`keys.{action}`): a hotkey that does not
// parse is reported by the registry when the framework's settings give the
// same text, so it is left out here.
Vec<String> settings_file_problems(Str text, const Config& in_force, const Config& framework);

// [SECTION] Load and save

constexpr const char* SETTINGS_FILE = "mods\\zelkor_better_pictavo.toml";
constexpr const char* OLD_SCREENSHOT_FILE = "mods\\zelkor_screenshot_mod.toml";
constexpr const char* OLD_CLEAN_FRAME_FILE = "mods\\zelkor_no_dof_vignette.toml";

// What the first of the two loads of a start leaves for the second: each
// folder's three files as that load left them on disk, with the config in
// force there. Completing a file that is complete changes nothing, so the
// second load serves a folder whose files still hold those texts from here
// instead of completing them again (the cost of a load is the completion).
struct SettingsLoadMemo {
  struct Folder {
    String folder;
    bool usable = true;            // the settings file as read_settings_file took it
    Opt<String> settings;          // its text on disk after the load (absent: missing or unusable)
    Opt<String> old_screenshot, old_clean_frame;
    Config config;                 // the config in force for this folder
  };
  Vec<Folder> folders;  // a folder whose write failed is left out: it is loaded again
  bool filled = false;
};

// Loads (and completes) the settings file of every candidate folder that has
// a mods folder; the config of the first, or none. A settings file that is
// there but cannot be read as UTF-8 text within the read limit counts as
// empty and is never written over (told once per start); nor is a text
// written that would be longer than the limit (told once per start). Given
// the framework's settings for this mod (the first of the two loads of a
// start), it logs the problems of the first folder's file
// (settings_file_problems), one line each after "{file} ", at most
// PROBLEM_LINES_PER_SOURCE of them, then "{file} … and {n} more problem(s)"
// for the rest. With an empty
// memo the load fills it; with a filled one it serves the folders whose
// files are unchanged from it and empties it.
Opt<Config> load_mod_settings(const Config* framework = nullptr, SettingsLoadMemo* memo = nullptr);
// Writes the record into every candidate's settings file (saved_mod_settings;
// one that cannot be read as text, or whose new text would be too long to be
// read back, is left alone, and one that would not change is not written).
void save_mod_settings(const ModSettings& settings, const Config* exact = nullptr);

}  // namespace zelkor
