// The player and the clock as the engine reads them from a stand-in game image.
#include <gtest/gtest.h>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/player.h"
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
