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
//
// With `mod.register_extra = true` it also registers a name the registry
// refuses and "ping" a second time, so that a test sees both problems. With
// `mod.heartbeat = true` its start hook adds a timer that logs
// "testmod: heartbeat" on every tick of the home thread.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor/menu/menu_key.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/menu/menu_page.h"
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

// [SECTION] The menu
constexpr u32 PAGE_ROOT = 1;
constexpr u32 PAGE_OPTIONS = 2;
constexpr u32 PAGE_FIND = 3;
constexpr const char* FRUITS[] = {"Apple", "Apricot", "Banana", "Cherry", "Grape", "Lemon",
                                  "Lime", "Mango", "Melon", "Orange", "Peach", "Pear", "Plum"};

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
      case 1: log_line("testmod: hello"); break;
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
  registrar.add_menu(alloc_object<TestMenu>());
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
