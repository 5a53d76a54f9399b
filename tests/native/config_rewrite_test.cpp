// The settings writer that keeps a player's lines: one table of texts, the
// values written into them and the exact text that comes out; the lines the
// reader describes for it; and the form a written value takes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelkor-rt/config.h"
#include "zelkor-rt/config_rewrite.h"

using namespace zelkor;

namespace {

// Each table row goes through rewrite(), which runs both overloads of rewrite_config_text, checks
// that they agree and hands back one text to compare byte for byte. A further test feeds the
// output to parse_config and then to the writer again, so what is written must be readable and
// stable. The ConfigLine records that the longer overload works from are checked on their own, as
// are the quotes chosen by append_config_value. The tests share no mutable state, so they can run
// in any order.
std::string s(Str text) { return std::string(text.data(), text.size()); }

using Values = std::vector<std::pair<const char*, const char*>>;

// The writer both ways: reading the text itself, and given the text as the
// caller read it (with an entry appended since, which it must not look at);
// both give the same text.
std::string rewrite(const std::string& text, const Values& values) {
  // Pairs are set in order and the later one wins, which the last table row needs: mod.a set to 2
  // and then 3 is written as 3.
  Config wanted;
  for (const auto& [key, value] : values) config_set(wanted, key, value);
  Str t(text.data(), text.size());
  std::string plain = s(rewrite_config_text(t, wanted));
  Vec<ConfigLine> lines;
  Config read = parse_config_lines(t, lines);
  // A writer that looked a key up in this Config, instead of in the entries that the lines
  // describe, would find this value. The first row would then be rewritten although its text
  // already holds bmp, and the comparison below would fail.
  for (const auto& [key, value] : values) config_set(read, key, "appended since");
  // This has to be an EXPECT: the ASSERT macros return without a value, which does not compile in
  // a function that returns a string.
  EXPECT_EQ(s(rewrite_config_text(t, lines, read, wanted)), plain) << text;
  return plain;
}

}  // namespace

// The rows pin down where a value lands. A line whose value is in force is left alone; otherwise
// only the value is replaced. A key without a line goes after the last entry or refused line of
// its section's last block, or directly under the header if there is none.
TEST(ConfigRewrite, KeepsEveryLineItDoesNotChange) {
  struct Case {
    const char* what;
    std::string text;
    // The order matters for new sections: mod.a, keys.b, mod.c on an empty text gives [mod] with a
    // and c, then [keys] with b.
    Values values;
    std::string expected;
  } cases[] = {
      {"a text that holds every value comes back byte for byte",
       "# mine\r\n[mod]\r\nformat = bmp # bmp!\r\nprefix='Me_'\r\n\r\n[keys]\r\nsnap_photo = X",
       {{"mod.format", "bmp"}, {"mod.prefix", "Me_"}, {"keys.snap_photo", "X"}},
       "# mine\r\n[mod]\r\nformat = bmp # bmp!\r\nprefix='Me_'\r\n\r\n[keys]\r\nsnap_photo = X"},
      {"a changed bare value: the key as written, the spacing and the comment stay",
       "[mod]\n  Format  =  png   # mine\nprefix = A_\n", {{"mod.format", "bmp"}},
       "[mod]\n  Format  =  \"bmp\"   # mine\nprefix = A_\n"},
      {"a changed quoted value", "[mod]\nprefix   =   'Me_'#c\n", {{"mod.prefix", "You_"}},
       "[mod]\nprefix   =   \"You_\"#c\n"},
      {"a path is written in single quotes", "[mod]\noutput_dir = E:\\Pics\n",
       {{"mod.output_dir", "D:\\Shots"}}, "[mod]\noutput_dir = 'D:\\Shots'\n"},
      {"a path with a single quote is written with doubled backslashes",
       "[mod]\noutput_dir = x\n", {{"mod.output_dir", "D:\\Jo's"}},
       "[mod]\noutput_dir = \"D:\\\\Jo's\"\n"},
      {"tab, line feed and a double quote are escaped", "[mod]\nprefix = x\n",
       {{"mod.prefix", "a\tb\nc\"d"}}, "[mod]\nprefix = \"a\\tb\\nc\\\"d\"\n"},
      {"a key given twice: its last (winning) line is rewritten",
       "[mod]\nformat = bmp\nformat = png\n", {{"mod.format", "bmp"}},
       "[mod]\nformat = bmp\nformat = \"bmp\"\n"},
      {"a key given twice whose winning value is already right: nothing changes",
       "[mod]\nformat = png\nformat = bmp\n", {{"mod.format", "bmp"}},
       "[mod]\nformat = png\nformat = bmp\n"},
      {"a refused line of the key takes the value instead of a second line",
       "[mod]\noutput_dir = \"D:\\Shots\" # x\npictavo = true\n",
       {{"mod.output_dir", "E:\\Pics"}}, "[mod]\noutput_dir = 'E:\\Pics'\npictavo = true\n"},
      {"a refused line after a line that was read: the line that was read wins",
       "[mod]\nformat = bmp\nformat = \"jp\\g\"\n", {{"mod.format", "png"}},
       "[mod]\nformat = \"png\"\nformat = \"jp\\g\"\n"},
      {"a key with no value gets one", "[mod]\nprefix =\r\n", {{"mod.prefix", "P_"}},
       "[mod]\nprefix = \"P_\"\r\n"},
      {"a missing key goes after the section's last key, before what leads to the next",
       "[mod]\nformat = bmp\n# the keys\n\n[keys]\nx = F5\n", {{"mod.prefix", "P_"}},
       "[mod]\nformat = bmp\nprefix = \"P_\"\n# the keys\n\n[keys]\nx = F5\n"},
      {"a refused line counts as the section's last line",
       "[mod]\nformat = bmp\n= what\n\n[keys]\n", {{"mod.prefix", "P_"}},
       "[mod]\nformat = bmp\n= what\nprefix = \"P_\"\n\n[keys]\n"},
      {"a section given twice: keys go to its last block",
       "[mod]\na = 1\n[keys]\nb = 2\n[Mod]\nc = 3\n\n", {{"mod.d", "4"}},
       "[mod]\na = 1\n[keys]\nb = 2\n[Mod]\nc = 3\nd = \"4\"\n\n"},
      {"a section that is only a header", "[mod]\n\n[keys]\n", {{"mod.a", "1"}},
       "[mod]\na = \"1\"\n\n[keys]\n"},
      {"a header at the end without a line end", "[keys]\nx = F1\n[mod]", {{"mod.a", "1"}},
       "[keys]\nx = F1\n[mod]\na = \"1\"\n"},
      {"a missing section comes at the end, after a blank line", "[keys]\nx = F5",
       {{"mod.a", "1"}, {"mod.b", "2"}}, "[keys]\nx = F5\n\n[mod]\na = \"1\"\nb = \"2\"\n"},
      {"a text that already ends in a blank line gets no second one", "[keys]\nx = F5\n\n",
       {{"mod.a", "1"}}, "[keys]\nx = F5\n\n[mod]\na = \"1\"\n"},
      {"new lines end as the text's lines do", "[mod]\r\nformat = png\r\n",
       {{"mod.format", "bmp"}, {"mod.prefix", "P_"}, {"keys.x", "F1"}},
       "[mod]\r\nformat = \"bmp\"\r\nprefix = \"P_\"\r\n\r\n[keys]\r\nx = \"F1\"\r\n"},
      {"an empty text gets its sections in the order of their first key", "",
       {{"mod.a", "1"}, {"keys.b", "2"}, {"mod.c", "3"}},
       "[mod]\na = \"1\"\nc = \"3\"\n\n[keys]\nb = \"2\"\n"},
      {"a key written with its section before any header is found there",
       "mod.format = png\n[keys]\n", {{"mod.format", "bmp"}}, "mod.format = \"bmp\"\n[keys]\n"},
      {"sections and keys in other letter cases", "[Mod]\nFormat = png\n",
       {{"MOD.FORMAT", "bmp"}}, "[Mod]\nFormat = \"bmp\"\n"},
      {"a refused header opens no block: its lines stay in the section before",
       "[mod]\na = 1\n[keys junk\nb = 2\n", {{"mod.c", "3"}, {"keys.x", "F1"}},
       "[mod]\na = 1\n[keys junk\nb = 2\nc = \"3\"\n\n[keys]\nx = \"F1\"\n"},
      {"a key of two dots goes into its first section", "[mod]\na = 1\n", {{"mod.x.y", "2"}},
       "[mod]\na = 1\nx.y = \"2\"\n"},
      {"a byte order mark and the lines around stay", "\xEF\xBB\xBF[mod]\nformat = png\n",
       {{"mod.format", "bmp"}}, "\xEF\xBB\xBF[mod]\nformat = \"bmp\"\n"},
      {"keys that are not names with a section are left out", "[mod]\na = 1\n",
       {{"nodot", "1"}, {"bad key.x", "2"}, {".mod.a", "3"}}, "[mod]\na = 1\n"},
      {"the last value of a key given twice is written", "[mod]\na = 1\n",
       {{"mod.a", "2"}, {"mod.a", "3"}}, "[mod]\na = \"3\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(c.text, c.values), c.expected) << c.what;
}

TEST(ConfigRewrite, WhatItWritesReadsBackAndIsNotWrittenAgain) {
  // The format line is refused, since \g is no known escape. The writer has to replace it, keep
  // the comment after prefix and leave [mine] as it is.
  const std::string text =
      "# mine\n[mod]\nformat = \"jp\\g\"\nprefix = A_ # keep\n[mine]\nx = 'y'\n";
  // The path holds a backslash and single quotes, so it cannot go in single quotes and must
  // survive escaping. It also has no line yet, and [keys] does not exist, so both kinds of
  // insertion are covered.
  const Values values = {{"mod.format", "bmp"}, {"mod.output_dir", "C:\\A B\\'c'"},
                         {"mod.prefix", "B_"}, {"keys.take_screenshot", "Pause"}};
  std::string once = rewrite(text, values);
  Config back = parse_config(Str(once.data(), once.size()));
  // Had the refused format line been left beside a new one, its error would still show up here.
  EXPECT_TRUE(back.errors.empty()) << once;
  for (const auto& [key, value] : values) {
    Opt<Str> got = config_get(back, key);
    ASSERT_TRUE(got.has()) << key;
    EXPECT_EQ(s(*got), value) << key;
  }
  EXPECT_EQ(s(*config_get(back, "mine.x")), "y");
  // Every wanted value is now in force, so a second pass must not change a byte. A writer that
  // failed to find its own lines would make the file grow with each save.
  EXPECT_EQ(rewrite(once, values), once);
}

TEST(ConfigLines, EachLineAsTheReaderSawIt) {
  const std::string text =
      "# c\r\n[Mod]\r\nFormat = 'bmp' # x\r\nprefix = \"a\\q\"\r\n= 1\r\n[bad\r\nk = v";
  Vec<ConfigLine> lines;
  Config config = parse_config_lines(Str(text.data(), text.size()), lines);
  // Fatal, because the loop below indexes want by line number and it has seven rows.
  ASSERT_EQ(lines.size(), 7u);
  // Entries, and a refused line whose key was readable, carry the full lower-case key. A header
  // carries its name in section instead. The last row is mod.k because the refused [bad before it
  // leaves [Mod] in force.
  struct Want {
    ConfigLineKind kind;
    const char* key;
    // Quotes belong to the span, the blanks and the comment around it do not: 'bmp' # x gives
    // 'bmp' with its quotes.
    const char* value_as_written;
    const char* section;
  } want[] = {
      {ConfigLineKind::Blank, "", "", ""},
      {ConfigLineKind::Header, "", "", "mod"},
      {ConfigLineKind::Entry, "mod.format", "'bmp'", ""},
      {ConfigLineKind::Error, "mod.prefix", "\"a\\q\"", ""},
      {ConfigLineKind::Error, "", "", ""},
      {ConfigLineKind::Error, "", "", ""},
      {ConfigLineKind::Entry, "mod.k", "v", ""},
  };
  usize start = 0;
  for (usize i = 0; i < lines.size(); ++i) {
    const ConfigLine& line = lines[i];
    EXPECT_EQ(line.kind, want[i].kind) << "line " << i + 1;
    EXPECT_EQ(s(line.key), want[i].key) << "line " << i + 1;
    // The offsets count from the start of the whole text, not of the line. Lines without a value
    // need an empty span that still lies inside the text, as substr throws when the start is past
    // the end.
    EXPECT_EQ(text.substr(line.value_start, line.value_end - line.value_start),
              want[i].value_as_written)
        << "line " << i + 1;
    EXPECT_EQ(s(line.section), want[i].section) << "line " << i + 1;
    EXPECT_EQ(line.start, start) << "line " << i + 1;
    EXPECT_EQ(line.has_lf, i + 1 < lines.size()) << "line " << i + 1;
    // The next line must begin exactly here. The first line is 5 bytes with its CR and LF, so the
    // second starts at 5.
    start = line.next;
  }
  // Together with the start check in the loop, this shows that the lines cover the text without
  // gap or overlap.
  EXPECT_EQ(start, text.size());
  // The same reading as parse_config.
  Config plain = parse_config(Str(text.data(), text.size()));
  ASSERT_EQ(config.entries.size(), plain.entries.size());
  // Guards the indexing of plain.errors below; the refused lines are 4, 5 and 6.
  ASSERT_EQ(config.errors.size(), plain.errors.size());
  for (usize i = 0; i < config.errors.size(); ++i)
    EXPECT_EQ(config.errors[i].line, plain.errors[i].line);
}

// Single quotes are used for a value with a backslash, as long as it has no single quote, line
// feed or CR; the other rows get double quotes with escapes. A CR is dropped, so a, backslash, CR,
// b becomes "a\\b".
TEST(ConfigRewrite, ValueForms) {
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {
      {"png", "\"png\""},
      {"", "\"\""},
      {"D:\\Shots", "'D:\\Shots'"},
      {"%USERPROFILE%\\Pictures\\GTA_Screenshots", "'%USERPROFILE%\\Pictures\\GTA_Screenshots'"},
      {" D:\\a b ", "' D:\\a b '"},
      {"D:\\Jo's", "\"D:\\\\Jo's\""},
      {"a\\\nb", "\"a\\\\\\nb\""},
      {"a\\\rb", "\"a\\\\b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"it's", "\"it's\""},
  };
  for (const Case& c : cases) {
    // A new String per row, since append_config_value adds to whatever is already there.
    String out;
    append_config_value(out, c.value);
    EXPECT_EQ(s(out), c.written) << c.value;
  }
}
