// The exported entry points on the fake host, with a scripted runtime in
// place of the real one: result codes of the queue and of unload, the
// lifecycle as the hook and early init drive it, the game table refresh, and
// the queue fed from several threads while ticks run.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"

using namespace zelkor;

namespace {

// [SECTION] Scripted runtime ------------------------------------------------------

struct StartCall {
  // Shows which entry point made the start: Early comes from zelkor_early_init, FirstCall from the
  // input hook.
  StartMode mode;
  // Zero for an early start; for a start by the hook, the id of the thread that called it.
  u32 thread_id;
};

// Works in both directions: a test sets the answers the runtime gives, and the scripted functions
// below record what the entry points asked of it.
struct ScriptedRuntime {
  // When false, scripted_start returns null, and the lifecycle then goes to Stopped instead of
  // Running.
  bool start_succeeds = true;
  // has_action answers yes for these names, and for any name with this prefix.
  std::vector<std::string> actions;
  // Empty means no prefix at all. scripted_has_action has to test for that, because rfind of an
  // empty string at 0 succeeds for every name.
  std::string action_prefix;
  std::vector<StartCall> starts;
  std::vector<u64> ticks;
  std::vector<std::string> taken;  // names the ticks took from the queue
  std::vector<u64> shutdowns;
  // Runs at the end of scripted_tick, after the queue was drained and while the hook still holds
  // the busy flag.
  std::function<void()> during_tick;
};
// The seams are plain function pointers without a context argument, so they reach the current
// test's script through this global. It is set from SetUp to TearDown; a seam called outside that
// span would dereference null.
ScriptedRuntime* g_script;
int g_runtime_object;  // only its address is handed out

Runtime* scripted_start(StartMode mode, u32 thread_id) {
  // Recorded before the answer is chosen, so a declined start counts in starts too.
  g_script->starts.push_back({mode, thread_id});
  return g_script->start_succeeds ? reinterpret_cast<Runtime*>(&g_runtime_object) : nullptr;
}

void scripted_tick(Runtime* runtime, u64 now_ms) {
  EXPECT_EQ(runtime, reinterpret_cast<Runtime*>(&g_runtime_object));
  g_script->ticks.push_back(now_ms);
  // Taking the names empties the queue, so each name lands in taken once, in queue order, however
  // many ticks follow.
  for (const String& name : take_queued_actions())
    g_script->taken.emplace_back(name.data(), name.size());
  if (g_script->during_tick) g_script->during_tick();
}

// With the prefix "t", "t0_5" is known and "snap_t" is not: rfind with position 0 can match only
// at the start. Names in actions must match whole, so "take" does not find "take_screenshot".
bool scripted_has_action(Runtime*, Str name) {
  std::string text(name.data(), name.size());
  if (!g_script->action_prefix.empty() && text.rfind(g_script->action_prefix, 0) == 0) return true;
  for (const std::string& a : g_script->actions)
    if (a == text) return true;
  return false;
}

void scripted_shutdown(Runtime*, u64 now_ms) { g_script->shutdowns.push_back(now_ms); }

const EntrySeams SCRIPTED = {scripted_start, scripted_tick, scripted_has_action,
                             scripted_shutdown};

i32 queue(const std::string& name) { return zelkor_queue_action(name.data(), name.size()); }

// Reading is destructive: a second call returns nothing until another name is queued.
std::vector<std::string> queued_now() {
  std::vector<std::string> out;
  for (const String& name : take_queued_actions()) out.emplace_back(name.data(), name.size());
  return out;
}

// The kernel's id of the calling thread, to compare with the one the hook passes to
// scripted_start.
u32 current_thread_id() { return u32(syscall(SYS_gettid)); }

// [SECTION] Fixture ---------------------------------------------------------------

class Entry : public testing::Test {
 protected:
  // The seams go in after fresh_load, because a fresh load puts the real runtime's seams back. The
  // table tests also call TearDown and SetUp by hand between rows, so both must work repeatedly
  // within one test.
  void SetUp() override {
    fake_host::install();
    fake_host::set_time_ms(0);
    fake_host::fresh_load();
    ZELKOR_GAME_TABLE = nullptr;
    script_ = ScriptedRuntime();
    script_.actions = {"take_screenshot", "snap_photo"};
    g_script = &script_;
    entry_seams() = SCRIPTED;
  }
  void TearDown() override {
    fake_host::install();
    fake_host::fresh_load();  // the real runtime's seams again
    // Tests point this at tables on their own stack, which are gone by the time the fixture is
    // torn down.
    ZELKOR_GAME_TABLE = nullptr;
    fake_host::use_real_clock();
    // Cleared only after the fresh load has replaced the scripted seams, the users of this
    // pointer.
    g_script = nullptr;
  }

  // A new mapping that no entry point has reached yet, on the scripted runtime.
  void fresh_load_without_link() {
    start_fresh_load_for_tests();
    entry_seams() = SCRIPTED;
  }

  // The states a host can leave the library in.
  enum class Setup { LinkAbsent, LinkedNotStarted, Running, Declined, Unloaded };
  // An ASSERT that fails in here returns from this function only; the calling test carries on with
  // its next statement.
  void enter(Setup setup) {
    switch (setup) {
      case Setup::LinkAbsent:
        fresh_load_without_link();
        break;
      case Setup::LinkedNotStarted:
        // Stores the link by hand, without passing through an entry point, so the link is present
        // while the runtime is still NotStarted.
        host_store_link(&ZELKOR_LINK);
        break;
      case Setup::Running:
        // Early init starts the runtime without ticking, so script_.ticks is still empty
        // afterwards and starts holds one entry.
        zelkor_early_init();
        ASSERT_EQ(lifecycle_state(), Lifecycle::Running);
        break;
      case Setup::Declined:
        // Has to precede early init, which asks for the start at once and gets no second try.
        script_.start_succeeds = false;
        zelkor_early_init();
        ASSERT_EQ(lifecycle_state(), Lifecycle::Stopped);
        break;
      case Setup::Unloaded:
        zelkor_early_init();
        // Unload answers 0 only when it stopped a running runtime, which is why the start comes
        // first.
        ASSERT_EQ(zelkor_unload(), 0);
        break;
    }
  }

  ScriptedRuntime script_;
};

// [SECTION] Queue result codes ---------------------------------------------------------

TEST_F(Entry, QueueResultCodesByStateAndName) {
  // The rows pin the order of the checks. Bad UTF-8, or null with a length, gives -4 in whatever
  // state; then the state gives -3 (no link, or not started) or -2 (stopped); only a running
  // runtime is asked for the name, giving -1 or 0.
  struct Case {
    const char* label;
    Setup setup;
    const char* name;  // null: a null pointer
    // Passed on as written, so a row can end before the terminator: "snap_photo_extra" with 10 is
    // the known name "snap_photo".
    u64 length;
    i32 expected;
  } cases[] = {
      {"before any export, record filled", Setup::LinkAbsent, "take_screenshot", 15, -3},
      {"not UTF-8 beats link absent", Setup::LinkAbsent, "\xC3(", 2, -4},
      {"link stored, not started", Setup::LinkedNotStarted, "take_screenshot", 15, -3},
      {"running, known", Setup::Running, "take_screenshot", 15, 0},
      {"running, known, length counts", Setup::Running, "snap_photo_extra", 10, 0},
      {"running, prefix of a known name", Setup::Running, "take", 4, -1},
      {"running, unknown", Setup::Running, "fly_away", 8, -1},
      {"running, empty name is UTF-8", Setup::Running, "", 0, -1},
      {"running, null with zero length", Setup::Running, nullptr, 0, -1},
      {"running, null with a length", Setup::Running, nullptr, 5, -4},
      {"running, surrogate bytes", Setup::Running, "\xED\xA0\x80", 3, -4},
      {"start declined", Setup::Declined, "take_screenshot", 15, -2},
      {"start declined, not UTF-8", Setup::Declined, "\xFF", 1, -4},
      {"unloaded", Setup::Unloaded, "take_screenshot", 15, -2},
      {"unloaded, not UTF-8", Setup::Unloaded, "\xC0\xAF", 2, -4},
      {"unloaded, null with a length", Setup::Unloaded, nullptr, 1, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every row needs its own load, since Declined and Unloaded leave a Stopped state that the
    // next row could not leave.
    TearDown();
    SetUp();
    enter(c.setup);
    EXPECT_EQ(zelkor_queue_action(c.name, c.length), c.expected);
    host_store_link(&ZELKOR_LINK);  // to read the queue back
    std::vector<std::string> expected_queue;
    // Only an accepted name may be in the queue; for the refused rows the expected list stays
    // empty. The rows with a null name are all refused, so null never reaches this constructor.
    if (c.expected == 0) expected_queue.emplace_back(c.name, c.length);
    EXPECT_EQ(queued_now(), expected_queue);
  }
}

TEST_F(Entry, QueueWhileBusyAcceptsAnyNameForTheTickToResolve) {
  enter(Setup::Running);
  // The flag is not re-entrant, so taking it on the test's own thread looks the same to the entry
  // points as a tick running elsewhere.
  ASSERT_TRUE(busy_try_take());  // as if a tick were running on the game's thread
  // With the flag taken the registry is not consulted: this unknown name gets 0 here, but -1 when
  // the runtime is idle.
  EXPECT_EQ(queue("fly_away"), 0);
  EXPECT_EQ(queue(""), 0);
  EXPECT_EQ(queue("\xFF"), -4);  // still checked first
  busy_release();
  zelkor_input_hook_step();
  EXPECT_EQ(script_.taken, (std::vector<std::string>{"fly_away", ""}));
}

TEST_F(Entry, QueuedFlagLetsATickSeeNamesQueuedBetweenTicks) {
  enter(Setup::Running);
  EXPECT_EQ(queue("take_screenshot"), 0);
  EXPECT_EQ(queue("snap_photo"), 0);
  zelkor_input_hook_step();
  // Finds the queue already empty, yet still ticks, which is why three steps give three ticks for
  // only two batches of names.
  zelkor_input_hook_step();
  EXPECT_EQ(queue("snap_photo"), 0);
  zelkor_input_hook_step();
  EXPECT_EQ(script_.ticks.size(), 3u);
  // Repeated names are kept: "snap_photo" was queued twice, in different batches, and is taken
  // twice.
  EXPECT_EQ(script_.taken, (std::vector<std::string>{"take_screenshot", "snap_photo", "snap_photo"}));
}

// [SECTION] Queue limit and close ----------------------------------------------------------

BusEntryResult queue_over_bus(const std::string& name) {
  return zelkor_bus_entry(BusEntryKind::QueueAction, name.data(), name.size(), nullptr, 0, nullptr,
                          0, nullptr);
}

TEST_F(Entry, TheQueueHoldsAtMost1024NamesUntilATickTakesThem) {
  // Makes "n0" to "n1023", "n_more", "n_after" and "n_by_bus" known names, while "other" stays
  // unknown.
  script_.action_prefix = "n";
  enter(Setup::Running);
  std::vector<std::string> first;
  for (u32 i = 0; i < ACTION_QUEUE_LIMIT; ++i) {
    first.push_back("n" + std::to_string(i));
    ASSERT_EQ(queue(first.back()), 0) << i;
  }
  // Refused by both ways in, also while a tick holds the busy flag.
  EXPECT_EQ(queue("n_more"), i32(QueueActionResult::QueueFull));
  // The bus has its own result type and reports a full queue as Busy, where the direct call gives
  // QueueFull (-5).
  EXPECT_EQ(queue_over_bus("n_more"), BusEntryResult::Busy);
  ASSERT_TRUE(busy_try_take());
  // The busy flag skips the registry, so this unknown name gets as far as the full queue and is
  // answered -5. With the flag free, the unknown "other" below gets -1 although the queue is just
  // as full.
  EXPECT_EQ(queue("anything"), -5);
  busy_release();
  EXPECT_EQ(queue("other"), -1);  // the registry's answer comes before the queue's

  zelkor_input_hook_step();
  // Equal to the accepted names in order, so none of the refused ones slipped in or pushed another
  // out.
  EXPECT_EQ(script_.taken, first);
  EXPECT_EQ(queue("n_after"), 0);
  EXPECT_EQ(queue_over_bus("n_by_bus"), BusEntryResult::Done);
  zelkor_input_hook_step();
  // taken accumulates over both ticks: 1024 names from the first and 2 from the second.
  EXPECT_EQ(script_.taken.size(), first.size() + 2);
  EXPECT_EQ(script_.taken.back(), "n_by_bus");
}

// The host's allocator as a set of live blocks.
std::set<void*> g_live;
// Guards the set alone; malloc, realloc and free run outside it.
std::mutex g_live_mutex;
void* ZK_WINAPI counted_alloc(u64 size) {
  void* block = std::malloc(size);
  std::lock_guard<std::mutex> guard(g_live_mutex);
  g_live.insert(block);
  return block;
}
void ZK_WINAPI counted_free(void* block) {
  if (!block) return;
  {
    // The entry goes before the block is freed. Once freed, the address may be handed to another
    // thread at once, and a late erase would remove that thread's new entry.
    std::lock_guard<std::mutex> guard(g_live_mutex);
    g_live.erase(block);
  }
  std::free(block);
}
void* ZK_WINAPI counted_realloc(void* block, u64 size) {
  void* moved = std::realloc(block, size);
  std::lock_guard<std::mutex> guard(g_live_mutex);
  // The old address is erased before the new one is inserted, because realloc may return the same
  // address; the other order would then drop a block that is still live. A null block acts as a
  // plain allocation and has no entry.
  if (block) g_live.erase(block);
  g_live.insert(moved);
  return moved;
}
// The link holds the address of a cell that holds the function pointer, not the function pointer
// itself. The cells are globals so that the addresses stored in the link stay valid.
HostAllocFn g_counted_alloc_cell = counted_alloc;
HostFreeFn g_counted_free_cell = counted_free;
HostReallocFn g_counted_realloc_cell = counted_realloc;

TEST_F(Entry, TheStopGivesTheQueueBackAndNothingIsQueuedAfterIt) {
  struct Case {
    const char* label;
    Setup stop;  // how the runtime stopped
  } cases[] = {
      {"unloaded", Setup::Unloaded},
      {"start declined", Setup::Declined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    // Replaced before the first name is queued, so that the queue's blocks are counted from the
    // first one on and released by the matching function.
    ZELKOR_LINK.alloc = &g_counted_alloc_cell;
    ZELKOR_LINK.free = &g_counted_free_cell;
    ZELKOR_LINK.realloc = &g_counted_realloc_cell;
    g_live.clear();
    // Names queued before the runtime stops: before the start-up (over the
    // bus), or while it runs.
    host_store_link(&ZELKOR_LINK);
    // The bus takes a name once the link is stored, even before the start-up; the direct call
    // would answer -3 in this state.
    ASSERT_EQ(queue_over_bus("waiting"), BusEntryResult::Done);
    // Proves that the queue allocates through the counted functions; without it, an empty set
    // after the stop would mean nothing.
    ASSERT_FALSE(g_live.empty());
    // Adds a name by each direct path, with the flag free and with it taken, so three names are
    // waiting when unload comes. No hook step runs here, so no tick takes them first.
    if (c.stop == Setup::Unloaded) {
      zelkor_early_init();
      ASSERT_EQ(queue("take_screenshot"), 0);
      ASSERT_TRUE(busy_try_take());
      ASSERT_EQ(queue("unknown_while_busy"), 0);
      busy_release();
    }
    // In the unloaded case this calls early init a second time, which changes nothing on a running
    // runtime, and then unloads. In the declined case it is the first attempt to start.
    enter(c.stop);
    EXPECT_EQ(g_live, std::set<void*>{}) << "the queue's names and list were not given back";

    EXPECT_EQ(queue("take_screenshot"), i32(QueueActionResult::Stopped));
    EXPECT_EQ(queue_over_bus("take_screenshot"), BusEntryResult::NotRunning);
    // Another entry holding the busy flag changes nothing.
    ASSERT_TRUE(busy_try_take());
    EXPECT_EQ(queue("take_screenshot"), -2);
    EXPECT_EQ(queue_over_bus("take_screenshot"), BusEntryResult::NotRunning);
    busy_release();
    EXPECT_EQ(queue_over_bus("\xFF"), BusEntryResult::NoSuchName);  // the name is still checked first
    // The refused calls above must not have left a block behind either.
    EXPECT_EQ(g_live, std::set<void*>{});
    EXPECT_TRUE(queued_now().empty());
    fake_host::install();  // the fake host's own allocator again
  }
}

// [SECTION] Lifecycle ----------------------------------------------------------------------

TEST_F(Entry, FirstHookCallStoresTheLinkStartsWithItsThreadThenTicks) {
  fresh_load_without_link();
  fake_host::set_time_ms(5000);
  zelkor_input_hook_step();
  ASSERT_EQ(script_.starts.size(), 1u);
  EXPECT_EQ(script_.starts[0].mode, StartMode::FirstCall);
  EXPECT_EQ(script_.starts[0].thread_id, current_thread_id());
  EXPECT_TRUE(host_link_present());
  EXPECT_EQ(lifecycle_state(), Lifecycle::Running);
  EXPECT_TRUE(script_.ticks.empty());  // the start-up call does not tick as well

  zelkor_input_hook_step();
  fake_host::advance_ms(16);
  zelkor_input_hook_step();
  // Three hook calls give two ticks, each carrying the host clock's time at its call: 5000, then
  // 5016 after the 16 ms advance.
  EXPECT_EQ(script_.ticks, (std::vector<u64>{5000, 5016}));
  EXPECT_EQ(script_.starts.size(), 1u);
}

TEST_F(Entry, EarlyInitStartsOnceInEarlyModeThenTheHookTicks) {
  fresh_load_without_link();
  zelkor_early_init();
  ASSERT_EQ(script_.starts.size(), 1u);
  EXPECT_EQ(script_.starts[0].mode, StartMode::Early);
  EXPECT_EQ(script_.starts[0].thread_id, 0u);
  EXPECT_TRUE(host_link_present());
  // On a running runtime early init neither starts again nor ticks, so the single tick counted
  // below is the hook's.
  zelkor_early_init();
  zelkor_input_hook_step();
  EXPECT_EQ(script_.starts.size(), 1u);
  EXPECT_EQ(script_.ticks.size(), 1u);
}

TEST_F(Entry, DeclinedStartStopsForGood) {
  enter(Setup::Declined);
  zelkor_input_hook_step();
  zelkor_early_init();
  // The one entry is the attempt made inside enter; neither the hook nor early init asks again
  // after a refusal.
  EXPECT_EQ(script_.starts.size(), 1u);
  EXPECT_TRUE(script_.ticks.empty());
  EXPECT_EQ(lifecycle_state(), Lifecycle::Stopped);
}

TEST_F(Entry, HookThatFindsTheBusyFlagTakenPassesThrough) {
  enter(Setup::Running);
  ASSERT_TRUE(busy_try_take());
  zelkor_input_hook_step();
  zelkor_early_init();
  EXPECT_TRUE(script_.ticks.empty());
  // The flag is still ours: neither entry released it.
  EXPECT_FALSE(busy_try_take());
  busy_release();
  zelkor_input_hook_step();
  EXPECT_EQ(script_.ticks.size(), 1u);
}

TEST_F(Entry, BusyFlagIsHeldDuringStartAndTick) {
  bool held_in_tick = false;
  // The tick tries to take the flag itself, and failing shows that the hook holds it. held_in_tick
  // starts out false, so a tick that never ran fails the test too.
  script_.during_tick = [&] { held_in_tick = !busy_try_take(); };
  zelkor_input_hook_step();  // start
  zelkor_input_hook_step();  // tick
  EXPECT_TRUE(held_in_tick);
  EXPECT_TRUE(busy_try_take());  // released afterwards
  busy_release();
}

// [SECTION] Unload ----------------------------------------------------------------------------

TEST_F(Entry, UnloadTwiceStopsThenReportsNothingRunning) {
  enter(Setup::Running);
  fake_host::set_time_ms(7000);
  EXPECT_EQ(zelkor_unload(), 0);
  EXPECT_EQ(zelkor_unload(), 1);
  // One entry, with the clock's time at the first call: the second unload answers 1 without
  // reaching the runtime.
  EXPECT_EQ(script_.shutdowns, (std::vector<u64>{7000}));
  EXPECT_EQ(lifecycle_state(), Lifecycle::Stopped);
  zelkor_input_hook_step();
  EXPECT_TRUE(script_.ticks.empty());
}

TEST_F(Entry, UnloadWithoutARunningRuntime) {
  struct Case {
    const char* label;
    Setup setup;
    Lifecycle after;
    // Counts the starts made by enter as well. A declined start gives 1 from enter alone; with the
    // link absent, unload leaves NotStarted, so the 1 is the hook's own start; a stopped runtime
    // that never started stays at 0.
    size_t starts_after_next_hook;
  } cases[] = {
      {"link absent: nothing changes", Setup::LinkAbsent, Lifecycle::NotStarted, 1},
      {"never started: stopped from now on", Setup::LinkedNotStarted, Lifecycle::Stopped, 0},
      {"start declined", Setup::Declined, Lifecycle::Stopped, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    enter(c.setup);
    EXPECT_EQ(zelkor_unload(), 1);
    EXPECT_EQ(lifecycle_state(), c.after);
    host_store_link(&ZELKOR_LINK);
    zelkor_input_hook_step();
    EXPECT_EQ(script_.starts.size(), c.starts_after_next_hook);
    EXPECT_TRUE(script_.shutdowns.empty());
  }
}

std::atomic<int> g_sleeps{0};
// Called after the count went up, so during the third sleep it already reads 3.
std::function<void()> g_on_sleep;
// Returns at once, so the tests of a busy unload take no real time; it only checks that each wait
// asks for 1 ms.
void ZK_WINAPI counting_sleep(u32 ms) {
  EXPECT_EQ(ms, 1u);
  ++g_sleeps;
  if (g_on_sleep) g_on_sleep();
}
HostSleepFn g_counting_sleep_cell = counting_sleep;

TEST_F(Entry, UnloadGivesUpAfter251TriesWhileBusy) {
  enter(Setup::Running);
  ZELKOR_LINK.sleep = &g_counting_sleep_cell;
  g_sleeps = 0;
  g_on_sleep = nullptr;
  ASSERT_TRUE(busy_try_take());
  EXPECT_EQ(zelkor_unload(), -1);
  // The 251 tries have 250 sleeps between them; nothing is slept after the last try.
  EXPECT_EQ(g_sleeps.load(), 250);
  // Giving up leaves the runtime as it was, so the same unload works once the flag is free.
  EXPECT_EQ(lifecycle_state(), Lifecycle::Running);
  EXPECT_TRUE(script_.shutdowns.empty());
  busy_release();
  EXPECT_EQ(zelkor_unload(), 0);
}

TEST_F(Entry, UnloadWaitsForTheBusyFlagToClear) {
  enter(Setup::Running);
  ZELKOR_LINK.sleep = &g_counting_sleep_cell;
  g_sleeps = 0;
  g_on_sleep = [] {
    // Releases the flag in the middle of unload's wait. The first three tries fail, and the
    // fourth, after the third sleep, succeeds.
    if (g_sleeps == 3) busy_release();
  };
  ASSERT_TRUE(busy_try_take());
  EXPECT_EQ(zelkor_unload(), 0);
  EXPECT_EQ(g_sleeps.load(), 3);
  EXPECT_EQ(script_.shutdowns.size(), 1u);
  g_on_sleep = nullptr;
}

// [SECTION] Game table refresh -------------------------------------------------------------------

GameTable make_table(const char* magic, u32 version) {
  GameTable table = {};
  // Copies exactly 8 characters and no terminator, so magic must have at least that many.
  for (int i = 0; i < 8; ++i) table.magic[i] = magic[i];
  table.version = version;
  return table;
}

TEST_F(Entry, GameTableRefreshKeepsTheLastGoodTable) {
  GameTable first = make_table("ZLKRGTB1", 1);
  GameTable second = make_table("ZLKRGTB1", 1);
  GameTable version2 = make_table("ZLKRGTB1", 2);
  GameTable wrong_magic = make_table("ZLKRGTB2", 1);
  // A lambda without captures converts to a plain function pointer, which lets the hook and early
  // init share the entry field.
  void (*hook)() = [] { zelkor_input_hook_step(); };
  struct Step {
    const GameTable* offered;
    void (*entry)();
    // Compared by address. first and second have equal contents, so only the pointer shows that a
    // new valid table replaces the old one.
    const GameTable* accepted;
  } steps[] = {
      {nullptr, hook, nullptr},
      {&first, zelkor_early_init, &first},
      {&version2, hook, &first},
      {&wrong_magic, hook, &first},
      {nullptr, hook, &first},
      {&second, hook, &second},
  };
  // The steps build on each other within one load and must keep their order. The first one starts
  // the runtime, so the early init in the second has nothing to start and still refreshes the
  // table.
  for (const Step& s : steps) {
    ZELKOR_GAME_TABLE = s.offered;
    s.entry();
    EXPECT_EQ(accepted_game_table(), s.accepted);
  }
}

TEST_F(Entry, GameTableIsRefreshedEvenWhenTheHookPassesThrough) {
  GameTable table = make_table("ZLKRGTB1", 1);
  ASSERT_TRUE(busy_try_take());
  ZELKOR_GAME_TABLE = &table;
  zelkor_input_hook_step();
  busy_release();
  // Read after the release, but no entry point ran in between, so the acceptance came from the
  // call that passed through.
  EXPECT_EQ(accepted_game_table(), &table);
}

// [SECTION] Assembly hook -------------------------------------------------------------------------

// The game's handler as the hook continues into it: it records what arrived.
struct Arrived {
  // In the Windows x64 convention the first four integers travel in rcx, rdx, r8 and r9 and the
  // other two on the stack, so six arguments cover both routes.
  u64 ints[6];
  double fps[4];
  int calls;
};
Arrived g_arrived;

u64 ZK_WINAPI int_handler(u64 a, u64 b, u64 c, u64 d, u64 e, u64 f) {
  g_arrived.ints[0] = a, g_arrived.ints[1] = b, g_arrived.ints[2] = c;
  g_arrived.ints[3] = d, g_arrived.ints[4] = e, g_arrived.ints[5] = f;
  ++g_arrived.calls;
  // Combines the first register argument with the last stack argument: 11 and 66 give 11066. The
  // caller sees that result only if the hook also leaves the return value intact.
  return a * 1000 + f;
}

double ZK_WINAPI fp_handler(double a, double b, double c, double d) {
  g_arrived.fps[0] = a, g_arrived.fps[1] = b, g_arrived.fps[2] = c, g_arrived.fps[3] = d;
  ++g_arrived.calls;
  return a + b + c + d;
}

using IntHook = u64(ZK_WINAPI*)(u64, u64, u64, u64, u64, u64);
using FpHook = double(ZK_WINAPI*)(double, double, double, double);

// Overwrites every argument register, as any C++ code in the tick may.
void clobber_argument_registers() {
  // The clobber list tells the compiler that these registers change, so it keeps no values of its
  // own in them. The arguments survive only if the hook saved them before the tick.
  __asm__ volatile(
      "xor %%ecx, %%ecx\n xor %%edx, %%edx\n xor %%r8d, %%r8d\n xor %%r9d, %%r9d\n"
      "xorps %%xmm0, %%xmm0\n xorps %%xmm1, %%xmm1\n xorps %%xmm2, %%xmm2\n xorps %%xmm3, %%xmm3\n" ::
          : "rcx", "rdx", "r8", "r9", "xmm0", "xmm1", "xmm2", "xmm3");
}

TEST_F(Entry, AssemblyHookPassesEveryArgumentToTheGameHandler) {
  // No remainder of 16 can be 99, so a tick that never ran fails the alignment check.
  u64 frame_misalignment = 99;
  script_.during_tick = [&] {
    frame_misalignment = u64(__builtin_frame_address(0)) % 16;
    clobber_argument_registers();
  };
  g_arrived = Arrived();
  // The cast to the handler's own type makes the compiler lay out registers and stack as for a
  // direct call to the handler.
  IntHook int_hook = reinterpret_cast<IntHook>(&zelkor_input_hook);
  FpHook fp_hook = reinterpret_cast<FpHook>(&zelkor_input_hook);

  ZELKOR_LINK.game_handler = u64(&int_handler);
  EXPECT_EQ(int_hook(7, 2, 3, 4, 5, 6), 7006u);  // start-up call
  EXPECT_EQ(int_hook(11, 0xfeedfacecafebeef, ~u64(0), 1, 55, 66), 11066u);  // tick
  EXPECT_EQ(script_.starts.size(), 1u);
  ASSERT_EQ(script_.ticks.size(), 1u);
  EXPECT_EQ(frame_misalignment, 0u);  // the C++ side ran on a 16-byte aligned stack
  EXPECT_EQ(g_arrived.calls, 2);
  // g_arrived holds the latest call only, so these are the values of the call whose tick wiped the
  // registers.
  const u64 expected_ints[6] = {11, 0xfeedfacecafebeef, ~u64(0), 1, 55, 66};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g_arrived.ints[i], expected_ints[i]) << i;

  ZELKOR_LINK.game_handler = u64(&fp_handler);
  EXPECT_EQ(fp_hook(1.5, -2.25, 1e300, 0.125), 1.5 - 2.25 + 1e300 + 0.125);
  EXPECT_EQ(script_.ticks.size(), 2u);
  const double expected_fps[4] = {1.5, -2.25, 1e300, 0.125};
  // Compared one by one because the sum cannot tell: next to 1e300 the small arguments vanish in
  // rounding.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_arrived.fps[i], expected_fps[i]) << i;
}

TEST_F(Entry, AssemblyHookPassesThroughWhileBusy) {
  enter(Setup::Running);
  g_arrived = Arrived();
  ZELKOR_LINK.game_handler = u64(&int_handler);
  ASSERT_TRUE(busy_try_take());
  // The handler still runs when the tick is skipped: 1 * 1000 + 6 is 1006.
  EXPECT_EQ(reinterpret_cast<IntHook>(&zelkor_input_hook)(1, 2, 3, 4, 5, 6), 1006u);
  busy_release();
  EXPECT_TRUE(script_.ticks.empty());
  EXPECT_EQ(g_arrived.calls, 1);
}

// [SECTION] Concurrency ----------------------------------------------------------------------------

// Several threads queue names while the game's thread keeps ticking: every
// call answers 0 and every name reaches a tick exactly once, in the order each
// thread queued it.
TEST_F(Entry, QueueConcurrencyWhileTicksRun) {
  constexpr int THREADS = 4;
  constexpr int NAMES_PER_THREAD = 300;
  script_.action_prefix = "t";
  enter(Setup::Running);

  std::atomic<bool> stop{false};
  // Until the join this is the only thread that ticks, so the unlocked vectors of the script have
  // a single writer; the test reads them after the join.
  std::thread game([&] {
    while (!stop.load()) zelkor_input_hook_step();
  });
  std::vector<std::thread> callers;
  std::atomic<int> failures{0};
  for (int t = 0; t < THREADS; ++t) {
    // t is captured by value, because the loop changes it while the threads are starting up.
    callers.emplace_back([t, &failures] {
      for (int i = 0; i < NAMES_PER_THREAD; ++i) {
        std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        if (zelkor_queue_action(name.data(), name.size()) != 0) ++failures;
      }
    });
  }
  // The callers finish before stop is set, so ticks keep draining the queue for as long as names
  // arrive.
  for (std::thread& c : callers) c.join();
  stop = true;
  game.join();
  zelkor_input_hook_step();  // takes whatever the last tick left

  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(script_.taken.size(), size_t(THREADS * NAMES_PER_THREAD));
  // The number expected next from each thread. A lost, repeated or reordered name makes i differ
  // from next[t], while names of different threads may interleave freely.
  std::vector<int> next(THREADS, 0);
  for (const std::string& name : script_.taken) {
    // stoi stops at the first non-digit: for "t2_17" it reads 2 from "2_17", and the next line
    // reads 17 from behind the underscore.
    int t = std::stoi(name.substr(1));
    int i = std::stoi(name.substr(name.find('_') + 1));
    ASSERT_EQ(i, next[t]) << name;
    ++next[t];
  }
}

}  // namespace
