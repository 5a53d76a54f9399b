// The table of Windows functions itself: what every row must say for the
// lookup to find it. How each group is built is tested with its users
// (win32, resolver, files, capture, screenshot).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zelkor-rt/sys/link.h"
#include "zelkor-rt/sys/windows_functions.h"

using namespace zelkor;

namespace {

bool is_import_cell_looked_up_through_a_table(const char* name) {
  for (const ImportCellInfo& cell : IMPORT_CELLS)
    if (cell.through_game_table && std::string(cell.function) == name) return true;
  return false;
}

TEST(WindowsFunctionTable, EveryRowSaysWhereItIsFound) {
  for (const WindowsFunctionRow& row : WINDOWS_FUNCTION_ROWS) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.where, nullptr);
    usize modules = 0;
    for (const char* module : row.where->modules)
      if (module != nullptr) ++modules;
    if (row.where->source == Source::GameImportCell) {
      EXPECT_EQ(modules, 0u);
      // A name the game table has no slot for would never be found with one.
      EXPECT_TRUE(is_import_cell_looked_up_through_a_table(row.name));
    } else {
      EXPECT_GE(modules, 1u);
      // Modules are listed first to last with no gap: the lookup stops at the first null.
      for (usize i = 0; i < modules; ++i) EXPECT_NE(row.where->modules[i], nullptr);
    }
  }
}

TEST(WindowsFunctionTable, NamesAreUniqueWithinAGroupAndFieldsDoNotOverlap) {
  std::set<std::pair<int, std::string>> seen;
  std::set<u32> offsets;
  for (const WindowsFunctionRow& row : WINDOWS_FUNCTION_ROWS) {
    EXPECT_TRUE(seen.insert({int(row.group), row.name}).second) << row.name;
    EXPECT_TRUE(offsets.insert(row.offset).second) << row.name;
    EXPECT_EQ(row.offset % 8, 0u) << row.name;
    EXPECT_LT(row.offset, sizeof(WindowsFunctions)) << row.name;
  }
  EXPECT_EQ(offsets.size() * 8, sizeof(WindowsFunctions));
}

TEST(WindowsFunctionTable, TheWindowsTableIsTheSystemGroupInSlotOrder) {
  static_assert(sizeof(WindowsTable) == 13 * 8, "thirteen slots");
  u32 slot = 0;
  for (const WindowsFunctionRow& row : WINDOWS_FUNCTION_ROWS) {
    if (row.group != WinGroup::System) continue;
    EXPECT_EQ(row.offset, __builtin_offsetof(WindowsFunctions, System) + slot * 8) << row.name;
    EXPECT_EQ(row.need, Need::Required) << row.name << ": the table is all or nothing";
    ++slot;
  }
  EXPECT_EQ(slot, 13u);
}

}  // namespace
