// Helpers shared by the Wine tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/harness/harness.h"

namespace wine_tests {

inline std::wstring mod_dll() { return zk_harness::exe_dir() + L"\\zelkor_better_pictavo.dll"; }
inline std::wstring harness_exe() { return zk_harness::exe_dir() + L"\\harness.exe"; }

// Options for the real mod DLL: a fresh copy in a fresh game folder.
inline zk_harness::Options mod_options() {
  zk_harness::Options options;
  options.dll = mod_dll();
  return options;
}

// A test that loads the real mod DLL into a Harness.
class ModTest : public testing::Test {
 protected:
  void load() { load(mod_options()); }
  void load(const zk_harness::Options& options) {
    ASSERT_TRUE(harness.load(options)) << harness.error();
  }
  zk_harness::Harness harness;
};

}  // namespace wine_tests
