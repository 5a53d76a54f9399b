// One call starts a fresh load of the library: whatever the last load looked
// up, checked, started or queued is gone, and is looked up or started again.
#include <gtest/gtest.h>

#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/sys/entry.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/lifecycle.h"
#include "zelkor-rt/sys/per_load.h"
#include "zelkor-rt/sys/windows_functions.h"

using namespace zelkor;

namespace {

// A runtime that starts and knows every action; nothing of it is ever run.
int g_runtime_object;
const RuntimeCalls STARTING = {
    [](StartMode, u32) { return reinterpret_cast<Runtime*>(&g_runtime_object); },
    [](Runtime*, u64) {}, [](Runtime*, Str) { return true; }, [](Runtime*, u64) {}};

class PerLoad : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::fresh_load();
  }
  void TearDown() override {
    set_runtime_calls_for_tests(nullptr);
    fake_host::install();
    fake_host::fresh_load();
  }
};

TEST_F(PerLoad, WhatWasLookedUpIsLookedUpAgain) {
  fake_modules::WindowsProcess windows;
  ASSERT_NE(windows_table(), nullptr);
  ASSERT_EQ(windows_group_builds_for_tests(WinGroup::System), 1u);
  start_fresh_load_for_tests();
  EXPECT_EQ(windows_group_builds_for_tests(WinGroup::System), 0u);
  EXPECT_NE(windows_table(), nullptr);
  EXPECT_EQ(windows_group_builds_for_tests(WinGroup::System), 1u);
}

TEST_F(PerLoad, TheLinkTheLifecycleAndTheQueueStartOver) {
  set_runtime_calls_for_tests(&STARTING);
  zelkor_early_init();
  ASSERT_EQ(lifecycle_state(), Lifecycle::Running);
  ASSERT_EQ(zelkor_queue_action("take_screenshot", 15), 0);

  start_fresh_load_for_tests();
  EXPECT_EQ(lifecycle_state(), Lifecycle::NotStarted);
  EXPECT_FALSE(host_link_present()) << "a new mapping has no stored link yet";
  EXPECT_EQ(zelkor_queue_action("take_screenshot", 15), -3);
  fake_host::fresh_load();
  EXPECT_TRUE(host_link_present());
  EXPECT_TRUE(take_queued_actions().empty()) << "the last load's queued name is gone";
}

}  // namespace
