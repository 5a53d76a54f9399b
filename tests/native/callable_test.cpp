// Whether code at an address may be called: the region's state and
// protection as the memory query reports them, directly and through the
// game's VirtualQueryEx cell; and the bus handing out a peer's entry function
// only where that check passes.
#include <gtest/gtest.h>

#include "tests/support/fake_bus.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/engine/callable.h"

using namespace zelkor;

namespace {

constexpr u32 MEM_COMMIT = 0x1000, MEM_RESERVE = 0x2000, MEM_FREE = 0x10000;

struct RegionCase {
  const char* what;
  u32 state;
  u32 protect;
  bool callable;
};
const RegionCase REGIONS[] = {
    {"committed, execute-read", MEM_COMMIT, 0x20, true},
    {"committed, execute only", MEM_COMMIT, 0x10, true},
    {"committed, execute-read-write", MEM_COMMIT, 0x40, true},
    {"committed, execute-write-copy", MEM_COMMIT, 0x80, true},
    {"committed, execute-read, not cached", MEM_COMMIT, 0x20 | 0x200, true},
    {"committed, execute-read, guard page", MEM_COMMIT, 0x20 | 0x100, false},
    {"committed, no access", MEM_COMMIT, 0x01, false},
    {"committed, read-only data", MEM_COMMIT, 0x02, false},
    {"committed, read-write data", MEM_COMMIT, 0x04, false},
    {"reserved, not committed", MEM_RESERVE, 0x20, false},
    {"free", MEM_FREE, 0x01, false},
};

TEST(Callable, ARegionIsCallableWhenCommittedExecutableAndNoGuardPage) {
  for (const RegionCase& c : REGIONS) {
    MemoryRegion region{0x140000000, 0x1000, c.protect, c.state == MEM_COMMIT};
    EXPECT_EQ(region_callable(region), c.callable) << c.what;
  }
}

// The game's VirtualQueryEx cell answers with the case's region; an address
// it does not map fails the query.
const RegionCase* g_region = nullptr;
u64 g_mapped = 0;

usize ZK_WINAPI fake_virtual_query(void*, const void* address, void* buffer, usize size) {
  if (size < sizeof(fake_game::Region) || u64(address) != g_mapped) return 0;
  fake_game::Region* out = static_cast<fake_game::Region*>(buffer);
  *out = {};
  out->base = g_mapped & ~u64(0xFFF);
  out->allocation_base = out->base;
  out->size = 0x1000;
  out->state = g_region->state;
  out->protect = g_region->protect;
  return sizeof(fake_game::Region);
}

struct CallableQuery : testing::Test {
  fake_game::Image image;
  void SetUp() override {
    fake_host::fresh_load();
    image.place_import("VirtualQueryEx", reinterpret_cast<const void*>(&fake_virtual_query));
    image.place_import("GetCurrentProcess", reinterpret_cast<const void*>(&fake_game::current_process));
    g_mapped = image.address(0x5000);
  }
  void TearDown() override { fake_host::fresh_load(); }
};

TEST_F(CallableQuery, TheQuerysAnswerDecides) {
  for (const RegionCase& c : REGIONS) {
    g_region = &c;
    EXPECT_EQ(code_callable(g_mapped), c.callable) << c.what;
  }
}

TEST_F(CallableQuery, AnAddressTheQueryDoesNotKnowIsNotCallable) {
  g_region = &REGIONS[0];
  EXPECT_TRUE(code_callable(g_mapped));
  EXPECT_FALSE(code_callable(g_mapped + 0x10000));  // unmapped: the query fails
  EXPECT_FALSE(code_callable(0));
}

// [SECTION] A peer's entry function on the bus -----------------------------------------

ZK_WINAPI BusEntryResult peer_entry(BusEntryKind, const char*, u64, const u8*, u64, u8*, u64,
                                    u64* reply_length) {
  *reply_length = 0;
  return BusEntryResult::Done;
}

TEST(CallableEntry, TheBusGivesAPeersEntryOnlyWhereItsCodeMayBeCalled) {
  fake_host::install();
  fake_host::set_time_ms(100000);
  fake_host::fresh_load();
  {
    fake_game::Image image;
    fake_bus::Memory memory(image);
    BusMember me, peer;
    ASSERT_TRUE(me.join(BusIdentity{"zelkor-me", "1", nullptr}, Vec<BusOffer>(), 100000));
    ASSERT_TRUE(peer.join(BusIdentity{"zelkor-peer", "1", &peer_entry}, Vec<BusOffer>(), 100000));
    for (const RegionCase& c : REGIONS) {
      if (c.state != MEM_COMMIT) continue;  // the fake bus answers committed code only
      memory.answer_code(u64(&peer_entry), c.protect);
      EXPECT_EQ(me.entry_of("zelkor-peer", 100000), c.callable ? &peer_entry : nullptr) << c.what;
    }
    memory.answer_code(u64(&peer_entry), 0x20);
    EXPECT_EQ(me.entry_of("zelkor-peer", 100000), &peer_entry);
    EXPECT_EQ(me.entry_of("zelkor-nobody", 100000), nullptr);
    EXPECT_EQ(me.entry_of("zelkor-me", 100000), nullptr);  // a slot without an entry
    memory.fail_queries(true);
    EXPECT_EQ(me.entry_of("zelkor-peer", 100000), nullptr);
  }
  fake_host::fresh_load();
}

}  // namespace
