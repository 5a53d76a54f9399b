// The translation text format: sections, both quotings, escapes and the lines
// that fail (each reported with its line number and why).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelkor-rt/lang/translation_format.h"

using namespace zelkor;

namespace {

// Turns a missing value into a visible text, so that a key with an empty value, which gives "",
// can't be mistaken for a key that was not found.
std::string lookup(const std::string& text, const char* key) {
  Opt<String> value = find_translation(Str(text.data(), text.size()), key);
  return value ? std::string(value->data(), value->size()) : "(not found)";
}

// What the reader gave for one line. The value and the problem share a field, so a whole text can
// be compared as one list.
struct Outcome {
  u32 line;
  std::string key;
  std::string value_or_problem;  // the value, or "fails: " and the problem
  bool operator==(const Outcome& o) const {
    return line == o.line && key == o.key && value_or_problem == o.value_or_problem;
  }
};

// Lets the test framework print an Outcome in readable form when two lists differ.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.line << " " << o.key << " " << o.value_or_problem;
}

// Collects what the reader returns until next() says there is no more. A failing line is an entry
// too, with a problem in place of the value, and reading goes on after it.
std::vector<Outcome> read_all(const std::string& text) {
  std::vector<Outcome> out;
  TranslationReader reader(Str(text.data(), text.size()));
  TranslationEntry entry;
  while (reader.next(entry)) {
    // Copied before the next call, because the same entry is filled again for each line.
    std::string key(entry.key.data(), entry.key.size());
    if (entry.value)
      out.push_back({entry.line, key, std::string(entry.value->data(), entry.value->size())});
    else
      out.push_back({entry.line, key, "fails: " + std::string(entry.problem.data(), entry.problem.size())});
  }
  return out;
}

}  // namespace

TEST(TranslationText, Lookups) {
  struct Case {
    const char* name;
    std::string text;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "prompt.ok = \"OK\"\n", "prompt.ok", "OK"},
      {"a section names the key", "[menu]\nsearch = \"Search:\"\n", "menu.search", "Search:"},
      {"the bare key is not the section's", "[menu]\nsearch = \"Search:\"\n", "search", "(not found)"},
      {"section name trimmed", "[  menu  ]\nsearch = \"S\"\n", "menu.search", "S"},
      {"a later section replaces the prefix", "[menu]\n[prompt]\nok = \"x\"\n", "prompt.ok", "x"},
      {"text after ] is not part of the name", "[menu] # the menu\nsearch = \"S\"\n", "menu.search", "S"},
      {"before any section keys are as written", "menu.search = \"S\"\n[pad]\n", "menu.search", "S"},
      {"key and value trimmed", "  \t prompt.ok   =   \"OK\"  \r\n", "prompt.ok", "OK"},
      {"first good line wins", "a = \"one\"\na = \"two\"\n", "a", "one"},
      {"a failing line is skipped", "a = one\na = \"two\"\n", "a", "two"},
      {"unquoted value fails", "prompt.ok = OK\n", "prompt.ok", "(not found)"},
      {"comment line", "# a = \"x\"\n", "a", "(not found)"},
      {"byte-order mark then blanks", "\xEF\xBB\xBF  a = \"x\"\n", "a", "x"},
      {"mark on a later line too", "b = \"y\"\n\xEF\xBB\xBF" "a = \"x\"\n", "a", "x"},
      {"single quotes are literal", "a = 'C:\\temp \\n \"q\"'\n", "a", "C:\\temp \\n \"q\""},
      {"single quotes end at the first quote", "a = 'it'll'\n", "a", "it"},
      {"unterminated single quote fails", "a = 'open\n", "a", "(not found)"},
      {"escapes", "a = \"q\\\" b\\\\ n\\n t\\t\"\n", "a", "q\" b\\ n\n t\t"},
      {"\\u escape", "a = \"\\u00e9\\u00A0:\"\n", "a", "\xC3\xA9\xC2\xA0:"},
      {"\\U escape beyond the BMP", "a = \"\\U0001F600\"\n", "a", "\xF0\x9F\x98\x80"},
      {"unknown escape keeps both", "a = \"\\q\\x41\"\n", "a", "\\q\\x41"},
      {"ends at the first unescaped quote", "a = \"x\" y \"z\"\n", "a", "x"},
      {"unterminated double quote fails", "a = \"open\n", "a", "(not found)"},
      {"escaped closing quote leaves it open", "a = \"open\\\"\n", "a", "(not found)"},
      {"surrogate fails", "a = \"\\uD800\"\n", "a", "(not found)"},
      {"\\U surrogate fails", "a = \"\\U0000DFFF\"\n", "a", "(not found)"},
      {"beyond U+10FFFF fails", "a = \"\\U00110000\"\n", "a", "(not found)"},
      {"NUL fails", "a = \"\\u0000\"\n", "a", "(not found)"},
      {"too few hex digits fail", "a = \"\\u12\"\n", "a", "(not found)"},
      {"a non-hex digit fails", "a = \"\\u12G4\"\n", "a", "(not found)"},
      {"empty values are values", "a = \"\"\nb = ''\n", "b", ""},
      {"value with = inside", "a = \"x = y\"\n", "a", "x = y"},
      {"no newline at the end", "a = \"x\"", "a", "x"},
      {"keys are matched with case", "A = \"x\"\n", "a", "(not found)"},
      {"empty text", "", "a", "(not found)"},
  };
  // The case's name is printed on a mismatch, since the loop would otherwise not tell which text
  // failed.
  for (const Case& c : cases) EXPECT_EQ(lookup(c.text, c.key), c.expected) << c.name;
}

TEST(TranslationText, EveryEntryLineWithItsLineNumberAndProblem) {
  std::string text =
      "# header\n"                 // 1
      "\n"                         // 2
      "top = \"t\"\n"              // 3
      "[prompt]\n"                 // 4
      "ok = OK\n"                  // 5
      "cancel = \"Cancel\n"        // 6
      "no equals sign\n"           // 7
      " = \"no key\"\n"            // 8
      "bad = \"\\uDC00\"\n"        // 9
      "good = 'fine'\n";           // 10
  EXPECT_EQ(read_all(text), (std::vector<Outcome>{
                                {3, "top", "t"},
                                {5, "prompt.ok", "fails: the value is not quoted"},
                                {6, "prompt.cancel", "fails: the value has no closing quote"},
                                {7, "", "fails: expected `key = value`"},
                                {8, "", "fails: the key is empty"},
                                {9, "prompt.bad", "fails: the escape is not a character"},
                                {10, "prompt.good", "fine"},
                            }));
}
