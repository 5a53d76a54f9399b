// The profile guard: a guarded game function is called only after its code
// bytes matched, the check runs once, and a mismatch or unreadable memory
// switches the feature off with one log line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;

namespace {

u32 g_state = 0x1000;     // MEM_COMMIT
u32 g_protect = 0x20;     // PAGE_EXECUTE_READ
u64 g_reply = 48;
int g_queries = 0;
u64 g_image = 0;
u64 g_size = game::IMAGE_SIZE;  // bytes the one region spans from the image's start

u64 ZK_WINAPI fake_virtual_query(void*, const void* address, fake_game::Region* out, u64 size) {
  ++g_queries;
  if (size < sizeof(fake_game::Region)) return 0;
  *out = {};
  out->base = g_image;
  out->size = g_size;
  out->state = g_state;
  out->protect = g_protect;
  (void)address;
  return g_reply;
}

void ZK_WINAPI target() {}

constexpr game::GuardedFunction FIRST = {"first thing", 0x1000, {0xEB, 0x06, 'F', 'I', 'R', 'S', 'T', '1'}};
constexpr game::GuardedFunction SECOND = {"second thing", 0x2000, {0xEB, 0x06, 'S', 'E', 'C', 'N', 'D', '2'}};
constexpr const game::GuardedFunction* BOTH[] = {&FIRST, &SECOND};

struct Guard : testing::Test {
  fake_game::Image image;
  GameGuard guard{};
  void SetUp() override {
    g_state = 0x1000;
    g_protect = 0x20;
    g_reply = 48;
    g_queries = 0;
    g_image = image.address(0);
    g_size = game::IMAGE_SIZE;
    fake_host::fresh_load();
    image.place_import("VirtualQueryEx", reinterpret_cast<void*>(fake_virtual_query));
    image.place_import("GetCurrentProcess", reinterpret_cast<void*>(fake_game::current_process));
    image.place_guarded(FIRST, reinterpret_cast<void*>(target));
    image.place_guarded(SECOND, reinterpret_cast<void*>(target));
    fake_host::take_debug_lines();
  }
};

}  // namespace

TEST_F(Guard, MatchingCodeIsCheckedOnceAndRemembered) {
  EXPECT_TRUE(game_guard_check(guard, "things", BOTH));
  int queries = g_queries;
  EXPECT_EQ(queries, 2);
  image.put<u8>(FIRST.offset + 2, 'X');  // later changes are not looked at again
  EXPECT_TRUE(game_guard_check(guard, "things", BOTH));
  EXPECT_EQ(g_queries, queries);
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
  EXPECT_EQ(guarded_address(SECOND), image.address(SECOND.offset));
}

TEST_F(Guard, DifferentCodeSwitchesTheFeatureOffWithOneLine) {
  image.put<u8>(SECOND.offset + 7, '9');
  EXPECT_FALSE(game_guard_check(guard, "things", BOTH));
  EXPECT_FALSE(game_guard_check(guard, "things", BOTH));
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{
                "zelkor: game: second thing at +0x2000 does not match this game build; things off"}));
}

TEST_F(Guard, UnreadableMemoryIsNeverCompared) {
  struct Case {
    const char* what;
    u32 state, protect;
    u64 reply;
  } cases[] = {
      {"reserved only", 0x2000, 0x20, 48},
      {"no access", 0x1000, 0x01, 48},
      {"execute only", 0x1000, 0x10, 48},
      {"guard page", 0x1000, 0x120, 48},
      {"short reply", 0x1000, 0x20, 32},
  };
  for (const Case& c : cases) {
    GameGuard fresh{};
    g_state = c.state;
    g_protect = c.protect;
    g_reply = c.reply;
    EXPECT_FALSE(game_guard_check(fresh, "things", BOTH)) << c.what;
    EXPECT_EQ(fake_host::take_debug_lines(),
              (std::vector<std::string>{
                  "zelkor: game: first thing at +0x1000 cannot be read; things off"}))
        << c.what;
  }
}

TEST(GuardAllZero, AnAllZeroImageHasNoMemoryQueryAndNoMatch) {
  fake_game::Image image;
  fake_host::fresh_load();
  GameGuard guard{};
  fake_host::take_debug_lines();
  EXPECT_FALSE(game_guard_check(guard, "things", BOTH));
  EXPECT_EQ(fake_host::take_debug_lines().size(), 1u);
}

TEST(GuardNoGame, WithoutAGameImage) {
  fake_host::fresh_load();
  GameGuard guard{};
  fake_host::take_debug_lines();
  EXPECT_FALSE(game_guard_check(guard, "things", BOTH));
  EXPECT_FALSE(game_memory_readable(0x10000, 8));
}

// Code longer than the guarded functions' eight bytes (the game's control
// routines): every byte counts, and all of them must lie in readable memory.
TEST_F(Guard, CodeOfAnyLengthIsComparedToItsLastByteAndReadToItsEnd) {
  constexpr u32 AT = 0x3000;
  constexpr u8 CODE[14] = {0xEB, 0x0C, 'L', 'O', 'N', 'G', 'R', 'O', 'U', 'T', 'I', 'N', 'E', '1'};
  constexpr usize SAME = usize(-1);
  struct Case {
    const char* what;
    usize changed;   // the byte changed in the image, SAME for none
    u64 region_end;  // where readable memory ends, as an offset into the image
    bool matches;
  } cases[] = {
      {"every byte the same", SAME, game::IMAGE_SIZE, true},
      {"the first byte differs", 0, game::IMAGE_SIZE, false},
      {"the ninth byte differs", 8, game::IMAGE_SIZE, false},
      {"the last byte differs", 13, game::IMAGE_SIZE, false},
      {"readable memory ends inside the code", SAME, AT + 10, false},
      {"readable memory ends right after the code", SAME, AT + 14, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(image.base() + AT, CODE, sizeof CODE);
    if (c.changed != SAME) image.put<u8>(AT + c.changed, 0x90);
    g_size = c.region_end;
    EXPECT_EQ(game_code_matches(AT, CODE, sizeof CODE), c.matches);
  }
  // Eight bytes give the guarded function's own answer, with one query each.
  g_size = game::IMAGE_SIZE;
  g_queries = 0;
  EXPECT_TRUE(game_code_matches(FIRST.offset, FIRST.code, sizeof FIRST.code));
  EXPECT_TRUE(game_code_matches(FIRST));
  EXPECT_EQ(g_queries, 2);
  image.put<u8>(FIRST.offset + 7, '9');
  EXPECT_FALSE(game_code_matches(FIRST.offset, FIRST.code, sizeof FIRST.code));
  EXPECT_FALSE(game_code_matches(FIRST));
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}
