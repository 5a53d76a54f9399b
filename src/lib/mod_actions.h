// The mod's four actions: their registration (with the rule that lets a
// hotkey of the mod's own settings file win over the framework's settings)
// and their handlers, each gated on the settings.
#pragma once

#include "src/lib/mod_state.h"
#include "zelkor/mod.h"

namespace zelkor {

// Registers take_screenshot, snap_photo, record_reel and clean_frame, in
// that order. `mod_config` is the mod's settings file (absent: none found);
// the framework's value of each hotkey comes from the registrar.
void register_mod_actions(Registrar& registrar, const Config* mod_config, const ModStateRef& state);

// The handlers behind the actions (also reached from the menu).
void run_take_screenshot(ModState& state, u64 now_ms);
void run_snap_photo(ModState& state, u64 now_ms);
void run_record_reel(ModState& state, u64 now_ms);
void run_clean_frame(ModState& state, u64 now_ms);

}  // namespace zelkor
