// The snapshot the menu movie is driven by: what it copies of the top page,
// when two are equal, and the texts of zelkor_set's arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/fake_movie_store.h"
#include "zelkor/menu/menu_snapshot.h"

using namespace zelkor;

namespace {

// Takes snapshots of small menu stacks and checks them against values worked out by hand. Each
// row's label is its own index, so a label tells which row was copied. A snapshot's fields are
// then read, compared with another snapshot's, or turned into the arguments of a movie call. The
// selection is written straight into the page, so the window has to be moved after that and before
// the page is pushed.
MenuStack stack_of(usize rows, usize selected = 0) {
  Vec<MenuRow> list;
  for (usize i = 0; i < rows; ++i) list.push(MenuRow::button(std::to_string(i).c_str()).set_description("d"));
  MenuStack stack;
  MenuPage page = MenuPage::make(1, "Page", static_cast<Vec<MenuRow>&&>(list));
  page.selected = selected;
  keep_selection_visible(page);
  push_page(stack, static_cast<MenuPage&&>(page));
  return stack;
}

MenuSnapshot snap(const MenuStack& stack) {
  MenuSnapshot s;
  take_snapshot(stack, s);
  return s;
}

}  // namespace

TEST(MenuSnapshot, CopiesTheWindowOfTheTopPage) {
  // The window holds 10 rows. With the last of rows 0 to 24 selected it covers 15 to 24, so the
  // selection sits at 24 - 15 = 9 in it, while `position` counts from 1 and gives 25.
  MenuStack stack = stack_of(25, 24);
  MenuSnapshot s = snap(stack);
  EXPECT_EQ(s.state, MenuShown::Rows);
  EXPECT_EQ(s.total, 25u);
  EXPECT_EQ(s.position, 25u);
  EXPECT_EQ(s.selected_in_window, 9u);
  ASSERT_EQ(s.rows.size(), 10u);
  EXPECT_EQ(s.rows[0].label, "15");
  EXPECT_EQ(s.rows[9].label, "24");
  EXPECT_EQ(s.description, "d");
  EXPECT_FALSE(s.search);

  // A page without rows is still a page: its position is 0, and its state differs from that of a
  // stack with no page at all.
  MenuSnapshot empty = snap(stack_of(0));
  EXPECT_EQ(empty.state, MenuShown::NoRows);
  EXPECT_EQ(empty.position, 0u);
  EXPECT_EQ(empty.total, 0u);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.description, "");

  EXPECT_EQ(snap(MenuStack()).state, MenuShown::NoPage);
}

TEST(MenuSnapshot, TakingItAgainReplacesEverythingAndKeepsItsBuffers) {
  MenuStack long_page = stack_of(30, 3);
  MenuSnapshot s;
  EXPECT_TRUE(take_snapshot(long_page, s));
  // The address is kept because the text cannot show reuse: row 0 is labelled "0" on both pages.
  const char* first_label = s.rows[0].label.c_str();
  MenuStack short_page = stack_of(2, 1);
  short_page.back().with_search("ab");
  EXPECT_TRUE(take_snapshot(short_page, s));
  EXPECT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[1].label, "1");
  EXPECT_EQ(s.selected_in_window, 1u);
  ASSERT_TRUE(s.search);
  EXPECT_EQ(*s.search, "ab");
  EXPECT_EQ(s.rows[0].label.c_str(), first_label) << "the label's buffer was reused";
  EXPECT_TRUE(take_snapshot(long_page, s));
  EXPECT_FALSE(s.search);
  EXPECT_TRUE(s == snap(long_page));
}

TEST(MenuSnapshot, EqualityComparesWhatTheMovieShows) {
  struct Case {
    const char* what;
    std::function<void(MenuStack&)> change;
    bool equal;
  };
  // The page has 20 rows with row 3 selected, so the window covers rows 0 to 9: rows 2 and 3 show,
  // row 15 does not. An added row lies outside too, but it counts because the total goes from 20
  // to 21.
  const Case cases[] = {
      {"nothing", [](MenuStack&) {}, true},
      {"title", [](MenuStack& s) { s.back().title = "Other"; }, false},
      {"search appears", [](MenuStack& s) { s.back().with_search(""); }, false},
      {"a label", [](MenuStack& s) { s.back().rows[2].label = "x"; }, false},
      {"a value", [](MenuStack& s) { s.back().rows[2].set_value("on"); }, false},
      {"a row's description", [](MenuStack& s) { s.back().rows[3].set_description("e"); }, false},
      {"a kind", [](MenuStack& s) { s.back().rows[2].kind = MenuRowKind::sub_page(); }, false},
      {"the selection", [](MenuStack& s) { s.back().selected = 4; }, false},
      {"a row outside the window", [](MenuStack& s) { s.back().rows[15].label = "far"; }, true},
      {"the row count", [](MenuStack& s) { s.back().rows.push(MenuRow::button("more")); }, false},
      {"the page id", [](MenuStack& s) { s.back().id = 99; }, true},
      {"nav events", [](MenuStack& s) { s.back().with_nav_events(); }, true},
      {"a page below the top", [](MenuStack& s) { s.insert(0, MenuPage::make(2, "Under", Vec<MenuRow>())); }, true},
      {"closed", [](MenuStack& s) { s.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuStack stack = stack_of(20, 3);
    MenuSnapshot before = snap(stack);
    MenuSnapshot rolling = snap(stack);
    EXPECT_FALSE(take_snapshot(stack, rolling)) << "the same page again";
    c.change(stack);
    MenuSnapshot after = snap(stack);
    EXPECT_EQ(before == after, c.equal);
    EXPECT_EQ(after == before, c.equal);
    // Taken again into the same object, it says whether it changed.
    EXPECT_EQ(take_snapshot(stack, rolling), !c.equal);
    EXPECT_TRUE(rolling == after);
    EXPECT_FALSE(take_snapshot(stack, rolling));
  }
  // No page equals no page, whatever the buffers still hold.
  MenuSnapshot a = snap(stack_of(3));
  MenuSnapshot b = snap(stack_of(7));
  take_snapshot(MenuStack(), a);
  take_snapshot(MenuStack(), b);
  EXPECT_TRUE(a == b);
}

TEST(MenuSnapshot, TheArgumentsOfZelkorSet) {
  // Row 1 stays a plain button, so the text shows three kinds: `1` for the toggle that is on, `a`
  // for the button, `s` for the sub-page. Tabs part the fields, so the tab inside a label becomes
  // a blank there, while the list of first labels keeps it.
  MenuStack stack = stack_of(3, 1);
  stack.back().rows[0] = MenuRow::toggle("Sound", true);
  stack.back().rows[2] = MenuRow::sub_page("More\there");
  stack.back().with_search("x\ty");
  MenuSnapshot s = snap(stack);
  EXPECT_EQ(menu_rows_text(s), "1\tSound\t\na\t1\t\ns\tMore here\t");
  EXPECT_EQ(menu_first_labels(s), "Sound | 1 | More\there");

  zk_test::FakeMovieStore store;
  MovieHandle handle;
  handle.instance = zk_test::FakeMovieStore::INSTANCE;
  // The position goes as 2/3, counted from 1, the selection as the number 1, counted from 0 within
  // the window.
  call_movie(store, handle, "zelkor_set", menu_set_arguments(s, "Suche:", "Nichts"));
  ASSERT_EQ(store.calls.size(), 1u);
  EXPECT_EQ(store.calls[0].text(),
            "zelkor_set('Page', 'x\\ty', '2/3', '1\\tSound\\t\\na\\t1\\t\\ns\\tMore here\\t', 1, 'd', 'Suche:', 'Nichts')");
}
