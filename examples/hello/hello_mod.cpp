// A small mod on the Zelkor framework: the starting point for a mod of your
// own. It shows each thing the framework gives a mod:
//
//   an action with a hotkey   `greet` on F8 (players rebind it under [keys])
//   a setting                 `mod.greeting`, the text it greets with
//   a stored value            `hello.count`, greetings over every session (store.txt)
//   a timer                   a reminder, `mod.reminder_ms` after the start, until greeted
//   start and unload hooks    the timer is set up at the start; the unload says goodbye
//
// Everything it does goes to the log (zelkor.log) and to the game's notice box,
// so the scenario in this folder can check it in the harness.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/log.h"
#include "zelkor/mod.h"
#include "zelkor/shared.h"

namespace zelkor {

namespace {

constexpr u64 DEFAULT_REMINDER_MS = 3000;

// What the declaration step read from the settings, for the hooks and actions.
// Plain data: the DLL runs no constructors of globals.
struct HelloSettings {
  String greeting;
  u64 reminder_ms;
};
HelloSettings* g_settings = nullptr;

class Greet final : public Action {
 public:
  Status run(ActionContext& c) override {
    i64 count = c.shared.get_int("hello.count").value_or(0) + 1;
    c.shared.set_int("hello.count", count);  // written to store.txt a second later
    String line = cat(g_settings->greeting, " (greeting ", i64_text(count), ")");
    log_line(cat("hello: ", line));
    notice_show(line);
    return Status::ok();
  }
};

// Fires once, reminder_ms after the start, unless the player greeted already.
class Reminder final : public Timer {
 public:
  TimerNext fire(HookContext& c, u64) override {
    if (c.shared.get_int("hello.count").value_or(0) == count_at_start)
      log_line("hello: press F8 to say hello");
    return TimerNext::done();
  }

  i64 count_at_start = 0;
};

class OnStart final : public Hook {
 public:
  Status run(HookContext& c) override {
    i64 count = c.shared.get_int("hello.count").value_or(0);
    log_line(cat("hello: started, ", i64_text(count), " greeting(s) so far"));
    Reminder* reminder = alloc_object<Reminder>();
    reminder->count_at_start = count;
    c.shared.schedule_in(g_settings->reminder_ms, reminder);
    return Status::ok();
  }
};

class OnUnload final : public Hook {
 public:
  Status run(HookContext&) override {
    log_line("hello: goodbye");
    return Status::ok();
  }
};

// Reads the settings and registers what the mod offers.
void declare(Registrar& registrar) {
  g_settings = alloc_object<HelloSettings>();
  Opt<String> greeting = registrar.setting("greeting");
  g_settings->greeting = greeting ? static_cast<String&&>(*greeting) : String("Hello, Leonida!");
  Opt<String> reminder = registrar.setting("reminder_ms");
  Opt<u64> reminder_ms = reminder ? parse_integer(*reminder) : Opt<u64>();
  g_settings->reminder_ms = reminder_ms ? *reminder_ms : DEFAULT_REMINDER_MS;

  registrar.register_action("greet", parse_key_bindings("F8").hotkeys, alloc_object<Greet>());
  registrar.on_start(alloc_object<OnStart>());
  registrar.on_unload(alloc_object<OnUnload>());
}

constexpr ModDefinition DEFINITION = {
    {"zelkor-hello", "1.0.0", "You", "Says hello: a starting point for a mod on the Zelkor framework."},
    0,  // menus the mod offers
    declare,
};

}  // namespace

const ModDefinition& zelkor_mod_definition() { return DEFINITION; }

}  // namespace zelkor
