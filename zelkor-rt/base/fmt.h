// Number formatting into Strings (there is no C runtime printf).
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

void append_u64(String& out, u64 value);
void append_i64(String& out, i64 value);
// Lower-case hexadecimal, zero-padded to at least `digits` digits.
void append_hex(String& out, u64 value, u32 digits = 1);
// Decimal, zero-padded to at least `digits` digits.
void append_u64_padded(String& out, u64 value, u32 digits, char pad = '0');
// Appends `text` right-aligned (pad on the left) or left-aligned in `width`.
void append_right(String& out, Str text, usize width);
void append_left(String& out, Str text, usize width);

// `pattern` with every `placeholder` ("{what}") replaced by `value`.
String fill_placeholder(Str pattern, Str placeholder, Str value);

String u64_text(u64 value);
String i64_text(i64 value);

}  // namespace zelkor
