// One call starts a fresh load of the library: whatever the last load looked
// up, checked, started, queued or set is gone, and is looked up or started
// again; what the load owned was given back first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/win32.h"
#include "zelkor-rt/sys/windows_functions.h"

using namespace zelkor;

namespace {

// A runtime that starts and knows every action; nothing of it is ever run.
int g_runtime_object;
// The runtime is just the address of an int, which is enough because the functions here never look
// behind the pointer. It must not be null, so that the start counts as a success.
const EntrySeams STARTING = {
    [](StartMode, u32) { return reinterpret_cast<Runtime*>(&g_runtime_object); },
    [](Runtime*, u64) {}, [](Runtime*, Str) { return true; }, [](Runtime*, u64) {}};

// A host allocator that counts the blocks it handed out and has not got back.
std::atomic<int> g_live_blocks;
// The counter is atomic, so it stays right even if blocks are taken on several threads.
void* ZK_WINAPI counting_alloc(u64 size) {
  ++g_live_blocks;
  return std::malloc(size);
}
// Resizing a block leaves the count alone; a null block makes realloc act as an allocation, so
// that case adds one.
void* ZK_WINAPI counting_realloc(void* block, u64 size) {
  if (block == nullptr) ++g_live_blocks;
  return std::realloc(block, size);
}
// Freeing null gives nothing back and must not lower the count.
void ZK_WINAPI counting_free(void* block) {
  if (block != nullptr) --g_live_blocks;
  std::free(block);
}
// The link stores the address of a function pointer, not the function itself, so each function
// needs a variable that outlives the load.
HostAllocFn g_counting_alloc = counting_alloc;
HostReallocFn g_counting_realloc = counting_realloc;
HostFreeFn g_counting_free = counting_free;

// A per-load static of this test's own that owns memory, and what its
// release found (kept outside the load to be looked at).
ZK_PER_LOAD int* g_owned;
int g_releases;
int g_released_value;
// Reads the value before freeing its block. The -1 would show that the static had already been
// cleared when the release ran.
void release_owned() {
  ++g_releases;
  g_released_value = g_owned ? *g_owned : -1;
  free_object(g_owned);
}
// The registration holds for the whole test program, so other tests' fresh loads may run it too.
// That is why the count is compared with a starting value.
ZK_PER_LOAD_RELEASE(release_owned);

class PerLoad : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::fresh_load();
  }
  // A test may end without a stored link or with other allocators in it, so the host is installed
  // again before the last fresh load.
  void TearDown() override {
    fake_host::install();
    fake_host::fresh_load();
  }
};

TEST_F(PerLoad, WhatWasLookedUpIsLookedUpAgain) {
  fake_modules::WindowsProcess windows;
  ASSERT_NE(windows_table(), nullptr);
  ASSERT_EQ(windows_group_builds(WinGroup::System), 1u);
  fake_host::fresh_load();
  // Has to be read before windows_table() is called again, as that call builds the group. The
  // count is itself per load: it goes 1, 0, 1 and never reaches 2.
  EXPECT_EQ(windows_group_builds(WinGroup::System), 0u);
  EXPECT_NE(windows_table(), nullptr);
  EXPECT_EQ(windows_group_builds(WinGroup::System), 1u);
}

TEST_F(PerLoad, TheLinkTheLifecycleAndTheQueueStartOver) {
  // The seams must be in place before the early init, which starts the runtime through them.
  entry_seams() = STARTING;
  zelkor_early_init();
  ASSERT_EQ(lifecycle_state(), Lifecycle::Running);
  ASSERT_EQ(zelkor_queue_action("take_screenshot", 15), 0);

  // This call alone leaves the load without a link, whereas fake_host::fresh_load() below also
  // provides one. The two steps let the test look at the state in between.
  start_fresh_load_for_tests();
  EXPECT_EQ(lifecycle_state(), Lifecycle::NotStarted);
  EXPECT_FALSE(host_link_present()) << "a new mapping has no stored link yet";
  // The name that was accepted with 0 before is now turned down with -3. The 15 is the length of
  // take_screenshot.
  EXPECT_EQ(zelkor_queue_action("take_screenshot", 15), -3);
  fake_host::fresh_load();
  EXPECT_TRUE(host_link_present());
  EXPECT_TRUE(take_queued_actions().empty()) << "the last load's queued name is gone";
}

TEST_F(PerLoad, WhatTheLoadOwnsIsGivenBackBeforeTheStaticsAreZero) {
  // The allocators are swapped before anything is queued, so the blocks counted here are also
  // freed through the counting functions.
  ZELKOR_LINK.alloc = &g_counting_alloc;
  ZELKOR_LINK.realloc = &g_counting_realloc;
  ZELKOR_LINK.free = &g_counting_free;
  g_live_blocks = 0;
  entry_seams() = STARTING;
  zelkor_early_init();
  // The repeated name is accepted like the others; the queue does not reject duplicates.
  for (const char* name : {"take_screenshot", "snap_photo", "take_screenshot"})
    ASSERT_EQ(zelkor_queue_action(name, Str(name).size()), 0) << name;
  g_owned = alloc_object<int>(42);
  int releases = g_releases;
  // Without live blocks at this point, the zero expected after the fresh load would prove nothing.
  ASSERT_GT(g_live_blocks.load(), 1) << "the queue and the owned int hold blocks";

  start_fresh_load_for_tests();
  EXPECT_EQ(g_live_blocks.load(), 0) << "every block of the load went back to the host";
  EXPECT_EQ(g_releases, releases + 1);
  EXPECT_EQ(g_released_value, 42) << "the release ran while the static still held its block";
  EXPECT_EQ(g_owned, nullptr);
}

TEST_F(PerLoad, SeamsGetTheirDefaultsBack) {
  // Static, so that the lambda below can use it without a capture; a lambda that captures would
  // not convert to a plain function pointer.
  static ProcessBlock block{};
  struct Case {
    const char* seam;
    void (*replace)();
    bool (*is_default)();
  } cases[] = {
      {"entry", [] { entry_seams() = STARTING; },
       [] {
         EntrySeams now = entry_seams(), fresh = default_entry_seams();
         return now.start == fresh.start && now.tick == fresh.tick &&
                now.has_action == fresh.has_action && now.shutdown == fresh.shutdown &&
                now.command == fresh.command && now.release == fresh.release;
       }},
      {"keyboard",
       [] { keyboard_seams().read_key_counter = [](void*, const volatile u32*) { return 7u; }; },
       [] {
         return keyboard_seams().read_key_counter == default_keyboard_seams().read_key_counter &&
                keyboard_seams().context == nullptr;
       }},
      {"module",
       [] {
         module_seams() = {&block, [](void* b) { return static_cast<const ProcessBlock*>(b); }};
       },
       [] {
         return module_seams().process_block == default_module_seams().process_block &&
                module_seams().context == nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seam);
    // Checking for the default before and after the replacement shows that the fresh load did the
    // resetting and that is_default can tell the difference.
    ASSERT_TRUE(c.is_default()) << "a load starts on the defaults";
    c.replace();
    ASSERT_FALSE(c.is_default());
    start_fresh_load_for_tests();
    EXPECT_TRUE(c.is_default());
    // The fresh load left no link stored, and the next round needs one.
    host_store_link(&ZELKOR_LINK);
  }
}

// EXPECT_DEATH runs its block in a child process, so the load started there does not disturb the
// other tests. The allocation has no link to get its allocator from and must end the process, not
// return null.
TEST(PerLoadDeathTest, MemoryOfANewLoadWaitsForTheLink) {
  EXPECT_DEATH(
      {
        start_fresh_load_for_tests();
        (void)mem_alloc(8);
      },
      "");
}

}  // namespace
