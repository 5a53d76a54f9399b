// MenuHost: one registered menu of a mod, with the callbacks the mod gives it
// and everything the framework keeps for it between frames. The framework
// keeps its hosts in registration order (Menus, zelkor/menu/menus.h); the
// index in that list names the host's movie.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor/menu/menu_input.h"
#include "zelkor/menu/menu_key.h"

namespace zelkor {

struct Shared;
struct MenuMovie;  // the drawing's per-host state (menu rendering)

// Given to every callback: the runtime's shared state and the time now.
struct MenuContext {
  Shared& shared;
  u64 now_ms;
};

// A mod's side of one menu. Errors are logged by the framework ("menu: can't
// open: {message}" for open, "menu: {message}" for on_event).
class MenuCallbacks {
 public:
  virtual ~MenuCallbacks() = default;
  // The root page.
  virtual Result<MenuPage> open(MenuContext& context) = 0;
  // One event of a key; the stack may be changed (push, refresh_top, clear).
  virtual Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) = 0;
  virtual void on_closed(MenuContext& context) {}
  // Every frame while the menu is open.
  virtual void on_frame(MenuContext& context, MenuStack& stack) {}
};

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

// The drawing found that the host's menu cannot be shown: it closes now and
// never opens again in this mapping of the library.
void mark_cannot_be_shown(MenuHost& host);

// The drawing found the game not up yet for the host's movie: the menu
// closes now, the player is told, and the next opening tries again.
void mark_not_ready(MenuHost& host);

}  // namespace zelkor
