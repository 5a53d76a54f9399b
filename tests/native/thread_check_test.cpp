// The thread check: the home thread runs actions; another thread's presses
// wait for it (at most 2000 ms); a home thread silent for over 500 ms is
// replaced by the next caller.
#include <gtest/gtest.h>

#include "zelkor/runtime/thread_check.h"

using namespace zelkor;

namespace {

Vec<u32> list_of(std::initializer_list<u32> items) {
  Vec<u32> out;
  for (u32 i : items) out.push(i);
  return out;
}

struct ThreadCheckTest : testing::Test {
  ThreadState state;
  Vec<u32> run_list;
  ThreadVerdict tick(u32 thread, u64 now, std::initializer_list<u32> pressed = {}) {
    run_list.clear();
    return check_thread(state, thread, now, list_of(pressed), run_list);
  }
};

TEST_F(ThreadCheckTest, EarlyStartAdoptsTheFirstCaller) {
  ThreadVerdict v = tick(42, 100000, {3});
  EXPECT_TRUE(v.home);
  EXPECT_TRUE(v.adopted);
  EXPECT_EQ(state.home_thread, 42u);
  EXPECT_EQ(state.home_generation, 1u);
  EXPECT_EQ(run_list, list_of({3}));
  v = tick(42, 100016);
  EXPECT_TRUE(v.home);
  EXPECT_FALSE(v.adopted);
  EXPECT_EQ(state.home_generation, 1u);
}

TEST_F(ThreadCheckTest, ForeignPressesWaitForTheHomeThreadWithoutRepeats) {
  state.home_thread = 1;
  state.last_home_tick_ms = 1000;
  ThreadVerdict v = tick(2, 1008, {4, 5});
  EXPECT_FALSE(v.home);
  EXPECT_TRUE(v.new_foreign);
  EXPECT_TRUE(run_list.empty());
  v = tick(2, 1010, {4});  // already queued: not twice
  EXPECT_FALSE(v.new_foreign);
  ASSERT_EQ(state.foreign_presses.size(), 2u);
  EXPECT_EQ(state.foreign_presses[0].at_ms, 1008u);

  v = tick(1, 1016, {5, 6});
  EXPECT_TRUE(v.home);
  EXPECT_EQ(run_list, list_of({4, 5, 6}));  // queued first, then this tick's
  EXPECT_TRUE(state.foreign_presses.empty());
  EXPECT_EQ(v.dropped, 0u);
}

TEST_F(ThreadCheckTest, SilenceBoundaryIs500ms) {
  struct Case {
    u64 now;
    bool adopted;
  } cases[] = {{1499, false}, {1500, false}, {1501, true}, {999, false}};
  for (const Case& c : cases) {
    state = ThreadState{};
    state.home_thread = 1;
    state.home_generation = 0;
    state.last_home_tick_ms = 1000;
    ThreadVerdict v = tick(2, c.now);
    EXPECT_EQ(v.adopted, c.adopted) << c.now;
    EXPECT_EQ(v.home, c.adopted) << c.now;
    EXPECT_EQ(state.home_thread, c.adopted ? 2u : 1u) << c.now;
  }
}

TEST_F(ThreadCheckTest, QueuedPressOlderThan2000msIsDroppedAndCounted) {
  state.home_thread = 1;
  state.last_home_tick_ms = 0;
  state.foreign_presses.push(ForeignPress{7, 1000});  // picked up after 2001 ms
  state.foreign_presses.push(ForeignPress{8, 1001});  // after exactly 2000 ms
  state.foreign_presses.push(ForeignPress{9, 990});   // after 2011 ms
  ThreadVerdict v = tick(1, 3001);
  EXPECT_EQ(v.dropped, 2u);
  EXPECT_EQ(run_list, list_of({8}));
}

TEST_F(ThreadCheckTest, AtMostEightForeignThreadsAreRemembered) {
  state.home_thread = 1;
  state.last_home_tick_ms = 100;
  int logged = 0;
  for (u32 t = 10; t < 20; ++t) logged += tick(t, 100).new_foreign;
  EXPECT_EQ(logged, 8);
  EXPECT_EQ(state.foreign_threads.size(), 8u);
  EXPECT_FALSE(tick(19, 100).new_foreign);
  EXPECT_FALSE(tick(10, 100).new_foreign);
}

TEST_F(ThreadCheckTest, AlternatingThreadsKeepTheFirstHomeAndAdoptionsCount) {
  u64 now = 0;
  tick(1, now);  // adopted (early start)
  for (int frame = 0; frame < 50; ++frame) {
    now += 8;
    EXPECT_FALSE(tick(2, now).home);
    now += 8;
    EXPECT_TRUE(tick(1, now).home);
  }
  EXPECT_EQ(state.home_thread, 1u);
  EXPECT_EQ(state.home_generation, 1u);

  // The home thread goes quiet for 600 ms: the other one takes over, and so on.
  for (u32 round = 0; round < 6; ++round) {
    u32 quiet = state.home_thread;
    u32 other = quiet == 1 ? 2 : 1;
    now += 600;
    ThreadVerdict v = tick(other, now);
    EXPECT_TRUE(v.adopted);
    EXPECT_EQ(state.home_generation, round + 2);
  }
}

}  // namespace
