// The timing profile on a clock of the test's own: what is recorded when it
// is on or off, when the report comes, its order and its lines byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "zelkor/profile.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

u64 g_now_us;
u64 fake_clock() { return g_now_us; }

struct ProfileTest : testing::Test {
  void SetUp() override {
    g_now_us = 5'000'000;
    profile.seams.clock_us = fake_clock;
    take_log();
  }
  Profiler profile;

  // One stretch of `us` microseconds measured through start and stop.
  void measure(Str prefix, Str name, u64 us) {
    ProfileMark mark = profile.start();
    g_now_us += us;
    profile.stop(mark, prefix, name);
  }
};

TEST(ProfileTime, MillisecondsWithThreeDecimals) {
  const struct {
    u64 us;
    const char* text;
  } cases[] = {
      {0, "0.000"},     {5, "0.005"},       {999, "0.999"},           {1000, "1.000"},
      {1010, "1.010"},  {1234567, "1234.567"}, {~u64(0), "18446744073709551.615"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(profile_ms_text(c.us)), c.text) << c.us;
}

TEST_F(ProfileTest, OffGivesNoMarkAndRecordsNothing) {
  profile.configure(false, 1000);
  ProfileMark mark = profile.start();
  EXPECT_FALSE(mark.on);
  g_now_us += 700;
  profile.stop(mark, "action:", "take_screenshot");
  profile.stop(profile.start(), "timers");
  EXPECT_TRUE(profile.scopes().empty());
  for (u64 now = 1000; now <= 10000; now += 1000) profile.report(now);
  EXPECT_TRUE(take_log().empty());
}

TEST_F(ProfileTest, WithoutAPeriodSamplesAreKeptAndNeverReported) {
  profile.configure(true, 0);
  for (u64 now = 1000; now <= 60000; now += 16) {
    measure("timers", "", 3);
    profile.report(now);
  }
  measure("action:", "ping", 10);
  measure("action:", "ping", 30);
  EXPECT_TRUE(take_log().empty());
  // The table grows by new names only.
  ASSERT_EQ(profile.scopes().size(), 2u);
  EXPECT_EQ(str(profile.scopes()[0].name), "timers");
  EXPECT_EQ(profile.scopes()[0].count, 3688u);
  EXPECT_EQ(profile.scopes()[0].total_us, 3688u * 3);
  const ProfileScope& ping = profile.scopes()[1];
  EXPECT_EQ(str(ping.name), "action:ping");
  EXPECT_EQ(ping.count, 2u);
  EXPECT_EQ(ping.total_us, 40u);
  EXPECT_EQ(ping.min_us, 10u);
  EXPECT_EQ(ping.max_us, 30u);
}

TEST_F(ProfileTest, APrefixAndNameMatchTheWholeNameOnly) {
  profile.configure(true, 0);
  profile.record("action:", "ping", 1);
  profile.record("action:pi", "ng", 2);  // the same name, cut elsewhere
  profile.record("action:", "pin", 4);
  profile.record("action:", "pingx", 8);
  profile.record("event:", "ping", 16);
  ASSERT_EQ(profile.scopes().size(), 4u);
  EXPECT_EQ(profile.scopes()[0].count, 2u);
  EXPECT_EQ(profile.scopes()[0].total_us, 3u);
}

TEST_F(ProfileTest, AClockThatWentBackCountsAsZero) {
  profile.configure(true, 0);
  ProfileMark mark = profile.start();
  g_now_us -= 250;
  profile.stop(mark, "timers");
  ASSERT_EQ(profile.scopes().size(), 1u);
  EXPECT_EQ(profile.scopes()[0].count, 1u);
  EXPECT_EQ(profile.scopes()[0].total_us, 0u);
  EXPECT_EQ(profile.scopes()[0].min_us, 0u);
}

TEST_F(ProfileTest, TheFirstPeriodOnlyStartsTheClockAndTheReportCoversEverySample) {
  profile.configure(true, 1000);
  profile.report(1000);  // nothing recorded yet: the clock does not start
  measure("action:", "ping", 2000);
  profile.report(1500);  // the table is not empty: the clock starts here
  EXPECT_TRUE(take_log().empty());
  measure("action:", "ping", 1000);
  profile.report(2499);
  EXPECT_TRUE(take_log().empty());
  profile.report(2500);
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "profile: 1 scope(s) (count, total, mean, min, max; ms)",
                            "profile: action:ping                       2      3.000     1.500     1.000     2.000",
                        }));
  EXPECT_TRUE(profile.scopes().empty());

  // A quiet spell writes nothing; the first tick after new samples reports
  // at once when the period has already passed.
  profile.report(3600);
  profile.report(9000);
  EXPECT_TRUE(take_log().empty());
  measure("timers", "", 7);
  profile.report(9016);
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "profile: 1 scope(s) (count, total, mean, min, max; ms)",
                            "profile: timers                            1      0.007     0.007     0.007     0.007",
                        }));
  // The period counts again from that report.
  measure("timers", "", 7);
  profile.report(10015);
  EXPECT_TRUE(take_log().empty());
  profile.report(10016);
  EXPECT_EQ(take_log().size(), 2u);
}

TEST_F(ProfileTest, AReportSortsByTotalThenName) {
  profile.configure(true, 1000);
  measure("timers", "", 3000);
  measure("speech", "", 3000);
  measure("action:", "b", 1);
  measure("action:", "a", 1);
  measure("command:", "pad_open", 4500);
  measure("event:", "speech_line", 0);
  profile.report(2000);
  profile.report(3000);
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "profile: 6 scope(s) (count, total, mean, min, max; ms)",
                            "profile: command:pad_open                  1      4.500     4.500     4.500     4.500",
                            "profile: speech                            1      3.000     3.000     3.000     3.000",
                            "profile: timers                            1      3.000     3.000     3.000     3.000",
                            "profile: action:a                          1      0.001     0.001     0.001     0.001",
                            "profile: action:b                          1      0.001     0.001     0.001     0.001",
                            "profile: event:speech_line                 1      0.000     0.000     0.000     0.000",
                        }));
}

TEST_F(ProfileTest, OneSampleOf999MicrosecondsAndTheMeanByIntegerDivision) {
  profile.configure(true, 1000);
  measure("action:", "one", 999);
  measure("action:", "three", 1);
  measure("action:", "three", 1);
  measure("action:", "three", 1000);
  profile.report(1);
  profile.report(1001);
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "profile: 2 scope(s) (count, total, mean, min, max; ms)",
                            "profile: action:three                      3      1.002     0.334     0.001     1.000",
                            "profile: action:one                        1      0.999     0.999     0.999     0.999",
                        }));
}

TEST_F(ProfileTest, ALongNameWidensItsColumnAndWideNumbersTheirs) {
  profile.configure(true, 1000);
  // A count past six digits and a total past ten characters are not cut.
  for (int i = 0; i < 1'000'000; ++i) profile.record("timers", "", 0);
  std::string name(40, 'a');
  measure("action:", Str(name.data(), name.size()), 12);
  profile.record("speech", "", 123'456'789'012);
  // Names of other scripts are padded by characters.
  profile.record("event:", "caf\xC3\xA9", 5);
  profile.report(1);
  profile.report(1001);
  std::vector<std::string> lines = take_log();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "profile: speech                            1 123456789.012 123456789.012 123456789.012 123456789.012");
  EXPECT_EQ(lines[2], "profile: action:" + name + "      1      0.012     0.012     0.012     0.012");
  EXPECT_EQ(lines[2].find("      1"), std::string("profile: ").size() + 47);
  EXPECT_EQ(lines[3], "profile: event:caf\xC3\xA9                        1      0.005     0.005     0.005     0.005");
  EXPECT_EQ(lines[4], "profile: timers                       1000000      0.000     0.000     0.000     0.000");
}

}  // namespace
