// The mod's four actions: their registration (with the rule that lets a
// hotkey of the mod's own settings file win over the framework's settings)
// and their handlers, each gated on the settings.
#pragma once

#include "src/state/mod_state.h"
#include "zelkor/mod.h"
#include "zelkor/shared.h"

namespace zelkor {

// Registers take_screenshot, snap_photo, record_reel and clean_frame, in
// that order. `mod_config` is the mod's settings file (absent: none found);
// the framework's value of each hotkey comes from the registrar.
void register_mod_actions(Registrar& registrar, const Config* mod_config, const ModStateRef& state);

// What a handler is given: the state it borrowed, the reference it borrowed
// it through (for tasks that keep the state), and the framework's state.
struct ModActionCall {
  ModState& state;
  const ModStateRef& self;
  Shared& shared;
  u64 now_ms;
};

// The handlers behind the actions (also reached from the menu).
void run_take_screenshot(ModActionCall& call);
void run_snap_photo(ModActionCall& call);
void run_record_reel(ModActionCall& call);
void run_clean_frame(ModActionCall& call);

}  // namespace zelkor
