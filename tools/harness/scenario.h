// Scenario files for harness.exe: one command per line, run in order against
// a loaded Harness and its game window. The format is documented in the
// README ("The harness").
#pragma once

#include <string>
#include <vector>

#include "tools/harness/harness.h"

namespace zk_harness {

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
  static bool split(const std::string& line, std::vector<std::string>& words, std::string& error);

 private:
  bool command(const std::vector<std::string>& w);
  void expect(bool ok, const std::string& what);
  void press(const std::string& combo, int hold_frames);
  void key(u8 vk, bool down);
  bool window_command(const std::vector<std::string>& w);
  bool bus_command(const std::vector<std::string>& w);

  Harness& harness_;
  GameWindow& window_;
  int failures_ = 0;
  int line_number_ = 0;
  std::string source_;
  std::string error_;
};

// Recursive listing of the game folder (without the harness's DLL copies):
// relative path and size, sorted.
std::vector<std::pair<std::string, u64>> list_game_files(const std::wstring& root);

}  // namespace zk_harness
