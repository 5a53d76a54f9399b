/*
 * Reads text digit by digit into a bounded unsigned value.
 */
#include "zelkor-rt/base/number.h"

namespace zelkor {

Opt<u64> parse_digits(Str text, u64 max, u32 base, char separator) {
  u64 value = 0;
  bool any = false;
  for (char c : text) {
    if (separator != 0 && c == separator) continue;
    u64 digit;
    if (is_ascii_digit(c)) digit = u64(c - '0');
    else if (base == 16 && ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f')
      digit = u64(ascii_lower(c) - 'a' + 10);
    else return none;
    // Tested before multiplying, so nothing wraps: with max 255 in base 10, 25 accepts 5 (250 / 10
    // = 25) but not 6 (249 / 10 = 24).
    if (digit > max || value > (max - digit) / base) return none;
    value = value * base + digit;
    any = true;
  }
  if (!any) return none;
  return Opt<u64>(value);
}

}  // namespace zelkor
