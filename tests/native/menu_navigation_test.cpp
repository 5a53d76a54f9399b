// apply_key over every key and page shape: the selection, the window, the
// search text, the stack and the one event each key reports.
#include <gtest/gtest.h>

#include <string>

#include "zelkor/menu/navigation.h"

using namespace zelkor;

namespace {

std::string s(Str text) { return std::string(text.data(), text.size()); }

// Rows from kind letters: "0"/"1" toggles, "a" buttons, "s" sub-pages; or n
// buttons when `kinds` is empty.
Vec<MenuRow> rows_of(const std::string& kinds, usize n = 0) {
  Vec<MenuRow> rows;
  // A non-empty `kinds` decides the number of rows and `n` is then ignored, so an empty page takes
  // both an empty `kinds` and n = 0.
  usize count = kinds.empty() ? n : kinds.size();
  for (usize i = 0; i < count; ++i) {
    std::string label = "row " + std::to_string(i);
    char k = kinds.empty() ? 'a' : kinds[i];
    if (k == '0' || k == '1')
      rows.push(MenuRow::toggle(label.c_str(), k == '1'));
    else if (k == 's')
      rows.push(MenuRow::sub_page(label.c_str()));
    else
      rows.push(MenuRow::button(label.c_str()));
  }
  return rows;
}

// The state of a page before the key. Selection and window are written as given, with nothing to
// correct them, so a shape has to be consistent already: with 25 rows, selected 17 and top 8 fit
// because the window shows rows 8 to 17.
struct Shape {
  const char* kinds;   // row kinds, or "" with `count` buttons
  usize count;
  usize selected;
  usize top;
  // Null and "" are different pages: "" gives a search field with no text in it, where typing
  // works and Erase acts as Back.
  const char* search;  // null: no search field
  bool nav_events;
};

MenuPage page_of(const Shape& shape, u32 id) {
  MenuPage page = MenuPage::make(id, "Title", rows_of(shape.kinds, shape.count));
  page.selected = shape.selected;
  page.top = shape.top;
  if (shape.search) page.with_search(shape.search);
  page.with_nav_events(shape.nav_events);
  return page;
}

std::string event_of(const Opt<MenuEvent>& event) {
  return event ? s(menu_event_text(*event)) : "none";
}

// Row 1 is selected here, not row 0, so a test can tell that Back uncovered this page with its own
// selection and not with one reset to the top.
constexpr Shape ROOT = {"", 3, 1, 0, nullptr, false};

}  // namespace

// The window shows ten rows and moves just far enough to hold the selection: Up from row 0 of 25
// goes to row 24 and top 24 - 9 = 15. PageUp and PageDown move by ten and stop at the ends, so 17
// goes to 7, 3 to 13 and 20 to 24. An accepted change of the search text puts selection and window
// back to 0, while a rejected character leaves them alone.
TEST(ApplyKey, EveryKeyOnEveryPageShape) {
  constexpr u32 UP = MenuKey::UP, DOWN = MenuKey::DOWN, PGUP = MenuKey::PAGE_UP,
                PGDN = MenuKey::PAGE_DOWN, LEFT = MenuKey::LEFT, RIGHT = MenuKey::RIGHT,
                SEL = MenuKey::SELECT, BACK = MenuKey::BACK, ERASE = MenuKey::ERASE;
  // The text limit is 40 characters whatever their length in bytes: twenty two-byte characters and
  // nineteen digits are 39 characters in 59 bytes, so one more still fits. Erase likewise takes
  // off a whole UTF-8 sequence, three bytes in the "a" case and four in the one that leaves the
  // text empty.
  struct Case {
    const char* name;
    Shape shape;
    // Decides what Back does: with a page below, the stack shrinks to 1 and PageClosed is reported
    // if the closed page has nav_events. Without one the menu closes, and MenuClosed is reported
    // whether nav_events is set or not.
    bool under_root;  // a root page lies below the page under test
    // A raw number, not a MenuKey, so the table can also hold values that are neither a character
    // nor a named key, such as a surrogate. Those must leave the page and its text as they are.
    u32 key;
    // After the key (on the top page left, which is the root after a Back):
    usize stack_size;
    usize selected;
    usize top;
    // Keeps a page without a search field, "-", apart from one whose field is empty, "".
    const char* search;  // "-" for none
    // Moves and Left or Right are reported with nav_events alone; Select, a changed search text
    // and the closing of the menu are reported without it too. A move that ends on the same row
    // still counts, as in the one-row page.
    const char* event;
  } cases[] = {
      // Up and Down wrap; nothing on an empty page.
      {"up from the first row wraps", {"", 8, 0, 0, nullptr, false}, false, UP, 1, 7, 0, "-", "none"},
      {"down from the last row wraps", {"", 8, 7, 0, nullptr, false}, false, DOWN, 1, 0, 0, "-", "none"},
      {"up in the middle", {"", 8, 4, 0, nullptr, false}, false, UP, 1, 3, 0, "-", "none"},
      {"up on 25 rows wraps the window", {"", 25, 0, 0, nullptr, false}, false, UP, 1, 24, 15, "-", "none"},
      {"down on 25 rows back to the top", {"", 25, 24, 15, nullptr, false}, false, DOWN, 1, 0, 0, "-", "none"},
      {"down past the window scrolls one", {"", 25, 9, 0, nullptr, false}, false, DOWN, 1, 10, 1, "-", "none"},
      {"up above the window scrolls one", {"", 25, 5, 5, nullptr, false}, false, UP, 1, 4, 4, "-", "none"},
      {"up on an empty page", {"", 0, 0, 0, nullptr, true}, false, UP, 1, 0, 0, "-", "none"},
      {"down on an empty page", {"", 0, 0, 0, nullptr, true}, false, DOWN, 1, 0, 0, "-", "none"},
      {"one row: up stays", {"", 1, 0, 0, nullptr, true}, false, UP, 1, 0, 0, "-", "Moved(page 7, row 0)"},
      // PageUp and PageDown stop at the ends.
      {"page up from row 3", {"", 8, 3, 0, nullptr, false}, false, PGUP, 1, 0, 0, "-", "none"},
      {"page up from row 10", {"", 25, 10, 1, nullptr, false}, false, PGUP, 1, 0, 0, "-", "none"},
      {"page up from row 17", {"", 25, 17, 8, nullptr, false}, false, PGUP, 1, 7, 7, "-", "none"},
      {"page up on an empty page", {"", 0, 0, 0, nullptr, true}, false, PGUP, 1, 0, 0, "-", "Moved(page 7, row 0)"},
      {"page down from row 3 of 8", {"", 8, 3, 0, nullptr, false}, false, PGDN, 1, 7, 0, "-", "none"},
      {"page down from row 3 of 25", {"", 25, 3, 0, nullptr, false}, false, PGDN, 1, 13, 4, "-", "none"},
      {"page down to the end of 25", {"", 25, 20, 11, nullptr, false}, false, PGDN, 1, 24, 15, "-", "none"},
      {"page down on an empty page", {"", 0, 0, 0, nullptr, true}, false, PGDN, 1, 0, 0, "-", "none"},
      // Moves are reported only with nav_events.
      {"down reports Moved", {"", 8, 2, 0, nullptr, true}, false, DOWN, 1, 3, 0, "-", "Moved(page 7, row 3)"},
      {"page down reports Moved", {"", 8, 2, 0, nullptr, true}, false, PGDN, 1, 7, 0, "-", "Moved(page 7, row 7)"},
      // Left and Right never change the page.
      {"left without nav_events", {"", 8, 2, 0, nullptr, false}, false, LEFT, 1, 2, 0, "-", "none"},
      {"left with nav_events", {"", 8, 2, 0, nullptr, true}, false, LEFT, 1, 2, 0, "-", "Adjusted(page 7, left)"},
      {"right with nav_events", {"", 8, 2, 0, nullptr, true}, false, RIGHT, 1, 2, 0, "-", "Adjusted(page 7, right)"},
      {"right on an empty nav page", {"", 0, 0, 0, nullptr, true}, false, RIGHT, 1, 0, 0, "-", "Adjusted(page 7, right)"},
      // Select.
      {"select a toggle that was off", {"a0a", 0, 1, 0, nullptr, false}, false, SEL, 1, 1, 0, "-", "Toggled(page 7, row 1, on)"},
      {"select a toggle that was on", {"a1a", 0, 1, 0, nullptr, false}, false, SEL, 1, 1, 0, "-", "Toggled(page 7, row 1, off)"},
      {"select a button", {"a0s", 0, 0, 0, nullptr, false}, false, SEL, 1, 0, 0, "-", "Activated(page 7, row 0, a)"},
      {"select a sub-page", {"a0s", 0, 2, 0, nullptr, false}, false, SEL, 1, 2, 0, "-", "Activated(page 7, row 2, s)"},
      {"select on an empty page", {"", 0, 0, 0, "", false}, false, SEL, 1, 0, 0, "", "none"},
      // Back.
      {"back on the only page", {"", 8, 2, 0, nullptr, false}, false, BACK, 0, 0, 0, "-", "MenuClosed"},
      {"back to the root, no nav_events", {"", 8, 5, 0, nullptr, false}, true, BACK, 1, 1, 0, "-", "none"},
      {"back to the root with nav_events", {"", 8, 5, 0, nullptr, true}, true, BACK, 1, 1, 0, "-", "PageClosed(page 7)"},
      {"back on the only nav page", {"", 8, 5, 0, nullptr, true}, false, BACK, 0, 0, 0, "-", "MenuClosed"},
      // Typing into a search field.
      {"char into a search", {"", 25, 17, 8, "ab", false}, false, 'c', 1, 0, 0, "abc", "SearchChanged(page 7, \"abc\")"},
      {"char without a search field", {"", 8, 2, 0, nullptr, false}, false, 'c', 1, 2, 0, "-", "none"},
      {"a leading space is ignored", {"", 8, 2, 0, "", false}, false, ' ', 1, 2, 0, "", "none"},
      {"a space after text counts", {"", 8, 2, 0, "a", false}, false, ' ', 1, 0, 0, "a ", "SearchChanged(page 7, \"a \")"},
      {"a two-byte character", {"", 0, 0, 0, "", false}, false, 0xE9, 1, 0, 0, "\xC3\xA9", "SearchChanged(page 7, \"\xC3\xA9\")"},
      {"the 40th character is taken", {"", 0, 0, 0, "123456789012345678901234567890123456789", false}, false, 'x', 1, 0, 0,
       "123456789012345678901234567890123456789x", "SearchChanged(page 7, \"123456789012345678901234567890123456789x\")"},
      {"a 41st character is not", {"", 3, 1, 0, "1234567890123456789012345678901234567890", false}, false, 'x', 1, 1, 0,
       "1234567890123456789012345678901234567890", "none"},
      {"40 characters counted, not bytes", {"", 0, 0, 0, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "1234567890123456789", false}, false, 'x', 1, 0, 0,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "1234567890123456789x",
       "SearchChanged(page 7, \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "1234567890123456789x\")"},
      {"a surrogate is no character", {"", 0, 0, 0, "a", false}, false, 0xD800, 1, 0, 0, "a", "none"},
      {"a value past the keys", {"", 3, 1, 0, "a", true}, false, MENU_KEY_BASE + 8, 1, 1, 0, "a", "none"},
      // Erase.
      {"erase the last character", {"", 25, 17, 8, "abc", false}, false, ERASE, 1, 0, 0, "ab", "SearchChanged(page 7, \"ab\")"},
      {"erase a whole UTF-8 sequence", {"", 0, 0, 0, "a\xE2\x82\xAC", false}, false, ERASE, 1, 0, 0, "a", "SearchChanged(page 7, \"a\")"},
      {"erase the only character", {"", 0, 0, 0, "\xF0\x9F\x98\x80", false}, false, ERASE, 1, 0, 0, "", "SearchChanged(page 7, \"\")"},
      {"erase on an empty search is back", {"", 3, 1, 0, "", false}, false, ERASE, 0, 0, 0, "-", "MenuClosed"},
      {"erase without a search is back", {"", 8, 5, 0, nullptr, true}, true, ERASE, 1, 1, 0, "-", "PageClosed(page 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuStack stack;
    // The root goes in first and so lies below. Its id is 1 and the tested page's is 7, so an
    // event that named the wrong page would show in its text.
    if (c.under_root) push_page(stack, page_of(ROOT, 1));
    push_page(stack, page_of(c.shape, 7));
    Opt<MenuEvent> event = apply_key(stack, MenuKey{c.key});
    EXPECT_EQ(event_of(event), c.event);
    // Has to stop the test on a mismatch, since the lines after it read the top page. When the
    // stack is empty as expected, the remaining columns of that case are not compared.
    ASSERT_EQ(stack.size(), c.stack_size);
    if (stack.empty()) continue;
    const MenuPage& top = stack.back();
    EXPECT_EQ(top.selected, c.selected);
    EXPECT_EQ(top.top, c.top);
    EXPECT_EQ(top.search ? s(*top.search) : "-", c.search);
  }
}

// The state of a toggle lives in the row's kind, so Select changes the page itself besides
// reporting the event. The button beside it must keep its kind.
TEST(ApplyKey, SelectFlipsTheToggleInThePage) {
  MenuStack stack;
  push_page(stack, MenuPage::make(3, "T", rows_of("a0")));
  stack.back().selected = 1;
  apply_key(stack, MenuKey::select());
  EXPECT_EQ(stack.back().rows[1].kind, MenuRowKind::toggle(true));
  apply_key(stack, MenuKey::select());
  EXPECT_EQ(stack.back().rows[1].kind, MenuRowKind::toggle(false));
  EXPECT_EQ(stack.back().rows[0].kind, MenuRowKind::button());
}

// Each page keeps its own selection and window while another lies on top, so Back has nothing to
// restore. The closed page has no nav_events, hence no event here.
TEST(ApplyKey, BackShowsTheRootWithItsOwnSelection) {
  MenuStack stack;
  push_page(stack, page_of({"", 25, 17, 8, nullptr, false}, 1));
  push_page(stack, page_of({"", 5, 3, 0, nullptr, false}, 2));
  EXPECT_FALSE(apply_key(stack, MenuKey::back()).has());
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack.back().id, 1u);
  EXPECT_EQ(stack.back().selected, 17u);
  EXPECT_EQ(stack.back().top, 8u);
}

// Both pages start on row 2, so a key that reached the lower page, at index 0, would show up as a
// 3 there.
TEST(ApplyKey, OnlyTheTopPageIsDriven) {
  MenuStack stack;
  push_page(stack, page_of({"", 8, 2, 0, nullptr, false}, 1));
  push_page(stack, page_of({"", 8, 2, 0, nullptr, false}, 2));
  apply_key(stack, MenuKey::down());
  EXPECT_EQ(stack[0].selected, 2u);
  EXPECT_EQ(stack[1].selected, 3u);
}

// Back and Erase are the keys to watch here: with no page left they must not report MenuClosed a
// second time.
TEST(ApplyKey, AnEmptyStackReportsNothing) {
  u32 keys[] = {MenuKey::UP,  MenuKey::DOWN, MenuKey::PAGE_UP, MenuKey::PAGE_DOWN, MenuKey::LEFT,
                MenuKey::RIGHT, MenuKey::SELECT, MenuKey::BACK, MenuKey::ERASE, 'a'};
  for (u32 key : keys) {
    MenuStack stack;
    EXPECT_FALSE(apply_key(stack, MenuKey{key}).has()) << key;
    EXPECT_TRUE(stack.empty());
  }
}

// The named keys start at 0x110000, one past the last Unicode code point 0x10FFFF, so characters
// and keys share one u32 without overlapping. 0x110008, between Back and Erase, names no key and
// gives "?". These numbers are pinned one by one, so inserting a key in the middle would break the
// test.
TEST(MenuKey, DebugNamesAndValues) {
  struct Case {
    MenuKey key;
    u32 value;
    const char* name;
  } cases[] = {
      {MenuKey::up(), 0x110000, "Up"},          {MenuKey::down(), 0x110001, "Down"},
      {MenuKey::page_up(), 0x110002, "PageUp"}, {MenuKey::page_down(), 0x110003, "PageDown"},
      {MenuKey::left(), 0x110004, "Left"},      {MenuKey::right(), 0x110005, "Right"},
      {MenuKey::select(), 0x110006, "Select"},  {MenuKey::back(), 0x110007, "Back"},
      {MenuKey::erase(), 0x110009, "Erase"},    {MenuKey::character('q'), 'q', "Char"},
      {MenuKey{0x110008}, 0x110008, "?"},       {MenuKey::character(0x10FFFF), 0x10FFFF, "Char"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key.code, c.value) << c.name;
    EXPECT_EQ(s(menu_key_name(c.key)), c.name) << c.value;
  }
}
