/*
 * Drives the change of the game's language as a small state machine that the tick steps.
 * start_game_language() resets it and sets it waiting; game_language_upkeep() spaces out the
 * tries, and try_switch() does the work of one. A try either leaves the state waiting with a
 * counter raised, or ends it as settled or stopped, after which upkeep does nothing. The game is
 * reached only through the seams passed in.
 */
#include "zelkor/i18n/game_language_switch.h"

#include "zelkor-rt/log.h"

namespace zelkor {

namespace {

// The names a wanted code is compared with (the other two name files).
constexpr game::LanguageName COMPARED_NAMES[] = {game::LANGUAGE_NAME_CODE, game::LANGUAGE_NAME_LOCALE,
                                                 game::LANGUAGE_NAME_ENGLISH, game::LANGUAGE_NAME_NATIVE};

void stop(GameLanguageSwitch& sw, Str line) {
  log_line(line);
  sw.state = GameLanguageState::Stopped;
}

void stop_ignored(GameLanguageSwitch& sw, Str reason) {
  stop(sw, cat("language: ", reason, "; `zelkor.game_language` ignored"));
}

// The first language in table order with any matching name wins, ignoring case; the pointer points
// into the table and lives no longer than it.
const GameLanguage* match(const Vec<GameLanguage>& table, Str wanted) {
  for (const GameLanguage& language : table)
    for (game::LanguageName name : COMPARED_NAMES)
      if (language.name(name).eq_ignore_case(wanted)) return &language;
  return nullptr;
}

const GameLanguage* by_id(const Vec<GameLanguage>& table, u32 id) {
  for (const GameLanguage& language : table)
    if (language.id == id) return &language;
  return nullptr;
}

String name_list(const Vec<GameLanguage>& table) {
  String out;
  for (const GameLanguage& language : table) {
    if (!out.empty()) out.append(", ");
    out.append(language.name(game::LANGUAGE_NAME_ENGLISH));
  }
  return out;
}

String name_and_code(const GameLanguage& language) {
  return cat(language.name(game::LANGUAGE_NAME_ENGLISH), " (", language.name(game::LANGUAGE_NAME_CODE),
             ")");
}

void try_switch(GameLanguageSwitch& sw, const GameLanguageSeams& game) {
  if (sw.build == BuildCheck::NotRun) {
    sw.build = game.build_matches() ? BuildCheck::Matches : BuildCheck::Differs;
    if (sw.build == BuildCheck::Differs)
      log_line("language: game code differs from the measured build; language switching stays off");
  }

  Vec<GameLanguage> table;
  // A build that differs never gets its table read, yet each try still counts, so the switch stops
  // after 120 tries, about a minute at 500 ms each.
  if (sw.build != BuildCheck::Matches || !game.read_table(table)) {
    if (++sw.table_tries >= GAME_LANGUAGE_TABLE_TRIES)
      stop_ignored(sw, "the game's language table did not show up (another game build?)");
    return;
  }

  const GameLanguage* wanted = match(table, sw.wanted);
  if (!wanted) {
    stop(sw, cat("language: `", sw.wanted, "` is not one of the game's languages (", name_list(table),
                 ")"));
    return;
  }

  Opt<u32> current_id = game.current_language();
  if (current_id && *current_id == wanted->id) {
    log_line(cat("language: the game runs in ", name_and_code(*wanted)));
    sw.state = GameLanguageState::Settled;
    return;
  }
  // The current language must be known and listed in the table before anything is applied;
  // otherwise the table and the game's state don't agree and the switch stops.
  if (!current_id || !by_id(table, *current_id)) {
    stop_ignored(sw, "can't switch on this game build");
    return;
  }

  if (!game.settings_idle()) {
    // The count covers all busy tries since the start and is not reset in between; 600 of them
    // take about five minutes.
    if (++sw.busy_tries >= GAME_LANGUAGE_BUSY_TRIES) stop_ignored(sw, "the game's settings stayed busy");
    return;
  }
  game.apply_language(wanted->id);
  log_line(cat("language: switching to ", name_and_code(*wanted),
               wanted->offered ? Str() : Str(", which this edition doesn't offer by itself")));
  sw.state = GameLanguageState::Settled;
}

}  // namespace

void start_game_language(GameLanguageSwitch& sw, Opt<Str> wanted) {
  sw = GameLanguageSwitch{};
  if (!wanted) return;
  sw.wanted = String(*wanted);
  sw.state = GameLanguageState::Waiting;
}

void game_language_upkeep(GameLanguageSwitch& sw, u64 now_ms, const GameLanguageSeams& game) {
  if (sw.state != GameLanguageState::Waiting) return;
  if (sw.tried && now_ms < sw.next_try_ms) return;
  sw.tried = true;
  // Counted from this tick, not from the time the try was due, so late ticks are not made up for:
  // a try at 1200 puts the next at 1700 or later.
  sw.next_try_ms = now_ms + GAME_LANGUAGE_TRY_MS;
  try_switch(sw, game);
}

}  // namespace zelkor
