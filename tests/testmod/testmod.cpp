// A second mod on the framework, for the harness tests: a few actions, a
// repeating timer, start and unload hooks and the store, each logging what it
// does with the "testmod: " prefix so that a test can read it back.
//
//   ping    F9   logs each run
//   stream  F10  reports a model still streaming for 1000 ms, then succeeds
//   fail    -    fails on purpose
//   bump    F11  counts in the store ("testmod.count")
//
// Its menu (opened by the action "menu", bound with `keys.menu`):
//   page 1 "Testmod"  Sound (toggle, kept in the store as testmod.sound),
//                     Say hello, Options >, Find >, Close
//   page 2 "Options"  nav_events: Left/Right change the volume row's value
//   page 3 "Find"     a search field; the fruit rows are those holding the text
// Every event is logged as "testmod: event {event}".
// On the bus it offers the commands echo (its arguments back), fail, big (a
// 300-byte text), nested (calls its own entry function, answering the code)
// and call (ID, KIND, NAME: calls another mod's entry function through the
// bus, answering the code); it logs every bus event ("testmod: bus event",
// "bad" fails on
// purpose) and publishes a 200-byte export "testmod_note". Built under
// several ids (ZK_TESTMOD_ID) so that one process can load more than one.
//
// With `mod.prompts = true` the action "ask" requests a text prompt
// "Caption" starting with `mod.prompt_text` and logs the answer; the menu's
// "Say hello" asks for one too (refused: the menu is open).
//
// With `mod.pictures = true` it also has the actions show_picture, a 2 x 2
// picture at (800, 100), 200 x 200, through the image overlay (red and green
// over blue and white, the rows swapped at every other run), and
// hide_picture, which takes it away.
//
// With `mod.unload_fails = true` an unload hook that fails runs before the
// one that logs.
//
// With `mod.speech = true` the actions say_ambient, say_player and say_ped
// (no hotkeys: queued by name) say "{id}: ambient line", "{id}: the player
// speaks" and "{id}: a ped speaks" for 6 s; the ped is `mod.speech_ped`
// (a script handle, decimal), 2490371 (the harness's ped 3) by default.
// `mod.speech_text` and `mod.speech_ambient_text`, when set, are said
// instead (the ped's and player's lines, the ambient line), as they are.
//
// With `mod.register_extra = true` it also registers a name the registry
// refuses and "ping" a second time, so that a test sees both problems. With
// `mod.heartbeat = true` its start hook adds a timer that logs
// "testmod: heartbeat" on every tick of the home thread. With
// `mod.tab_row = true` the menu's first page ends in a row whose label and
// value hold a tab ("Tab\there", "a\tb").
//
// With `mod.game_events = true` it logs every game event ("testmod: game
// event {name} ({values}) from {sender}", the sender "the game" for what it
// saw itself), a second weapon_changed handler fails for the weapon 0xDEAD,
// and the action "post_event" posts the game event "waved" (7). With
// `mod.entity_events = true` it logs every entity created and removed in
// the pools 0 to 3 ("testmod: entity created {pool} {handle}"); those of
// pool 4 fail on purpose.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/log.h"
#include "zelkor/menu/menu_key.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/menu/menu_page.h"
#include "zelkor-rt/entry/entry.h"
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

// A speech line of this mod.
class Say final : public Action {
 public:
  Say(SpeakerKind kind, i32 ped, Str what, Opt<String> own) : kind_(kind), ped_(ped), what_(what), own_(own) {}
  Status run(ActionContext& context) override {
    String text = own_ ? String(own_->view()) : cat(context.shared.store.mod_id, ": ", what_);
    context.shared.say(kind_, ped_, text, SAY_MS);
    return Status::ok();
  }

 private:
  static constexpr u64 SAY_MS = 6000;
  SpeakerKind kind_;
  i32 ped_;
  Str what_;
  Opt<String> own_;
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
bool g_tab_row;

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

// With `mod.unload_fails = true`, registered before OnUnload.
class FailingUnload final : public Hook {
 public:
  Status run(HookContext&) override { return Error::failed("the unload hook failed on purpose"); }
};

// [SECTION] The menu
constexpr u32 PAGE_ROOT = 1;
constexpr u32 PAGE_OPTIONS = 2;
constexpr u32 PAGE_FIND = 3;
constexpr const char* FRUITS[] = {"Apple", "Apricot", "Banana", "Cherry", "Grape", "Lemon",
                                  "Lime", "Mango", "Melon", "Orange", "Peach", "Pear", "Plum"};

// The text prompt, asked for by the action "ask" (with `mod.prompts = true`).
class LogAnswer final : public PromptHandler {
 public:
  Status on_answer(HookContext&, const Opt<String>& answer) override {
    if (answer) log_line(cat("testmod: answer \"", *answer, "\""));
    else log_line("testmod: answer nothing");
    return Status::ok();
  }
};

bool g_prompts;  // `mod.prompts`: the prompt action, and "Say hello" asks too

class TestMenu final : public MenuCallbacks {
 public:
  Result<MenuPage> open(MenuContext& c) override { return root(c); }

  Status on_event(MenuContext& c, const MenuEvent& e, MenuStack& stack) override {
    log_line(cat("testmod: event ", menu_event_text(e)));
    if (e.kind == MenuEventKind::MenuClosed) return Status::ok();
    switch (e.page_id) {
      case PAGE_ROOT: return on_root(c, e, stack);
      case PAGE_OPTIONS:
        if (e.kind == MenuEventKind::Adjusted) {
          volume_ = e.flag ? (volume_ < 10 ? volume_ + 1 : 10) : (volume_ > 0 ? volume_ - 1 : 0);
          log_line(cat("testmod: volume ", u64_text(volume_)));
          refresh_top(stack, options());
        }
        return Status::ok();
      case PAGE_FIND:
        if (e.kind == MenuEventKind::SearchChanged) refresh_top(stack, find(e.search));
        if (e.kind == MenuEventKind::Activated)
          log_line(cat("testmod: picked ", stack.back().rows[e.row].label));
        return Status::ok();
      default: return Error::failed("no such page");
    }
  }

  void on_closed(MenuContext&) override {
    log_line(cat("testmod: menu closed after ", u64_text(frames_), " frame(s)"));
    frames_ = 0;
  }
  void on_frame(MenuContext&, MenuStack&) override { ++frames_; }

 private:
  MenuPage root(MenuContext& c) {
    Vec<MenuRow> rows;
    rows.push(MenuRow::toggle("Sound", c.shared.get_bool("testmod.sound").value_or(false)));
    rows.push(MenuRow::button("Say hello"));
    rows.push(MenuRow::sub_page("Options"));
    rows.push(MenuRow::sub_page("Find"));
    rows.push(MenuRow::button("Close"));
    if (g_tab_row) rows.push(MenuRow::button("Tab\there").set_value("a\tb"));
    return MenuPage::make(PAGE_ROOT, "Testmod", static_cast<Vec<MenuRow>&&>(rows));
  }
  MenuPage options() {
    Vec<MenuRow> rows;
    rows.push(MenuRow::button("Volume").set_value(u64_text(volume_)));
    rows.push(MenuRow::button("Balance").set_value("center"));
    MenuPage page = MenuPage::make(PAGE_OPTIONS, "Options", static_cast<Vec<MenuRow>&&>(rows));
    page.with_nav_events();
    return page;
  }
  static MenuPage find(Str text) {
    Vec<MenuRow> rows;
    String lower = to_lower_ascii(text);
    for (const char* fruit : FRUITS)
      if (to_lower_ascii(fruit).view().contains(lower.view())) rows.push(MenuRow::button(fruit));
    MenuPage page = MenuPage::make(PAGE_FIND, "Find", static_cast<Vec<MenuRow>&&>(rows));
    page.with_search(text);
    return page;
  }
  Status on_root(MenuContext& c, const MenuEvent& e, MenuStack& stack) {
    if (e.kind == MenuEventKind::Toggled) {
      c.shared.set_bool("testmod.sound", e.flag);
      return Status::ok();
    }
    if (e.kind != MenuEventKind::Activated) return Status::ok();
    switch (e.row) {
      case 1:
        log_line("testmod: hello");
        // Asked while the menu is open: the prompt is refused.
        if (g_prompts) c.shared.request_text_prompt("Caption", "", alloc_object<LogAnswer>());
        break;
      case 2: push_page(stack, options()); break;
      case 3: push_page(stack, find("")); break;
      case 4: stack.clear(); break;
      default: break;
    }
    return Status::ok();
  }

  u64 volume_ = 5;
  u64 frames_ = 0;
};

// [SECTION] On the bus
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
    return one_int(i64(zelkor_bus_entry(BusEntryKind::Command, "nested", 6, nullptr, 0, reply,
                                        sizeof reply, &length)));
  }
};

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
    BusEntryResult code = reinterpret_cast<BusEntryFn>(entry)(
        BusEntryKind(i32(args[1].integer)), name.data(), name.size(), nullptr, 0, reply, sizeof reply,
        &length);
    return one_int(i64(code));
  }
};

class Ask final : public Action {
 public:
  explicit Ask(String initial) : initial_(static_cast<String&&>(initial)) {}
  Status run(ActionContext& c) override {
    c.shared.request_text_prompt("Caption", initial_, alloc_object<LogAnswer>());
    return Status::ok();
  }

 private:
  String initial_;
};

class EventLog final : public BusEventHandler {
 public:
  Status on_event(HookContext&, const BusEventView& e) override {
    if (e.name == "bad") return Error::failed("bad event");
    log_line(cat("testmod: bus event ", e.name, " from ", e.sender.empty() ? Str("nobody") : e.sender,
                 " (", u64_text(e.payload.size()), " bytes)"));
    return Status::ok();
  }
};

// The player utilities, one action each (mod.utilities = true).
void declare_utilities(Registrar& r) {
  r.register_action("god_on", Vec<Hotkey>(), [](ActionContext& c) { return c.shared.player.set_invincible(true); });
  r.register_action("god_off", Vec<Hotkey>(), [](ActionContext& c) { return c.shared.player.set_invincible(false); });
  r.register_action("slots_2", Vec<Hotkey>(),
                    [](ActionContext& c) { return c.shared.player.set_weapon_slot_limit(Opt<u32>(2u)); });
  r.register_action("slots_off", Vec<Hotkey>(),
                    [](ActionContext& c) { return c.shared.player.set_weapon_slot_limit(none); });
  r.register_action("teleport", Vec<Hotkey>(), [](ActionContext& c) {
    return c.shared.player.teleport(WorldPosition{100, 200, 30}, c.now_ms);
  });
  r.register_action("seat", Vec<Hotkey>(), [](ActionContext& c) { return c.shared.player.seat_in_nearest_vehicle(); });
  r.register_action("draw", Vec<Hotkey>(), [](ActionContext& c) { return c.shared.player.draw_weapon("weapon_pistol"); });
  r.register_action("draw_rpg", Vec<Hotkey>(), [](ActionContext& c) { return c.shared.player.draw_weapon("weapon_rpg"); });
  r.register_action("outfit", Vec<Hotkey>(),
                    [](ActionContext& c) { return c.shared.player.request_outfit("outfit_beach", c.now_ms); });
}

// [SECTION] Game and entity events
String values_text(const Vec<BusValue>& values) {
  String out;
  for (usize i = 0; i < values.size(); ++i) {
    if (i) out.append(", ");
    out.append(values[i].tag == BusValueTag::Int ? i64_text(values[i].integer).view() : Str("?"));
  }
  return out;
}

Status log_game_event(HookContext&, const GameEvent& e) {
  log_line(cat("testmod: game event ", e.name, " (", values_text(e.values), ") from ",
               e.sender.empty() ? Str("the game") : e.sender));
  return Status::ok();
}

Status fail_for_dead_weapon(HookContext&, const GameEvent& e) {
  if (e.values.size() == 2 && e.values[1].integer == 0xDEAD) return Error::failed("on purpose");
  return Status::ok();
}

Status post_waved(ActionContext& c) {
  Vec<BusValue> values;
  values.push(BusValue::of_int(7));
  return c.shared.post_game_event("waved", values);
}

Status log_created(HookContext&, const EntityEvent& e) {
  log_line(cat("testmod: entity created ", u64_text(e.pool), " ", i64_text(e.handle)));
  return Status::ok();
}

Status log_removed(HookContext&, const EntityEvent& e) {
  log_line(cat("testmod: entity removed ", u64_text(e.pool), " ", i64_text(e.handle)));
  return Status::ok();
}

Status entity_fails(HookContext&, const EntityEvent&) { return Error::failed("on purpose"); }

void declare_events(Registrar& registrar) {
  if (registrar.setting_bool("game_events", false)) {
    registrar.on_game_event("*", log_game_event);
    registrar.on_game_event("weapon_changed", fail_for_dead_weapon);
    registrar.register_action("post_event", Vec<Hotkey>(), post_waved);
  }
  if (registrar.setting_bool("entity_events", false)) {
    for (u32 pool = 0; pool < 4; ++pool) {
      registrar.on_entity_created(pool, log_created);
      registrar.on_entity_removed(pool, log_removed);
    }
    registrar.on_entity_created(4, entity_fails);
    registrar.on_entity_removed(4, entity_fails);
  }
}

class ShowPicture final : public Action {
 public:
  Status run(ActionContext& context) override {
    ImagePicture picture;
    picture.columns = 2;
    picture.rows = 2;
    const u8 first[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    for (usize i = 0; i < sizeof first; ++i) picture.rgb.push(first[(i + 6 * (runs_ % 2)) % sizeof first]);
    ++runs_;
    return context.shared.images.show(1, ImagePlace{800, 100, 200, 200}, picture);
  }

 private:
  u32 runs_ = 0;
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
  registrar.publish(BusExportKind(6), "testmod_note", note);  // a kind of its own

  Opt<String> greeting = registrar.setting("greeting");
  if (greeting) log_line(cat("testmod: greeting ", *greeting));
  registrar.register_action("ping", key(KEY_F9), alloc_object<Ping>());
  registrar.register_action("stream", key(KEY_F10), alloc_object<Stream>());
  registrar.register_action("fail", Vec<Hotkey>(), alloc_object<Fail>());
  registrar.register_action("bump", key(KEY_F11), alloc_object<Bump>());
  Opt<String> pictures = registrar.setting("pictures");
  if (pictures && *pictures == "true") {
    registrar.register_action("show_picture", Vec<Hotkey>(), alloc_object<ShowPicture>());
    registrar.register_action("hide_picture", Vec<Hotkey>(), [](ActionContext& c) {
      c.shared.images.hide(1);
      return Status::ok();
    });
  }
  Opt<String> heartbeat = registrar.setting("heartbeat");
  g_heartbeat = heartbeat && *heartbeat == "true";
  Opt<String> tab_row = registrar.setting("tab_row");
  g_tab_row = tab_row && *tab_row == "true";
  Opt<String> speech = registrar.setting("speech");
  if (speech && *speech == "true") {
    Opt<String> ped_text = registrar.setting("speech_ped");
    Opt<u64> ped = ped_text ? parse_digits(*ped_text, 0x7FFFFFFF) : Opt<u64>(u64(0x260003));
    i32 handle = ped ? i32(*ped) : 0;
    Opt<String> said = registrar.setting("speech_text");
    Opt<String> ambient = registrar.setting("speech_ambient_text");
    registrar.register_action("say_ambient", Vec<Hotkey>(),
                              alloc_object<Say>(SpeakerKind::Ambient, 0, "ambient line", ambient));
    registrar.register_action("say_player", Vec<Hotkey>(),
                              alloc_object<Say>(SpeakerKind::Player, 0, "the player speaks", said));
    registrar.register_action("say_ped", Vec<Hotkey>(), alloc_object<Say>(SpeakerKind::Ped, handle, "a ped speaks", said));
  }
  Opt<String> extra = registrar.setting("register_extra");
  if (extra && *extra == "true") {
    registrar.register_action("Bad-Name", Vec<Hotkey>(), alloc_object<Ping>());
    registrar.register_action("ping", Vec<Hotkey>(), alloc_object<Ping>());
  }
  Opt<String> prompts = registrar.setting("prompts");
  g_prompts = prompts && *prompts == "true";
  if (g_prompts) {
    Opt<String> initial = registrar.setting("prompt_text");
    registrar.register_action("ask", Vec<Hotkey>(),
                              new (mem_alloc(sizeof(Ask))) Ask(initial ? *initial : String()));
  }
  Opt<String> utilities = registrar.setting("utilities");
  if (utilities && *utilities == "true") declare_utilities(registrar);
  // Each copy turns invincibility and a weapon-slot limit on once the player is there.
  Opt<String> at_start = registrar.setting("utilities_at_start");
  if (at_start && *at_start == "true")
    registrar.on_start([](HookContext& c) {
      if (Status on = c.shared.player.set_invincible(true); !on) return on;
      return c.shared.player.set_weapon_slot_limit(Opt<u32>(2u));
    });
  declare_events(registrar);
  registrar.add_menu(alloc_object<TestMenu>());
  registrar.on_start(alloc_object<OnStart>());
  Opt<String> unload_fails = registrar.setting("unload_fails");
  if (unload_fails && *unload_fails == "true") registrar.on_unload(alloc_object<FailingUnload>());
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
