// Game access: the command block, native calls through the call frame, the
// game pointer rule, entity handles over the pools, the profile guard and
// the on-screen notice, against a fake game image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/pools.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;

// [SECTION] Command

TEST(Command, SlotEncodings) {
  Command c;
  // The ten slots come from five single values here, one float, two for the pair and two for the
  // 16 bytes.
  c.push_int(-2).push_bool(true).push_bool(false).push_hash(0xC39B8368).push_u64(0x1122334455667788);
  c.push_f32(1.5f).push_pair(0xAAAABBBBCCCCDDDD, 7);
  u8 bytes[16];
  // Bytes 1 to 16 make the order visible: the first eight fill slot 8 with byte 1 lowest, the
  // other eight fill slot 9.
  for (int i = 0; i < 16; ++i) bytes[i] = u8(i + 1);
  c.push_bytes16(bytes);
  ASSERT_EQ(c.count(), 10u);
  EXPECT_EQ(c.slot(0), 0xFFFFFFFEu);  // 32 bits, high half zero
  EXPECT_EQ(c.slot(1), 1u);
  EXPECT_EQ(c.slot(2), 0u);
  EXPECT_EQ(c.slot(3), 0xC39B8368u);
  EXPECT_EQ(c.slot(4), 0x1122334455667788u);
  EXPECT_EQ(c.slot(5), 0x3FC00000u);  // IEEE bits of 1.5
  EXPECT_EQ(c.slot(6), 0xAAAABBBBCCCCDDDDu);
  EXPECT_EQ(c.slot(7), 7u);
  EXPECT_EQ(c.slot(8), 0x0807060504030201u);
  EXPECT_EQ(c.slot(9), 0x100F0E0D0C0B0A09u);
}

TEST(Command, ThirtyTwoSlotsFit) {
  Command c;
  // Thirty single slots plus a pair reach exactly 32, the largest command allowed. The pair ends
  // at index 31.
  for (u32 i = 0; i < 30; ++i) c.push_u32(i);
  c.push_pair(1, 2);  // slots 31 and 32
  EXPECT_EQ(c.count(), 32u);
  EXPECT_EQ(c.slot(31), 2u);
}

// EXPECT_DEATH runs its block in a child process, so the fatal stop does not end the test run. The
// suite name ends in DeathTest because gtest runs such suites before the others.
TEST(CommandDeathTest, ThirtyThirdSlotIsFatal) {
  EXPECT_DEATH(
      {
        Command c;
        for (u32 i = 0; i < 32; ++i) c.push_u32(i);
        c.push_bool(true);
      },
      "too many command arguments");
  // A two-slot value that would need slots 32 and 33 is refused as a whole.
  EXPECT_DEATH(
      {
        Command c;
        for (u32 i = 0; i < 31; ++i) c.push_u32(i);
        c.push_pair(1, 2);
      },
      "too many command arguments");
}

// [SECTION] Native calls

namespace {

// What the handler found in its frame. The handler is a plain function with no context argument,
// so it reports through the global below, and the tests clear that before each call they look at.
struct SeenFrame {
  std::vector<u64> args;
  u32 argument_count = 0;
  u32 result_count = 0;
  bool results_zeroed = false;
};
SeenFrame g_seen;

// Stands in for the game's code of a native. It copies what it needs before writing anything, and
// checks all eight result slots for zero before it fills in its own two.
void ZK_WINAPI clock_hours_handler(game::NativeCallFrame* frame) {
  g_seen.args.assign(frame->arguments, frame->arguments + frame->argument_count);
  g_seen.argument_count = frame->argument_count;
  g_seen.result_count = frame->result_count;
  g_seen.results_zeroed = true;
  for (int i = 0; i < 8; ++i)
    if (frame->results[i] != 0) g_seen.results_zeroed = false;
  frame->arguments[0] = 999;  // scribbles on its own copy
  frame->results[0] = 21;
  // The high half is filled to show that as_int reads only the low 32 bits: this slot must come
  // back as 5.
  frame->results[1] = 0xFFFFFFFF00000005;
}

u64 g_image_base = 0;
u32 g_protect = 0x20;
// Answers for any address with one region that covers the whole image. The base and protection
// come from globals because the function has no link to the fixture. A nonzero return value means
// success, as with the real call.
u64 ZK_WINAPI fake_virtual_query(void*, const void*, fake_game::Region* out, u64) {
  *out = {};
  out->base = g_image_base;
  out->size = game::IMAGE_SIZE;
  out->state = 0x1000;
  out->protect = g_protect;
  return sizeof(fake_game::Region);
}

// A fake game image whose memory the memory query describes.
struct QueriedImage {
  fake_game::Image image;
  // The globals are set for each fixture, so a protection changed by an earlier test does not
  // carry over. Debug lines already waiting are thrown away, because a test compares the complete
  // list later.
  QueriedImage() {
    g_image_base = image.address(0);
    g_protect = 0x20;
    image.place_import("VirtualQueryEx", reinterpret_cast<void*>(fake_virtual_query));
    image.place_import("GetCurrentProcess", reinterpret_cast<void*>(fake_game::current_process));
    fake_host::fresh_load();
    fake_host::take_debug_lines();
  }
  // A destructor's body runs before the members are destroyed, so the reset happens while the
  // image still exists.
  ~QueriedImage() {
    fake_host::fresh_load();
  }
};

}  // namespace

TEST(NativeCall, FrameCarriesArgumentsAndResultsComeBack) {
  QueriedImage queried;
  fake_game::Image& image = queried.image;
  image.place_function(game::GET_CLOCK_HOURS.handler, reinterpret_cast<void*>(clock_hours_handler));
  g_seen = {};
  Command c;
  c.push_int(3).push_f32(0.5f);
  NativeResults r = call(game::GET_CLOCK_HOURS, c, 2);
  EXPECT_EQ(g_seen.argument_count, 2u);
  EXPECT_EQ(g_seen.result_count, 2u);
  EXPECT_TRUE(g_seen.results_zeroed);
  // 0x3F000000 is the bit pattern of 0.5f, widened to a 64-bit slot with a zero high half.
  EXPECT_EQ(g_seen.args, (std::vector<u64>{3, 0x3F000000}));
  // The handler wrote 999 into its first argument, so a 3 here proves that the frame holds a copy.
  EXPECT_EQ(c.slot(0), 3u) << "the caller's command stays untouched";
  EXPECT_EQ(r.as_int(0), 21);
  EXPECT_EQ(r.as_int(1), 5);
  // A slot that the handler did not write stays 0 and holds no leftover.
  EXPECT_EQ(r.slots[2], 0u);

  // Cleared so that the counts of the first call cannot satisfy the checks of the second.
  g_seen = {};
  call_no_args(game::GET_CLOCK_HOURS, 1);
  EXPECT_EQ(g_seen.argument_count, 0u);
  EXPECT_EQ(g_seen.result_count, 1u);
}

TEST(NativeCall, AHandlerPlaceWithoutCodeIsNeverCalled) {
  QueriedImage queried;
  fake_game::Image& image = queried.image;
  // A neighbouring native does have a handler, so a call that landed in the wrong place would show
  // up in g_seen.
  image.place_function(game::GET_CLOCK_HOURS.handler, reinterpret_cast<void*>(clock_hours_handler));
  // GET_CLOCK_MINUTES' place holds nothing: zero-filled memory.
  g_seen = {};
  // The native is called twice, yet the list below holds a single line: the missing code is
  // reported once, not per call.
  NativeResults r = call_no_args(game::GET_CLOCK_MINUTES, 1);
  call_no_args(game::GET_CLOCK_MINUTES, 1);
  EXPECT_EQ(g_seen.result_count, 0u) << "no handler ran";
  for (u64 slot : r.slots) EXPECT_EQ(slot, 0u);
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{
                "zelkor: game: native GET_CLOCK_MINUTES has no code at +0x3cd0e60; its calls answer 0"}));
  // Memory that may not be executed is no place for code either.
  fake_host::fresh_load();
  g_protect = 0x04;  // read-write
  // This is the native that does have a handler, so the 0 comes from the memory protection alone.
  EXPECT_EQ(call_no_args(game::GET_CLOCK_HOURS, 1).as_int(), 0);
  EXPECT_EQ(g_seen.result_count, 0u);
}

TEST(NativeCall, WithoutAMemoryQueryZeroFilledPlacesAreStillRefused) {
  // An all-zero image: no import cells, so no memory query either.
  fake_game::Image image;
  fake_host::fresh_load();
  // Without a memory query the bytes themselves must decide: the zero-filled place is refused,
  // while the filled one is called and answers 21.
  image.place_function(game::GET_CLOCK_HOURS.handler, reinterpret_cast<void*>(clock_hours_handler));
  g_seen = {};
  EXPECT_EQ(call_no_args(game::GET_CLOCK_MINUTES, 1).as_int(), 0);
  EXPECT_EQ(g_seen.result_count, 0u);
  EXPECT_EQ(call_no_args(game::GET_CLOCK_HOURS, 1).as_int(), 21);
  EXPECT_EQ(g_seen.result_count, 1u);
  fake_host::fresh_load();
}

TEST(GamePointer, Rule) {
  // The cases sit around the edges of the rule. 0x10000 is the lowest address accepted, and 0xFFF8
  // just below it fails although it is a multiple of 8. 0x10004 is in range but not a multiple of
  // 8. At the top, 0x7FFFFFFEFFF8 passes and 0x7FFFFFFF0000 does not.
  struct Case {
    u64 address;
    bool ok;
  } cases[] = {
      {0, false},          {0x8000, false},          {0xFFF8, false},
      {0x10000, true},     {0x10004, false},         {0x7FFFFFFEFFF8, true},
      {0x7FFFFFFF0000, false}, {0xFFFF800000000000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(game_pointer_ok(c.address), c.ok) << std::hex << c.address;
}

// [SECTION] Entity handles

namespace {

// A pool of `count` items of 0x40 bytes laid out inside the image, its
// descriptor pointed at by the kind's cell.
struct PoolFixture {
  fake_game::Image image;
  static constexpr u64 DESCRIPTOR = 0x100000;
  static constexpr u64 ITEMS = 0x200000;
  static constexpr u64 FLAGS = 0x300000;
  static constexpr u32 SIZE = 0x40;

  // Builds the chain that a lookup follows: the kind's cell holds the address of the descriptor,
  // which holds the addresses of the items and of the flags. Only this kind's cell is filled, so
  // the other kinds have no pool.
  explicit PoolFixture(u32 kind, i32 count = 4, u32 mask = 0x100) {
    game::PoolDescriptor d{};
    d.items = image.address(ITEMS);
    d.item_size = SIZE;
    d.item_count = count;
    d.flags = reinterpret_cast<u32*>(image.address(FLAGS));
    d.mask = mask;
    image.put(DESCRIPTOR, d);
    image.put<u64>(game::ENTITY_POOLS[kind], image.address(DESCRIPTOR));
  }
  void set_flags(u32 index, u32 flags) { image.put<u32>(FLAGS + 4 * index, flags); }
  // Does no range check, so tests can ask for the address of an item at or past the count.
  u64 item(u32 index) const { return image.address(ITEMS + u64(SIZE) * index); }
};

}  // namespace

TEST(EntityHandle, LiveItemsOfEveryPool) {
  for (u32 kind = 0; kind < game::POOL_KIND_COUNT; ++kind) {
    PoolFixture pool(kind);
    // The handle keeps the flag bits under 0x7FE0000 and puts the index in the low bits:
    // 0x0AB00100 gives 0x02B00000, and with index 2 the handle is 0x02B00002. The stray 0x1F must
    // not mix with the index.
    pool.set_flags(2, 0x0AB00100 | 0x1F);  // valid bit set, stray low bits
    Opt<i32> handle = entity_handle(kind, pool.item(2));
    ASSERT_TRUE(handle.has()) << "kind " << kind;
    EXPECT_EQ(*handle, i32((0x0AB00100 & 0x7FE0000) | 2)) << "kind " << kind;
    // Another kind's pool is empty.
    EXPECT_FALSE(entity_handle((kind + 1) % game::POOL_KIND_COUNT, pool.item(2)).has());
  }
}

TEST(EntityHandle, AddressesThatAreNotLiveItems) {
  PoolFixture pool(0, 4, 0x100);
  // Item 0 is the good case. The addresses below each differ from it in one respect, so a refusal
  // has a single cause.
  pool.set_flags(0, 0x00020100);
  pool.set_flags(1, 0x00020000);  // valid bit missing
  EXPECT_TRUE(entity_handle(0, pool.item(0)).has());
  EXPECT_FALSE(entity_handle(0, pool.item(0) + 8).has()) << "not on an item boundary";
  EXPECT_FALSE(entity_handle(0, pool.item(1)).has()) << "mask bits not all set";
  EXPECT_FALSE(entity_handle(0, pool.item(4)).has()) << "index at the count";
  EXPECT_FALSE(entity_handle(0, pool.item(0) - PoolFixture::SIZE).has()) << "before the pool";
  EXPECT_FALSE(entity_handle(5, pool.item(0)).has()) << "no such kind";
}

TEST(EntityHandle, BadDescriptorsGiveNone) {
  PoolFixture pool(0);
  // These flags pass the mask but have no bits that go into the handle, so the handle of item 0 is
  // the number 0. The Opt is what tells that apart from "none".
  pool.set_flags(0, 0x100);
  ASSERT_TRUE(entity_handle(0, pool.item(0)).has());

  pool.image.put<u64>(game::ENTITY_POOLS[0], 0x8000);  // below 0x10000
  EXPECT_FALSE(entity_handle(0, pool.item(0)).has());
  pool.image.put<u64>(game::ENTITY_POOLS[0], 0);
  EXPECT_FALSE(entity_handle(0, pool.item(0)).has());
  // The cell is put back so that the descriptor cases below fail only because of their own change.
  pool.image.put<u64>(game::ENTITY_POOLS[0], pool.image.address(PoolFixture::DESCRIPTOR));

  // Applies one change to the descriptor, asks for the handle of item 0 and restores the
  // descriptor, so the cases do not build on each other.
  auto with = [&](auto change) {
    game::PoolDescriptor d = pool.image.get<game::PoolDescriptor>(PoolFixture::DESCRIPTOR);
    game::PoolDescriptor saved = d;
    change(d);
    pool.image.put(PoolFixture::DESCRIPTOR, d);
    bool has = entity_handle(0, pool.item(0)).has();
    pool.image.put(PoolFixture::DESCRIPTOR, saved);
    return has;
  };
  EXPECT_FALSE(with([](game::PoolDescriptor& d) { d.item_size = 0; }));
  EXPECT_FALSE(with([](game::PoolDescriptor& d) { d.item_count = 0; }));
  EXPECT_FALSE(with([](game::PoolDescriptor& d) { d.item_count = -5; }));
  EXPECT_FALSE(with([](game::PoolDescriptor& d) { d.items += 4; }));  // misaligned items
  // The flags pointer is itself checked against the lower bound for addresses, so it is refused
  // rather than read.
  EXPECT_FALSE(with([](game::PoolDescriptor& d) { d.flags = reinterpret_cast<u32*>(0x100); }));
}

TEST(EntityHandle, CountIsUsedUpToTheLimit) {
  // The descriptor claims far more items than the limit allows. Both items at the edge have their
  // valid bit set, so only the limit can tell them apart.
  PoolFixture pool(1, 0x7FFFFFFF);
  u32 last = u32(game::POOL_MAX_ITEMS - 1);
  pool.set_flags(last, 0x100);
  pool.set_flags(last + 1, 0x100);
  EXPECT_TRUE(entity_handle(1, pool.item(last)).has());
  EXPECT_FALSE(entity_handle(1, pool.item(last + 1)).has());
}

TEST(EntityHandle, AllZeroImageAndNoImage) {
  {
    // The inner block ends the image's life before the last check, which needs a state with no
    // game image.
    fake_game::Image image;
    EXPECT_FALSE(entity_handle(0, image.address(0x1000)).has());
  }
  EXPECT_FALSE(entity_handle(0, 0x10000).has()) << "game_base 0: nothing is read";
}

// [SECTION] Pool views for the entity scan

TEST(PoolView, FlagsOfAPoolThatPassesTheChecksAndCanBeRead) {
  PoolFixture pool(2, 4, 0x100);
  fake_host::fresh_load();
  fake_game::answer_memory_queries(pool.image);
  pool.set_flags(1, 0x00060100);
  Opt<PoolView> view = game_pool_view(2);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->count, 4u);
  EXPECT_EQ(view->mask, 0x100u);
  // Of 0x00060100 only 0x00060000 goes into the word; the mask bit is replaced by POOL_SEEN_VALID.
  // That mark keeps a live item with index 0 and no other bits from looking like the 0 of an empty
  // place.
  EXPECT_EQ(pool_item_word(*view, 1), POOL_SEEN_VALID | 0x00060000u | 1);
  EXPECT_EQ(pool_item_word(*view, 0), 0u);  // the mask is not set
  EXPECT_FALSE(game_pool_view(3)) << "a kind without a descriptor";
  EXPECT_FALSE(game_pool_view(5)) << "no such kind";
  // The whole flags array must be readable.
  fake_game::set_readable_end(pool.image.address(PoolFixture::FLAGS + 8));
  EXPECT_FALSE(game_pool_view(2));
  fake_game::set_readable_end(pool.image.address(game::IMAGE_SIZE));
  EXPECT_TRUE(game_pool_view(2));
  fake_host::fresh_load();
}

TEST(PoolView, AScanWritesWhatItSawAndReportsOnlyWhenAsked) {
  u32 flags[4] = {0x00020001, 0, 0x00040001, 0x00060001};
  PoolView view{flags, 4, 1};
  u32 seen[4] = {};
  Vec<PoolChange> out;
  // With reporting off the scan still fills seen, so items that were there from the start are not
  // announced as new later.
  pool_scan(view, 0, 4, seen, false, out);  // the first look learns
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(seen[2], POOL_SEEN_VALID | 0x00040000u | 2);
  flags[0] = 0;                 // gone
  flags[1] = 0x00080001;        // came
  flags[3] = 0x00060001 | 0x10; // bits outside the handle: no change
  // Item 2 is left alone and item 3 changes only outside the handle, so two changes are expected,
  // in index order. A was of 0 means the item came, a now of 0 means it went.
  pool_scan(view, 0, 9, seen, true, out);  // an end past the count stops at it
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].index, 0u);
  EXPECT_EQ(out[0].was, POOL_SEEN_VALID | 0x00020000u);
  EXPECT_EQ(out[0].now, 0u);
  EXPECT_EQ(out[1].index, 1u);
  EXPECT_EQ(out[1].was, 0u);
  EXPECT_EQ(out[1].now, POOL_SEEN_VALID | 0x00080000u | 1);
}
