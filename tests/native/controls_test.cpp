// block_game_controls over a fake game image: the two control routines
// checked by their first bytes once, the player's controls object disabled
// for 120 frames while it is plausible, and every control action of the
// profile through DISABLE_CONTROL_ACTION; how long the game holds them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/controls.h"

using namespace zelkor;

namespace {


// What the fake routines saw and what they answer. They are plain functions called through the
// image, with no access to the fixture, so the record is a global.
struct Calls {
  std::vector<std::vector<u64>> disabled;  // DISABLE_CONTROL_ACTION arguments
  int player_controls = 0;
  // Starts true and is only and-ed afterwards, so a single call with wrong arguments leaves it
  // false whatever follows.
  bool player_args_ok = true;
  std::vector<u32> disable_all_frames;
  bool disable_all_args_ok = true;
  u64 controls = 0;  // what PLAYER_CONTROLS answers
  u64 table = 0;
};
Calls g_calls;

// Copies the arguments out during the call, so the record doesn't depend on the caller's frame
// afterwards.
void ZK_WINAPI disable_control_action(game::NativeCallFrame* frame) {
  g_calls.disabled.emplace_back(frame->arguments, frame->arguments + frame->argument_count);
}
void* ZK_WINAPI player_controls(u32 player, u32 reserved, void* table) {
  ++g_calls.player_controls;
  g_calls.player_args_ok &= player == 0 && reserved == 0 && u64(table) == g_calls.table;
  // Tests steer this through g_calls.controls, including values that are no usable object.
  return reinterpret_cast<void*>(g_calls.controls);
}
void ZK_WINAPI disable_all_for(void* controls, u32 frames, void* table) {
  g_calls.disable_all_frames.push_back(frames);
  g_calls.disable_all_args_ok &= u64(controls) == g_calls.controls && u64(table) == g_calls.table;
}

struct ControlBlock : testing::Test {
  fake_game::Image image;

  void SetUp() override {
    image.answer_memory_queries();
    // Forgets the outcome of the routine check kept from an earlier block, so that this test's
    // image is looked at anew.
    fake_host::fresh_load();
    image.place_function(game::DISABLE_CONTROL_ACTION.handler,
                         reinterpret_cast<const void*>(&disable_control_action));
    // Has to come before the two addresses are filled in, as it sets them back to zero.
    g_calls = Calls{};
    g_calls.table = image.address(game::CONTROLS_TABLE);
    // A place inside the image, aligned, that passes as a controls object; the implausible case
    // tries the address 4 bytes further on.
    g_calls.controls = image.address(0x200000);
    place(game::PLAYER_CONTROLS, reinterpret_cast<const void*>(&player_controls));
    place(game::CONTROLS_DISABLE_ALL_FOR, reinterpret_cast<const void*>(&disable_all_for));
    fake_host::take_debug_lines();
  }
  void TearDown() override { fake_host::fresh_load(); }

  // The routine's first bytes, then a jump to the target.
  void place(const game::CheckedRoutine& routine, const void* target) {
    // The genuine first bytes make the check pass, and the jump placed right behind them leads a
    // call on to the fake.
    std::memcpy(image.base() + routine.offset, routine.code, routine.length);
    image.place_function(routine.offset + routine.length, target);
  }
};

}  // namespace

TEST_F(ControlBlock, EveryActionAndThePlayersControlsWhileTheRoutinesMatch) {
  block_game_controls();
  // Stops here on a wrong count, since the loop indexes one recorded call per action.
  ASSERT_EQ(g_calls.disabled.size(), game::CONTROL_ACTION_COUNT);
  for (usize i = 0; i < game::CONTROL_ACTION_COUNT; ++i)
    EXPECT_EQ(g_calls.disabled[i], (std::vector<u64>{0, game::CONTROL_ACTIONS[i], 1})) << i;
  // The loop compares with the same table the code reads, so a wrong entry there would go
  // unnoticed; these two literals pin it down.
  EXPECT_EQ(g_calls.disabled[0][1], 0x4CF871D0u);
  EXPECT_EQ(g_calls.disabled[3][1], 0x3ABBE990u);
  EXPECT_EQ(g_calls.player_controls, 1);
  EXPECT_TRUE(g_calls.player_args_ok);
  EXPECT_EQ(g_calls.disable_all_frames, std::vector<u32>{120});
  EXPECT_TRUE(g_calls.disable_all_args_ok);
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST_F(ControlBlock, ARoutineThatDiffersLeavesOnlyTheActionsWithOneLine) {
  struct Case {
    const game::CheckedRoutine* changed;
    usize at;  // the byte changed; the last one counts too
    const char* line;
  } cases[] = {
      {&game::PLAYER_CONTROLS, 12,
       "zelkor: game: PLAYER_CONTROLS at +0x2a41f30 does not match this game build; menus hold the "
       "game's controls back by action only"},
      {&game::CONTROLS_DISABLE_ALL_FOR, 13,
       "zelkor: game: CONTROLS_DISABLE_ALL_FOR at +0x2a42a10 does not match this game build; "
       "menus hold the game's controls back by action only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed->name);
    // The previous case left its verdict behind; without a fresh load this one would never be
    // checked.
    fake_host::fresh_load();
    // Both routines are written again because the previous case damaged one of them. The changed
    // byte has to go in afterwards, or this would overwrite it.
    place(game::PLAYER_CONTROLS, reinterpret_cast<const void*>(&player_controls));
    place(game::CONTROLS_DISABLE_ALL_FOR, reinterpret_cast<const void*>(&disable_all_for));
    image.put<u8>(c.changed->offset + c.at, 0x90);
    g_calls.disabled.clear();
    g_calls.player_controls = 0;
    g_calls.disable_all_frames.clear();
    fake_host::take_debug_lines();
    block_game_controls();
    block_game_controls();  // checked once: one line
    // Two blocks, so each action twice: holding back by action goes on without the routines.
    EXPECT_EQ(g_calls.disabled.size(), 2 * game::CONTROL_ACTION_COUNT);
    // Also zero when only the other routine differs: one mismatch gives up both, and the controls
    // object isn't even asked for.
    EXPECT_EQ(g_calls.player_controls, 0);
    EXPECT_TRUE(g_calls.disable_all_frames.empty());
    std::vector<std::string> lines = fake_host::take_debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
  }
}

TEST_F(ControlBlock, AnImplausibleControlsObjectIsNotDisabled) {
  // Null, a very low address, one that is only 4-byte aligned and a very high one.
  u64 answers[] = {0, 0xFFF8, image.address(0x200004), 0x7FFFFFFF0000ull};
  for (u64 answer : answers) {
    g_calls.controls = answer;
    g_calls.disable_all_frames.clear();
    block_game_controls();
    EXPECT_TRUE(g_calls.disable_all_frames.empty()) << std::hex << answer;
  }
  // One question per block: a refused answer doesn't stop the next block from asking again.
  EXPECT_EQ(g_calls.player_controls, 4);
}

TEST_F(ControlBlock, TheRoutinesAreCheckedOncePerLoad) {
  block_game_controls();
  image.put<u8>(game::PLAYER_CONTROLS.offset + 5, 0x90);  // later changes are not looked at
  block_game_controls();
  // The second block still goes through the routine although byte 5 has changed, so the first
  // verdict was kept.
  EXPECT_EQ(g_calls.player_controls, 2);
}

TEST(GameControls, TheGameHoldsThemForTheFramesOfTheLastBlock) {
  struct Case {
    u64 frames_since_block;
    // The limit is the 120 frames given to the disable routine, counted from 0: 119 is still held,
    // 120 no longer. The largest value would show a sum that wraps around.
    bool held;
  } cases[] = {{0, true}, {1, true}, {119, true}, {120, false}, {121, false}, {U64_MAX, false}};
  for (const Case& c : cases)
    EXPECT_EQ(game_controls_still_held(c.frames_since_block), c.held) << c.frames_since_block;
}
