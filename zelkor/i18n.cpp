// Translation lookup. Each language is a table of (key, text) rows; English is
// the source every other language falls back to. The other languages' tables
// join the list in effective_texts() as they arrive.
#include "zelkor/i18n.h"

#include "zelkor-rt/base/opt.h"

namespace zelkor {

namespace {

struct TextRow {
  const char* key;
  const char* text;
};

// [SECTION] English --------------------------------------------------------------
constexpr TextRow ENGLISH[] = {
    {"error.not_in_game", "Not in the game yet (no player)"},
    {"error.entity_gone", "It no longer exists"},
    {"error.unknown_model", "The game has no such model"},
    {"error.wrong_model_kind", "Wrong kind of model"},
    {"error.model_streaming", "The model is still loading"},
    {"error.model_not_loaded", "The model did not load in time"},
    {"error.unknown_weapon", "The game has no such weapon"},
    {"error.no_inventory", "No inventory"},
    {"error.not_found", "Nothing found"},
    {"error.invalid_argument", "Invalid value: {what}"},
    {"error.refused", "The game refused: {what}"},
    {"error.unsupported", "Not supported in this game build yet: {what}"},
    {"error.io", "File error: {what}"},
    {"error.no_such_export", "No such mod (or it isn't running)"},
    {"error.busy", "The other mod is busy, try again"},
    {"error.failed", "Failed: {what}"},
    {"error.not_ready", "Not ready yet"},
    {"pad.picker_title", "Zelkor Mods"},
    {"prompt.ok", "OK"},
    {"prompt.cancel", "Cancel"},
    {"prompt.enter_accepts", "Enter accepts"},
    {"prompt.escape_cancels", "Escape cancels"},
};

struct TextTable {
  const TextRow* rows;
  usize count;
};

template <usize N>
constexpr TextTable table_of(const TextRow (&rows)[N]) {
  return {rows, N};
}

// The table of the effective language (English until the others exist).
TextTable effective_texts() { return table_of(ENGLISH); }

Opt<Str> find(TextTable table, Str key) {
  for (usize i = 0; i < table.count; ++i)
    if (key == Str(table.rows[i].key)) return Str(table.rows[i].text);
  return none;
}

}  // namespace

Str tr(Str key) {
  if (Opt<Str> text = find(effective_texts(), key)) return *text;
  if (Opt<Str> text = find(table_of(ENGLISH), key)) return *text;
  return key;
}

}  // namespace zelkor
