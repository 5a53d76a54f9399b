// On-screen notice: texts shown in the game's own notice box. The game owns
// the box; the library hands it a text and asks for its removal.
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

constexpr usize NOTICE_TEXT_MAX = 250;  // bytes handed to the game, without the NUL

// Shows `text` (cut to 250 bytes, NULs dropped). False while the game has no
// notice box (early in loading): nothing is shown then.
bool notice_show(Str text);
// The timed form, for `ms` milliseconds.
bool notice_show_for(Str text, u64 ms);
// Removes the notice, timed or not; nothing without a notice box.
void notice_clear();

// The text as the game gets it: at most 250 non-NUL bytes, then a NUL.
// Returns the length without the NUL. Exposed for tests.
usize notice_game_text(Str text, char (&out)[NOTICE_TEXT_MAX + 1]);

}  // namespace zelkor
