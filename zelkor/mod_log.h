// A mod's lines in the log. The framework's log (zelkor-rt/log.h) starts every
// line with "zelkor: "; a mod's own lines then carry the mod's prefix, so a
// reader sees which mod wrote them. A mod declares its prefix once, as a
// constant, and writes every line through it:
//
//   constexpr ModLog HELLO_LOG{"hello"};
//   HELLO_LOG.line("started, ", count, " greeting(s) so far");  // "zelkor: hello: started, ..."
//
// text() builds the same line without logging it, for code that hands its
// lines on (a seam's log function) or adds to them before logging.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/log.h"

namespace zelkor {

struct ModLog {
  const char* prefix;  // "hello": lines read "hello: {text}"

  // "{prefix}: " followed by the parts.
  template <typename... Parts>
  String text(Parts... parts) const {
    return cat(prefix, ": ", parts...);
  }
  // Logs text(parts...).
  template <typename... Parts>
  void line(Parts... parts) const {
    log_line(text(parts...));
  }
};

}  // namespace zelkor
