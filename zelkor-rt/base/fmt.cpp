/*
 * Writes integers as text and builds padded or substituted Strings. Digits come off the low end of
 * the value into a stack buffer and are pushed out in reverse. The signed, unpadded and
 * String-returning forms all end in append_u64_padded.
 */
#include "zelkor-rt/base/fmt.h"

namespace zelkor {

void append_u64(String& out, u64 value) { append_u64_padded(out, value, 1); }

void append_u64_padded(String& out, u64 value, u32 digits, char pad) {
  // The largest u64 has 20 digits, so the value itself fits before any padding.
  char buf[24];
  usize n = 0;
  do {
    buf[n++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n < digits && n < sizeof buf) buf[n++] = pad;
  while (n > 0) out.push(buf[--n]);
}

void append_i64(String& out, i64 value) {
  if (value < 0) {
    out.push('-');
    // Negating as u64 also works for the lowest i64, whose magnitude 9223372036854775808 has no
    // i64 form.
    append_u64(out, u64(0) - u64(value));
  } else {
    append_u64(out, u64(value));
  }
}

void append_hex(String& out, u64 value, u32 digits) {
  char buf[17];
  usize n = 0;
  do {
    buf[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n < digits && n < sizeof buf) buf[n++] = '0';
  while (n > 0) out.push(buf[--n]);
}

void append_right(String& out, Str text, usize width) {
  for (usize i = text.size(); i < width; ++i) out.push(' ');
  out.append(text);
}

void append_left(String& out, Str text, usize width) {
  out.append(text);
  for (usize i = text.size(); i < width; ++i) out.push(' ');
}

String u64_text(u64 value) {
  String s;
  append_u64(s, value);
  return s;
}

String i64_text(i64 value) {
  String s;
  append_i64(s, value);
  return s;
}

String fill_placeholder(Str pattern, Str placeholder, Str value) {
  String out;
  out.reserve(pattern.size() + value.size());
  usize from = 0;
  for (usize at = pattern.find(placeholder); at != NPOS; at = pattern.find(placeholder, from)) {
    out.append(pattern.slice(from, at - from));
    out.append(value);
    // Continues in the pattern behind the placeholder, so a placeholder inside the inserted value
    // is not replaced again.
    from = at + placeholder.size();
  }
  out.append(pattern.slice(from));
  return out;
}

}  // namespace zelkor
