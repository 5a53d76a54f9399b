// The library shell under the harness: the input hook's pass-through, the
// result codes of zelkor_queue_action and zelkor_unload, the game table
// check, and what a start leaves in the log and on the debugger output.
#include <thread>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

class Shell : public wine_tests::ModTest {};

void expect_passed_through(const HookResult& r) {
  EXPECT_TRUE(r.handler_called);
  EXPECT_TRUE(r.args_intact);
  EXPECT_TRUE(r.stack_intact);
  EXPECT_TRUE(r.callee_saved_intact);
  EXPECT_TRUE(r.marker_returned);
}

// [SECTION] Input hook ----------------------------------------------------------------
TEST_F(Shell, HookPassesEveryArgumentRegisterThroughInEveryState) {
  load();
  ASSERT_TRUE(harness.has_entry_points());
  {
    SCOPED_TRACE("first call: start-up");
    expect_passed_through(harness.frame());
  }
  {
    SCOPED_TRACE("running");
    for (int i = 0; i < 5; ++i) expect_passed_through(harness.frame());
  }
  ASSERT_EQ(harness.unload(), 0);
  {
    SCOPED_TRACE("after unload");
    for (int i = 0; i < 3; ++i) expect_passed_through(harness.frame());
  }
  EXPECT_EQ(harness.bad_frames(), 0u);
}

TEST_F(Shell, HookPassesThroughWhileAnotherCallHoldsTheBusyFlag) {
  load();
  harness.frames(2);  // started and running
  harness.arm_clock_gate();
  HookResult held;
  // The running hook reads the clock inside the busy flag: the gate keeps
  // this thread there.
  std::thread game_thread([&] { held = harness.call_hook(regs_for_frame(100)); });
  bool entered = harness.wait_clock_gate_entered(5000);
  if (entered) {
    SCOPED_TRACE("busy");
    expect_passed_through(harness.call_hook(regs_for_frame(200)));
    expect_passed_through(harness.call_hook(regs_for_frame(201)));
    // While busy, any valid name is queued unchecked; bad UTF-8 is still refused.
    EXPECT_EQ(harness.queue_action("no_such_action"), 0);
    EXPECT_EQ(harness.queue_action_from_thread("another_unknown"), 0);
    EXPECT_EQ(harness.queue_action("\xff"), -4);
  }
  harness.open_clock_gate();
  game_thread.join();
  ASSERT_TRUE(entered) << "the running hook never read the clock";
  SCOPED_TRACE("the held call");
  expect_passed_through(held);
}

TEST_F(Shell, WithoutALinkEverythingPassesThroughAndNothingStarts) {
  Options options = wine_tests::mod_options();
  options.host_ready = false;
  load(options);
  for (int i = 0; i < 3; ++i) expect_passed_through(harness.frame());
  harness.early_init();
  EXPECT_EQ(harness.queue_action("take_screenshot"), -3);
  EXPECT_EQ(harness.unload(), 1);
  expect_passed_through(harness.frame());
  EXPECT_TRUE(harness.debug_lines().empty());
}

// [SECTION] Result codes ----------------------------------------------------------------
const char* const NOT_UTF8[] = {
    "\xff",              // never a UTF-8 byte
    "\xc3\x28",          // lead byte without its continuation
    "\xc0\xaf",          // overlong
    "\xed\xa0\x80",      // surrogate
    "take\x80",          // stray continuation byte
    "\xe2\x82",          // cut short
    "\xf4\x90\x80\x80",  // above U+10FFFF
};

TEST_F(Shell, QueueCodesFollowTheLifecycle) {
  load();
  {
    SCOPED_TRACE("before any other export");
    EXPECT_EQ(harness.queue_action("take_screenshot"), -3);
    EXPECT_EQ(harness.queue_action_from_thread("take_screenshot"), -3);
    for (const char* name : NOT_UTF8) EXPECT_EQ(harness.queue_action(name), -4) << name;
  }
  harness.frames(2);
  {
    SCOPED_TRACE("running");
    for (const char* name : {"no_such_action", "caf\xc3\xa9", ""})
      EXPECT_EQ(harness.queue_action_from_thread(name), -1) << name;
    for (const char* name : NOT_UTF8) EXPECT_EQ(harness.queue_action(name), -4) << name;
  }
  ASSERT_EQ(harness.unload(), 0);
  {
    SCOPED_TRACE("stopped");
    EXPECT_EQ(harness.queue_action("take_screenshot"), -2);
    EXPECT_EQ(harness.queue_action_from_thread("no_such_action"), -2);
    for (const char* name : NOT_UTF8) EXPECT_EQ(harness.queue_action(name), -4) << name;
  }
}

TEST_F(Shell, QueueReadsExactlyTheGivenLength) {
  load();
  harness.frames(1);
  // An invalid byte just past the given length is not part of the name.
  using Fn = i32 (*)(const u8*, u64);
  auto queue = reinterpret_cast<Fn>(GetProcAddress(harness.module(), "zelkor_queue_action"));
  ASSERT_NE(queue, nullptr);
  const u8 bytes[] = {'a', 'b', 0xFF};
  EXPECT_EQ(queue(bytes, 2), -1);
  EXPECT_EQ(queue(bytes, 3), -4);
  EXPECT_EQ(queue(bytes, 0), -1);
}

struct UnloadCase {
  const char* name;
  bool early_init;
  int frames;
  int first, second;
  int queue_after;  // after one more frame
};

TEST_F(Shell, UnloadStopsOnceAndThenReportsNothingRunning) {
  const UnloadCase cases[] = {
      // Before any start the link counts as absent: unload changes nothing
      // and the next hook call still starts the runtime.
      {"never started", false, 0, 1, 1, -1},
      {"started by the first hook call", false, 1, 0, 1, -2},
      {"started early", true, 0, 0, 1, -2},
      {"started early, then frames", true, 3, 0, 1, -2},
  };
  for (const UnloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_TRUE(h.load(wine_tests::mod_options())) << h.error();
    if (c.early_init) h.early_init();
    h.frames(c.frames);
    EXPECT_EQ(h.unload(), c.first);
    EXPECT_EQ(h.unload(), c.second);
    expect_passed_through(h.frame());
    EXPECT_EQ(h.queue_action("no_such_action"), c.queue_after);
  }
}

TEST_F(Shell, EarlyInitTwiceAndAfterTheFirstHookCallDoesNothingMore) {
  load();
  harness.early_init();
  harness.early_init();
  harness.frames(2);
  harness.early_init();
  expect_passed_through(harness.frame());
  EXPECT_EQ(harness.unload(), 0);
  harness.early_init();  // stopped: stays stopped
  EXPECT_EQ(harness.queue_action("x"), -2);
}

TEST_F(Shell, AFreshCopyStartsFromNotStarted) {
  load();
  harness.frames(2);
  ASSERT_TRUE(harness.reload()) << harness.error();  // unloads the first copy
  EXPECT_EQ(harness.queue_action("take_screenshot"), -3);
  harness.frames(2);
  EXPECT_EQ(harness.queue_action("no_such_action"), -1);
  EXPECT_EQ(harness.unload(), 0);
}

}  // namespace
