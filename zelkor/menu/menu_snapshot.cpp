#include "zelkor/menu/menu_snapshot.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {
namespace {

// Most frames bring the same texts again: comparing is cheaper than copying.
void assign(String& to, Str from) {
  if (to == from) return;
  to.clear();
  to.append(from);
}

// One space for every tab, line feed and carriage return: the movie splits
// its rows text at those.
void append_cell(String& out, Str text) {
  for (char c : text) out.push(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

}  // namespace

bool MenuSnapshot::operator==(const MenuSnapshot& o) const {
  if (!has_page() && !o.has_page()) return true;
  return state == o.state && selected_in_window == o.selected_in_window && position == o.position &&
         total == o.total && title == o.title && search == o.search && description == o.description &&
         rows == o.rows;
}

void take_snapshot(const MenuStack& stack, MenuSnapshot& out) {
  const MenuPage* page = top_page(stack);
  if (!page) {
    out.state = MenuShown::NoPage;
    return;
  }
  usize total = page->rows.size();
  out.state = total ? MenuShown::Rows : MenuShown::NoRows;
  out.total = total;
  assign(out.title, page->title);
  if (page->search) {
    if (!out.search) out.search = String();
    assign(*out.search, *page->search);
  } else {
    out.search = none;
  }
  usize top = page->top < total ? page->top : 0;
  usize shown = total - top < MENU_WINDOW_ROWS ? total - top : MENU_WINDOW_ROWS;
  while (out.rows.size() > shown) out.rows.pop();
  while (out.rows.size() < shown) out.rows.push(MenuRow());
  for (usize i = 0; i < shown; ++i) {
    const MenuRow& from = page->rows[top + i];
    MenuRow& to = out.rows[i];
    assign(to.label, from.label);
    assign(to.value, from.value);
    assign(to.description, from.description);
    to.kind = from.kind;
  }
  if (total) {
    usize selected = page->selected < total ? page->selected : total - 1;
    out.selected_in_window = selected >= top ? selected - top : 0;
    out.position = selected + 1;
    assign(out.description, page->rows[selected].description);
  } else {
    out.selected_in_window = 0;
    out.position = 0;
    out.description.clear();
  }
}

String menu_rows_text(const MenuSnapshot& snapshot) {
  String out;
  for (usize i = 0; i < snapshot.rows.size(); ++i) {
    const MenuRow& row = snapshot.rows[i];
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
  if (snapshot.search) args.text(*snapshot.search);
  else args.null();
  String counter;
  append_u64(counter, snapshot.position);
  counter.push('/');
  append_u64(counter, snapshot.total);
  args.text(counter);
  args.text(menu_rows_text(snapshot));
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
