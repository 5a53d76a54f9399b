// MenuSnapshot: what the menu movie shows of a host's top page, compared
// from frame to frame so the movie is called only when it changed. Only the
// rows of the window (at most MENU_WINDOW_ROWS) are copied, however long the
// page; taking a snapshot into the same object again reuses its buffers.
#pragma once

#include "zelkor-rt/ui/movie_store.h"
#include "zelkor/menu/menu_page.h"

namespace zelkor {

enum class MenuShown : u8 {
  NoPage,  // the menu is closed
  Rows,    // a page with rows in the window
  NoRows,  // a page without rows (the movie shows the no-matches row)
};

struct MenuSnapshot {
  MenuShown state = MenuShown::NoPage;
  usize selected_in_window = 0;  // selected - top
  String title;
  Vec<MenuRow> rows;             // the window's rows, from top
  String description;            // the selected row's; empty without rows
  Opt<String> search;            // the page's search text, or none
  usize position = 0;            // selected + 1, or 0 without rows
  usize total = 0;               // row count

  bool has_page() const { return state != MenuShown::NoPage; }
  // Two snapshots without a page are equal whatever else they hold.
  bool operator==(const MenuSnapshot& other) const;
  bool operator!=(const MenuSnapshot& other) const { return !(*this == other); }
};

// The snapshot of the stack's top page (or of no page), into `out`; true
// when it differs from what `out` held.
bool take_snapshot(const MenuStack& stack, MenuSnapshot& out);

// The rows argument of zelkor_set: one line per window row, kind letter,
// tab, label, tab, value; tabs, line feeds and carriage returns inside a
// label or value become one space each.
String menu_rows_text(const MenuSnapshot& snapshot);

// The eight arguments of zelkor_set for a snapshot with a page.
MovieArgs menu_set_arguments(const MenuSnapshot& snapshot, Str search_label, Str no_matches);

// The labels of the first up to four window rows joined by " | " (the
// page line of the log).
String menu_first_labels(const MenuSnapshot& snapshot);

}  // namespace zelkor
