// The one integer reader: digits, bases, separators and the largest value.
#include <gtest/gtest.h>

#include "zelkor-rt/base/number.h"

using namespace zelkor;

namespace {

TEST(ParseDigits, Outcomes) {
  struct Case {
    const char* text;
    // The largest value accepted, itself included: "4294967295" passes with that max and
    // "4294967296" gives nothing.
    u64 max;
    u32 base;
    // Skipped wherever it stands, so "_1_" reads as 1, but at least one digit must remain: "___"
    // gives nothing. With 0 no separator is allowed and "1_000" is refused.
    char separator;
    // Where this is false the value column is not compared.
    bool has;
    u64 value;
  } cases[] = {
      {"0", U64_MAX, 10, 0, true, 0},
      {"007", U64_MAX, 10, 0, true, 7},
      {"18446744073709551615", U64_MAX, 10, 0, true, U64_MAX},
      {"18446744073709551616", U64_MAX, 10, 0, false, 0},
      {"99999999999999999999999", U64_MAX, 10, 0, false, 0},
      {"4294967295", 4294967295u, 10, 0, true, 4294967295u},
      {"4294967296", 4294967295u, 10, 0, false, 0},
      {"9223372036854775808", u64(1) << 63, 10, 0, true, u64(1) << 63},
      {"9223372036854775808", (u64(1) << 63) - 1, 10, 0, false, 0},
      {"5", 4, 10, 0, false, 0},
      {"", U64_MAX, 10, 0, false, 0},
      {"+1", U64_MAX, 10, 0, false, 0},
      {"-1", U64_MAX, 10, 0, false, 0},
      {" 1", U64_MAX, 10, 0, false, 0},
      {"1.0", U64_MAX, 10, 0, false, 0},
      {"1e3", U64_MAX, 10, 0, false, 0},
      {"ff", U64_MAX, 10, 0, false, 0},
      {"fF", U64_MAX, 16, 0, true, 255},
      {"ffffffffffffffff", U64_MAX, 16, 0, true, U64_MAX},
      {"10000000000000000", U64_MAX, 16, 0, false, 0},
      {"g", U64_MAX, 16, 0, false, 0},
      {"1_000", U64_MAX, 10, '_', true, 1000},
      {"_1_", U64_MAX, 10, '_', true, 1},
      {"___", U64_MAX, 10, '_', false, 0},
      {"1_000", U64_MAX, 10, 0, false, 0},
  };
  for (const Case& c : cases) {
    Opt<u64> got = parse_digits(c.text, c.max, c.base, c.separator);
    EXPECT_EQ(got.has(), c.has) << c.text << " base " << c.base;
    // EXPECT_EQ above does not stop the test on a mismatch, so got is checked again before it is
    // dereferenced.
    if (c.has && got) EXPECT_EQ(*got, c.value) << c.text;
  }
}

}  // namespace
