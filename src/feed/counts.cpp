/*
 * Joins the decimal number, a space and the word count_word picks, appending to the caller's
 * string or a new one.
 */
#include "src/feed/counts.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

void append_count(String& out, u64 n, Str one, Str many) {
  append_u64(out, n);
  out.push(' ');
  out.append(count_word(n, one, many));
}

String count_text(u64 n, Str one, Str many) {
  String out;
  append_count(out, n, one, many);
  return out;
}

}  // namespace zelkor
