// Settings files as players write them by hand, with what the mod must make
// of each: the lines it logs at start, the file after the start and the file
// after a menu save that switches Screenshots off, byte for byte. The native
// test runs the mod's load and save on them through the fake host; the Wine
// test runs the real DLL in the harness and its menu.
#pragma once

#include <string>
#include <vector>

namespace hostile_settings {

// after_save differs from after_start only in the screenshots line, so every other line, the
// unreadable ones included, has to survive both writes unchanged.
struct Case {
  const char* what;
  std::string file;              // mods\zelkor_better_pictavo.toml before the start
  // Empty when the start has nothing to complain about, as with unknown keys or a key given twice.
  std::vector<std::string> log;  // each after "photo-screenshot: mods\zelkor_better_pictavo.toml "
  std::string after_start;
  std::string after_save;  // after Screenshots is switched off in the menu
};

// The lines a start adds, one constant per line as the mod writes it.
namespace lines {
// Each constant ends in a single LF. crlf() depends on that: it cuts the last character without
// looking at it and appends CR LF.
inline const std::string VERSION = "keys_version = \"4\"\n";
inline const std::string PICTAVO = "pictavo = \"true\"\n";
inline const std::string SCREENSHOTS = "screenshots = \"true\"\n";
inline const std::string CLEAN_FRAME = "clean_frame = \"false\"\n";
// Single quotes keep backslashes literal in the file, which holds one backslash where this source
// has two. In double quotes the same path would run into the unknown escape shown in the first
// case.
inline const std::string OUTPUT_DIR = "output_dir = '%USERPROFILE%\\Pictures\\GTA_Screenshots'\n";
inline const std::string FORMAT = "format = \"png\"\n";
inline const std::string PREFIX = "prefix = \"GTA6_\"\n";
inline const std::string SHUTTER = "shutter_sound = \"true\"\n";
inline const std::string TOAST = "toast_notifications = \"true\"\n";
inline const std::string DOF = "disable_dof = \"true\"\n";
inline const std::string VIGNETTE = "disable_vignette = \"true\"\n";
// From here on the lines belong under [keys]; those above go under [mod].
inline const std::string SNAP = "snap_photo = \"X\"\n";
inline const std::string REEL = "record_reel = \"NumpadMultiply\"\n";
inline const std::string SHOT = "take_screenshot = \"Pause\"\n";
// Shares its name with CLEAN_FRAME, and only the section tells them apart: a boolean under [mod],
// a key name under [keys].
inline const std::string CLEAN_KEY = "clean_frame = \"NumpadDecimal\"\n";

// The same line with LF turned into CR LF.
inline std::string crlf(const std::string& line) { return line.substr(0, line.size() - 1) + "\r\n"; }
}  // namespace lines

// The expected files follow one pattern. Settings with no line yet are added at the end of their
// section in the order of the constants above, and a missing section goes at the end of the file
// after a blank line. A setting that has a line, even an unreadable one, is not added again, so
// each case leaves out the constant for the line it already holds.
inline std::vector<Case> cases() {
  using namespace lines;
  const std::string escape =
      "line 2: unknown escape (use \\\" \\\\ \\n \\t); output_dir stays "
      "%USERPROFILE%\\Pictures\\GTA_Screenshots (write paths with single quotes or doubled "
      "backslashes)";
  // Takes the place of SCREENSHOTS in each after_save.
  const std::string off = "screenshots = \"false\"\n";
  std::vector<Case> out;

  // The file holds `D:\Shots` with one backslash, and `\S` is no known escape. OUTPUT_DIR is
  // missing from both results because the player's line still stands there.
  out.push_back({"a Windows path in double quotes: the line stays for the player to mend",
                 "[mod]\noutput_dir = \"D:\\Shots\"\n",
                 {escape},
                 "[mod]\noutput_dir = \"D:\\Shots\"\n" + VERSION + PICTAVO + SCREENSHOTS +
                     CLEAN_FRAME + FORMAT + PREFIX + SHUTTER + TOAST + DOF + VIGNETTE + "\n[keys]\n" +
                     SNAP + REEL + SHOT + CLEAN_KEY,
                 "[mod]\noutput_dir = \"D:\\Shots\"\n" + VERSION + PICTAVO + off + CLEAN_FRAME +
                     FORMAT + PREFIX + SHUTTER + TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP +
                     REEL + SHOT + CLEAN_KEY});

  // Here [keys] comes first, so the new [mod] section lands after it. SHOT is left out although
  // Pause is the value in force.
  out.push_back({"a key name that is not one (PrintScreen)",
                 "[keys]\ntake_screenshot = PrintScreen\n",
                 {"line 2: `take_screenshot` = PrintScreen: unknown key name; take_screenshot "
                  "stays Pause"},
                 "[keys]\ntake_screenshot = PrintScreen\n" + SNAP + REEL + CLEAN_KEY + "\n[mod]\n" +
                     VERSION + PICTAVO + SCREENSHOTS + CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX +
                     SHUTTER + TOAST + DOF + VIGNETTE,
                 "[keys]\ntake_screenshot = PrintScreen\n" + SNAP + REEL + CLEAN_KEY + "\n[mod]\n" +
                     VERSION + PICTAVO + off + CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX + SHUTTER +
                     TOAST + DOF + VIGNETTE});

  // The start falls back to true but does not write that back: the file keeps `maybe`, and SHUTTER
  // is not added.
  out.push_back({"a boolean that is not one", "[mod]\nshutter_sound = maybe\n",
                 {"line 2: `shutter_sound` = maybe is not true or false; shutter_sound stays true"},
                 "[mod]\nshutter_sound = maybe\n" + VERSION + PICTAVO + SCREENSHOTS + CLEAN_FRAME +
                     OUTPUT_DIR + FORMAT + PREFIX + TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP +
                     REEL + SHOT + CLEAN_KEY,
                 "[mod]\nshutter_sound = maybe\n" + VERSION + PICTAVO + off + CLEAN_FRAME +
                     OUTPUT_DIR + FORMAT + PREFIX + TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP +
                     REEL + SHOT + CLEAN_KEY});

  // The log names the two accepted words. The next case has `bmp` without quotes and draws no
  // message, so the missing quotes are not what is refused here.
  out.push_back({"a format that is neither png nor bmp", "[mod]\nformat = jpeg\n",
                 {"line 2: `format` = jpeg is not png or bmp; format stays png"},
                 "[mod]\nformat = jpeg\n" + VERSION + PICTAVO + SCREENSHOTS + CLEAN_FRAME +
                     OUTPUT_DIR + PREFIX + SHUTTER + TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP +
                     REEL + SHOT + CLEAN_KEY,
                 "[mod]\nformat = jpeg\n" + VERSION + PICTAVO + off + CLEAN_FRAME + OUTPUT_DIR +
                     PREFIX + SHUTTER + TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP + REEL + SHOT +
                     CLEAN_KEY});

  // `format` holds a valid value with a comment behind it, so FORMAT is not added and the comment
  // must survive.
  const std::string own_top = "# my settings\n[mod]\nformat = bmp # for editing\nmy_note = 'keep me'\n";
  // Starts with the blank line that ends the player's [mod] block. Splitting the text here marks
  // where added settings go: right after `my_note`, before the blank line.
  const std::string own_rest = "\n# hotkeys come later\n[mine]\nx = 1\n";
  // The new [keys] section goes after [mine] at the very end, not beside the comment that mentions
  // hotkeys.
  out.push_back({"comments, blank lines and keys of the player's own", own_top + own_rest,
                 {},
                 own_top + VERSION + PICTAVO + SCREENSHOTS + CLEAN_FRAME + OUTPUT_DIR + PREFIX +
                     SHUTTER + TOAST + DOF + VIGNETTE + own_rest + "\n[keys]\n" + SNAP + REEL +
                     SHOT + CLEAN_KEY,
                 own_top + VERSION + PICTAVO + off + CLEAN_FRAME + OUTPUT_DIR + PREFIX + SHUTTER +
                     TOAST + DOF + VIGNETTE + own_rest + "\n[keys]\n" + SNAP + REEL + SHOT +
                     CLEAN_KEY});

  // Both `shutter_sound` and `prefix` have lines here, so neither SHUTTER nor PREFIX appears among
  // the added ones.
  const std::string windows = "[mod]\r\nshutter_sound = maybe\r\nprefix = 'Me_'\r\n";
  // Shared by both results, since the screenshots line comes before it. The blank line ahead of
  // [keys] ends in CR LF too.
  std::string windows_mod_tail = crlf(OUTPUT_DIR) + crlf(FORMAT) + crlf(TOAST) + crlf(DOF) +
                                 crlf(VIGNETTE) + "\r\n[keys]\r\n" + crlf(SNAP) + crlf(REEL) +
                                 crlf(SHOT) + crlf(CLEAN_KEY);
  // The message quotes `maybe` without a CR, so the line end must not count as part of the value.
  out.push_back({"Windows line ends: added lines end the same way", windows,
                 {"line 2: `shutter_sound` = maybe is not true or false; shutter_sound stays true"},
                 windows + crlf(VERSION) + crlf(PICTAVO) + crlf(SCREENSHOTS) + crlf(CLEAN_FRAME) +
                     windows_mod_tail,
                 windows + crlf(VERSION) + crlf(PICTAVO) + crlf(off) + crlf(CLEAN_FRAME) +
                     windows_mod_tail});

  // Neither line draws a message. The save replaces `yes` and leaves the earlier `false` alone;
  // changing only the first line would let the later `yes` still win.
  out.push_back({"a key given twice: its last (winning) line is the one rewritten",
                 "[mod]\nscreenshots = false\nscreenshots = yes\n",
                 {},
                 "[mod]\nscreenshots = false\nscreenshots = yes\n" + VERSION + PICTAVO +
                     CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX + SHUTTER + TOAST + DOF + VIGNETTE +
                     "\n[keys]\n" + SNAP + REEL + SHOT + CLEAN_KEY,
                 "[mod]\nscreenshots = false\n" + off + VERSION + PICTAVO + CLEAN_FRAME + OUTPUT_DIR +
                     FORMAT + PREFIX + SHUTTER + TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP +
                     REEL + SHOT + CLEAN_KEY});

  // The value has no closing quote, yet the key is still recognized, which keeps SHOT out of the
  // added lines.
  out.push_back({"a hotkey line that cannot be read is not given a second time",
                 "[keys]\ntake_screenshot = \"F10\n",
                 {"line 2: string without a closing `\"`; take_screenshot stays Pause"},
                 "[keys]\ntake_screenshot = \"F10\n" + SNAP + REEL + CLEAN_KEY + "\n[mod]\n" +
                     VERSION + PICTAVO + SCREENSHOTS + CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX +
                     SHUTTER + TOAST + DOF + VIGNETTE,
                 "[keys]\ntake_screenshot = \"F10\n" + SNAP + REEL + CLEAN_KEY + "\n[mod]\n" +
                     VERSION + PICTAVO + off + CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX + SHUTTER +
                     TOAST + DOF + VIGNETTE});
  // Past 20 problems the rest are one count: 24 lines that are not settings
  // and a bad value after them.
  std::string flooded = "[mod]\n";
  std::vector<std::string> flooded_log;
  for (int line = 2; line <= 25; ++line) {
    flooded += "oops\n";
    if (line <= 21) flooded_log.push_back("line " + std::to_string(line) + ": expected `key = value`");
  }
  flooded += "shutter_sound = maybe\n";
  // 24 bad lines less the 20 told leave 4, and the bad boolean makes 5. The escape is an ellipsis
  // character.
  flooded_log.push_back("\u2026 and 5 more problem(s)");
  // The bad boolean is among the problems only counted, yet SHUTTER is still left out: the limit
  // shortens the log, not what the reader knows about the file.
  out.push_back({"25 problems: 20 told, then how many more", flooded, flooded_log,
                 flooded + VERSION + PICTAVO + SCREENSHOTS + CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX +
                     TOAST + DOF + VIGNETTE + "\n[keys]\n" + SNAP + REEL + SHOT + CLEAN_KEY,
                 flooded + VERSION + PICTAVO + off + CLEAN_FRAME + OUTPUT_DIR + FORMAT + PREFIX + TOAST +
                     DOF + VIGNETTE + "\n[keys]\n" + SNAP + REEL + SHOT + CLEAN_KEY});
  return out;
}

}  // namespace hostile_settings
