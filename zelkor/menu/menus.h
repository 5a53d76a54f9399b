// The menus of one mod: its hosts in registration order and their life from
// frame to frame. The tick's input step hands each frame's keys and pad to
// menus_collect_input, presses of an opening action reach open_menu (through
// the registry's MenuSwitchSeams), and menus_frame runs on the home thread.
//
// Only one host's menu is open at a time. While a menu is open, and for
// MENU_BLOCK_MS after it closed (longer while a key or button that drove it is
// still down), the game's own controls are blocked every frame and the
// keyboard layer's swallow deadline is raised with them.
#pragma once

#include "zelkor-rt/pad/pad.h"
#include "zelkor/input_source.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/registry.h"

namespace zelkor {

constexpr u64 MENU_BLOCK_MS = 350;  // controls stay blocked this long after a menu

// What the menus ask of the game besides input. The defaults reach the
// game's controls and its notice box; tests put fakes in place.
struct MenuSeams {
  void (*block_game_controls)();
  bool (*show_notice)(Str text);
  void (*give_back_game_controls)();  // null: nothing to give back
};
MenuSeams default_menu_seams();

// Drawing (the menu movie): the last step of every host's frame. `context` is
// passed to both functions; a null `draw` draws nothing.
struct MenuDrawerSeams {
  void* context;
  // Shows the host's top page, hides a closed menu; a host whose menu cannot
  // be shown goes through mark_cannot_be_shown, one whose movie waits for the
  // game through mark_not_ready (the host's frame then shows the notice).
  void (*draw)(void* context, MenuHost& host);
  // The library unloads: the host's movie goes.
  void (*release)(void* context, MenuHost& host);
};

class Menus {
 public:
  Menus();
  ~Menus();
  Menus(const Menus&) = delete;
  Menus& operator=(const Menus&) = delete;

  // A new host at the end of the list; takes `callbacks` (null: a bare host).
  MenuHost& add_host(MenuCallbacks* callbacks, Str open_action);
  usize size() const { return hosts_.size(); }
  MenuHost& host(usize index) { return *hosts_[index]; }
  const MenuHost& host(usize index) const { return *hosts_[index]; }
  // The host whose menu is open, or null.
  MenuHost* open_host();

  bool any_open() const;
  void toggle(u32 menu, Shared& shared, u64 now_ms);

  MenuSeams seams = default_menu_seams();
  // The input source an opening reads (the runtime's, not owned); null: the
  // default one.
  const InputSeams* input = nullptr;
  MenuDrawerSeams drawer{};           // no draw function: nothing is drawn
  bool open_first_request = false;    // one frame: open the first host (the picker's pick)
  i64 open_host_request = -1;         // one frame: open this host (the picker's pick of the console)
  bool cancel_prompt_request = false; // one frame: cancel the text prompt
  bool prompt_active = false;         // a text prompt is pending
  u16 picker_chord = 0;               // buttons of the controller picker's chord

  // This frame's input, from menus_collect_input.
  KeySnapshot keys{};
  PadSnapshot pad{};
  u16 pad_buttons = 0;  // merged, with the stick as the D-pad
  u64 frame = 0;        // counts input collections
  u64 blocked_frame = 0;  // the last frame the game's controls were blocked in

 private:
  Vec<MenuHost*> hosts_;
};

// The pad's buttons as a menu reads them: every present source, each stick
// beyond the threshold as its D-pad direction.
u16 menu_buttons_of(const PadSnapshot& pad);

// The tick's input step: this frame's keys and pad; the open menu's keys are
// queued.
void menus_collect_input(Menus& menus, const KeySnapshot& keys, const PadSnapshot& pad,
                         u64 now_ms);

// The keys the menus read in a tick at `now_ms`: every key while a menu is
// open; the navigation keys and the open bindings while a host keeps the
// game's controls blocked after its menu closed; none otherwise (opening
// reads a snapshot of its own).
void menus_add_keys(const Menus& menus, u64 now_ms, KeySet& set);

// Opens the host's menu, or closes it when it is open (the binding toggles).
void open_menu(Menus& menus, u32 index, Shared& shared, u64 now_ms);

// The menus as the registry's dispatch sees them; null `menus` gives none.
MenuSwitchSeams menu_switch_seams(Menus* menus);

// How every menu opens, the mod's and the text prompt's: `page` becomes the
// host's only page, what is held now (every key and controller, read through
// the menus' input source) is no press, and "menu opened; {pad sources}" is
// logged.
void open_host_page(Menus& menus, MenuHost& host, MenuPage&& page, u64 now_ms);

// The menu step of the home thread: the picker's request, then every host's
// frame.
void menus_frame(Menus& menus, Shared& shared, u64 now_ms);

// At unload: a pending text prompt answered with nothing, every open menu
// ended as its own close would (its MenuClosed event, "menu: closed" and
// on_closed at once, since no frame follows), its rows dropped and its movie
// removed; the game's controls given back when a recent frame held them.
void menus_shutdown(Menus& menus, Shared& shared, u64 now_ms);

// The game's controls blocked once in this frame, and the swallow deadline
// raised to `until_ms`.
void block_controls_this_frame(Menus& menus, u64 until_ms);

}  // namespace zelkor
