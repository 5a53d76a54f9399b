// The player and the clock as the engine reads them from a stand-in game image.
#include <gtest/gtest.h>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/player.h"
#include "zelkor-rt/engine/player_state.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;

namespace {

i32 g_hours = 0, g_minutes = 0;
void ZK_WINAPI fake_hours(game::NativeCallFrame* frame) { frame->results[0] = u64(u32(g_hours)); }
void ZK_WINAPI fake_minutes(game::NativeCallFrame* frame) { frame->results[0] = u64(u32(g_minutes)); }

constexpr u64 PLAYER_OBJECT = 0x200000;  // where the test keeps the player object
constexpr u64 PED = 0x201000;            // and the ped

struct GamePlayer : testing::Test {
  fake_game::Image image;
  void SetUp() override {
    // An earlier test's memory query (found or not) must not answer for this image.
    fake_host::fresh_load();
    fake_game::answer_memory_queries(image);
    image.place_function(game::GET_CLOCK_HOURS.handler, reinterpret_cast<void*>(fake_hours));
    image.place_function(game::GET_CLOCK_MINUTES.handler, reinterpret_cast<void*>(fake_minutes));
  }
  void TearDown() override { fake_host::fresh_load(); }
  void place_player(u64 model) {
    image.put<u64>(game::PLAYER_POINTER, image.address(PLAYER_OBJECT));
    image.put<u64>(PLAYER_OBJECT + game::PLAYER_PED, image.address(PED));
    image.put<u64>(PED + game::PED_MODEL_ID, model);
    f32 position[3] = {1300.5f, -20.25f, 31.0f};
    f32 forward[2] = {-1.0f, 0.0f};
    image.put(PED + game::PED_POSITION, position);
    image.put(PED + game::PED_FORWARD, forward);
  }
};

}  // namespace

TEST_F(GamePlayer, ReadsModelPositionAndFacing) {
  place_player(game::MODEL_LUCIA);
  PlayerReading r = read_player_from_game();
  ASSERT_TRUE(r.has_character);
  EXPECT_EQ(r.model, game::MODEL_LUCIA);
  EXPECT_EQ(r.x, 1300.5f);
  EXPECT_EQ(r.y, -20.25f);
  EXPECT_EQ(r.z, 31.0f);
  EXPECT_EQ(r.facing_x, -1.0f);
  EXPECT_EQ(r.facing_y, 0.0f);
}

TEST_F(GamePlayer, UnreadablePlacesGiveNoCharacter) {
  // No player yet.
  EXPECT_FALSE(read_player_from_game().has_character);
  // A player object whose ped pointer fails the pointer check.
  place_player(game::MODEL_JASON);
  image.put<u64>(PLAYER_OBJECT + game::PLAYER_PED, image.address(PED) + 3);
  EXPECT_FALSE(read_player_from_game().has_character);
  image.put<u64>(PLAYER_OBJECT + game::PLAYER_PED, 0x1000);
  EXPECT_FALSE(read_player_from_game().has_character);
  // A ped in memory the system does not report as readable.
  place_player(game::MODEL_JASON);
  fake_game::set_readable_end(image.address(PED + 0x10));
  EXPECT_FALSE(read_player_from_game().has_character);
  fake_game::set_readable_end(image.address(game::IMAGE_SIZE));
  EXPECT_TRUE(read_player_from_game().has_character);
}

TEST_F(GamePlayer, ThereIsAPlayerWhileItsPointerIsSet) {
  EXPECT_FALSE(game_player_exists());
  place_player(game::MODEL_JASON);
  EXPECT_TRUE(game_player_exists());
  image.put<u64>(game::PLAYER_POINTER, 0);
  EXPECT_FALSE(game_player_exists());
}

TEST_F(GamePlayer, ClockFromTheNatives) {
  g_hours = 23;
  g_minutes = 7;
  EXPECT_EQ(game_clock_hours(), 23);
  EXPECT_EQ(game_clock_minutes(), 7);
  g_hours = -1;
  EXPECT_EQ(game_clock_hours(), -1);
}

TEST(GamePlayerWithoutGame, NothingIsRead) {
  EXPECT_FALSE(game_player_exists());
  EXPECT_FALSE(read_player_from_game().has_character);
  EXPECT_EQ(game_clock_hours(), 0);
  EXPECT_EQ(game_clock_minutes(), 0);
}

// [SECTION] The player's state for the game events

namespace {

constexpr u64 PED_POOL = 0x300000;     // descriptor, items (the ped is item 0), flags
constexpr u64 CAR_POOL = 0x310000;
constexpr u32 ITEM = 0x100;
constexpr i32 PED_HANDLE = (0x12 << 17) | 0;
constexpr i32 CAR_HANDLE = (0x31 << 17) | 1;

struct StateNatives {
  i32 death = 0, interior = 0, seat_taken = 99, passengers = 3;
  u32 weapon = game::WEAPON_UNARMED;
  u64 armed_flags = 0;
  u32 seat_questions = 0, passenger_questions = 0;
};
StateNatives g_state;

bool for_ped(game::NativeCallFrame* f) { return i32(u32(f->arguments[0])) == PED_HANDLE; }
void ZK_WINAPI death_state(game::NativeCallFrame* f) { f->results[0] = for_ped(f) ? u32(g_state.death) : 0; }
void ZK_WINAPI interior(game::NativeCallFrame* f) { f->results[0] = for_ped(f) ? u32(g_state.interior) : 0; }
void ZK_WINAPI weapon(game::NativeCallFrame* f) { f->results[0] = for_ped(f) ? g_state.weapon : 0; }
void ZK_WINAPI armed(game::NativeCallFrame* f) {
  g_state.armed_flags = f->arguments[1];
  f->results[0] = for_ped(f) && g_state.weapon != game::WEAPON_UNARMED;
}
void ZK_WINAPI passengers(game::NativeCallFrame* f) {
  ++g_state.passenger_questions;
  f->results[0] = i32(u32(f->arguments[0])) == CAR_HANDLE ? u32(g_state.passengers) : 0;
}
void ZK_WINAPI occupant(game::NativeCallFrame* f) {
  ++g_state.seat_questions;
  bool car = i32(u32(f->arguments[0])) == CAR_HANDLE;
  f->results[0] = car && i32(u32(f->arguments[1])) == g_state.seat_taken ? u32(PED_HANDLE) : 0;
}

struct GamePlayerState : GamePlayer {
  void SetUp() override {
    GamePlayer::SetUp();
    g_state = StateNatives{};
    image.place_function(game::GET_PED_DEATH_STATE.handler, reinterpret_cast<void*>(death_state));
    image.place_function(game::GET_INTERIOR_FROM_ENTITY.handler, reinterpret_cast<void*>(interior));
    image.place_function(game::GET_CURRENT_PED_WEAPON.handler, reinterpret_cast<void*>(weapon));
    image.place_function(game::IS_PED_ARMED.handler, reinterpret_cast<void*>(armed));
    image.place_function(game::GET_VEHICLE_MAX_PASSENGERS.handler, reinterpret_cast<void*>(passengers));
    image.place_function(game::VEHICLE_SEAT_OCCUPANT.handler, reinterpret_cast<void*>(occupant));
    place_player(game::MODEL_LUCIA);
    pool(0, PED_POOL, 0x12);
    pool(1, CAR_POOL, 0x31);
    // The ped is item 0 of the ped pool.
    image.put<u64>(PLAYER_OBJECT + game::PLAYER_PED, image.address(PED_POOL + 0x1000));
    image.put<u64>(PED_POOL + 0x1000 + game::PED_MODEL_ID, game::MODEL_LUCIA);
  }
  // Four items at base + 0x1000, flags at base + 0x2000: item `live` valid.
  void pool(u32 kind, u64 base, u32 generation) {
    game::PoolDescriptor d{};
    d.items = image.address(base + 0x1000);
    d.item_size = ITEM;
    d.item_count = 4;
    d.flags = reinterpret_cast<u32*>(image.address(base + 0x2000));
    d.mask = 1;
    image.put(base, d);
    image.put<u64>(game::ENTITY_POOLS[kind], image.address(base));
    u32 live = kind == 0 ? 0 : 1;
    image.put<u32>(base + 0x2000 + 4 * live, (generation << 17) | 1);
  }
  void sit(u64 item_address) { image.put<u64>(PED_POOL + 0x1000 + game::PED_VEHICLE, item_address); }
};

}  // namespace

TEST_F(GamePlayerState, ReadsTheHandleModelAndWhatTheNativesAnswerForIt) {
  g_state.death = 2;
  g_state.interior = 40;
  g_state.weapon = 0x1B06D571;
  PlayerState s = read_player_state_from_game(PlayerState{});
  ASSERT_TRUE(s.present);
  EXPECT_EQ(s.ped, PED_HANDLE);
  EXPECT_EQ(s.model, game::MODEL_LUCIA);
  EXPECT_EQ(s.death_state, 2);
  EXPECT_EQ(s.interior, 40);
  EXPECT_EQ(s.weapon, 0x1B06D571u);
  EXPECT_TRUE(s.armed);
  EXPECT_EQ(g_state.armed_flags, game::ARMED_ANY_WEAPON);
  EXPECT_EQ(s.vehicle, 0);  // no vehicle pointer: on foot
  EXPECT_EQ(g_state.seat_questions, 0u);
}

TEST_F(GamePlayerState, ASeatIsFoundOnceAndThenAskedForAlone) {
  sit(image.address(CAR_POOL + 0x1000 + ITEM));  // item 1 of the vehicle pool
  g_state.seat_taken = 1;
  PlayerState first = read_player_state_from_game(PlayerState{});
  EXPECT_EQ(first.vehicle, CAR_HANDLE);
  EXPECT_EQ(first.seat, 1);
  EXPECT_EQ(g_state.passenger_questions, 1u);
  EXPECT_EQ(g_state.seat_questions, 3u);  // the driver's seat, 0, then 1
  g_state.seat_questions = 0;
  PlayerState again = read_player_state_from_game(first);
  EXPECT_EQ(again.seat, 1);
  EXPECT_EQ(g_state.seat_questions, 1u);
  EXPECT_EQ(g_state.passenger_questions, 1u);
  // The player moved to the driver's seat: the last seat first, then the rest.
  g_state.seat_taken = game::SEAT_DRIVER;
  g_state.seat_questions = 0;
  PlayerState moved = read_player_state_from_game(again);
  EXPECT_EQ(moved.seat, game::SEAT_DRIVER);
  EXPECT_EQ(g_state.seat_questions, 2u);
}

TEST_F(GamePlayerState, WithoutASeatOrAHandleThereIsLess) {
  // A vehicle pointer that names no seat of the ped (getting in): on foot.
  sit(image.address(CAR_POOL + 0x1000 + ITEM));
  g_state.seat_taken = 99;
  PlayerState getting_in = read_player_state_from_game(PlayerState{});
  EXPECT_TRUE(getting_in.present);
  EXPECT_EQ(getting_in.vehicle, 0);
  EXPECT_EQ(g_state.seat_questions, 4u);  // the driver's and three passengers'
  // A vehicle pointer that is no live vehicle: no seat is asked.
  g_state.seat_questions = 0;
  sit(image.address(CAR_POOL + 0x1000 + 2 * ITEM));
  EXPECT_EQ(read_player_state_from_game(PlayerState{}).vehicle, 0);
  EXPECT_EQ(g_state.seat_questions, 0u);
  // A ped that is no live item of the ped pool has no state at all.
  image.put<u32>(PED_POOL + 0x2000, 0);
  EXPECT_FALSE(read_player_state_from_game(PlayerState{}).present);
  image.put<u64>(game::PLAYER_POINTER, 0);
  EXPECT_FALSE(read_player_state_from_game(PlayerState{}).present);
}
