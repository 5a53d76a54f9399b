// Holding the game's own controls back while a menu is up, and giving them
// back at once when the library unloads.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

// Once per load the two control routines of the game profile are checked by
// their first bytes; while both match, the local player's controls object is
// disabled for 120 frames. Then, always, every control action of the profile
// goes through DISABLE_CONTROL_ACTION (0, action, 1).
void block_game_controls();

// Whether the game still holds the player's controls object back
// `frames_since_block` frames after the last block_game_controls.
bool game_controls_still_held(u64 frames_since_block);

// At unload: when a block reached the player's controls object, it is
// disabled for 0 frames, so the game has its controls back at once instead
// of after the frames of the last block.
void give_back_game_controls();

}  // namespace zelkor
