// The speech lines measured and wrapped with the speech font's own advance
// widths: single characters against the font file's figures, the breaks at
// blanks and inside words longer than a line, the cut with "…" when the
// lines run out, and long texts in several languages, whose every line
// fits and is as full as the next word allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelkor/speech/text_wrap.h"

using namespace zelkor;

namespace {

// At this size a width is in the font's own units (2048 an em).
constexpr f64 UNITS = 2048;

// Line ranges are half-open byte offsets into the wrapped text, so `text` must hold the same bytes
// that were given to the wrap. The ellipsis is a flag on the line and not part of the text, so it
// is appended here to get the line as drawn.
std::vector<std::string> lines_of(const std::string& text, const WrappedText& w) {
  std::vector<std::string> out;
  for (u32 i = 0; i < w.count; ++i) {
    std::string line = text.substr(w.lines[i].begin, w.lines[i].end - w.lines[i].begin);
    if (w.lines[i].ellipsis) line += "\u2026";
    out.push_back(line);
  }
  return out;
}

// Splits at spaces and tabs only; a line feed would stay inside a word. Working byte by byte keeps
// UTF-8 characters whole, since no byte of a multi-byte character equals a blank or a tab.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added blank ends the last word, which would otherwise never be pushed.
  for (char c : text + " ") {
    if (c == ' ' || c == '\t') {
      // Runs of blanks leave `word` empty and must not produce empty words.
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

f64 width(const std::string& s, f64 font) { return speech_text_width(Str(s.data(), s.size()), font); }

}  // namespace

TEST(SpeechTextMeasure, CharactersHaveTheFontsOwnAdvances) {
  struct Case {
    const char* text;
    f64 units;
    const char* what;
  };
  // Figures of DejaVu Sans (its hmtx table, 2048 units an em).
  const Case cases[] = {
      {"W", 2025, "a wide capital"},
      {"i", 569, "a narrow letter"},
      {" ", 651, "a blank"},
      {"0123456789", 13030, "digits, all one width"},
      {"\u0416", 2206, "Cyrillic Zhe"},
      {"\u03a9", 1565, "Greek Omega"},
      {"\u00e4", 1255, "a-umlaut"},
      {"\u1ec7", 1260, "Vietnamese e with circumflex and dot"},
      {"\u2026", 2048, "the ellipsis"},
      {"\u4e2d", 2048, "a character the font lacks counts as an em"},
      {"e\u0301", 1260, "a combining mark adds nothing"},
      {"\t", 651, "a tab is drawn as a blank"},
      {"\xff", 2048, "a stray byte counts as a character of its own"},
      {"", 0, "nothing"},
  };
  // With the font size equal to the units of an em the scale is 1, so the table's figures are
  // expected unchanged: ten digits of 1303 give 13030.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(width(c.text, UNITS), c.units) << c.what;
  // 2594 units at size 22 come to about 27.87. UNITS is floating point, so the division keeps its
  // fraction.
  EXPECT_DOUBLE_EQ(width("Wi", 22), (2025 + 569) * 22 / UNITS) << "scaled by the font size";
}

TEST(SpeechTextWrap, BreaksAtBlanksInsideLongWordsAndCutsWithAnEllipsis) {
  // Digits are 1303 units wide and a blank 651 at this size.
  struct Case {
    const char* text;
    // In font units, because the wrap below is called with UNITS as its font size.
    f64 max_width;
    u32 max_lines;
    std::vector<std::string> lines;
    const char* what;
  };
  // Worked widths: "12 34" is 2606 + 651 + 2606 = 5863, and all three pairs make 9120. Three
  // digits take 3909 of 4000 and a fourth would need 5212. "1 2" would fit in 4000 with 3257, yet
  // the long word still moves to a fresh line. With the mark, "3…" takes 3351 of 3400 while "34…"
  // would take 4654. In the 2000 case the mark alone is 2048 wide and is drawn all the same, so a
  // cut line can exceed the limit.
  const Case cases[] = {
      {"12 34 56", 3000, 6, {"12", "34", "56"}, "one word a line"},
      {"12 34 56", 6000, 6, {"12 34", "56"}, "two words fit (5863)"},
      {"12 34 56", 9120, 6, {"12 34 56"}, "exactly the width fits"},
      {"123456789", 4000, 6, {"123", "456", "789"}, "a word longer than the line is broken inside"},
      {"1 23456789 1", 4000, 6, {"1", "234", "567", "89", "1"}, "the long word starts its own line"},
      {"  12   34  ", 3000, 6, {"12", "34"}, "blanks at the breaks and the ends are not drawn"},
      {"12\t34\n56", 3000, 6, {"12", "34", "56"}, "tabs and line feeds are blanks"},
      {"12 34 56 78", 3400, 2, {"12", "3\u2026"}, "out of lines: cut at a character with the mark"},
      {"12 34 56 78", 5000, 1, {"12\u2026"}, "one line: what fits before the mark"},
      {"12 34", 2000, 1, {"\u2026"}, "not even one character fits before the mark"},
      {"", 3000, 6, {""}, "an empty text is one empty line"},
      {"1\u03012", 2606, 6, {"1\u03012"}, "a combining mark stays with its letter"},
      {"1\u03012", 2000, 6, {"1\u0301", "2"}, "and a long word is not broken before it"},
  };
  for (const Case& c : cases) {
    WrappedText w = wrap_speech_text(c.text, UNITS, c.max_width, c.max_lines);
    EXPECT_EQ(lines_of(c.text, w), c.lines) << c.what;
    // The reported width must be that of the widest line as drawn: the ellipsis counts, the blanks
    // dropped at breaks do not. An empty text gives 0.
    f64 widest = 0;
    for (const std::string& line : lines_of(c.text, w)) widest = std::max(widest, width(line, UNITS));
    EXPECT_DOUBLE_EQ(w.width, widest) << c.what;
  }
  // "12 …" fits (5305) but its blank is not drawn before the mark.
  EXPECT_EQ(lines_of("12 34", wrap_speech_text("12 34", UNITS, 5400, 1)), std::vector<std::string>{"12\u2026"});
}

TEST(SpeechTextWrap, LongTextsInManyLanguagesFitTheirLinesAndKeepTheirWords) {
  struct Case {
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {"de", "Die Donaudampfschifffahrtsgesellschaftskapit\u00e4nsm\u00fctze liegt auf dem Tisch, "
             "und der Versicherungsvertreter wartet drau\u00dfen."},
      {"fi", "Lentokonesuihkuturbiinimoottoriapumekaanikkoaliupseerioppilas istui "
             "p\u00e4\u00e4kaupunkiseudun joukkoliikennesuunnittelijoiden kokouksessa koko illan."},
      {"ru", "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
             "\u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
             "\u0431\u0443\u043b\u043e\u043a, \u0434\u0430 \u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e. "
             "\u0428\u0418\u0420\u041e\u041a\u0410\u042f \u042d\u041b\u0415\u041a\u0422\u0420\u0418\u0424\u0418"
             "\u041a\u0410\u0426\u0418\u042f \u042e\u0416\u041d\u042b\u0425 \u0413\u0423\u0411\u0415\u0420\u041d\u0418\u0419"},
      {"el", "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03b7\u03bd "
             "\u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1 \u03b2\u03b4\u03b5\u03bb\u03c5\u03b3\u03bc\u03af\u03b1, "
             "\u0393\u0391\u039b\u0391\u039e\u0399\u0391\u03a3 \u03a9\u039c\u0395\u0393\u0391 \u03a8\u03a5\u03a7\u0397"},
      {"vi", "T\u00f4i c\u00f3 th\u1ec3 \u0103n th\u1ee7y tinh m\u00e0 kh\u00f4ng h\u1ea1i g\u00ec, "
             "nh\u01b0ng \u0111\u01b0\u1eddng ph\u1ed1 n\u00e0y r\u1ea5t \u0111\u00f4ng ng\u01b0\u1eddi."},
      {"en caps", "WE WANT WIDE WORDS WITH MANY W AND M: MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM WWW"},
  };
  // 376 at size 22 is about 35002 font units, room for 26 digits.
  const f64 font = 22, max_width = 376;
  for (const Case& c : cases) {
    const std::string text = c.text;
    WrappedText w = wrap_speech_text(c.text, font, max_width, SPEECH_MAX_TEXT_LINES);
    std::vector<std::string> lines = lines_of(text, w);
    // Two lines or more guarantee that the fullness check below runs at least once, and that
    // `count - 1` is a valid index.
    ASSERT_GE(lines.size(), 2u) << c.language;
    // A cut text would lose words and make the comparison at the end meaningless.
    ASSERT_FALSE(w.lines[w.count - 1].ellipsis) << c.language << ": fits in six lines";
    std::string joined;
    for (usize i = 0; i < lines.size(); ++i) {
      EXPECT_LE(width(lines[i], font), max_width) << c.language << " line " << i << ": " << lines[i];
      if (i + 1 < lines.size()) {
        // Full: the next line's first word (or, inside a long word, its
        // first character) would not have fitted.
        std::string next = words_of(lines[i + 1])[0];
        // A line's end stops before the undrawn blank, so the byte there tells the kind of break:
        // a space means between words, anything else means inside one. This relies on the texts
        // using plain single spaces.
        bool broken_word = text.compare(w.lines[i].end, 1, " ") != 0;
        std::string more = broken_word ? next.substr(0, 1) : " " + next;
        EXPECT_GT(width(lines[i] + more, font), max_width) << c.language << " line " << i << " could take more";
      }
      // Puts a blank back only where the break swallowed one, so the pieces of a broken word join
      // up again. The first line is tested first because it has no line before it.
      joined += (i == 0 || text.compare(w.lines[i - 1].end, 1, " ") != 0 ? "" : " ") + lines[i];
    }
    EXPECT_EQ(words_of(joined), words_of(text)) << c.language << ": every word, in order";
  }
}

// A hit and a fresh wrap give equal results, so comparing with a direct wrap proves only
// correctness; the entry count is what shows whether an entry was shared, added or dropped.
TEST(SpeechWrapCache, GivesTheWrapOfTheSameBytesAndDropsWhatAFrameDidNotAskFor) {
  SpeechWrapCache cache;
  std::string text = "one two three four five six seven";
  WrappedText direct = wrap_speech_text(text.c_str(), 22, 100, 6);
  EXPECT_EQ(cache.wrap(text.c_str(), 22, 100, 6), direct);
  std::string copy = text;  // other memory, the same bytes: found
  EXPECT_EQ(cache.wrap(copy.c_str(), 22, 100, 6), direct);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.wrap(text.c_str(), 44, 100, 6), wrap_speech_text(text.c_str(), 44, 100, 6)) << "another size";
  EXPECT_EQ(cache.wrap(text.c_str(), 22, 100, 2), wrap_speech_text(text.c_str(), 22, 100, 2)) << "fewer lines";
  // Changes the bytes at an address the cache has already been asked about. A cache keyed by
  // pointer would return the old entry and the count would stay at 3.
  copy[0] = 'O';
  EXPECT_EQ(cache.wrap(copy.c_str(), 22, 100, 6), wrap_speech_text(copy.c_str(), 22, 100, 6)) << "other bytes";
  EXPECT_EQ(cache.size(), 4u);
  cache.next_frame();
  // The only request between the two frame changes, so the other three entries must be gone after
  // the second.
  EXPECT_EQ(cache.wrap(text.c_str(), 22, 100, 6), direct);
  cache.next_frame();
  EXPECT_EQ(cache.size(), 1u) << "only the entry asked for in the last frame is kept";
}
