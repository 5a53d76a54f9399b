// The harness's own behaviour: the register check, the fake game's places,
// the link record's cells, the key-state buffer, the game window and the
// scenario runner. The mod's tests rely on every one of these.
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/wine/wine_support.h"
#include "tools/harness/hook_calls.h"
#include "tools/harness/scenario.h"

using namespace zk_harness;
namespace game = zelkor::game;

extern "C" {
// The hook check stores the fake game handler's address here before it runs the first stub.
extern void* test_hook_target;
void test_hook_pass();
void test_hook_clobber_rdx();
void test_hook_clobber_xmm2();
void test_hook_clobber_xmm1_high();
void test_hook_clobber_rbx();
void test_hook_clobber_r12();
void test_hook_calls();
void test_hook_skips();
}

namespace {

// [SECTION] Register check -------------------------------------------------------------
struct HookCase {
  const char* name;
  void (*hook)();
  // What the harness must report for this stub, in the order in which the table below fills the
  // flags. HookResult::ok() must be true exactly when all five are.
  bool handler_called, args_intact, stack_intact, callee_saved_intact, marker_returned;
};

// Runs small stubs in place of the mod's hook, one that behaves and seven that go wrong, and
// compares the harness's verdict flag by flag. Other tests trust frames that count as good, so a
// kind of damage that went unnoticed here would go unnoticed there too. A stub that calls instead
// of jumping pushes a return address and so moves the stack by eight bytes, which is why both the
// stack and the argument flags are false for it.
TEST(HarnessHookCheck, TellsAPassThroughFromEachWayOfBreakingIt) {
  test_hook_target = reinterpret_cast<void*>(&zk_fake_game_handler);
  const HookCase cases[] = {
      {"pass", &test_hook_pass, true, true, true, true, true},
      {"clobbers rdx", &test_hook_clobber_rdx, true, false, true, true, true},
      {"clobbers xmm2", &test_hook_clobber_xmm2, true, false, true, true, true},
      {"clobbers the high half of xmm1", &test_hook_clobber_xmm1_high, true, false, true, true, true},
      {"clobbers rbx", &test_hook_clobber_rbx, true, true, true, false, true},
      {"clobbers r12", &test_hook_clobber_r12, false, false, false, false, false},
      {"calls instead of jumping", &test_hook_calls, true, false, false, true, true},
      {"never reaches the handler", &test_hook_skips, false, false, false, true, false},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter keeps its value from one stub to the next, so the r12 case below can only be
    // judged against the value from before its own call.
    u64 bad_before = zk_hook_bad_records;
    HookRegs regs = regs_for_frame(7);
    HookResult r = Host::call_hook_at(reinterpret_cast<void*>(c.hook), regs);
    EXPECT_EQ(r.handler_called, c.handler_called);
    EXPECT_EQ(r.args_intact, c.args_intact);
    EXPECT_EQ(r.stack_intact, c.stack_intact);
    EXPECT_EQ(r.callee_saved_intact, c.callee_saved_intact);
    EXPECT_EQ(r.marker_returned, c.marker_returned);
    EXPECT_EQ(r.ok(), c.handler_called && c.args_intact && c.stack_intact &&
                          c.callee_saved_intact && c.marker_returned);
    // Losing r12 costs the whole result, not just the callee-saved flag: all five flags are false
    // and the call is counted as one bad record.
    if (c.hook == &test_hook_clobber_r12) { EXPECT_EQ(zk_hook_bad_records, bad_before + 1); }
  }
}

TEST(HarnessHookCheck, FrameRegistersAreDistinctAndChangeEveryFrame) {
  HookRegs a = regs_for_frame(1), b = regs_for_frame(2);
  EXPECT_NE(std::memcmp(&a, &b, sizeof(a)), 0);
  // If two of these held the same value, a hook that copied one register over the other would pass
  // the check unseen. The list takes in the high half of xmm0 and the two stack arguments as well
  // as the registers' low halves.
  u64 values[] = {a.rcx, a.rdx, a.r8, a.r9, a.xmm[0][0], a.xmm[1][0], a.xmm[2][0], a.xmm[3][0],
                  a.xmm[0][1], a.stack5, a.stack6};
  for (size_t i = 0; i < std::size(values); ++i)
    for (size_t j = i + 1; j < std::size(values); ++j) EXPECT_NE(values[i], values[j]) << i << " " << j;
}

// [SECTION] Fake game image -------------------------------------------------------------
// A harness whose DLL is the mod but whose entry points are never called:
// only the image and the link record are looked at.
class HarnessImage : public wine_tests::ModTest {
 protected:
  void SetUp() override { load(); }
  template <typename T>
  T at(u32 offset) {
    // Copied out with memcpy because an offset in the image need not be aligned for T.
    T value;
    std::memcpy(&value, harness.game().base() + offset, sizeof(T));
    return value;
  }
  // Turns an offset in the image into something callable. The call runs what stands in the fake
  // image at that place, so Fn must have the signature of the function that belongs there.
  template <typename Fn>
  Fn fn(u32 offset) {
    return reinterpret_cast<Fn>(harness.game().base() + offset);
  }
};

TEST_F(HarnessImage, ImportCellsHoldTheKernelFunctions) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  // A cell holds the function's address itself, as a loaded program's import table does, so it can
  // be compared directly with what GetProcAddress returns.
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) {
    SCOPED_TRACE(cell.function());
    void* expected = reinterpret_cast<void*>(GetProcAddress(kernel32, cell.function()));
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(at<void*>(cell.offset), expected);
  }
  // Calls through a cell as the game's code would. This depends on the table's order: the first
  // cell must be the function that takes a path and returns its attributes. The game folder
  // exists, so an invalid result means that the call went astray.
  auto get_attributes = at<DWORD(WINAPI*)(const wchar_t*)>(game::BUILTIN_IMPORT_CELLS[0].offset);
  EXPECT_NE(get_attributes(harness.host().game_dir().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HarnessImage, EveryNativeAnswersAtItsHandlerAndRecordsItsArguments) {
  harness.game().set_clock_time(21, 7, 30);
  // Sets two result slots for this native. Both are looked for below, although the call frame asks
  // for one result.
  harness.game().set_native_result(game::IS_PED_ARMED.hash, {1, 0xABCDEF});
  for (const game::NativeInfo* native : game::ALL_NATIVES) {
    SCOPED_TRACE(native->name);
    // The profile's first bytes, then the instruction loading the native's hash.
    EXPECT_EQ(std::memcmp(harness.game().base() + native->handler, native->code, 8), 0);
    u64 loaded = 0;
    // The instruction that loads a 64-bit constant has two bytes before the constant, a prefix and
    // the opcode, hence the 2 added to the place of the instruction.
    std::memcpy(&loaded, harness.game().base() + native->handler + native->hash_load_at + 2, 8);
    EXPECT_EQ(loaded, native->hash);
    // The second argument does not fit in 32 bits. A handler that cut its arguments short would
    // record 2 instead of 0x100000002.
    u64 args[32] = {7, 0x100000002, 3};
    u64 results[8];
    // Filled with a pattern other than zero, so that a slot the handler never wrote cannot pass
    // for an answer of 0.
    std::memset(results, 0xCC, sizeof(results));
    game::NativeCallFrame frame{args, results, 3, 1};
    fn<game::NativeHandlerFn>(native->handler)(&frame);
    auto calls = harness.game().native_calls(native->name);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hash, native->hash);
    EXPECT_EQ(calls[0].args, (std::vector<u64>{7, 0x100000002, 3}));
    EXPECT_EQ(calls[0].result_count, 1u);
    EXPECT_EQ(calls[0].thread_id, GetCurrentThreadId());
    // The clock was set to 21:07:30 above, three different numbers, so natives that answered with
    // each other's part of the time would be noticed.
    if (native == &game::GET_CLOCK_HOURS) { EXPECT_EQ(results[0], 21u); }
    if (native == &game::GET_CLOCK_MINUTES) { EXPECT_EQ(results[0], 7u); }
    if (native == &game::GET_CLOCK_SECONDS) { EXPECT_EQ(results[0], 30u); }
    if (native == &game::GET_GAME_TIMER) { EXPECT_EQ(results[0], harness.host().time_ms()); }
    if (native == &game::IS_PED_ARMED) {
      EXPECT_EQ(results[0], 1u);
      EXPECT_EQ(results[1], 0xABCDEFu);
    }
  }
  // One record for each native called, so no handler records a call twice or under a second name.
  EXPECT_EQ(harness.game().native_calls().size(), std::size(game::ALL_NATIVES));
}

TEST_F(HarnessImage, SoundPlacesCarryTheirGuardAndPlayOnlyKnownSounds) {
  for (const game::GuardedFunction* g :
       {&game::SOUND_SET_FOR_HASH, &game::SOUND_IN_SET, &game::SOUND_PLAY_FRONTEND}) {
    SCOPED_TRACE(g->name);
    EXPECT_EQ(std::memcmp(harness.game().base() + g->offset, g->code, 8), 0);
  }
  auto set_for = fn<game::SoundSetForHashFn>(game::SOUND_SET_FOR_HASH.offset);
  auto in_set = fn<game::SoundInSetFn>(game::SOUND_IN_SET.offset);
  auto play = fn<game::SoundPlayFrontendFn>(game::SOUND_PLAY_FRONTEND.offset);
  void* set = set_for(game::FRONTEND_SOUND_SET);
  ASSERT_NE(set, nullptr);
  // An unknown set, an unknown sound and a null set all answer null rather than fault, which lets
  // a caller pass the result of one lookup to the next and test at the end.
  EXPECT_EQ(set_for(0x12345678), nullptr);
  EXPECT_EQ(in_set(set, 0x12345678), nullptr);
  EXPECT_EQ(in_set(nullptr, game::FRONTEND_SOUND_SUCCESS), nullptr);
  void* success = in_set(set, game::FRONTEND_SOUND_SUCCESS);
  void* error = in_set(set, game::FRONTEND_SOUND_ERROR);
  ASSERT_NE(success, nullptr);
  ASSERT_NE(error, nullptr);
  // Played in the opposite order to the lookups, so the records must follow the order of play.
  play(error);
  play(success);
  auto sounds = harness.game().sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].set_hash, game::FRONTEND_SOUND_SET);
  EXPECT_EQ(sounds[0].sound_hash, game::FRONTEND_SOUND_ERROR);
  EXPECT_EQ(sounds[1].sound_hash, game::FRONTEND_SOUND_SUCCESS);

  // Taking away one sound leaves the set and its other sound in place; taking away the set makes
  // the first lookup fail. These are two different ways for a sound to be missing.
  harness.game().remove_sound(game::FRONTEND_SOUND_ERROR);
  EXPECT_EQ(in_set(set, game::FRONTEND_SOUND_ERROR), nullptr);
  EXPECT_NE(in_set(set, game::FRONTEND_SOUND_SUCCESS), nullptr);
  harness.game().remove_sound_set();
  EXPECT_EQ(set_for(game::FRONTEND_SOUND_SET), nullptr);
}

TEST_F(HarnessImage, NoticeBoxExistsOnlyWhenCreatedAndRecordsEachCall) {
  EXPECT_EQ(at<void*>(game::NOTICE_OBJECT), nullptr);
  harness.game().set_notice_box(true);
  void* notice = at<void*>(game::NOTICE_OBJECT);
  ASSERT_NE(notice, nullptr);
  fn<game::NoticeShowFn>(game::NOTICE_SHOW.offset)(notice, "Screenshot saved");
  fn<game::NoticeShowForFn>(game::NOTICE_SHOW_FOR.offset)(notice, 1.2f, "Pictavo REC 00:00");
  fn<game::NoticeClearFn>(game::NOTICE_CLEAR.offset)(notice, 4);
  // A buffer that is not the notice box. The call is still recorded, but with object_ok false, so
  // a test can tell a notice shown on the wrong object from a good one.
  char other[16] = {};
  fn<game::NoticeShowFn>(game::NOTICE_SHOW.offset)(other, "wrong object");
  auto calls = harness.game().notices();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, NoticeKind::Show);
  EXPECT_EQ(calls[0].text, "Screenshot saved");
  EXPECT_TRUE(calls[0].object_ok);
  EXPECT_EQ(calls[1].kind, NoticeKind::ShowFor);
  EXPECT_FLOAT_EQ(calls[1].seconds, 1.2f);
  EXPECT_EQ(calls[1].text, "Pictavo REC 00:00");
  EXPECT_EQ(calls[2].kind, NoticeKind::Clear);
  EXPECT_EQ(calls[2].clear_arg, 4u);
  EXPECT_FALSE(calls[3].object_ok);
  // Four calls give three texts: the clear call has none, while the one on the wrong object is
  // included. A test that reads only the texts does not learn whether the object was right.
  EXPECT_EQ(harness.game().notice_texts(),
            (std::vector<std::string>{"Screenshot saved", "Pictavo REC 00:00", "wrong object"}));
  harness.game().set_notice_box(false);
  EXPECT_EQ(at<void*>(game::NOTICE_OBJECT), nullptr);
}

TEST_F(HarnessImage, PlayerPedIsReachableThroughThePlayerObjectAndLiesInPoolZero) {
  EXPECT_EQ(at<void*>(game::PLAYER_POINTER), nullptr);
  harness.game().set_player(true);
  // Two steps lead to the ped: the cell in the image holds the player object's address, and that
  // object holds the ped's address at PLAYER_PED.
  u8* player = at<u8*>(game::PLAYER_POINTER);
  ASSERT_NE(player, nullptr);
  u8* ped = nullptr;
  std::memcpy(&ped, player + game::PLAYER_PED, 8);
  ASSERT_EQ(reinterpret_cast<u64>(ped), harness.game().ped_address());
  EXPECT_EQ(reinterpret_cast<u64>(ped) % 8, 0u);

  // Changing ped() alters the harness's own copy; the bytes that the mod would read change with
  // write_ped(). The values are the model, then x, y and z, then the two parts of the forward
  // direction.
  harness.game().ped() = PedState{game::MODEL_LUCIA, 10.5f, -20.25f, 3.0f, -1.0f, 0.0f};
  harness.game().write_ped();
  u64 model;
  f32 position[3], forward[2];
  std::memcpy(&model, ped + game::PED_MODEL_ID, 8);
  std::memcpy(position, ped + game::PED_POSITION, 12);
  std::memcpy(forward, ped + game::PED_FORWARD, 8);
  EXPECT_EQ(model, game::MODEL_LUCIA);
  EXPECT_EQ(position[0], 10.5f);
  EXPECT_EQ(position[1], -20.25f);
  EXPECT_EQ(position[2], 3.0f);
  EXPECT_EQ(forward[0], -1.0f);
  EXPECT_EQ(forward[1], 0.0f);

  // The handle as the pool rule computes it from the descriptor.
  auto* pool = at<game::PoolDescriptor*>(game::ENTITY_POOLS[0]);
  ASSERT_NE(pool, nullptr);
  // Works the handle out from the ped's address alone. The distance from the pool's first item
  // must be a whole number of items, and that number is the index. The item counts as valid when
  // all the mask's bits are set in its flags, and the handle joins some of those flag bits with
  // the index.
  u64 offset = reinterpret_cast<u64>(ped) - pool->items;
  ASSERT_EQ(offset % pool->item_size, 0u);
  u32 index = u32(offset / pool->item_size);
  ASSERT_LT(i32(index), pool->item_count);
  u32 flags = pool->flags[index];
  EXPECT_EQ(flags & pool->mask, pool->mask);
  EXPECT_EQ(harness.game().ped_handle(), (flags & game::POOL_HANDLE_FLAG_BITS) | index);
  EXPECT_GE(pool->item_size, game::PED_MIN_SIZE);

  // Replaces the ped pointer inside the player object and leaves the object itself in place, so a
  // test can have a player whose ped address is bad. Removing the player clears the outer cell
  // instead.
  harness.game().set_player_ped_pointer(0x8000);
  std::memcpy(&ped, player + game::PLAYER_PED, 8);
  EXPECT_EQ(reinterpret_cast<u64>(ped), 0x8000u);
  harness.game().set_player(false);
  EXPECT_EQ(at<void*>(game::PLAYER_POINTER), nullptr);
}

// What a native answers in its first result slot for these arguments.
u64 answer(HarnessImage* t, u8* base, const game::NativeInfo& native, std::vector<u64> args) {
  (void)t;
  // Room for 32 arguments, with those not given left at zero. The size of args is not checked
  // here, so a caller must not pass more than that.
  u64 slots[32] = {};
  for (size_t i = 0; i < args.size(); ++i) slots[i] = args[i];
  u64 results[8] = {};
  game::NativeCallFrame frame{slots, results, u32(args.size()), 1};
  reinterpret_cast<game::NativeHandlerFn>(base + native.handler)(&frame);
  return results[0];
}

TEST_F(HarnessImage, ThePlayersNativesAnswerFromItsStateForItsHandleOnly) {
  FakeGame& g = harness.game();
  u8* base = g.base();
  // The second handle belongs to another item of the ped pool. It shows that the answers follow
  // the handle asked about and are not simply the player's state for whoever asks.
  u64 me = g.ped_handle(), other = g.entity_handle(game::POOL_PEDS, 3);
  auto ask = [&](const game::NativeInfo& n, std::vector<u64> args) { return answer(this, base, n, args); };
  EXPECT_EQ(ask(game::GET_PED_DEATH_STATE, {me}), 0u);
  EXPECT_EQ(ask(game::GET_CURRENT_PED_WEAPON, {me}), game::WEAPON_UNARMED);
  EXPECT_EQ(ask(game::IS_PED_ARMED, {me, game::ARMED_ANY_WEAPON}), 0u);
  // Changes the state after the first round of questions, so the same handle must now answer 2
  // where it answered 0. The other ped's answers stay at 0.
  g.kill_player();
  g.set_player_interior(77);
  g.set_player_weapon(0x1B06D571);
  EXPECT_EQ(ask(game::GET_PED_DEATH_STATE, {me}), 2u);
  EXPECT_EQ(ask(game::GET_PED_DEATH_STATE, {other}), 0u);
  EXPECT_EQ(ask(game::GET_INTERIOR_FROM_ENTITY, {me}), 77u);
  EXPECT_EQ(ask(game::GET_INTERIOR_FROM_ENTITY, {other}), 0u);
  EXPECT_EQ(ask(game::GET_CURRENT_PED_WEAPON, {me}), 0x1B06D571u);
  EXPECT_EQ(ask(game::IS_PED_ARMED, {me, game::ARMED_ANY_WEAPON}), 1u);
  EXPECT_EQ(ask(game::IS_PED_ARMED, {other, game::ARMED_ANY_WEAPON}), 0u);

  // Seated: the ped's vehicle pointer and the seat's occupant together.
  u64 car = g.entity_handle(game::POOL_VEHICLES, 1);
  EXPECT_FALSE(g.set_player_vehicle(1, 3));  // three passenger seats: 0 to 2
  // Seating the player must change two things together: the vehicle pointer in the ped's memory
  // and the occupant that the seat native reports. Code that compares the two would otherwise see
  // a player half in the car.
  ASSERT_TRUE(g.set_player_vehicle(1, 0));
  u64 vehicle = 0;
  std::memcpy(&vehicle, reinterpret_cast<u8*>(g.ped_address()) + game::PED_VEHICLE, 8);
  EXPECT_EQ(vehicle, g.pool_item_address(game::POOL_VEHICLES, 1));
  EXPECT_EQ(ask(game::GET_VEHICLE_MAX_PASSENGERS, {car}), 3u);
  EXPECT_EQ(ask(game::VEHICLE_SEAT_OCCUPANT, {car, 0}), me);
  // The cast through u32 leaves the upper half of the argument slot zero. A negative constant
  // widened straight to 64 bits would fill that half with ones.
  EXPECT_EQ(ask(game::VEHICLE_SEAT_OCCUPANT, {car, u64(u32(game::SEAT_DRIVER))}), 0u);
  ASSERT_TRUE(g.set_seat_occupant(1, game::SEAT_DRIVER, u32(other)));
  EXPECT_EQ(ask(game::VEHICLE_SEAT_OCCUPANT, {car, u64(u32(game::SEAT_DRIVER))}), other);
  ASSERT_TRUE(g.set_vehicle_passengers(1, 5));
  EXPECT_EQ(ask(game::GET_VEHICLE_MAX_PASSENGERS, {car}), 5u);

  // Respawning undoes the death and the seat together: the native finds seat 0 empty, the ped's
  // vehicle pointer is null, and the harness's own state has vehicle -1 for none.
  g.respawn_player();
  EXPECT_EQ(ask(game::GET_PED_DEATH_STATE, {me}), 0u);
  EXPECT_EQ(ask(game::VEHICLE_SEAT_OCCUPANT, {car, 0}), 0u);
  std::memcpy(&vehicle, reinterpret_cast<u8*>(g.ped_address()) + game::PED_VEHICLE, 8);
  EXPECT_EQ(vehicle, 0u);
  EXPECT_EQ(g.player_state().vehicle, -1);
}

// Follows one pool item through being free, created and removed again. Validity and handle are
// separate: removal clears the valid state but keeps the handle, so a handle kept from before
// removal still matches the item and the valid bits must be checked too.
TEST_F(HarnessImage, EntitiesComeWithTheNextGenerationAndGoWithTheirValidBit) {
  FakeGame& g = harness.game();
  game::PoolDescriptor* pool = g.pool(2);
  u32 before = g.entity_handle(2, 5);
  EXPECT_NE(pool->flags[5] & pool->mask, pool->mask);  // item 5 starts free
  u32 handle = 0;
  ASSERT_TRUE(g.create_entity(2, 5, handle));
  // Reusing an item raises the part of the handle that starts at bit 17 by one, which adds 131072
  // and leaves index 5 in the low bits as it was. A handle from before is therefore different from
  // the new one.
  EXPECT_EQ(handle, before + (1u << 17));
  EXPECT_EQ(pool->flags[5] & pool->mask, pool->mask);
  EXPECT_EQ(handle, (pool->flags[5] & game::POOL_HANDLE_FLAG_BITS) | 5);
  ASSERT_TRUE(g.remove_entity(2, 5));
  EXPECT_NE(pool->flags[5] & pool->mask, pool->mask);
  EXPECT_EQ(g.entity_handle(2, 5), handle);  // the handle bits stay until the item is reused
  // An item and a pool kind that the fake game does not offer are refused with false.
  EXPECT_FALSE(g.create_entity(2, 8, handle));
  EXPECT_FALSE(g.remove_entity(5, 0));
}

TEST_F(HarnessImage, EveryPoolHasADescriptorWithOneInvalidItem) {
  for (u32 kind = 0; kind < game::POOL_KIND_COUNT; ++kind) {
    SCOPED_TRACE(kind);
    auto* pool = at<game::PoolDescriptor*>(game::ENTITY_POOLS[kind]);
    ASSERT_EQ(pool, harness.game().pool(kind));
    ASSERT_GT(pool->item_count, 0);
    EXPECT_NE(pool->item_size, 0u);
    EXPECT_EQ(harness.game().pool_item_address(kind, 1), pool->items + pool->item_size);
    // Counts the items that lack one of the mask's bits. There must be exactly one, so that a walk
    // over a pool meets both valid items and one that it has to skip.
    int invalid = 0;
    for (i32 i = 0; i < pool->item_count; ++i) invalid += (pool->flags[i] & pool->mask) != pool->mask;
    EXPECT_EQ(invalid, 1);
  }
  // Puts a bad address in the place of a descriptor, for tests of what the mod does with a pool
  // pointer it cannot use.
  harness.game().set_pool_cell(3, 0x8000);
  EXPECT_EQ(at<u64>(game::ENTITY_POOLS[3]), 0x8000u);
}

// The game's key state is two arrays of 256 bytes, and the counter's lowest bit says which is
// current. Each change raises the counter by one and so switches arrays. With a counter of 4,
// pressing Pause makes it 5 and the second array current; pressing X makes it 6 and the first one
// current.
TEST_F(HarnessImage, GameKeysGoToTheArrayTheCounterSelects) {
  auto current = [&](u8 vk) {
    u32 counter = at<u32>(game::KEY_STATE_COUNTER);
    return at<u8>(game::KEY_STATE_ARRAYS + (counter & 1) * 256 + vk);
  };
  u32 before = at<u32>(game::KEY_STATE_COUNTER);
  harness.input().set_game_key(VK_PAUSE, true);
  EXPECT_EQ(at<u32>(game::KEY_STATE_COUNTER), before + 1);
  EXPECT_EQ(current(VK_PAUSE), 0x80);
  harness.input().set_game_key('X', true);
  // Pause is still down although the current array is now the other one, so a change must carry
  // over the keys already held and not just write its own.
  EXPECT_EQ(current(VK_PAUSE), 0x80);
  EXPECT_EQ(current('X'), 0x80);
  harness.input().set_game_key(VK_PAUSE, false);
  EXPECT_EQ(current(VK_PAUSE), 0);
  EXPECT_EQ(current('X'), 0x80);
}

TEST_F(HarnessImage, KeyCounterChurnChangesTheCounterDuringEveryCopy) {
  harness.input().set_key_counter_churn(true, 'A');
  // The reading the mod does: counter, both arrays, counter; again until the
  // readings agree, at most four copies.
  volatile u32* counter = reinterpret_cast<volatile u32*>(harness.game().base() + game::KEY_STATE_COUNTER);
  const u8* arrays = harness.game().base() + game::KEY_STATE_ARRAYS;
  // Takes both arrays in one copy, so the choice between them can wait until the counter has been
  // read again.
  u8 copy[512];
  int copies = 0;
  u32 first = 0, second = 0;
  // With the churn on, the two readings of the counter never agree, so the loop ends through its
  // limit. Four copies with two readings each make the eight reads that are expected below.
  do {
    first = *counter;
    std::memcpy(copy, arrays, sizeof(copy));
    second = *counter;
    ++copies;
  } while (first != second && copies < 4);
  harness.input().set_key_counter_churn(false);
  EXPECT_EQ(copies, 4);
  EXPECT_EQ(harness.input().key_counter_reads(), 8u);
  const u8* chosen = copy + (second & 1) * 256;
  // The churn marks each copy with a key of its own, counted from 'A': the fourth has 'E' down.
  // Finding that key alone shows that the array chosen comes from the last copy and has no bytes
  // left from an earlier one.
  for (u8 n = 1; n <= 5; ++n) EXPECT_EQ(chosen['A' + n], n == 4 ? 0x80 : 0) << "tag " << int(n);
  // Off again: plain memory.
  u32 now = *counter;
  // Two readings in a row must agree, which shows that reading the counter no longer changes it.
  EXPECT_EQ(*counter, now);
}

TEST(HarnessEmptyImage, HoldsNothingAnywhere) {
  Harness harness;
  Options options = wine_tests::mod_options();
  options.image = ImageKind::Empty;
  ASSERT_TRUE(harness.load(options)) << harness.error();
  // These calls would fill the image in other tests. Here they must do nothing, because the checks
  // below expect zeros in the same cells.
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.input().set_game_key(VK_PAUSE, true);
  const u8* base = harness.game().base();
  ASSERT_NE(base, nullptr);
  auto zero_at = [&](u32 offset, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (base[offset + i]) return false;
    return true;
  };
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) EXPECT_TRUE(zero_at(cell.offset, 8)) << cell.function();
  for (const game::NativeInfo* n : game::ALL_NATIVES) EXPECT_TRUE(zero_at(n->handler, 20)) << n->name;
  for (u32 offset : {game::NOTICE_OBJECT, game::NOTICE_SHOW.offset, game::NOTICE_SHOW_FOR.offset,
                     game::NOTICE_CLEAR.offset,
                     game::PLAYER_POINTER, game::SOUND_SET_FOR_HASH.offset, game::SOUND_IN_SET.offset,
                     game::SOUND_PLAY_FRONTEND.offset})
    EXPECT_TRUE(zero_at(offset, 8)) << std::hex << offset;
  for (u32 offset : game::ENTITY_POOLS) EXPECT_TRUE(zero_at(offset, 8)) << std::hex << offset;
  EXPECT_TRUE(zero_at(game::KEY_STATE_ARRAYS, 512));
  EXPECT_TRUE(zero_at(game::KEY_STATE_COUNTER, 4));
  // The link record still names the image's address, so the mod is given a base that can be read
  // but has nothing at the places it looks for.
  EXPECT_EQ(harness.host().link()->game_base, reinterpret_cast<u64>(base));
}

// [SECTION] Game builds -------------------------------------------------------------------
// The moved build keeps every function place, native handler and import cell
// elsewhere and nothing where the supported build has it; the broken build
// lacks what game_image.h says.
TEST(HarnessBuilds, EachBuildKeepsItsPlacesWhereItsLayoutSays) {
  // Both builds have the same timestamp and the same moved layout. They differ in what is left
  // out, so the checks are shared and build_has_place() and build_has_native() say where the
  // results must differ.
  for (GameBuild build : {GameBuild::Moved, GameBuild::Broken}) {
    SCOPED_TRACE(game_build_name(build));
    Harness harness;
    Options options = wine_tests::mod_options();
    use_game_build(options, build);
    ASSERT_TRUE(harness.load(options)) << harness.error();
    const u8* base = harness.game().base();
    auto zero_at = [&](u32 offset, size_t n) {
      for (size_t i = 0; i < n; ++i)
        if (base[offset + i]) return false;
      return true;
    };
    EXPECT_EQ(harness.host().link()->game_timestamp, MOVED_BUILD_TIMESTAMP);
    u32 pe = 0, stamp = 0;
    // Follows the layout of a Windows image: the four bytes at 0x3C give the offset of the PE
    // header, and the timestamp is eight bytes into it, after the signature, the machine type and
    // the section count.
    std::memcpy(&pe, base + 0x3C, 4);
    std::memcpy(&stamp, base + pe + 8, 4);
    EXPECT_EQ(stamp, MOVED_BUILD_TIMESTAMP);
    for (const game::GamePlace& place : game::PLACES) {
      SCOPED_TRACE(place.name);
      u32 moved = harness.game().place(place.offset);
      EXPECT_NE(moved, place.offset);
      bool kept = build_has_place(build, place.offset);
      // The moved build keeps every place. The broken one must lack exactly two, the function that
      // plays a front-end sound and the game pad slots.
      EXPECT_EQ(kept, build != GameBuild::Broken || (place.offset != game::SOUND_PLAY_FRONTEND.offset &&
                                                     place.offset != game::GAME_PADS));
      // A function is recognised by its own code. Data has no code to compare, so for the other
      // places the check looks at the instructions that refer to them.
      u32 code_at = place.kind == game::PlaceKind::Function ? moved : harness.game().place(place.reference);
      EXPECT_EQ(std::memcmp(base + code_at, place.code, place.code_length) == 0, kept);
      // The supported build's offset must hold zeros here. Were anything left there, a mod that
      // went on using the old offsets could seem to work.
      EXPECT_TRUE(zero_at(place.kind == game::PlaceKind::Function ? place.offset : place.reference, 8));
    }
    for (const game::NativeInfo* native : game::ALL_NATIVES) {
      SCOPED_TRACE(native->name);
      bool kept = build_has_native(build, native->hash);
      EXPECT_EQ(std::memcmp(base + harness.game().place(native->handler), native->code, 8) == 0, kept);
      EXPECT_TRUE(zero_at(native->handler, 8));
    }
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    for (const auto& cell : game::BUILTIN_IMPORT_CELLS) {
      SCOPED_TRACE(cell.function());
      u32 moved = harness.game().place(cell.offset);
      void* fn = nullptr;
      std::memcpy(&fn, base + moved, 8);
      EXPECT_EQ(fn, reinterpret_cast<void*>(GetProcAddress(kernel32, cell.function())));
      EXPECT_TRUE(zero_at(cell.offset, 8));
      // The table that a host can hand over must name the moved cells as well, or it would
      // contradict the image.
      EXPECT_EQ(harness.host().game_table().import_cells[cell.slot], moved);
    }
  }
}

// [SECTION] Link record and cells ---------------------------------------------------------
class HarnessLink : public wine_tests::ModTest {
 protected:
  zelkor::LinkRecord* link() { return harness.host().link(); }
};

TEST_F(HarnessLink, RecordIsFilledWithEveryCellAndTheGameFields) {
  // Set before load() because the record is filled while the mod is being loaded. The slot and
  // timestamp are values of this test's own, so a default left in the record would fail.
  Options options = wine_tests::mod_options();
  options.mod_slot = 0x00020001;
  options.game_timestamp = 0x12345678;
  options.embedded_config = "[zelkor]\nlog_file = true\n";
  load(options);
  zelkor::LinkRecord* l = link();
  EXPECT_EQ(std::memcmp(l->magic, "ZLKRLNK1", 8), 0);
  EXPECT_EQ(l->host_ready, 1u);
  EXPECT_EQ(l->game_base, reinterpret_cast<u64>(harness.game().base()));
  EXPECT_EQ(l->game_handler, reinterpret_cast<u64>(&zk_fake_game_handler));
  EXPECT_EQ(l->game_timestamp, 0x12345678u);
  EXPECT_EQ(l->mod_slot, 0x00020001u);
  EXPECT_STREQ(l->embedded_config, "[zelkor]\nlog_file = true\n");
  void* const* slots = reinterpret_cast<void* const*>(reinterpret_cast<const u8*>(l) + 48);
  // The cells are pointers of eight bytes from offset 48 on. Index 9 is at 48 + 72 = 120 and is
  // skipped, and index 22 is the last, at 224. A slot holds the address of a cell, and the cell
  // holds the function's address, so both levels must be non-null.
  for (int i = 0; i < 23; ++i) {
    if (i == 9) continue;  // offset 120 is not a cell
    SCOPED_TRACE(48 + i * 8);
    ASSERT_NE(slots[i], nullptr);
    EXPECT_NE(*static_cast<void* const*>(slots[i]), nullptr);
  }
  // Without the game_table option no table is handed over, and the mod has to manage with the
  // image alone.
  EXPECT_EQ(*harness.host().game_table_slot(), nullptr);
}

TEST_F(HarnessLink, GameTableIsHandedOverWithTheChosenVersionAndBuiltInCells) {
  Options options = wine_tests::mod_options();
  options.game_table = true;
  options.game_table_version = 2;
  load(options);
  const zelkor::GameTable* table = *harness.host().game_table_slot();
  // The slot points at the host's own table and not at a copy, so the table must stay alive as
  // long as the mod may read it.
  ASSERT_EQ(table, &harness.host().game_table());
  EXPECT_EQ(std::memcmp(table->magic, "ZLKRGTB1", 8), 0);
  EXPECT_EQ(table->version, 2u);
  EXPECT_EQ(table->import_cells[zelkor::IMPORT_MoveFileExW], 0x6793d88u);
  EXPECT_EQ(table->import_cells[zelkor::IMPORT_LoadLibraryExA], 0x6793538u);
  // Takes the table back while the mod stays loaded, which leaves the slot null again.
  harness.host().hand_over_game_table(false);
  EXPECT_EQ(*harness.host().game_table_slot(), nullptr);
}

TEST_F(HarnessLink, HostReadyCanBeLeftZero) {
  Options options = wine_tests::mod_options();
  options.host_ready = false;
  load(options);
  // The flag alone stays zero and the handler is filled in as usual, so a test can tell a host
  // that is not ready from a record that is empty.
  EXPECT_EQ(link()->host_ready, 0u);
  EXPECT_EQ(link()->game_handler, reinterpret_cast<u64>(&zk_fake_game_handler));
}

TEST_F(HarnessLink, CellsBehaveAsTheWindowsFunctions) {
  load();
  zelkor::LinkRecord* l = link();
  // Memory: aligned for any object, realloc keeps the bytes.
  u8* block = static_cast<u8*>((*l->alloc)(40));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<u64>(block) % 16, 0u);
  std::memset(block, 0x5A, 40);
  // Growing from 40 to 100000 bytes will as a rule move the block. Byte 39 is the last of the old
  // contents, so it shows that the whole of them came along.
  block = static_cast<u8*>((*l->realloc)(block, 100000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[39], 0x5A);
  (*l->free)(block);
  // A null pointer is allowed in both calls: realloc then acts as alloc, and free does nothing.
  u8* fresh = static_cast<u8*>((*l->realloc)(nullptr, 8));
  ASSERT_NE(fresh, nullptr);
  (*l->free)(fresh);
  (*l->free)(nullptr);
  char a[4] = "abc", b[4] = {};
  (*l->memcpy)(b, a, 4);
  EXPECT_STREQ(b, "abc");
  EXPECT_EQ((*l->memcmp)(a, b, 4), 0);

  // Clock: 10 MHz, driven by the harness.
  harness.host().set_time_ms(3042);
  // At 10 MHz a millisecond is 10,000 ticks: 3042 ms gives 30,420,000, and 8 ms more gives
  // 30,500,000. The numbers can be exact because the clock moves when a test moves it, not with
  // real time.
  zelkor::i64 counter = 0, frequency = 0;
  (*l->query_performance_frequency)(&frequency);
  (*l->query_performance_counter)(&counter);
  EXPECT_EQ(frequency, 10000000);
  EXPECT_EQ(counter, 30420000);
  harness.host().advance_ms(8);
  (*l->query_performance_counter)(&counter);
  EXPECT_EQ(counter, 30500000);

  // Locks, thread id.
  u64 word = 0;
  (*l->lock)(&word);
  // A lock is one word that is zero while it is free, so zeroed memory is a lock ready for use.
  EXPECT_NE(word, 0u);
  (*l->unlock)(&word);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ((*l->get_current_thread_id)(), GetCurrentThreadId());

  // Debugger lines are captured in order.
  (*l->output_debug_string_a)("zelkor: one");
  (*l->output_debug_string_a)("zelkor: two");
  EXPECT_EQ(harness.host().debug_lines(), (std::vector<std::string>{"zelkor: one", "zelkor: two"}));
  EXPECT_TRUE(harness.host().debug_contains("two"));
  // Reading the lines leaves them in place, while taking them also empties the list. Tests use
  // this to look at just what is said after a certain point.
  EXPECT_EQ(harness.host().take_debug_lines().size(), 2u);
  EXPECT_TRUE(harness.host().debug_lines().empty());
}

TEST_F(HarnessLink, ModuleFileNameIsTheGameExecutableInTheGameFolder) {
  load();
  auto module_name = *link()->get_module_file_name_w;
  std::wstring expected = harness.host().game_dir() + L"\\GTA6.exe";
  wchar_t buffer[1024];
  // A null module means the running program. Windows would name the test's own executable here, so
  // the harness answers with the game's path instead.
  u32 n = module_name(nullptr, reinterpret_cast<zelkor::u16*>(buffer), 1024);
  EXPECT_EQ(std::wstring(buffer, n), expected);
  // The length returned does not count the terminating NUL, which stands right after the text.
  EXPECT_EQ(buffer[n], 0);
  // Too small: truncated, NUL-terminated, the buffer size returned.
  n = module_name(nullptr, reinterpret_cast<zelkor::u16*>(buffer), 5);
  // As with the Windows function, a buffer of five holds four characters and the NUL, and the
  // return value equals the buffer's size. A caller has to treat that value as "too small" and not
  // as a length.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::wstring(buffer), expected.substr(0, 4));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(file_exists(harness.host().game_dir()));
  // A module handle is answered by Windows itself.
  n = module_name(harness.host().module(), reinterpret_cast<zelkor::u16*>(buffer), 1024);
  EXPECT_NE(std::wstring(buffer, n).find(L"harness-dlls"), std::wstring::npos);
}

TEST_F(HarnessLink, WriteFileFailsOrWritesShortWhenSwitched) {
  load();
  zelkor::LinkRecord* l = link();
  std::wstring path = harness.host().game_path(L"written.txt");
  struct Case {
    WriteMode mode;
    bool ok;
    u32 written;
    const char* content;
  };
  // The short write is the case that is easy to miss: the call reports success but has written 3
  // of the 6 bytes, so a caller must compare the count as well as the result.
  const Case cases[] = {{WriteMode::Normal, true, 6, "abcdef"},
                        {WriteMode::Fail, false, 0, ""},
                        {WriteMode::Short, true, 3, "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    harness.host().set_write_mode(c.mode);
    // CREATE_ALWAYS empties the file left by the case before, so the contents read at the end come
    // from this case's write alone.
    void* file = (*l->create_file_w)(reinterpret_cast<const zelkor::u16*>(path.c_str()), GENERIC_WRITE, 0,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A start value that no case expects: a failed write must set the count to 0 and not leave it
    // alone.
    u32 written = 99;
    EXPECT_EQ((*l->write_file)(file, "abcdef", 6, &written, nullptr) != 0, c.ok);
    EXPECT_EQ(written, c.written);
    // The switch affects writing alone. Flushing and closing still succeed, so a caller cannot
    // count on them to reveal the failed write.
    EXPECT_NE((*l->flush_file_buffers)(file), 0);
    EXPECT_NE((*l->close_handle)(file), 0);
    EXPECT_EQ(read_file(path), c.content);
  }
}

TEST_F(HarnessLink, OneWriteOfASequenceCanBeMadeToFail) {
  load();
  zelkor::LinkRecord* l = link();
  std::wstring path = harness.host().game_path(L"written.txt");
  // The 2 picks the second write from here on. The first, third and fourth go through, and three
  // writes of "ab" leave "ababab", with no gap where the failed one would have been.
  harness.host().set_write_mode(WriteMode::Fail, 2);
  void* file = (*l->create_file_w)(reinterpret_cast<const zelkor::u16*>(path.c_str()), GENERIC_WRITE,
                                   0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const bool expected[] = {true, false, true, true};
  for (bool ok : expected) {
    u32 written = 99;
    EXPECT_EQ((*l->write_file)(file, "ab", 2, &written, nullptr) != 0, ok);
    EXPECT_EQ(written, ok ? 2u : 0u);
  }
  EXPECT_NE((*l->close_handle)(file), 0);
  harness.host().set_write_mode(WriteMode::Normal);
  EXPECT_EQ(read_file(path), "ababab");
}

TEST(HarnessLoading, EachLoadMapsAFreshCopyWithFreshStatics) {
  std::wstring first_path;
  for (int round = 0; round < 2; ++round) {
    // Built inside the loop, so the first harness is destroyed before the second loads the DLL.
    // The copy must have a new path even so, because Windows hands back a module already loaded
    // when the same path is loaded again, with its statics as they were.
    Harness harness;
    ASSERT_TRUE(harness.load(wine_tests::mod_options())) << harness.error();
    wchar_t name[1024];
    DWORD n = GetModuleFileNameW(harness.host().module(), name, 1024);
    std::wstring path(name, n);
    EXPECT_NE(path, wine_tests::mod_dll());
    if (round == 0) first_path = path;
    else EXPECT_NE(path, first_path);
    // The library writes only its magic and version; the rest was zero.
    EXPECT_EQ(harness.host().link()->version, zelkor::LINK_VERSION);
  }
}

TEST(HarnessLoading, MissingDllIsReported) {
  Harness harness;
  Options options;
  // Loading must return false and name the DLL in the error, so that a mistyped path is easy to
  // recognise.
  options.dll = zk_harness::exe_dir() + L"\\no_such_mod.dll";
  EXPECT_FALSE(harness.load(options));
  EXPECT_NE(harness.error().find("no_such_mod"), std::string::npos);
}

// [SECTION] Game window and keyboard ---------------------------------------------------------
enum class Way { Screen, PrintWindow, WindowDc };

// Copies the client area the way the mod's capture does; empty on failure.
std::vector<Bgr> capture(HWND hwnd, Way way, int& width, int& height) {
  RECT client;
  GetClientRect(hwnd, &client);
  width = client.right;
  height = client.bottom;
  std::vector<Bgr> out;
  // A minimised window has an empty client area. Returning here also avoids asking for a bitmap
  // without any size.
  if (width <= 0 || height <= 0) return out;
  POINT corner{0, 0};
  ClientToScreen(hwnd, &corner);
  // A null window means the whole screen, so that way has to copy from the client area's corner in
  // screen coordinates. A window's own device context starts at its client area, so there the copy
  // begins at 0, 0.
  HDC source = GetDC(way == Way::Screen ? nullptr : hwnd);
  HDC memory = CreateCompatibleDC(source);
  // Made to match the source and not the memory context: a new memory context holds a monochrome
  // bitmap, and one made to match it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BOOL ok = FALSE;
  if (way == Way::Screen) ok = BitBlt(memory, 0, 0, width, height, source, corner.x, corner.y, SRCCOPY);
  if (way == Way::PrintWindow) ok = PrintWindow(hwnd, memory, 3);
  if (way == Way::WindowDc) ok = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so the old one goes
  // back first. The bitmap can then be deleted as well.
  SelectObject(memory, old);
  std::vector<u8> pixels(size_t(width) * height * 4);
  BITMAPINFO info{};
  // The negative height asks for the rows from top to bottom, so pixel x, y is at y * width + x.
  // At 32 bits a pixel the rows need no padding, which is why the buffer is exactly width * height
  // * 4 bytes.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
  // A copy that failed counts as zero lines. The handles are still released below before the empty
  // result is returned.
  int lines = ok ? GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS) : 0;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(way == Way::Screen ? nullptr : hwnd, source);
  if (lines < 1) return out;
  for (size_t i = 0; i < pixels.size(); i += 4) out.push_back(Bgr{pixels[i], pixels[i + 1], pixels[i + 2]});
  return out;
}

int pattern_mismatches(const std::vector<Bgr>& pixels, int width, int height) {
  // A failed or wrongly sized capture gives -1, so it cannot pass for a picture with 0 mismatches.
  if (pixels.size() != size_t(width) * height) return -1;
  int bad = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bad += !(pixels[size_t(y) * width + x] == pattern_pixel(x, y));
  return bad;
}

bool flat(const std::vector<Bgr>& pixels, Bgr colour) {
  // An empty capture is not flat. Otherwise a copy that failed would satisfy the tests that expect
  // one colour.
  if (pixels.empty()) return false;
  for (const Bgr& p : pixels)
    if (!(p == colour)) return false;
  return true;
}

class HarnessWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.open(320, 200));
    // Handles the messages that opening the window left behind, so that a test starts with a
    // window that has settled.
    GameWindow::pump();
  }
  GameWindow window;
};

TEST_F(HarnessWindow, OpensInTheForegroundWithTheRequestedClientSize) {
  EXPECT_EQ(GetForegroundWindow(), window.hwnd());
  EXPECT_EQ(window.client_width(), 320);
  EXPECT_EQ(window.client_height(), 200);
  // The size asked for is that of the client area, without the frame, as when opening.
  window.resize(400, 240);
  EXPECT_EQ(window.client_width(), 400);
  EXPECT_EQ(window.client_height(), 240);
}

TEST_F(HarnessWindow, EveryCaptureWayCopiesThePattern) {
  // Two neighbouring pixels must differ. If the pattern were one flat colour, comparing with it
  // would prove little about where the pixels came from.
  EXPECT_NE(pattern_pixel(0, 0), pattern_pixel(1, 0));
  for (Way way : {Way::Screen, Way::PrintWindow, Way::WindowDc}) {
    SCOPED_TRACE(int(way));
    int w = 0, h = 0;
    auto pixels = capture(window.hwnd(), way, w, h);
    EXPECT_EQ(pattern_mismatches(pixels, w, h), 0);
  }
}

TEST_F(HarnessWindow, PrintWindowIsFlatBlackWhenPrintClientIsNotAnswered) {
  // PrintWindow has the window draw itself, so a window that does not answer gives black while the
  // picture on the screen is unharmed. The mod's capture can meet the same difference between the
  // two ways.
  window.answer_print_client(false);
  int w = 0, h = 0;
  EXPECT_TRUE(flat(capture(window.hwnd(), Way::PrintWindow, w, h), Bgr{0, 0, 0}));
  EXPECT_EQ(pattern_mismatches(capture(window.hwnd(), Way::Screen, w, h), w, h), 0);
}

TEST_F(HarnessWindow, FlatPaintMakesEveryWayFlat) {
  window.set_paint(Paint::Flat, Bgr{10, 20, 30});
  for (Way way : {Way::Screen, Way::PrintWindow, Way::WindowDc}) {
    int w = 0, h = 0;
    EXPECT_TRUE(flat(capture(window.hwnd(), way, w, h), Bgr{10, 20, 30})) << int(way);
  }
}

// The covering window lies over the game without taking the foreground. The screen copy then shows
// the cover, while PrintWindow still gets the game's own picture, so a capture cannot conclude
// from the foreground alone that the screen shows the game.
TEST_F(HarnessWindow, CoverMakesTheScreenCopyFlatWhileTheGameKeepsTheForeground) {
  window.cover(true, Bgr{0, 0, 0});
  EXPECT_EQ(GetForegroundWindow(), window.hwnd());
  int w = 0, h = 0;
  EXPECT_TRUE(flat(capture(window.hwnd(), Way::Screen, w, h), Bgr{0, 0, 0}));
  EXPECT_EQ(pattern_mismatches(capture(window.hwnd(), Way::PrintWindow, w, h), w, h), 0);
  window.cover(false);
  EXPECT_EQ(pattern_mismatches(capture(window.hwnd(), Way::Screen, w, h), w, h), 0);
}

TEST_F(HarnessWindow, MinimisedHasAnEmptyClientAreaAndShowBringsItBack) {
  window.minimize();
  RECT r;
  // The client area is 0 by 0 while the window is minimised, which is the case that capture()
  // answers with an empty picture.
  GetClientRect(window.hwnd(), &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
  window.show();
  EXPECT_EQ(window.client_width(), 320);
  EXPECT_EQ(GetForegroundWindow(), window.hwnd());
  window.hide();
  EXPECT_FALSE(IsWindowVisible(window.hwnd()));
}

TEST_F(HarnessWindow, AltTapDoesNotStallTheMessageLoop) {
  // By default Windows answers this command by entering the window's menu loop, which keeps the
  // thread until the menu is left. The window has to answer 0 itself, or tapping Alt would hold up
  // the frames.
  EXPECT_EQ(SendMessageW(window.hwnd(), WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
  send_key(VK_MENU, true);
  send_key(VK_MENU, false);
  GameWindow::pump();  // would not return if the menu loop had started
  EXPECT_EQ(GetForegroundWindow(), window.hwnd());
}

TEST_F(HarnessWindow, SentKeysAreSeenAtOnce) {
  // Clears keys that an earlier test may have left down, since the key state is shared and not the
  // window's own.
  release_test_keys();
  for (const char* name : {"Pause", "X", "NumpadMultiply", "F12", "RAlt"}) {
    SCOPED_TRACE(name);
    u8 vk = vk_by_name(name);
    ASSERT_NE(vk, 0);
    send_key(vk, true);
    // The top bit tells whether the key is down now. It is read without pumping messages first, so
    // send_key() must have taken effect by the time it returns.
    EXPECT_NE(GetAsyncKeyState(vk) & 0x8000, 0);
    send_key(vk, false);
    EXPECT_EQ(GetAsyncKeyState(vk) & 0x8000, 0);
  }
}

TEST(HarnessKeys, NamesMapToVirtualKeys) {
  const std::pair<const char*, u8> cases[] = {
      {"Pause", 0x13}, {"pause", 0x13}, {"X", 'X'},        {"7", '7'},         {"F1", 0x70},
      {"F12", 0x7B},   {"Numpad3", 0x63}, {"Num0", 0x60},  {"NumpadStar", 0x6A}, {"Esc", 0x1B},
      {"Ctrl", VK_LCONTROL}, {"Period", 0xBE}, {"F13", 0}, {"Nope", 0},        {"", 0}};
  // Upper and lower case are treated alike, and 0 stands for a name that is not known, which is
  // why it must be checked before the value is used as a key. F12 is the last function key
  // accepted here.
  for (const auto& c : cases) EXPECT_EQ(vk_by_name(c.first), c.second) << c.first;
}

// The scenario's button names give the XInput bit, GameInput's bit and the
// game pad's bit of the same button; the framework's other names for them
// (Start, DPadUp, Cross) and the triggers are not button names here.
TEST(HarnessPadButtons, NamesGiveTheSameButtonInEveryLayout) {
  struct Case {
    const char* name;
    u16 xinput;      // 0: not a button name
    u32 gameinput;
    u16 game_pad;
  } cases[] = {
      {"A", 0x1000, 0x0004, 0x0040},     {"B", 0x2000, 0x0008, 0x0020},    {"X", 0x4000, 0x0010, 0x0080},
      {"Y", 0x8000, 0x0020, 0x0010},     {"LB", 0x0100, 0x0400, 0x0004},   {"RB", 0x0200, 0x0800, 0x0008},
      {"L3", 0x0040, 0x1000, 0x0200},    {"R3", 0x0080, 0x2000, 0x0400},   {"View", 0x0020, 0x0002, 0x0100},
      {"Menu", 0x0010, 0x0001, 0x0800},  {"Up", 0x0001, 0x0040, 0x1000},   {"Down", 0x0002, 0x0080, 0x4000},
      {"Left", 0x0004, 0x0100, 0x8000},  {"Right", 0x0008, 0x0200, 0x2000}, {"lb", 0x0100, 0x0400, 0x0004},
      {"menu", 0x0010, 0x0001, 0x0800},  {"Start", 0, 0, 0},               {"DPadUp", 0, 0, 0},
      {"Cross", 0, 0, 0},                {"LT", 0, 0, 0},                  {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u16 bit = 0;
    ASSERT_EQ(pad_button_by_name(c.name, bit), c.xinput != 0);
    // A name that is refused has no bits to compare, so the case ends with the check above.
    if (!c.xinput) continue;
    EXPECT_EQ(bit, c.xinput);
    EXPECT_EQ(gameinput_bits(bit), c.gameinput);
    EXPECT_EQ(game_pad_bits(bit), c.game_pad);
  }
  // Every button at once maps every bit of the other layouts.
  EXPECT_EQ(gameinput_bits(0xFFFF), 0x3FFFu);
  // The fourteen buttons fill fourteen bits in both layouts: bits 0 to 13 for GameInput and bits 2
  // to 15 for the game's pad. The two XInput bits without a button name, 0x0400 and 0x0800, add
  // nothing.
  EXPECT_EQ(game_pad_bits(0xFFFF), 0xFFFC);
}

// [SECTION] Scenario runner -------------------------------------------------------------------
// A file of this process in the temporary folder, for the harness to read.
std::wstring temp_file(const wchar_t* prefix) {
  // GetTempPathW ends its answer with a backslash, so the name can follow directly. The process id
  // keeps test programs that run at the same time apart, but two calls with one prefix in this
  // process give the same path.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId()) + L".txt";
}

TEST(HarnessScenario, SplitsWordsAndQuotedText) {
  std::vector<std::string> words;
  std::string error;
  ASSERT_TRUE(Scenario::split("expect-log \"saved \\\"a\\\"\\n\"  # note", words, error));
  // The quotes hold a text with spaces together as one word, \" and \n inside them are turned into
  // the characters they stand for, and what follows the # is dropped.
  EXPECT_EQ(words, (std::vector<std::string>{"expect-log", "saved \"a\"\n"}));
  EXPECT_FALSE(Scenario::split("print \"open", words, error));
  EXPECT_EQ(error, "unterminated quoted text");
}

struct ScenarioCase;
// Declared before the struct is complete because it takes a pointer; the definition follows the
// two tests that use it.
void run_scenario_cases(const ScenarioCase* cases, size_t count);

// One run of the harness program: the DLL and the options make up its command line, and the text
// becomes the scenario file. The exit code must match exactly, while output need only occur
// somewhere in what the program prints.
struct ScenarioCase {
  const char* name;
  const wchar_t* dll;      // beside the tests
  const wchar_t* options;  // more of the command line
  const char* text;
  int exit_code;
  const char* output;
  const char* absent = nullptr;  // output that must not appear
};

TEST(HarnessScenario, ExitCodeTellsSuccessFailedExpectationsAndBadLines) {
  const wchar_t* const MOD = L"zelkor_better_pictavo.dll";
  const wchar_t* const TESTMOD = L"zelkor_testmod.dll";
  const ScenarioCase cases[] = {
      {"passes", MOD, L"", "frames 3\nexpect-frames-ok\nexpect-no-log \"never said\"\nunload\n", EXIT_OK,
       "done, 0 failed expectations"},
      {"expectation fails", MOD, L"", "frames 2\nexpect-notice \"nothing shown\"\n", EXIT_EXPECT_FAILED,
       "FAILED: notice shown: \"nothing shown\""},
      {"bad line", MOD, L"", "frames 2\nfly to the moon\n", EXIT_USAGE, ":2: cannot understand this line"},
      {"natives counted", MOD, L"", "frames 2\nexpect-native OUTFIT_REQUEST_IS_LOADED 0\n", EXIT_OK,
       "ok: native OUTFIT_REQUEST_IS_LOADED called 0 times (0)"},
      {"file written by the scenario", MOD, L"", "write-file mods/a.toml \"x = 1\"\nexpect-file mods\\a.toml\n",
       EXIT_OK, "ok: file exists"},
      // A misspelled key is a bad line in every command that takes one.
      {"misspelled key pressed", MOD, L"", "frames 2\npress Paus\nexpect-frames-ok\n", EXIT_USAGE,
       ":2: unknown key Paus: press Paus"},
      {"misspelled key in a combination", MOD, L"", "frames 2\n\npress Ctrl+Shfit+F12\n", EXIT_USAGE,
       ":3: unknown key Shfit: press Ctrl+Shfit+F12"},
      {"misspelled key held", MOD, L"", "hold Pause\nrelease Pase\n", EXIT_USAGE, ":2: unknown key Pase: release Pase"},
      {"press without a key", MOD, L"", "press\n", EXIT_USAGE, ":1: press takes KEY [FRAMES]: press"},
      {"press held one frame", MOD, L"", "press F9 1\n", EXIT_USAGE, ":1: a key is held at least 2 frames"},
      {"argument left over", MOD, L"", "frames 2\nearly-init now\n", EXIT_USAGE,
       ":2: early-init takes no arguments: early-init now"},
      {"sub-command unknown", MOD, L"", "window open\nwindow fly\n", EXIT_USAGE, ":2: cannot understand this line"},
      // Two presses in a row are two presses: the first one's release is
      // older than the bounce window when the second goes down.
      {"two presses in a row", TESTMOD, L"", "frames 5\npress F9\npress F9\nexpect-log \"testmod: ping (run 2)\"\n",
       EXIT_OK, "ok: log has \"testmod: ping (run 2)\""},
      {"two presses in a row, shortest hold", TESTMOD, L"",
       "frames 5\npress F9 2\npress F9 2\npress F9 2\nexpect-log \"testmod: ping (run 3)\"\n", EXIT_OK,
       "ok: log has \"testmod: ping (run 3)\""},
      // The window size given twice: the later one wins, with a note; the
      // screenshot has the later size.
      {"window size on the command line and in the scenario", MOD, L"--window 1280x720",
       "notice-box on\nplayer on\nframes 10\nwindow open 640 360\nframes 2\npress Pause\nexpect-log \"(640x360, \"\n",
       EXIT_OK, "note: the game window was open at 1280x720; the later size wins: 640x360"},
      {"window size twice on the command line", MOD, L"--window 1280x720 --window 320x200",
       "notice-box on\nplayer on\nframes 10\npress Pause\nexpect-log \"(320x200, \"\n", EXIT_OK,
       "note: --window given twice: 1280x720, then 320x200; the later size wins"},
      {"same window size twice says nothing", MOD, L"--window 320x200", "window open 320 200\nframes 2\n", EXIT_OK,
       "done, 0 failed expectations", "note:"},
      {"bad window size", MOD, L"--window 1280x", "frames 2\n", EXIT_USAGE, "--window does not take 1280x"},
      {"unknown option", MOD, L"--windwo 1280x720", "frames 2\n", EXIT_USAGE, "unknown option --windwo"},
      {"bad number", MOD, L"--mod-slot many", "frames 2\n", EXIT_USAGE, "--mod-slot does not take many"},
  };
  run_scenario_cases(cases, sizeof cases / sizeof cases[0]);
}

// Expectations on what happened look past the last mark; those on what is
// there now (files) look at the whole run.
TEST(HarnessScenario, AMarkHidesWhatHappenedBeforeIt) {
  const wchar_t* const MOD = L"zelkor_better_pictavo.dll";
  const wchar_t* const TESTMOD = L"zelkor_testmod.dll";
  const char* const SHOT = "notice-box on\nplayer on\nwindow open 320 200\nframes 10\npress Pause\n";
  // These strings are kept in named variables because the table below stores just their c_str()
  // pointers, which must stay valid until the runs are over.
  const std::string shot_then_mark = std::string(SHOT) + "expect-notice \"Screenshot saved\"\nmark\n";
  const std::string notice_before = shot_then_mark + "expect-no-notice \"Screenshot saved\"\n";
  const std::string sound_before = shot_then_mark + "expect-sound success\n";
  const std::string file_still_there = shot_then_mark + "expect-file user/Pictures/GTA_Screenshots/*.png\n";
  const std::string next_shot =
      shot_then_mark + "press Pause\nexpect-notice \"Screenshot saved\"\nexpect-sound success\n";
  // The cases come in both directions. What happened before the mark must no longer satisfy an
  // expectation, and must no longer break one that says it did not happen. The file is the
  // exception: it is still found after the mark.
  const ScenarioCase cases[] = {
      {"a log line before the mark", TESTMOD, L"", "frames 5\npress F9\nmark\nexpect-log \"testmod: ping (run 1)\"\n",
       EXIT_EXPECT_FAILED, "FAILED: log has \"testmod: ping (run 1)\""},
      {"the lines after it", TESTMOD, L"",
       "frames 5\npress F9\nmark \"after the first press\"\nexpect-no-log \"testmod: ping (run 1)\"\npress F9\n"
       "expect-log \"testmod: ping (run 2)\"\n",
       EXIT_OK, "harness:   mark after the first press: the expect lines below look from here"},
      {"a later mark moves on", TESTMOD, L"",
       "frames 5\nmark\npress F9\nmark\npress F9\nexpect-no-log \"(run 1)\"\nexpect-log \"(run 2)\"\n", EXIT_OK,
       "done, 0 failed expectations"},
      {"a notice before the mark", MOD, L"", notice_before.c_str(), EXIT_OK, "ok: no notice: \"Screenshot saved\""},
      {"a sound before the mark", MOD, L"", sound_before.c_str(), EXIT_EXPECT_FAILED, "FAILED: sound played: success"},
      {"the file it wrote is still there", MOD, L"", file_still_there.c_str(), EXIT_OK, "ok: file exists"},
      {"the next screenshot", MOD, L"", next_shot.c_str(), EXIT_OK, "done, 0 failed expectations"},
      // The allocator against the mark: frames keep nothing, a stored value is kept.
      {"frames keep nothing", TESTMOD, L"", "frames 5\nmark\nframes 3\nexpect-allocator-growth 0 0\n", EXIT_OK,
       "ok: the host's allocator grew by 0 block(s) and 0 byte(s) since the mark (0 block(s), 0 byte(s))"},
      {"a stored value is kept", TESTMOD, L"", "frames 5\nmark\npress F11\nexpect-allocator-growth 0\n",
       EXIT_EXPECT_FAILED, "FAILED: the host's allocator grew by 0 block(s) since the mark ("},
  };
  run_scenario_cases(cases, sizeof cases / sizeof cases[0]);
}

void run_scenario_cases(const ScenarioCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ScenarioCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::wstring file = temp_file(L"zk-scenario-");
    wine_tests::write_text(file, c.text);
    // The DLL is looked for beside the test program. The case's options come last, so a case can
    // add to the command line but not put anything before the DLL.
    ProcessResult r = run_process(wine_tests::harness_exe(), L"--dll \"" + zk_harness::exe_dir() + L"\\" + c.dll +
                                                                 L"\" --scenario \"" + file + L"\" " + c.options);
    // Deleted before the first check that can leave the function, so a run that did not start
    // leaves no file behind either.
    DeleteFileW(file.c_str());
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    if (c.absent) {
      EXPECT_EQ(r.output.find(c.absent), std::string::npos) << r.output;
    }
  }
}

// One run of the DLL made for faults. The text in config is written to the file given with
// --config and is the one thing that differs between the runs.
struct ExitCase {
  const char* config;
  int exit_code;
  const char* output;
};

TEST(HarnessScenario, AbortAndFaultsOfTheModEndTheRunWithTheirOwnCodes) {
  // An abort and a crash have exit codes of their own, so neither can be taken for a failed
  // expectation. 0xc0000005 is the Windows code for an access violation. In the last case the mod
  // stops nothing, but its frames do not hand the registers on, and that alone must fail the run.
  const ExitCase cases[] = {
      {"abort", EXIT_ABORT, "harness: the mod called abort"},
      {"fault", EXIT_CRASH, "harness: crash: exception 0xc0000005"},
      {"nothing", EXIT_EXPECT_FAILED, "frames did not pass the registers through"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.config);
    const std::wstring file = temp_file(L"zk-fault-");
    wine_tests::write_text(file, c.config);
    ProcessResult r = run_process(wine_tests::harness_exe(), L"--dll \"" + zk_harness::exe_dir() +
                                                                 L"\\zk_fault_mod.dll\" --config \"" + file + L"\"");
    DeleteFileW(file.c_str());
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
  }
}

}  // namespace
