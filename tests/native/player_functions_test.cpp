// The player utilities' game functions (game_profile.h, "Player utilities"):
// the player's ped found through the player pointer and pool 0, each
// utility on only while its own functions show the profile's code bytes
// (one that differs turns that utility off with one line and leaves the
// others on), and each function called in its calling shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/player_functions.h"

using namespace zelkor;

namespace {

// Offsets into the image, far enough apart not to overlap: four items of 0x200 bytes take up 0x800
// from 0x220000, and the player's ped at index 1 sits at 0x220200.
constexpr u64 PLAYER_OBJECT = 0x200000;
constexpr u64 DESCRIPTOR = 0x210000;
constexpr u64 ITEMS = 0x220000;
constexpr u64 FLAGS = 0x230000;
constexpr u32 ITEM_SIZE = 0x200;
constexpr u32 PLAYER_INDEX = 1;
// Comes to 0x660001. The lowest bit marks the item as live, and the upper part gives the handle
// something besides the index to carry.
constexpr u32 PLAYER_FLAGS = (0x33u << 17) | 1;

// Calls are logged in order as text, so one comparison checks the sequence, the arguments and that
// nothing else was called.
std::vector<std::string> g_calls;
void* g_ped_seen = nullptr;

bool ZK_WINAPI fake_invincible(void* ped, bool on) {
  g_ped_seen = ped;
  g_calls.push_back(on ? "invincible on" : "invincible off");
  return true;
}
// Answers 6 whatever is asked for, so a caller that handed back its own argument would be noticed.
u32 ZK_WINAPI fake_slots(void* ped, u32 slots) {
  g_ped_seen = ped;
  g_calls.push_back("slots " + std::to_string(slots));
  return 6;
}
void ZK_WINAPI fake_place(void*, f32 x, f32 y, f32 z) {
  g_calls.push_back("place " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(int(z)));
}
// The ground lies at height 4. The height is written even when the probe fails, so a caller has to
// go by the return value and not by what it finds in the output.
bool ZK_WINAPI fake_probe(f32, f32, f32 from, f32* ground) {
  g_calls.push_back("probe from " + std::to_string(int(from)));
  *ground = 4;
  return from >= 4;
}
// 0x40003 is 262147, the number that shows up in the seat entries of the log.
i32 ZK_WINAPI fake_nearest(f32, f32, f32, f32 radius) {
  g_calls.push_back("nearest within " + std::to_string(int(radius)));
  return 0x40003;
}
// Accepts seat 0 alone, which lets a test see both a success and a refusal.
bool ZK_WINAPI fake_seat(void*, i32 vehicle, i32 seat) {
  g_calls.push_back("seat " + std::to_string(vehicle) + " " + std::to_string(seat));
  return seat == 0;
}
// The ped carries just the weapon whose hash is 77, which is what fake_hash gives for
// weapon_pistol.
bool ZK_WINAPI fake_draw(void*, u32 hash) { return hash == 77; }
u32 ZK_WINAPI fake_hash(const char* text) { return std::string(text) == "weapon_pistol" ? 77 : 1; }

// The vehicle natives: two passengers beside the driver, the driver's seat taken.
void ZK_WINAPI fake_passengers(game::NativeCallFrame* frame) { frame->results[0] = 2; }
// The seat is taken from the low 32 bits of the argument and made signed again, so a negative seat
// number compares correctly. A result of 0 means that the seat is empty.
void ZK_WINAPI fake_occupant(game::NativeCallFrame* frame) {
  i32 seat = i32(u32(frame->arguments[1]));
  frame->results[0] = seat == game::SEAT_DRIVER ? 0x50001 : 0;
}
void ZK_WINAPI fake_death(game::NativeCallFrame* frame) { frame->results[0] = 2; }

struct PlayerFunctions : testing::Test {
  fake_game::Image image;
  // The fresh load comes first, so that no answer remembered from an earlier test is used. The
  // debug lines are emptied last, so a test sees only the lines it causes itself.
  void SetUp() override {
    fake_host::fresh_load();
    fake_game::answer_memory_queries(image);
    g_calls.clear();
    // These functions go in through place_guarded, which goes with the code bytes that are checked
    // before a utility is on. The natives further down are placed at their handlers instead.
    image.place_guarded(game::PED_SET_INVINCIBLE, reinterpret_cast<void*>(fake_invincible));
    image.place_guarded(game::PED_SET_WEAPON_SLOTS, reinterpret_cast<void*>(fake_slots));
    image.place_guarded(game::PED_PLACE, reinterpret_cast<void*>(fake_place));
    image.place_guarded(game::GROUND_PROBE, reinterpret_cast<void*>(fake_probe));
    image.place_guarded(game::NEAREST_VEHICLE, reinterpret_cast<void*>(fake_nearest));
    image.place_guarded(game::PED_SEAT_IN_VEHICLE, reinterpret_cast<void*>(fake_seat));
    image.place_guarded(game::PED_DRAW_WEAPON, reinterpret_cast<void*>(fake_draw));
    image.place_guarded(game::STRING_HASH, reinterpret_cast<void*>(fake_hash));
    image.place_function(game::GET_VEHICLE_MAX_PASSENGERS.handler, reinterpret_cast<void*>(fake_passengers));
    image.place_function(game::VEHICLE_SEAT_OCCUPANT.handler, reinterpret_cast<void*>(fake_occupant));
    image.place_function(game::GET_PED_DEATH_STATE.handler, reinterpret_cast<void*>(fake_death));
    // The outfit natives are never called in these tests. They need something at their handlers so
    // that the outfit utility counts as available, and any native of the right shape will do.
    image.place_function(game::PED_APPLY_OUTFIT_REQUEST.handler, reinterpret_cast<void*>(fake_passengers));
    image.place_function(game::OUTFIT_REQUEST_IS_LOADED.handler, reinterpret_cast<void*>(fake_passengers));
    // The player's ped: item 1 of pool 0.
    game::PoolDescriptor d{};
    d.items = image.address(ITEMS);
    d.item_size = ITEM_SIZE;
    d.item_count = 4;
    d.flags = reinterpret_cast<u32*>(image.address(FLAGS));
    d.mask = 1;
    image.put(DESCRIPTOR, d);
    image.put<u64>(game::ENTITY_POOLS[0], image.address(DESCRIPTOR));
    // Flags are four bytes per item, so those of item 1 are at 0x230004.
    image.put<u32>(FLAGS + 4 * PLAYER_INDEX, PLAYER_FLAGS);
    image.put<u64>(game::PLAYER_POINTER, image.address(PLAYER_OBJECT));
    // The player object has to hold exactly the address of the pool item, because the lookup
    // accepts a ped only if it is a live item of the pool.
    image.put<u64>(PLAYER_OBJECT + game::PLAYER_PED, ped_address());
    fake_host::take_debug_lines();
  }
  void TearDown() override { fake_host::fresh_load(); }
  u64 ped_address() const { return image.address(ITEMS + ITEM_SIZE * PLAYER_INDEX); }
};

}  // namespace

TEST_F(PlayerFunctions, ThePlayersPedIsItsPoolItemWithItsHandle) {
  Opt<PlayerPed> ped = game_player_ped_with_handle();
  ASSERT_TRUE(ped.has());
  EXPECT_EQ(ped->address, ped_address());
  // The handle is not stored anywhere: it is put together from the item's flag bits and its index.
  EXPECT_EQ(ped->handle, i32((PLAYER_FLAGS & game::POOL_HANDLE_FLAG_BITS) | PLAYER_INDEX));
  EXPECT_TRUE(game_ped_dead(*ped));  // GET_PED_DEATH_STATE answers 2 (dead)

  // A ped that is not a live item of pool 0 is no player's ped.
  image.put<u32>(FLAGS + 4 * PLAYER_INDEX, PLAYER_FLAGS & ~1u);
  EXPECT_FALSE(game_player_ped_with_handle().has());
  // The flags are put back first, so that the null player pointer is the only reason for the next
  // lookup to fail.
  image.put<u32>(FLAGS + 4 * PLAYER_INDEX, PLAYER_FLAGS);
  image.put<u64>(game::PLAYER_POINTER, 0);
  EXPECT_FALSE(game_player_ped_with_handle().has());
}

TEST_F(PlayerFunctions, EachFunctionIsCalledInItsShape) {
  PlayerPed ped = *game_player_ped_with_handle();
  Result<bool> was = game_set_invincible(ped, true);
  ASSERT_TRUE(was);
  // This is what the game function returned, not the value that was just set.
  EXPECT_TRUE(*was);
  EXPECT_EQ(g_ped_seen, reinterpret_cast<void*>(ped.address));
  Result<u32> replaced = game_set_weapon_slots(ped, 3);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*replaced, 6u);
  ASSERT_TRUE(game_place_ped(ped, WorldPosition{1, 2, 3}));
  Result<Opt<f32>> ground = game_ground_below(1, 2, 10);
  ASSERT_TRUE(ground);
  ASSERT_TRUE(ground->has());
  EXPECT_EQ(**ground, 4.0f);
  // Starting at 3 is below the ground at 4. The call itself worked, so the result is a success
  // that holds no height, which is different from an error.
  Result<Opt<f32>> below_ground = game_ground_below(1, 2, 3);
  ASSERT_TRUE(below_ground);
  EXPECT_FALSE(below_ground->has());
  Result<i32> vehicle = game_nearest_vehicle(WorldPosition{}, 10);
  ASSERT_TRUE(vehicle);
  // Two passengers mean seats 0 and 1 beside the driver's. The driver's seat has an occupant, so
  // the search moves on and stops at 0.
  Result<i32> seat = game_free_seat(*vehicle);
  ASSERT_TRUE(seat);
  EXPECT_EQ(*seat, 0);  // the driver's is taken
  ASSERT_TRUE(game_seat_ped(ped, *vehicle, *seat));
  EXPECT_FALSE(game_seat_ped(ped, *vehicle, 1));  // the game refused
  // Finding the free seat leaves no entry, since the fakes for the vehicle natives do not log.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"invincible on", "slots 3", "place 1 2 3", "probe from 10",
                                               "probe from 3", "nearest within 10", "seat 262147 0",
                                               "seat 262147 1"}));
  Result<u32> pistol = game_name_hash("weapon_pistol");
  ASSERT_TRUE(pistol);
  EXPECT_TRUE(game_draw_weapon(ped, *pistol));
  // Hash 5 is not the one the ped carries. The game's plain false becomes a refusal with a reason
  // the caller can show.
  EXPECT_EQ(game_draw_weapon(ped, 5).error(), Error::refused("the player does not carry that weapon"));
}

// One function of the table differs: its utility is off with one line, the others stay on.
TEST_F(PlayerFunctions, AFunctionThatDiffersTurnsOnlyItsUtilityOff) {
  // Pairs a function with the utility that depends on it and the exact line expected in the log.
  struct Case {
    const game::GuardedFunction* function;
    PlayerUtility off;
    const char* line;
  };
  const Case cases[] = {
      {&game::PED_SET_INVINCIBLE, PlayerUtility::Invincibility,
       "game: ped invincibility at +0x2a43100 does not match this game build; invincibility off"},
      {&game::PED_SET_WEAPON_SLOTS, PlayerUtility::WeaponSlots,
       "game: weapon-slot limit at +0x2a43180 does not match this game build; weapon-slot limit off"},
      {&game::GROUND_PROBE, PlayerUtility::Teleport,
       "game: ground probe at +0x2a43280 does not match this game build; teleport off"},
      {&game::PED_SEAT_IN_VEHICLE, PlayerUtility::Seating,
       "game: ped seating at +0x2a43380 does not match this game build; seating off"},
      {&game::PED_DRAW_WEAPON, PlayerUtility::Weapon,
       "game: weapon draw at +0x2a43400 does not match this game build; weapons off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The check's result is remembered for the load, so each round needs a new load before the
    // changed byte is noticed. The memory queries have to be answered again after that.
    fake_host::fresh_load();
    fake_game::answer_memory_queries(image);
    // A single changed byte, the fourth of the function's code, is enough to make it differ.
    image.put<u8>(c.function->offset + 3, 'X');
    // Asks for each utility in turn: the one in this row must be off and the rest on, so a check
    // that turned everything off would fail here.
    for (u32 u = 0; u < PLAYER_UTILITY_COUNT; ++u)
      EXPECT_EQ(game_player_utility_available(PlayerUtility(u)), PlayerUtility(u) != c.off) << u;
    EXPECT_EQ(fake_host::take_debug_lines(), (std::vector<std::string>{std::string("zelkor: ") + c.line}));
    // Asked again: the answer is remembered, no second line.
    EXPECT_FALSE(game_player_utility_available(c.off));
    EXPECT_TRUE(fake_host::take_debug_lines().empty());
    // The byte is restored so that the next round differs in its own function only.
    image.put<u8>(c.function->offset + 3, c.function->code[3]);
  }
  // Off, a call answers Unsupported and nothing is called.
  fake_host::fresh_load();
  fake_game::answer_memory_queries(image);
  image.put<u8>(game::PED_SET_INVINCIBLE.offset + 3, 'X');
  g_calls.clear();
  // Finding the ped does not depend on the invincibility function, so the lookup still works and
  // the error comes from the setter alone.
  EXPECT_EQ(game_set_invincible(*game_player_ped_with_handle(), true).error(), Error::unsupported("invincibility"));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PlayerFunctions, WithoutTheirNativesSeatingAndOutfitsAreOff) {
  // Clears the first 16 bytes at the handler, eight at a time. This happens before any utility is
  // asked about, as an earlier answer would have been remembered.
  image.put<u64>(game::VEHICLE_SEAT_OCCUPANT.handler, 0);
  image.put<u64>(game::VEHICLE_SEAT_OCCUPANT.handler + 8, 0);
  image.put<u64>(game::OUTFIT_REQUEST_IS_LOADED.handler, 0);
  image.put<u64>(game::OUTFIT_REQUEST_IS_LOADED.handler + 8, 0);
  // One missing native is enough: the passenger count and the seating function are still in place,
  // yet seating is off as a whole.
  EXPECT_FALSE(game_player_utility_available(PlayerUtility::Seating));
  EXPECT_FALSE(game_player_utility_available(PlayerUtility::Outfit));
  EXPECT_TRUE(game_player_utility_available(PlayerUtility::Weapon));
}
