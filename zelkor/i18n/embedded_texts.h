// The translation texts built into the library: every assets/lang/*.txt as
// constant bytes, named by its language code.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/lang/framework_languages.h"

namespace zelkor {

struct EmbeddedText {
  const char* code;  // the file's stem: "de", "pt-BR"
  const u8* bytes;   // the file as it is, UTF-8
  usize size;

  Str text() const { return Str(reinterpret_cast<const char*>(bytes), size); }
};

// Every embedded text, in file-name order.
const EmbeddedText* embedded_texts();
usize embedded_text_count();

// The text of a language, when one is embedded.
Opt<Str> embedded_text_of(LanguageId id);

}  // namespace zelkor
