// Timers fire in due-then-id order, at most once per tick, never during the
// schedule call; cancelling works on pending timers and on timers of the
// running step; hooks run once, in order, and failures do not stop the rest.
#include <gtest/gtest.h>

#include "tests/native/runtime_test_support.h"
#include "zelkor/schedule.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

// Drives a Scheduler with hand-fed times: run_due takes the time as an argument, so no test waits
// on a real clock. add() schedules a timer that appends its name to fired before it answers, and
// the tests read order and number of firings from that vector, next to is_pending and
// pending_count. The hook tests collect their own results and compare the log, which SetUp drains
// first so that earlier lines don't count. Each test gets its own fixture, so ids and pending
// timers start afresh.
struct SchedulerTest : testing::Test {
  void SetUp() override { take_log(); }
  Shared shared;
  Scheduler& sched = shared.scheduler;
  std::vector<std::string> fired;

  // A timer that records its name and then answers `next`.
  u64 add(u64 due, std::string name, std::function<TimerNext(u64)> next = nullptr) {
    // The callback outlives add(), so it copies name and next and holds only the fixture by
    // pointer. An empty next makes a one-shot timer.
    return sched.schedule(due, make<FnTimer>([this, name, next](HookContext&, u64 now) {
      fired.push_back(name);
      return next ? next(now) : TimerNext::done();
    }));
  }
};

TEST_F(SchedulerTest, IdsCountFromOne) {
  EXPECT_EQ(add(10, "a"), 1u);
  EXPECT_EQ(add(10, "b"), 2u);
  // Ids follow the order of scheduling: c is due first, at 5, and still gets 3.
  EXPECT_EQ(add(5, "c"), 3u);
}

TEST_F(SchedulerTest, DueTimersFireByDueThenId) {
  add(30, "c");
  add(10, "a2");  // same due as the next one, lower id
  add(10, "a3");
  add(20, "b");
  // At step 30 the timer due at exactly 30 fires, while this one, due at 31, stays pending.
  add(31, "late");
  sched.run_due(shared, 30);
  EXPECT_EQ(fired, (std::vector<std::string>{"a2", "a3", "b", "c"}));
  EXPECT_EQ(sched.pending_count(), 1u);
  sched.run_due(shared, 31);
  EXPECT_EQ(fired.back(), "late");
}

TEST_F(SchedulerTest, RepeatingTimerFiresAtMostOncePerTick) {
  // Period 0: due again at once, yet put back only after it returned.
  u64 id = add(0, "tick", [](u64 now) { return TimerNext::at(now); });
  // Each answer is due again at once, so a step that looped until nothing was due would never end.
  // Three calls, two of them at the same time 100, give three firings.
  sched.run_due(shared, 100);
  sched.run_due(shared, 100);
  sched.run_due(shared, 101);
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_TRUE(sched.is_pending(id));
}

TEST_F(SchedulerTest, AgainKeepsTheIdAndTheNewDueTime) {
  u64 id = add(10, "t", [](u64 now) { return TimerNext::at(now + 200); });
  sched.run_due(shared, 10);
  // The first firing at 10 asked for 10 + 200 = 210, so 209 is one too early.
  sched.run_due(shared, 209);
  EXPECT_EQ(fired.size(), 1u);
  sched.run_due(shared, 210);
  EXPECT_EQ(fired.size(), 2u);
  sched.cancel(id);  // still the same id
  EXPECT_FALSE(sched.is_pending(id));
}

TEST_F(SchedulerTest, PastDueTimerFiresInTheNextStepNotDuringSchedule) {
  sched.run_due(shared, 1000);
  add(5, "past");
  EXPECT_TRUE(fired.empty());
  sched.run_due(shared, 1000);
  EXPECT_EQ(fired, std::vector<std::string>{"past"});
}

TEST_F(SchedulerTest, TimerAddedWhileFiringWaitsForTheNextStep) {
  add(10, "parent", [this](u64 now) {
    add(now - 5, "child");  // already due, still waits
    return TimerNext::done();
  });
  sched.run_due(shared, 10);
  EXPECT_EQ(fired, std::vector<std::string>{"parent"});
  sched.run_due(shared, 10);
  EXPECT_EQ(fired, (std::vector<std::string>{"parent", "child"}));
}

TEST_F(SchedulerTest, TimerCancelledByAnEarlierTimerOfTheSameTickDoesNotFire) {
  // Captured by reference because the killer is scheduled before the victim's id exists; the id is
  // filled in before run_due fires anything.
  u64 victim = 0;
  add(10, "killer", [&](u64) {
    sched.cancel(victim);
    return TimerNext::done();
  });
  victim = add(20, "victim", [](u64 now) { return TimerNext::at(now + 1); });
  sched.run_due(shared, 20);
  EXPECT_EQ(fired, std::vector<std::string>{"killer"});
  EXPECT_EQ(sched.pending_count(), 0u);
  // Had the victim fired and been put back at now + 1, this later step would show it.
  sched.run_due(shared, 100);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SchedulerTest, TimerThatCancelsItselfAndAsksAgainIsDropped) {
  u64 self = 0;
  self = add(10, "self", [&](u64 now) {
    // The cancel comes while the timer is running, before its answer is known, and it wins over
    // the answer.
    sched.cancel(self);
    return TimerNext::at(now + 10);
  });
  sched.run_due(shared, 10);
  EXPECT_FALSE(sched.is_pending(self));
  sched.run_due(shared, 50);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SchedulerTest, CancelOfAPendingTimerAndOfUnknownIds) {
  u64 a = add(10, "a");
  add(10, "b");
  sched.cancel(a);
  sched.cancel(a);    // already gone
  sched.cancel(999);  // never existed
  sched.run_due(shared, 10);
  EXPECT_EQ(fired, std::vector<std::string>{"b"});
}

TEST_F(SchedulerTest, CancelAfterATimerFiredAndWasPutBackRemovesIt) {
  u64 a = 0;
  a = add(10, "a", [](u64 now) { return TimerNext::at(now + 5); });
  add(11, "b", [&](u64) {
    sched.cancel(a);  // a fired earlier this step and is pending again
    return TimerNext::done();
  });
  sched.run_due(shared, 11);
  EXPECT_FALSE(sched.is_pending(a));
  // Well past the time a asked for, so a timer that survived the cancel would add a second "a".
  sched.run_due(shared, 100);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SchedulerTest, StartHooksRunOnceInOrderAndFailuresAreLogged) {
  std::vector<std::string> ran;
  sched.on_start(make<FnHook>([&](HookContext&) {
    ran.push_back("one");
    return Status(Error::failed("no luck"));
  }));
  sched.on_start(make<FnHook>([&](HookContext& c) {
    ran.push_back("two");
    // Added while hooks run: waits for the next call.
    c.shared.scheduler.on_start(make<FnHook>([&](HookContext&) {
      ran.push_back("three");
      return Status::ok();
    }));
    return Status::ok();
  }));
  EXPECT_TRUE(sched.has_start_hooks());
  sched.run_start_hooks(shared, 5);
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(take_log(), std::vector<std::string>{"start hook failed: failed: no luck"});
  EXPECT_TRUE(sched.has_start_hooks());
  sched.run_start_hooks(shared, 6);
  EXPECT_EQ(ran.back(), "three");
  EXPECT_FALSE(sched.has_start_hooks());
  sched.run_start_hooks(shared, 7);
  EXPECT_EQ(ran.size(), 3u);
}

TEST_F(SchedulerTest, UnloadHooksRunOnceWithTheirTimeAndFailuresDoNotStopTheRest) {
  std::vector<u64> times;
  sched.on_unload(make<FnHook>([&](HookContext& c) {
    times.push_back(c.now_ms);
    return Status(Error(ErrorKind::NotReady));
  }));
  sched.on_unload(make<FnHook>([&](HookContext& c) {
    // The added 1 tells the hooks apart: a run at 40 gives 40 and 41, and a wrongly repeated run
    // at 50 would append 50 and 51.
    times.push_back(c.now_ms + 1);
    return Status::ok();
  }));
  sched.run_unload_hooks(shared, 40);
  sched.run_unload_hooks(shared, 50);
  EXPECT_EQ(times, (std::vector<u64>{40, 41}));
  EXPECT_EQ(take_log(), std::vector<std::string>{"unload hook failed: not ready yet"});
}

}  // namespace
