// The framework's texts: every embedded translation against the English
// source (keys, placeholders, lines that fail, characters the menu fonts
// carry), the glyph range file itself, and `tr` with its fallbacks.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "zelkor-rt/lang/translation_format.h"
#include "zelkor/error.h"
#include "zelkor/i18n/embedded_texts.h"
#include "zelkor/i18n/translations.h"

using namespace zelkor;
using runtime_test::take_log;

namespace {

// Copies by length, so the view needs no terminating zero, and gtest compares and prints a plain
// std::string.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// UTF-8 to code points; false on a malformed sequence.
bool decode_utf8(const std::string& text, std::vector<u32>& out) {
  // The index moves by whole sequences, so it stands on a lead byte at the top of the loop; a
  // stray continuation byte there fits none of the four patterns and fails the text.
  for (size_t i = 0; i < text.size();) {
    u8 b = u8(text[i]);
    u32 cp = 0;
    size_t extra = 0;
    // The lead byte gives the high bits and the number of bytes to follow. For C2 A0, cp starts as
    // 2 with one extra byte, and the loop below makes (2 << 6) | 0x20 = 0xA0.
    if (b < 0x80) cp = b;
    else if ((b & 0xE0) == 0xC0) cp = b & 0x1F, extra = 1;
    else if ((b & 0xF0) == 0xE0) cp = b & 0x0F, extra = 2;
    else if ((b & 0xF8) == 0xF0) cp = b & 0x07, extra = 3;
    else return false;
    for (size_t k = 1; k <= extra; ++k) {
      // The bounds test comes first, so a sequence cut off by the end of the text fails without a
      // read past it. Code points decoded up to then stay in out.
      if (i + k >= text.size() || (u8(text[i + k]) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (u8(text[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return true;
}

// Binary mode keeps the line ends as they are on disk. A file that can't be opened gives an empty
// string, not an error, so the caller has to check for that.
std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(ZK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The glyph range of the menu fonts: one line of literal characters and
// "a-b" spans, as the movie's font metadata reads it.
struct GlyphRange {
  // Both ends are inclusive; a single character is stored as a span from itself to itself.
  std::vector<std::pair<u32, u32>> spans;
  bool has(u32 cp) const {
    for (const auto& [from, to] : spans)
      if (cp >= from && cp <= to) return true;
    return false;
  }
};

// Problems are reported as test failures and parsing goes on, so the caller gets a range even from
// a bad file.
GlyphRange parse_glyph_range(const std::string& file) {
  GlyphRange range;
  // Needs its own check: for an empty file, find returns npos and size() - 1 wraps to the same
  // value, so the newline check below would pass.
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(file.find('\n'), file.size() - 1) << "one line, ending in a newline";
  std::vector<u32> cps;
  EXPECT_TRUE(decode_utf8(file.substr(0, file.size() - 1), cps));
  for (size_t i = 0; i < cps.size();) {
    // A '-' joins two characters only when it has one on both sides; at the start or end of the
    // line it stands for itself. In "a-z-" the first three characters become one span and the last
    // '-' is a single character.
    bool span = i + 2 < cps.size() && cps[i + 1] == '-';
    u32 from = cps[i], to = span ? cps[i + 2] : cps[i];
    EXPECT_LE(from, to) << "span at character " << i;
    EXPECT_LE(to, 0xFFFFu) << "the fonts embed characters up to U+FFFF only";
    range.spans.push_back({from, to});
    i += span ? 3 : 1;
  }
  return range;
}

// Parsed on the first call and kept for the whole run, so a fault in the file is reported under
// whichever test asks first.
const GlyphRange& menu_glyphs() {
  static const GlyphRange range = parse_glyph_range(read_source_file("assets/menu_glyph_range.txt"));
  return range;
}

// Every {placeholder} of a text, in order.
std::vector<std::string> placeholders(const std::string& text) {
  std::vector<std::string> out;
  // The search goes on just after the last opening brace, so "{name}: {result}" gives "{name}" and
  // "{result}". The lists are compared as vectors, which means a translation must also keep the
  // English order.
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    size_t close = text.find('}', open);
    // With no closing brace from here on, no later placeholder could be complete either.
    if (close == std::string::npos) break;
    out.push_back(text.substr(open, close - open + 1));
  }
  return out;
}

// A line the reader reports lands in one of the two lists: with a value it is an entry, without
// one a failure.
struct ReadText {
  std::vector<std::pair<std::string, std::string>> entries;  // key, value, in line order
  std::vector<std::string> failures;                         // "line N: problem"
};

// Reads the text to its end. One TranslationEntry is filled again by each next call, so key, value
// and problem are copied into strings before the loop goes on.
ReadText read_text(Str text) {
  ReadText out;
  TranslationReader reader(text);
  TranslationEntry entry;
  while (reader.next(entry)) {
    if (entry.value)
      out.entries.push_back({s(entry.key), s(*entry.value)});
    else
      out.failures.push_back("line " + std::to_string(entry.line) + ": " + s(entry.problem));
  }
  return out;
}

// In the order of the English file, since EnglishIsTheSourceTable compares the two as vectors. A
// new text needs a row here, a line in each embedded translation, and a new total in the test that
// expects 33 entries.
const std::vector<std::pair<std::string, std::string>> ENGLISH_SOURCE = {
    {"menu.search", "Search:"},
    {"menu.no_matches", "No matches"},
    {"pad.picker_title", "Zelkor Mods"},
    {"prompt.ok", "OK"},
    {"prompt.cancel", "Cancel"},
    {"prompt.enter_accepts", "Enter accepts"},
    {"prompt.escape_cancels", "Escape cancels"},
    {"prompt.press_hotkey", "Press the new key or combination"},
    {"console.title", "Console"},
    {"console.done", "Console: done"},
    {"console.failed", "Console: failed"},
    {"console.command", "console"},
    {"console.result", "{name}: {result}"},
    {"console.result_failed", "{name} failed: {error}"},
    {"runtime.menu_unsupported", "Zelkor: the menu can't be shown in this game build"},
    {"runtime.menu_not_ready", "Zelkor: the menu isn't ready yet; try again in a moment"},
    {"error.not_in_game", "Not in the game yet (no player)"},
    {"error.entity_gone", "It no longer exists"},
    {"error.unknown_model", "The game has no such model"},
    {"error.wrong_model_kind", "Wrong kind of model"},
    {"error.model_streaming", "The model is still loading"},
    {"error.model_not_loaded", "The model did not load in time"},
    {"error.unknown_weapon", "The game has no such weapon"},
    {"error.no_inventory", "No inventory"},
    {"error.not_found", "Nothing found"},
    {"error.invalid_argument", "Invalid value: {what}"},
    {"error.refused", "The game refused: {what}"},
    {"error.unsupported", "Not supported in this game build yet: {what}"},
    {"error.io", "File error: {what}"},
    {"error.no_such_export", "No such mod (or it isn't running)"},
    {"error.busy", "The other mod is busy, try again"},
    {"error.not_ready", "Not ready yet"},
    {"error.failed", "Failed: {what}"},
};

// A fresh load: English, with no table read yet and the embedded texts.
class Translations : public testing::Test {
 protected:
  // Taking the log here throws away earlier lines, so a test that compares the log sees just its
  // own.
  void SetUp() override {
    fake_host::fresh_load();
    take_log();
  }
  // Also puts back the embedded texts after a test has replaced text_of, so the replacement can't
  // reach the next test.
  void TearDown() override { fake_host::fresh_load(); }
};

// Texts read in place of the embedded ones, by language.
std::map<LanguageId, std::string> g_texts;
// The result points into the string held by g_texts, so changing an entry leaves earlier views
// stale; a test that swaps texts calls release_translations before it looks anything up again. A
// language without an entry gets its embedded text.
Opt<Str> test_text_of(LanguageId id) {
  auto it = g_texts.find(id);
  if (it == g_texts.end()) return embedded_text_of(id);
  return Str(it->second.data(), it->second.size());
}

}  // namespace

// [SECTION] The glyph range

TEST(MenuGlyphRange, CoversTheScriptsAndPunctuationOfTheMenus) {
  const GlyphRange& range = menu_glyphs();
  const std::pair<u32, u32> needed[] = {
      {0x20, 0x7E},     {0xA0, 0xFF},     {0x100, 0x17F},  // Basic Latin, Latin-1, Latin Extended-A
      {0x1A0, 0x1A1},   {0x1AF, 0x1B0},                    // Vietnamese O and U with horn
      {0x218, 0x21B},                                      // Romanian S and T with comma below
      {0x386, 0x386},   {0x388, 0x38A},   {0x38C, 0x38C},  {0x38E, 0x3A1}, {0x3A3, 0x3CE},  // Greek
      {0x400, 0x45F},   {0x490, 0x491},                    // Cyrillic, Ukrainian G with upturn
      {0x1EA0, 0x1EF9},                                    // Vietnamese
      {0x2013, 0x2014}, {0x2018, 0x201E}, {0x2022, 0x2022}, {0x2026, 0x2026},  // dashes, quotes, bullet, ellipsis
      {0xB7, 0xB7},     {0x2190, 0x2193},                  // middle dot, arrows
  };
  // Checks code point by code point, so a gap inside a span is reported by its number. The Greek
  // rows step over U+03A2, which Unicode leaves unassigned.
  for (const auto& [from, to] : needed)
    for (u32 cp = from; cp <= to; ++cp) EXPECT_TRUE(range.has(cp)) << std::hex << "U+" << cp;
  // The upper side of the check: a range that simply took in everything would pass the loop above.
  // U+1F lies just below the first needed character, so a span starting one too low shows here.
  EXPECT_FALSE(range.has(0x3042)) << "no kana";
  EXPECT_FALSE(range.has(0x1F)) << "no control characters";
}

// [SECTION] Embedded texts

TEST(EmbeddedTexts, OneForEachLanguageWithMenuFonts) {
  std::set<std::string> embedded;
  for (usize i = 0; i < embedded_text_count(); ++i) embedded.insert(embedded_texts()[i].code);
  std::set<std::string> with_fonts;
  for (const Language& language : LANGUAGES)
    if (language.menu_font) with_fonts.insert(language.code);
  // Compared as sets, so the order of the embedded texts doesn't matter, and a failure prints the
  // codes on both sides.
  EXPECT_EQ(embedded, with_fonts);
  EXPECT_EQ(embedded.size(), 21u);
  // The sets above compare the lists; this checks the lookup by id, including that a language
  // without menu fonts gives no text.
  for (LanguageId id = 0; id < LANGUAGE_COUNT; ++id)
    EXPECT_EQ(embedded_text_of(id).has(), language(id).menu_font) << language(id).code;
}

TEST(EmbeddedTexts, EnglishIsTheSourceTable) {
  ReadText english = read_text(*embedded_text_of(ENGLISH));
  // Checked before the entries, so a line that fails to parse is named with its number and
  // problem, not just seen as a missing row.
  EXPECT_EQ(english.failures, std::vector<std::string>{});
  EXPECT_EQ(english.entries, ENGLISH_SOURCE);
  // A commented file: a header, and a comment line over each group.
  std::string text = s(*embedded_text_of(ENGLISH));
  // rfind with position 0 can match at the very start only, which makes it a starts-with test.
  EXPECT_EQ(text.rfind("# ", 0), 0u);
  EXPECT_NE(text.find("placeholders"), std::string::npos);
  for (const char* section : {"[menu]", "[pad]", "[prompt]", "[console]", "[runtime]", "[error]"}) {
    // The newlines on both sides make the section header a whole line; at is the newline in front
    // of it.
    size_t at = text.find(std::string("\n") + section + "\n");
    ASSERT_NE(at, std::string::npos) << section;
    size_t comment = text.rfind("\n# ", at - 1);
    ASSERT_NE(comment, std::string::npos) << section;
    // The newline that ends the nearest comment line must be the one in front of the header. In
    // "\n# Menu\n[menu]\n" the comment is found at 0, its end at 7, and at is 7 too; a blank line
    // between them would break the match.
    EXPECT_EQ(text.find('\n', comment + 1), at) << "a comment line right above " << section;
  }
}

TEST(EmbeddedTexts, EveryTranslationHasTheKeysAndPlaceholdersOfEnglish) {
  std::map<std::string, std::string> english(ENGLISH_SOURCE.begin(), ENGLISH_SOURCE.end());
  for (usize i = 0; i < embedded_text_count(); ++i) {
    const EmbeddedText& embedded = embedded_texts()[i];
    SCOPED_TRACE(embedded.code);
    std::string text = s(embedded.text());
    std::vector<u32> all;
    // Decodes the whole file, since the check on the values below would miss a bad byte in a
    // comment.
    EXPECT_TRUE(decode_utf8(text, all)) << "the file is UTF-8";
    ReadText read = read_text(embedded.text());
    EXPECT_EQ(read.failures, std::vector<std::string>{});
    EXPECT_EQ(read.entries.size(), 33u);
    std::set<std::string> keys;
    for (const auto& [key, value] : read.entries) {
      SCOPED_TRACE(key);
      EXPECT_TRUE(keys.insert(key).second) << "key given twice";
      // Must be an ASSERT before english[key] is used: operator[] would add an unknown key with an
      // empty text and so change the size compared at the end.
      ASSERT_EQ(english.count(key), 1u) << "not an English key";
      EXPECT_EQ(placeholders(value), placeholders(english[key]));
      EXPECT_FALSE(value.empty());
      std::vector<u32> cps;
      ASSERT_TRUE(decode_utf8(value, cps));
      // A character outside the range has no glyph in the menu fonts, so a new one in a
      // translation needs the range file extended as well.
      for (u32 cp : cps) EXPECT_TRUE(menu_glyphs().has(cp)) << std::hex << "U+" << cp << " in " << value;
    }
    // The keys are checked above to be unique and English, so equal counts mean that none is
    // missing.
    EXPECT_EQ(keys.size(), english.size());
  }
}

TEST(EmbeddedTexts, TranslationsAreTranslated) {
  // Each language's own words, not English copies: most texts differ.
  std::map<std::string, std::string> english(ENGLISH_SOURCE.begin(), ENGLISH_SOURCE.end());
  for (usize i = 0; i < embedded_text_count(); ++i) {
    const EmbeddedText& embedded = embedded_texts()[i];
    // English would match itself in all 33 texts.
    if (std::string(embedded.code) == "en") continue;
    size_t same = 0;
    // Adds 1 for a text equal to the English one. Up to seven may be, as short words, names or
    // pure placeholder texts such as "{name}: {result}" can rightly stay the same. The temporary
    // ReadText lives as long as the loop, because the range refers to its member.
    for (const auto& [key, value] : read_text(embedded.text()).entries) same += value == english[key];
    EXPECT_LT(same, 8u) << embedded.code;
  }
}

// [SECTION] tr

TEST_F(Translations, LookupInTheEffectiveLanguage) {
  struct Case {
    const char* setting;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {nullptr, "menu.search", "Search:"},
      {"de", "menu.search", "Suche:"},
      {"de", "error.io", "Dateifehler: {what}"},
      {"fr", "menu.search", "Rechercher\xC2\xA0:"},  // written with a \u escape
      {"pt_PT.UTF-8", "prompt.cancel", "Cancelar"},
      {"ru", "pad.picker_title", "Моды Zelkor"},
      {"vi", "error.busy", "Mod kia đang bận, hãy thử lại"},
      {"ja", "menu.search", "Search:"},  // no menu fonts: English
      {"ar", "prompt.ok", "OK"},
      {"de", "no.such_key", "no.such_key"},  // neither text has it: the key
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // Gives each case a load of its own, so no language or table is left from the case before.
    fake_host::fresh_load();
    // Stays empty for a null setting, which stands for no setting at all and not for an empty one.
    Opt<Str> setting;
    if (c.setting) setting = Str(c.setting);
    start_framework_language(setting);
    EXPECT_EQ(s(tr(c.key)), c.text) << (c.setting ? c.setting : "(none)") << " " << c.key;
  }
}

TEST_F(Translations, AKeyMissingOrFailingFallsBackToEnglish) {
  start_framework_language(Str("de"));
  // Only German is replaced; English has no entry yet, so test_text_of still hands out the
  // embedded one for the fallback.
  g_texts = {{*find_language("de"), "[prompt]\nok = OK\ncancel = \"Abbrechen\"\n"}};
  translation_seams().text_of = test_text_of;
  // The language was started before the seam was set, so tables are dropped here to make the next
  // tr read through test_text_of.
  release_translations();
  EXPECT_EQ(s(tr("prompt.ok")), "OK");            // the unquoted line is not found
  EXPECT_EQ(s(tr("prompt.cancel")), "Abbrechen");
  EXPECT_EQ(s(tr("menu.search")), "Search:");     // not in the text at all
  // Cuts English down to one key, so that menu.search is in neither text and the last fallback is
  // reached.
  g_texts[ENGLISH] = "[prompt]\ncancel = \"Cancel\"\n";
  release_translations();
  EXPECT_EQ(s(tr("menu.search")), "menu.search");  // nor in English: the key
}

TEST_F(Translations, AFreshLoadStartsInEnglishWithTheEmbeddedTexts) {
  g_texts = {{*find_language("de"), "[menu]\nsearch = \"Finden:\"\n"}};
  translation_seams().text_of = test_text_of;
  start_framework_language(Str("de"));
  // Proves that the replaced text was in use; without it the checks after the new load would show
  // nothing.
  ASSERT_EQ(s(tr("menu.search")), "Finden:");
  fake_host::fresh_load();
  EXPECT_EQ(framework_language(), ENGLISH);
  EXPECT_EQ(s(tr("menu.search")), "Search:");
  start_framework_language(Str("de"));
  EXPECT_EQ(s(tr("menu.search")), "Suche:") << "the last load's German table is not kept";
}

TEST_F(Translations, LanguageNumbersAndTheLogLine) {
  struct Case {
    const char* setting;
    const char* language;
    const char* effective;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {nullptr, "en", "en", {}},
      {"en_GB", "en", "en", {}},
      {"xx", "en", "en", {}},
      {"de", "de", "de", {"language: German (de), menus in German"}},
      {"ja", "ja", "en", {"language: Japanese (ja), menus in English"}},
      {"pt_PT.UTF-8", "pt-BR", "pt-BR",
       {"language: Portuguese (Brazil) (pt-BR), menus in Portuguese (Brazil)"}},
      {"iw", "he", "en", {"language: Hebrew (he), menus in English"}},
  };
  // The cases share one load, so each start has to replace the language of the one before.
  // Japanese after German must bring the menus back to English while the language itself stays
  // Japanese.
  for (const Case& c : cases) {
    Opt<Str> setting;
    if (c.setting) setting = Str(c.setting);
    start_framework_language(setting);
    EXPECT_EQ(std::string(language(framework_language()).code), c.language);
    EXPECT_EQ(std::string(language(effective_language()).code), c.effective);
    // Taking the log also empties it for the next case. The rows that end in English expect no
    // line.
    EXPECT_EQ(take_log(), c.log) << (c.setting ? c.setting : "(none)");
  }
}

TEST_F(Translations, ErrorTextsFollowTheLanguage) {
  start_framework_language(Str("de"));
  // The placeholder is filled in the German text: "Dateifehler: {what}" with "x" gives
  // "Dateifehler: x".
  EXPECT_EQ(s(localized_text(Error::io("x"))), "Dateifehler: x");
  EXPECT_EQ(s(localized_text(Error(ErrorKind::NotReady))), "Noch nicht bereit");
}
