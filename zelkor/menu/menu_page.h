// Menu rows and pages, and the operations a mod builds and changes them with.
// A menu is a stack of pages (MenuStack); its last page is the one shown and
// driven, and an empty stack is a closed menu.
//
// Invariants every operation here keeps: at most MENU_WINDOW_ROWS rows are
// shown from `top`; top <= max(rows - MENU_WINDOW_ROWS, 0); after navigation
// `selected` lies in [top, top + MENU_WINDOW_ROWS - 1]; a search text holds at
// most MENU_SEARCH_LIMIT characters (Unicode scalar values).
#pragma once

#include "zelkor-rt/base/callback.h"
#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

struct MenuRowCall;  // what a row's handler is given (zelkor/menu/menu_pages.h)

// What choosing a row does: called for Select on the row (Activated, or
// Toggled with the flipped value), in place of the menu's on_event.
using MenuRowHandler = Callback<Status(MenuRowCall&)>;

constexpr usize MENU_WINDOW_ROWS = 10;  // rows shown at once
constexpr usize MENU_SEARCH_LIMIT = 40;  // characters a search text may hold

// Reserved page ids of the framework's own pages.
constexpr u32 PROMPT_PAGE_ID = 165;
constexpr u32 HOTKEY_PROMPT_PAGE_ID = 166;  // a prompt for a hotkey (zelkor/text_prompt.h)
constexpr u32 PICKER_PAGE_ID = 0x5049434B;  // "PICK"

// One byte: 0 and 1 are a toggle off and on, 2 a button, 3 a sub-page (only a
// look: opening the next page is the mod's work on Activated).
struct MenuRowKind {
  u8 code;

  static constexpr MenuRowKind toggle(bool on) { return {u8(on ? 1 : 0)}; }
  static constexpr MenuRowKind button() { return {2}; }
  static constexpr MenuRowKind sub_page() { return {3}; }

  bool is_toggle() const { return code <= 1; }
  bool toggle_on() const { return code == 1; }
  // The movie's letter: "0" or "1" for a toggle, "a" a button, "s" a sub-page.
  char letter() const { return code == 0 ? '0' : code == 1 ? '1' : code == 2 ? 'a' : 's'; }
  bool operator==(MenuRowKind o) const { return code == o.code; }
  bool operator!=(MenuRowKind o) const { return code != o.code; }
};
ZK_CHECK_SIZE(MenuRowKind, 1);  // a row kind is one byte

struct MenuRow {
  String label;        // left-hand text
  String value;        // right-hand text (setting, count, hint)
  String description;  // footer text while the row is selected
  MenuRowKind kind = MenuRowKind::button();
  u32 id = 0;              // what the row is, in the mod's own terms (0: not named)
  MenuRowHandler handler;  // what choosing it does; empty: the menu's on_event hears it

  static MenuRow button(Str label);
  static MenuRow toggle(Str label, bool on);
  static MenuRow sub_page(Str label);
  // Each sets one part and returns the row, so calls chain.
  MenuRow& set_value(Str text);
  MenuRow& set_description(Str text);
  MenuRow& with_id(u32 row_id);
  MenuRow& on_select(MenuRowHandler row_handler);

  // What the player sees: texts and kind (not the id or the handler).
  bool operator==(const MenuRow& o) const {
    return label == o.label && value == o.value && description == o.description && kind == o.kind;
  }
};

struct MenuPage {
  String title;
  Vec<MenuRow> rows;    // may be empty
  Opt<String> search;   // absent: no search field; present: the text typed so far
  usize selected = 0;   // selected row; 0 without rows
  usize top = 0;        // first row of the window
  u32 id = 0;           // the mod's, reported back in every MenuEvent
  bool nav_events = false;  // report moves, Left/Right and leaving the page
  usize search_limit = MENU_SEARCH_LIMIT;  // characters the search text may hold
  bool path_keys = false;  // the keyboard also types \ : and % (a folder or file name)
  u64 shown_state = 0;     // what the page's watch said when it was built (MenuPages)

  // Selection 0, window top 0, no search field, nav_events off.
  static MenuPage make(u32 id, Str title, Vec<MenuRow> rows);
  MenuPage& with_search(Str text = Str());
  MenuPage& with_nav_events(bool on = true);
};

using MenuStack = Vec<MenuPage>;

// The top page, or null on an empty stack.
MenuPage* top_page(MenuStack& stack);
const MenuPage* top_page(const MenuStack& stack);
void push_page(MenuStack& stack, MenuPage page);

// Moves the window so the selection is inside it and the window does not run
// past the last row.
void keep_selection_visible(MenuPage& page);

// Takes the new rows, clamps the selection to them and re-fits the window.
void set_rows(MenuPage& page, Vec<MenuRow> rows);

// The top page keeps its title, id, search text and selection and takes the
// new page's rows; the rest of `page` is dropped, and so is all of it on an
// empty stack. Redraws the page a mod is on after a change.
void refresh_top(MenuStack& stack, MenuPage page);

// The index of the first row of the page with that id, or absent.
Opt<usize> find_row(const MenuPage& page, u32 row_id);

// Characters (Unicode scalar values) of UTF-8 text.
usize utf8_char_count(Str text);

}  // namespace zelkor
