// The mod's settings file: what a fresh folder gets, when a file is left
// alone, the keys-version upgrades, the reading rules of every key and the
// carry-over of the older mods' settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/state/mod_settings.h"

using namespace zelkor;

namespace {

// Copies by length, so the text needs no terminator and gtest can compare and print it as a
// std::string.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// Runs the completion on texts held in memory. A null pointer stands for a file that isn't there,
// while "" stands for one that exists and is empty. The two differ for the clean-frame mod: its
// file counts as in use even when empty.
CompletedSettings complete(const char* text, const char* old_screenshot = nullptr,
                           const char* old_clean = nullptr) {
  // In call order: the mod's own file, the old screenshot mod's file, the old clean-frame mod's
  // file. What stays unset is passed on as an absent file.
  Opt<Str> a, b, c;
  if (text) a = Str(text);
  if (old_screenshot) b = Str(old_screenshot);
  if (old_clean) c = Str(old_clean);
  return complete_mod_settings(a, b, c);
}

// Looks the key up in the completed config, not in the text to be written. A missing key gives
// "<absent>", so a test can tell it from a key whose value is empty.
std::string value(const CompletedSettings& done, const char* key) {
  Opt<Str> v = config_get(done.config, key);
  return v ? s(*v) : std::string("<absent>");
}

// Applies the text to a default-constructed record, so a key that is missing or refused shows up
// as its default.
ModSettings settings_of(const char* text) {
  ModSettings settings;
  apply_mod_settings(parse_config(text), settings);
  return settings;
}

// The exact bytes of a fresh file, with key order, quoting and blank line included. Several tests
// also feed it back as input, so a changed default or a new key has to be changed here too. The
// output_dir value is in single quotes because it holds backslashes that must be read as they are.
const char* const FRESH_TEXT =
    "[mod]\n"
    "keys_version = \"4\"\n"
    "pictavo = \"true\"\n"
    "screenshots = \"true\"\n"
    "clean_frame = \"false\"\n"
    "output_dir = '%USERPROFILE%\\Pictures\\GTA_Screenshots'\n"
    "format = \"png\"\n"
    "prefix = \"GTA6_\"\n"
    "shutter_sound = \"true\"\n"
    "toast_notifications = \"true\"\n"
    "disable_dof = \"true\"\n"
    "disable_vignette = \"true\"\n"
    "\n"
    "[keys]\n"
    "snap_photo = \"X\"\n"
    "record_reel = \"NumpadMultiply\"\n"
    "take_screenshot = \"Pause\"\n"
    "clean_frame = \"NumpadDecimal\"\n";

// A complete file as a user might keep it: comments, single quotes, bare
// values, other spacing.
const char* const HAND_WRITTEN =
    "# my settings\n"
    "[mod]\n"
    "keys_version = 4\n"
    "pictavo = true   # the feed\n"
    "screenshots = yes\n"
    "clean_frame = 'false'\n"
    "output_dir = 'D:\\Shots'\n"
    "format = 'bmp'\n"
    "prefix   =   'Mine_'\n"
    "shutter_sound = off\n"
    "toast_notifications = \"true\"\n"
    "disable_dof = true\n"
    "disable_vignette = false\n"
    "\n"
    "[keys]\n"
    "# hotkeys\n"
    "snap_photo = 'X'\n"
    "record_reel = NumpadMultiply\n"
    "take_screenshot = 'Ctrl+F12'\n"
    "clean_frame = NumpadDecimal\n";

}  // namespace

// [SECTION] The settings file

TEST(ModSettingsFile, FreshFolderGetsEveryKeyWithItsDefault) {
  // No own file and no old mods' files, so the values can only come from the defaults.
  CompletedSettings done = complete(nullptr);
  EXPECT_TRUE(done.write);
  EXPECT_EQ(s(done.text), FRESH_TEXT);
  // An empty or blank file is completed the same way.
  EXPECT_EQ(s(complete("").text), FRESH_TEXT);
  // Spaces and line breaks alone hold no key, so the file is rewritten from scratch and the blank
  // lines don't survive in front of the text.
  CompletedSettings blank = complete("  \n\n");
  EXPECT_TRUE(blank.write);
  EXPECT_EQ(s(blank.text), FRESH_TEXT);
}

TEST(ModSettingsFile, CompleteFileIsLeftByteForByte) {
  // All the keys are there and the version is 4, so there is nothing to add or upgrade. Comments,
  // bare values and odd spacing must come back unchanged, which rules out writing the parsed
  // config back over the file.
  CompletedSettings done = complete(HAND_WRITTEN);
  EXPECT_FALSE(done.write);
  EXPECT_EQ(s(done.text), HAND_WRITTEN);
  // Ctrl+F12 is a binding that files with an older keys version lose. At version 4 it is the
  // user's own choice and stays.
  EXPECT_EQ(value(done, "keys.take_screenshot"), "Ctrl+F12");
  EXPECT_EQ(value(done, "mod.output_dir"), "D:\\Shots");
  // The written form of a fresh file is complete too: a second load keeps it.
  CompletedSettings again = complete(FRESH_TEXT);
  EXPECT_FALSE(again.write);
  EXPECT_EQ(s(again.text), FRESH_TEXT);
}

TEST(ModSettingsFile, MissingKeysAreAppendedKeepingTheUsersValues) {
  // There is no keys_version, so this counts as an old file and goes through the upgrades as well.
  // F5 was not a former default and survives them, and the version is added as 4.
  CompletedSettings done = complete("[mod]\nformat = bmp\n# a comment\n[keys]\nsnap_photo = F5\n");
  EXPECT_TRUE(done.write);
  EXPECT_EQ(value(done, "mod.format"), "bmp");
  EXPECT_EQ(value(done, "keys.snap_photo"), "F5");
  EXPECT_EQ(value(done, "mod.prefix"), "GTA6_");
  EXPECT_EQ(value(done, "keys.take_screenshot"), "Pause");
  EXPECT_EQ(value(done, "mod.keys_version"), "4");
  // Keys of a settings section count as present.
  CompletedSettings legacy = complete("[settings]\nprefix = Old_\n");
  // The value stays under the section the user wrote it in. Adding mod.prefix as well would
  // override it, since a mod key wins over the settings key of the same name.
  EXPECT_EQ(value(legacy, "settings.prefix"), "Old_");
  EXPECT_EQ(value(legacy, "mod.prefix"), "<absent>");
}

TEST(ModSettingsFile, TakenDefaultHotkeyBecomesNone) {
  // X is the default of snap_photo, but the user gave it to record_reel. The missing snap_photo is
  // therefore filled in as "none", so one key doesn't trigger two actions, and the user's line is
  // not touched.
  CompletedSettings done = complete("[keys]\nrecord_reel = X\n");
  EXPECT_EQ(value(done, "keys.snap_photo"), "none");
  EXPECT_EQ(value(done, "keys.record_reel"), "X");
  EXPECT_EQ(value(done, "keys.take_screenshot"), "Pause");
}

// A binding that was a default in an older keys version is replaced by today's default, but only
// in files older than the version that dropped it. For take_screenshot, F12 goes below version 2
// and Ctrl+F12 below version 3; Alt+R of record_reel goes below 3, Alt+K of snap_photo below 4.
TEST(ModSettingsFile, KeysVersionUpgrades) {
  struct Case {
    const char* version_line;  // inside [mod], or "" for none
    const char* key;
    // Compared as a parsed binding, not as text: "shift+ctrl+f12" is replaced although its order
    // and case are unusual. A list such as "F12, F11" is not the old default alone, so it stays
    // whole.
    const char* binding;
    // Either today's default, when the upgrade replaces the binding, or the binding exactly as the
    // file had it.
    const char* expected;
  } cases[] = {
      {"", "take_screenshot", "Ctrl+F12", "Pause"},
      {"keys_version = 3\n", "take_screenshot", "Ctrl+F12", "Ctrl+F12"},
      {"keys_version = 4\n", "take_screenshot", "Ctrl+F12", "Ctrl+F12"},
      {"keys_version = 1\n", "take_screenshot", "F12", "Pause"},
      {"keys_version = 2\n", "take_screenshot", "F12", "F12"},
      {"keys_version = 2\n", "take_screenshot", "shift+ctrl+f12", "Pause"},
      {"", "take_screenshot", "F12, F11", "F12, F11"},
      {"", "clean_frame", "Alt+F9", "NumpadDecimal"},
      {"keys_version = 3\n", "snap_photo", "Alt+K", "X"},
      {"keys_version = 3\n", "snap_photo", "numpadslash", "X"},
      {"keys_version = 2\n", "record_reel", "Alt+R", "NumpadMultiply"},
      {"keys_version = 3\n", "record_reel", "Alt+R", "Alt+R"},
      {"keys_version = 0x2\n", "take_screenshot", "F12", "Pause"},  // not decimal: 0
      {"keys_version = 99\n", "take_screenshot", "F12", "F12"},
  };
  for (const Case& c : cases) {
    // Builds a file with just the version line and one binding, so the remaining keys get filled
    // in by the same call that upgrades this one.
    std::string text = std::string("[mod]\n") + c.version_line + "[keys]\n" + c.key + " = " +
                       c.binding + "\n";
    CompletedSettings done = complete(text.c_str());
    EXPECT_EQ(value(done, (std::string("keys.") + c.key).c_str()), c.expected) << text;
  }
  // The upgraded file has to carry the new version. Without it the next start would upgrade again
  // and take away an old default that the user had since chosen on purpose.
  CompletedSettings old = complete("[keys]\ntake_screenshot = Ctrl+F12\n");
  EXPECT_EQ(value(old, "mod.keys_version"), "4");
  // A version that is not a number is an old file.
  EXPECT_EQ(value(complete("[mod]\nkeys_version = four\n[keys]\nclean_frame = F9\n"),
                  "keys.clean_frame"),
            "NumpadDecimal");
}

TEST(ModSettingsFile, CompleteFileAtKeysVersionFourWritesNothing) {
  std::string text = FRESH_TEXT;
  // The count of 25 in the replace below is the length of this text: 15 for the name, 3 for " = "
  // and 7 for the quoted value. If the fresh text stops containing it, find returns npos and
  // replace throws.
  size_t at = text.find("take_screenshot = \"Pause\"");
  text.replace(at, 25, "take_screenshot = \"Ctrl+F12\"");
  // Only the hotkey differs from a fresh file. With the version at 4 the former default is
  // accepted as it is, and nothing is written.
  CompletedSettings done = complete(text.c_str());
  EXPECT_FALSE(done.write);
  EXPECT_EQ(value(done, "keys.take_screenshot"), "Ctrl+F12");
}

// [SECTION] Telling the player

TEST(ModSettingsFile, WhatTheStartTellsOfAFile) {
  // The reader's own wording for a bad escape. Where the key is one the mod reads, the text about
  // the value that stays comes between this and the hint, so the two parts are kept apart.
  const std::string escape = "unknown escape (use \\\" \\\\ \\n \\t)";
  const std::string hint = " (write paths with single quotes or doubled backslashes)";
  struct Case {
    const char* text;
    std::vector<std::string> told;
  } cases[] = {
      {"[mod]\nformat = bmp\nformat = jpeg\n",
       {"line 3: `format` = jpeg is not png or bmp; format stays png"}},
      {"[mod]\nformat = jpeg\nformat = BMP\n", {}},  // the line that wins is understood
      {"[mod]\nformat = ' Bmp '\n", {}},
      {"[settings]\npictavo = nah\n", {"line 2: `pictavo` = nah is not true or false; pictavo stays true"}},
      {"[settings]\npictavo = nah\n[mod]\npictavo = off\n", {}},
      {"[mod]\ndisable_dof = junk\ndisable_vignette = off\n",
       {"line 2: `disable_dof` = junk is not true or false; disable_dof stays true"}},
      {"[mod]\nclean_frame = 'on '\nscreenshots = YES\n", {}},
      // The start writes the version in place of one it cannot read.
      {"[mod]\nkeys_version = four\n", {}},
      {"[mod]\noutput_dir = \"C:\\x\" # c\nprefix = \"a\n",
       {"line 2: " + escape + "; output_dir stays %USERPROFILE%\\Pictures\\GTA_Screenshots" + hint,
        "line 3: string without a closing `\"`; prefix stays GTA6_"}},
      {"[mod]\nprefix = 'x'junk\nprefix = Mine_\n",
       {"line 2: unexpected text after the closing quote; prefix stays Mine_"}},
      // Keys the mod does not read: the reader's message alone.
      {"[mine]\nx = \"a\\q\"\n", {"line 2: " + escape + hint}},
      {"= 1\n[bad name]\nkey\n",
       {"line 1: bad key (use letters, digits, `_`, `-` and `.`)", "line 2: bad section name",
        "line 3: expected `key = value`"}},
      {"[keys]\nclean_frame = F13\nsnap_photo = X+Y\nrecord_reel = none\nmenu = Bogus\n",
       {"line 2: `clean_frame` = F13: unknown key name; clean_frame stays NumpadDecimal",
        "line 3: `snap_photo` = X+Y: a binding is modifiers plus exactly one key, e.g. Ctrl+F5; "
        "snap_photo stays X"}},
      {"[keys]\ntake_screenshot = [F10]\n",
       {"line 2: arrays and inline tables are not supported; take_screenshot stays Pause"}},
      // In line order, whatever found them.
      {"[mod]\nformat = gif\n[[x]]\nshutter_sound = 2\n",
       {"line 2: `format` = gif is not png or bmp; format stays png",
        "line 3: arrays of tables (`[[...]]`) are not supported",
        "line 4: `shutter_sound` = 2 is not true or false; shutter_sound stays true"}},
  };
  for (const Case& c : cases) {
    // A bad value under [settings] is not reported when [mod] has a good one for the same name,
    // because the bad one is never used.
    CompletedSettings done = complete(c.text);
    // The problems are looked up in the completed text, yet the expected line numbers are those of
    // the input. Keys added by the completion must therefore not push the user's lines down.
    Vec<String> told = settings_file_problems(done.text, done.config, Config());
    std::vector<std::string> got;
    // Turned into std::string so that gtest can compare the two lists as a whole and print them
    // when they differ.
    for (const String& line : told) got.push_back(s(line));
    EXPECT_EQ(got, c.told) << c.text;
  }
}

// [SECTION] Reading values

TEST(ModSettingsRecord, DefaultsWithoutAnyKey) {
  // These defaults have to agree with the fresh file's text; otherwise a missing key and a freshly
  // written one would mean different things.
  ModSettings d = settings_of("");
  EXPECT_EQ(s(d.output_dir), "%USERPROFILE%\\Pictures\\GTA_Screenshots");
  EXPECT_EQ(s(d.prefix), "GTA6_");
  EXPECT_TRUE(d.pictavo);
  EXPECT_TRUE(d.screenshots);
  EXPECT_FALSE(d.clean_frame);
  EXPECT_EQ(d.format, ImageFormat::Png);
  EXPECT_TRUE(d.shutter_sound);
  EXPECT_TRUE(d.toast_notifications);
  // Both follows from disable_dof and disable_vignette being true by default.
  EXPECT_EQ(d.clean_frame_mode, CleanFrameMode::Both);
}

TEST(ModSettingsRecord, KeyRules) {
  // The value is trimmed and compared without regard to case, even inside quotes. An unknown
  // format leaves the default, Png.
  EXPECT_EQ(settings_of("[mod]\nformat = BMP\n").format, ImageFormat::Bmp);
  EXPECT_EQ(settings_of("[mod]\nformat = ' bmp '\n").format, ImageFormat::Bmp);
  EXPECT_EQ(settings_of("[mod]\nformat = jpeg\n").format, ImageFormat::Png);
  // Forbidden characters are dropped, not replaced, so "my:shot*" becomes "myshot". When nothing
  // but blanks or forbidden characters is given, the default prefix is used in place of an empty
  // one.
  EXPECT_EQ(s(settings_of("[mod]\nprefix = my:shot*\n").prefix), "myshot");
  EXPECT_EQ(s(settings_of("[mod]\nprefix = '<>:?*'\n").prefix), "GTA6_");
  EXPECT_EQ(s(settings_of("[mod]\nprefix = '   '\n").prefix), "GTA6_");
  EXPECT_EQ(s(settings_of("[mod]\noutput_dir = '  '\n").output_dir),
            "%USERPROFILE%\\Pictures\\GTA_Screenshots");
  // Outer blanks go even though single quotes enclose them; a value of blanks only counts as not
  // given.
  EXPECT_EQ(s(settings_of("[mod]\noutput_dir = ' D:\\Shots '\n").output_dir), "D:\\Shots");
  EXPECT_FALSE(settings_of("[mod]\npictavo = off\n").pictavo);
  EXPECT_TRUE(settings_of("[mod]\npictavo = maybe\n").pictavo) << "invalid keeps the default";
  // Besides true and false, the flags take 1 and 0, yes and no, on and off.
  EXPECT_TRUE(settings_of("[mod]\nclean_frame = 1\n").clean_frame);
  // The settings section is read when [mod] doesn't have the key.
  EXPECT_FALSE(settings_of("[settings]\nshutter_sound = no\n").shutter_sound);
  EXPECT_FALSE(settings_of("[mod]\ntoast_notifications = false\n").toast_notifications);
  // mod.{name} wins over settings.{name}.
  EXPECT_EQ(settings_of("[settings]\nformat = bmp\n[mod]\nformat = png\n").format, ImageFormat::Png);

  // Two flags make one mode. Exactly one flag on gives DofOnly or VignetteOnly, while both off
  // gives Both, the same as both on. A missing or unreadable flag counts as true, so "bogus" with
  // "off" gives DofOnly.
  struct ModeCase {
    const char* text;
    CleanFrameMode mode;
  } modes[] = {
      {"[mod]\ndisable_dof = true\ndisable_vignette = true\n", CleanFrameMode::Both},
      {"[mod]\ndisable_dof = true\ndisable_vignette = false\n", CleanFrameMode::DofOnly},
      {"[mod]\ndisable_dof = false\ndisable_vignette = true\n", CleanFrameMode::VignetteOnly},
      {"[mod]\ndisable_dof = false\ndisable_vignette = false\n", CleanFrameMode::Both},
      {"[mod]\ndisable_vignette = no\n", CleanFrameMode::DofOnly},
      {"[mod]\ndisable_dof = bogus\ndisable_vignette = off\n", CleanFrameMode::DofOnly},
  };
  for (const ModeCase& c : modes) EXPECT_EQ(settings_of(c.text).clean_frame_mode, c.mode) << c.text;
}

TEST(ModSettingsRecord, FrameworkSettingsCountOnlyModKeys) {
  ModSettings d;
  // With true as the third argument the [settings] section is ignored: format stays Png although
  // the text says bmp, while the prefix under [mod] is taken.
  apply_mod_settings(parse_config("[settings]\nformat = bmp\n[mod]\nprefix = Fw_\n"), d, true);
  EXPECT_EQ(d.format, ImageFormat::Png);
  EXPECT_EQ(s(d.prefix), "Fw_");
}

TEST(ModSettingsRecord, SanitizePrefix) {
  struct Case {
    // A std::string on both sides, since the rows hold control characters and raw UTF-8 bytes. The
    // limit is checked between characters: 31 letters plus the three-byte sign make 34 bytes and
    // are kept, then "zz" is dropped. Forty letters are cut to 32.
    std::string in, out;
  } cases[] = {
      {"my:shot*", "myshot"},
      {"  My Shots: ", "My Shots"},
      {"a\"b*c/d:e<f>g?h\\i|j", "abcdefghij"},
      {std::string("a\x01\x1F\x7F") + "b", "ab"},
      {"a\xC2\x85\xC2\x9F" "b\xC2\xA0", "ab\xC2\xA0"},  // C1 controls go, U+00A0 stays
      {"\xC3\xA9t\xC3\xA9_", "\xC3\xA9t\xC3\xA9_"},
      {std::string(40, 'p'), std::string(32, 'p')},
      // Stops once 32 bytes or more are kept: a character may run past 32.
      {std::string(31, 'p') + "\xE2\x82\xAC" + "zz", std::string(31, 'p') + "\xE2\x82\xAC"},
      {"***", "GTA6_"},
      {"", "GTA6_"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(sanitize_prefix(Str(c.in.data(), c.in.size()))), c.out) << c.in;
}

// The ten keys are those of the record; keys_version belongs to the file and is not among them.
TEST(ModSettingsRecord, WrittenBackAsTheTenKeys) {
  ModSettings settings;
  settings.format = ImageFormat::Bmp;
  settings.clean_frame = true;
  // VignetteOnly has to be split back into two flags, disable_dof "false" and disable_vignette
  // "true".
  settings.clean_frame_mode = CleanFrameMode::VignetteOnly;
  settings.prefix = "Z_";
  // The config starts with a hotkey only, which shows that the settings are added behind it in a
  // section of their own and leave it alone.
  Config config = parse_config("[keys]\ntake_screenshot = F10\n");
  append_mod_settings(config, settings);
  // The general writer uses double quotes and doubles the backslashes of output_dir, unlike the
  // fresh file with its single quotes. Both forms read back as the same path.
  EXPECT_EQ(s(config_to_text(config)),
            "[keys]\n"
            "take_screenshot = \"F10\"\n"
            "\n"
            "[mod]\n"
            "pictavo = \"true\"\n"
            "screenshots = \"true\"\n"
            "clean_frame = \"true\"\n"
            "output_dir = \"%USERPROFILE%\\\\Pictures\\\\GTA_Screenshots\"\n"
            "format = \"bmp\"\n"
            "prefix = \"Z_\"\n"
            "shutter_sound = \"true\"\n"
            "toast_notifications = \"true\"\n"
            "disable_dof = \"false\"\n"
            "disable_vignette = \"true\"\n");
  // Goes through the text and back: the two flags must join into the mode they came from.
  ModSettings back = settings_of(s(config_to_text(config)).c_str());
  EXPECT_EQ(back.clean_frame_mode, CleanFrameMode::VignetteOnly);
  EXPECT_EQ(back.format, ImageFormat::Bmp);
}

// [SECTION] Hotkeys

TEST(ModHotkeys, BindingIsFree) {
  // Three entries for the rules below: a valid binding, one that doesn't parse and so can't clash,
  // and an action name in mixed case. clean_frame has no entry of its own here.
  Config config = parse_config(
      "[keys]\nsnap_photo = Ctrl+F12\nrecord_reel = bogus+key\nTake_Screenshot = F5\n");
  struct Case {
    const char* action;
    const char* text;
    // Modifiers are part of a binding, so Alt+F12 is free while Ctrl+F12 is taken. "none" takes no
    // key and never clashes; text that doesn't parse is reported as not free, so that it isn't
    // accepted.
    bool free;
  } cases[] = {
      {"take_screenshot", "Ctrl+F12", false},       // snap_photo has it
      {"take_screenshot", "F1, ctrl+f12", false},   // any shared binding clashes
      {"take_screenshot", "F5", true},              // its own entry is skipped
      {"TAKE_SCREENSHOT", "F5", true},              // ignoring case
      {"clean_frame", "F5", false},
      {"clean_frame", "Alt+F12", true},
      {"clean_frame", "none", true},
      {"clean_frame", "Ctrl++F5", false},           // does not parse
      {"snap_photo", "Ctrl+F12", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(binding_is_free(config, c.action, c.text), c.free) << c.action << " " << c.text;
}

// The label shows the first binding of a list only. If that first part is empty, as in ", F5", the
// label is "no key" and the second part is not tried.
TEST(ModHotkeys, Labels) {
  struct Case {
    const char* text;
    // Numpad names are shortened to "Num" plus a sign or digit, whichever alias was written. Names
    // that merely look alike, such as NumLock or Numpad55, stay as they are.
    const char* label;
  } cases[] = {
      {"Pause", "Pause"},
      {"Ctrl+F12", "Ctrl+F12"},
      {"NumpadDecimal", "Num ."},
      {"numpaddot", "Num ."},
      {"NumpadMultiply", "Num *"},
      {"NumStar", "Num *"},
      {"Num5", "Num 5"},
      {"numpad0", "Num 0"},
      {"NumpadAdd", "Num +"},
      {"numplus", "Num +"},
      {"NumpadSubtract", "Num -"},
      {"NumpadDivide, X", "Num /"},
      {"NumpadSlash", "Num /"},
      {"NumLock", "NumLock"},
      {"Numpad55", "Numpad55"},
      {" F5 , F6", "F5"},
      {"none", "no key"},
      {"NONE", "no key"},
      {"", "no key"},
      {", F5", "no key"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(hotkey_label_of(c.text)), c.label) << c.text;

  // Without a config the labels are those of the default hotkeys.
  HotkeyLabels defaults = hotkey_labels(nullptr);
  EXPECT_EQ(s(defaults.labels[SNAP_PHOTO]), "X");
  EXPECT_EQ(s(defaults.labels[RECORD_REEL]), "Num *");
  EXPECT_EQ(s(defaults.labels[TAKE_SCREENSHOT]), "Pause");
  EXPECT_EQ(s(defaults.labels[CLEAN_FRAME]), "Num .");
  Config config = parse_config("[keys]\ntake_screenshot = Ctrl+F12, F10\n");
  // take_screenshot shows the first of its two bindings, and snap_photo, which the config lacks,
  // shows its default.
  HotkeyLabels labels = hotkey_labels(&config);
  EXPECT_EQ(s(labels.labels[TAKE_SCREENSHOT]), "Ctrl+F12");
  EXPECT_EQ(s(labels.labels[SNAP_PHOTO]), "X");
  // A binding that does not parse is not in use: the label is the default's.
  Config broken = parse_config("[keys]\ntake_screenshot = PrintScreen\nclean_frame = Num5+\n");
  HotkeyLabels fallback = hotkey_labels(&broken);
  EXPECT_EQ(s(fallback.labels[TAKE_SCREENSHOT]), "Pause");
  EXPECT_EQ(s(fallback.labels[CLEAN_FRAME]), "Num .");
}

// [SECTION] Carry-over of the older mods' settings

TEST(ModSettingsMigration, ScreenshotModSettings) {
  const char* old = "[mod]\nprefix = MyShot_\nformat = bmp\n[keys]\ntake_screenshot = F10\n";
  // There is no own file, so the old mod's values take the place of the defaults. F10 is not a
  // former default and comes through the keys upgrade unchanged.
  CompletedSettings done = complete(nullptr, old);
  EXPECT_TRUE(done.write);
  EXPECT_EQ(value(done, "mod.prefix"), "MyShot_");
  EXPECT_EQ(value(done, "mod.format"), "bmp");
  EXPECT_EQ(value(done, "keys.take_screenshot"), "F10");

  // Old values only fill gaps: the prefix the file already has wins over the old mod's.
  CompletedSettings own = complete("[mod]\nprefix = Mine_\n", old);
  EXPECT_EQ(value(own, "mod.prefix"), "Mine_");
  // Old keys of a settings section are read too.
  EXPECT_EQ(value(complete(nullptr, "[settings]\noutput_dir = E:\\Pics\n"), "mod.output_dir"),
            "E:\\Pics");
  // Keys the old mod never had are not taken from it.
  EXPECT_EQ(value(complete(nullptr, "[mod]\npictavo = false\n"), "mod.pictavo"), "true");
}

TEST(ModSettingsMigration, ScreenshotHotkeyOnlyWhenFree) {
  const char* old = "[keys]\ntake_screenshot = Ctrl+F12\n";
  // The version is 4 so that the upgrade can't be what removes Ctrl+F12. Pause can then only come
  // from the clash with snap_photo.
  CompletedSettings clash = complete("[mod]\nkeys_version = 4\n[keys]\nsnap_photo = Ctrl+F12\n", old);
  EXPECT_EQ(value(clash, "keys.take_screenshot"), "Pause");
  // "None" is a valid choice to carry over, and it keeps the old file's spelling. A binding that
  // doesn't parse is left behind and the default is used.
  EXPECT_EQ(value(complete(nullptr, "[keys]\ntake_screenshot = None\n"), "keys.take_screenshot"),
            "None");
  EXPECT_EQ(value(complete(nullptr, "[keys]\ntake_screenshot = Ctrl+Bogus\n"),
                  "keys.take_screenshot"),
            "Pause");
  // A file's own hotkey is never replaced.
  EXPECT_EQ(value(complete("[keys]\ntake_screenshot = F7\n", "[keys]\ntake_screenshot = F8\n"),
                  "keys.take_screenshot"),
            "F7");
}

// The old mod had no switch of its own, only its two flags. Both off means it did nothing, so
// clean_frame becomes false and the flags get their defaults; otherwise clean_frame becomes true
// and the flags are copied.
TEST(ModSettingsMigration, CleanFrameModSettings) {
  struct Case {
    const char* own;
    const char* old;
    // The expected values after completion, as text. Old values arrive normalised: "no" and "0"
    // become "false", and "junk" becomes the default "true". A flag the own file already has is
    // kept, as the last row shows.
    const char* clean_frame;
    const char* dof;
    const char* vignette;
  } cases[] = {
      {"", "[mod]\ndisable_dof = false\ndisable_vignette = false\n", "false", "true", "true"},
      {"", "[mod]\ndisable_dof = true\ndisable_vignette = false\n", "true", "true", "false"},
      {"", "[mod]\ndisable_dof = false\ndisable_vignette = true\n", "true", "false", "true"},
      {"", "[mod]\ndisable_dof = no\n", "true", "false", "true"},
      {"", "", "true", "true", "true"},
      {"", "[settings]\ndisable_dof = junk\ndisable_vignette = 0\n", "true", "true", "false"},
      // The file already has clean_frame: the flags still come over unless
      // both were off.
      {"[mod]\nclean_frame = false\n", "[mod]\ndisable_vignette = false\n", "false", "true",
       "false"},
      {"[mod]\nclean_frame = true\n",
       "[mod]\ndisable_dof = false\ndisable_vignette = false\n", "true", "true", "true"},
      {"[mod]\ndisable_dof = true\n", "[mod]\ndisable_dof = false\n", "true", "true", "true"},
  };
  for (const Case& c : cases) {
    // The screenshot mod's file is left out, so the clean-frame file is the only old source.
    CompletedSettings done = complete(c.own, nullptr, c.old);
    EXPECT_EQ(value(done, "mod.clean_frame"), c.clean_frame) << c.own << "|" << c.old;
    EXPECT_EQ(value(done, "mod.disable_dof"), c.dof) << c.own << "|" << c.old;
    EXPECT_EQ(value(done, "mod.disable_vignette"), c.vignette) << c.own << "|" << c.old;
  }
  // The same carry-over followed through to the record: the copied flags have to end up as the
  // matching mode.
  ModSettings dof_only;
  apply_mod_settings(complete("", nullptr, "[mod]\ndisable_dof = true\ndisable_vignette = false\n").config,
                     dof_only);
  EXPECT_EQ(dof_only.clean_frame_mode, CleanFrameMode::DofOnly);
  EXPECT_TRUE(dof_only.clean_frame);
}

// The old mod's "toggle" becomes clean_frame here. It is copied before the keys upgrade runs, so a
// former default is still replaced afterwards.
TEST(ModSettingsMigration, ToggleHotkeyAndTheKeysVersion) {
  // F9 is copied, then the upgrade removes it again as an old default.
  EXPECT_EQ(value(complete(nullptr, nullptr, "[keys]\ntoggle = F9\n"), "keys.clean_frame"),
            "NumpadDecimal");
  EXPECT_EQ(value(complete(nullptr, nullptr, "[keys]\ntoggle = Ctrl+Shift+F10\n"),
                  "keys.clean_frame"),
            "Ctrl+Shift+F10");
  // Clashing with the file's own hotkeys: not copied.
  EXPECT_EQ(value(complete("[keys]\nsnap_photo = F10\n", nullptr, "[keys]\ntoggle = F10\n"),
                  "keys.clean_frame"),
            "NumpadDecimal");
}

// The old mods' files may stay on disk, so they are offered again at the next start. The carried
// values must by then count as the file's own, or the file would be written at each start.
TEST(ModSettingsMigration, CompleteFileChangesNothingOnceCarriedOver) {
  const char* shot = "[mod]\nprefix = MyShot_\n[keys]\ntake_screenshot = F10\n";
  const char* clean = "[mod]\ndisable_dof = true\ndisable_vignette = false\n[keys]\ntoggle = F11\n";
  CompletedSettings first = complete(nullptr, shot, clean);
  // Stops here if nothing was written, as the rest works on this first text.
  ASSERT_TRUE(first.write);
  std::string written = s(first.text);
  CompletedSettings second = complete(written.c_str(), shot, clean);
  EXPECT_FALSE(second.write);
  EXPECT_EQ(s(second.text), written);
  // Taking the old files away later changes nothing either, since their values now live in the
  // mod's own file.
  CompletedSettings without_old = complete(written.c_str());
  EXPECT_FALSE(without_old.write);
}

TEST(ModSettingsMigration, BrokenOldFilesCountAsHavingNoSettings) {
  // Both old texts exist but yield no usable key: the prefix is an array, which the reader doesn't
  // support, and "= =" has no key name.
  CompletedSettings done = complete(nullptr, "[[broken\nprefix = [1]\n", "= =\n");
  EXPECT_EQ(value(done, "mod.prefix"), "GTA6_");
  // The clean-frame file was read, so the old mod counts as in use.
  EXPECT_EQ(value(done, "mod.clean_frame"), "true");
}
