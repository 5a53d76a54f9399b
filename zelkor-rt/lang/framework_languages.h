// The framework's own languages (what `zelkor.language` chooses among; the
// game's languages are another table, game_language_table.h): one fixed
// table whose row index is the language's number, and the choice of a
// language from a setting such as "de", "pt_PT.UTF-8" or "zh-Hant-TW".
//
// The lower layer's translation code is in this folder:
//   framework_languages   this table and the choice from a setting
//   translation_format    the text format of the translation files
//   game_language_table   the game's own language table and settings, in game memory
// The lookup of the framework's texts is the upper layer's (zelkor/i18n/).
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

struct Language {
  const char* code;          // "pt-BR": what `zelkor.language` names
  const char* english_name;  // "Portuguese (Brazil)": what the log prints
  const char* native_name;   // "Português (Brasil)"
  bool menu_font;            // the menu movie's fonts can show it; it has a translation text
  u8 plural_class;           // 0 no plural forms, 1 one/other, 2 French-like, 3 Russian-like, 4 Polish,
                             // 5 Czech, 6 Romanian, 7 Arabic, 8 Hebrew
  bool right_to_left;        // Arabic and Hebrew
};

using LanguageId = u32;  // row of LANGUAGES
constexpr LanguageId ENGLISH = 0;
constexpr u32 LANGUAGE_COUNT = 29;

constexpr Language LANGUAGES[LANGUAGE_COUNT] = {
    {"en", "English", "English", true, 1, false},
    {"es", "Spanish", "Español", true, 1, false},
    {"pt-BR", "Portuguese (Brazil)", "Português (Brasil)", true, 2, false},
    {"fr", "French", "Français", true, 2, false},
    {"de", "German", "Deutsch", true, 1, false},
    {"it", "Italian", "Italiano", true, 1, false},
    {"ru", "Russian", "Русский", true, 3, false},
    {"pl", "Polish", "Polski", true, 4, false},
    {"tr", "Turkish", "Türkçe", true, 1, false},
    {"uk", "Ukrainian", "Українська", true, 3, false},
    {"nl", "Dutch", "Nederlands", true, 1, false},
    {"cs", "Czech", "Čeština", true, 5, false},
    {"sv", "Swedish", "Svenska", true, 1, false},
    {"da", "Danish", "Dansk", true, 1, false},
    {"nb", "Norwegian", "Norsk bokmål", true, 1, false},
    {"fi", "Finnish", "Suomi", true, 1, false},
    {"ro", "Romanian", "Română", true, 6, false},
    {"hu", "Hungarian", "Magyar", true, 1, false},
    {"el", "Greek", "Ελληνικά", true, 1, false},
    {"id", "Indonesian", "Bahasa Indonesia", true, 0, false},
    {"vi", "Vietnamese", "Tiếng Việt", true, 0, false},
    {"ja", "Japanese", "日本語", false, 0, false},
    {"ko", "Korean", "한국어", false, 0, false},
    {"zh-CN", "Chinese (Simplified)", "简体中文", false, 0, false},
    {"zh-TW", "Chinese (Traditional)", "繁體中文", false, 0, false},
    {"th", "Thai", "ไทย", false, 0, false},
    {"hi", "Hindi", "हिन्दी", false, 2, false},
    {"ar", "Arabic", "العربية", false, 7, true},
    {"he", "Hebrew", "עברית", false, 8, true},
};

constexpr u32 menu_font_language_count() {
  u32 n = 0;
  for (const Language& language : LANGUAGES) n += language.menu_font ? 1 : 0;
  return n;
}
static_assert(menu_font_language_count() == 21, "21 languages have menu fonts and texts");

inline const Language& language(LanguageId id) {
  ZK_CHECK(id < LANGUAGE_COUNT, "language number out of range");
  return LANGUAGES[id];
}

// The row whose code is exactly `code` (case counts: "pt-BR", not "pt-br").
Opt<LanguageId> find_language(Str code);

// The language a `zelkor.language` value names; English when there is none,
// or when the value names no language of the table.
LanguageId language_from_setting(Opt<Str> setting);

// The language framework texts are shown in: `id` when its menu fonts exist,
// otherwise English.
constexpr LanguageId effective_language_of(LanguageId id) {
  return id < LANGUAGE_COUNT && LANGUAGES[id].menu_font ? id : ENGLISH;
}

}  // namespace zelkor
