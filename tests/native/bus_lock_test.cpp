// The bus lock as this mod takes it (zelkor-rt/bus/bus_lock.h), natively, with
// TryAcquireSRWLockExclusive in the process and without it: a lock word left
// garbage by another mod skips the frame's bus work with one log line, the
// first failing frame spins and later ones try once, the work resumes when
// the word is free, a join runs alone, and the unload clears the slot's
// entry address at once and gives up on the rest after 100 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/bus/bus.h"

using namespace zelkor;
using runtime_test::take_log;

namespace {

constexpr u64 GARBAGE = ~u64(0);  // what a crashed or buggy mod leaves in the word
const std::string SKIPPED = "bus: the bus lock is held by another mod; bus work skipped";

std::atomic<u64> g_tries{0};
u8 ZK_WINAPI counting_try_acquire(u64* word) {
  g_tries.fetch_add(1);
  u64 expected = 0;
  return __atomic_compare_exchange_n(word, &expected, u64(1), false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED)
             ? 1
             : 0;
}

std::atomic<int> g_sleeps{0};
std::function<void()> g_on_sleep;
void ZK_WINAPI counting_sleep(u32 ms) {
  EXPECT_EQ(ms, 1u);
  ++g_sleeps;
  if (g_on_sleep) g_on_sleep();
}
HostSleepFn g_sleep_cell = counting_sleep;

BusEntryFn entry_at(u64 address) { return reinterpret_cast<BusEntryFn>(address); }

// How the lock is tried: the process has the function, or not.
enum class Try { Function, WordReadsFree };

class BusLock : public testing::TestWithParam<Try> {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::use_real_clock();  // the first failing frame spins 2 ms of it
    image_ = std::make_unique<fake_game::Image>();
    if (GetParam() == Try::Function) {
      kernelbase_ = std::make_unique<fake_modules::Module>(
          u"KernelBase.dll",
          std::vector<fake_modules::Export>{
              {"TryAcquireSRWLockExclusive", fake_modules::ExportKind::Function,
               reinterpret_cast<const void*>(&counting_try_acquire), ""}});
      process_ = std::make_unique<fake_modules::Process>();
      process_->add(*kernelbase_);
      process_->install();
    }
    memory_ = std::make_unique<fake_bus::Memory>(*image_);  // a fresh load on these modules
    g_tries = 0;
    g_sleeps = 0;
    g_on_sleep = nullptr;
    (void)take_log();
  }
  void TearDown() override {
    g_on_sleep = nullptr;
    memory_.reset();
    process_.reset();
    kernelbase_.reset();
    image_.reset();
    fake_host::fresh_load();
    fake_host::install();
  }

  bool join(BusMember& member, const char* id, u64 entry = 0x1234) {
    Vec<BusOffer> offers;
    offers.push(BusOffer{BusExportKind::Menu, String("menu"), String(id)});
    offers.push(BusOffer{BusExportKind::Pad, String(BUS_EXPORT_PAD_HOST), String("4")});
    return member.join(BusIdentity{id, "1.0", entry_at(entry)}, offers, now_);
  }
  u64& word() { return memory_->region(0).header.lock.word; }
  bool with_function() const { return GetParam() == Try::Function; }

  // One frame of this mod's bus work, as the tick and the pad menu do it;
  // what each piece found.
  struct Frame {
    usize events = 0;
    bool listed = false;
    bool alive_known = false;
    bool entry_found = false;
    u64 tries = 0;  // TryAcquireSRWLockExclusive calls (with the function)
  };
  Frame frame(BusMember& me) {
    now_ += 16;
    u64 tries_before = g_tries.load();
    me.heartbeat(now_);
    me.new_frame();
    Frame f;
    f.events = me.take_events().events.size();
    f.listed = me.listing(now_ += BUS_LISTING_MS) != nullptr;  // due every time
    f.alive_known = me.alive("zelkor-other", now_).has();
    f.entry_found = me.entry_of("zelkor-other", now_) != nullptr;
    (void)me.move_export_first(BusExportKind::Menu);
    f.tries = g_tries.load() - tries_before;
    return f;
  }

  u64 now_ = 100000;
  std::unique_ptr<fake_game::Image> image_;
  std::unique_ptr<fake_modules::Module> kernelbase_;
  std::unique_ptr<fake_modules::Process> process_;
  std::unique_ptr<fake_bus::Memory> memory_;
};

INSTANTIATE_TEST_SUITE_P(Tries, BusLock, testing::Values(Try::Function, Try::WordReadsFree),
                         [](const testing::TestParamInfo<Try>& info) {
                           return info.param == Try::Function ? "WithTheTryFunction"
                                                              : "WordReadsFree";
                         });

TEST_P(BusLock, AGarbageWordSkipsTheFramesBusWorkAndItResumesWhenTheWordIsFree) {
  BusMember me, other;
  ASSERT_TRUE(join(me, "zelkor-me"));
  ASSERT_TRUE(join(other, "zelkor-other", 0));  // an entry of 0: entry_of finds none
  (void)take_log();
  fake_bus::post_event(memory_->region(0), 2, "before", "x", 1);

  word() = GARBAGE;
  struct Step {
    const char* what;
    bool garbage;              // the word when the frame runs
    std::vector<std::string> log;
    usize events;
    bool work_done;            // listing and alive answered
  } steps[] = {
      {"first failing frame", true, {SKIPPED}, 0, false},
      {"still garbage: said once", true, {}, 0, false},
      {"still garbage", true, {}, 0, false},
      {"free again: the event posted before is read", false, {}, 1, true},
      {"nothing new", false, {}, 0, true},
      {"garbage again: said again", true, {SKIPPED}, 0, false},
      {"free", false, {}, 0, true},
  };
  u64 seen_before = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    word() = s.garbage ? GARBAGE : 0;
    Frame f = frame(me);
    EXPECT_EQ(take_log(), s.log);
    EXPECT_EQ(f.events, s.events);
    EXPECT_EQ(f.listed, s.work_done);
    EXPECT_EQ(f.alive_known, s.work_done);
    EXPECT_FALSE(f.entry_found);
    EXPECT_EQ(me.bus_work_skipped(), !s.work_done);
    // The heartbeat goes on without the lock, so the others see this mod alive.
    EXPECT_EQ(bus_last_seen(memory_->region(0), me.slot()), now_ - BUS_LISTING_MS);
    EXPECT_GT(bus_last_seen(memory_->region(0), me.slot()), seen_before);
    seen_before = bus_last_seen(memory_->region(0), me.slot());
    if (with_function()) {
      // A frame that had the lock tries once per piece of work (five); the
      // first failing frame spins; a later failing frame tries once.
      bool first_failure = !s.log.empty();
      if (s.work_done) EXPECT_EQ(f.tries, 5u);
      else if (first_failure) EXPECT_GT(f.tries, 1u);
      else EXPECT_EQ(f.tries, 1u);
    }
    // Nothing of this mod wrote the word while another mod "held" it.
    if (s.garbage) EXPECT_EQ(word(), GARBAGE);
    else EXPECT_EQ(word(), 0u);
  }
}

TEST_P(BusLock, APostWhileTheWordIsGarbageIsRefusedAndTheHeadStays) {
  BusMember me;
  ASSERT_TRUE(join(me, "zelkor-me"));
  BusRegion& r = memory_->region(0);
  u64 head = r.header.event_head;
  (void)take_log();
  word() = GARBAGE;
  me.new_frame();
  EXPECT_EQ(me.post_event(BUS_EVENT_GAME, "x", ""), BusPostResult::LockHeld);
  EXPECT_EQ(r.header.event_head, head);
  EXPECT_EQ(take_log(), std::vector<std::string>{SKIPPED});
  word() = 0;
  me.new_frame();
  EXPECT_EQ(me.post_event(BUS_EVENT_GAME, "x", ""), BusPostResult::Posted);
  EXPECT_EQ(r.header.event_head, head + 1);
}

TEST_P(BusLock, WhereTheClockStandsStillTheSpinEndsByItsCountOfTries) {
  BusMember me;
  ASSERT_TRUE(join(me, "zelkor-me"));
  (void)take_log();
  fake_host::set_time_ms(now_);
  word() = GARBAGE;
  g_tries = 0;
  me.new_frame();
  EXPECT_EQ(me.take_events().events.size(), 0u);
  EXPECT_TRUE(me.bus_work_skipped());
  if (with_function()) EXPECT_EQ(g_tries.load(), u64(BUS_LOCK_SPIN_TRIES));
  EXPECT_EQ(take_log(), std::vector<std::string>{SKIPPED});
  word() = 0;
}

TEST_P(BusLock, AJoinThatCannotHaveTheLockRunsAloneAndTouchesNoSlot) {
  memory_->create(0);
  word() = GARBAGE;
  BusMember me;
  EXPECT_FALSE(join(me, "zelkor-me"));
  EXPECT_FALSE(me.joined());
  EXPECT_EQ(take_log(), std::vector<std::string>{
                            "bus: the bus lock is held by another mod; events and exports stay inside "
                            "this mod"});
  for (const BusSlot& slot : memory_->region(0).slots) EXPECT_EQ(slot.generation, 0u);
  for (const BusExport& e : memory_->region(0).exports) EXPECT_EQ(e.owner, 0u);
  word() = 0;
  // Alone, every later piece of bus work is nothing (and takes no lock).
  me.new_frame();
  EXPECT_TRUE(me.take_events().events.empty());
  EXPECT_FALSE(me.bus_work_skipped());
}

TEST_P(BusLock, TheUnloadClearsTheEntryAtOnceAndGivesUpOnTheRestAfter100Ms) {
  struct Case {
    const char* what;
    int freed_after_sleeps;  // the other mod lets go after this many sleeps; -1 never
    bool exports_freed;
    std::vector<std::string> log;
  } cases[] = {
      {"free at once", 0, true, {}},
      {"let go during the wait", 3, true, {}},
      {"held for good", -1, false,
       {"bus: the bus lock is held by another mod after 100 ms; this mod's exports and button "
        "prompts stay on the bus"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    fake_host::set_time_ms(now_);  // a clock that stands still: the count of sleeps ends the wait
    ZELKOR_LINK.sleep = &g_sleep_cell;
    BusMember me;
    ASSERT_TRUE(join(me, "zelkor-me"));
    BusRegion& r = memory_->region(0);
    std::memcpy(&r.held.magic, "ZLKRCHM1", 8);
    me.hold_keys(binding_keys(Hotkey{0, 0, 0, 10}), now_);
    (void)take_log();
    if (c.freed_after_sleeps != 0) word() = GARBAGE;
    g_on_sleep = [&] {
      if (g_sleeps == c.freed_after_sleeps) word() = 0;
    };
    me.leave();
    g_on_sleep = nullptr;

    EXPECT_EQ(r.slots[0].entry, 0u);  // in every case
    EXPECT_EQ(r.slots[0].generation, 1u);
    EXPECT_TRUE(bus_text(r.slots[0].id, BUS_ID_WIDTH) == Str("zelkor-me"));
    for (u64 keys : r.held.records[0].keys) EXPECT_EQ(keys, 0u);
    u32 owned = 0;
    for (const BusExport& e : r.exports) owned += e.owner == 1;
    EXPECT_EQ(owned, c.exports_freed ? 0u : 2u);
    EXPECT_EQ(g_sleeps.load(), c.freed_after_sleeps < 0 ? int(BUS_LOCK_UNLOAD_WAIT_MS)
                                                        : c.freed_after_sleeps);
    EXPECT_EQ(take_log(), c.log);
    EXPECT_EQ(word(), c.freed_after_sleeps < 0 ? GARBAGE : 0u);  // released after the work
    word() = 0;
  }
}

}  // namespace
