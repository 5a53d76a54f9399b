/*
 * Names menu keys, builds the events a menu reports and renders them as text. Each maker starts
 * from a default MenuEvent and fills only the fields its kind uses; operator== compares all
 * fields, so the unused ones must keep their defaults for equal events to match. menu_event_text
 * picks by kind the fields to print.
 */
#include "zelkor/menu/menu_key.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

// Values that are neither a character nor a named key, such as the surrogate 0xD800 or the unused
// 0x110008, end as "?".
Str menu_key_name(MenuKey key) {
  if (key.is_char()) return "Char";
  switch (key.code) {
    case MenuKey::UP: return "Up";
    case MenuKey::DOWN: return "Down";
    case MenuKey::PAGE_UP: return "PageUp";
    case MenuKey::PAGE_DOWN: return "PageDown";
    case MenuKey::LEFT: return "Left";
    case MenuKey::RIGHT: return "Right";
    case MenuKey::SELECT: return "Select";
    case MenuKey::BACK: return "Back";
    case MenuKey::ERASE: return "Erase";
    default: return "?";
  }
}

MenuEvent MenuEvent::activated(u32 page, usize row, MenuRowKind kind) {
  MenuEvent e;
  e.kind = MenuEventKind::Activated;
  e.page_id = page;
  e.row = row;
  e.row_kind = kind;
  return e;
}

MenuEvent MenuEvent::toggled(u32 page, usize row, bool on) {
  MenuEvent e;
  e.kind = MenuEventKind::Toggled;
  e.page_id = page;
  e.row = row;
  e.flag = on;
  return e;
}

MenuEvent MenuEvent::moved(u32 page, usize row) {
  MenuEvent e;
  e.kind = MenuEventKind::Moved;
  e.page_id = page;
  e.row = row;
  return e;
}

MenuEvent MenuEvent::adjusted(u32 page, bool right) {
  MenuEvent e;
  e.kind = MenuEventKind::Adjusted;
  e.page_id = page;
  e.flag = right;
  return e;
}

MenuEvent MenuEvent::page_closed(u32 page) {
  MenuEvent e;
  e.kind = MenuEventKind::PageClosed;
  e.page_id = page;
  return e;
}

// Relies on MenuEvent's default kind being MenuClosed; changing that default would change this
// event.
MenuEvent MenuEvent::menu_closed() { return MenuEvent(); }

MenuEvent MenuEvent::search_changed(u32 page, Str text) {
  MenuEvent e;
  e.kind = MenuEventKind::SearchChanged;
  e.page_id = page;
  e.search = String(text);
  return e;
}

String menu_event_text(const MenuEvent& e) {
  String page = cat("page ", u64_text(e.page_id));
  switch (e.kind) {
    case MenuEventKind::Activated: {
      // The letter is a single char, so a terminating zero makes it a string that cat can join.
      char letter[2] = {e.row_kind.letter(), 0};
      return cat("Activated(", page, ", row ", u64_text(e.row), ", ", letter, ")");
    }
    case MenuEventKind::Toggled:
      return cat("Toggled(", page, ", row ", u64_text(e.row), ", ", e.flag ? "on" : "off", ")");
    case MenuEventKind::Moved: return cat("Moved(", page, ", row ", u64_text(e.row), ")");
    case MenuEventKind::Adjusted:
      return cat("Adjusted(", page, ", ", e.flag ? "right" : "left", ")");
    case MenuEventKind::PageClosed: return cat("PageClosed(", page, ")");
    case MenuEventKind::MenuClosed: return String("MenuClosed");
    case MenuEventKind::SearchChanged: return cat("SearchChanged(", page, ", \"", e.search, "\")");
  }
  // Every listed kind returns above, so only a value outside the enum gets here. Leaving out a
  // default case lets compilers warn when a new kind is not handled.
  return String("?");
}

}  // namespace zelkor
