// Exact decimal text of floats without a C runtime: 32-bit floats both ways
// (a file that keeps numbers as fixed-point text, as feed.json keeps
// positions, reads them back to the nearest float), and the one reader of
// 64-bit numbers.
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

// The same token as the nearest 64-bit float (ties to even).
Opt<f64> parse_f64(Str token);

// A settings file's number: as parse_f64, and a leading "+" and a number
// that starts at its point (".5", "-.5") are read too.
Opt<f64> parse_setting_number(Str text);

}  // namespace zelkor
