// The mod's menu: the callbacks of its one menu host, with every page
// registered by its id (src/menu/mod_pages.h) and each chosen row sent to the
// table of rows by what it is (src/menu/mod_rows.h).
//
// Only Activated and Toggled events do anything. The framework builds the
// page on top again after each of them and when a page is the top page
// again, so the selection stays; new pages are pushed. The menu plays the
// confirmation and error sounds itself, whatever the shutter-sound setting
// says.
#pragma once

#include "src/feed/feed_seams.h"
#include "src/state/mod_state.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/shared.h"

namespace zelkor {

// What the pages reach beyond the mod's state. The feed's seams also carry
// the menu's sounds and notices. default_mod_menu_seams() is the game's
// world; tests hand in a recording one (its `context` is passed first to
// each of the other functions).
struct ModMenuSeams {
  void* context;
  FeedSeams feed;
  // Writes the mod's settings file; `exact` (may be null) holds keys to
  // write as given (saved_mod_settings).
  void (*save_settings)(void* context, const ModSettings& settings, const Config* exact);
  // Creates every missing folder of the (expanded) path; true when it exists.
  bool (*create_folders)(void* context, Str path);
  // The action's hotkeys from now on (binding text that parses).
  void (*bind_action)(void* context, Shared& shared, u32 action, Str binding_text);
  // The screenshot action's work (file, sound, notice; the old mod's message).
  void (*take_screenshot)(void* context, ModState& state);
  // Makes the game follow the clean-frame settings now.
  void (*apply_clean_frame)(void* context, ModState& state, const ModStateRef& self,
                            Shared& shared, u64 now_ms);
};
ModMenuSeams default_mod_menu_seams();

// One event of the mod's pages, with the state borrowed by the caller: the
// chosen row's work by its id (other events do nothing).
struct ModMenuCall {
  ModState& state;
  const ModStateRef& self;  // the reference `state` was borrowed through
  const ModMenuSeams& seams;
  Shared& shared;
  u64 now_ms;
};
void mod_menu_event(ModMenuCall& call, const MenuEvent& event, MenuStack& stack);

// The menu's callbacks over the state: its pages by id (it opens with the
// main page), on_event runs mod_menu_event, on_frame and on_closed show and
// take away the picture beside the menu (src/menu/menu_pictures.h). They
// keep a copy of `seams`.
MenuCallbacks* make_mod_menu(ModStateRef state, const ModMenuSeams& seams);
// The same over the game's world (default_mod_menu_seams()).
MenuCallbacks* make_mod_menu(ModStateRef state);

}  // namespace zelkor
