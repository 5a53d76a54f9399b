// The game's language services in the fake game image: a language table
// (scriptable: which languages, which of them this edition offers, present
// or not), the settings object whose block holds the current language (idle
// or busy) and the apply routine, at the places of game_profile.h ("Game
// language"). The apply routine takes the changed block over, as the game
// does, and counts its calls.
#include <cstring>

#include "tools/harness/services.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// An entry's id is what the settings block stores as the current language. The names are string
// literals, so table entries can point straight at them.
struct CatalogueLanguage {
  u32 id;
  const char* names[game::LANGUAGE_NAME_COUNT];  // by game::LanguageName
};

// The languages the fake game knows; its table holds all of them until a
// scenario picks others.
const CatalogueLanguage CATALOGUE[] = {
    {1, {"en", "en-US", "English", "English", "american", "en_vo"}},
    {2, {"fr", "fr-FR", "French", "Francais", "french", "fr_vo"}},
    {3, {"de", "de-DE", "German", "Deutsch", "german", "de_vo"}},
    {4, {"it", "it-IT", "Italian", "Italiano", "italian", "it_vo"}},
    {5, {"es", "es-ES", "Spanish", "Espanol", "spanish", "es_vo"}},
    {6, {"pt", "pt-BR", "Portuguese", "Portugues", "portuguese", "pt_vo"}},
    {7, {"pl", "pl-PL", "Polish", "Polski", "polish", "pl_vo"}},
    {8, {"ru", "ru-RU", "Russian", "Russkiy", "russian", "ru_vo"}},
    {9, {"ja", "ja-JP", "Japanese", "Nihongo", "japanese", "ja_vo"}},
    {10, {"ko", "ko-KR", "Korean", "Hangugeo", "korean", "ko_vo"}},
    {11, {"zh", "zh-TW", "Chinese", "Zhongwen", "chinese", "zh_vo"}},
};
// The 11 catalogue languages leave 5 slots empty. It is also the most codes set_game_languages
// accepts.
constexpr u32 TABLE_SLOTS = 16;  // a power of two; unused slots keep id 0

const u8 LANGUAGE_CODE_DIFFERS[8] = {0xEB, 0x06, 'L', 'N', 'G', 'T', 'B', '?'};

// One global set, shared by every FakeGame. Null pointers mean nothing is installed, which the
// control methods test before touching the table or settings.
struct LanguageServices {
  u8* image = nullptr;
  game::GameLanguageTable* table = nullptr;
  game::GameLanguageEntry* entries = nullptr;  // TABLE_SLOTS of them
  game::GameSettingsObject* settings = nullptr;
  bool table_present = true;
  u32 applies = 0;
};
LanguageServices g_languages;

// Exact and case-sensitive: "EN" finds nothing. Null for an unknown code.
const CatalogueLanguage* by_code(const std::string& code) {
  for (const CatalogueLanguage& language : CATALOGUE)
    if (code == language.names[game::LANGUAGE_NAME_CODE]) return &language;
  return nullptr;
}

// Zeroed memory makes fresh table slots unused ones. Freed with HeapFree in remove_game_language.
void* heap_zeroed(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

// Writes only the pointer in the image's cell. The table itself stays allocated while hidden, so
// showing it again brings back the same languages and offers.
void publish_table() {
  void* value = g_languages.table_present ? g_languages.table : nullptr;
  std::memcpy(g_languages.image + at_build(game::LANGUAGE_TABLE), &value, 8);
}

// Counts each call, even one whose object is not the fake's or whose block is null; those change
// nothing else. Otherwise the whole block is copied, so a wanted language_id of 3 makes
// game_language answer "de".
void WINAPI settings_apply(game::GameSettingsObject* settings, const game::GameSettingsBlock* wanted) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  ++g_languages.applies;
  if (settings == g_languages.settings && wanted) settings->current = *wanted;
}

// A target for the places that must exist in the image but have no behaviour behind them here.
void WINAPI never_called() {}

}  // namespace

// Starts from empty state without freeing the old one, so remove_game_language has to run before a
// second install. The image pointer is set first because publish_table writes through it.
void install_game_language(u8* image) {
  g_languages = LanguageServices{};
  g_languages.image = image;
  g_languages.table = static_cast<game::GameLanguageTable*>(heap_zeroed(sizeof(game::GameLanguageTable)));
  g_languages.entries =
      static_cast<game::GameLanguageEntry*>(heap_zeroed(sizeof(game::GameLanguageEntry) * TABLE_SLOTS));
  g_languages.table->entries = reinterpret_cast<u64>(g_languages.entries);
  g_languages.table->count = TABLE_SLOTS;
  // The names live as long as the process: the catalogue's own strings.
  u32 slot = 0;
  for (const CatalogueLanguage& language : CATALOGUE) {
    game::GameLanguageEntry& entry = g_languages.entries[slot++];
    entry.id = language.id;
    entry.offered = 1;
    for (u32 n = 0; n < game::LANGUAGE_NAME_COUNT; ++n) entry.names[n] = reinterpret_cast<u64>(language.names[n]);
  }
  publish_table();

  g_languages.settings = static_cast<game::GameSettingsObject*>(heap_zeroed(sizeof(game::GameSettingsObject)));
  g_languages.settings->state = game::SETTINGS_IDLE;
  // The id of "en" in the catalogue.
  g_languages.settings->current.language_id = 1;
  // The cell receives the pointer to the settings object, not its contents.
  std::memcpy(image + at_build(game::GAME_SETTINGS), &g_languages.settings, 8);

  write_guarded_thunk(game::LANGUAGE_TABLE_BUILD, reinterpret_cast<void*>(&never_called));
  write_guarded_thunk(game::SETTINGS_CURRENT, reinterpret_cast<void*>(&never_called));
  write_guarded_thunk(game::SETTINGS_APPLY, reinterpret_cast<void*>(&settings_apply));
}

// Resetting the state afterwards makes a second call do nothing. The image's cells are not
// cleared, so nothing may follow them after this.
void remove_game_language() {
  if (g_languages.table) HeapFree(GetProcessHeap(), 0, g_languages.table);
  if (g_languages.entries) HeapFree(GetProcessHeap(), 0, g_languages.entries);
  if (g_languages.settings) HeapFree(GetProcessHeap(), 0, g_languages.settings);
  g_languages = LanguageServices{};
}

// [SECTION] Game language (control) ----------------------------------------------------------
bool FakeGame::set_game_languages(const std::vector<std::string>& codes) {
  // Codes are all looked up before the table is touched, so one unknown code leaves the old table
  // whole.
  if (!g_languages.entries || codes.size() > TABLE_SLOTS) return false;
  std::vector<const CatalogueLanguage*> picked;
  for (const std::string& code : codes) {
    const CatalogueLanguage* language = by_code(code);
    if (!language) return false;
    picked.push_back(language);
  }
  std::lock_guard<std::mutex> lock(Services::mutex);
  // Clears the slots a shorter list no longer fills, and with them any earlier
  // set_game_language_offered choice: picked languages start offered again. An empty list leaves a
  // table of 16 unused slots, and a repeated code takes two.
  std::memset(g_languages.entries, 0, sizeof(game::GameLanguageEntry) * TABLE_SLOTS);
  for (size_t i = 0; i < picked.size(); ++i) {
    g_languages.entries[i].id = picked[i]->id;
    g_languages.entries[i].offered = 1;
    for (u32 n = 0; n < game::LANGUAGE_NAME_COUNT; ++n)
      g_languages.entries[i].names[n] = reinterpret_cast<u64>(picked[i]->names[n]);
  }
  return true;
}

// True only means the catalogue knows the code. If the current table lacks the language, no slot
// matches and nothing changes.
bool FakeGame::set_game_language_offered(const std::string& code, bool offered) {
  const CatalogueLanguage* language = by_code(code);
  if (!language || !g_languages.entries) return false;
  std::lock_guard<std::mutex> lock(Services::mutex);
  for (u32 i = 0; i < TABLE_SLOTS; ++i)
    if (g_languages.entries[i].id == language->id) g_languages.entries[i].offered = offered ? 1 : 0;
  return true;
}

void FakeGame::set_game_language_table(bool present) {
  if (!g_languages.table) return;
  g_languages.table_present = present;
  publish_table();
}

// Writes the block directly, so the apply count stays as it was. The language need not be in the
// table or offered there.
bool FakeGame::set_game_language(const std::string& code) {
  const CatalogueLanguage* language = by_code(code);
  if (!language || !g_languages.settings) return false;
  std::lock_guard<std::mutex> lock(Services::mutex);
  g_languages.settings->current.language_id = language->id;
  return true;
}

std::string FakeGame::game_language() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_languages.settings) return {};
  for (const CatalogueLanguage& language : CATALOGUE)
    if (language.id == g_languages.settings->current.language_id) return language.names[game::LANGUAGE_NAME_CODE];
  // The apply routine accepts any id, so one outside the catalogue is shown by number: 42 gives
  // "#42".
  return "#" + std::to_string(g_languages.settings->current.language_id);
}

void FakeGame::set_game_settings_busy(bool busy) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  // The state is only there to be read: settings_apply does not look at it, so an apply made while
  // busy still takes effect.
  if (g_languages.settings) g_languages.settings->state = busy ? 1 : game::SETTINGS_IDLE;
}

// Counted since the last install; removing the services sets it back to 0.
u32 FakeGame::game_language_applies() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_languages.applies;
}

void FakeGame::set_language_code_differs(bool differs) {
  if (!g_languages.image) return;
  // Patches just the eight code bytes in place and leaves what follows them. Passing false puts
  // the profile's own bytes back.
  const u8* code = differs ? LANGUAGE_CODE_DIFFERS : game::LANGUAGE_TABLE_BUILD.code;
  std::memcpy(g_languages.image + at_build(game::LANGUAGE_TABLE_BUILD.offset), code, 8);
}

}  // namespace zk_harness
