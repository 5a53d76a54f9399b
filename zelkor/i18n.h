// The framework's own player-facing texts, looked up by key in the effective
// language. Placeholders such as {what} come back as written; the caller
// fills them.
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

// The key's text in the effective language; else the English text; else the
// key itself.
Str tr(Str key);

}  // namespace zelkor
