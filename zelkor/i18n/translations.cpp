// Translation lookup. Each language's text is read once, on its first lookup
// (the start-up reads the effective language and English), into a table of
// its good lines in text order; a lookup takes the first row of its key, so
// the text's "first line wins" holds.
#include "zelkor/i18n/translations.h"

#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/lang/translation_format.h"
#include "zelkor-rt/log.h"
#include "zelkor/i18n/embedded_texts.h"

namespace zelkor {

namespace {

struct TextRow {
  String key;
  String value;
};

struct TextTable {
  Vec<TextRow> rows;
};

ZK_PER_LOAD LanguageId g_language;        // ENGLISH (0) until the start-up chooses
ZK_PER_LOAD TranslationSeams g_seams;     // all null: the defaults, set on first use
ZK_PER_LOAD bool g_tables_of_this_load;  // false: g_tables may hold an earlier load's
// The tables own memory, so they are not per-load statics: a load that finds
// tables it did not read (a fresh load in a native test) frees them before its
// first lookup. A new mapping of the library starts with none.
TextTable* g_tables[LANGUAGE_COUNT] = {};

TextTable* read_table(Str text) {
  TextTable* table = alloc_object<TextTable>();
  TranslationReader reader(text);
  TranslationEntry entry;
  while (reader.next(entry))
    if (entry.value)
      table->rows.push(TextRow{static_cast<String&&>(entry.key), static_cast<String&&>(*entry.value)});
  return table;
}

TextTable& table_of(LanguageId id) {
  if (!g_tables_of_this_load) {
    release_translations();
    g_tables_of_this_load = true;
  }
  if (!g_tables[id]) g_tables[id] = read_table(translation_seams().text_of(id).value_or(Str()));
  return *g_tables[id];
}

Opt<Str> find(const TextTable& table, Str key) {
  for (const TextRow& row : table.rows)
    if (row.key == key) return row.value.view();
  return none;
}

}  // namespace

Str tr(Str key) {
  if (Opt<Str> text = find(table_of(effective_language()), key)) return *text;
  if (Opt<Str> text = find(table_of(ENGLISH), key)) return *text;
  return key;
}

void start_framework_language(Opt<Str> setting) {
  g_language = language_from_setting(setting);
  table_of(effective_language());
  table_of(ENGLISH);
  if (g_language == ENGLISH) return;
  const Language& chosen = language(g_language);
  log_line(cat("language: ", chosen.english_name, " (", chosen.code, "), menus in ",
               language(effective_language()).english_name));
}

LanguageId framework_language() { return g_language; }
LanguageId effective_language() { return effective_language_of(g_language); }

void release_translations() {
  for (TextTable*& table : g_tables) {
    free_object(table);
    table = nullptr;
  }
}

TranslationSeams default_translation_seams() { return TranslationSeams{embedded_text_of}; }

TranslationSeams& translation_seams() {
  if (!g_seams.text_of) g_seams = default_translation_seams();
  return g_seams;
}

}  // namespace zelkor
