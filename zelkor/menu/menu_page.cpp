/*
 * Builds menu rows and pages and keeps a page's selection and window in step with its rows.
 * Replacement rows go through set_rows, directly or from refresh_top, which clamps the selection
 * and then refits the window with keep_selection_visible.
 */
#include "zelkor/menu/menu_page.h"

namespace zelkor {

MenuRow MenuRow::button(Str label) {
  MenuRow row;
  row.label = String(label);
  row.kind = MenuRowKind::button();
  return row;
}

MenuRow MenuRow::toggle(Str label, bool on) {
  MenuRow row;
  row.label = String(label);
  row.kind = MenuRowKind::toggle(on);
  return row;
}

MenuRow MenuRow::sub_page(Str label) {
  MenuRow row;
  row.label = String(label);
  row.kind = MenuRowKind::sub_page();
  return row;
}

MenuRow& MenuRow::set_value(Str text) {
  value = String(text);
  return *this;
}

MenuRow& MenuRow::set_description(Str text) {
  description = String(text);
  return *this;
}

MenuRow& MenuRow::with_id(u32 row_id) {
  id = row_id;
  return *this;
}

MenuRow& MenuRow::on_select(MenuRowHandler row_handler) {
  handler = row_handler;
  return *this;
}

MenuPage MenuPage::make(u32 id, Str title, Vec<MenuRow> rows) {
  MenuPage page;
  page.id = id;
  page.title = String(title);
  page.rows = static_cast<Vec<MenuRow>&&>(rows);
  return page;
}

MenuPage& MenuPage::with_search(Str text) {
  search = String(text);
  return *this;
}

MenuPage& MenuPage::with_nav_events(bool on) {
  nav_events = on;
  return *this;
}

MenuPage* top_page(MenuStack& stack) { return stack.empty() ? nullptr : &stack.back(); }
const MenuPage* top_page(const MenuStack& stack) {
  return stack.empty() ? nullptr : &stack.back();
}

void push_page(MenuStack& stack, MenuPage page) { stack.push(static_cast<MenuPage&&>(page)); }

void keep_selection_visible(MenuPage& page) {
  usize n = page.rows.size();
  usize s = page.selected;
  usize& t = page.top;
  if (s < t)
    t = s;
  else if (s >= t + MENU_WINDOW_ROWS)
    t = s - (MENU_WINDOW_ROWS - 1);
  // Rows cut from 30 to 12 with top 15 and selection 24: set_rows clamps the selection to 11, the
  // step above makes top 11, and this one makes it 2, showing rows 2 to 11. With fewer than ten
  // rows the unsigned subtraction would wrap, hence the size test.
  if (n >= MENU_WINDOW_ROWS) {
    if (t > n - MENU_WINDOW_ROWS) t = n - MENU_WINDOW_ROWS;
  } else {
    t = 0;
  }
}

void set_rows(MenuPage& page, Vec<MenuRow> rows) {
  page.rows = static_cast<Vec<MenuRow>&&>(rows);
  // Empty is handled apart because size() - 1 would wrap to a huge index.
  usize last = page.rows.empty() ? 0 : page.rows.size() - 1;
  if (page.selected > last) page.selected = last;
  keep_selection_visible(page);
}

// The selection stays by index, not by id, so a row inserted above it leaves a different row
// selected.
void refresh_top(MenuStack& stack, MenuPage page) {
  MenuPage* top = top_page(stack);
  if (!top) return;
  set_rows(*top, static_cast<Vec<MenuRow>&&>(page.rows));
}

Opt<usize> find_row(const MenuPage& page, u32 row_id) {
  for (usize i = 0; i < page.rows.size(); ++i)
    if (page.rows[i].id == row_id) return i;
  return none;
}

usize utf8_char_count(Str text) {
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the others gives one per character,
  // so the bytes C3 A9 count once.
  usize n = 0;
  for (char c : text)
    if ((u8(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace zelkor
