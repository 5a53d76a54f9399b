// Entry of wine_tests.exe. run.sh trusts a run only when the last line it
// prints is the done marker: a crash under Wine can end with exit code 0.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/wine/wine_support.h"
#include "tools/harness/harness.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], wine_tests::OTHER_WINDOW_ARG) == 0)
    return wine_tests::run_other_window();
  zk_harness::install_crash_filter();
  setvbuf(stdout, nullptr, _IONBF, 0);
  testing::InitGoogleTest(&argc, argv);
  zk_harness::release_test_keys();
  int result = RUN_ALL_TESTS();
  std::printf("wine_tests: done (%s)\n", result == 0 ? "passed" : "failed");
  return result;
}
