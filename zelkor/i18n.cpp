// Translation lookup. Each language's embedded text is read once, on its
// first lookup (the start-up reads the effective language and English), into
// a table of its good lines in text order; a lookup takes the first row of
// its key, so the text's "first line wins" holds.
#include "zelkor/i18n.h"

#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/lang/translation_text.h"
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

ZK_PER_LOAD LanguageId g_language;  // ENGLISH (0) until the start-up chooses
// Read on first use and kept: they own memory and hold nothing but what the
// constant texts say, so a fresh load may find them as they are.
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
  if (!g_tables[id]) g_tables[id] = read_table(embedded_text_of(id).value_or(Str()));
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

void use_translation_text_for_tests(LanguageId id, Str text) {
  if (g_tables[id]) free_object(g_tables[id]);
  g_tables[id] = read_table(text);
}

void release_translations() {
  for (TextTable*& table : g_tables) {
    if (table) free_object(table);
    table = nullptr;
  }
}

void reset_translations_for_tests() {
  g_language = ENGLISH;
  for (TextTable*& table : g_tables) {
    if (table) free_object(table);
    table = nullptr;
  }
}

}  // namespace zelkor
