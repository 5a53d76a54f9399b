// The framework's own player-facing texts, looked up by key in the effective
// language, and the framework language they follow.
//
// Which texts are translated: the framework's (its menu rows and hints, the
// text prompt, the controller picker, error texts) come from its tables, one
// translation file per language (assets/lang/*.txt, looked up here by key).
// A mod's own texts (this mod's pages, notices and settings in src/) are
// English sentences by design, written where they are used; they are not
// looked up.
//
// The upper layer's translation code is in this folder:
//   translations           this lookup (`tr`) and the framework language
//   embedded_texts         the translation files built into the library
//   game_language_switch   switching the game's own language
// and below it, in zelkor-rt/lang/, the framework's language table
// (framework_languages), the files' format (translation_format) and the
// game's language table (game_language_table).
//
// The language is set once, by the start-up, on the thread that runs it;
// every lookup after that only reads.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/lang/framework_languages.h"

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

// Frees the tables read so far (a later lookup reads its table again): at
// unload, since the host's allocator outlives the mapping of the library.
void release_translations();

// Where each language's translation text comes from: by default the files
// built into the library (embedded_texts.h); tests put texts of their own in
// place. A table already read is kept until release_translations().
struct TranslationSeams {
  Opt<Str> (*text_of)(LanguageId id);  // none: the language has no text
};
TranslationSeams default_translation_seams();
// The seams of this load; a fresh load starts with the defaults.
TranslationSeams& translation_seams();

}  // namespace zelkor
