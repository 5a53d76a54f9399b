// UTF-8 checks and UTF-8 <-> UTF-16 conversion for Windows calls.
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

using WString = Vec<u16>;  // UTF-16 units; callers add the terminating NUL

bool utf8_valid(Str text);
// Decodes with every invalid sequence replaced by U+FFFD.
String utf8_lossy(Str bytes);
// Appends the UTF-16 form of `text` (no NUL). Invalid input bytes become U+FFFD.
void append_utf16(WString& out, Str text);
// UTF-16 (with or without a NUL terminator; stops at the first NUL) to UTF-8;
// a lone surrogate becomes `replacement` (U+FFFD unless the caller asks for
// another, such as '?').
String utf16_to_utf8(const u16* units, usize count, u32 replacement = 0xFFFD);
// The UTF-16 form of `text` followed by one NUL.
WString to_wide_z(Str text);
// Appends the UTF-8 encoding of one code point.
void append_code_point(String& out, u32 cp);

}  // namespace zelkor
