// The game's own languages (not the framework's, framework_languages.h): the
// game's language table, the language it runs in, its settings object and
// the routine that applies a change, all at the places of the game profile
// (engine/game_profile.h, "Game language"). The switch that uses them
// (zelkor/i18n/game_language_switch) reaches them through GameLanguageSeams,
// so native tests put fakes in their place.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

// One language of the game's table, copied out of game memory.
struct GameLanguage {
  u32 id = 0;
  bool offered = false;                          // this edition offers it by itself
  String names[game::LANGUAGE_NAME_COUNT];       // by game::LanguageName

  Str name(game::LanguageName which) const { return names[which].view(); }
};

struct GameLanguageSeams {
  // The code bytes of the language functions are the ones measured.
  bool (*build_matches)();
  // The table's used entries (id not 0) in table order; false while there is
  // no table, or one that cannot be read (count not a power of two up to
  // 256, memory that is not there). An entry with a bad name is left out.
  bool (*read_table)(Vec<GameLanguage>& out);
  // The id in the game's current settings; none without a settings object.
  Opt<u32> (*current_language)();
  // The settings object is idle (no change under way).
  bool (*settings_idle)();
  // Hands a copy of the current settings with `id` to the apply routine.
  void (*apply_language)(u32 id);
};

// The game itself.
GameLanguageSeams default_game_language_seams();

// Reads the game's language table at `table_address` (a GameLanguageTable);
// what read_table does with the address in the profile's cell.
bool read_game_language_table(u64 table_address, Vec<GameLanguage>& out);

}  // namespace zelkor
