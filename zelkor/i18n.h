// The framework's own player-facing texts, looked up by key in the effective
// language, and the framework language they follow.
//
//   zelkor-rt/lang/languages       the language table and the choice from a setting
//   zelkor-rt/lang/translation_text the text format
//   zelkor/i18n/embedded_texts     the texts built into the library (assets/lang)
//   zelkor/i18n/game_language      switching the game's own language
//
// The language is set once, by the start-up, on the thread that runs it;
// every lookup after that only reads.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/lang/languages.h"

namespace zelkor {

// The key's text in the effective language; else the English text; else the
// key itself. Placeholders such as {what} come back as written; the caller
// fills them. The text stays valid while the library is loaded.
Str tr(Str key);

// Chooses the framework language from the value of `zelkor.language` (none:
// not set) and logs "language: {name} ({code}), menus in {menu language}"
// when it is not English.
void start_framework_language(Opt<Str> setting);

LanguageId framework_language();
// The framework language when it has menu fonts and texts, else English.
LanguageId effective_language();

// Back to English with no texts read (tests: a fresh load).
void reset_translations_for_tests();
// Frees the tables read so far (a later lookup reads its table again): at
// unload, since the host's allocator outlives the mapping of the library.
void release_translations();
// Reads `text` in place of the embedded text of `id` until the next reset
// (tests of lines an embedded text does not have).
void use_translation_text_for_tests(LanguageId id, Str text);

}  // namespace zelkor
