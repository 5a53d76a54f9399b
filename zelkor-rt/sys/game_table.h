// The game table the host may hand over through ZELKOR_GAME_TABLE (layout in
// sys/link.h): the one accepted for this load, which the resolver reads the
// game's import cells through.
#pragma once

#include "zelkor-rt/sys/link.h"

namespace zelkor {

// Reads ZELKOR_GAME_TABLE; a table with the right magic and version 1 becomes
// the accepted one, anything else leaves the previous one in place.
void refresh_game_table();
const GameTable* accepted_game_table();

}  // namespace zelkor
