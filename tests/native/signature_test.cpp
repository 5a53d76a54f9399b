// Signatures: the text form with its errors (and where they are), and the
// search over plain buffers: wildcards, several matches, the span's edges,
// the window a match must begin in, many anchor bytes at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zelkor-rt/engine/signature.h"

using namespace zelkor;

namespace {

// Parses signature texts and checks either the fields that come out or the exact error text, then
// searches with the parsed signatures in a small buffer. Search tests plant code in a Buffer and
// go through found(), which runs find_signatures for one signature and turns the addresses it
// reports into offsets from the buffer's start. Expected results are therefore plain offsets,
// while the search itself works with addresses. The last test calls find_signatures directly, to
// pass several signatures in one list.
std::string str(Str s) { return std::string(s.data(), s.size()); }

// The check is EXPECT because gtest's ASSERT macros need a function returning void. After a failed
// parse the test goes on with whatever the parser left in s.
Signature parsed(const char* text) {
  Signature s;
  String why;
  EXPECT_TRUE(parse_signature(text, s, why)) << text << ": " << str(why);
  return s;
}

// [SECTION] Text form

TEST(SignatureText, ReadsBytesWildcardsAndTheDisplacement) {
  struct Case {
    const char* text;
    // The displacement is the offset of its first byte: seven bytes stand before it in "EB 06 53
    // 4E 48 8D 05 <", so it is 7 and the length is 7 + 4 = 11.
    u8 length, anchor, displacement;
    const char* fixed;  // one character a byte: x fixed, . any
  } cases[] = {
      {"EB 06 53 4E", 4, 0, NO_DISPLACEMENT, "xxxx"},
      {"eb 06 ab CD", 4, 0, NO_DISPLACEMENT, "xxxx"},
      {"?? ?? EB 06 53 4E", 6, 2, NO_DISPLACEMENT, "..xxxx"},
      {"EB 06 53 4E 48 8D 05 <?? ?? ?? ?\?>", 11, 0, 7, "xxxxxxx...."},
      {"  EB\t06 53   4E  ", 4, 0, NO_DISPLACEMENT, "xxxx"},
      {"E8<?? ?? ?? ?\?> 90 90 90", 8, 0, 1, "x....xxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Signature s = parsed(c.text);
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.anchor, c.anchor);
    EXPECT_EQ(s.displacement, c.displacement);
    std::string fixed;
    // Writing the mask as text lets one comparison cover length and positions, and a failure
    // prints both patterns whole.
    for (u32 i = 0; i < s.length; ++i) fixed += s.fixed[i] ? 'x' : '.';
    EXPECT_EQ(fixed, c.fixed);
  }
  // The table compares no byte values, so the digits' values, in both letter cases, are checked
  // here.
  Signature s = parsed("eb 06 ab CD");
  EXPECT_EQ(std::vector<u8>(s.bytes, s.bytes + 4), (std::vector<u8>{0xEB, 0x06, 0xAB, 0xCD}));
}

TEST(SignatureText, TellsWhatIsWrongAndWhere) {
  std::string long_text;
  // Each byte takes three characters, so the 65th begins at 64 * 3 + 1 = 193, the place the error
  // must give.
  for (int i = 0; i < 65; ++i) long_text += "90 ";
  struct Case {
    std::string text;
    // Characters count from 1: in "EB 0G" the G is the fifth. Faults of the text as a whole, such
    // as no bytes, an unclosed `<` or too few fixed bytes, carry no position.
    const char* why;
  } cases[] = {
      {"", "no bytes"},
      {"   ", "no bytes"},
      {"EB06 53 4E 44", "bytes are written apart at character 3"},
      {"EB 0G 53 4E 44", "unexpected `G` at character 5"},
      {"EB 06 ?3 4E 44", "unexpected `?` at character 7"},
      {"EB 06 53 4E 4", "a byte is two hex digits or ?? at character 13"},
      {"EB 06 53 4E <?? ?\?>", "the displacement is not 4 bytes at character 19"},
      {"EB 06 53 4E <?? ?? ?? ??", "`<` without `>`"},
      {"EB 06 53 4E ?? ?? ?? ?\?>", "`>` without `<` at character 24"},
      {"EB <?? ?? ?? ?\?> <?? ?? ?? ?\?> 06 53 4E", "a second `<` at character 18"},
      {long_text, "more than 64 bytes at character 193"},
      {"?? ?? ?? ?? EB 06 53", "fewer than 4 fixed bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Signature s;
    String why;
    EXPECT_FALSE(parse_signature(Str(c.text.data(), c.text.size()), s, why));
    EXPECT_EQ(str(why), c.why);
  }
}

TEST(SignatureText, EverySignatureOfTheProfileReads) {
  for (const game::GamePlace& place : game::PLACES) {
    SCOPED_TRACE(place.name);
    Signature s;
    String why;
    ASSERT_TRUE(parse_signature(place.signature, s, why)) << str(why);
    // A data place is led to by a displacement; a function is where it matches.
    EXPECT_EQ(s.displacement != NO_DISPLACEMENT, place.kind == game::PlaceKind::Data);
    // A function's signature begins with the bytes its guard compares.
    if (place.kind == game::PlaceKind::Function) {
      // ASSERT, because the loop below reads the signature up to code_length and would run past
      // its parsed bytes if it were shorter.
      ASSERT_LE(place.code_length, s.length);
      for (u32 i = 0; i < place.code_length; ++i) {
        EXPECT_TRUE(s.fixed[i]) << i;
        EXPECT_EQ(s.bytes[i], place.code[i]) << i;
      }
    }
  }
}

// [SECTION] Targets

TEST(SignatureTarget, TheDisplacementLeadsFromTheByteAfterIt) {
  // Eleven bytes come before the displacement, so the match is 15 bytes long and the target is its
  // address + 15 + the displacement.
  Signature lea = parsed("EB 06 41 42 43 44 45 46 48 8D 05 <?? ?? ?? ?\?>");
  struct Case {
    i32 displacement;
    // The displacement is signed: -15 leads back to the match's own start, and -0x10000 gives
    // 0x10000 + 15 - 0x10000 = 0xF.
    u64 target;
  } cases[] = {{0x100, 0x10000 + 15 + 0x100}, {-15, 0x10000}, {0, 0x1000F}, {-0x10000, 0x0000F}};
  for (const Case& c : cases) {
    u8 code[15] = {0xEB, 0x06, 'A', 'B', 'C', 'D', 'E', 'F', 0x48, 0x8D, 0x05};
    // The last four bytes of code are zero until this copy fills them. They are wildcards, so the
    // signature matches whatever they hold.
    std::memcpy(code + 11, &c.displacement, 4);
    EXPECT_TRUE(signature_matches(lea, code));
    EXPECT_EQ(signature_target(lea, 0x10000, code), c.target) << c.displacement;
  }
  Signature plain = parsed("EB 06 41 42");
  u8 code[4] = {0xEB, 0x06, 'A', 'B'};
  EXPECT_EQ(signature_target(plain, 0x5000, code), 0x5000u);
}

// [SECTION] Search

struct Buffer {
  // No signature searched here matches a run of 0x90 alone, so what is found was planted by put().
  std::vector<u8> bytes = std::vector<u8>(4096, 0x90);
  // The address needs more than 32 bits, so a match address cut to 32 bits would fail the
  // comparisons.
  static constexpr u64 ADDRESS = 0x140000000;
  // There is no bounds check: at + code.size() must stay within the 4096 bytes.
  void put(usize at, std::vector<u8> code) { std::memcpy(bytes.data() + at, code.data(), code.size()); }
  // The span points into the vector, so the Buffer must outlive it.
  ScanSpan span() const { return ScanSpan{bytes.data(), bytes.size(), ADDRESS}; }
};

std::vector<u64> found(const ScanSpan& span, usize from, usize to, const Signature& s, u32* count = nullptr) {
  const Signature* list[] = {&s};
  SignatureMatches m{};
  find_signatures(span, from, to, list, &m, 1);
  if (count) *count = m.count;
  std::vector<u64> out;
  // count can exceed the entries stored in at, so the loop stops at whichever limit comes first.
  for (u32 i = 0; i < m.count && i < MATCHES_KEPT; ++i) out.push_back(m.at[i] - Buffer::ADDRESS);
  return out;
}

TEST(SignatureSearch, FindsEveryMatchWithItsWildcards) {
  Signature s = parsed("EB 06 41 ?? 43 44");
  struct Case {
    const char* what;
    std::vector<std::pair<usize, std::vector<u8>>> code;
    // Offset 4090 is the last that fits, as 4090 + 6 = 4096. In the overlapping row the start at
    // 200 fails on its fifth byte, 06 instead of 43, and the start at 203 fails there too, with
    // 44.
    std::vector<u64> matches;
  } cases[] = {
      {"none", {}, {}},
      {"one", {{100, {0xEB, 0x06, 'A', 'x', 'C', 'D'}}}, {100}},
      {"the wildcard takes any byte",
       {{100, {0xEB, 0x06, 'A', 0x00, 'C', 'D'}}, {300, {0xEB, 0x06, 'A', 0xFF, 'C', 'D'}}},
       {100, 300}},
      {"a fixed byte differs", {{100, {0xEB, 0x06, 'A', 'x', 'C', 'E'}}}, {}},
      {"at the span's first and last bytes",
       {{0, {0xEB, 0x06, 'A', 'x', 'C', 'D'}}, {4090, {0xEB, 0x06, 'A', 'x', 'C', 'D'}}},
       {0, 4090}},
      {"cut off by the span's end", {{4091, {0xEB, 0x06, 'A', 'x', 'C'}}}, {}},
      {"overlapping", {{200, {0xEB, 0x06, 'A', 0xEB, 0x06, 'A', 'C', 'D'}}}, {}},
      {"unaligned, one after another",
       {{201, {0xEB, 0x06, 'A', 'x', 'C', 'D', 0xEB, 0x06, 'A', 'y', 'C', 'D'}}},
       {201, 207}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Buffer b;
    for (const auto& [at, code] : c.code) b.put(at, code);
    EXPECT_EQ(found(b.span(), 0, b.bytes.size(), s), c.matches);
  }
}

TEST(SignatureSearch, MatchesBeginInTheWindowAndMayEndPastIt) {
  Signature s = parsed("EB 06 41 42 43 44");
  Buffer b;
  // The match at 997 ends at 1002, past a window closing at 1000, and the next begins right behind
  // it at 1003.
  for (usize at : {100u, 500u, 997u, 1003u}) b.put(at, {0xEB, 0x06, 'A', 'B', 'C', 'D'});
  EXPECT_EQ(found(b.span(), 100, 1000, s), (std::vector<u64>{100, 500, 997}));
  // The window includes its first offset and excludes its last: moving it from 100 to 101 loses
  // the match at 100.
  EXPECT_EQ(found(b.span(), 101, 1001, s), (std::vector<u64>{500, 997}));
  EXPECT_EQ(found(b.span(), 998, 1004, s), (std::vector<u64>{1003}));
  // An end of 9000 lies past the 4096 bytes, and the search must stop at the span's end.
  EXPECT_EQ(found(b.span(), 1003, 9000, s), (std::vector<u64>{1003}));
  EXPECT_TRUE(found(b.span(), 600, 600, s).empty());
}

TEST(SignatureSearch, AnAnchorAfterWildcardsStillFindsTheMatchAtItsStart) {
  Signature s = parsed("?? ?? 41 42 43 44");
  Buffer b;
  b.put(10, {0x11, 0x22, 'A', 'B', 'C', 'D'});
  b.put(0, {'A', 'B', 'C', 'D'});  // would begin two bytes before the span
  EXPECT_EQ(found(b.span(), 0, b.bytes.size(), s), (std::vector<u64>{10}));
  // Beginning in the window is what counts, not where the anchor lies.
  EXPECT_EQ(found(b.span(), 10, 11, s), (std::vector<u64>{10}));
  // The anchor at 12 lies inside this window, but the match begins at 10, before it.
  EXPECT_TRUE(found(b.span(), 11, 20, s).empty());
}

TEST(SignatureSearch, CountsMoreMatchesThanItKeeps) {
  Signature s = parsed("EB 06 41 42");
  Buffer b;
  // Matches stand 16 bytes apart from 64 on, which leaves room for 252 in the buffer, so
  // MATCHES_KEPT may be at most 247 here.
  for (usize i = 0; i < MATCHES_KEPT + 5; ++i) b.put(64 + i * 16, {0xEB, 0x06, 'A', 'B'});
  u32 count = 0;
  std::vector<u64> kept = found(b.span(), 0, b.bytes.size(), s, &count);
  EXPECT_EQ(count, MATCHES_KEPT + 5);
  ASSERT_EQ(kept.size(), MATCHES_KEPT);
  EXPECT_EQ(kept.front(), 64u);
  // The entries kept are the first ones by address; later matches only raise the count.
  EXPECT_EQ(kept.back(), 64u + (MATCHES_KEPT - 1) * 16);
}

// One pass finds every signature, by eight-byte words while at most four
// first bytes are wanted and byte by byte past that: both give the same.
TEST(SignatureSearch, ManySignaturesInOnePass) {
  // The six texts begin with six different bytes, so lists of four and six fall on either side of
  // the limit.
  const char* texts[] = {"EB 06 41 41", "E8 ?? ?? ?? ?? 90 90 90", "48 8B 05 41", "C3 CC CC CC", "FF 25 41 42",
                         "0F 1F 44 00"};
  std::vector<u8> code[] = {{0xEB, 0x06, 'A', 'A'}, {0xE8, 1, 2, 3, 4, 0x90, 0x90, 0x90}, {0x48, 0x8B, 0x05, 'A'},
                            {0xC3, 0xCC, 0xCC, 0xCC}, {0xFF, 0x25, 'A', 'B'}, {0x0F, 0x1F, 0x44, 0x00}};
  constexpr usize N = sizeof texts / sizeof texts[0];
  Buffer b;
  // A step of 333 puts the six codes at six different offsets within an eight-byte word: 4, 1, 6,
  // 3, 0 and 5.
  for (usize i = 0; i < N; ++i) b.put(100 + i * 333, code[i]);
  Signature signatures[N];
  for (usize i = 0; i < N; ++i) signatures[i] = parsed(texts[i]);
  for (usize n : {usize(4), N}) {
    SCOPED_TRACE(n);
    // Just the first n pointers are set, so n must be the count passed to the search.
    const Signature* list[N];
    for (usize i = 0; i < n; ++i) list[i] = &signatures[i];
    SignatureMatches matches[N] = {};
    // A pass over the whole span returns the span's size.
    EXPECT_EQ(find_signatures(b.span(), 0, b.bytes.size(), list, matches, n), b.bytes.size());
    for (usize i = 0; i < n; ++i) {
      ASSERT_EQ(matches[i].count, 1u) << texts[i];
      EXPECT_EQ(matches[i].at[0], Buffer::ADDRESS + 100 + i * 333) << texts[i];
    }
  }
}

}  // namespace
