// Switching the game's language: the switch's states, retries and messages
// over a scripted game, then the game side (table, settings, apply routine)
// over a stand-in game image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_game.h"
#include "zelkor-rt/sys/resolver.h"
#include "zelkor/i18n/game_language_switch.h"

using namespace zelkor;
using runtime_test::take_log;

namespace {

// [SECTION] A scripted game

struct ScriptedLanguage {
  // The ids in EDITION run 1, 2, 3, 7, so an id can't be confused with a position in the table.
  u32 id;
  bool offered;
  const char* code;
  const char* locale;
  const char* english;
  const char* native;
};

// Polish is in the table but not offered, which lets a case ask for it and expect the switch to go
// ahead with a different message.
const std::vector<ScriptedLanguage> EDITION = {
    {1, true, "en", "en-US", "English", "English"},
    {2, true, "fr", "fr-FR", "French", "Francais"},
    {3, true, "de", "de-DE", "German", "Deutsch"},
    {7, false, "pl", "pl-PL", "Polish", "Polski"},
};

// The upper fields script how the game behaves, the counters below record what the switch asked of
// it. Assigning a fresh ScriptedGame resets both, so no count carries over from one case to the
// next.
struct ScriptedGame {
  bool build_matches = true;
  u32 table_after_tries = 0;       // read_table fails this many times first
  u32 busy_tries = 0;              // settings_idle answers no this many times first
  // Wins over busy_tries: with this set, no number of checks makes the settings idle.
  bool busy_forever = false;
  bool has_settings = true;
  u32 current = 1;
  std::vector<ScriptedLanguage> languages = EDITION;
  bool table_forever_missing = false;

  // Calls are counted even when the answer is no, so these are numbers of attempts, not of
  // successes.
  u32 build_checks = 0, table_reads = 0, idle_checks = 0;
  std::vector<u32> applied;
};
// The scripted functions have no parameter through which state could be passed, so the script has
// to be a global.
ScriptedGame g_game;

bool scripted_build() {
  ++g_game.build_checks;
  return g_game.build_matches;
}
bool scripted_table(Vec<GameLanguage>& out) {
  ++g_game.table_reads;
  // The read is counted before the comparison. With table_after_tries at 5, reads 1 to 5 fail and
  // the sixth succeeds; at one try per 500 ms from time 0 that is 2500 ms, the time the "table
  // late" case expects.
  if (g_game.table_forever_missing || g_game.table_reads <= g_game.table_after_tries) return false;
  for (const ScriptedLanguage& l : g_game.languages) {
    GameLanguage language;
    language.id = l.id;
    language.offered = l.offered;
    // The first four are names a player may write in the setting. "t" and "a" only fill the
    // remaining places.
    const char* names[game::LANGUAGE_NAME_COUNT] = {l.code, l.locale, l.english, l.native, "t", "a"};
    for (u32 n = 0; n < game::LANGUAGE_NAME_COUNT; ++n) language.names[n] = String(names[n]);
    out.push(static_cast<GameLanguage&&>(language));
  }
  return true;
}
Opt<u32> scripted_current() {
  if (!g_game.has_settings) return none;
  return g_game.current;
}
bool scripted_idle() {
  ++g_game.idle_checks;
  // With busy_tries at 3, checks 1 to 3 say busy and the fourth says idle. That is the try at 1500
  // ms in "busy, then idle".
  return !g_game.busy_forever && g_game.idle_checks > g_game.busy_tries;
}
// The new language counts as current at once. The list shows whether a language was applied more
// than once, which `current` alone would hide.
void scripted_apply(u32 id) {
  g_game.applied.push_back(id);
  g_game.current = id;
}

// Filled by position, so the order must stay that of the fields in GameLanguageSeams: build check,
// table, current language, idle check, apply.
const GameLanguageSeams SCRIPTED = {scripted_build, scripted_table, scripted_current, scripted_idle,
                                     scripted_apply};

struct SwitchRun {
  GameLanguageState state;
  // Stays 0 both when the first try ended the switch and when no try did. Only together with
  // `state` does a 0 mean something.
  u64 ended_at = 0;  // time of the try that settled or stopped the switch
  std::vector<std::string> log;
};

// Upkeep every 100 ms of game time for `duration_ms`.
SwitchRun run(GameLanguageSwitch& sw, u64 duration_ms) {
  SwitchRun out;
  // Upkeep is called five times for each try that is due, so a switch that tried on every call
  // would end too early and fail the ended_at checks. The end time itself is included.
  for (u64 now = 0; now <= duration_ms; now += 100) {
    // Only the step out of Waiting is timed; later calls can't move ended_at.
    GameLanguageState before = sw.state;
    game_language_upkeep(sw, now, SCRIPTED);
    if (before == GameLanguageState::Waiting && sw.state != GameLanguageState::Waiting) out.ended_at = now;
  }
  out.state = sw.state;
  // Taking the log also empties it, so the next case starts with none of these lines.
  out.log = take_log();
  return out;
}

class GameLanguageSwitchTest : public testing::Test {
 protected:
  void SetUp() override {
    g_game = ScriptedGame{};
    take_log();
  }
};

}  // namespace

TEST_F(GameLanguageSwitchTest, Outcomes) {
  struct Case {
    const char* name;
    const char* wanted;
    void (*script)(ScriptedGame&);
    // Must be long enough for the last try to come: 600 tries end at 299500 ms, and that case runs
    // for 400000.
    u64 duration_ms;
    GameLanguageState state;
    // The first try is at time 0, so the last of n tries is at (n - 1) * 500: 599 * 500 = 299500
    // for the settings that stay busy, 119 * 500 = 59500 for the table that never shows up. A
    // build mismatch ends at that same 59500, with its own line logged ahead of the table's.
    u64 ended_at;
    std::vector<std::string> log;
    std::vector<u32> applied;
  };
  // The shared end of the messages for a switch that was given up. An unknown language does not
  // have it; that message lists the English names of the game's languages instead.
  const char* IGNORED = "; `zelkor.game_language` ignored";
  const Case cases[] = {
      {"switches", "de", [](ScriptedGame&) {}, 2000, GameLanguageState::Settled, 0,
       {"language: switching to German (de)"}, {3}},
      {"by locale, any case", "DE-de", [](ScriptedGame&) {}, 2000, GameLanguageState::Settled, 0,
       {"language: switching to German (de)"}, {3}},
      {"by English name", "german", [](ScriptedGame&) {}, 2000, GameLanguageState::Settled, 0,
       {"language: switching to German (de)"}, {3}},
      {"by native name", "Francais", [](ScriptedGame&) {}, 2000, GameLanguageState::Settled, 0,
       {"language: switching to French (fr)"}, {2}},
      {"not offered by the edition", "pl", [](ScriptedGame&) {}, 2000, GameLanguageState::Settled, 0,
       {"language: switching to Polish (pl), which this edition doesn't offer by itself"}, {7}},
      {"already running", "en", [](ScriptedGame&) {}, 2000, GameLanguageState::Settled, 0,
       {"language: the game runs in English (en)"}, {}},
      {"not a game language", "xx", [](ScriptedGame&) {}, 2000, GameLanguageState::Stopped, 0,
       {"language: `xx` is not one of the game's languages (English, French, German, Polish)"}, {}},
      {"current language not in the table", "de", [](ScriptedGame& g) { g.current = 99; }, 2000,
       GameLanguageState::Stopped, 0,
       {std::string("language: can't switch on this game build") + IGNORED}, {}},
      {"no settings object", "de", [](ScriptedGame& g) { g.has_settings = false; }, 2000,
       GameLanguageState::Stopped, 0,
       {std::string("language: can't switch on this game build") + IGNORED}, {}},
      {"busy, then idle", "de", [](ScriptedGame& g) { g.busy_tries = 3; }, 3000,
       GameLanguageState::Settled, 1500, {"language: switching to German (de)"}, {3}},
      {"never idle: 600 tries", "de", [](ScriptedGame& g) { g.busy_forever = true; }, 400000,
       GameLanguageState::Stopped, 599 * 500,
       {std::string("language: the game's settings stayed busy") + IGNORED}, {}},
      {"table late", "de", [](ScriptedGame& g) { g.table_after_tries = 5; }, 4000,
       GameLanguageState::Settled, 2500, {"language: switching to German (de)"}, {3}},
      {"table missing: 120 tries", "de", [](ScriptedGame& g) { g.table_forever_missing = true; },
       100000, GameLanguageState::Stopped, 119 * 500,
       {std::string("language: the game's language table did not show up (another game build?)") +
        IGNORED},
       {}},
      {"code differs", "de", [](ScriptedGame& g) { g.build_matches = false; }, 100000,
       GameLanguageState::Stopped, 119 * 500,
       {"language: game code differs from the measured build; language switching stays off",
        std::string("language: the game's language table did not show up (another game build?)") +
            IGNORED},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_game = ScriptedGame{};
    c.script(g_game);
    GameLanguageSwitch sw;
    start_game_language(sw, Str(c.wanted));
    // run() takes the end time from the change out of Waiting, so a switch that starts in another
    // state would leave ended_at at 0.
    ASSERT_EQ(sw.state, GameLanguageState::Waiting);
    SwitchRun r = run(sw, c.duration_ms);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.ended_at, c.ended_at);
    EXPECT_EQ(r.log, c.log);
    EXPECT_EQ(g_game.applied, c.applied);
    EXPECT_EQ(g_game.build_checks, 1u) << "the build check runs once";
  }
}

TEST_F(GameLanguageSwitchTest, OneTryPer500MsAndNoneOnceSettledOrStopped) {
  g_game.table_forever_missing = true;
  GameLanguageSwitch sw;
  start_game_language(sw, Str("de"));
  // The first upkeep tries at once, whatever the clock says. 1100 and 1499 are less than 500 ms
  // after the try at 1000 and do nothing.
  for (u64 now : {1000, 1100, 1499}) game_language_upkeep(sw, now, SCRIPTED);
  EXPECT_EQ(g_game.table_reads, 1u);
  // Exactly 500 ms after the last try is enough.
  game_language_upkeep(sw, 1500, SCRIPTED);
  EXPECT_EQ(g_game.table_reads, 2u);
  EXPECT_EQ(sw.table_tries, 2u);

  // The table shows up: settled, and no try after that.
  g_game.table_forever_missing = false;
  // The third read finds the table, and the switch settles within that same call.
  game_language_upkeep(sw, 2000, SCRIPTED);
  EXPECT_EQ(sw.state, GameLanguageState::Settled);
  // Fifteen more calls, each one late enough for a try. The count stays at 3 because a settled
  // switch no longer reads.
  for (u64 now = 2500; now < 10000; now += 500) game_language_upkeep(sw, now, SCRIPTED);
  EXPECT_EQ(g_game.table_reads, 3u);

  // Stopped: no tries either.
  g_game = ScriptedGame{};
  // The same object is started again after it had settled, so starting must put it back to
  // Waiting. "xx" then stops it on the first table read, and the other calls add none.
  start_game_language(sw, Str("xx"));
  for (u64 now = 0; now < 10000; now += 500) game_language_upkeep(sw, now, SCRIPTED);
  EXPECT_EQ(g_game.table_reads, 1u);
  EXPECT_EQ(sw.state, GameLanguageState::Stopped);
  // Drops the lines of both runs, which this test doesn't compare.
  take_log();
}

TEST_F(GameLanguageSwitchTest, NoSettingNoTries) {
  GameLanguageSwitch sw;
  // With no language set the switch goes to Off and not to Waiting, so upkeep asks the game
  // nothing, not even for the build check.
  start_game_language(sw, none);
  for (u64 now = 0; now < 5000; now += 500) game_language_upkeep(sw, now, SCRIPTED);
  EXPECT_EQ(sw.state, GameLanguageState::Off);
  EXPECT_EQ(g_game.build_checks + g_game.table_reads, 0u);
  EXPECT_TRUE(take_log().empty());
}

// [SECTION] The game side over a stand-in image

namespace {

// Holds a copy of the block, so the checks don't depend on how long the caller keeps its own.
struct Applied {
  u64 object = 0;
  game::GameSettingsBlock block{};
  u32 calls = 0;
};
Applied g_applied;
// Stands in for the game's apply routine and has the same parameters. It only records: the
// settings object is left as it was, so the test can check that the caller didn't write to it
// either.
void ZK_WINAPI fake_apply(game::GameSettingsObject* object, const game::GameSettingsBlock* wanted) {
  g_applied.object = u64(object);
  g_applied.block = *wanted;
  ++g_applied.calls;
}

// This and the three below are offsets into the image. image.address() turns them into the
// addresses that pointers in the image must hold.
constexpr u64 TABLE = 0x300000;     // where the test keeps the table header
constexpr u64 ENTRIES = 0x301000;   // its entries
constexpr u64 NAMES = 0x310000;     // and the name strings
constexpr u64 SETTINGS = 0x320000;  // the settings object

// The members are public because the cases' lambdas reach them through a GameLanguageMemory&,
// which protected access would not allow.
class GameLanguageMemory : public testing::Test {
 public:
  void SetUp() override {
    fake_host::fresh_load();
    // Without this the reader would get no answer on which memory is readable, and readable memory
    // is what it asks for before it follows a pointer.
    fake_game::answer_memory_queries(image);
    g_applied = Applied{};
    next_name = NAMES;
  }
  // Runs while `image` still exists, so the host is fresh again before the image's memory goes
  // away.
  void TearDown() override { fake_host::fresh_load(); }

  // Writes the text with its closing zero and returns its address. Strings are added one after
  // another and never reused: a call of standard_table takes 137 bytes, so its eight calls in one
  // test stay far below the 0x10000 up to SETTINGS.
  u64 name(const std::string& text) {
    u64 at = next_name;
    std::memcpy(image.base() + at, text.c_str(), text.size() + 1);
    next_name += text.size() + 1;  // names packed, so most are not aligned
    return image.address(at);
  }
  // `index` is the slot in the table, not the language's id. `names` must have LANGUAGE_NAME_COUNT
  // texts, since the loop reads that many without checking.
  void entry(u32 index, u32 id, bool offered, const std::vector<std::string>& names) {
    game::GameLanguageEntry e{};
    e.id = id;
    e.offered = offered ? 1 : 0;
    for (u32 n = 0; n < game::LANGUAGE_NAME_COUNT; ++n) e.names[n] = name(names[n]);
    image.put(ENTRIES + index * sizeof(e), e);
  }
  // Writes count and entries just as given, so a test can pass bad ones, then points the game's
  // table slot at the header. Calling it again also repairs a slot that a case has spoiled.
  void header(u32 count, u64 entries) {
    image.put(TABLE, game::GameLanguageTable{entries, count, 0});
    image.put<u64>(game::LANGUAGE_TABLE, image.address(TABLE));
  }
  // Four slots, of which the one with id 0 is unused. It sits in the middle so that skipping it
  // shifts the languages behind it.
  void standard_table() {
    entry(0, 1, true, {"en", "en-US", "English", "English", "american", "en_vo"});
    entry(1, 0, false, {"xx", "xx", "Unused", "Unused", "x", "x"});
    entry(2, 3, true, {"de", "de-DE", "German", "Deutsch", "german", "de_vo"});
    entry(3, 7, false, {"pl", "pl-PL", "Polish", "Polski", "polish", "pl_vo"});
    header(4, image.address(ENTRIES));
  }
  // "(no table)" sets a refused table apart from one that was read but had no usable entries,
  // which gives an empty list.
  std::vector<std::string> codes() {
    Vec<GameLanguage> table;
    std::vector<std::string> out;
    if (!default_game_language_seams().read_table(table)) return {"(no table)"};
    for (const GameLanguage& l : table) out.push_back(std::string(l.name(game::LANGUAGE_NAME_CODE).data()));
    return out;
  }
  void settings(u32 state, u32 language) {
    game::GameSettingsObject object{};
    object.state = state;
    object.current.language_id = language;
    // Fills the rest of the block with 1, 2, 3 and so on, so a byte that was dropped, moved or
    // zeroed shows up in the comparison after applying.
    for (u32 i = 0; i < sizeof(object.current.other); ++i) object.current.other[i] = u8(i + 1);
    image.put(SETTINGS, object);
    image.put<u64>(game::GAME_SETTINGS, image.address(SETTINGS));
  }
  // The build check wants the expected bytes at all three places. Until this has run it says no,
  // and so do the calls that depend on it.
  void place_code() {
    image.place_guarded(game::LANGUAGE_TABLE_BUILD, reinterpret_cast<void*>(fake_apply));
    image.place_guarded(game::SETTINGS_CURRENT, reinterpret_cast<void*>(fake_apply));
    image.place_guarded(game::SETTINGS_APPLY, reinterpret_cast<void*>(fake_apply));
  }

  fake_game::Image image;
  u64 next_name = NAMES;
};

}  // namespace

TEST_F(GameLanguageMemory, ReadsTheTableAndSkipsUnusedEntries) {
  standard_table();
  EXPECT_EQ(codes(), (std::vector<std::string>{"en", "de", "pl"}));
  Vec<GameLanguage> table;
  ASSERT_TRUE(default_game_language_seams().read_table(table));
  // Index 1 is German, from slot 2, because the unused slot 1 is left out of the result.
  EXPECT_TRUE(table[1].offered);
  EXPECT_FALSE(table[2].offered);
  EXPECT_EQ(std::string(table[1].name(game::LANGUAGE_NAME_NATIVE).data()), "Deutsch");
  EXPECT_EQ(table[2].id, 7u);
}

TEST_F(GameLanguageMemory, TablesThatAreNotThere) {
  // Each case starts from a good table and spoils one thing, so the refusal can only come from
  // that.
  struct Case {
    const char* name;
    void (*spoil)(GameLanguageMemory&);
  };
  const Case cases[] = {
      {"no table yet", [](GameLanguageMemory& t) { t.image.put<u64>(game::LANGUAGE_TABLE, 0); }},
      {"count not a power of two", [](GameLanguageMemory& t) { t.header(3, t.image.address(ENTRIES)); }},
      {"count of zero", [](GameLanguageMemory& t) { t.header(0, t.image.address(ENTRIES)); }},
      {"count over 256", [](GameLanguageMemory& t) { t.header(512, t.image.address(ENTRIES)); }},
      {"entries pointer fails the check", [](GameLanguageMemory& t) { t.header(4, t.image.address(ENTRIES) + 4); }},
      {"entries not readable", [](GameLanguageMemory& t) { fake_game::set_readable_end(t.image.address(ENTRIES + 64)); }},
      {"table pointer unaligned",
       [](GameLanguageMemory& t) { t.image.put<u64>(game::LANGUAGE_TABLE, t.image.address(TABLE) + 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One case moves the end of readable memory down to 64 bytes into the entries. It has to go
    // back up before the next table is read, or the later cases would be refused for that reason
    // and not for their own.
    fake_game::set_readable_end(image.address(game::IMAGE_SIZE));
    standard_table();
    c.spoil(*this);
    EXPECT_EQ(codes(), std::vector<std::string>{"(no table)"});
  }
  // 256 entries of which two are used is a table.
  fake_game::set_readable_end(image.address(game::IMAGE_SIZE));
  standard_table();
  // 256 is the highest count accepted, as the 512 above is refused. The slots behind the first
  // four were never written and give no languages.
  header(256, image.address(ENTRIES));
  EXPECT_EQ(codes(), (std::vector<std::string>{"en", "de", "pl"}));
}

TEST_F(GameLanguageMemory, EntriesWithBadNamesAreLeftOut) {
  // The limit is 64 characters without the closing zero: 64 pass, 65 do not.
  std::string longest(64, 'n'), too_long(65, 'n');
  entry(0, 1, true, {"en", "en-US", "English", longest, "a", "b"});
  entry(1, 2, true, {"fr", "fr-FR", "French", too_long, "a", "b"});
  // A control character in a single name is enough to drop the entry. The next one has bytes above
  // 0x7F and is dropped too, while the good entry in slot 0 stays: a bad name costs its own
  // language, not the table.
  entry(2, 3, true, {"de", "de-DE", "Germ\x01n", "Deutsch", "a", "b"});
  entry(3, 4, true, {"es", "es-ES", "Espa\xC3\xB1ol", "Spanish", "a", "b"});
  header(4, image.address(ENTRIES));
  EXPECT_EQ(codes(), std::vector<std::string>{"en"});
  // A name that runs into memory that is not there.
  entry(0, 1, true, {"en", "en-US", "English", "English", "a", "b"});
  game::GameLanguageEntry e = image.get<game::GameLanguageEntry>(ENTRIES);
  // The fifth name points 0x100 bytes past the end of readable memory. It isn't one of the names
  // the setting is matched against, yet it still rules the entry out. The list is then empty,
  // which is not the same as no table.
  e.names[4] = fake_game::readable_end() + 0x100;
  image.put(ENTRIES, e);
  EXPECT_EQ(codes(), std::vector<std::string>{});
}

TEST_F(GameLanguageMemory, SettingsCurrentLanguageAndApply) {
  GameLanguageSeams game = default_game_language_seams();
  // No code is placed yet, so the build check fails, there is no current language and the settings
  // don't count as idle.
  EXPECT_FALSE(game.build_matches());
  EXPECT_FALSE(game.current_language().has());
  EXPECT_FALSE(game.settings_idle());
  place_code();
  EXPECT_TRUE(game.build_matches());

  // State 1 is busy. The current language can be read all the same; only applying has to wait for
  // SETTINGS_IDLE.
  settings(1, 3);
  ASSERT_TRUE(game.current_language().has());
  EXPECT_EQ(*game.current_language(), 3u);
  EXPECT_FALSE(game.settings_idle());
  settings(game::SETTINGS_IDLE, 3);
  EXPECT_TRUE(game.settings_idle());

  // Called directly, without the switch, so what is checked here is the block that reaches the
  // game's routine.
  game.apply_language(7);
  ASSERT_EQ(g_applied.calls, 1u);
  EXPECT_EQ(g_applied.object, image.address(SETTINGS));
  EXPECT_EQ(g_applied.block.language_id, 7u);
  game::GameSettingsObject object = image.get<game::GameSettingsObject>(SETTINGS);
  // The routine takes a whole settings block, so all but the language id must be copied from the
  // current one. Otherwise changing the language would also change the player's other settings.
  EXPECT_EQ(std::memcmp(g_applied.block.other, object.current.other, sizeof(object.current.other)), 0)
      << "the rest of the settings is handed back unchanged";
  EXPECT_EQ(object.current.language_id, 3u) << "the game's own block is not written";

  // One code byte off: the build check says no and nothing is applied.
  image.put<u8>(game::SETTINGS_APPLY.offset + 7, 'X');
  EXPECT_FALSE(game.build_matches());
  // apply_language looks at the code itself and doesn't rely on the caller having asked
  // build_matches first. The call count stays at 1.
  game.apply_language(7);
  EXPECT_EQ(g_applied.calls, 1u);
}
