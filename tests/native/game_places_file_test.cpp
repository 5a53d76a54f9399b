// game_places.txt: its lines read (and the ones that cannot be, by number),
// and the text written read back the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelkor-rt/engine/game_places_file.h"

using namespace zelkor;

namespace {

// Checks parse_places_file and format_places_file as a pair. The first test feeds one text with
// each kind of line and checks the fields it fills, the second puts one bad line at a time among
// good ones, and the third builds a PlacesFile by hand, writes it, parses the text and writes it
// again. Texts are compared as std::string, copied by pointer and length.
std::string str(Str s) { return std::string(s.data(), s.size()); }

std::vector<u32> unreadable(const PlacesFile& f) { return std::vector<u32>(f.unreadable.begin(), f.unreadable.end()); }

TEST(GamePlacesFile, ReadsEveryKindOfLine) {
  // The spacing varies on purpose: two lines end in CRLF, one is blank and one is indented, and
  // none of these may end up in unreadable.
  PlacesFile f = parse_places_file(
      "# a comment\r\n"
      "build 0x6b1f0a2c 0x0ac00000\r\n"
      "\n"
      "found 0x022a1a00 0x07b2c4e0 movie store\n"
      "found 0x1 0xFFFFFFFF PLAYER_CONTROLS\n"
      "   gone play front-end sound = EB 06 53 4E 44 50 4C 59\n"
      "signature string hash = EB 06 ?? ?? ?? ?? ?? ?? 48 B8\n");
  EXPECT_TRUE(f.unreadable.empty());
  ASSERT_TRUE(f.has_build);
  EXPECT_EQ(f.timestamp, 0x6b1f0a2cu);
  EXPECT_EQ(f.image_size, 0xac00000u);
  // Stops the test here on a wrong count, since the checks below index both entries.
  ASSERT_EQ(f.found.size(), 2u);
  EXPECT_EQ(str(f.found[0].name), "movie store");
  EXPECT_EQ(f.found[0].match, 0x022a1a00u);
  EXPECT_EQ(f.found[0].offset, 0x07b2c4e0u);
  EXPECT_EQ(str(f.found[1].name), "PLAYER_CONTROLS");
  // The largest value a 32-bit offset can hold is accepted; one more, 0x100000000, is refused in
  // the next test.
  EXPECT_EQ(f.found[1].offset, 0xFFFFFFFFu);
  ASSERT_EQ(f.gone.size(), 1u);
  EXPECT_EQ(str(f.gone[0].name), "play front-end sound");
  EXPECT_EQ(str(f.gone[0].signature), "EB 06 53 4E 44 50 4C 59");
  EXPECT_EQ(f.gone[0].line, 6u);
  ASSERT_EQ(f.signatures.size(), 1u);
  EXPECT_EQ(str(f.signatures[0].name), "string hash");
  EXPECT_EQ(str(f.signatures[0].signature), "EB 06 ?? ?? ?? ?? ?? ?? 48 B8");
  EXPECT_EQ(f.signatures[0].line, 7u);
}

TEST(GamePlacesFile, LinesThatCannotBeReadAreCountedByNumber) {
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"build 6b1f0a2c 0x0ac00000", "a number without 0x"},
      {"build 0x6b1f0a2c", "no image size"},
      {"build 0x100000000 0x1000", "more than 32 bits"},
      {"found 0x10 0x20", "no name"},
      {"found 0x10 movie store", "one offset"},
      {"found 0xZZ 0x20 movie store", "not hex"},
      {"gone movie store", "no signature"},
      {"gone = EB 06 41 42", "no name"},
      {"signature movie store =", "nothing after ="},
      {"place 0x10 0x20 movie store", "an unknown word"},
      {"FOUND 0x10 0x20 movie store", "words are lower-case"},
      // A control character would not be written back as read: a name of
      // "a =\t" would come back as "a" with "= ..." for its signature.
      {"gone a =\t = EB 06 41 42", "a tab before the ="},
      {"gone f0\r\r = EB 06 41 42", "carriage returns inside the line"},
      {"found 0x10 0x20 movie\x01store", "a control character in a name"},
      {"signature movie store = EB 06\x7f 41", "a delete character in a signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The case's line is always the third, after the header and a good found line, with a good
    // gone line after it.
    std::string text = std::string("# header\nfound 0x10 0x20 player\n") + c.line + "\ngone player = 90 90 90 90\n";
    PlacesFile f = parse_places_file(Str(text.data(), text.size()));
    EXPECT_EQ(unreadable(f), (std::vector<u32>{3}));
    // The lines around it still count.
    EXPECT_EQ(f.found.size(), 1u);
    // Still one entry for the bad "gone" cases as well, so a refused line must leave nothing
    // half-read in the lists.
    EXPECT_EQ(f.gone.size(), 1u);
  }
  // A second build line is not taken; the first stays.
  PlacesFile twice = parse_places_file("build 0x1 0x2000\nbuild 0x3 0x4000\n");
  EXPECT_EQ(unreadable(twice), (std::vector<u32>{2}));
  EXPECT_EQ(twice.timestamp, 1u);
}

TEST(GamePlacesFile, WhatIsWrittenReadsBackTheSame) {
  PlacesFile f;
  f.has_build = true;
  f.timestamp = 0x6b1f0a2c;
  f.image_size = 0xac00000;
  f.found.push(RememberedPlace{String("notice box"), 0x2260000, 0x78af2d0});
  f.found.push(RememberedPlace{String("CONTROLS_DISABLE_ALL_FOR"), 0x2a45650, 0x2a45650});
  f.gone.push(NamedSignature{String("game pad slots"), String("EB 06 47 41 4D 50 41 44 48 8D 05 <?? ?? ?? ?\?>"), 0});
  f.signatures.push(NamedSignature{String("string hash"), String("EB 06 ?? ?? ?? ?? ?? ?? 48 B8"), 0});
  String text = format_places_file(f);
  std::string written = str(text);
  // Numbers are padded to eight hex digits, so 0x2260000 is written as 0x02260000.
  EXPECT_NE(written.find("\nbuild 0x6b1f0a2c 0x0ac00000\nfound 0x02260000 0x078af2d0 notice box\n"),
            std::string::npos)
      << written;
  EXPECT_EQ(written[0], '#');
  PlacesFile back = parse_places_file(text);
  EXPECT_TRUE(back.unreadable.empty());
  // Equal texts alone would miss an entry the writer drops both times, so single fields are
  // checked below too.
  EXPECT_EQ(str(format_places_file(back)), written);
  ASSERT_EQ(back.found.size(), 2u);
  EXPECT_EQ(str(back.found[1].name), "CONTROLS_DISABLE_ALL_FOR");
  EXPECT_EQ(back.found[1].match, 0x2a45650u);
  EXPECT_EQ(str(back.gone[0].signature), "EB 06 47 41 4D 50 41 44 48 8D 05 <?? ?? ?? ?\?>");
  EXPECT_EQ(str(back.signatures[0].name), "string hash");

  // Without a build line nothing of one is written.
  EXPECT_EQ(str(format_places_file(PlacesFile{})).find("\nbuild"), std::string::npos);
}

}  // namespace
