// The option table of harness.exe and the usage text made from it.
#include "tools/harness/command_line.h"

#include <cwchar>

#include "tools/harness/scenario.h"

namespace zk_harness {

namespace {

// Base 0 takes decimal, hexadecimal and octal. The minus test is needed because wcstoull would
// wrap "-1" to a huge value instead of failing.
bool whole_number(const std::wstring& text, u64& out) {
  if (text.empty() || text[0] == L'-') return false;
  wchar_t* end = nullptr;
  out = std::wcstoull(text.c_str(), &end, 0);
  // The number must reach the end of the text: "0x10" gives 16, while "12ms" stops at the m and is
  // refused.
  return end && *end == 0;
}

// Leaves out untouched on failure, so the option keeps its default. 4294967295 is the largest
// value taken; 4294967296 is refused.
bool number_u32(const std::wstring& text, u32& out) {
  u64 n = 0;
  if (!whole_number(text, n) || n > 0xFFFFFFFFull) return false;
  out = u32(n);
  return true;
}

bool read_text(const std::wstring& path, std::string& out) {
  // Existence decides the result, not the text, so an empty file still counts as read.
  if (!file_exists(path)) return false;
  out = read_file(path);
  return true;
}

}  // namespace

// Both the parser and the usage text work from these rows. The second column steers parsing: empty
// means no argument, "[...]" an optional one, anything else a required one. The function in each
// row stores the argument and returns false to refuse it; rows that cannot fail use the comma
// operator to return true.
const std::vector<HarnessOption>& harness_options() {
  static const std::vector<HarnessOption> rows = {
      {"--dll", "FILE", "the mod DLL to load (needed); given again, one more mod in the same process",
       [](CommandLine& l, const std::wstring& a) {
         // The first DLL has its own field and later ones go to more_mods, each starting with an
         // empty embedded config.
         if (l.options.dll.empty()) l.options.dll = a;
         else l.options.more_mods.push_back(ModSpec{a, std::string()});
         return true;
       }},
      {"--scenario", "FILE", "the scenario file to run (default: 10 frames, then zelkor_unload)",
       [](CommandLine& l, const std::wstring& a) { return l.scenario_path = a, true; }},
      {"--game-dir", "DIR", "the game folder (created; default: a fresh folder under %TEMP%)",
       [](CommandLine& l, const std::wstring& a) { return l.options.game_dir = a, true; }},
      {"--no-copy", "", "load the DLL itself, not a fresh copy",
       [](CommandLine& l, const std::wstring&) { return l.options.fresh_copy = false, true; }},
      {"--window", "WxH", "open the game window before the scenario (given twice, the later size wins)",
       [](CommandLine& l, const std::wstring& a) {
         int w = 0, h = 0;
         wchar_t rest = 0;
         // The trailing %lc catches leftovers: "800x600" converts two items and passes, while
         // "800x600p" converts three and is refused.
         if (swscanf(a.c_str(), L"%dx%d%lc", &w, &h, &rest) != 2 || w <= 0 || h <= 0) return false;
         // Width 0 means no window was asked for yet, as accepted sizes are above 0. Repeating the
         // same size adds no note.
         if (l.window_width && (l.window_width != w || l.window_height != h))
           l.notes.push_back("--window given twice: " + std::to_string(l.window_width) + "x" +
                             std::to_string(l.window_height) + ", then " + narrow(a) + "; the later size wins");
         l.window_width = w;
         l.window_height = h;
         return true;
       }},
      {"--config", "FILE", "text for the embedded settings of the mod named last by --dll",
       [](CommandLine& l, const std::wstring& a) {
         // Position matters: in "--dll a --config x --dll b --config y", x goes to a and y to b.
         // Before any --dll, the text goes to the first mod.
         return read_text(a, l.options.more_mods.empty() ? l.options.embedded_config
                                                         : l.options.more_mods.back().embedded_config);
       }},
      {"--game-table", "[VER]", "hand over a game table (version VER, default 1)",
       [](CommandLine& l, const std::wstring& a) {
         l.options.game_table = true;
         // Without a version the argument is empty and game_table_version keeps its default.
         return a.empty() || number_u32(a, l.options.game_table_version);
       }},
      {"--mod-slot", "N", "the link record's mod_slot (index | count << 16)",
       [](CommandLine& l, const std::wstring& a) { return number_u32(a, l.options.mod_slot); }},
      {"--timestamp", "N", "the game timestamp (default the supported build)",
       [](CommandLine& l, const std::wstring& a) { return number_u32(a, l.options.game_timestamp); }},
      {"--game-build", "NAME",
       "the game build: supported (default), moved (another timestamp, every place elsewhere) or "
       "broken (moved, without some places)",
       [](CommandLine& l, const std::wstring& a) {
         GameBuild build;
         if (!parse_game_build(narrow(a), build)) return false;
         use_game_build(l.options, build);
         return true;
       }},
      {"--empty-image", "", "a game image holding nothing",
       [](CommandLine& l, const std::wstring&) { return l.options.image = ImageKind::Empty, true; }},
      {"--no-link", "", "fill the link record but leave host_ready 0 (link absent)",
       [](CommandLine& l, const std::wstring&) { return l.options.host_ready = false, true; }},
      {"--real-clock", "", "the real performance counter instead of the scenario clock",
       [](CommandLine& l, const std::wstring&) { return l.options.clock = ClockMode::Real, true; }},
      {"--frame-ms", "N", "scenario time per frame (default 16)",
       [](CommandLine& l, const std::wstring& a) { return whole_number(a, l.options.frame_ms); }},
      {"--echo", "", "print every debugger line as it comes",
       [](CommandLine& l, const std::wstring&) { return l.options.echo_debug = true, true; }},
      {"--summary", "", "print notices, sounds, natives and the game folder's files at the end",
       [](CommandLine& l, const std::wstring&) { return l.summary = true, true; }},
      {"--warm-up", "", "open and close a window, then exit (no DLL)",
       [](CommandLine& l, const std::wstring&) { return l.warm_up = true, true; }},
      {"--help", "", "print this text",
       [](CommandLine& l, const std::wstring&) { return l.help = true, true; }},
  };
  return rows;
}

// Applies options from left to right as they are read. On failure, line keeps what the earlier
// options set and error says which one stopped it.
bool parse_command_line(int argc, wchar_t** argv, CommandLine& line, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring name = argv[i];
    const HarnessOption* option = nullptr;
    // The pointer stays valid after the loop because the table is static and handed out by
    // reference.
    for (const HarnessOption& row : harness_options())
      if (name == widen(row.name)) option = &row;
    if (!option) {
      error = "unknown option " + narrow(name);
      return false;
    }
    std::wstring arg;
    const std::string kind = option->arg;
    if (!kind.empty() && kind[0] == '[') {
      // An optional argument is taken only if the next word does not start with a dash: in
      // "--game-table --echo", --echo is left to be read as its own option.
      if (i + 1 < argc && argv[i + 1][0] != L'-') arg = argv[++i];
    } else if (!kind.empty()) {
      // A required argument is the next word whatever it looks like, so in "--mod-slot -1" the -1
      // reaches number_u32, which refuses it.
      if (i + 1 >= argc) {
        error = narrow(name) + " needs " + kind;
        return false;
      }
      arg = argv[++i];
    }
    if (!option->take(line, arg)) {
      error = narrow(name) + (kind == "FILE" ? " cannot read " : " does not take ") + narrow(arg);
      return false;
    }
  }
  // Checked after the loop so that --dll may stand anywhere. --warm-up and --help do without a
  // DLL.
  if (line.options.dll.empty() && !line.warm_up && !line.help) {
    error = "--dll FILE is needed";
    return false;
  }
  return true;
}

std::string usage_text() {
  std::string out = "usage: harness.exe --dll FILE [--scenario FILE] [options]\n\noptions:\n";
  // Pads the left part to the column width. A part that fills or exceeds it gets two spaces
  // instead, so it never runs into the description: "--dll FILE" is 10 characters and gets 12
  // spaces to reach 22.
  auto column = [](std::string left, size_t width) {
    if (left.size() < width) left.append(width - left.size(), ' ');
    else left += "  ";
    return left;
  };
  for (const HarnessOption& o : harness_options())
    out += "  " + column(std::string(o.name) + (*o.arg ? std::string(" ") + o.arg : ""), 22) + o.does + "\n";
  out += "\nscenario commands (one a line; # starts a comment; \"quoted text\" is one word):\n";
  // Taken from the scenario command table, so a command added there shows up here without an edit.
  for (const ScenarioCommand& c : scenario_commands())
    out += "  " + column(std::string(c.name) + (*c.args ? std::string(" ") + c.args : ""), 32) + c.does + "\n";
  out += "\nexit codes: 0 every expectation held, 1 an expectation failed, 2 a bad command line or\n"
         "scenario line, 86 the mod called abort, 87 an unhandled exception\n";
  return out;
}

}  // namespace zk_harness
