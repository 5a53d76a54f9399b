// A second mod on the framework, for the harness tests: a few actions, a
// repeating timer, start and unload hooks and the store, each logging what it
// does with the "testmod: " prefix so that a test can read it back.
//
//   ping    F9   logs each run
//   stream  F10  reports a model still streaming for 1000 ms, then succeeds
//   fail    -    fails on purpose
//   bump    F11  counts in the store ("testmod.count")
//
// On the bus it offers the commands echo (its arguments back), fail, big (a
// 300-byte text), nested (calls its own entry function, answering the code)
// and call (ID, KIND, NAME: calls another mod's entry function through the
// bus, answering the code); it logs every bus event ("bad" fails on
// purpose) and publishes a 200-byte export "testmod_note". Built under
// several ids (ZK_TESTMOD_ID) so that one process can load more than one.
//
// With `mod.register_extra = true` it also registers a name the registry
// refuses and "ping" a second time, so that a test sees both problems. With
// `mod.heartbeat = true` its start hook adds a timer that logs
// "testmod: heartbeat" on every tick of the home thread.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/entry.h"
#include "zelkor/mod.h"
#include "zelkor/shared.h"

namespace zelkor {

namespace {

constexpr u8 KEY_F9 = 79;
constexpr u8 KEY_F10 = 80;
constexpr u8 KEY_F11 = 81;
constexpr u64 STREAM_MS = 1000;
constexpr u64 TIMER_PERIOD_MS = 1000;
constexpr u32 TIMER_FIRES = 3;

Vec<Hotkey> key(u8 code) {
  Vec<Hotkey> keys;
  keys.push(Hotkey{0, 0, 0, code});
  return keys;
}

class Ping final : public Action {
 public:
  Status run(ActionContext&) override {
    ++runs_;
    log_line(cat("testmod: ping (run ", u64_text(runs_), ")"));
    return Status::ok();
  }

 private:
  u64 runs_ = 0;
};

class Stream final : public Action {
 public:
  Status run(ActionContext& c) override {
    if (c.now_ms - c.first_ms < STREAM_MS) return Error(ErrorKind::ModelStreaming);
    log_line("testmod: stream done");
    return Status::ok();
  }
};

class Fail final : public Action {
 public:
  Status run(ActionContext&) override { return Error::failed("on purpose"); }
};

class Bump final : public Action {
 public:
  Status run(ActionContext& c) override {
    i64 count = c.shared.get_int("testmod.count").value_or(0) + 1;
    c.shared.set_int("testmod.count", count);
    c.shared.set("testmod.note", "tab\there\nnew line");
    log_line(cat("testmod: count ", i64_text(count)));
    return Status::ok();
  }
};

class Tick final : public Timer {
 public:
  TimerNext fire(HookContext&, u64 now_ms) override {
    ++fires_;
    log_line(cat("testmod: timer fired ", u64_text(fires_)));
    if (fires_ >= TIMER_FIRES) return TimerNext::done();
    return TimerNext::at(now_ms + TIMER_PERIOD_MS);
  }

 private:
  u32 fires_ = 0;
};

// Due again at once: fires once per tick.
class Heartbeat final : public Timer {
 public:
  TimerNext fire(HookContext&, u64 now_ms) override {
    log_line("testmod: heartbeat");
    return TimerNext::at(now_ms);
  }
};

bool g_heartbeat;  // from the settings, read by the declaration step

class OnStart final : public Hook {
 public:
  Status run(HookContext& c) override {
    if (g_heartbeat) c.shared.schedule(c.now_ms, alloc_object<Heartbeat>());
    Opt<i64> count = c.shared.get_int("testmod.count");
    log_line(cat("testmod: start hook ran (count ", count ? i64_text(*count) : String("none"),
                 ")"));
    c.shared.schedule(c.now_ms + TIMER_PERIOD_MS, alloc_object<Tick>());
    return Status::ok();
  }
};

class OnUnload final : public Hook {
 public:
  Status run(HookContext&) override {
    log_line("testmod: unload hook ran");
    return Status::ok();
  }
};

#ifndef ZK_TESTMOD_ID
#define ZK_TESTMOD_ID "zelkor-testmod"
#endif

class Echo final : public BusCommand {
 public:
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>& args) override { return args; }
};

class FailCommand final : public BusCommand {
 public:
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>&) override {
    return Error::failed("the command failed on purpose");
  }
};

class Big final : public BusCommand {
 public:
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>&) override {
    String text;
    for (int i = 0; i < 300; ++i) text.push('b');
    Vec<BusValue> out;
    out.push(BusValue::of_text(text));
    return out;
  }
};

Vec<BusValue> one_int(i64 value) {
  Vec<BusValue> out;
  out.push(BusValue::of_int(value));
  return out;
}

class Nested final : public BusCommand {
 public:
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>&) override {
    u8 reply[16];
    u64 length = 0;
    return one_int(zelkor_bus_entry(1, "nested", 6, nullptr, 0, reply, sizeof reply, &length));
  }
};

using EntryCall = i32(ZK_WINAPI*)(i32, const char*, u64, const u8*, u64, u8*, u64, u64*);

// Another mod's entry function, called as a mod of the family would.
class CallOther final : public BusCommand {
 public:
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>& args) override {
    if (args.size() != 3 || args[0].tag != BusValueTag::Text || args[1].tag != BusValueTag::Int ||
        args[2].tag != BusValueTag::Text)
      return Error::invalid_argument("call takes a mod id, a kind and a name");
    BusRegion* region = bus_find();
    if (!region) return Error::failed("no bus");
    u64 entry = 0;
    {
      HostLockGuard guard(region->header.lock);
      for (u32 i = 0; i < BUS_SLOTS; ++i)
        if (region->slots[i].generation != 0 && bus_text(region->slots[i].id, BUS_ID_WIDTH) == args[0].text)
          entry = region->slots[i].entry;
    }
    if (entry == 0) return Error::failed("no such mod");
    u8 reply[16];
    u64 length = 0;
    Str name = args[2].text;
    return one_int(reinterpret_cast<EntryCall>(entry)(i32(args[1].integer), name.data(), name.size(),
                                                      nullptr, 0, reply, sizeof reply, &length));
  }
};

class EventLog final : public BusEventHandler {
 public:
  Status on_event(HookContext&, const BusEventView& e) override {
    if (e.name == "bad") return Error::failed("bad event");
    log_line(cat("testmod: event ", e.name, " from ", e.sender.empty() ? Str("nobody") : e.sender,
                 " (", u64_text(e.payload.size()), " bytes)"));
    return Status::ok();
  }
};

void declare(Registrar& registrar) {
  registrar.register_command("echo", alloc_object<Echo>());
  registrar.register_command("fail", alloc_object<FailCommand>());
  registrar.register_command("big", alloc_object<Big>());
  registrar.register_command("nested", alloc_object<Nested>());
  registrar.register_command("call", alloc_object<CallOther>());
  registrar.on_bus_event(alloc_object<EventLog>());
  String note;
  for (int i = 0; i < 200; ++i) note.push(char('a' + i % 26));
  registrar.publish(6, "testmod_note", note);

  Opt<String> greeting = registrar.setting("greeting");
  if (greeting) log_line(cat("testmod: greeting ", *greeting));
  registrar.register_action("ping", key(KEY_F9), alloc_object<Ping>());
  registrar.register_action("stream", key(KEY_F10), alloc_object<Stream>());
  registrar.register_action("fail", Vec<Hotkey>(), alloc_object<Fail>());
  registrar.register_action("bump", key(KEY_F11), alloc_object<Bump>());
  Opt<String> heartbeat = registrar.setting("heartbeat");
  g_heartbeat = heartbeat && *heartbeat == "true";
  Opt<String> extra = registrar.setting("register_extra");
  if (extra && *extra == "true") {
    registrar.register_action("Bad-Name", Vec<Hotkey>(), alloc_object<Ping>());
    registrar.register_action("ping", Vec<Hotkey>(), alloc_object<Ping>());
  }
  registrar.on_start(alloc_object<OnStart>());
  registrar.on_unload(alloc_object<OnUnload>());
}

constexpr ModDefinition DEFINITION = {
    {ZK_TESTMOD_ID, "1.0.0", "Zelkor Community", "Actions, timers and hooks for the tests."},
    1,
    declare,
};

}  // namespace

const ModDefinition& zelkor_mod_definition() { return DEFINITION; }

}  // namespace zelkor
