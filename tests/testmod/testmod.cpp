// A second mod on the framework, for the harness tests: a few actions, a
// repeating timer, start and unload hooks and the store, each logging what it
// does with the "testmod: " prefix so that a test can read it back.
//
//   ping    F9   logs each run
//   stream  F10  reports a model still streaming for 1000 ms, then succeeds
//   fail    -    fails on purpose
//   bump    F11  counts in the store ("testmod.count")
//
// With `mod.register_extra = true` it also registers a name the registry
// refuses and "ping" a second time, so that a test sees both problems. With
// `mod.heartbeat = true` its start hook adds a timer that logs
// "testmod: heartbeat" on every tick of the home thread.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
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

void declare(Registrar& registrar) {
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
    {"zelkor-testmod", "1.0.0", "Zelkor Community", "Actions, timers and hooks for the tests."},
    1,
    declare,
};

}  // namespace

const ModDefinition& zelkor_mod_definition() { return DEFINITION; }

}  // namespace zelkor
