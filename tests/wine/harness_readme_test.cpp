// The README's harness section against the harness's own tables: every
// option of harness_options() and every command of scenario_commands()
// has a row there, written as the table writes it, and the README names
// nothing the harness lacks. Rows may come in any order and say what they
// like beside the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "tools/harness/command_line.h"
#include "tools/harness/scenario.h"

namespace {

using namespace zk_harness;

std::string readme_text() {
  // Wine maps drive Z: to the Unix root by default, which is how the source directory compiled in
  // as ZK_SOURCE_DIR is reached from a Windows program.
  std::string path = "Z:" ZK_SOURCE_DIR "/README.md";
  std::replace(path.begin(), path.end(), '/', '\\');
  return read_file(widen(path));
}

// The text from a "## " heading to the next one.
std::string section(const std::string& text, const std::string& heading) {
  // The newlines on both sides make the heading match as a whole line: a longer heading does not
  // count, and one on the very first line of the text is not found.
  size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  // Starts past the section's own leading newline, or it would find this same heading again and
  // return nothing. A "### " heading does not end the section, since a space must follow the
  // second hash.
  size_t end = text.find("\n## ", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The `code` spans of the first cell of every row of the tables whose
// header's first cell is `header` (\| inside a span is a bar).
std::multiset<std::string> first_cell_spans(const std::string& text, const std::string& header) {
  std::multiset<std::string> spans;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '|') {
      inside = false;
      continue;
    }
    // Finds the first bar after the leading one that has no backslash before it, so a on\|off
    // stays in one cell. Without such a bar the cell is the rest of the line.
    size_t cut = 1;
    while (cut < line.size() && !(line[cut] == '|' && line[cut - 1] != '\\')) ++cut;
    std::string cell = line.substr(1, cut - 1);
    std::string trimmed = cell;
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    if (trimmed == header) {
      inside = true;
      continue;
    }
    // The row of dashes under the header holds nothing but dashes, colons and spaces and is
    // skipped here, as is a row whose first cell is empty.
    if (!inside || trimmed.find_first_not_of("-: ") == std::string::npos) continue;
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
      size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      std::string span = cell.substr(open + 1, close - open - 1);
      // Erasing the backslash leaves bar on the bar itself, so the next search goes on from there
      // and cannot meet the same escape twice.
      for (size_t bar = span.find("\\|"); bar != std::string::npos; bar = span.find("\\|", bar))
        span.erase(bar, 1);
      spans.insert(span);
      // Moves on to the closing backtick, so that it is not taken for the opening one of the next
      // span.
      open = close;
    }
  }
  return spans;
}

std::string listed(const std::multiset<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += "\n  " + n;
  return out;
}

// Both differences rely on the multisets being sorted, and they respect counts: a name that stands
// once in the table and twice in the README leaves one copy in unknown.
void expect_same(const std::multiset<std::string>& table, const std::multiset<std::string>& readme,
                 const char* what) {
  std::multiset<std::string> missing, unknown, twice;
  std::set_difference(table.begin(), table.end(), readme.begin(), readme.end(),
                      std::inserter(missing, missing.end()));
  std::set_difference(readme.begin(), readme.end(), table.begin(), table.end(),
                      std::inserter(unknown, unknown.end()));
  EXPECT_TRUE(missing.empty()) << what << " the README's harness section lacks (write them as shown):"
                               << listed(missing);
  EXPECT_TRUE(unknown.empty()) << what << " the README's harness section has but the harness does not:"
                               << listed(unknown);
}

TEST(HarnessReadme, ListsEveryOptionAndScenarioCommandOfTheHarnessTables) {
  const std::string harness = section(readme_text(), "## The harness");
  ASSERT_FALSE(harness.empty()) << "no \"## The harness\" section in " ZK_SOURCE_DIR "/README.md";

  std::multiset<std::string> options, commands;
  // Builds the text a row must show, such as "press KEY [FRAMES]". The argument text is
  // dereferenced, so an option without one needs an empty string, not a null pointer.
  for (const HarnessOption& o : harness_options())
    options.insert(std::string(o.name) + (*o.arg ? std::string(" ") + o.arg : ""));
  for (const ScenarioCommand& c : scenario_commands())
    commands.insert(std::string(c.name) + (*c.args ? std::string(" ") + c.args : ""));
  expect_same(options, first_cell_spans(harness, "Option"), "options");
  expect_same(commands, first_cell_spans(harness, "Command"), "scenario commands");
}

TEST(HarnessReadme, TableRowsAreFoundWhereverTheyStandAndBarsAreUnescaped) {
  // The second cell's span and the one in the prose must both be left out. The prose line also
  // ends the first table, so the Option rows do not count as commands.
  const std::string text =
      "| Command | Does |\n|---|---|\n| `b X`, `a on\\|off` | two |\n| `c` | `not this` |\n\n"
      "prose `d`\n| Option | Does |\n|---|---|\n| `--e N` | one |\n";
  EXPECT_EQ(first_cell_spans(text, "Command"), (std::multiset<std::string>{"a on|off", "b X", "c"}));
  EXPECT_EQ(first_cell_spans(text, "Option"), (std::multiset<std::string>{"--e N"}));
  EXPECT_EQ(section("x\n## The harness\nin\n## Next\nout", "## The harness"), "\n## The harness\nin");
}

TEST(HarnessTables, EveryCommandNameIsUniqueAndItsArgumentsCount) {
  std::set<std::string> seen;
  for (const ScenarioCommand& c : scenario_commands()) EXPECT_TRUE(seen.insert(c.name).second) << c.name;
  struct Counted {
    const char* name;
    size_t least, most;
  };
  const Counted cases[] = {{"press", 1, 2}, {"early-init", 0, 0}, {"window open", 0, 2},
                           {"window cover", 1, 4}, {"clock-time", 2, 3}, {"write-file", 2, 2}};
  for (const Counted& want : cases) {
    auto row = std::find_if(scenario_commands().begin(), scenario_commands().end(),
                            [&](const ScenarioCommand& c) { return std::string(c.name) == want.name; });
    ASSERT_NE(row, scenario_commands().end()) << want.name;
    // No case expects 9, so a count that argument_counts leaves unset shows up as a failure.
    size_t least = 9, most = 9;
    argument_counts(*row, least, most);
    EXPECT_EQ(least, want.least) << want.name;
    EXPECT_EQ(most, want.most) << want.name;
  }
}

}  // namespace
