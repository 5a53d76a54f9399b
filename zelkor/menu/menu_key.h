// MenuKey: one input to a page; MenuEvent: what one key reports to the mod.
//
// A key travels as one 32-bit value: a typed character is its Unicode scalar
// value, every other key is 0x110000 + n (n = 0 Up, 1 Down, 2 PageUp,
// 3 PageDown, 4 Left, 5 Right, 6 Select, 7 Back, 9 Erase; 8 is not used).
#pragma once

#include "zelkor/menu/menu_page.h"

namespace zelkor {

constexpr u32 MENU_KEY_BASE = 0x110000;

struct MenuKey {
  u32 code;

  enum Named : u32 {
    UP = MENU_KEY_BASE + 0,
    DOWN = MENU_KEY_BASE + 1,
    PAGE_UP = MENU_KEY_BASE + 2,
    PAGE_DOWN = MENU_KEY_BASE + 3,
    LEFT = MENU_KEY_BASE + 4,
    RIGHT = MENU_KEY_BASE + 5,
    SELECT = MENU_KEY_BASE + 6,
    BACK = MENU_KEY_BASE + 7,
    ERASE = MENU_KEY_BASE + 9,
  };

  static constexpr MenuKey up() { return {UP}; }
  static constexpr MenuKey down() { return {DOWN}; }
  static constexpr MenuKey page_up() { return {PAGE_UP}; }
  static constexpr MenuKey page_down() { return {PAGE_DOWN}; }
  static constexpr MenuKey left() { return {LEFT}; }
  static constexpr MenuKey right() { return {RIGHT}; }
  static constexpr MenuKey select() { return {SELECT}; }
  static constexpr MenuKey back() { return {BACK}; }
  static constexpr MenuKey erase() { return {ERASE}; }
  static constexpr MenuKey character(u32 c) { return {c}; }

  // A Unicode scalar value (surrogates are not characters).
  bool is_char() const { return code < MENU_KEY_BASE && !(code >= 0xD800 && code <= 0xDFFF); }
  bool operator==(MenuKey o) const { return code == o.code; }
  bool operator!=(MenuKey o) const { return code != o.code; }
};

// "Up", "Down", "PageUp", "PageDown", "Left", "Right", "Select", "Back",
// "Char", "Erase"; "?" for a value that is no key.
Str menu_key_name(MenuKey key);

enum class MenuEventKind : u8 {
  Activated,      // Select on a Button or SubPage row: page, row, row kind
  Toggled,        // Select on a Toggle row (already flipped): page, row, value
  Moved,          // Up/Down/PageUp/PageDown on a nav_events page: page, row
  Adjusted,       // Left/Right on a nav_events page: page, right
  PageClosed,     // Back removed a nav_events page and pages remain: page
  MenuClosed,     // Back removed the last page
  SearchChanged,  // Char or Erase changed the search text: page, search
};

struct MenuEvent {
  MenuEventKind kind = MenuEventKind::MenuClosed;
  u32 page_id = 0;
  usize row = 0;                                // Activated, Toggled; Moved: new selection
  MenuRowKind row_kind = MenuRowKind::button();  // Activated
  bool flag = false;                            // Toggled: new value; Adjusted: right
  String search;                                // SearchChanged: the whole text

  static MenuEvent activated(u32 page, usize row, MenuRowKind kind);
  static MenuEvent toggled(u32 page, usize row, bool on);
  static MenuEvent moved(u32 page, usize row);
  static MenuEvent adjusted(u32 page, bool right);
  static MenuEvent page_closed(u32 page);
  static MenuEvent menu_closed();
  static MenuEvent search_changed(u32 page, Str text);

  bool operator==(const MenuEvent& o) const {
    return kind == o.kind && page_id == o.page_id && row == o.row && row_kind == o.row_kind &&
           flag == o.flag && search == o.search;
  }
};

// Debug form, for tests and logs: Activated(page 3, row 1, a),
// Toggled(page 0, row 2, on), SearchChanged(page 4, "ab") ...
String menu_event_text(const MenuEvent& event);

}  // namespace zelkor
