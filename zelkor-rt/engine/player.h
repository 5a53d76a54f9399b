// The player's character and the game clock as the feed reads them from the
// game: the local player's ped (model, position, facing) at the places of the
// game profile, and the clock natives.
#pragma once

#include "src/feed/feed_env.h"

namespace zelkor {

// Every pointer is checked before it is followed and the ped's bytes must be
// readable; what cannot be read is left out of the reading.
PlayerReading read_player_from_game();

// GET_CLOCK_HOURS and GET_CLOCK_MINUTES; 0 without a game image.
i32 game_clock_hours();
i32 game_clock_minutes();

}  // namespace zelkor
