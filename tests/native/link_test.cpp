// The link record's packed slot value: the mod's index and the number of
// mods the host loaded, read back and packed by the accessors of sys/link.h.
#include <gtest/gtest.h>

#include "zelkor-rt/sys/link.h"

using namespace zelkor;

namespace {

TEST(ModSlot, IndexAndCountOfEverySlotShape) {
  struct Case {
    const char* label;
    u32 slot;
    u32 index;
    u32 count;
  } cases[] = {
      {"a host that writes nothing: one mod", 0x00000000, 0, 1},
      {"count 0 with an index", 0x00000005, 5, 1},
      {"the one mod, counted", 0x00010000, 0, 1},
      {"second of two", 0x00020001, 1, 2},
      {"first of three", 0x00030000, 0, 3},
      {"last of the most a count holds", 0xFFFFFFFE, 0xFFFE, 0xFFFF},
      {"the index's top bit is the index's", 0x00028000, 0x8000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(mod_slot_index(c.slot), c.index);
    EXPECT_EQ(mod_slot_count(c.slot), c.count);
  }
}

TEST(ModSlot, PackedValuesReadBackAsPacked) {
  struct Case {
    u32 index;
    u32 count;
    u32 slot;
  } cases[] = {
      {0, 1, 0x00010000},
      {1, 2, 0x00020001},
      {2, 3, 0x00030002},
      {0x1234, 0x8000, 0x80001234},
      {0x10001, 2, 0x00020001},  // an index past 16 bits keeps its low 16
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mod_slot_value(c.index, c.count), c.slot) << c.index << " of " << c.count;
    EXPECT_EQ(mod_slot_index(c.slot), c.index & 0xFFFF);
    EXPECT_EQ(mod_slot_count(c.slot), c.count);
  }
}

}  // namespace
