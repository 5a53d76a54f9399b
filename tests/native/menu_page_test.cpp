// Rows and pages: the constructors, set_rows, refresh_top and the window rule.
#include <gtest/gtest.h>

#include <string>

#include "zelkor/menu/menu_page.h"

using namespace zelkor;

namespace {

// Checks menu rows and pages as plain data, without a menu host or page builders. The tests set
// selected and top by hand, call keep_selection_visible, set_rows or refresh_top, and read the
// fields back; s turns a Str into a std::string so that texts can be compared and printed. The
// expected numbers rest on a window of ten rows: the selection must lie in top..top + 9, and the
// window may not run past the last row.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// The prefix tells one set of rows from another after a swap: the first label is "row 0" by
// default and "new 0" with "new ". An n of 0 gives an empty list.
Vec<MenuRow> buttons(usize n, const char* prefix = "row ") {
  Vec<MenuRow> rows;
  for (usize i = 0; i < n; ++i) rows.push(MenuRow::button((prefix + std::to_string(i)).c_str()));
  return rows;
}

}  // namespace

TEST(MenuRows, KindsAndChainedTexts) {
  MenuRow toggle = MenuRow::toggle("Sound", true);
  // The second call acts on what set_value returns, so the description reaches toggle only if that
  // is the same row and not a copy.
  toggle.set_value("on").set_description("Plays a click");
  EXPECT_EQ(s(toggle.label), "Sound");
  EXPECT_EQ(s(toggle.value), "on");
  EXPECT_EQ(s(toggle.description), "Plays a click");
  // A toggle's state is part of its kind: off is code 0, on is code 1, so flipping it changes the
  // kind and not just a text.
  struct Case {
    MenuRow row;
    u8 code;
    char letter;
    bool is_toggle;
  } cases[] = {
      {MenuRow::toggle("t", false), 0, '0', true},
      {MenuRow::toggle("t", true), 1, '1', true},
      {MenuRow::button("b"), 2, 'a', false},
      {MenuRow::sub_page("p"), 3, 's', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.row.kind.code, c.code);
    EXPECT_EQ(c.row.kind.letter(), c.letter);
    EXPECT_EQ(c.row.kind.is_toggle(), c.is_toggle);
    EXPECT_TRUE(c.row.value.empty());
    EXPECT_TRUE(c.row.description.empty());
  }
}

TEST(MenuPages, ANewPageStartsAtTheTop) {
  MenuPage page = MenuPage::make(42, "Main", buttons(12));
  EXPECT_EQ(page.id, 42u);
  EXPECT_EQ(s(page.title), "Main");
  EXPECT_EQ(page.rows.size(), 12u);
  EXPECT_EQ(page.selected, 0u);
  EXPECT_EQ(page.top, 0u);
  EXPECT_FALSE(page.search.has());
  EXPECT_FALSE(page.nav_events);
}

TEST(MenuPages, KeepingTheSelectionVisible) {
  // The smallest top that reaches the selection is selected - 9 (24 gives 15, 10 gives 1), and the
  // largest top allowed is rows - 10. With 25 rows, selected 20 and top 18, the limit of 15
  // applies and row 20 is still inside 15..24. Ten rows or fewer leave only 0.
  struct Case {
    usize rows, selected, top_before, top_after;
  } cases[] = {
      {25, 24, 0, 15},  // selecting the last of 25 puts the window at 15
      {25, 0, 15, 0},   // and selecting row 0 again at 0
      {25, 9, 0, 0},    // the last row of the window
      {25, 10, 0, 1},   // one past it scrolls by one
      {25, 12, 12, 12}, // inside the window: unchanged
      {25, 20, 14, 14},
      {25, 14, 20, 14},  // above the window
      {25, 20, 18, 15},  // a window past the end is pulled back
      {10, 9, 3, 0},     // exactly one window of rows
      {9, 8, 4, 0},      // fewer rows than the window
      {0, 0, 5, 0},
      {11, 10, 0, 1},
  };
  for (const Case& c : cases) {
    MenuPage page = MenuPage::make(1, "T", buttons(c.rows));
    page.selected = c.selected;
    page.top = c.top_before;
    keep_selection_visible(page);
    EXPECT_EQ(page.top, c.top_after) << c.rows << " rows, selected " << c.selected << ", top "
                                     << c.top_before;
    EXPECT_EQ(page.selected, c.selected);
  }
}

TEST(MenuPages, SetRowsClampsTheSelectionAndRefitsTheWindow) {
  // Going from 25 rows to 20 takes the selection from 24 to 19 and top from 15 to 10, so the
  // window 10..19 ends on the last row.
  struct Case {
    usize rows_before, selected, top, rows_after, selected_after, top_after;
  } cases[] = {
      {25, 12, 8, 3, 2, 0},    // three rows where row 12 was selected
      {25, 12, 8, 0, 0, 0},    // no rows: selection 0
      {25, 24, 15, 20, 19, 10},
      {25, 5, 3, 25, 5, 3},    // same count: nothing moves
      {5, 4, 0, 30, 4, 0},     // more rows
      {25, 24, 15, 25, 24, 15},
  };
  for (const Case& c : cases) {
    MenuPage page = MenuPage::make(1, "T", buttons(c.rows_before));
    page.selected = c.selected;
    page.top = c.top;
    set_rows(page, buttons(c.rows_after, "new "));
    EXPECT_EQ(page.rows.size(), c.rows_after);
    EXPECT_EQ(page.selected, c.selected_after) << c.rows_before << " -> " << c.rows_after;
    EXPECT_EQ(page.top, c.top_after) << c.rows_before << " -> " << c.rows_after;
    if (c.rows_after > 0) EXPECT_EQ(s(page.rows[0].label), "new 0");
  }
}

TEST(MenuPages, RefreshTopKeepsWhatThePlayerSees) {
  MenuStack stack;
  push_page(stack, MenuPage::make(1, "Root", buttons(3)));
  MenuPage search = MenuPage::make(9, "Find", buttons(20));
  search.with_search("ab").with_nav_events();
  search.selected = 14;
  search.top = 5;
  push_page(stack, static_cast<MenuPage&&>(search));

  // Id, title, search text and selection differ from the shown page's, so a field wrongly taken
  // from here fails a check below. Only the rows come across; with 16 of them top may be up to 6,
  // so selected 14 and top 5 still fit.
  MenuPage fresh = MenuPage::make(77, "Other title", buttons(16, "fresh "));
  fresh.with_search("zz");
  fresh.selected = 2;
  refresh_top(stack, static_cast<MenuPage&&>(fresh));

  ASSERT_EQ(stack.size(), 2u);
  const MenuPage& top = stack.back();
  EXPECT_EQ(top.id, 9u);
  EXPECT_EQ(s(top.title), "Find");
  ASSERT_TRUE(top.search.has());
  EXPECT_EQ(s(*top.search), "ab");
  EXPECT_TRUE(top.nav_events);
  EXPECT_EQ(top.selected, 14u);
  EXPECT_EQ(top.top, 5u);
  ASSERT_EQ(top.rows.size(), 16u);
  EXPECT_EQ(s(top.rows[15].label), "fresh 15");
  EXPECT_EQ(stack[0].rows.size(), 3u);  // pages below are untouched

  refresh_top(stack, MenuPage::make(1, "T", buttons(4)));  // fewer rows: clamped
  EXPECT_EQ(stack.back().selected, 3u);
  EXPECT_EQ(stack.back().top, 0u);
}

TEST(MenuPages, RefreshTopOnAClosedMenuDropsThePage) {
  MenuStack stack;
  // The stack must stay empty: pushing the page here would bring back a menu that has been closed.
  refresh_top(stack, MenuPage::make(1, "T", buttons(4)));
  EXPECT_TRUE(stack.empty());
}

TEST(MenuPages, CharactersAreCountedNotBytes) {
  EXPECT_EQ(utf8_char_count(""), 0u);
  EXPECT_EQ(utf8_char_count("abc"), 3u);
  // Five bytes, three characters. The t also ends the hex escape before it; a letter from a to f
  // would be read as part of that escape.
  EXPECT_EQ(utf8_char_count("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(utf8_char_count("\xE2\x82\xAC\xF0\x9F\x98\x80"), 2u);
}
