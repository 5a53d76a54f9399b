// The system function resolver over a small fake game image, with and without
// a game table, and the memory query built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tools/harness/game_image.h"
#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/sys/game_table.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;

namespace {

// Distinct fake function addresses.
u64 fake_address(u32 i) { return 0x7ff000001000ull + i * 0x10; }

// Fixture that lays out fake memory for the resolver and points ZELKOR_LINK.game_base at it. A
// test picks one of two layouts: use_builtin_image for the offsets built into the runtime, or
// use_table for cells named by a game table. Both leave raw pointers into this object's members,
// so the vectors must not be resized after the base is set.
class Resolver : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::fresh_load();
    ZELKOR_GAME_TABLE = nullptr;
  }
  // The table pointer is cleared before table_ is destroyed with the fixture, and the link is
  // installed again because tests change its base, timestamp and ready flag.
  void TearDown() override {
    ZELKOR_GAME_TABLE = nullptr;
    fake_host::install();
    fake_host::fresh_load();
  }

  // A game image holding the built-in cells of the supported build.
  void use_builtin_image() {
    // low starts at the largest u32 and high at zero, so the first cell replaces both.
    u32 low = ~0u, high = 0;
    for (const auto& cell : game::BUILTIN_IMPORT_CELLS) {
      low = std::min(low, cell.offset);
      high = std::max(high, cell.offset);
    }
    // One u64 for each 8 bytes from the lowest to the highest offset, both ends included: offsets
    // 0x1000 to 0x1010 would need 0x10 / 8 + 1 = 3 entries. Zero filling makes every cell empty
    // until a test writes it.
    image_.assign((high - low) / 8 + 1, 0);
    image_low_ = low;
    // The base is shifted down by the lowest offset, so base + offset lands inside the small
    // vector without allocating the megabytes before it. With low 0x1000, offset 0x1010 reaches
    // byte 0x10, which is entry 2, the same one builtin_cell picks.
    ZELKOR_LINK.game_base = u64(image_.data()) - low;
  }
  u64& builtin_cell(u32 offset) { return image_[(offset - image_low_) / 8]; }

  // A game table whose slot i points at cells_[i + 1]; cells_[0] stays empty.
  void use_table(u32 version = 1) {
    table_ = GameTable{};
    for (int i = 0; i < 8; ++i) table_.magic[i] = GAME_TABLE_MAGIC[i];
    table_.version = version;
    // The extra entry at the front keeps each real cell away from offset 0, because a zero in
    // import_cells means that the table has no such cell.
    cells_.assign(IMPORT_COUNT + 1, 0);
    ZELKOR_LINK.game_base = u64(cells_.data());
    for (u32 slot = 0; slot < IMPORT_COUNT; ++slot) {
      // Slot 0 gets offset 8 and so cells_[1], slot 1 gets offset 16 and cells_[2]. Tests that
      // touch a cell directly have to add the same one.
      table_.import_cells[slot] = (slot + 1) * 8;
      cells_[slot + 1] = fake_address(slot);
    }
    // Setting the pointer only offers the table; refresh_game_table is what checks and accepts it,
    // so the table has to be complete by then.
    ZELKOR_GAME_TABLE = &table_;
    refresh_game_table();
  }

  // Turns the found pointer into a number, so a test can compare the result with Opt<u64> and an
  // absent function stays none.
  Opt<u64> resolve(const char* name) {
    Opt<void*> found = resolve_system_function(name);
    if (!found) return none;
    return u64(*found);
  }

  std::vector<u64> image_;
  u32 image_low_ = 0;
  GameTable table_;
  std::vector<u64> cells_;
};

// [SECTION] Resolver -----------------------------------------------------------

TEST_F(Resolver, BuiltinCellsOfTheSupportedBuild) {
  use_builtin_image();
  u32 i = 0;
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) builtin_cell(cell.offset) = fake_address(i++);
  // The second pass walks the cells in the same order from zero again, so each name is expected at
  // the address written for it and a mix-up between two cells shows.
  i = 0;
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) {
    SCOPED_TRACE(cell.function());
    EXPECT_EQ(resolve(cell.function()), Opt<u64>(fake_address(i++)));
  }
  // Exact, case-sensitive names; nothing outside the table.
  EXPECT_FALSE(resolve("virtualqueryex"));
  // A longer name that begins with a known one must not match, so a comparison by prefix would
  // fail here.
  EXPECT_FALSE(resolve("VirtualQueryExW"));
  EXPECT_FALSE(resolve("GetAsyncKeyState"));
  EXPECT_FALSE(resolve(""));
}

// The cell lies at a known offset and can be read, but holds zero. That has to come back as none
// and not as a found null pointer.
TEST_F(Resolver, BuiltinCellThatIsEmptyGivesNothing) {
  use_builtin_image();
  EXPECT_FALSE(resolve("VirtualAlloc"));
}

// Another build has no built-in cells: without a game table its cells come
// from the image's import table, and an image without one gives nothing.
TEST_F(Resolver, OtherBuildWithoutTableOrImportTableFindsNothing) {
  fake_game::Image image;
  // The supported build's offsets hold a value that is not zero, so a resolver that used them
  // despite the other timestamp would return 0x1234 instead of none.
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) image.put<u64>(cell.offset, 0x1234);
  ZELKOR_LINK.game_timestamp = SUPPORTED_GAME_TIMESTAMP + 1;
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) EXPECT_FALSE(resolve(cell.function()));
}

// The moved build of the harness: its import table names the cells, at
// other offsets than the supported build's.
class ResolverImportTable : public Resolver {
 protected:
  // The base class installs the host and its link afresh, so the base address and the timestamp of
  // the moved build are set after it.
  void SetUp() override {
    Resolver::SetUp();
    ZELKOR_LINK.game_base = image_.address(0);
    zk_harness::write_image_headers(image_.base(), zk_harness::GameBuild::Moved);
    for (u32 slot = 0; slot < IMPORT_COUNT; ++slot) image_.put<u64>(cell_of(slot), fake_address(slot));
    ZELKOR_LINK.game_timestamp = zk_harness::MOVED_BUILD_TIMESTAMP;
  }
  // Translates a slot to its cell in the moved build by way of the supported build's offset. The
  // result is 0 for a slot that has no built-in cell.
  static u32 cell_of(u32 slot) {
    for (const auto& cell : game::BUILTIN_IMPORT_CELLS)
      if (cell.slot == slot) return zk_harness::build_offset(zk_harness::GameBuild::Moved, cell.offset);
    return 0;
  }
  // Hides the vector of the same name in Resolver; code in this class and its tests means the fake
  // image, while the base class's helpers still use the vector.
  fake_game::Image image_;
};

TEST_F(ResolverImportTable, AnotherBuildFindsEveryCellByItsNameThere) {
  // Every slot is expected here, FindClose too, although a game table does not serve that one.
  for (u32 slot = 0; slot < IMPORT_COUNT; ++slot) {
    SCOPED_TRACE(IMPORT_CELLS[slot].function);
    EXPECT_EQ(resolve(IMPORT_CELLS[slot].function), Opt<u64>(fake_address(slot)));
  }
  // Only the import cells' names, exactly.
  EXPECT_FALSE(resolve("ZkOtherImport"));
  EXPECT_FALSE(resolve("virtualalloc"));
  EXPECT_FALSE(resolve("GetAsyncKeyState"));
}

TEST_F(ResolverImportTable, WhatDecidesWhereTheCellsComeFrom) {
  enum Change { NONE, EMPTY_CELL, NOT_IMPORTED, SUPPORTED_TIMESTAMP, GAME_TABLE };
  struct Case {
    const char* what;
    Change change;
    Opt<u64> virtual_alloc;
  } cases[] = {
      {"the import table", NONE, fake_address(IMPORT_VirtualAlloc)},
      {"an empty cell", EMPTY_CELL, none},
      {"a name the game does not import", NOT_IMPORTED, none},
      {"the supported build's timestamp: the built-in offsets, empty here", SUPPORTED_TIMESTAMP, none},
      {"a game table handed over still wins", GAME_TABLE, u64(0x4242)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the set-up again for each row, so the cell, timestamp or table changed by the row
    // before does not decide this one.
    SetUp();
    switch (c.change) {
      case NONE: break;
      case EMPTY_CELL: image_.put<u64>(cell_of(IMPORT_VirtualAlloc), 0); break;
      case NOT_IMPORTED:
        // Thirteen bytes are the twelve letters and the closing NUL, so VirtualAllocEx is not hit.
        // Changing the first letter to lower case is enough to hide the name, since names are
        // compared exactly.
        for (u32 i = 0; i + 13 < 0x1000; ++i)
          if (std::memcmp(image_.base() + i, "VirtualAlloc", 13) == 0) image_.base()[i] = 'v';
        break;
      case SUPPORTED_TIMESTAMP: ZELKOR_LINK.game_timestamp = SUPPORTED_GAME_TIMESTAMP; break;
      case GAME_TABLE:
        table_ = GameTable{};
        std::memcpy(table_.magic, GAME_TABLE_MAGIC, 8);
        table_.version = 1;
        // This offset is not the import table's cell for VirtualAlloc, and 0x4242 is no
        // fake_address value, so the result tells which source was used.
        table_.import_cells[IMPORT_VirtualAlloc] = 0x7C00000;
        image_.put<u64>(0x7C00000, 0x4242);
        ZELKOR_GAME_TABLE = &table_;
        refresh_game_table();
        break;
    }
    EXPECT_EQ(resolve("VirtualAlloc"), c.virtual_alloc);
    ZELKOR_GAME_TABLE = nullptr;
  }
}

TEST_F(Resolver, NoLinkFindsNothing) {
  // The table is accepted while the link still passes its check, so the missing result below comes
  // from the link alone.
  use_table();
  ZELKOR_LINK.host_ready = 0;  // the link check fails; the table stays accepted
  EXPECT_FALSE(resolve("VirtualAlloc"));
}

TEST_F(Resolver, GameTableCellsInSlotOrder) {
  use_table();
  ZELKOR_LINK.game_timestamp = 0x12345678;  // the table serves any build
  for (u32 slot = 0; slot < IMPORT_COUNT; ++slot) {
    const char* name = IMPORT_CELLS[slot].function;
    SCOPED_TRACE(name);
    // use_table gave this slot a filled cell as well, so the empty result comes from its
    // through_game_table flag and not from a missing address.
    if (slot == IMPORT_FindClose) {
      EXPECT_FALSE(IMPORT_CELLS[slot].through_game_table);
      EXPECT_FALSE(resolve(name));  // has a slot, never looked up there
    } else {
      EXPECT_EQ(resolve(name), Opt<u64>(fake_address(slot)));
    }
  }
  // Begins with the name of a real slot, GetCurrentProcess, and must still not match it.
  EXPECT_FALSE(resolve("GetCurrentProcessId"));
}

TEST_F(Resolver, GameTableZeroOffsetOrEmptyCellGivesNothing) {
  use_table();
  // Two kinds of absence: a zero offset means the table names no cell, and a zero cell means the
  // function is not there. The accepted table is used in place, so both edits count without
  // another refresh.
  table_.import_cells[IMPORT_DeleteFileW] = 0;
  cells_[IMPORT_MoveFileExW + 1] = 0;
  EXPECT_FALSE(resolve("DeleteFileW"));
  EXPECT_FALSE(resolve("MoveFileExW"));
  EXPECT_EQ(resolve("CreateDirectoryW"), Opt<u64>(fake_address(IMPORT_CreateDirectoryW)));
}

TEST_F(Resolver, RejectedTableLeavesThePreviousInUse) {
  use_table();
  GameTable version2 = table_;
  version2.version = 2;
  // Without its VirtualAlloc offset this table could not resolve the name, so the successful
  // lookup below proves that the earlier table is still the one in use.
  version2.import_cells[IMPORT_VirtualAlloc] = 0;
  GameTable other_magic = version2;
  // The version is set back to a good one, which leaves the last byte of the magic as the only
  // reason to refuse this table.
  other_magic.version = 1;
  other_magic.magic[7] = '2';
  for (const GameTable* offered : {&version2, &other_magic}) {
    ZELKOR_GAME_TABLE = offered;
    refresh_game_table();
    EXPECT_EQ(accepted_game_table(), &table_);
    EXPECT_EQ(resolve("VirtualAlloc"), Opt<u64>(fake_address(IMPORT_VirtualAlloc)));
  }
}

// [SECTION] Memory query -----------------------------------------------------------

struct QueryScript {
  u64 asked_address = 0;
  void* asked_process = nullptr;
  u64 asked_length = 0;
  // What the fake returns as the number of bytes written; 48 is the size of the whole
  // MEMORY_BASIC_INFORMATION record on 64-bit Windows.
  u64 reply = 48;
  u32 state = 0x1000;
  int calls = 0;
};
// Global because the fakes are called through plain function addresses and get no context of their
// own. MemoryQuery::SetUp resets it for each test.
QueryScript g_query;
void* const PSEUDO_PROCESS = reinterpret_cast<void*>(~usize(0));

usize ZK_WINAPI fake_virtual_query_ex(void* process, const void* address, void* buffer,
                                      usize length) {
  ++g_query.calls;
  g_query.asked_process = process;
  g_query.asked_address = u64(address);
  g_query.asked_length = length;
  u8* record = static_cast<u8*>(buffer);
  // Rounds down to the 4096-byte page, as the real call does: 0x140001234 gives 0x140001000.
  u64 base = u64(address) & ~u64(0xfff);
  u64 size = 0x3000;
  u32 protect = 0x04;  // PAGE_READWRITE
  // The offsets follow the 64-bit MEMORY_BASIC_INFORMATION: base at 0, allocation base at 8,
  // region size at 24, state at 32, protection at 36. The record is filled even when the scripted
  // reply reports failure, so the caller has to judge by the returned length.
  memcpy(record + 0, &base, 8);
  memcpy(record + 8, &base, 8);
  memcpy(record + 24, &size, 8);
  memcpy(record + 32, &g_query.state, 4);
  memcpy(record + 36, &protect, 4);
  return g_query.reply;
}
void* ZK_WINAPI fake_get_current_process() { return PSEUDO_PROCESS; }

class MemoryQuery : public Resolver {
 protected:
  void SetUp() override {
    Resolver::SetUp();
    g_query = QueryScript();
    // use_table fills every cell with a fake address that can't be called, so the two real
    // functions go in after it.
    use_table();
    install_functions();
  }
  void install_functions() {
    cells_[IMPORT_VirtualQueryEx + 1] = u64(&fake_virtual_query_ex);
    cells_[IMPORT_GetCurrentProcess + 1] = u64(&fake_get_current_process);
  }
};

TEST_F(MemoryQuery, RegionOfAnAddress) {
  Opt<MemoryRegion> region = query_memory(0x140001234);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->base, 0x140001000u);
  EXPECT_EQ(region->size, 0x3000u);
  EXPECT_EQ(region->protection, 0x04u);
  EXPECT_TRUE(region->committed);
  EXPECT_EQ(g_query.asked_address, 0x140001234u);
  EXPECT_EQ(g_query.asked_process, PSEUDO_PROCESS);
  EXPECT_EQ(g_query.asked_length, 48u);
}

// The state is compared as a whole value. 0x3000 has the commit bit and the reserve bit set, and a
// test of the commit bit alone would wrongly accept it.
TEST_F(MemoryQuery, CommittedOnlyForMemCommit) {
  struct Case {
    u32 state;
    bool committed;
  } cases[] = {{0x1000, true}, {0x2000, false}, {0x10000, false}, {0x3000, false}};
  for (const Case& c : cases) {
    g_query.state = c.state;
    Opt<MemoryRegion> region = query_memory(0x1000);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->committed, c.committed) << std::hex << c.state;
  }
}

// The last field needed, the protection, ends at byte 36 + 4 = 40. A reply of 40 bytes is
// therefore enough and one of 39 is not.
TEST_F(MemoryQuery, ShortOrFailedReplyIsUnknown) {
  struct Case {
    u64 reply;
    bool known;
  } cases[] = {{0, false}, {39, false}, {40, true}, {48, true}};
  for (const Case& c : cases) {
    g_query.reply = c.reply;
    EXPECT_EQ(query_memory(0x1000).has(), c.known) << c.reply;
  }
}

TEST_F(MemoryQuery, FailedResolutionIsRememberedAndNotRetried) {
  // One missing function of the two is enough to fail the resolution. Both are put back
  // afterwards, and the second query still fails because the failure was kept.
  cells_[IMPORT_GetCurrentProcess + 1] = 0;
  EXPECT_FALSE(query_memory(0x1000));
  install_functions();
  EXPECT_FALSE(query_memory(0x1000));
  EXPECT_EQ(g_query.calls, 0);
  fake_host::fresh_load();  // a fresh mapping resolves again,
  refresh_game_table();     // once its first entry has taken the host's table
  EXPECT_TRUE(query_memory(0x1000));
}

TEST_F(MemoryQuery, ResolvedOnceThenKept) {
  EXPECT_TRUE(query_memory(0x1000));
  cells_[IMPORT_VirtualQueryEx + 1] = 0;  // a later change of the cell is not seen
  EXPECT_TRUE(query_memory(0x2000));
  // Both queries reached the fake: the function's address is kept, but not the answer about a
  // region.
  EXPECT_EQ(g_query.calls, 2);
}

TEST_F(MemoryQuery, AbsentLinkIsUnknownWithoutSpoilingTheResolution) {
  ZELKOR_LINK.host_ready = 0;  // the link check fails; the load keeps what it looked up
  EXPECT_FALSE(query_memory(0x1000));
  ZELKOR_LINK.host_ready = 1;
  EXPECT_TRUE(query_memory(0x1000));
}

}  // namespace
