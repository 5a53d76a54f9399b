// The mod's log prefix, declared once: every line the mod logs starts with
// "photo-screenshot" (after the framework's "zelkor: ") and goes through
// MOD_LOG (zelkor/mod_log.h).
#pragma once

#include "zelkor/mod_log.h"

namespace zelkor {

constexpr ModLog MOD_LOG{"photo-screenshot"};

}  // namespace zelkor
