// A small mod on the Zelkor framework: the starting point for a mod of your
// own. It shows each thing the framework gives a mod:
//
//   an action with a hotkey   `greet` on F8 (players rebind it under [keys])
//   settings                  `greeting`, the text it greets with, and `reminder_ms`, under
//                             [mod.zelkor-hello] of zelkor.toml
//   a stored value            `hello.count`, greetings over every session (store.txt)
//   a timer                   a reminder, `mod.reminder_ms` after the start, until greeted
//   start and unload hooks    the timer is set up at the start; the unload says goodbye
//                             and frees what the mod allocated (hot reload keeps nothing)
//   a one-page menu           "Hello": say hello, the reminder on or off, close (each row
//                             carries what choosing it does)
//                             (opened by the action `menu`; bind it with menu = F7 under
//                             [keys.zelkor-hello])
//   a player utility          `shield` on F6: invincibility on and off, which the framework
//                             keeps applied (a new character, a respawn) and undoes at unload
//   a game event              `player_respawned`: welcomes the player back after a death
//
// Every callback is a plain function or a small lambda (zelkor/mod.h says
// which shapes the framework takes); the class forms work as well.
//
// Everything it does goes to the log (zelkor.log) and to the game's notice box,
// so the scenario in this folder can check it in the harness.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor/game_events.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/mod.h"
#include "zelkor/mod_log.h"
#include "zelkor/shared.h"

namespace zelkor {

namespace {

constexpr ModLog LOG{"hello"};  // its lines read "hello: ..."
constexpr u64 DEFAULT_REMINDER_MS = 3000;

// What the declaration step read from the settings, for the hooks and actions.
// Plain data: the DLL runs no constructors of globals.
struct HelloSettings {
  String greeting;
  u64 reminder_ms;
};
HelloSettings* g_settings = nullptr;

// The action and the menu's first row greet alike.
void greet(Shared& shared) {
  i64 count = shared.get_int("hello.count").value_or(0) + 1;
  shared.set_int("hello.count", count);  // written to store.txt a second later
  String line = cat(g_settings->greeting, " (greeting ", i64_text(count), ")");
  LOG.line(line);
  notice_show(line);
}

Status greet_action(ActionContext& c) {
  greet(c.shared);
  return Status::ok();
}

// A player utility: the framework keeps invincibility on while this mod
// wants it, and takes it back when the mod turns it off or unloads.
Status shield_action(ActionContext& c) {
  PlayerUtilities& player = c.shared.player;
  bool on = !player.invincible();
  if (Status set = player.set_invincible(on); !set) return set;  // a game build without it says why
  notice_show(on ? "Shield on" : "Shield off");
  return Status::ok();
}

// The menu: one page, built by its builder whenever it is shown; the
// framework builds it again after each row chosen, so the "Say hello" row
// always shows the count. Each row carries what choosing it does.
constexpr u32 PAGE_HELLO = 1;

Status say_hello(MenuRowCall& call) {
  greet(call.shared());
  return Status::ok();
}

Status switch_reminder(MenuRowCall& call) {
  call.shared().set_bool("hello.reminder", call.on());
  LOG.line(call.on() ? "reminder on" : "reminder off");
  return Status::ok();
}

Status close_menu(MenuRowCall& call) {
  call.close_menu();
  return Status::ok();
}

MenuPage hello_page(MenuBuild& build) {
  Shared& shared = build.shared();
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("Say hello")
                .set_value(i64_text(shared.get_int("hello.count").value_or(0)))
                .set_description("Greets, as F8 does")
                .on_select(say_hello));
  rows.push(MenuRow::toggle("Reminder", shared.get_bool("hello.reminder").value_or(true))
                .set_description("Reminds you to greet at the start")
                .on_select(switch_reminder));
  rows.push(MenuRow::button("Close").on_select(close_menu));
  return MenuPage::make(PAGE_HELLO, "Hello", static_cast<Vec<MenuRow>&&>(rows));
}

// Once the game has a player: a reminder, reminder_ms later, unless the
// player greeted meanwhile or switched the reminder off in the menu.
Status on_start(HookContext& c) {
  i64 count = c.shared.get_int("hello.count").value_or(0);
  LOG.line("started, ", i64_text(count), " greeting(s) so far");
  c.shared.schedule_in(g_settings->reminder_ms, [count](HookContext& t, u64) {
    bool on = t.shared.get_bool("hello.reminder").value_or(true);
    if (on && t.shared.get_int("hello.count").value_or(0) == count) LOG.line("press F8 to say hello");
    return TimerNext::done();
  });
  return Status::ok();
}

// A game event: the framework sees the player come back to life and calls
// the handlers of that name (zelkor/game_events.h names every event and its
// values: here the ped's handle).
Status welcome_back(HookContext&, const GameEvent& event) {
  LOG.line("welcome back (ped ", i64_text(event.values[0].integer), ")");
  notice_show("Welcome back!");
  return Status::ok();
}

// A hot reload unloads this copy and maps a fresh one, whose statics start
// at zero: what this copy allocated must go now, or it stays in the game's
// allocator for good.
Status on_unload(HookContext&) {
  LOG.line("goodbye");
  free_object(g_settings);
  g_settings = nullptr;
  return Status::ok();
}

// Reads the settings and registers what the mod offers. A setting is read as
// its type with a default; a bad value keeps the default and is logged
// ("config: bad value for `mod.zelkor-hello.reminder_ms`: soon").
void declare(Registrar& registrar) {
  g_settings = alloc_object<HelloSettings>();
  g_settings->greeting = registrar.setting_text("greeting", "Hello, Leonida!");
  g_settings->reminder_ms = u64(registrar.setting_int("reminder_ms", i64(DEFAULT_REMINDER_MS), 0, 600000));

  registrar.register_action("greet", parse_key_bindings("F8").hotkeys, greet_action);
  registrar.register_action("shield", parse_key_bindings("F6").hotkeys, shield_action);
  MenuDefinition menu;
  menu.pages.add(PAGE_HELLO, hello_page);  // the first page is the one it opens with
  registrar.add_menu(menu);
  registrar.on_start(on_start);
  registrar.on_unload(on_unload);
  registrar.on_game_event(GAME_EVENT_PLAYER_RESPAWNED, welcome_back);
}

constexpr ModDefinition DEFINITION = {
    {"zelkor-hello", "1.0.0", "You", "Says hello: a starting point for a mod on the Zelkor framework."},
    1,  // menus the mod offers: the first opens with the action "menu"
    declare,
};

}  // namespace

const ModDefinition& zelkor_mod_definition() { return DEFINITION; }

}  // namespace zelkor
