// What a mod built on the framework declares, and the callback shapes the
// runtime calls. Each mod DLL defines zelkor_mod_definition() once (the real
// mod in src/mod/mod_entry.cpp, the test mod in tests/testmod/).
//
// Every callback comes in two forms. The plain one is a function, a function
// with a context pointer, or a small lambda (Callback, zelkor-rt/base/callback.h):
//
//   registrar.register_action("greet", keys, greet);                        // Status greet(ActionContext&)
//   registrar.register_action("count", keys, ActionFn::bind(count, &g_counter));  // Status count(Counter*, ActionContext&)
//   shared.schedule_in(500, [](HookContext&, u64) { return TimerNext::done(); });
//
// The class form derives from Action, Hook, Timer, BusCommand or
// BusEventHandler and is handed over allocated with alloc_object; the runtime
// owns and frees it. A plain callback owns nothing: what its context points
// to is the mod's to free (in an unload hook).
#pragma once

#include "zelkor-rt/base/callback.h"
#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/vec.h"
#include "zelkor-rt/bus/layout.h"
#include "zelkor-rt/bus/value.h"
#include "zelkor-rt/keys.h"

namespace zelkor {

struct Shared;  // the runtime's shared state: store, scheduler, menus (zelkor/runtime)
class MenuCallbacks;  // one menu's callbacks (zelkor/menu/menu_host.h)
struct MenuDefinition;  // a menu without a class of its own (zelkor/menu/menu_host.h)

// Given to an action's run: when it was first asked for, and now (ms).
struct ActionContext {
  Shared& shared;
  u64 first_ms;
  u64 now_ms;
};

// Given to start and unload hooks and to timers.
struct HookContext {
  Shared& shared;
  u64 now_ms;
};

class Action {
 public:
  virtual ~Action() = default;
  virtual Status run(ActionContext& context) = 0;
};

class Hook {
 public:
  virtual ~Hook() = default;
  virtual Status run(HookContext& context) = 0;
};

// A timer's answer: fire again at an absolute time, or done.
struct TimerNext {
  bool again;
  u64 due_ms;
  static TimerNext at(u64 due) { return {true, due}; }
  static TimerNext done() { return {false, 0}; }
};

class Timer {
 public:
  virtual ~Timer() = default;
  virtual TimerNext fire(HookContext& context, u64 now_ms) = 0;
};

// [SECTION] Plain callbacks
using ActionFn = Callback<Status(ActionContext&)>;
using HookFn = Callback<Status(HookContext&)>;
using TimerFn = Callback<TimerNext(HookContext&, u64 now_ms)>;

// A command other mods call by name through this mod's bus entry function;
// it runs on the caller's thread inside the busy flag, with the context of
// an action. The reply is a list of bus values.
class BusCommand {
 public:
  virtual ~BusCommand() = default;
  virtual Result<Vec<BusValue>> run(ActionContext& context, const Vec<BusValue>& args) = 0;
};

// An event another mod posted on the bus, as a handler receives it.
struct BusEventView {
  Str sender;   // the sending mod's id ("" when the sender names no slot)
  Str name;
  Str payload;  // raw bytes, at most 448
};

// Called on the home thread for every event the tick reads from the bus.
class BusEventHandler {
 public:
  virtual ~BusEventHandler() = default;
  virtual Status on_event(HookContext& context, const BusEventView& event) = 0;
};

using CommandFn = Callback<Result<Vec<BusValue>>(ActionContext&, const Vec<BusValue>& args)>;
using BusEventFn = Callback<Status(HookContext&, const BusEventView&)>;

// [SECTION] Game and entity events
// A game event: a change of the player the framework saw in the game
// (zelkor/game_events.h names them and their values), or an event another
// mod posted with Shared::post_game_event.
struct GameEvent {
  Str name;                     // "weapon_changed", or the posting mod's name
  Str sender;                   // "" for what this mod saw in the game; else the posting mod's id
  const Vec<BusValue>& values;  // the payload (empty when a posted one is not bus values)
};

// Called on the home thread for every game event of the name it was
// registered for ("*": every game event).
class GameEventHandler {
 public:
  virtual ~GameEventHandler() = default;
  virtual Status on_game_event(HookContext& context, const GameEvent& event) = 0;
};

// An entity that came into one of the game's five pools, or left it.
struct EntityEvent {
  u32 pool;    // 0 peds, 1 vehicles, 2 to 4 the game's other pools
  i32 handle;  // the entity's handle (for a removed one: the handle it had)
};

class EntityHandler {
 public:
  virtual ~EntityHandler() = default;
  virtual Status on_entity(HookContext& context, const EntityEvent& event) = 0;
};

using GameEventFn = Callback<Status(HookContext&, const GameEvent&)>;
using EntityFn = Callback<Status(HookContext&, const EntityEvent&)>;

// The class forms that hold a plain callback: how the runtime keeps one.
class ActionOfFn final : public Action {
 public:
  explicit ActionOfFn(ActionFn fn) : fn_(fn) {}
  Status run(ActionContext& context) override { return fn_(context); }

 private:
  ActionFn fn_;
};

class HookOfFn final : public Hook {
 public:
  explicit HookOfFn(HookFn fn) : fn_(fn) {}
  Status run(HookContext& context) override { return fn_(context); }

 private:
  HookFn fn_;
};

class TimerOfFn final : public Timer {
 public:
  explicit TimerOfFn(TimerFn fn) : fn_(fn) {}
  TimerNext fire(HookContext& context, u64 now_ms) override { return fn_(context, now_ms); }

 private:
  TimerFn fn_;
};

class CommandOfFn final : public BusCommand {
 public:
  explicit CommandOfFn(CommandFn fn) : fn_(fn) {}
  Result<Vec<BusValue>> run(ActionContext& context, const Vec<BusValue>& args) override {
    return fn_(context, args);
  }

 private:
  CommandFn fn_;
};

class BusEventOfFn final : public BusEventHandler {
 public:
  explicit BusEventOfFn(BusEventFn fn) : fn_(fn) {}
  Status on_event(HookContext& context, const BusEventView& event) override {
    return fn_(context, event);
  }

 private:
  BusEventFn fn_;
};

class GameEventOfFn final : public GameEventHandler {
 public:
  explicit GameEventOfFn(GameEventFn fn) : fn_(fn) {}
  Status on_game_event(HookContext& context, const GameEvent& event) override { return fn_(context, event); }

 private:
  GameEventFn fn_;
};

class EntityOfFn final : public EntityHandler {
 public:
  explicit EntityOfFn(EntityFn fn) : fn_(fn) {}
  Status on_entity(HookContext& context, const EntityEvent& event) override { return fn_(context, event); }

 private:
  EntityFn fn_;
};

struct ModDescriptor {
  const char* id;
  const char* version;
  const char* author;
  const char* description;
};

// Offered by the start-up to the mod's declaration step.
class Registrar {
 public:
  virtual ~Registrar() = default;
  // `mod.{key}` / `keys.{name}` of the merged settings (saved settings over
  // "zelkor.toml" over the embedded text; within each, the mod's own
  // [mod.{mod id}] and [keys.{mod id}] over [mod] and [keys]:
  // zelkor/typed_settings.h), as text.
  virtual Opt<String> setting(Str key) = 0;
  virtual Opt<String> binding(Str name) = 0;

  // The same read as a type, with a default (and an inclusive range): an
  // absent key gives the default; a value that is not of the type or out of
  // range gives the default and the problem line
  // "config: bad value for `mod.{mod id}.{key}`: {value}".
  bool setting_bool(Str key, bool fallback);
  i64 setting_int(Str key, i64 fallback, i64 low = I64_MIN, i64 high = I64_MAX);
  f64 setting_number(Str key, f64 fallback, f64 low, f64 high);
  String setting_text(Str key, Str fallback);
  // `keys.{name}` read as a key binding ("Ctrl+G, F8"; "none" for no key)
  // by the registry's parser, with its problem line when it does not parse:
  // "config: `keys.{name}` = {value}: {error}; keeping the default".
  Vec<Hotkey> setting_keys(Str name, Str fallback);

  // The mod's id, and one more line for the start-up's problems (logged as
  // "config: {text}" with the framework's own).
  virtual Str mod_id() const { return Str(); }
  virtual void add_problem(Str text) {}
  // Registry rules apply; the registry owns the callback (also when refused).
  virtual void register_action(Str name, Vec<Hotkey> default_hotkeys, Action* callback) = 0;
  virtual void on_start(Hook* hook) = 0;
  virtual void on_unload(Hook* hook) = 0;
  // Commands for other mods (a name registered twice keeps the first) and
  // handlers of bus events. The runtime owns the objects; a registrar that
  // offers no bus frees them.
  virtual void register_command(Str name, BusCommand* command) { free_object(command); }
  virtual void on_bus_event(BusEventHandler* handler) { free_object(handler); }
  // Handlers of game events by name ("*" for every one), and of entities
  // created or removed in a pool (0 to 4), each list in registration order.
  // The runtime owns the objects; a handler for a pool that does not exist
  // is refused with a problem line.
  virtual void on_game_event(Str name, GameEventHandler* handler) { free_object(handler); }
  virtual void on_entity_created(u32 pool, EntityHandler* handler) { free_object(handler); }
  virtual void on_entity_removed(u32 pool, EntityHandler* handler) { free_object(handler); }
  // One more export on the bus beside the framework's own (kind, name, value);
  // a kind of the mod's own is any value BusExportKind does not name.
  virtual void publish(BusExportKind kind, Str name, Str value) {}
  // The mod's menus in order: the first is opened by the action "menu", the
  // n-th by "menu_{n}". The runtime owns the callbacks; menus beyond the
  // definition's menu_count are refused (freed, with a problem line).
  virtual void add_menu(MenuCallbacks* callbacks) = 0;

  // The same with plain callbacks (see the top of this file).
  void register_action(Str name, Vec<Hotkey> default_hotkeys, ActionFn action) {
    register_action(name, static_cast<Vec<Hotkey>&&>(default_hotkeys), alloc_object<ActionOfFn>(action));
  }
  void on_start(HookFn hook) { on_start(alloc_object<HookOfFn>(hook)); }
  void on_unload(HookFn hook) { on_unload(alloc_object<HookOfFn>(hook)); }
  void register_command(Str name, CommandFn command) {
    register_command(name, alloc_object<CommandOfFn>(command));
  }
  void on_bus_event(BusEventFn handler) { on_bus_event(alloc_object<BusEventOfFn>(handler)); }
  void on_game_event(Str name, GameEventFn handler) { on_game_event(name, alloc_object<GameEventOfFn>(handler)); }
  void on_entity_created(u32 pool, EntityFn handler) { on_entity_created(pool, alloc_object<EntityOfFn>(handler)); }
  void on_entity_removed(u32 pool, EntityFn handler) { on_entity_removed(pool, alloc_object<EntityOfFn>(handler)); }
  // A menu of pages and row handlers, with no class of its own.
  void add_menu(const MenuDefinition& definition);

 private:
  void bad_setting(Str key, Str value);
};

struct ModDefinition {
  ModDescriptor descriptor;
  u32 menu_count;  // menus the mod offers; each gets an opening action
  void (*declare)(Registrar& registrar);
};

const ModDefinition& zelkor_mod_definition();

}  // namespace zelkor
