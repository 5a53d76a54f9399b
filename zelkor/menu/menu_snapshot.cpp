/*
 * Copies the visible part of the top page into a snapshot that lives across frames, and turns a
 * snapshot into the movie's arguments. take_snapshot writes field by field through the assign
 * helpers, which report whether they changed anything, so one pass both updates the copy and
 * answers whether to redraw. The text functions read only the snapshot, never the stack.
 */
#include "zelkor/menu/menu_snapshot.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {
namespace {

// Most frames bring the same texts again: comparing is cheaper than copying.
// Each returns whether the value changed.
bool assign(String& to, Str from) {
  if (to == from) return false;
  to.clear();
  to.append(from);
  return true;
}

template <typename T>
bool assign_value(T& to, T from) {
  if (to == from) return false;
  to = from;
  return true;
}

// One space for every tab, line feed and carriage return: the movie splits
// its rows text at those.
void append_cell(String& out, Str text) {
  for (char c : text) out.push(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

}  // namespace

bool MenuSnapshot::operator==(const MenuSnapshot& o) const {
  // Needed because a closed menu leaves its last title and rows in the snapshot.
  if (!has_page() && !o.has_page()) return true;
  return state == o.state && selected_in_window == o.selected_in_window && position == o.position &&
         total == o.total && title == o.title && search == o.search && description == o.description &&
         rows == o.rows;
}

bool take_snapshot(const MenuStack& stack, MenuSnapshot& out) {
  const MenuPage* page = top_page(stack);
  // Only the state is written; the other fields keep their old values, and reopening compares
  // against those.
  if (!page) return assign_value(out.state, MenuShown::NoPage);
  usize total = page->rows.size();
  bool changed = assign_value(out.state, total ? MenuShown::Rows : MenuShown::NoRows);
  // Joined with |= rather than ||, which would skip the remaining copies after the first change.
  changed |= assign_value(out.total, total);
  changed |= assign(out.title, page->title);
  if (page->search) {
    // An empty search text and no search are sent to the movie differently, so its appearance
    // counts as a change even when assign finds the text equal.
    if (!out.search) {
      out.search = String();
      changed = true;
    }
    changed |= assign(*out.search, *page->search);
  } else if (out.search) {
    out.search = none;
    changed = true;
  }
  usize top = page->top < total ? page->top : 0;
  // top is 0 or below total, so the subtraction can't wrap. With 20 rows and top 18, two rows are
  // shown if the window holds at least two.
  usize shown = total - top < MENU_WINDOW_ROWS ? total - top : MENU_WINDOW_ROWS;
  changed |= out.rows.size() != shown;
  while (out.rows.size() > shown) out.rows.pop();
  while (out.rows.size() < shown) out.rows.push(MenuRow());
  for (usize i = 0; i < shown; ++i) {
    const MenuRow& from = page->rows[top + i];
    MenuRow& to = out.rows[i];
    // Just the four fields the movie is given are copied; a row whose id alone changed reports no
    // change.
    changed |= assign(to.label, from.label);
    changed |= assign(to.value, from.value);
    changed |= assign(to.description, from.description);
    changed |= assign_value(to.kind, from.kind);
  }
  if (total) {
    usize selected = page->selected < total ? page->selected : total - 1;
    // With top 5 and selected 7 this gives 2, and position becomes 8. A selection above top gives
    // 0 instead of wrapping.
    changed |= assign_value(out.selected_in_window, selected >= top ? selected - top : 0);
    changed |= assign_value(out.position, selected + 1);
    changed |= assign(out.description, page->rows[selected].description);
  } else {
    changed |= assign_value(out.selected_in_window, usize(0));
    changed |= assign_value(out.position, usize(0));
    changed |= assign(out.description, Str());
  }
  return changed;
}

String menu_rows_text(const MenuSnapshot& snapshot) {
  String out;
  for (usize i = 0; i < snapshot.rows.size(); ++i) {
    const MenuRow& row = snapshot.rows[i];
    // Written between rows only, so the text has no trailing line feed that would read as one more
    // row.
    if (i) out.push('\n');
    out.push(row.kind.letter());
    out.push('\t');
    append_cell(out, row.label);
    out.push('\t');
    append_cell(out, row.value);
  }
  return out;
}

MovieArgs menu_set_arguments(const MenuSnapshot& snapshot, Str search_label, Str no_matches) {
  MovieArgs args;
  args.text(snapshot.title);
  // Null holds the place of a missing search, since the arguments are told apart by order.
  if (snapshot.search) args.text(*snapshot.search);
  else args.null();
  String counter;
  append_u64(counter, snapshot.position);
  counter.push('/');
  append_u64(counter, snapshot.total);
  args.text(counter);
  args.text(menu_rows_text(snapshot));
  // -1 stands for no selected row.
  args.i32_value(snapshot.state == MenuShown::Rows ? i32(snapshot.selected_in_window) : -1);
  args.text(snapshot.description);
  args.text(search_label);
  args.text(no_matches);
  return args;
}

String menu_first_labels(const MenuSnapshot& snapshot) {
  String out;
  for (usize i = 0; i < snapshot.rows.size() && i < 4; ++i) {
    if (i) out.append(" | ");
    out.append(snapshot.rows[i].label);
  }
  return out;
}

}  // namespace zelkor
