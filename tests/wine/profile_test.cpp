// The timing profile in the real DLL: the test mod's actions and a command
// another mod calls through its entry function, in one report a second after
// the first tick with samples. The harness's clock stands still inside a
// frame, so every time reads 0.000; the times themselves are the native
// tests' part.
#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

using wine_tests::testmod;

std::vector<std::string> profile_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind("zelkor: profile: ", 0) == 0) out.push_back(line.substr(8));
  return out;
}

TEST(Profile, AReportOfTheTestModsActionsAndACommandCalledByAnotherMod) {
  bus_release_regions();
  Harness harness;
  Options o;
  o.dll = testmod();
  o.embedded_config = "profile_actions = true\nprofile_ms = 1000\n";
  o.more_mods.push_back(ModSpec{testmod(L"_b"), ""});
  ASSERT_TRUE(harness.load(o)) << harness.error();
  harness.frame();  // both start
  ASSERT_EQ(harness.host().queue_action("ping"), 0);
  ASSERT_EQ(harness.host().queue_action("bump"), 0);
  // Mod b calls mod a's echo command from its own command.
  std::string args, reply;
  ASSERT_TRUE(bus_encode_words({"text:zelkor-testmod", "int:1", "text:echo"}, args));
  ASSERT_EQ(bus_call("zelkor-testmod-b", 1, "call", args, reply), 0);
  EXPECT_EQ(bus_describe_values(reply), "int:0");

  // The first tick runs the actions and starts the report's clock; the
  // report comes on the first tick 1000 ms after it.
  harness.frame();
  u64 first_tick = harness.host().time_ms();
  int ticks = 1;
  while (harness.host().time_ms() < first_tick + 1000) {
    EXPECT_TRUE(profile_lines(harness.host().debug_lines_of(0)).empty()) << harness.host().time_ms();
    harness.frame();
    ++ticks;
  }
  std::string n = std::to_string(ticks);
  std::string count(6 - n.size(), ' ');
  count += n;
  EXPECT_EQ(profile_lines(harness.host().debug_lines_of(0)),
            (std::vector<std::string>{
                "profile: 5 scope(s) (count, total, mean, min, max; ms)",
                "profile: action:bump                       1      0.000     0.000     0.000     0.000",
                "profile: action:ping                       1      0.000     0.000     0.000     0.000",
                "profile: command:echo                      1      0.000     0.000     0.000     0.000",
                "profile: speech                       " + count + "      0.000     0.000     0.000     0.000",
                "profile: timers                       " + count + "      0.000     0.000     0.000     0.000",
            }));
  // Mod b records nothing: its settings leave the profile off.
  EXPECT_TRUE(profile_lines(harness.host().debug_lines_of(1)).empty());
}

}  // namespace
