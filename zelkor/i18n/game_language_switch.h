// Switching the game's own language to the one `zelkor.game_language` names
// (independent of the framework's language). While wanted and not settled,
// the tick makes one try at most every 500 ms; each try reads the game's
// language table, finds the wanted language and, when the game's settings
// are idle, hands the game a copy of its settings with that language.
//
// States: off (no setting), waiting (retrying), settled, stopped. Each way to
// stop has its log line; tries that find no table (120 of them) or busy
// settings (600) are counted, and the count running out stops the switch.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/lang/game_language_table.h"

namespace zelkor {

constexpr u64 GAME_LANGUAGE_TRY_MS = 500;
constexpr u32 GAME_LANGUAGE_TABLE_TRIES = 120;
constexpr u32 GAME_LANGUAGE_BUSY_TRIES = 600;

enum class GameLanguageState : u8 { Off, Waiting, Settled, Stopped };
enum class BuildCheck : u8 { NotRun, Matches, Differs };

struct GameLanguageSwitch {
  GameLanguageState state = GameLanguageState::Off;
  String wanted;                          // the setting's code
  BuildCheck build = BuildCheck::NotRun;  // run once, on the first try
  bool tried = false;                     // a try has been made (next_try_ms holds)
  u64 next_try_ms = 0;
  u32 table_tries = 0;                    // tries without a (readable) table
  u32 busy_tries = 0;                     // tries that found the settings busy
};

// Waiting for `wanted` (a language code), or off without one.
void start_game_language(GameLanguageSwitch& sw, Opt<Str> wanted);

// One step of the tick: a try when one is due.
void game_language_upkeep(GameLanguageSwitch& sw, u64 now_ms, const GameLanguageSeams& game);

}  // namespace zelkor
