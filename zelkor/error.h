// The player-facing text of an Error: its kind's translation with the detail
// filled in. The type itself is in the lowest layer (zelkor-rt/base/error.h).
#pragma once

#include "zelkor-rt/base/error.h"

namespace zelkor {

// "Failed: x" in English menus.
String localized_text(const Error& error);

}  // namespace zelkor
