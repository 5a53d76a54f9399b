/*
 * Keeps the registered pages in a list searched by id, and turns an id into a page by running its
 * builder and then its watch on the same MenuBuild. Opening a page and rebuilding one both go
 * through build, so the id and shown_state are stamped in one place. The per-frame check compares
 * the watch's present number with that stamp.
 */
#include "zelkor/menu/menu_pages.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor/menu/navigation.h"

namespace zelkor {

bool MenuPages::add(u32 page_id, MenuPageBuilder builder, MenuPageWatch watch) {
  if (find(page_id)) return false;
  pages_.push(Page{page_id, builder, watch});
  return true;
}

const MenuPages::Page* MenuPages::find_page(u32 page_id) const {
  for (const Page& page : pages_)
    if (page.id == page_id) return &page;
  return nullptr;
}

const MenuPageBuilder* MenuPages::find(u32 page_id) const {
  const Page* page = find_page(page_id);
  return page ? &page->builder : nullptr;
}

Opt<MenuPage> MenuPages::build(u32 page_id, MenuContext& context, const MenuPage* shown) const {
  const Page* found = find_page(page_id);
  if (!found) return none;
  MenuBuild build{context, page_id, shown};
  MenuPage page = found->builder(build);
  // Overrides whatever id the builder set, since rebuilds look the builder up again by the page's
  // id.
  page.id = page_id;
  // Asked after the builder ran, so state the builder itself changed is already in the number and
  // does not count as a change next frame.
  if (found->watch) page.shown_state = found->watch(build);
  return page;
}

void MenuPages::rebuild_top(MenuStack& stack, MenuContext& context) const {
  MenuPage* top = top_page(stack);
  if (!top) return;
  Opt<MenuPage> fresh = build(top->id, context, top);
  if (!fresh) return;
  // The selection follows its row by what the row is.
  u32 selected_id = top->selected < top->rows.size() ? top->rows[top->selected].id : 0;
  // Runs before the fresh rows are moved out below. If the selected row has id 7 and that id now
  // sits at index 4, selected becomes 4; id 0 means no id, and the index stays.
  if (selected_id != 0)
    if (Opt<usize> at = find_row(*fresh, selected_id)) top->selected = *at;
  top->title = static_cast<String&&>(fresh->title);
  top->nav_events = fresh->nav_events;
  top->shown_state = fresh->shown_state;
  set_rows(*top, static_cast<Vec<MenuRow>&&>(fresh->rows));
}

bool MenuPages::rebuild_top_if_changed(MenuStack& stack, MenuContext& context) const {
  MenuPage* top = top_page(stack);
  if (!top) return false;
  const Page* page = find_page(top->id);
  if (!page || !page->watch) return false;
  MenuBuild build{context, top->id, top};
  if (page->watch(build) == top->shown_state) return false;
  rebuild_top(stack, context);
  return true;
}

const MenuRow* chosen_row(const MenuStack& stack, const MenuEvent& event) {
  if (event.kind != MenuEventKind::Activated && event.kind != MenuEventKind::Toggled) return nullptr;
  const MenuPage* top = top_page(stack);
  // The event holds only an index, so it names a row only while the same page is on top.
  if (!top || top->id != event.page_id || event.row >= top->rows.size()) return nullptr;
  return &top->rows[event.row];
}

Status MenuRowCall::open_page(u32 page_id) {
  Opt<MenuPage> page = pages.build(page_id, context);
  if (!page) return Error::failed(cat("no page ", u64_text(page_id)));
  push_page(stack, static_cast<MenuPage&&>(*page));
  return Status::ok();
}

// The event that apply_key returns is dropped here, so closing this way reports nothing to
// on_event.
void MenuRowCall::back() { (void)apply_key(stack, MenuKey::back()); }

}  // namespace zelkor
