// The clean frame: the game's depth of field, its vignette or both taken
// away through timecycle modifiers of our own file, set again every five
// seconds while it is on (the game sets modifiers of its own for weather and
// interiors), and given back to the game when it is turned off or the
// library unloads. While the older No DoF & Vignette mod is installed every
// entry point here does nothing.
#pragma once

#include "src/state/mod_state.h"
#include "zelkor/shared.h"

namespace zelkor {

constexpr u64 CLEAN_FRAME_REAPPLY_MS = 5000;

// Makes the game follow the settings: with the clean frame off (or the old
// mod installed) the re-apply task stops and the modifier is cleared; on,
// the file is registered (once per load), the mode's modifier set at full
// strength and the re-apply task started. Errors are logged once per call
// as "photo-screenshot: clean frame: {error}" and leave the setting as it
// is. `self` is the reference `state` was borrowed through (the task keeps
// one).
void apply_clean_frame(ModState& state, const ModStateRef& self, Shared& shared, u64 now_ms);

// The clean_frame action: flips the setting, saves the settings, applies
// and shows "Clean frame on: {label}" or "Clean frame off: game default".
void toggle_clean_frame(ModState& state, const ModStateRef& self, Shared& shared, u64 now_ms);

// At unload: the task cancelled, the modifier cleared and the file handed
// back to the game.
void release_clean_frame(ModState& state, Shared& shared);

}  // namespace zelkor
