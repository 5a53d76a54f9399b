// harness.exe's command line: one row per option in harness_options() (name,
// argument, what it does, how it is taken), the same table that --help
// prints and the README's option table is held to.
#pragma once

#include <string>
#include <vector>

#include "tools/harness/harness.h"

namespace zk_harness {

struct CommandLine {
  Options options;
  std::wstring scenario_path;
  int window_width = 0;   // 0: no window before the scenario
  int window_height = 0;
  bool summary = false;
  bool warm_up = false;
  bool help = false;
  std::vector<std::string> notes;  // said before the run (an option given twice)
};

struct HarnessOption {
  const char* name;  // "--window"
  const char* arg;   // "WxH"; "" for a flag, "[VER]" for an optional one
  const char* does;  // one line for --help
  // Takes the option's argument (empty for a flag, or an optional one left
  // out); false when the argument is not understood.
  bool (*take)(CommandLine& line, const std::wstring& arg);
};

const std::vector<HarnessOption>& harness_options();

// Reads argv[1..]; false with error set (the run then exits with EXIT_USAGE).
bool parse_command_line(int argc, wchar_t** argv, CommandLine& line, std::string& error);

// The usage text: every option and every scenario command, from their tables.
std::string usage_text();

}  // namespace zk_harness
