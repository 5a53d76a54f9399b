// The library clock: counter * 1,000,000 / frequency without overflow, and 0
// whenever the frequency is below 1.
#include <gtest/gtest.h>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/sys/host.h"

using namespace zelkor;

namespace {

i64 g_counter;
i64 g_frequency;
i32 ZK_WINAPI fixed_counter(i64* out) {
  *out = g_counter;
  return 1;
}
i32 ZK_WINAPI fixed_frequency(i64* out) {
  *out = g_frequency;
  return 1;
}
HostCounterFn g_counter_cell = fixed_counter;
HostCounterFn g_frequency_cell = fixed_frequency;

u64 exact(u64 a, u64 b, u64 d) { return u64((unsigned __int128)a * b / d); }

TEST(Clock, MulDivKeepsThe128BitProduct) {
  struct Case {
    u64 a, b, d;
  } cases[] = {
      {7, 3, 2},
      {u64(1) << 62, 1000000, 10000000},      // product far above 64 bits
      {U64_MAX, 1000000, 3000000},            // quotient fits again
      {U64_MAX - 1, U64_MAX, U64_MAX},        // a * d / d
      {0, 1000000, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(mul_div_u64(c.a, c.b, c.d), exact(c.a, c.b, c.d));
  // A quotient beyond 64 bits saturates instead of wrapping.
  EXPECT_EQ(mul_div_u64(U64_MAX, 1000000, 1), U64_MAX);
  EXPECT_EQ(mul_div_u64(u64(1) << 63, 4, 2), U64_MAX);
}

class ClockCells : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    ZELKOR_LINK.query_performance_counter = &g_counter_cell;
    ZELKOR_LINK.query_performance_frequency = &g_frequency_cell;
  }
  void TearDown() override { fake_host::install(); }
};

TEST_F(ClockCells, MicrosecondsAndMillisecondsFromTheCounter) {
  struct Case {
    i64 counter, frequency;
    u64 us;
  } cases[] = {
      {10, 3, 3333333},                   // 10 / 3 s, truncated
      {i64(1) << 62, 10000000, exact(u64(1) << 62, 1000000, 10000000)},
      {123456789, 1000000, 123456789},    // a 1 MHz counter counts microseconds
      {5, 0, 0},                          // frequency below 1
      {5, -10000000, 0},
  };
  for (const Case& c : cases) {
    g_counter = c.counter;
    g_frequency = c.frequency;
    EXPECT_EQ(clock_us(), c.us) << c.counter << " / " << c.frequency;
    EXPECT_EQ(clock_ms(), c.us / 1000) << c.counter << " / " << c.frequency;
  }
}

TEST_F(ClockCells, NoLinkNoTime) {
  g_counter = 1000;
  g_frequency = 1;
  start_fresh_load_for_tests();  // a new mapping that no entry point has reached yet
  EXPECT_EQ(clock_us(), 0u);
  host_store_link(&ZELKOR_LINK);
  EXPECT_EQ(clock_us(), 1000000000u);
}

}  // namespace
