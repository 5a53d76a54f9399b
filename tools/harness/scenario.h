// Scenario files for harness.exe: one command per line, run in order against
// a loaded Harness and its game window. Every command is one row of the
// table scenario_commands() returns (name, arguments, what it does, how it
// runs); each section of the table is a file of tools/harness/scenario/,
// and the README's scenario table and `harness.exe --help` list the same
// rows, and a test holds the README to the table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/harness/harness.h"

namespace zk_harness {

class Scenario;
using Words = std::vector<std::string>;

struct ScenarioCommand {
  const char* name;  // "press", or a command with its sub-command: "window open"
  const char* args;  // "KEY [FRAMES]": words in brackets may be left out, A|B is one word
  const char* does;  // one line for --help
  // Gets the words after the name, already counted against args. False
  // with no error set: the arguments are not understood ("NAME takes ARGS").
  bool (*run)(Scenario& s, const Words& args);
};

// Every scenario command, in the order --help lists them.
const std::vector<ScenarioCommand>& scenario_commands();
// The least and most words that a row's args allow.
void argument_counts(const ScenarioCommand& command, size_t& least, size_t& most);

// What the pad lines have set so far: each line changes one part and hands
// the whole state of its controller on.
struct ScenarioPads {
  FakePad xinput[4];            // the fake XInput slots
  GamePadSetting game[5];       // the game's pad slots
  u32 gameinput_buttons = 0;    // GameInput's gamepad: buttons and left stick
  f32 gameinput_x = 0, gameinput_y = 0;
};

// How much of each record the run held at the last `mark` line (all zero
// before one). The expectations on what happened (log lines, notices,
// sounds, natives, movie loads and root calls) look only past it; those on
// what is there now (files, the game's language, the last root call, the
// timecycle, the bus, expect-clean, expect-frames-ok) look at the whole run.
// expect-allocator-growth compares the host's allocator with the mark.
struct ScenarioMark {
  size_t log_lines = 0;
  size_t notices = 0;
  size_t sounds = 0;
  size_t natives = 0;
  size_t movie_loads = 0;
  size_t movie_calls = 0;
  size_t player_calls = 0;
  long long live_blocks = 0;  // what the host's allocator held at the mark
  long long live_bytes = 0;
};

class Scenario {
 public:
  Scenario(Harness& harness, GameWindow& window) : harness_(harness), window_(window) {}

  // Runs every line; false when a line could not be understood (the run
  // stops there). Failed expectations are counted and the run goes on.
  bool run_text(const std::string& text, const std::string& source_name);
  bool run_line(const std::string& line);

  int failures() const { return failures_; }
  const std::string& error() const { return error_; }

  // Splits a line into words; "quoted text" is one word (\" \\ \n \t inside).
  static bool split(const std::string& line, Words& words, std::string& error);

  // What the rows of the table work with.
  Harness& harness() { return harness_; }
  GameWindow& window() { return window_; }
  ScenarioPads& pads() { return pads_; }
  ScenarioMark& mark() { return mark_; }
  // The line cannot be run, for this reason (the run stops there): false.
  bool fail(const std::string& why);
  // "ok: WHAT", or "FAILED: WHAT (file:line)", counted.
  void expect(bool ok, const std::string& what);
  // "note: TEXT (file:line)": something the run goes on past.
  void note(const std::string& text);

 private:
  bool command(const Words& w);

  Harness& harness_;
  GameWindow& window_;
  ScenarioPads pads_;
  ScenarioMark mark_;
  int failures_ = 0;
  int line_number_ = 0;
  std::string source_;
  std::string error_;
};

// Recursive listing of the game folder (without the harness's DLL copies):
// relative path and size, sorted.
std::vector<std::pair<std::string, u64>> list_game_files(const std::wstring& root);

}  // namespace zk_harness
