// The one reader of unsigned integers: every settings, store and feed number
// is read by it, so all of them agree on digits, bases and overflow.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

// The whole of `text` as digits in `base` (10, or 16 with a-f in either
// case), at least one, with a value no larger than `max`; none otherwise (a
// sign, a space or any other character included). A `separator` other than 0
// may stand anywhere among the digits and is skipped.
Opt<u64> parse_digits(Str text, u64 max = U64_MAX, u32 base = 10, char separator = 0);

}  // namespace zelkor
