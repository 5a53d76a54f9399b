// The runtime on the bus: the start-up's bus line and exports, the tick's
// heartbeat, events and held keys, the unload's leaving, and the entry
// function with every result code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/resolver.h"
#include "zelkor-rt/sys/windows_functions.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

// The framework's own key number. The key snapshot and the held-key bits are indexed by the
// Windows virtual-key code instead, 0x78 for F9, so the two must not be mixed.
constexpr u8 KEY_F9 = 79;

std::vector<std::string> g_seen;  // what the test mod's actions and handlers saw
// What the replaced read_keys seam hands to the runtime. A test sets a key's byte to 0x80 for down
// or 0 for up before a tick.
KeySnapshot g_keys;

// Lets a test write a command as a lambda. The action context is dropped, so the lambda sees the
// decoded arguments alone.
struct FnCommand final : BusCommand {
  explicit FnCommand(std::function<Result<Vec<BusValue>>(const Vec<BusValue>&)> f)
      : fn(std::move(f)) {}
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>& args) override { return fn(args); }
  std::function<Result<Vec<BusValue>>(const Vec<BusValue>&)> fn;
};

// The lambda's Status is passed back unchanged, so a failing lambda reaches the runtime's log as a
// failed handler.
struct FnEvents final : BusEventHandler {
  explicit FnEvents(std::function<Status(const BusEventView&)> f) : fn(std::move(f)) {}
  Status on_event(HookContext&, const BusEventView& e) override { return fn(e); }
  std::function<Status(const BusEventView&)> fn;
};

// Calls the entry function the way a peer does, with raw pointers, lengths and plain numbers for
// the kind and the result. With a null reply the returned length is not looked at.
i32 call(i32 kind, const std::string& name, const std::string& args, std::string* reply,
         u64 capacity = 256) {
  // Eight bytes beyond the stated capacity keep a small overrun inside the allocation, and the
  // 0xEE at buffer[capacity] shows whether one happened.
  std::vector<u8> buffer(capacity + 8, 0xEE);
  // A length that no expected reply has, so an entry function that left it unset could not pass
  // for one that returned an empty reply.
  u64 length = 12345;
  // The code as the caller reads it off the wire.
  i32 code = i32(zelkor_bus_entry(BusEntryKind(kind), name.data(), name.size(),
                                  reinterpret_cast<const u8*>(args.data()), args.size(),
                                  buffer.data(), capacity, &length));
  if (reply) *reply = std::string(reinterpret_cast<char*>(buffer.data()), length);
  EXPECT_EQ(buffer[capacity], 0xEE) << "written past the capacity";
  return code;
}

// Taken by length, because encoded integers and text lengths contain zero bytes.
std::string encoded(std::initializer_list<BusValue> list) {
  Vec<BusValue> values;
  for (const BusValue& v : list) values.push(v);
  String out;
  encode_bus_values(values, out);
  return std::string(out.data(), out.size());
}

// The order matters for the two `echo` commands: the first takes the name, and the second must
// find it taken.
void declare(Registrar& r) {
  Vec<Hotkey> f9;
  f9.push(Hotkey{0, 0, 0, KEY_F9});
  r.register_action("ping", f9, make<FnAction>([](ActionContext&) {
                      g_seen.push_back("ping");
                      return Status::ok();
                    }));
  r.register_command("echo", make<FnCommand>([](const Vec<BusValue>& args) {
                       return Result<Vec<BusValue>>(args);
                     }));
  r.register_command("fail", make<FnCommand>([](const Vec<BusValue>&) {
                       return Result<Vec<BusValue>>(Error::failed("on purpose"));
                     }));
  // Calls back into the entry function while this mod is still running a command. The two codes
  // are returned as integers so that the outer reply carries them to the test.
  r.register_command("nested", make<FnCommand>([](const Vec<BusValue>&) {
                       Vec<BusValue> out;
                       out.push(BusValue::of_int(call(1, "nested", "", nullptr)));
                       out.push(BusValue::of_int(call(1, "echo", "", nullptr)));
                       return Result<Vec<BusValue>>(out);
                     }));
  // If this one replaced the first, calls of `echo` would return -3 instead of their arguments.
  r.register_command("echo", make<FnCommand>([](const Vec<BusValue>&) {
                       return Result<Vec<BusValue>>(Error::failed("the second echo"));
                     }));
  // Moves the fake clock while the command runs, so the profile measures exactly 2 ms for it.
  r.register_command("wait", make<FnCommand>([](const Vec<BusValue>&) {
                       fake_host::advance_ms(2);
                       return Result<Vec<BusValue>>(Vec<BusValue>());
                     }));
  // The event is recorded before its name is compared, so `bad` appears in g_seen although its
  // handler fails.
  r.on_bus_event(make<FnEvents>([](const BusEventView& e) -> Status {
    g_seen.push_back(str(e.sender) + ":" + str(e.name) + ":" + str(e.payload));
    if (e.name == "slow") fake_host::advance_ms(3);
    if (e.name == "bad") return Error::failed("cannot");
    return Status::ok();
  }));
}

const ModDefinition BUS_MOD = {{"zelkor-bus-test", "2.0", "Zelkor Community", "bus"}, 1, declare};

Runtime* g_rt = nullptr;
// The start seam: it starts the real runtime with BUS_MOD and then swaps the key reader, so that
// ticks take their keys from g_keys. The pointer is kept for the tests and for TearDown, which
// frees it.
Runtime* start_bus_mod(StartMode mode, u32 thread) {
  g_rt = start_runtime(BUS_MOD, mode, thread);
  if (g_rt) g_rt->seams.input.read_keys = [](const KeySet&, bool, KeySnapshot& keys) { keys = g_keys; };
  return g_rt;
}
// fake_host::fresh_load puts the runtime's own seams back, so these must be assigned again after
// it and before the start.
const EntrySeams CALLS = {start_bus_mod, runtime_tick, runtime_has_action, runtime_shutdown};

// Gives a test a new image, new bus memory and a mod that is not yet started. A test can therefore
// change the embedded settings or the game table first and call start() afterwards.
class BusRuntime : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::set_time_ms(50000);
    fake_host::fresh_load();
    const char settings[] = "log_file = false\n";
    // Cleared before the copy, which leaves out the terminator: the zeros behind the text end it,
    // and nothing of an earlier, longer text remains.
    mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
    mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
    // The image must exist before the bus memory, which is built on it; TearDown deletes them in
    // the opposite order.
    image_ = new fake_game::Image();
    memory_ = new fake_bus::Memory(*image_);
    entry_seams() = CALLS;
    g_seen.clear();
    g_keys = KeySnapshot{};
    g_rt = nullptr;
    (void)take_log();
  }
  void TearDown() override {
    // Tests that unloaded the mod themselves, or did not start it, must not unload here. The
    // runtime object is freed only after this step.
    if (lifecycle_state() == Lifecycle::Running) zelkor_unload();
    fake_host::fresh_load();  // the real runtime's seams again
    free_object(g_rt);
    g_rt = nullptr;
    delete memory_;
    delete image_;
    mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
    fake_host::fresh_load();
  }

  // One hook step is enough to reach Running. A failed ASSERT ends this helper but not the test
  // that called it.
  void start() {
    zelkor_input_hook_step();
    ASSERT_EQ(lifecycle_state(), Lifecycle::Running);
  }
  // The time is absolute, not a step, and is set first because the hook step reads it from the
  // fake host.
  void tick(u64 now) {
    fake_host::set_time_ms(now);
    zelkor_input_hook_step();
  }
  BusRegion& region() { return memory_->region(0); }

  fake_game::Image* image_ = nullptr;
  fake_bus::Memory* memory_ = nullptr;
};

// [SECTION] Start-up, tick, unload ---------------------------------------------------------

TEST_F(BusRuntime, TheBusLineFollowsTheThreadLineAndTheExportsArePublished) {
  start();
  std::vector<std::string> log = take_log();
  ASSERT_GE(log.size(), 2u);
  // rfind with position 0 tests for a prefix. The thread number that follows it is left unchecked.
  EXPECT_EQ(log[log.size() - 2].rfind("running actions on thread ", 0), 0u);
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "bus: at 0x%llx, mod slot 0 (generation 1), 4 export(s); 0 other mod(s) running",
                static_cast<unsigned long long>(memory_->address(0)));
  EXPECT_EQ(log.back(), expected);
  // The command refused at declaration is reported with the other problems.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "config: command `echo` refused: the name is empty or already taken"),
            log.end());

  // In the order the entries are filled: the region is new, so the four exports take entries 0 to
  // 3.
  struct Row {
    BusExportKind kind;
    std::string name, value;
  } rows[] = {{BusExportKind::Menu, "menu", "Bus Test"},
              {BusExportKind::Pad, "pad_host", "4"},
              {BusExportKind::Pad, "pad_chord", "View + DPadDown;600"},
              {BusExportKind::Speech, "speech_host", "2"}};
  for (u32 i = 0; i < 4; ++i) {
    Opt<BusExportInfo> e = bus_read_export(region(), i);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->owner_slot, 0u);
    EXPECT_EQ(e->kind, rows[i].kind);
    EXPECT_EQ(str(e->name), rows[i].name);
    EXPECT_EQ(str(e->value), rows[i].value);
  }
  BusSlotInfo slot = bus_read_slot(region(), 0);
  EXPECT_EQ(str(slot.id), "zelkor-bus-test");
  EXPECT_EQ(str(slot.version), "2.0");
  EXPECT_EQ(slot.entry, u64(&zelkor_bus_entry));
}

// Spacing is normalised, so `L3+R3` is published as `L3 + R3`, with the hold time in milliseconds
// after the semicolon. Entry 2 is the chord, as in the test above.
TEST_F(BusRuntime, TheChordExportFollowsTheSettings) {
  const char settings[] = "log_file = false\npad_menu_chord = \"L3+R3\"\npad_menu_hold_ms = 900\n";
  mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
  start();
  Opt<BusExportInfo> chord = bus_read_export(region(), 2);
  ASSERT_TRUE(chord);
  EXPECT_EQ(str(chord->value), "L3 + R3;900");
}

// A version 1 table is taken as the whole truth, so a missing cell there leaves the mod alone on
// the bus. A version 2 table is ignored, and the built-in cells let the mod join even though the
// table lacks VirtualAlloc.
TEST_F(BusRuntime, VirtualAllocFromTheGameTableOrNotAtAll) {
  struct Case {
    const char* what;
    u32 version;
    bool table_has_virtual_alloc;
    bool joins;
  } cases[] = {
      {"accepted table without the cell", 1, false, false},
      {"accepted table with the cell", 1, true, true},
      {"ignored table: the built-in cells", 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own world, and the framework's SetUp has already run once.
    TearDown();
    SetUp();
    GameTable table{};
    std::memcpy(table.magic, GAME_TABLE_MAGIC, 8);
    table.version = c.version;
    // The offsets come from the built-in list. The two query functions are filled in for every
    // case, so VirtualAlloc is the one difference between the first two.
    for (const game::BuiltinImportCell& cell : game::BUILTIN_IMPORT_CELLS) {
      Str name(cell.function());
      if (name == "VirtualAlloc" && c.table_has_virtual_alloc) table.import_cells[IMPORT_VirtualAlloc] = cell.offset;
      if (name == "VirtualQueryEx") table.import_cells[IMPORT_VirtualQueryEx] = cell.offset;
      if (name == "GetCurrentProcess") table.import_cells[IMPORT_GetCurrentProcess] = cell.offset;
    }
    ZELKOR_GAME_TABLE = &table;
    // Must follow the table's assignment, so that the functions are resolved against it. It also
    // resets the seams, which is why the bus memory and CALLS are installed again below.
    fake_host::fresh_load();
    memory_->install();
    entry_seams() = CALLS;
    start();
    std::vector<std::string> log = take_log();
    EXPECT_EQ(g_rt->bus.joined(), c.joins);
    if (!c.joins)
      EXPECT_EQ(log.back(), "bus: not available (NoImports); events and exports stay inside this mod");
    else
      EXPECT_EQ(log.back().rfind("bus: at 0x", 0), 0u);
    zelkor_unload();
    // The table is a local of this loop pass, so the global pointer must be cleared before the
    // table goes away.
    ZELKOR_GAME_TABLE = nullptr;
  }
}

// While the game is in front the tick asks for Ctrl, Shift and Alt only
// when a hotkey's key is down, and for the keys this mod holds on the bus
// always: a modifier of a fired hotkey stays held there until it is up.
TEST_F(BusRuntime, AModifierHeldOnTheBusIsReadUntilItIsUp) {
  // The user's binding replaces the declared plain F9.
  const char settings[] = "log_file = false\n[keys]\nping = \"Ctrl+F9\"\n";
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
  mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
  start();
  g_rt->seams.input.game_in_front = [] { return true; };
  // Hands over only the keys that were asked for. If the tick stopped asking for Ctrl once F9 is
  // up, Ctrl would read as up and the second step would fail. It is set after the start, which
  // installs its own reader.
  g_rt->seams.input.read_keys = [](const KeySet& wanted, bool, KeySnapshot& keys) {
    for (u32 vk = 0; vk < 256; ++vk) keys.keys[vk] = wanted.has(u8(vk)) ? g_keys.keys[vk] : 0;
  };
  BusRegion& r = region();
  // The record is 256 bits in 64-bit words: 0x78 is 120, so word 1, bit 56; 0xA2 is 162, so word
  // 2, bit 34.
  auto held = [&r](u8 vk) { return (r.held.records[0].keys[vk / 64] >> (vk % 64)) & 1; };
  struct Step {
    const char* what;
    std::initializer_list<u8> down;
    bool f9, ctrl;  // held on the bus after the tick
  } steps[] = {
      {"Ctrl+F9 fires", {0xA2, 0x78}, true, true},
      {"F9 up, Ctrl still down", {0xA2}, false, true},
      {"Ctrl up", {}, false, false},
  };
  u64 now = 50016;
  for (const Step& step : steps) {
    g_keys = KeySnapshot{};
    for (u8 vk : step.down) g_keys.keys[vk] = 0x80;
    tick(now += 16);
    EXPECT_EQ(held(0x78), u64(step.f9)) << step.what;
    // Just the left Ctrl is pressed, but the generic code and both variants are held and dropped
    // together.
    for (u8 vk : {0x11, 0xA2, 0xA3}) EXPECT_EQ(held(vk), u64(step.ctrl)) << step.what << " " << int(vk);
  }
  EXPECT_EQ(g_seen, (std::vector<std::string>{"ping"}));
}

TEST_F(BusRuntime, TicksBeatReadEventsAndHoldTheHotkeysKeys) {
  start();
  BusRegion& r = region();
  // Senders are numbered from 1, so this is the mod's own slot 0: a mod also receives the events
  // posted under its own slot.
  fake_bus::post_event(r, 1, "hello", "payload", 7);
  fake_bus::post_event(r, 2, "bad", "", 0);  // slot 1 is free: no sender id
  (void)take_log();
  g_keys.keys[0x78] = 0x80;  // F9
  tick(50016);
  EXPECT_EQ(bus_last_seen(r, 0), 50016u);
  // Both events come before `ping`: the tick delivers events ahead of the actions that hotkeys
  // start.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"zelkor-bus-test:hello:payload", ":bad:", "ping"}));
  // The only mod on the bus hosts the chord (its first hosting check).
  EXPECT_EQ(take_log(), (std::vector<std::string>{"event `bad` handler failed: failed: cannot",
                                                  "pad menu: View + DPadDown held 600 ms, hosted by Bus Test"}));
  EXPECT_EQ((r.held.records[0].keys[1] >> (0x78 - 64)) & 1, 1u);
  EXPECT_EQ(r.held.records[0].time_ms, 50016u);
  g_keys.keys[0x78] = 0;
  tick(50032);
  EXPECT_EQ(r.held.records[0].keys[1], 0u);
  EXPECT_EQ(bus_last_seen(r, 0), 50032u);

  // Unload frees the exports and the held keys; the slot stays.
  EXPECT_EQ(zelkor_unload(), 0);
  for (u32 i = 0; i < 4; ++i) EXPECT_FALSE(bus_read_export(r, i));
  EXPECT_EQ(r.slots[0].generation, 1u);
}

// [SECTION] Entry function ---------------------------------------------------------------------

TEST_F(BusRuntime, KindThreeQueuesAnActionWithoutTheRegistryOrTheBusyFlag) {
  // The name is queued, not run, so it waits through the start-up and runs in the tick at 50016.
  EXPECT_EQ(call(3, "ping", "", nullptr), 0);  // even before the start-up
  start();
  (void)take_log();
  ASSERT_TRUE(busy_try_take());
  // Returns 0 for an unknown name, because the name is looked up when the tick empties the queue;
  // the caller does not learn of it and the log does.
  EXPECT_EQ(call(3, "nothing_here", "", nullptr), 0);
  busy_release();
  // A lone lead byte is not UTF-8, so the name is refused at once and does not reach the queue.
  EXPECT_EQ(call(3, std::string("\xc3", 1), "", nullptr), -1);
  tick(50016);
  EXPECT_EQ(g_seen, std::vector<std::string>{"ping"});
  EXPECT_EQ(take_log(), (std::vector<std::string>{"no action `nothing_here` to run",
                                                  "pad menu: View + DPadDown held 600 ms, hosted by Bus Test"}));
}

TEST_F(BusRuntime, EachResultCodeOfACommandCall) {
  std::string reply;
  EXPECT_EQ(call(1, "echo", "", &reply), -4);  // not started yet
  start();
  // 9 bytes for the integer and 6 for the text (tag, two length bytes, three of UTF-8), 15 in all:
  // a capacity of 15 fits and 14 gives -5 with an empty reply.
  std::string args = encoded({BusValue::of_int(5), BusValue::of_text("h\xc3\xa9")});

  EXPECT_EQ(call(1, "echo", args, &reply), 0);
  EXPECT_EQ(reply, args);
  EXPECT_EQ(call(1, "echo", args, &reply, args.size()), 0);  // exactly fits
  EXPECT_EQ(call(1, "echo", args, &reply, args.size() - 1), -5);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(call(1, "missing", "", &reply), -1);
  EXPECT_EQ(call(1, std::string("ech\xff", 4), "", &reply), -1);
  // Tag 9 does not exist; the next call has a text of one byte that is not UTF-8. Either is
  // refused before the command runs.
  EXPECT_EQ(call(1, "echo", std::string("\x09", 1), &reply), -6);
  EXPECT_EQ(call(1, "echo", std::string("\x04\x01\x00\xff", 4), &reply), -6);

  EXPECT_EQ(call(1, "fail", "", &reply), -3);
  EXPECT_EQ(reply, "failed: on purpose");
  // An error text is cut to the capacity, unlike a command's values: the code stays -3 and does
  // not become -5.
  EXPECT_EQ(call(1, "fail", "", &reply, 6), -3);
  EXPECT_EQ(reply, "failed");

  // The nested calls find this mod busy, whichever command they name.
  EXPECT_EQ(call(1, "nested", "", &reply), 0);
  EXPECT_EQ(reply, encoded({BusValue::of_int(-2), BusValue::of_int(-2)}));

  // Taken by the test as if the mod were in the middle of other work; it must be released, or
  // later calls would also return -2.
  ASSERT_TRUE(busy_try_take());
  EXPECT_EQ(call(1, "echo", "", &reply), -2);
  busy_release();

  EXPECT_EQ(zelkor_unload(), 0);
  EXPECT_EQ(call(1, "echo", "", &reply), -4);
  // A stopped mod has no next tick: kind 3 appends nothing to its queue.
  EXPECT_EQ(call(3, "ping", "", &reply), -4);
  EXPECT_TRUE(take_queued_actions().empty());
}

// [SECTION] Timing profile --------------------------------------------------------------------

// An action queued by name, an event handler of 3 ms and a command of 2 ms
// called by another mod, over three ticks, with the profile's settings.
TEST_F(BusRuntime, TheProfileTimesActionsCommandsEventsAndTheTicksStretches) {
  // An interval alone measures nothing, and measuring alone fills the table but does not report.
  // With both set, the report prints the scopes by falling total and empties the table.
  struct Case {
    const char* settings;
    std::vector<std::string> report;  // the profile lines of the last tick
    size_t scopes_left;               // what stays in the table after it
  } cases[] = {
      {"profile_ms = 1000\n", {}, 0},
      {"profile_actions = true\n", {}, 5},
      {"profile_actions = true\nprofile_ms = 1000\n",
       {
           "profile: 5 scope(s) (count, total, mean, min, max; ms)",
           "profile: event:slow                        1      3.000     3.000     3.000     3.000",
           "profile: timers                            3      3.000     1.000     0.000     3.000",
           "profile: command:wait                      1      2.000     2.000     2.000     2.000",
           "profile: action:ping                       1      0.000     0.000     0.000     0.000",
           "profile: speech                            3      0.000     0.000     0.000     0.000",
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    TearDown();
    SetUp();
    std::string settings = std::string("log_file = false\n") + c.settings;
    mem_copy(ZELKOR_LINK.embedded_config, settings.data(), settings.size());
    start();
    fake_bus::post_event(region(), 1, "slow", "", 0);
    EXPECT_EQ(call(3, "ping", "", nullptr), 0);
    tick(50016);  // the first tick with samples only starts the report's clock
    EXPECT_EQ(call(1, "wait", "", nullptr), 0);
    // The clock started at 50016, so 51015 is 999 ms later and must stay silent, while 51016 makes
    // the full 1000. The handler's 3 ms also count under `timers`: 3 ms over three ticks, a mean
    // of 1.
    tick(51015);
    std::vector<std::string> lines;
    for (const std::string& line : take_log())
      if (line.rfind("profile: ", 0) == 0) lines.push_back(line);
    EXPECT_TRUE(lines.empty());
    tick(51016);
    for (const std::string& line : take_log())
      if (line.rfind("profile: ", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, c.report);
    EXPECT_EQ(g_rt->shared.profile.scopes().size(), c.scopes_left);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"zelkor-bus-test:slow:", "ping"}));
  }
}

TEST(CommandTable, ACommandRunningIsTakenOutOfItsEntry) {
  fake_host::install();
  CommandTable table;
  Shared shared;
  ActionContext context{shared, 0, 0};
  CommandTable* self = &table;
  // Starts as Done so that the check for Busy fails if the nested call did not happen.
  CommandOutcome inner = CommandOutcome::Done;
  // Calls its own name while it runs. The entry is empty at that moment, so the table answers Busy
  // and the command does not recurse without end.
  ASSERT_TRUE(table.add("again", make<FnCommand>([&](const Vec<BusValue>&) {
                          ActionContext nested{shared, 0, 0};
                          inner = self->call("again", nested, Vec<BusValue>()).outcome;
                          return Result<Vec<BusValue>>(Vec<BusValue>());
                        })));
  EXPECT_FALSE(table.add("again", make<FnCommand>([](const Vec<BusValue>& a) {
                           return Result<Vec<BusValue>>(a);
                         })));
  EXPECT_FALSE(table.add("", make<FnCommand>([](const Vec<BusValue>& a) {
                           return Result<Vec<BusValue>>(a);
                         })));
  EXPECT_EQ(table.call("again", context, Vec<BusValue>()).outcome, CommandOutcome::Done);
  EXPECT_EQ(inner, CommandOutcome::Busy);
  // Put back after the call: it runs again.
  EXPECT_EQ(table.call("again", context, Vec<BusValue>()).outcome, CommandOutcome::Done);
  EXPECT_EQ(table.call("other", context, Vec<BusValue>()).outcome, CommandOutcome::NoSuchCommand);
}

}  // namespace
