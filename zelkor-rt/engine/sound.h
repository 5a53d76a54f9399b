// The game's front-end sounds: its success and error sounds, played through
// the front-end sound player, a guarded profile place (engine/game_profile.h,
// "Profile places (guarded)") checked once per load.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

enum class FrontendSound : u8 { Success, Error };

// Plays the sound; silently nothing when the set or the sound is missing,
// and nothing (with one log line per load) when the sound player does not
// match this game build.
void play_frontend_sound(FrontendSound sound);

}  // namespace zelkor
