// The mod's menu: the callbacks of its one menu host and what selecting each
// row of its pages does (the pages themselves: src/menu/mod_pages.h).
//
// Only Activated and Toggled events do anything. After a change to what the
// current page shows, the page is built anew and put in place with
// refresh_top, so the selection stays; new pages are pushed. The menu plays
// the confirmation and error sounds itself, whatever the shutter-sound
// setting says.
#pragma once

#include "src/feed/feed_env.h"
#include "src/lib/mod_state.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/shared.h"

namespace zelkor {

// What the pages reach beyond the mod's state. The feed's environment also
// carries the menu's sounds and notices. The game's world is made by
// make_mod_menu; tests hand in a recording one.
class ModMenuWorld {
 public:
  virtual ~ModMenuWorld() = default;
  virtual FeedEnv& feed_env() = 0;
  // Writes the mod's settings file.
  virtual void save_settings(const ModSettings& settings) = 0;
  // The screenshot action's work (file, sound, notice; the old mod's message).
  virtual void take_screenshot(ModState& state) = 0;
  // Makes the game follow the clean-frame settings now.
  virtual void apply_clean_frame(ModState& state, const ModStateRef& self, Shared& shared,
                                 u64 now_ms) = 0;
};

// One event of the mod's pages, with the state borrowed by the caller.
struct ModMenuCall {
  ModState& state;
  const ModStateRef& self;  // the reference `state` was borrowed through
  ModMenuWorld& world;
  Shared& shared;
  u64 now_ms;
};
void mod_menu_event(ModMenuCall& call, const MenuEvent& event, MenuStack& stack);

// The four feed options to the store, in the order the launcher reads them,
// then the confirmation sound.
void store_feed_options(const FeedOptions& options, Shared& shared, FeedEnv& env);

// The menu's callbacks over the state: open builds the main page, on_event
// runs mod_menu_event, on_closed and on_frame do nothing. Takes `world`
// (freed with the callbacks).
MenuCallbacks* make_mod_menu(ModStateRef state, ModMenuWorld* world);
// The same over the game's world.
MenuCallbacks* make_mod_menu(ModStateRef state);

}  // namespace zelkor
