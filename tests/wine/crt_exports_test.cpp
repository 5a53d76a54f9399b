// The C runtime names the DLL exports (memcpy, memmove, memset, memcmp, bcmp,
// __CxxFrameHandler3) are jumps through the host's cells in ZELKOR_LINK:
// each reaches the function in its own cell with the arguments untouched and
// hands its result back, memcmp goes to the cell of bcmp, and a cell the host
// re-points is followed at the next call.
#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

// [SECTION] Recording cells ---------------------------------------------------------------
struct Seen {
  int cell;  // the link offset of the cell whose function ran; 0: none
  u64 args[4];
};
Seen g_seen;

template <int Offset>
u64 WINAPI record(u64 a, u64 b, u64 c, u64 d) {
  g_seen = Seen{Offset, {a, b, c, d}};
  return 0x5000 + Offset;  // tells which function answered
}
template <int Offset>
u64 WINAPI record_other(u64 a, u64 b, u64 c, u64 d) {
  g_seen = Seen{-Offset, {a, b, c, d}};
  return 0x9000 + Offset;
}

using Fn4 = u64(WINAPI*)(u64, u64, u64, u64);

struct Cells {
  Fn4 memcpy_cell = record<80>;
  Fn4 memmove_cell = record<88>;
  Fn4 memset_cell = record<96>;
  Fn4 bcmp_cell = record<104>;
  Fn4 frame_handler_cell = record<112>;
};

// The link slot at `offset` (a pointer to the host's 8-byte cell).
void** slot(zelkor::LinkRecord* link, int offset) {
  return reinterpret_cast<void**>(reinterpret_cast<u8*>(link) + offset);
}

class CrtExports : public wine_tests::ModTest {
 protected:
  void SetUp() override {
    load();
    link_ = harness.host().link();
    for (int i = 0; i < 5; ++i) saved_[i] = *slot(link_, OFFSETS[i]);
    Fn4* cells[5] = {&cells_.memcpy_cell, &cells_.memmove_cell, &cells_.memset_cell,
                     &cells_.bcmp_cell, &cells_.frame_handler_cell};
    for (int i = 0; i < 5; ++i) *slot(link_, OFFSETS[i]) = cells[i];
  }
  // The harness's own cells go back before it unloads the copy.
  void TearDown() override {
    for (int i = 0; i < 5; ++i) *slot(link_, OFFSETS[i]) = saved_[i];
  }

  Fn4 exported(const char* name) {
    return reinterpret_cast<Fn4>(reinterpret_cast<void*>(GetProcAddress(harness.host().module(), name)));
  }

  static constexpr int OFFSETS[5] = {80, 88, 96, 104, 112};
  zelkor::LinkRecord* link_ = nullptr;
  void* saved_[5] = {};
  Cells cells_;
};

// [SECTION] Tests -----------------------------------------------------------------------
TEST_F(CrtExports, EachNameJumpsThroughItsOwnCellWithArgumentsAndResultIntact) {
  struct Case {
    const char* name;
    int cell;
  } cases[] = {
      {"memcpy", 80},  {"memmove", 88}, {"memset", 96},
      {"bcmp", 104},   {"memcmp", 104},  // only "zero means equal" is relied on
      {"__CxxFrameHandler3", 112},
  };
  const u64 args[4] = {0x1111222233334444, 0xfeedfacecafebeef, 0x8000000000000001, 0x77};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fn4 fn = exported(c.name);
    ASSERT_NE(fn, nullptr);
    g_seen = Seen{};
    EXPECT_EQ(fn(args[0], args[1], args[2], args[3]), u64(0x5000 + c.cell));
    EXPECT_EQ(g_seen.cell, c.cell);
    // memcpy and friends take three arguments, the frame handler four.
    int used = c.cell == 112 ? 4 : 3;
    for (int i = 0; i < used; ++i) EXPECT_EQ(g_seen.args[i], args[i]) << i;
  }
}

TEST_F(CrtExports, ARepointedCellIsFollowedAtTheNextCall) {
  Fn4 copy = exported("memcpy");
  Fn4 compare = exported("memcmp");
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(copy(1, 2, 3, 0), 0x5000u + 80);
  cells_.memcpy_cell = record_other<80>;
  cells_.bcmp_cell = record_other<104>;
  EXPECT_EQ(copy(4, 5, 6, 0), 0x9000u + 80);
  EXPECT_EQ(g_seen.cell, -80);
  EXPECT_EQ(g_seen.args[0], 4u);
  EXPECT_EQ(compare(7, 8, 9, 0), 0x9000u + 104);
  EXPECT_EQ(g_seen.cell, -104);
  EXPECT_EQ(g_seen.args[2], 9u);
}

TEST_F(CrtExports, FltusedIsDataNotCode) {
  // A marker the host only looks up; it holds a value, not a jump.
  const void* marker = reinterpret_cast<const void*>(GetProcAddress(harness.host().module(), "_fltused"));
  ASSERT_NE(marker, nullptr);
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(VirtualQuery(marker, &info, sizeof info), sizeof info);
  EXPECT_FALSE(info.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                               PAGE_EXECUTE_WRITECOPY));
}

}  // namespace
