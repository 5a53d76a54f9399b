// The settings reader: one line's outcome per case, then lookups, section
// listing, writing back, and the value interpreters.
#include <gtest/gtest.h>

#include <string>

#include "zelkor-rt/config.h"

using namespace zelkor;

namespace {

// Small texts go through parse_config, and the resulting entries and errors are compared either
// one by one or through dump(), which flattens them into a single string. Lookup, merging and
// section listing then work on such a Config, relying on entries staying in order so that a later
// one overrides an earlier one. The writing tests send config_to_text output back through
// parse_config to see what survives. The value and name checks at the end need no Config at all.
// Each test builds its own data, so none depends on another.
const char* const ESCAPE_MSG = "unknown escape (use \\\" \\\\ \\n \\t)";
// Also the outcome for "abc\" with nothing after it: the backslash turns the last quote into text,
// so no quote is left to close the string. With the backslash as the very last character, the
// escape message comes instead.
const char* const UNCLOSED_DOUBLE_MSG = "string without a closing `\"`";

std::string s(Str text) { return std::string(text.data(), text.size()); }

// Every entry as "key=value", every error as "line N: message", one string.
std::string dump(const Config& c) {
  // Entries come first and errors after them, so the string does not show how they were mixed in
  // the text; the line number in each error does.
  std::string out;
  for (const ConfigEntry& e : c.entries) out += s(e.key) + "=" + s(e.value) + "\n";
  for (const ConfigError& e : c.errors) out += "! " + s(e.display()) + "\n";
  return out;
}

}  // namespace

// One line yields exactly one entry or one error, never both. A key without a dot and outside a
// section gets the prefix zelkor., while mod.format is taken as it stands. Keys are lower-cased
// and values are not: Log_File = False becomes zelkor.log_file with the value False.
TEST(ConfigParse, OneLineOutcomes) {
  struct Case {
    const char* text;
    // This also selects the branch in the loop below, so a row that expects an error must have
    // null here.
    const char* key;    // null when the line must add no entry
    const char* value;  // or the error message
  } cases[] = {
      // Keys outside any section.
      {"enabled = true", "zelkor.enabled", "true"},
      {"mod.format = png", "mod.format", "png"},
      {"Log_File = False", "zelkor.log_file", "False"},
      {"a-b_c.d-1 = x", "a-b_c.d-1", "x"},
      // Bare values.
      {R"(output_dir = D:\Shots # my folder)", "zelkor.output_dir", R"(D:\Shots)"},
      {"x = 1 2  3  ", "zelkor.x", "1 2  3"},
      {"x = a=b", "zelkor.x", "a=b"},
      {"x =", nullptr, "missing value"},
      {"x =    # only a comment", nullptr, "missing value"},
      {"x = [1, 2]", nullptr, "arrays and inline tables are not supported"},
      {"x = {a = 1}", nullptr, "arrays and inline tables are not supported"},
      // Double-quoted values.
      {R"(x = "a \"b\" \\ \n \t")", "zelkor.x", "a \"b\" \\ \n \t"},
      {R"(x = "  padded  "   # note)", "zelkor.x", "  padded  "},
      {R"(x = "# not a comment")", "zelkor.x", "# not a comment"},
      {R"(x = "")", "zelkor.x", ""},
      {R"(output_dir = "D:\Shots")", nullptr, ESCAPE_MSG},
      {R"(x = "abc\)", nullptr, ESCAPE_MSG},
      {R"(x = "abc\r")", nullptr, ESCAPE_MSG},
      {R"(x = "abc)", nullptr, UNCLOSED_DOUBLE_MSG},
      {R"(x = "abc\")", nullptr, UNCLOSED_DOUBLE_MSG},
      {R"(x = "a" b)", nullptr, "unexpected text after the closing quote"},
      // Literal values.
      {R"(output_dir = 'D:\Shots')", "zelkor.output_dir", R"(D:\Shots)"},
      {R"(x = 'say "hi" # here'  # c)", "zelkor.x", R"(say "hi" # here)"},
      {"x = ''", "zelkor.x", ""},
      {"x = 'abc", nullptr, "string without a closing `'`"},
      {"x = 'a'b", nullptr, "unexpected text after the closing quote"},
      // Keys.
      {"a..b = 1", nullptr, "bad key (use letters, digits, `_`, `-` and `.`)"},
      {".a = 1", nullptr, "bad key (use letters, digits, `_`, `-` and `.`)"},
      {"a. = 1", nullptr, "bad key (use letters, digits, `_`, `-` and `.`)"},
      {"a b = 1", nullptr, "bad key (use letters, digits, `_`, `-` and `.`)"},
      {"\"a\" = 1", nullptr, "bad key (use letters, digits, `_`, `-` and `.`)"},
      {"= 1", nullptr, "bad key (use letters, digits, `_`, `-` and `.`)"},
      {"just words", nullptr, "expected `key = value`"},
      // Headers.
      {"[[mod]]", nullptr, "arrays of tables (`[[...]]`) are not supported"},
      {"[mod", nullptr, "section header without `]`"},
      {"[mod] x", nullptr, "unexpected text after the section header"},
      {"[]", nullptr, "bad section name"},
      {"[a..b]", nullptr, "bad section name"},
      {"[mo d]", nullptr, "bad section name"},
  };
  for (const Case& c : cases) {
    Config cfg = parse_config(c.text);
    if (c.key) {
      // Fatal along with the next check, because entries[0] is read right after; the dump shows
      // which error came up instead.
      ASSERT_EQ(cfg.errors.size(), 0u) << c.text << "\n" << dump(cfg);
      ASSERT_EQ(cfg.entries.size(), 1u) << c.text;
      EXPECT_EQ(s(cfg.entries[0].key), c.key) << c.text;
      EXPECT_EQ(s(cfg.entries[0].value), c.value) << c.text;
    } else {
      EXPECT_EQ(cfg.entries.size(), 0u) << c.text;
      ASSERT_EQ(cfg.errors.size(), 1u) << c.text << "\n" << dump(cfg);
      EXPECT_EQ(s(cfg.errors[0].message), c.value) << c.text;
      // Line numbers start at 1, not 0.
      EXPECT_EQ(cfg.errors[0].line, 1u) << c.text;
    }
  }
}

// The table above compares with ESCAPE_MSG, which is itself written with C++ escapes, so a
// miscounted backslash could hide in both places. Raw strings spell the message as a player sees
// it.
TEST(ConfigParse, EscapeMessageShowsTheEscapesAsTyped) {
  Config cfg = parse_config(R"(x = "\q")");
  ASSERT_EQ(cfg.errors.size(), 1u);
  // Backslash-quote, two backslashes, backslash-n, backslash-t.
  EXPECT_EQ(s(cfg.errors[0].message), R"(unknown escape (use \" \\ \n \t))");
  EXPECT_EQ(s(cfg.errors[0].display()), R"(line 1: unknown escape (use \" \\ \n \t))");
}

// A header replaces the section instead of nesting in the one before, and a dotted key is added to
// it whole: [Mod.Extra] with A.B gives mod.extra.a.b.
TEST(ConfigParse, SectionsLowerCaseKeysNotValues) {
  Config cfg = parse_config("[Mod]\nFormat = BMP\n[Mod.Extra]  # sub\nA.B = c\n");
  EXPECT_EQ(dump(cfg), "mod.format=BMP\nmod.extra.a.b=c\n");
}

// Each of the four refused headers is followed by a key, and all of these must stay in [keys].
// Even [x] y, whose name could be read, opens nothing, so e becomes keys.e and not x.e.
TEST(ConfigParse, BadHeaderKeepsTheCurrentSection) {
  Config cfg = parse_config(
      "[keys]\n"
      "a = 1\n"
      "[bad name]\n"
      "b = 2\n"
      "[[arr]]\n"
      "c = 3\n"
      "[open\n"
      "d = 4\n"
      "[x] y\n"
      "e = 5\n");
  EXPECT_EQ(dump(cfg),
            "keys.a=1\nkeys.b=2\nkeys.c=3\nkeys.d=4\nkeys.e=5\n"
            "! line 3: bad section name\n"
            "! line 5: arrays of tables (`[[...]]`) are not supported\n"
            "! line 7: section header without `]`\n"
            "! line 9: unexpected text after the section header\n");
}

TEST(ConfigParse, BadLinesAreCountedAndSkippedNotFatal) {
  Config cfg = parse_config(
      "# framework\n"
      "\n"
      "[keys]\n"
      "a..b = 1\n"
      "take_screenshot = F12\n"
      "   \t  \n"
      "x = [1]\n"
      "y = \"open\n"
      "z = 'ok'\n");
  EXPECT_EQ(dump(cfg),
            "keys.take_screenshot=F12\nkeys.z=ok\n"
            "! line 4: bad key (use letters, digits, `_`, `-` and `.`)\n"
            "! line 7: arrays and inline tables are not supported\n"
            "! line 8: string without a closing `\"`\n");
}

TEST(ConfigParse, WindowsLineEndsAndByteOrderMarkReadLikePlainText) {
  const char* plain = "[mod]\nformat = \"png\"\nbad line\nlast = 1";
  // A hex escape in a C++ literal takes in all hex digits that follow it, so the character after
  // the mark must not be one. A text starting with a letter from a to f would need the literal
  // split there.
  const char* windows = "\xEF\xBB\xBF[mod]\r\nformat = \"png\"\r\nbad line\r\nlast = 1";
  EXPECT_EQ(dump(parse_config(windows)), dump(parse_config(plain)));
  // Needed beside the comparison above, which would also pass if both texts were read wrongly in
  // the same way.
  EXPECT_EQ(dump(parse_config(plain)),
            "mod.format=png\nmod.last=1\n! line 3: expected `key = value`\n");
  // A BOM before a comment or on a line of its own leaves nothing behind.
  EXPECT_EQ(dump(parse_config("\xEF\xBB\xBF# c\n\xEF\xBB\xBF\xEF\xBB\xBF\nk = v")),
            "zelkor.k=v\n");
  // Blanks after the mark do not hide a header behind it.
  EXPECT_EQ(dump(parse_config("\xEF\xBB\xBF  [Mod]\nk = v")), "mod.k=v\n");
}

TEST(ConfigParse, CrOnlyBeforeLfIsALineEnd) {
  // A CR elsewhere is part of the line; trimming removes it at the ends.
  Config cfg = parse_config("x = \"a\rb\"\r\ny = c\r");
  // The CR inside the quotes is kept as part of x. The one after y = c has no LF behind it, so it
  // is not a line end, but it goes when the bare value is trimmed.
  EXPECT_EQ(dump(cfg), "zelkor.x=a\rb\nzelkor.y=c\n");
}

TEST(ConfigParse, EmptyTextGivesNothing) {
  for (const char* text : {"", "\n\n", "# only\r\n", "\xEF\xBB\xBF"}) {
    Config cfg = parse_config(text);
    EXPECT_EQ(cfg.entries.size(), 0u) << text;
    EXPECT_EQ(cfg.errors.size(), 0u) << text;
  }
}

TEST(ConfigParse, LineNumbersCountEveryLine) {
  // The lines are: two empty, the comment, one with only a CR, bad as the fifth, two more empty,
  // and bad too as the eighth.
  Config cfg = parse_config("\n\n# c\n\r\nbad\n\n\nbad too");
  ASSERT_EQ(cfg.errors.size(), 2u);
  EXPECT_EQ(cfg.errors[0].line, 5u);
  EXPECT_EQ(cfg.errors[1].line, 8u);
  EXPECT_EQ(s(cfg.errors[1].display()), "line 8: expected `key = value`");
}

TEST(ConfigLookup, LastEntryWinsIgnoringCase) {
  Config cfg = parse_config("[mod]\nformat = png\nFORMAT = bmp\n[keys]\nmenu = F1\n");
  EXPECT_EQ(s(*config_get(cfg, "mod.format")), "bmp");
  EXPECT_EQ(s(*config_get(cfg, "MOD.Format")), "bmp");
  // Lookup needs the full key. It neither searches the sections for a bare name nor accepts the
  // beginning of a key, as the next check shows.
  EXPECT_FALSE(config_get(cfg, "format").has());
  EXPECT_FALSE(config_get(cfg, "mod.form").has());

  // Setting adds a new entry at the end instead of changing the old one: the last entry was
  // keys.menu until now. The key is lower-cased on the way in, as the reader does it.
  config_set(cfg, "Mod.Format", "PNG");
  EXPECT_EQ(s(cfg.entries.back().key), "mod.format");
  EXPECT_EQ(s(*config_get(cfg, "mod.format")), "PNG");
}

TEST(ConfigLookup, MergedValuesWin) {
  Config embedded = parse_config("model_wait_ms = 100\nupdate = false\n");
  Config file = parse_config("[zelkor]\nmodel_wait_ms = 200\nbroken\n");
  // The file's entries must land behind the embedded ones, since the last entry wins. Both
  // model_wait_ms lines remain, hence three entries below, and 200 overrides 100.
  config_merge(embedded, file);
  EXPECT_EQ(s(*config_get(embedded, "zelkor.model_wait_ms")), "200");
  EXPECT_EQ(s(*config_get(embedded, "zelkor.update")), "false");
  EXPECT_EQ(embedded.entries.size(), 3u);
  EXPECT_EQ(embedded.errors.size(), 0u);  // each source reports its own errors
}

// A repeated name keeps its first place but takes its last value, so a stays in front of b with
// the value 3. [keys.sub] belongs to the section as sub.d, whereas [keysx] merely starts with the
// same letters and is left out.
TEST(ConfigSections, EachNameOnceAtFirstPositionWithLastValue) {
  Config cfg = parse_config(
      "[keys]\n"
      "a = 1\n"
      "b = 2\n"
      "[keysx]\n"
      "c = 9\n"
      "[keys]\n"
      "a = 3\n"
      "[keys.sub]\n"
      "d = 4\n");
  // A key equal to the section's own name has no dot and nothing after it, so it must not appear
  // as an entry with an empty name.
  config_set(cfg, "keys", "no name");
  Vec<SectionEntry> list = section_entries(cfg, "keys");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(s(list[0].name), "a");
  EXPECT_EQ(s(list[0].value), "3");
  EXPECT_EQ(s(list[1].name), "b");
  EXPECT_EQ(s(list[2].name), "sub.d");
  EXPECT_EQ(section_entries(cfg, "mod").size(), 0u);
}

TEST(ConfigWrite, SectionsInFirstOrderQuotedValues) {
  Config cfg = parse_config(
      "# comment dropped\n"
      "[mod]\n"
      "format = png  # bare\n"
      "dir = 'C:\\x'\n"
      "[keys]\n"
      "take_screenshot = F12\n"
      "[mod]\n"
      "format = \"bmp\"\n"
      "[mod.extra]\n"
      "deep = 1\n"
      "enabled = on\n");
  // The two [mod] blocks become one, and format stays first although its value comes from the
  // second block. The path gets double quotes with doubled backslashes here, unlike the single
  // quotes that append_config_value picks.
  EXPECT_EQ(s(config_to_text(cfg)),
            "[mod]\n"
            "format = \"bmp\"\n"
            "dir = \"C:\\\\x\"\n"
            "\n"
            "[keys]\n"
            "take_screenshot = \"F12\"\n");
  // A key written outside any section lands in [zelkor].
  EXPECT_EQ(s(config_to_text(parse_config("enabled = true"))), "[zelkor]\nenabled = \"true\"\n");
  EXPECT_EQ(s(config_to_text(Config{})), "");
}

TEST(ConfigWrite, AwkwardValuesReadBackUnchanged) {
  const char* values[] = {
      "say \"hi\"",         "C:\\Users\\me\\",  "tab\there",    "two\nlines",
      "\\n is not a newline", "'single' quotes", "# hash",       " padded ",
      "",                   "\\\"",              "caf\xC3\xA9", "a=b [c] {d}",
  };
  Config cfg;
  // The keys run from mod.ka to mod.kl, all different, so no value overrides another, and all in
  // one section, so the order survives writing. More than 26 values would run past z into
  // characters that a key cannot hold.
  for (usize i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    String key("mod.k");
    key.push(char('a' + i));
    config_set(cfg, key, values[i]);
  }
  String text = config_to_text(cfg);
  Config back = parse_config(text);
  ASSERT_EQ(back.errors.size(), 0u) << s(text) << dump(back);
  // Fatal, because the loop below reads both lists at the same index.
  ASSERT_EQ(back.entries.size(), cfg.entries.size());
  for (usize i = 0; i < cfg.entries.size(); ++i) {
    EXPECT_EQ(s(back.entries[i].key), s(cfg.entries[i].key));
    EXPECT_EQ(s(back.entries[i].value), values[i]) << s(text);
  }
}

// The reader knows no escape for CR and refuses \r, so writing one would make the whole line
// unreadable. Dropping it costs only the CR itself: d, CR, LF, e reads back as d, LF, e.
TEST(ConfigWrite, QuoteAndBackslashAreEscapedAndCrIsDropped) {
  Config cfg;
  config_set(cfg, "mod.v", "a\"b\\c\td\r\ne");
  EXPECT_EQ(s(config_to_text(cfg)), "[mod]\nv = \"a\\\"b\\\\c\\td\\ne\"\n");
  EXPECT_EQ(s(*config_get(parse_config(config_to_text(cfg)), "mod.v")), "a\"b\\c\td\ne");
}

// Surrounding blanks, tabs and line feeds are trimmed and letter case is ignored, but the word
// must match whole: neither t nor truee nor 01 counts.
TEST(ConfigValues, Booleans) {
  struct Case {
    const char* text;
    int expected;  // 1 true, 0 false, -1 invalid
  } cases[] = {
      {"true", 1},  {" YES ", 1}, {"On", 1},   {"1", 1},     {"false", 0}, {"No", 0},
      {"OFF", 0},   {"0", 0},     {"", -1},    {"t", -1},    {"2", -1},    {"truee", -1},
      {"y", -1},    {"01", -1},   {"\ttrue\n", 1},
  };
  for (const Case& c : cases) {
    Opt<bool> got = parse_bool(c.text);
    // An empty Opt is mapped to -1 so that an invalid text cannot pass for a plain false, which is
    // 0.
    EXPECT_EQ(got.has() ? int(*got) : -1, c.expected) << c.text;
  }
}

// Underscores are skipped wherever they stand, so _1__0_ is 10, but at least one digit must
// remain: _ and 0x_ are invalid. A single plus is allowed before decimal digits only, hence +0x10
// is refused. 18446744073709551615 is the largest u64; one more is refused instead of wrapping to
// 0.
TEST(ConfigValues, Integers) {
  struct Case {
    const char* text;
    bool valid;
    u64 value;
  } cases[] = {
      {"0", true, 0},
      {"5000", true, 5000},
      {" 60000 ", true, 60000},
      {"+7", true, 7},
      {"1_000", true, 1000},
      {"_1__0_", true, 10},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"0x_ff", true, 255},
      {"0xFFFFFFFFFFFFFFFF", true, ~u64(0)},
      {"18446744073709551615", true, ~u64(0)},
      {"18446744073709551616", false, 0},
      {"0x10000000000000000", false, 0},
      {"-1", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"_", false, 0},
      {"0x", false, 0},
      {"0x_", false, 0},
      {"1f", false, 0},
      {"0xG", false, 0},
      {"1.5", false, 0},
      {"1 000", false, 0},
      {"++1", false, 0},
      {"1+", false, 0},
      {"+0x10", false, 0},
  };
  for (const Case& c : cases) {
    Opt<u64> got = parse_integer(c.text);
    // Fatal, so that *got below is read only when there is a value; the 0 in invalid rows is never
    // compared.
    ASSERT_EQ(got.has(), c.valid) << c.text;
    if (c.valid) EXPECT_EQ(*got, c.value) << c.text;
  }
}

// Dots split the name into parts and no part may be empty, which rules out .a, a. and a..b. A part
// may consist of nothing but - or _, so _.- is valid. Letters outside ASCII are not accepted.
TEST(ConfigNames, Validity) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"a", true},   {"mod.output_dir", true}, {"A-1_b", true}, {"", false},
               {".a", false}, {"a.", false},            {"a..b", false}, {"a b", false},
               {"é", false},  {"a/b", false},           {"-", true},     {"_.-", true}};
  for (const Case& c : cases) EXPECT_EQ(is_valid_config_name(c.name), c.valid) << c.name;
}
