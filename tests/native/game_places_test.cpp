// The places of a game build, in the images of the harness's builds
// (tools/harness/game_image.h) laid out in a native fake image: the
// supported build keeps the profile's offsets and searches nothing; another
// build with the supported layout is found exactly there (the cross-check of
// the profile's signatures and of the native registration); the moved build
// is found everywhere and remembered; the broken build loses exactly what it
// lacks; the remembered file, damaged or from another build, and signatures
// that match several places.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/signature.h"

using namespace zelkor;
using zk_harness::build_offset;
using zk_harness::GameBuild;
namespace fs = std::filesystem;

namespace {

void ZK_WINAPI nothing() {}

constexpr const char* MOD_ID = "zelkor-places-test";
constexpr const char* FILE_NAME = "mods\\zelkor-places-test\\game_places.txt";

std::vector<std::string> messages(std::vector<std::string> lines) {
  for (std::string& line : lines)
    if (line.rfind("zelkor: ", 0) == 0) line = line.substr(8);
  return lines;
}

bool begins(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// The lines that begin with `prefix`.
std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

std::string hex(u64 value) {
  std::ostringstream s;
  s << std::hex << value;
  return s.str();
}

const game::GamePlace& place_named(const char* name) {
  for (const game::GamePlace& p : game::PLACES)
    if (std::string(p.name) == name) return p;
  ADD_FAILURE() << "no place " << name;
  return game::PLACES[0];
}

// The fake image's import cells hold the memory query and the file functions.
const std::string WINDOWS_FUNCTIONS = "game: 6 of 11 Windows functions found in the game's import table";

const std::string ALL_ON =
    "game: on: notice box, front-end sounds, game key state, player, entity handles, game pads, game "
    "language, menu movie, clean frame, player's controls, natives, player utilities";

class GamePlaces : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::set_time_ms(1000);
    std::string pattern = (fs::temp_directory_path() / "zk-places-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::string exe = dir_ + "/GTA6.exe";
    fake_host::set_module_file_name(std::u16string(exe.begin(), exe.end()));
    ZELKOR_LINK.game_base = image_.address(0);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fake_host::install();
    fake_host::fresh_load();
  }

  // The image of the build, with the file functions in its import cells.
  void load(GameBuild build) {
    image_.build(build, reinterpret_cast<const void*>(nothing));
    for (const auto& cell : game::BUILTIN_IMPORT_CELLS)
      for (const char* name : {"GetFileAttributesW", "CreateDirectoryW", "DeleteFileW", "MoveFileExW"})
        if (std::string(cell.function()) == name)
          image_.put<u64>(build_offset(build, cell.offset), u64(fake_files::function(name)));
    build_ = build;
    fake_host::take_debug_lines();
  }
  // One start of the library: a fresh load that finds the places.
  std::vector<std::string> start() {
    fake_host::fresh_load();
    game_places_start(MOD_ID);
    return messages(fake_host::take_debug_lines());
  }

  std::string file_path() const { return dir_ + "/mods/zelkor-places-test/game_places.txt"; }
  std::string file_text() const {
    std::ifstream in(file_path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write_file(const std::string& text) {
    fs::create_directories(dir_ + "/mods/zelkor-places-test");
    std::ofstream(file_path(), std::ios::binary) << text;
  }
  // The file text with `from` replaced by `to` (once).
  std::string file_with(const std::string& from, const std::string& to) {
    std::string text = file_text();
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  u64 at(u32 profile_offset) const { return image_.address(build_offset(build_, profile_offset)); }
  void expect_every_place_where_the_build_has_it() {
    for (const game::GamePlace& p : game::PLACES) {
      SCOPED_TRACE(p.name);
      EXPECT_EQ(game_place_address(p.offset), zk_harness::build_has_place(build_, p.offset) ? at(p.offset) : 0);
    }
    for (const game::NativeInfo* n : game::ALL_NATIVES) {
      SCOPED_TRACE(n->name);
      EXPECT_EQ(native_handler_address(*n), zk_harness::build_has_native(build_, n->hash) ? at(n->handler) : 0);
    }
  }

  fake_game::Image image_;
  GameBuild build_ = GameBuild::Supported;
  std::string dir_;
};

// [SECTION] The profile's places

// Every place the library reaches through game_base has a signature, once:
// the remembered file names places, and a lookup goes by the profile offset.
TEST(GamePlacesProfile, EveryPlaceHasOneEntryByOffsetAndByName) {
  std::vector<u32> reached = {game::NOTICE_OBJECT, game::KEY_STATE_ARRAYS, game::KEY_STATE_COUNTER,
                              game::PLAYER_POINTER, game::CONTROLS_TABLE,  game::GAME_PADS,
                              game::LANGUAGE_TABLE, game::GAME_SETTINGS,   game::MOVIE_STORE,
                              game::TIMECYCLE_MODIFIER_TABLE, game::NATIVE_REGISTRATION,
                              game::PLAYER_CONTROLS.offset, game::CONTROLS_DISABLE_ALL_FOR.offset};
  for (u32 pool : game::ENTITY_POOLS) reached.push_back(pool);
  for (const game::GuardedFunction* f :
       {&game::NOTICE_SHOW, &game::NOTICE_SHOW_FOR, &game::NOTICE_CLEAR, &game::SOUND_SET_FOR_HASH,
        &game::SOUND_IN_SET, &game::SOUND_PLAY_FRONTEND, &game::LANGUAGE_TABLE_BUILD, &game::SETTINGS_CURRENT,
        &game::SETTINGS_APPLY, &game::MEMORY_FILE_NAME, &game::DATA_FILE_LOADER, &game::DATA_FILE_ACCEPTS,
        &game::DATA_FILE_LOAD, &game::DATA_FILE_UNLOAD, &game::STRING_HASH, &game::TIMECYCLE_FIND_MODIFIER})
    reached.push_back(f->offset);
  for (const game::GuardedFunction* f : game::MOVIE_STORE_FUNCTIONS) reached.push_back(f->offset);
  for (const game::GuardedFunction* f : game::PLAYER_UTILITY_FUNCTIONS) reached.push_back(f->offset);
  EXPECT_EQ(reached.size(), usize(game::PLACE_COUNT));
  for (u32 offset : reached) {
    int entries = 0;
    for (const game::GamePlace& p : game::PLACES) entries += p.offset == offset;
    EXPECT_EQ(entries, 1) << std::hex << offset;
  }
  for (u32 i = 0; i < game::PLACE_COUNT; ++i) {
    const game::GamePlace& p = game::PLACES[i];
    SCOPED_TRACE(p.name);
    for (u32 k = i + 1; k < game::PLACE_COUNT; ++k) EXPECT_NE(std::string(p.name), game::PLACES[k].name);
    bool named = false;
    for (const char* feature : game::FEATURES) named = named || std::string(feature) == p.feature;
    EXPECT_TRUE(named) << p.feature;
    // What a function's check compares is its guard: the same bytes.
    if (p.kind == game::PlaceKind::Function) EXPECT_EQ(p.reference, p.offset);
  }
}

// [SECTION] The supported build and the cross-check

const std::string SUPPORTED_BUILD_LINE =
    "game: build 0x6af783d4 (image of 0xac00000 bytes) is the supported build: its places are at their own "
    "offsets";

TEST_F(GamePlaces, TheSupportedBuildKeepsTheProfilesOffsetsAndSearchesNothing) {
  load(GameBuild::Supported);
  EXPECT_TRUE(game_places_known());  // before any start
  // The short report: the build and every feature on.
  EXPECT_EQ(start(), (std::vector<std::string>{SUPPORTED_BUILD_LINE, ALL_ON}));
  expect_every_place_where_the_build_has_it();
  // Any profile offset is game_base plus it there, place or not.
  EXPECT_EQ(game_place_address(game::PED_POSITION), image_.address(game::PED_POSITION));
  EXPECT_FALSE(game_place_gone(game::GAME_PADS));
  EXPECT_FALSE(fs::exists(file_path()));
}

// A guard that fails on the supported build turns its feature off in the
// report, in the guard's words; the other places stay where they are.
TEST_F(GamePlaces, TheSupportedBuildsReportNamesEachFeatureWhoseGuardFails) {
  load(GameBuild::Supported);
  image_.put<u8>(game::SOUND_PLAY_FRONTEND.offset, 0xCC);
  image_.put<u8>(game::MOVIE_ATTACH.offset + 7, 0xCC);
  image_.put<u8>(game::MOVIE_INVOKE.offset, 0xCC);
  EXPECT_EQ(start(), (std::vector<std::string>{
                         SUPPORTED_BUILD_LINE,
                         "game: front-end sounds off: play front-end sound at +0x1d3b140 does not match this game "
                         "build",
                         "game: menu movie off: movie attach at +0x22a12b0 does not match this game build; movie "
                         "root call at +0x22a1640 does not match this game build",
                         "game: on: notice box, game key state, player, entity handles, game pads, game language, "
                         "clean frame, player's controls, natives, player utilities",
                     }));
  EXPECT_EQ(game_place_address(game::SOUND_PLAY_FRONTEND.offset), at(game::SOUND_PLAY_FRONTEND.offset));
  EXPECT_FALSE(fs::exists(file_path()));
  // Without the game's image there is nothing to check.
  ZELKOR_LINK.game_base = 0;
  EXPECT_EQ(start(), (std::vector<std::string>{"game: build 0x6af783d4 is the supported build, but no game image "
                                               "is there: no game place can be read",
                                               "game: on: nothing"}));
}

// Another timestamp on the supported build's layout: every signature leads
// to the profile's own offset, and the native registration to the fixed
// handlers, so the profile agrees with itself.
TEST_F(GamePlaces, SignaturesAndTheRegistrationFindTheSupportedBuildsFixedPlaces) {
  load(GameBuild::Supported);
  ZELKOR_LINK.game_timestamp = 0x12345678;
  std::vector<std::string> lines = start();
  EXPECT_EQ(starting(lines, "game: ").size(), lines.size());
  // Nothing is found elsewhere than the profile says.
  for (const std::string& line : lines) EXPECT_EQ(line.find(" found at +0x"), std::string::npos) << line;
  EXPECT_TRUE(has(lines, "game: 21 of 21 natives found through the native registration"));
  EXPECT_TRUE(has(lines, ALL_ON)) << testing::PrintToString(lines);
  expect_every_place_where_the_build_has_it();
}

// [SECTION] The moved build

TEST_F(GamePlaces, AMovedBuildHasEveryPlaceFoundAndRemembered) {
  load(GameBuild::Moved);
  EXPECT_FALSE(game_places_known());
  EXPECT_EQ(game_place_address(game::NOTICE_OBJECT), 0u);  // not before the search
  std::vector<std::string> lines = start();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "game: build 0x6b1f0a2c (image of 0xac00000 bytes) is not the supported build 0x6af783d4: its "
            "places are found by their code");
  expect_every_place_where_the_build_has_it();
  // One line for every place, each where this build keeps it.
  for (const game::GamePlace& p : game::PLACES)
    EXPECT_TRUE(has(lines, "game: " + std::string(p.name) + " found at +0x" +
                               hex(build_offset(GameBuild::Moved, p.offset)) + " (0 ms)"))
        << p.name;
  EXPECT_TRUE(has(lines, "game: 21 of 21 natives found through the native registration"));
  EXPECT_TRUE(has(lines, WINDOWS_FUNCTIONS));
  EXPECT_TRUE(has(lines, ALL_ON));
  ASSERT_EQ(lines.size(), 1 + game::PLACE_COUNT + 4) << testing::PrintToString(lines);
  EXPECT_TRUE(begins(lines.back(), "game: 50 places: 50 found by their code in 0 ms (")) << lines.back();
  EXPECT_NE(lines.back().find(" bytes searched), 0 remembered, 0 gone; kept in " + std::string(FILE_NAME)),
            std::string::npos)
      << lines.back();

  // The file: the build, then where each place's signature matched and where the place is.
  std::string text = file_text();
  EXPECT_NE(text.find("\nbuild 0x6b1f0a2c 0x0ac00000\n"), std::string::npos) << text;
  const game::GamePlace& store = place_named("movie store");
  EXPECT_NE(text.find("found 0x" + hex(0x100000000ull + build_offset(GameBuild::Moved, store.reference)).substr(1) +
                      " 0x" + hex(0x100000000ull + build_offset(GameBuild::Moved, store.offset)).substr(1) +
                      " movie store\n"),
            std::string::npos)
      << text;

  // The next start re-checks them and searches nothing; the file stays.
  u32 moves = fake_files::calls().move;
  lines = start();
  expect_every_place_where_the_build_has_it();
  EXPECT_TRUE(has(lines, "game: notice box found at +0x" +
                             hex(build_offset(GameBuild::Moved, game::NOTICE_OBJECT)) + " (remembered)"));
  EXPECT_EQ(lines.back(), "game: 50 places: 0 found by their code in 0 ms (0 bytes searched), 50 remembered, 0 "
                          "gone; read from " + std::string(FILE_NAME));
  EXPECT_EQ(file_text(), text);
  EXPECT_EQ(fake_files::calls().move, moves);
}

// A native the registration gives is used only when its handler shows the
// native's first bytes: the moved build's decoy entry for GET_GAME_TIMER
// leads to GET_CLOCK_HOURS' handler.
i32 g_hours = 0;
void ZK_WINAPI clock_hours(game::NativeCallFrame* frame) { frame->results[0] = u64(g_hours); }

TEST_F(GamePlaces, NativesAreCalledWhereTheRegistrationLeadsOnceTheirFirstBytesMatch) {
  load(GameBuild::Moved);
  zk_harness::write_native(image_.base(), GameBuild::Moved, game::GET_CLOCK_HOURS,
                           reinterpret_cast<const void*>(clock_hours));
  start();
  EXPECT_EQ(native_handler_address(game::GET_GAME_TIMER), at(game::GET_GAME_TIMER.handler));
  g_hours = 21;
  EXPECT_EQ(call_no_args(game::GET_CLOCK_HOURS, 1).as_int(), 21);
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

// [SECTION] The broken build

TEST_F(GamePlaces, ABrokenBuildTurnsOffExactlyWhatItLacks) {
  load(GameBuild::Broken);
  std::vector<std::string> lines = start();
  expect_every_place_where_the_build_has_it();
  EXPECT_TRUE(game_place_gone(game::SOUND_PLAY_FRONTEND.offset));
  EXPECT_TRUE(game_place_gone(game::GAME_PADS));
  EXPECT_FALSE(game_place_gone(game::SOUND_IN_SET.offset));
  std::vector<std::string> report = starting(lines, "game: ");
  std::vector<std::string> tail(report.end() - 7, report.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "game: 20 of 21 natives found through the native registration",
                      "game: native GET_CLOCK_MINUTES not found in this game build; its calls answer 0",
                      WINDOWS_FUNCTIONS,
                      "game: front-end sounds off: play front-end sound not found in this game build",
                      "game: game pads off: game pad slots not found in this game build",
                      "game: on: notice box, game key state, player, entity handles, game language, menu "
                      "movie, clean frame, player's controls, natives, player utilities",
                      tail.back(),
                  }));
  EXPECT_TRUE(begins(tail.back(), "game: 50 places: 48 found by their code in 0 ms (")) << tail.back();
  EXPECT_NE(tail.back().find(", 0 remembered, 2 gone; kept in"), std::string::npos) << tail.back();

  // What is gone stays off, quietly: the guard says no without a line of its own.
  GameGuard guard{};
  const game::GuardedFunction* sounds[] = {&game::SOUND_SET_FOR_HASH, &game::SOUND_PLAY_FRONTEND};
  EXPECT_FALSE(game_guard_check(guard, "front-end sounds", sounds));
  EXPECT_EQ(call_no_args(game::GET_CLOCK_MINUTES, 1).as_int(), 0);
  EXPECT_TRUE(fake_host::take_debug_lines().empty());

  // Remembered as gone with the signature it was searched with: not searched again.
  std::string text = file_text();
  EXPECT_NE(text.find("\ngone play front-end sound = " + std::string(place_named("play front-end sound").signature) +
                      "\n"),
            std::string::npos)
      << text;
  lines = start();
  EXPECT_EQ(lines.back(), "game: 50 places: 0 found by their code in 0 ms (0 bytes searched), 48 remembered, 2 "
                          "gone; read from " + std::string(FILE_NAME));
  EXPECT_TRUE(has(lines, "game: game pads off: game pad slots not found in this game build"));
}

// [SECTION] The remembered file

TEST_F(GamePlaces, TheRememberedFileIsCheckedAndWhatFailsIsSearchedAgain) {
  const game::GamePlace& store = place_named("movie store");
  std::string store_line = "found 0x" + hex(0x100000000ull + build_offset(GameBuild::Moved, store.reference)).substr(1) +
                           " 0x" + hex(0x100000000ull + build_offset(GameBuild::Moved, store.offset)).substr(1) +
                           " movie store";
  struct Case {
    const char* what;
    std::string from, to;           // the change to the file of a first start
    std::vector<std::string> lines;  // lines the next start logs (among others)
    const char* summary;             // how its summary begins
  } cases[] = {
      {"a place that is no longer where it was", store_line,
       "found 0x" + hex(0x100000000ull + build_offset(GameBuild::Moved, store.reference) + 8).substr(1) + " 0x" +
           hex(0x100000000ull + build_offset(GameBuild::Moved, store.offset)).substr(1) + " movie store",
       {}, "game: 50 places: 1 found by their code in 0 ms ("},
      {"a place leading elsewhere than remembered", store_line,
       "found 0x" + hex(0x100000000ull + build_offset(GameBuild::Moved, store.reference)).substr(1) + " 0x" +
           hex(0x100000000ull + build_offset(GameBuild::Moved, store.offset) + 8).substr(1) + " movie store",
       {}, "game: 50 places: 1 found by their code in 0 ms ("},
      {"a file of another build", "build 0x6b1f0a2c", "build 0x6b1f0a2d",
       {"game: game_places.txt is of build 0x6b1f0a2d (image of 0xac00000 bytes), not this one: its places are "
        "searched anew"},
       "game: 50 places: 50 found by their code in 0 ms ("},
      {"another image size", "0x0ac00000\n", "0x0ac10000\n",
       {"game: game_places.txt is of build 0x6b1f0a2c (image of 0xac10000 bytes), not this one: its places are "
        "searched anew"},
       "game: 50 places: 50 found by their code in 0 ms ("},
      {"lines that cannot be read", store_line + "\n", store_line + "\nfound movie store\nplace 0x1 0x2 x\n",
       {}, "game: 50 places: 0 found by their code in 0 ms (0 bytes searched), 50 remembered"},
      {"a damaged offset", store_line, "found 0x0zz 0x1 movie store", {},
       "game: 50 places: 1 found by their code in 0 ms ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load(GameBuild::Moved);
    start();
    write_file(file_with(c.from, c.to));
    std::vector<std::string> lines = start();
    for (const std::string& line : c.lines) EXPECT_TRUE(has(lines, line)) << line << testing::PrintToString(lines);
    EXPECT_TRUE(begins(lines.back(), c.summary)) << lines.back();
    expect_every_place_where_the_build_has_it();
    // Written back as a first start of the build would have written it.
    EXPECT_NE(file_text().find(store_line + "\n"), std::string::npos);
    TearDown();
  }
}

TEST_F(GamePlaces, UnreadableLinesAreNamedByNumber) {
  load(GameBuild::Moved);
  start();
  write_file(file_text() + "found movie store\nplace 0x1 0x2 x\n");
  // Two comment lines, the build and 50 places come first.
  std::vector<std::string> lines = start();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "game: game_places.txt: lines 54, 55 not understood, ignored");
}

TEST_F(GamePlaces, SignaturesFromTheFileReplaceTheProfiles) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> lines;
    bool string_hash_found;
  } cases[] = {
      {"another signature that finds it", "signature string hash = ?? ?? 53 54 52 48 53 48", {}, true},
      {"one that finds nothing", "signature string hash = EB 06 53 54 52 48 53 00",
       {"game: clean frame off: string hash not found in this game build"}, false},
      {"one that cannot be read", "signature string hash = EB 06 5",
       {"game: game_places.txt line 3: the signature of string hash cannot be read (a byte is two hex digits "
        "or ?? at character 7); the profile's is used"},
       true},
      {"one for no place", "signature string hush = EB 06 53 54 52 48 53 48",
       {"game: game_places.txt line 3: no game place is called string hush"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load(GameBuild::Moved);
    write_file("# mine\nbuild 0x6b1f0a2c 0x0ac00000\n" + c.line + "\n");
    std::vector<std::string> lines = start();
    for (const std::string& line : c.lines) EXPECT_TRUE(has(lines, line)) << line << testing::PrintToString(lines);
    EXPECT_EQ(game_place_address(game::STRING_HASH.offset), c.string_hash_found ? at(game::STRING_HASH.offset) : 0);
    // Kept in the file for the next start.
    EXPECT_NE(file_text().find(c.line + "\n"), std::string::npos);
    TearDown();
  }
}

// [SECTION] Several matches

TEST_F(GamePlaces, SeveralMatchesCountOnlyWhenExactlyOneLeadsToAPlaceThatPassesItsCheck) {
  struct Case {
    const char* what;
    std::string line;
    const char* place;
    bool found;
    std::string off;
  } cases[] = {
      // The nine movie functions match; only one shows the loader's first bytes.
      {"matches whose first bytes are another function's", "signature movie loader = EB 06 4D ?? ?? ?? ?? ?? 48 B8",
       "movie loader", true, ""},
      // Ten other data references lie within the player's near window, each
      // leading to data of its own.
      {"data places", "signature player = EB 06 ?? ?? ?? ?? ?? ?? 48 8D 05 <?? ?? ?? ?\?>", "player", false,
       "game: player off: player found in 11 places, none of them certain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    load(GameBuild::Moved);
    write_file("build 0x6b1f0a2c 0x0ac00000\n" + c.line + "\n");
    std::vector<std::string> lines = start();
    const game::GamePlace& p = place_named(c.place);
    EXPECT_EQ(game_place_address(p.offset), c.found ? at(p.offset) : 0);
    if (!c.off.empty()) {
      EXPECT_TRUE(has(lines, c.off)) << testing::PrintToString(lines);
      EXPECT_NE(file_text().find("gone " + std::string(c.place) + " = "), std::string::npos);
    }
    TearDown();
  }
}

// [SECTION] Limits

TEST_F(GamePlaces, AnImageWithoutHeadersHasNoPlaceToFind) {
  ZELKOR_LINK.game_timestamp = zk_harness::MOVED_BUILD_TIMESTAMP;
  image_.answer_memory_queries();
  std::vector<std::string> lines = start();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "game: build 0x6b1f0a2c is not the supported build 0x6af783d4 and its image has no readable header: no "
            "game place can be found");
  EXPECT_TRUE(has(lines, "game: on: nothing"));
  EXPECT_TRUE(has(lines, "game: game pads off: game pad slots not searched: the game image has no readable header"));
  for (const game::GamePlace& p : game::PLACES) EXPECT_EQ(game_place_address(p.offset), 0u) << p.name;
  EXPECT_FALSE(fs::exists(file_path()));
}

// The search stops when its time is spent: what it had not searched is off
// for this start, not remembered as gone, and found at the next.
TEST_F(GamePlaces, ASearchOutOfTimeLeavesTheRestForTheNextStart) {
  load(GameBuild::Moved);
  fake_host::advance_on_every_read(10);
  std::vector<std::string> lines = start();
  fake_host::advance_on_every_read(0);
  std::vector<std::string> stopped;
  for (const std::string& line : lines)
    if (line.find("not searched: the search stopped after 100 ms") != std::string::npos) stopped.push_back(line);
  EXPECT_FALSE(stopped.empty()) << testing::PrintToString(lines);
  EXPECT_EQ(file_text().find("\ngone "), std::string::npos);
  lines = start();
  expect_every_place_where_the_build_has_it();
  EXPECT_TRUE(has(lines, ALL_ON));
}

}  // namespace
