// Holding the game's own controls back for one frame while a menu is up.
#pragma once

namespace zelkor {

// Once per game run the two control routines of the game profile are checked
// by their first bytes; while both match, the local player's controls object
// is disabled for 120 frames. Then, always, every control action of the
// profile goes through DISABLE_CONTROL_ACTION (0, action, 1).
void block_game_controls();

// At unload: when a block reached the player's controls object, it is
// disabled for 0 frames, so the game has its controls back at once instead
// of after the frames of the last block.
void give_back_game_controls();

}  // namespace zelkor
