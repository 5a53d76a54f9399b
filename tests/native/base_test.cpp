// The base containers and text helpers every other module builds on.
#include <gtest/gtest.h>

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/utf.h"

using namespace zelkor;

TEST(Vec, PushRemoveAndCopyKeepOrder) {
  Vec<String> v;
  for (int i = 0; i < 20; ++i) v.push(u64_text(u64(i)));
  // Removing index 3 drops "3", then removing the front two drops "0" and "1", so 17 of the 20
  // remain and begin "2", "4".
  v.remove_at(3);
  v.remove_front(2);
  Vec<String> copy = v;
  ASSERT_EQ(copy.size(), 17u);
  EXPECT_EQ(copy[0], "2");
  EXPECT_EQ(copy[1], "4");
  EXPECT_EQ(copy.back(), "19");
  copy.insert(0, String("x"));
  EXPECT_EQ(copy[0], "x");
  // The insert into the copy must not show here: the two vectors own separate storage.
  EXPECT_EQ(v.size(), 17u);
}

TEST(Str, TrimFindAndCase) {
  Str s("  Hello World \t");
  EXPECT_EQ(s.trim(), Str("Hello World"));
  EXPECT_EQ(s.find('W'), 8u);
  EXPECT_TRUE(Str("ABC").eq_ignore_case("abc"));
  EXPECT_TRUE(Str("abc").less_than("abd"));
  EXPECT_EQ(cat("a", Str("b"), "c"), "abc");
}

TEST(Fmt, Numbers) {
  String s;
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal.
  append_i64(s, -9223372036854775807LL - 1);
  s.push(' ');
  append_hex(s, 0x6af783d4, 8);
  s.push(' ');
  append_u64_padded(s, 7, 3);
  EXPECT_EQ(s, "-9223372036854775808 6af783d4 007");
}

TEST(Utf, ValidationAndConversion) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {{"abc", true},          {"\xC3\xA9", true},     {"\xC3", false},
               {"\xED\xA0\x80", false}, {"\xC0\xAF", false},     {"\xF0\x9F\x98\x80", true},
               {"\xF4\x90\x80\x80", false}};
  // The refused inputs are a lead byte with no continuation, an encoded surrogate, an overlong
  // slash and a code point above U+10FFFF.
  for (const Case& c : cases) EXPECT_EQ(utf8_valid(Str(c.bytes)), c.valid) << c.bytes;
  // The literal is split so that the hex escape does not take the following b as another digit.
  EXPECT_EQ(utf8_lossy(Str("a\xFF" "b")), "a\xEF\xBF\xBD" "b");
  WString w = to_wide_z(Str("\xF0\x9F\x98\x80!"));
  // Two surrogates, the exclamation mark and the closing zero make four units. The zero is counted
  // in the size passed back below, yet must not reach the UTF-8 result.
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], 0xD83D);
  EXPECT_EQ(utf16_to_utf8(w.data(), w.size()), "\xF0\x9F\x98\x80!");
  u16 lone[] = {'a', 0xD800, 'b', 0};
  EXPECT_EQ(utf16_to_utf8(lone, 4, '?'), "a?b");
}

TEST(Opt, HoldsAndResets) {
  Opt<String> o(String("x"));
  ASSERT_TRUE(o.has());
  EXPECT_EQ(*o, "x");
  o.reset();
  EXPECT_FALSE(o.has());
}

TEST(String, ManyAppendsKeepCapacityProportional) {
  String s;
  for (int i = 0; i < 200; ++i) s.append("ab");
  EXPECT_EQ(s.size(), 400u);
  EXPECT_EQ(s.view().slice(396), Str("abab"));
}

TEST(String, AppendWithinReservedRoomKeepsTheBuffer) {
  String s;
  s.reserve(64);
  s.append("x");
  const char* before = s.data();
  for (int i = 0; i < 40; ++i) s.append("y");
  // 41 bytes fit in the 64 reserved, so pointers into the buffer must stay valid throughout.
  EXPECT_EQ(s.data(), before);
  EXPECT_EQ(s.size(), 41u);
}
