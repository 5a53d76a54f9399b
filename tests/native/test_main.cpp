// Entry of the native unit tests: every test runs on the fake host.
#include <gtest/gtest.h>

#include "tests/support/fake_host.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  fake_host::install();
  return RUN_ALL_TESTS();
}
