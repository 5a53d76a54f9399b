// Entry of wine_tests.exe. run.sh trusts a run only when the last line it
// prints is the done marker: a crash under Wine can end with exit code 0.
#include <cstdio>

#include <gtest/gtest.h>

#include "tools/harness/harness.h"

int main(int argc, char** argv) {
  zk_harness::install_crash_filter();
  setvbuf(stdout, nullptr, _IONBF, 0);
  testing::InitGoogleTest(&argc, argv);
  zk_harness::release_test_keys();
  int result = RUN_ALL_TESTS();
  std::printf("wine_tests: done (%s)\n", result == 0 ? "passed" : "failed");
  return result;
}
