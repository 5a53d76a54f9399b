// How one menu key changes the top page of a stack, and what it reports.
#pragma once

#include "zelkor/menu/menu_key.h"

namespace zelkor {

// Works on the top page only; an empty stack or a key that is no menu key
// changes nothing and reports nothing. At most one event per key.
//   Up / Down         wrap around the rows; nothing without rows
//   PageUp            10 up, stopping at row 0 (also on an empty page)
//   PageDown          10 down, stopping at the last row; nothing without rows
//                     (after any of the four: Moved, on a nav_events page)
//   Left / Right      Adjusted on a nav_events page; the page is not changed
//   Select            flips a toggle (Toggled) or reports Activated
//   Back              removes the top page: MenuClosed when none remains,
//                     PageClosed when the removed page had nav_events
//   Char              appends to a search field below the page's limit (40
//                     characters unless the page says otherwise; a space
//                     into an empty one is ignored): SearchChanged
//   Erase             removes the last character of a non-empty search text
//                     (SearchChanged); elsewhere it is Back
Opt<MenuEvent> apply_key(MenuStack& stack, MenuKey key);

}  // namespace zelkor
