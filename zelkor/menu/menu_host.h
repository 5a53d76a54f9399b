// MenuHost: one registered menu of a mod, with the callbacks the mod gives it
// and everything the framework keeps for it between frames. The framework
// keeps its hosts in registration order (Menus, zelkor/menu/menus.h); the
// index in that list names the host's movie.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor/menu/menu_input.h"
#include "zelkor/menu/menu_key.h"
#include "zelkor/menu/menu_pages.h"

namespace zelkor {

struct MenuMovie;  // the drawing's per-host state (menu rendering)

// The first page of `pages` (the root page), or an error without pages.
Result<MenuPage> build_root_page(const MenuPages& pages, MenuContext& context);

// A mod's side of one menu. Errors are logged by the framework ("menu: can't
// open: {message}" for open, "menu: {message}" for on_event and the rows'
// handlers).
// Every virtual is defined here: the framework is built without RTTI, and a
// mod's test build with it must not need the class's type data from us.
class MenuCallbacks {
 public:
  virtual ~MenuCallbacks() = default;
  // The root page: by default the first page of `pages`.
  virtual Result<MenuPage> open(MenuContext& context) { return build_root_page(pages, context); }
  // One event of a key that no row's handler took; the stack may be changed
  // (push, refresh_top, clear). By default nothing happens.
  virtual Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) {
    return Status::ok();
  }
  virtual void on_closed(MenuContext& context) {}
  // Every frame while the menu is open.
  virtual void on_frame(MenuContext& context, MenuStack& stack) {}

  // The menu's pages by id (zelkor/menu/menu_pages.h): the framework builds
  // them again after each handled event and when one is the top page again.
  MenuPages pages;
};

// A menu with no class of its own: its pages (their rows carry their
// handlers) and, for the events no row's handler takes, callbacks that may
// stay empty.
struct MenuDefinition {
  MenuPages pages;
  Callback<Status(MenuContext&, const MenuEvent&, MenuStack&)> on_event;
  Callback<void(MenuContext&)> on_closed;
  Callback<void(MenuContext&, MenuStack&)> on_frame;  // every frame while open
};

// The callbacks of such a menu, for Registrar::add_menu and tests.
MenuCallbacks* make_menu(const MenuDefinition& definition);

// The pending text prompt of a host: while one is, it gets the host's events
// instead of the mod.
class MenuPrompt {
 public:
  virtual ~MenuPrompt() = default;
  virtual void on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) = 0;
  // The runtime's cancel request: the stack is cleared, the answer is nothing.
  virtual void cancel(MenuContext& context, MenuStack& stack) = 0;
  // Gives the answer once it is known (or the page closed); true when done.
  virtual bool settle(MenuContext& context, MenuStack& stack) = 0;
  // A prompt that answers with a hotkey reads the keyboard itself: the menu
  // keys are not collected while it is pending, and the first key pressed
  // that is not a modifier comes here, with the modifiers held (a
  // controller's B comes as Escape).
  virtual bool reads_hotkeys() const { return false; }
  virtual void on_hotkey(MenuContext& context, Hotkey hotkey, MenuStack& stack) {}
  // The keyboard also types \ : and % into the prompt's line.
  virtual bool path_keys() const { return false; }
};

struct MenuHost {
  MenuCallbacks* callbacks = nullptr;  // owned; null for a bare host
  u32 index = 0;                       // place in the host list
  String open_action;                  // "menu", "menu_2", ...
  Vec<Hotkey> open_bindings;           // the hotkeys bound to the opening action
  MenuStack stack;                     // empty: the menu is closed
  Vec<u32> key_queue;                  // menu keys collected this frame
  MenuInput input{};                   // edge detection, repeats, opening marks
  MenuPrompt* prompt = nullptr;        // owned; the pending text prompt
  Opt<Hotkey> pressed_hotkey;          // this frame's, for a prompt that reads hotkeys
  u64 controls_blocked_until = 0;      // ms; the game's controls stay blocked until then
  MenuMovie* movie = nullptr;          // owned by the drawing; null until it loads one
  bool cannot_be_shown = false;        // the movie failed: never opens again
  bool not_ready_to_tell = false;      // closed as the game is not up yet: the menus tell the player
  bool was_open = false;               // open at the end of the last frame step

  MenuHost() = default;
  MenuHost(const MenuHost&) = delete;
  MenuHost& operator=(const MenuHost&) = delete;
  ~MenuHost();

  bool is_open() const { return !stack.empty(); }
};

// One key as the menu step applies it to the host's page stack:
// the navigation of apply_key; its event, if any, to the pending text prompt,
// else to the chosen row's handler, else to on_event (a failure is logged as
// "menu: {message}"); then the top page built again by its builder, after an
// event the mod handled without pushing a page and whenever a page became
// the top page again. Tests of a mod's menu drive it with this, as the
// player would.
void menu_host_key(MenuHost& host, MenuContext& context, MenuKey key);

// The drawing found that the host's menu cannot be shown: it closes now and
// never opens again in this mapping of the library.
void mark_cannot_be_shown(MenuHost& host);

// The drawing found the game not up yet for the host's movie: the menu
// closes now, the player is told, and the next opening tries again.
void mark_not_ready(MenuHost& host);

}  // namespace zelkor
