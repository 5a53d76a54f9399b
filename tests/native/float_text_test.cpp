// Exact float text: checked against the C library's printf, strtof and
// strtod, which print the exact binary value and read to the nearest float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "zelkor-rt/base/float_text.h"

using namespace zelkor;

namespace {

std::string fixed(f32 v, u32 decimals) {
  String out;
  append_fixed(out, v, decimals);
  return std::string(out.data(), out.size());
}

std::string libc_fixed(f32 v, u32 decimals) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f", int(decimals), double(v));
  return buf;
}

// The same bytes seen as another type of the same size.
template <typename To, typename From>
To bits_as(From from) {
  static_assert(sizeof(To) == sizeof(From), "same size");
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

u32 bits_of(f32 v) { return bits_as<u32>(v); }
f32 float_of(u32 b) { return bits_as<f32>(b); }

}  // namespace

TEST(FloatText, FixedCases) {
  struct Case {
    f32 value;
    u32 decimals;
    const char* text;
  } cases[] = {
      {-1234.567f, 2, "-1234.57"},
      {0.0f, 2, "0.00"},
      {0.0f, 1, "0.0"},
      {-0.0f, 2, "-0.00"},
      {3.1f, 1, "3.1"},
      {1234.5f, 0, "1234"},   // exact half: to even
      {1235.5f, 0, "1236"},
      {-0.4f, 0, "-0"},
      {0.6f, 0, "1"},
      {0.125f, 2, "0.12"},    // exact half at the second decimal: to even
      {0.375f, 2, "0.38"},
      {-2.5f, 0, "-2"},
      {1e-45f, 2, "0.00"},    // smallest float
      {-1e-45f, 2, "-0.00"},
      {16777216.0f, 2, "16777216.00"},
      {3.4028235e38f, 0, "340282346638528859811704183484516925440"},
      {INFINITY, 2, "0.00"},  // never a word where a number belongs
      {-INFINITY, 1, "0.0"},
      {NAN, 2, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(FloatText, FixedMatchesPrintfOnRandomFloats) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 200000; ++i) {
    f32 v = float_of(rng());
    if (!std::isfinite(v)) continue;
    u32 decimals = u32(i % 3);
    ASSERT_EQ(fixed(v, decimals), libc_fixed(v, decimals)) << "bits " << std::hex << bits_of(v);
  }
  // Positions of a game world: small magnitudes with fractions.
  std::uniform_real_distribution<float> world(-10000.0f, 10000.0f);
  for (int i = 0; i < 100000; ++i) {
    f32 v = world(rng);
    ASSERT_EQ(fixed(v, 2), libc_fixed(v, 2)) << v;
    ASSERT_EQ(fixed(v, 0), libc_fixed(v, 0)) << v;
  }
}

TEST(FloatText, ParseCases) {
  struct Case {
    const char* token;
    bool ok;
    f32 value;
  } cases[] = {
      {"0", true, 0.0f},
      {"-0", true, -0.0f},
      {"1.", true, 1.0f},
      {"-1234.57", true, -1234.57f},
      {"3.1", true, 3.1f},
      {"1e3", true, 1000.0f},
      {"1E+3", true, 1000.0f},
      {"25e-1", true, 2.5f},
      {"1.4e-45", true, 1e-45f},
      {"0.71e-45", true, 1e-45f},  // above half the smallest float
      {"0.7e-45", true, 0.0f},     // below half of it
      {"3.4028235e38", true, 3.4028235e38f},
      {"1e-50", true, 0.0f},
      {"1e39", false, 0},       // beyond the float range
      {"3.5e38", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {".5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"+1", false, 0},
      {"1.5x", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    Opt<f32> got = parse_f32(c.token);
    ASSERT_EQ(got.has(), c.ok) << c.token;
    if (c.ok) {
      EXPECT_EQ(bits_of(*got), bits_of(c.value)) << c.token;
    }
  }
}

// A long run of zeros after the point is undone by a large exponent: the
// exponent must be read whole for the two to meet.
TEST(FloatText, ParseLongZeroRunsWithLargeExponents) {
  // feed.json may be 4 MiB: a million zeros fit.
  std::string zeros = "0." + std::string(1000000, '0') + "1e";
  struct Case {
    const char* exponent;
    bool ok;
    f32 value;
  } cases[] = {
      {"1000010", true, 1e9f},  // 1e-1000001 * 1e1000010
      {"999999", true, 0.01f},
      {"1000050", false, 0},    // 1e49: beyond the float range
      {"999950", true, 0.0f},   // 1e-51
  };
  for (const Case& c : cases) {
    std::string token = zeros + c.exponent;
    Opt<f32> got = parse_f32(Str(token.data(), token.size()));
    ASSERT_EQ(got.has(), c.ok) << c.exponent;
    if (c.ok) {
      EXPECT_EQ(bits_of(*got), bits_of(c.value)) << c.exponent;
      EXPECT_EQ(bits_of(*got), bits_of(std::strtof(token.c_str(), nullptr))) << c.exponent;
    }
  }
}

TEST(FloatText, ParseMatchesStrtof) {
  std::mt19937 rng(99);
  char buf[128];
  auto check = [&](const char* token) {
    Opt<f32> got = parse_f32(token);
    f32 want = std::strtof(token, nullptr);
    ASSERT_TRUE(got.has()) << token;
    ASSERT_EQ(bits_of(*got), bits_of(want)) << token;
  };
  for (int i = 0; i < 100000; ++i) {
    f32 v = float_of(rng());
    if (!std::isfinite(v)) continue;
    // Shortest-ish, long and exact-half spellings of the same float.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    if (!std::strchr(buf, 'n') && !std::strchr(buf, 'i')) check(buf);
    std::snprintf(buf, sizeof buf, "%.3e", double(v));
    check(buf);
  }
  // Halfway points between neighbouring floats, written exactly, and just off them.
  for (int i = 0; i < 20000; ++i) {
    u32 b = rng() & 0x7F7FFFFF;
    double lo = double(float_of(b)), hi = double(float_of(b + 1));
    double mid = (lo + hi) / 2;  // exact in a double
    std::snprintf(buf, sizeof buf, "%.60g", mid);
    check(buf);
    std::snprintf(buf, sizeof buf, "%.20e", mid);
    check(buf);
  }
  // Values of a game world written with two decimals.
  std::uniform_int_distribution<int> cents(-1000000, 1000000);
  for (int i = 0; i < 50000; ++i) {
    int c = cents(rng);
    std::snprintf(buf, sizeof buf, "%s%d.%02d", c < 0 ? "-" : "", std::abs(c) / 100, std::abs(c) % 100);
    check(buf);
  }
  // Very long digit strings (more digits than the reader keeps).
  std::string long_token = "1.";
  for (int i = 0; i < 300; ++i) long_token.push_back(char('0' + (i * 7) % 10));
  check(long_token.c_str());
  std::string near_half = "0.50000000000000000000000000000000000000000000000000000000000000000000"
                          "00000000000000000000000000000000000000000000000000000000000000000001e-44";
  check(near_half.c_str());
}

TEST(FloatText, FixedTextReadsBackToTheRoundedValue) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> world(-20000.0f, 20000.0f);
  for (int i = 0; i < 20000; ++i) {
    f32 v = world(rng);
    std::string t = fixed(v, 2);
    Opt<f32> back = parse_f32(Str(t.c_str()));
    ASSERT_TRUE(back.has());
    ASSERT_EQ(bits_of(*back), bits_of(std::strtof(t.c_str(), nullptr))) << t;
  }
}

namespace {

u64 bits_of64(f64 v) { return bits_as<u64>(v); }
f64 double_of(u64 b) { return bits_as<f64>(b); }

// parse_f64 agrees with strtod, which reads to the nearest double; a value
// strtod takes to infinity is absent.
::testing::AssertionResult reads_like_strtod(const char* token) {
  Opt<f64> got = parse_f64(token);
  f64 want = std::strtod(token, nullptr);
  if (std::isinf(want)) {
    if (got) return ::testing::AssertionFailure() << token << " read as " << *got;
    return ::testing::AssertionSuccess();
  }
  if (!got) return ::testing::AssertionFailure() << token << " not read";
  if (bits_of64(*got) != bits_of64(want))
    return ::testing::AssertionFailure() << token << " read as " << *got << ", strtod " << want;
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FloatText, ParseF64Edges) {
  const char* tokens[] = {
      "0", "-0", "1", "0.1", "0.3", "2.0000000000000001", "1.9999999999999999", "123456789012345678901",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309",
      "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "0.000e999999999999",
      "9007199254740993", "9007199254740992.5", "9007199254740993.0000000000000000000001",
  };
  for (const char* token : tokens) EXPECT_TRUE(reads_like_strtod(token));
  EXPECT_EQ(bits_of64(*parse_f64("-0")), bits_of64(-0.0));
  for (const char* bad : {"", "-", ".5", "+1", "1e", "1.2.3", "0x10", "inf", "nan", "1 "})
    EXPECT_FALSE(parse_f64(bad).has()) << bad;
}

TEST(FloatText, ParseF64MatchesStrtod) {
  std::mt19937_64 rng(77);
  char buf[1200];
  for (int i = 0; i < 10000; ++i) {
    f64 v = double_of(rng());
    if (!std::isfinite(v)) continue;
    std::snprintf(buf, sizeof buf, "%.17g", v);
    ASSERT_TRUE(reads_like_strtod(buf));
    std::snprintf(buf, sizeof buf, "%.5e", v);
    ASSERT_TRUE(reads_like_strtod(buf));
  }
  // Halfway points between neighbouring doubles, written exactly (a long
  // double holds them), and just off them; subnormals included.
  for (int i = 0; i < 1000; ++i) {
    u64 b = rng() & 0x7FEFFFFFFFFFFFFFull;
    if (i % 10 == 0) b &= 0x000FFFFFFFFFFFFFull;  // subnormal
    long double mid = ((long double)double_of(b) + (long double)double_of(b + 1)) / 2;
    std::snprintf(buf, sizeof buf, "%.800Lg", mid);
    ASSERT_TRUE(reads_like_strtod(buf));
    std::snprintf(buf, sizeof buf, "%.25Le", mid);
    ASSERT_TRUE(reads_like_strtod(buf));
  }
}

TEST(FloatText, SettingNumbersTakeAPlusSignAndABarePoint) {
  struct Case {
    const char* text;
    const char* as;  // the same number as parse_f64 reads it; null: absent
  } cases[] = {
      {"+3.", "3."},   {".5", "0.5"},  {"-.5", "-0.5"}, {"+.25e1", "0.25e1"}, {"0.3", "0.3"},
      {".", nullptr},  {"+", nullptr}, {".e1", nullptr}, {"+-1", nullptr},    {"-+1", nullptr},
      {"++1", nullptr}, {"1.", "1."},
  };
  for (const Case& c : cases) {
    Opt<f64> got = parse_setting_number(c.text);
    ASSERT_EQ(got.has(), c.as != nullptr) << c.text;
    if (c.as) EXPECT_EQ(bits_of64(*got), bits_of64(*parse_f64(c.as))) << c.text;
  }
}
