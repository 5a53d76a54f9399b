// Exact decimal text of 32-bit floats, both ways, without a C runtime: a
// file that keeps numbers as fixed-point text (feed.json keeps positions so)
// reads them back to the nearest float.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

// The exact value of `value` rounded to `decimals` (0 to 6) places, ties to
// even, with "-" when the sign bit is set and at least one digit before the
// point: -1234.567 with 2 gives "-1234.57", 1234.5 with 0 gives "1234",
// -0.4 with 0 gives "-0", and -0 gives "-0.00" as the C library prints it. A value that is not finite is written as 0.
void append_fixed(String& out, f32 value, u32 decimals);

// A number token ("-"? digits ("." digits*)? ([eE] [+-]? digits)?) as the
// nearest 32-bit float, ties to even. Absent when the text is not such a
// token or its value is too large for a float; tiny values become 0.
Opt<f32> parse_f32(Str token);

}  // namespace zelkor
