// The format of the translation files (assets/lang/*.txt): UTF-8 lines of
// `key = "value"`, grouped by `[section]` lines, with `#` comments.
//
//   [menu]
//   search = "Search:"         the key menu.search
//   note = 'taken as written'  single quotes: no escapes
//
// Double-quoted values know the escapes \" \\ \n \t \uXXXX \UXXXXXXXX; a
// backslash before any other character stays, with that character. A value
// without quotes, an unterminated one or an escape that is no character
// (a surrogate, beyond U+10FFFF, NUL, too few hex digits) makes the line fail,
// and a failing line is as if it were not there.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

struct TranslationEntry {
  u32 line = 0;         // counting from 1
  String key;           // with its section: "menu.search"; empty when the line has no `=`
  Opt<String> value;    // escapes resolved; none when the line fails
  Str problem;          // why it failed (one of the reader's fixed texts), else empty
};

// Reads one text entry by entry; comment, blank and section lines are
// stepped over.
class TranslationReader {
 public:
  explicit TranslationReader(Str text) : rest_(text) {}

  // The next `key = value` line or failing line; false at the end.
  bool next(TranslationEntry& entry);

 private:
  Str rest_;
  String section_;
  u32 line_ = 0;
};

// The value of the first good line whose key is `key`.
Opt<String> find_translation(Str text, Str key);

}  // namespace zelkor
