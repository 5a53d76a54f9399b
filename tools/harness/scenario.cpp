// The scenario runner behind harness.exe --scenario: lines split into
// words, each matched to its row of the table, and the table itself, joined
// from its sections (tools/harness/scenario/).
//
// Sections:
//   [SECTION] Words
//   [SECTION] The table of commands
//   [SECTION] Running lines
//   [SECTION] The game folder
#include "tools/harness/scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "tools/harness/scenario/section.h"

namespace zk_harness {

// [SECTION] Words -----------------------------------------------------------------------------
bool parse_u64(const std::string& text, u64& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and "020" does as well,
  // as octal.
  out = std::strtoull(text.c_str(), &end, 0);
  // The whole text must be a number, so "12ms" is refused. The minus sign needs its own test
  // because strtoull accepts "-1" and wraps it to a huge value.
  return end && *end == 0 && text[0] != '-';
}

bool parse_i64(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 0);
  return end && *end == 0;
}

bool parse_f32(const std::string& text, f32& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return end && *end == 0;
}

bool on_off(const std::string& text, bool& out) {
  // The comma sets out and then returns true. For any other text out keeps its value.
  if (text == "on") return out = true, true;
  if (text == "off") return out = false, true;
  return false;
}

std::wstring backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return widen(path);
}

// Used for scenario lines and for the names in the command table, so both are cut by the same
// rules. On an error, words holds what was read so far.
bool Scenario::split(const std::string& line, Words& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A # starts a comment only where a word could begin; in a#b it is part of the word.
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // The closing quote ends the word even without a blank after it, so "a"b gives two words.
        // An empty pair of quotes gives an empty word, which counts as an argument.
        if (d == '"') {
          closed = true;
          break;
        }
        // After a backslash, n and t become newline and tab, and any other character stands for
        // itself, which is how a quote or a backslash gets into quoted text.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          word.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        } else {
          word.push_back(d);
        }
      }
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
    }
    words.push_back(word);
  }
  return true;
}

// [SECTION] The table of commands ---------------------------------------------------------
namespace {

// The runner's own rows, after every section's.
std::vector<ScenarioCommand> runner_commands() {
  return {
    {"print", "\"TEXT\"", "prints TEXT",
     [](Scenario&, const Words& a) {
       std::printf("harness: %s\n", a[0].c_str());
       return true;
     }},
  };
}

}  // namespace

const std::vector<ScenarioCommand>& scenario_commands() {
  // Built once, on the first call. The rows then stay in place, so command can hold a pointer to
  // one.
  static const std::vector<ScenarioCommand> rows = [] {
    using Section = std::vector<ScenarioCommand> (*)();
    // Order matters only between rows with the same name: command keeps the first one it meets.
    const Section sections[] = {clock_commands,       key_commands,       entry_point_commands,
                                window_commands,      game_commands,      player_commands,
                                player_utility_commands,
                                pad_commands,
                                file_commands,        movie_commands,     timecycle_commands,
                                expectation_commands, bus_commands,       runner_commands};
    std::vector<ScenarioCommand> all;
    for (Section section : sections) {
      std::vector<ScenarioCommand> part = section();
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return rows;
}

// Counts the words of the row's args text, where brackets mark an optional group that may span
// several words. For "A [B C]", A raises both counts, while B and C raise only most, giving least
// 1 and most 3.
void argument_counts(const ScenarioCommand& command, size_t& least, size_t& most) {
  least = most = 0;
  bool optional = false;
  std::istringstream in(command.args);
  std::string word;
  while (in >> word) {
    if (word.front() == '[') optional = true;
    ++most;
    if (!optional) ++least;
    // Tested after counting, so the word that carries the closing bracket still belongs to the
    // optional group.
    if (word.back() == ']') optional = false;
  }
}

// [SECTION] Running lines --------------------------------------------------------------------
bool Scenario::run_text(const std::string& text, const std::string& source_name) {
  source_ = source_name;
  std::istringstream in(text);
  std::string line;
  line_number_ = 0;
  while (std::getline(in, line)) {
    ++line_number_;
    // The first line that cannot be run ends the scenario. An expectation that does not hold is
    // only counted by expect.
    if (!run_line(line)) return false;
  }
  return true;
}

bool Scenario::run_line(const std::string& line) {
  Words words;
  std::string why;
  if (!split(line, words, why)) {
    error_ = source_ + ":" + std::to_string(line_number_) + ": " + why;
    return false;
  }
  // Blank lines and pure comments succeed without being echoed.
  if (words.empty()) return true;
  std::printf("harness: > %s\n", line.c_str());
  // Flushed before the command runs, so the output already names this line if the command ends the
  // process.
  std::fflush(stdout);
  if (!command(words)) {
    // The reason is still empty only when command found no matching row; its other refusals set
    // one.
    if (error_.empty()) error_ = "cannot understand this line";
    error_ = source_ + ":" + std::to_string(line_number_) + ": " + error_ + ": " + line;
    return false;
  }
  return true;
}

// Finds the row, checks the number of arguments against its args text and runs it. On failure the
// reason is left in error_, and run_line adds the source, line number and text.
bool Scenario::command(const Words& w) {
  // The row with the longest name whose words begin the line.
  const ScenarioCommand* found = nullptr;
  size_t name_words = 0;
  for (const ScenarioCommand& row : scenario_commands()) {
    Words name;
    std::string why;
    split(row.name, name, why);
    // Only a strictly longer name replaces the current match, so with rows "a" and "a b" the line
    // "a b c" goes to the second, with c as its argument. Names longer than the line are skipped,
    // which also keeps std::equal within w.
    if (name.size() <= name_words || name.size() > w.size()) continue;
    if (std::equal(name.begin(), name.end(), w.begin())) {
      found = &row;
      name_words = name.size();
    }
  }
  if (!found) return false;
  Words args(w.begin() + long(name_words), w.end());
  size_t least = 0, most = 0;
  argument_counts(*found, least, most);
  std::string usage = std::string(found->name) + (most ? std::string(" takes ") + found->args : " takes no arguments");
  if (args.size() < least || args.size() > most) {
    error_ = usage;
    return false;
  }
  if (found->run(*this, args)) return true;
  // A reason set by the command through fail is kept; a plain false gets the usage text.
  if (error_.empty()) error_ = usage;
  return false;
}

// Prints the outcome and counts a failure, but returns nothing, so it does not stop the run by
// itself.
void Scenario::expect(bool ok, const std::string& what) {
  if (ok) {
    std::printf("harness:   ok: %s\n", what.c_str());
  } else {
    ++failures_;
    std::printf("harness:   FAILED: %s (%s:%d)\n", what.c_str(), source_.c_str(), line_number_);
  }
  std::fflush(stdout);
}

void Scenario::note(const std::string& text) {
  std::printf("harness:   note: %s (%s:%d)\n", text.c_str(), source_.c_str(), line_number_);
  std::fflush(stdout);
}

// Returns false so that a command can give its reason and end in one statement.
bool Scenario::fail(const std::string& why) {
  error_ = why;
  return false;
}

// [SECTION] The game folder --------------------------------------------------------------------
std::vector<std::pair<std::string, u64>> list_game_files(const std::wstring& root) {
  std::vector<std::pair<std::string, u64>> out;
  // The walk carries paths relative to root and calls itself for subfolders, which is why it needs
  // a named std::function.
  std::function<void(const std::wstring&)> walk = [&](const std::wstring& relative) {
    std::wstring dir = relative.empty() ? root : root + L"\\" + relative;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &data);
    // A folder that cannot be listed adds nothing, so a missing root gives an empty list.
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The relative path is compared, so only a harness-dlls folder directly under root is left
        // out; one deeper down is walked.
        if (rel != L"harness-dlls") walk(rel);
      } else {
        // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
        out.emplace_back(narrow(rel), (u64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
      }
    } while (FindNextFileW(h, &data));
    FindClose(h);
  };
  walk(L"");
  // The order in which Windows lists files depends on the file system; sorting by path makes two
  // listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zk_harness
