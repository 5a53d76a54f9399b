/*
 * Applies one menu key to the top page or the stack and returns the event that tells of it, or
 * none. Characters go to the search text, other keys through the switch. Moves, left/right and the
 * closing of an upper page are reported only when the page has nav_events; selecting a row,
 * changing the search and closing the last page don't depend on it.
 */
#include "zelkor/menu/navigation.h"

#include "zelkor-rt/base/utf.h"

namespace zelkor {

namespace {

Opt<MenuEvent> moved(MenuPage& page) {
  keep_selection_visible(page);
  if (!page.nav_events) return none;
  return MenuEvent::moved(page.id, page.selected);
}

Opt<MenuEvent> back(MenuStack& stack) {
  // Held by value because its id and nav_events are read after it has left the stack.
  MenuPage removed = stack.take_back();
  if (stack.empty()) return MenuEvent::menu_closed();
  if (removed.nav_events) return MenuEvent::page_closed(removed.id);
  return none;
}

Opt<MenuEvent> search_changed(MenuPage& page) {
  page.selected = 0;
  page.top = 0;
  return MenuEvent::search_changed(page.id, *page.search);
}

Opt<MenuEvent> type_char(MenuPage& page, u32 c) {
  if (!page.search) return none;
  String& text = *page.search;
  if (utf8_char_count(text) >= page.search_limit) return none;
  // A search can't begin with a space.
  if (c == ' ' && text.empty()) return none;
  append_code_point(text, c);
  return search_changed(page);
}

// Drops the last UTF-8 sequence: its continuation bytes, then its lead.
void erase_last_char(String& text) {
  // For "aé" (3 bytes) the loop steps over the continuation byte to 2, the next step drops the
  // lead, and 1 byte is left.
  usize n = text.size();
  while (n > 0 && (u8(text[n - 1]) & 0xC0) == 0x80) --n;
  if (n > 0) --n;
  text.truncate(n);
}

}  // namespace

Opt<MenuEvent> apply_key(MenuStack& stack, MenuKey key) {
  MenuPage* top = top_page(stack);
  if (!top) return none;
  MenuPage& page = *top;
  usize n = page.rows.size();
  usize& s = page.selected;

  if (key.is_char()) return type_char(page, key.code);
  switch (key.code) {
    case MenuKey::UP:
      if (n == 0) return none;
      // Adding n first keeps the unsigned index from wrapping below zero: with 5 rows, 0 goes to
      // 4.
      s = (s + n - 1) % n;
      return moved(page);
    case MenuKey::DOWN:
      if (n == 0) return none;
      s = (s + 1) % n;
      return moved(page);
    case MenuKey::PAGE_UP:
      s = s > MENU_WINDOW_ROWS ? s - MENU_WINDOW_ROWS : 0;
      return moved(page);
    case MenuKey::PAGE_DOWN:
      if (n == 0) return none;
      // Stops at the last row instead of wrapping as Down does; n - 1 relies on the empty check
      // above.
      s = s + MENU_WINDOW_ROWS < n ? s + MENU_WINDOW_ROWS : n - 1;
      return moved(page);
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
      if (!page.nav_events) return none;
      return MenuEvent::adjusted(page.id, key.code == MenuKey::RIGHT);
    case MenuKey::SELECT: {
      if (n == 0) return none;
      MenuRow& row = page.rows[s];
      if (row.kind.is_toggle()) {
        // Flipped in the page before the event is made, so the event carries the new value.
        row.kind = MenuRowKind::toggle(!row.kind.toggle_on());
        return MenuEvent::toggled(page.id, s, row.kind.toggle_on());
      }
      return MenuEvent::activated(page.id, s, row.kind);
    }
    case MenuKey::BACK: return back(stack);
    case MenuKey::ERASE:
      // With nothing left to erase, the key acts as Back.
      if (page.search && !page.search->empty()) {
        erase_last_char(*page.search);
        return search_changed(page);
      }
      return back(stack);
    default: return none;
  }
}

}  // namespace zelkor
