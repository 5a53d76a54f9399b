/*
 * Copies the game's language table and its current language id out of game memory, and hands a
 * changed language to the game's own settings routine. default_game_language_seams bundles the
 * five file-local functions as function pointers. The three that need the settings object look it
 * up again on every call, so no address is kept here between calls. Reading the table goes from
 * the profile's cell through the header to the entries, and from each entry to its names.
 */
#include "zelkor-rt/lang/game_language_table.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {

namespace {

constexpr u64 PAGE_SIZE = 0x1000;

// A NUL-terminated name of printable ASCII, at most LANGUAGE_NAME_MAX
// characters. Strings need not be aligned, so the pointer check here is the
// memory query alone (once per page the name touches).
Opt<String> read_name(u64 address) {
  String out;
  // The bound is inclusive to leave room for the NUL: a name of exactly LANGUAGE_NAME_MAX
  // characters is accepted, and one character more runs out of the loop and gives none.
  for (u64 i = 0; i <= game::LANGUAGE_NAME_MAX; ++i) {
    u64 at = address + i;
    // A name at 0x1FFE is queried at i = 0 and again at i = 2, when `at` reaches 0x2000.
    if ((i == 0 || at % PAGE_SIZE == 0) && !game_memory_readable(at, 1)) return none;
    char c = load_game<char>(at);
    if (c == '\0') return out;
    // Bytes from 0x80 up are refused whether `char` is signed (negative, so below 0x20) or
    // unsigned (above 0x7E).
    if (c < 0x20 || c > 0x7E) return none;
    out.push(c);
  }
  return none;
}

Opt<GameLanguage> read_entry(const game::GameLanguageEntry& raw) {
  GameLanguage language;
  language.id = raw.id;
  language.offered = raw.offered != 0;
  for (u32 n = 0; n < game::LANGUAGE_NAME_COUNT; ++n) {
    Opt<String> name = read_name(raw.names[n]);
    if (!name) return none;
    language.names[n] = static_cast<String&&>(*name);
  }
  return language;
}

u64 settings_object() {
  u64 cell = game_place_address(game::GAME_SETTINGS);
  if (cell == 0) return 0;
  u64 object = follow_game_pointer(cell);
  if (object == 0 || !game_memory_readable(object, sizeof(game::GameSettingsObject))) return 0;
  return object;
}

bool build_matches() {
  return game_code_matches(game::LANGUAGE_TABLE_BUILD) && game_code_matches(game::SETTINGS_CURRENT) &&
         game_code_matches(game::SETTINGS_APPLY);
}

bool read_table(Vec<GameLanguage>& out) {
  u64 cell = game_place_address(game::LANGUAGE_TABLE);
  if (cell == 0) return false;
  u64 table = follow_game_pointer(cell);
  return table != 0 && read_game_language_table(table, out);
}

Opt<u32> current_language() {
  u64 object = settings_object();
  if (object == 0) return none;
  return load_game<game::GameSettingsObject>(object).current.language_id;
}

bool settings_idle() {
  u64 object = settings_object();
  return object != 0 && load_game<game::GameSettingsObject>(object).state == game::SETTINGS_IDLE;
}

void apply_language(u32 id) {
  u64 object = settings_object();
  if (object == 0 || !game_code_matches(game::SETTINGS_APPLY)) return;
  // Starts from the whole current block, so that every setting but the language goes back
  // unchanged.
  game::GameSettingsBlock wanted = load_game<game::GameSettingsObject>(object).current;
  wanted.language_id = id;
  auto apply = reinterpret_cast<game::SettingsApplyFn>(guarded_address(game::SETTINGS_APPLY));
  apply(reinterpret_cast<game::GameSettingsObject*>(object), &wanted);
}

}  // namespace

bool read_game_language_table(u64 table_address, Vec<GameLanguage>& out) {
  // Cleared before any check, so a false return leaves `out` empty and not with an earlier table's
  // entries.
  out.clear();
  if (!game_pointer_ok(table_address) ||
      !game_memory_readable(table_address, sizeof(game::GameLanguageTable)))
    return false;
  auto header = load_game<game::GameLanguageTable>(table_address);
  u32 count = header.count;
  // The bit test passes 8 (8 & 7 = 0) and refuses 6 (6 & 5 = 4). It would also pass 0, hence the
  // separate check.
  if (count == 0 || count > game::LANGUAGE_TABLE_MAX || (count & (count - 1)) != 0) return false;
  u64 bytes = u64(count) * sizeof(game::GameLanguageEntry);
  if (!game_pointer_ok(header.entries) || !game_memory_readable(header.entries, bytes)) return false;
  for (u32 i = 0; i < count; ++i) {
    auto raw = load_game<game::GameLanguageEntry>(header.entries + u64(i) * sizeof(game::GameLanguageEntry));
    if (raw.id == 0) continue;
    if (Opt<GameLanguage> language = read_entry(raw)) out.push(static_cast<GameLanguage&&>(*language));
  }
  // True means the table itself was readable; `out` can still be empty when every entry was
  // skipped.
  return true;
}

GameLanguageSeams default_game_language_seams() {
  return GameLanguageSeams{build_matches, read_table, current_language, settings_idle, apply_language};
}

}  // namespace zelkor
