// Entity events natively over pools of test memory: which changes of an
// item's flags give which events (once), the first pass that only learns,
// the scan's budget of items a frame and the frames of a full pass over five
// full pools, pools nobody asks for never read, a pool that shrinks or
// cannot be read, the order of handlers and their failure lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "zelkor/entity_events.h"
#include "zelkor/shared.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

constexpr u32 VALID = 1;

struct TestPools {
  std::vector<u32> flags[game::POOL_KIND_COUNT];
  bool readable[game::POOL_KIND_COUNT] = {true, true, true, true, true};
  u32 views[game::POOL_KIND_COUNT] = {};  // how often each pool was read
};
TestPools* g_pools = nullptr;

Opt<PoolView> test_view(u32 pool) {
  ++g_pools->views[pool];
  std::vector<u32>& f = g_pools->flags[pool];
  if (!g_pools->readable[pool] || f.empty()) return none;
  return PoolView{f.data(), u32(f.size()), VALID};
}

u32 flags(u32 generation, bool valid) { return (generation << 17) | (valid ? VALID : 0); }
i32 handle(u32 generation, u32 index) { return i32((generation << 17) | index); }

struct Log {
  std::vector<std::string> lines;
};

EntityFn recorder(Log* log, const char* tag) {
  return [log, tag](HookContext&, const EntityEvent& e) -> Status {
    log->lines.push_back(std::string(tag) + " " + std::to_string(e.pool) + ":" + std::to_string(e.handle));
    return Status::ok();
  };
}

class EntityScan : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    g_pools = &pools_;
    events_.view = test_view;
    (void)take_log();
  }
  void TearDown() override { g_pools = nullptr; }
  void created(u32 pool, const char* tag) {
    ASSERT_TRUE(events_.add(true, pool, alloc_object<EntityOfFn>(recorder(&log_, tag))));
  }
  void removed(u32 pool, const char* tag) {
    ASSERT_TRUE(events_.add(false, pool, alloc_object<EntityOfFn>(recorder(&log_, tag))));
  }
  void frame() {
    HookContext context{shared_, 1000};
    events_.frame(context);
  }
  std::vector<std::string> seen() {
    std::vector<std::string> out;
    out.swap(log_.lines);
    return out;
  }

  TestPools pools_;
  Shared shared_;
  EntityEvents events_;
  Log log_;
};

TEST_F(EntityScan, EachChangeOfAnItemGivesItsEventsOnceAfterAFirstPassThatLearns) {
  created(2, "created");
  removed(2, "removed");
  std::vector<u32>& f = pools_.flags[2];
  f = {flags(1, true), flags(1, false), flags(1, true), flags(1, true)};
  frame();
  EXPECT_EQ(seen(), std::vector<std::string>{});  // what was there at the start is no event

  struct Case {
    const char* what;
    u32 index;
    u32 now;
    std::vector<std::string> events;
  } cases[] = {
      {"an empty item gets an entity", 1, flags(2, true), {"created 2:" + std::to_string(handle(2, 1))}},
      {"an entity goes", 0, flags(1, false), {"removed 2:" + std::to_string(handle(1, 0))}},
      {"an item reused by another entity in one frame", 2, flags(2, true),
       {"removed 2:" + std::to_string(handle(1, 2)), "created 2:" + std::to_string(handle(2, 2))}},
      {"bits outside the handle and the mask change", 3, flags(1, true) | 0x10, {}},
      {"an empty item's handle bits change", 0, flags(5, false), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f[c.index] = c.now;
    frame();
    EXPECT_EQ(seen(), c.events);
    frame();  // nothing changed since: nothing again
    EXPECT_EQ(seen(), std::vector<std::string>{});
  }
}

TEST_F(EntityScan, HandlersRunByKindAndPoolInRegistrationOrderAndFailuresAreLogged) {
  removed(1, "removed-a");
  created(1, "created-a");
  created(3, "created-pool-3");
  created(1, "created-b");
  removed(1, "removed-b");
  pools_.flags[1] = {flags(1, true)};
  pools_.flags[3] = {flags(1, false)};
  frame();
  pools_.flags[1][0] = flags(2, true);
  pools_.flags[3][0] = flags(1, true);
  frame();
  std::string was = std::to_string(handle(1, 0)), now = std::to_string(handle(2, 0));
  EXPECT_EQ(seen(), (std::vector<std::string>{"removed-a 1:" + was, "removed-b 1:" + was, "created-a 1:" + now,
                                              "created-b 1:" + now, "created-pool-3 3:" + was}));
  EXPECT_TRUE(take_log().empty());
  class Failing final : public EntityHandler {
   public:
    Status on_entity(HookContext&, const EntityEvent&) override { return Error::failed("on purpose"); }
  };
  ASSERT_TRUE(events_.add(true, 4, alloc_object<Failing>()));
  ASSERT_TRUE(events_.add(false, 4, alloc_object<Failing>()));
  pools_.flags[4] = {flags(1, true)};
  frame();
  pools_.flags[4][0] = flags(2, true);
  frame();
  EXPECT_EQ(take_log(), (std::vector<std::string>{"entity removed handler failed: failed: on purpose",
                                                  "entity created handler failed: failed: on purpose"}));
}

TEST_F(EntityScan, APoolThatDoesNotExistIsRefused) {
  class Never final : public EntityHandler {
   public:
    Status on_entity(HookContext&, const EntityEvent&) override { return Status::ok(); }
  };
  EXPECT_FALSE(events_.add(true, 5, alloc_object<Never>()));
  EXPECT_TRUE(events_.empty());
}

TEST_F(EntityScan, OnlyPoolsSomeHandlerAsksForAreRead) {
  created(0, "c");
  removed(3, "r");
  for (auto& f : pools_.flags) f = {flags(1, true)};
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(pools_.views[0], 4u);
  EXPECT_EQ(pools_.views[3], 4u);
  EXPECT_EQ(pools_.views[1] + pools_.views[2] + pools_.views[4], 0u);
  EXPECT_TRUE(events_.scans(0) && events_.scans(3) && !events_.scans(1));
}

TEST_F(EntityScan, TheBudgetIsItemsAFrameAndFiveFullPoolsTakeEightyFrames) {
  for (u32 pool = 0; pool < game::POOL_KIND_COUNT; ++pool) {
    created(pool, "c");
    pools_.flags[pool].assign(game::POOL_MAX_ITEMS, flags(1, false));
  }
  // The first full pass learns: 16 frames a pool, pool 4 first read in
  // frame 65, every pool read in 16 frames of the 80.
  for (int i = 0; i < 64; ++i) frame();
  EXPECT_EQ(pools_.views[4], 0u);
  frame();
  EXPECT_EQ(pools_.views[4], 1u);
  for (int i = 65; i < 80; ++i) frame();
  for (u32 pool = 0; pool < game::POOL_KIND_COUNT; ++pool) EXPECT_EQ(pools_.views[pool], 16u) << pool;
  EXPECT_EQ(ENTITY_FULL_PASS_FRAMES, 80u);
  EXPECT_EQ(seen(), std::vector<std::string>{});

  // Now every item's change is seen within one full pass, and only once.
  pools_.flags[4][game::POOL_MAX_ITEMS - 1] = flags(3, true);
  pools_.flags[0][0] = flags(3, true);
  pools_.flags[0][ENTITY_SCAN_ITEMS] = flags(3, true);
  for (u32 i = 0; i < ENTITY_FULL_PASS_FRAMES; ++i) frame();
  std::vector<std::string> got = seen();
  EXPECT_EQ(got.size(), 3u);
  // One frame looks at no more than the budget: after a frame that saw item
  // 0 of pool 0, item ENTITY_SCAN_ITEMS is seen in the next one.
  pools_.flags[0][0] = flags(4, true);
  pools_.flags[0][ENTITY_SCAN_ITEMS] = flags(4, true);
  u32 seen_first = 0, seen_second = 0;
  for (u32 i = 1; i <= ENTITY_FULL_PASS_FRAMES; ++i) {
    frame();
    for (const std::string& line : seen()) {
      if (line == "c 0:" + std::to_string(handle(4, 0))) seen_first = i;
      if (line == "c 0:" + std::to_string(handle(4, ENTITY_SCAN_ITEMS))) seen_second = i;
    }
  }
  ASSERT_NE(seen_first, 0u);
  EXPECT_EQ(seen_second, seen_first + 1);
}

TEST_F(EntityScan, APoolThatShrinksReportsWhatWasPastItsEndAndAnUnreadablePoolIsPassedOver) {
  created(2, "created");
  removed(2, "removed");
  pools_.flags[2] = {flags(1, true), flags(1, true), flags(1, false), flags(1, true)};
  frame();
  pools_.flags[2].resize(2);
  frame();
  EXPECT_EQ(seen(), std::vector<std::string>{"removed 2:" + std::to_string(handle(1, 3))});
  pools_.flags[2].push_back(flags(2, true));  // grows again: a new entity
  frame();
  EXPECT_EQ(seen(), std::vector<std::string>{"created 2:" + std::to_string(handle(2, 2))});

  pools_.readable[2] = false;
  pools_.flags[2][0] = flags(1, false);
  frame();
  EXPECT_EQ(seen(), std::vector<std::string>{});
  pools_.readable[2] = true;
  frame();
  EXPECT_EQ(seen(), std::vector<std::string>{"removed 2:" + std::to_string(handle(1, 0))});
}

}  // namespace
