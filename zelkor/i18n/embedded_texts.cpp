#include "zelkor/i18n/embedded_texts.h"

namespace zelkor {

namespace {
// The build writes the list from assets/lang (cmake/embed_texts.cmake).
#include "zelkor/i18n/embedded_texts.inc"
}  // namespace

const EmbeddedText* embedded_texts() { return EMBEDDED_TEXTS; }
usize embedded_text_count() { return sizeof(EMBEDDED_TEXTS) / sizeof(EMBEDDED_TEXTS[0]); }

Opt<Str> embedded_text_of(LanguageId id) {
  Str code = language(id).code;
  for (const EmbeddedText& text : EMBEDDED_TEXTS)
    if (code == Str(text.code)) return text.text();
  return none;
}

}  // namespace zelkor
