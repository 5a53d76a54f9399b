// Count texts the player reads ("1 post", "2 posts"): the word takes the
// singular for exactly one, the plural for every other number (0 included).
// Pages, notices and the gallery page all count through these.
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

// "{n} {one}" when n is 1, else "{n} {many}".
String count_text(u64 n, Str one, Str many);
void append_count(String& out, u64 n, Str one, Str many);
// The word alone, for texts that set the number apart (the gallery's stats).
inline Str count_word(u64 n, Str one, Str many) { return n == 1 ? one : many; }

}  // namespace zelkor
