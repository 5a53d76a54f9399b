#include "zelkor/menu/menu_pages.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor/menu/navigation.h"

namespace zelkor {

bool MenuPages::add(u32 page_id, MenuPageBuilder builder) {
  if (find(page_id)) return false;
  pages_.push(Page{page_id, builder});
  return true;
}

const MenuPageBuilder* MenuPages::find(u32 page_id) const {
  for (const Page& page : pages_)
    if (page.id == page_id) return &page.builder;
  return nullptr;
}

Opt<MenuPage> MenuPages::build(u32 page_id, MenuContext& context, const MenuPage* shown) const {
  const MenuPageBuilder* builder = find(page_id);
  if (!builder) return none;
  MenuBuild build{context, page_id, shown};
  MenuPage page = (*builder)(build);
  page.id = page_id;
  return page;
}

void MenuPages::rebuild_top(MenuStack& stack, MenuContext& context) const {
  MenuPage* top = top_page(stack);
  if (!top) return;
  Opt<MenuPage> fresh = build(top->id, context, top);
  if (!fresh) return;
  top->title = static_cast<String&&>(fresh->title);
  top->nav_events = fresh->nav_events;
  set_rows(*top, static_cast<Vec<MenuRow>&&>(fresh->rows));
}

const MenuRow* chosen_row(const MenuStack& stack, const MenuEvent& event) {
  if (event.kind != MenuEventKind::Activated && event.kind != MenuEventKind::Toggled) return nullptr;
  const MenuPage* top = top_page(stack);
  if (!top || top->id != event.page_id || event.row >= top->rows.size()) return nullptr;
  return &top->rows[event.row];
}

Status MenuRowCall::open_page(u32 page_id) {
  Opt<MenuPage> page = pages.build(page_id, context);
  if (!page) return Error::failed(cat("no page ", u64_text(page_id)));
  push_page(stack, static_cast<MenuPage&&>(*page));
  return Status::ok();
}

void MenuRowCall::back() { (void)apply_key(stack, MenuKey::back()); }

}  // namespace zelkor
