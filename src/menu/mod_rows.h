// The one table of the mod's menu rows: for each row id, how the row is built
// and what choosing (or toggling) it does. The page builders
// (src/menu/mod_pages.cpp) put rows together from it; the menu's on_event
// (src/menu/mod_menu.cpp) sends each chosen row back to it by its id.
#pragma once

#include "src/menu/mod_menu.h"
#include "src/menu/mod_pages.h"

namespace zelkor {

// What the rows are built from.
struct RowInputs {
  const ModState& state;
  const FeedSeams* feed;  // which protagonist is played (the snap row names the profile);
                          // null for the pages whose rows never ask
  u64 now_ms;             // times a Reel that is recording
};

// The row of that id, carrying the id.
MenuRow build_mod_row(ModRow row, const RowInputs& in, u16 index = 0);

// What choosing the row of that id does (Activated or Toggled). After it the
// framework builds the page on top again; a page it opens is pushed here,
// built from the borrowed state. An id of no row does nothing.
void choose_mod_row(ModMenuCall& call, u32 row_id, const MenuEvent& event, MenuStack& stack);

}  // namespace zelkor
