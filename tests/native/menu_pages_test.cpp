// A menu's pages by id and the rows that carry their handlers, as the menu
// step drives them (menu_host_key): who hears a Select, when the top page is
// built again by its builder and what of it is kept, and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_host.h"
#include "zelkor/menu/menu_host.h"
#include "zelkor/menu/menus.h"
#include "zelkor/menu/navigation.h"

using namespace zelkor;
using runtime_test::make;
using runtime_test::str;
using runtime_test::take_log;

namespace {

constexpr u32 PAGE_MAIN = 7;
constexpr u32 PAGE_MORE = 8;
constexpr u32 ROW_COUNT = 1, ROW_SOUND = 2, ROW_MORE = 3, ROW_PLAIN = 4, ROW_CLOSE = 5, ROW_BACK = 6,
              ROW_NOWHERE = 7, ROW_FAIL = 8;

// What the pages show and what their rows did, reached through the builders'
// and handlers' context pointer.
struct Model {
  int count = 0;
  bool sound = false;
  usize more_rows = 3;  // rows of the second page
  std::vector<std::string> built;   // "main", "more", with "again" when rebuilt
  std::vector<std::string> heard;   // what the handlers and on_event heard
};

Status count_up(Model* m, MenuRowCall& call) {
  m->heard.push_back("count " + str(menu_event_text(call.event)));
  ++m->count;
  return Status::ok();
}

Status set_sound(Model* m, MenuRowCall& call) {
  m->heard.push_back(std::string("sound ") + (call.on() ? "on" : "off"));
  m->sound = call.on();
  return Status::ok();
}

MenuPage main_page(Model* m, MenuBuild& b) {
  m->built.push_back(b.shown ? "main again" : "main");
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("Count")
                .set_value(std::to_string(m->count).c_str())
                .with_id(ROW_COUNT)
                .on_select(MenuRowHandler::bind(count_up, m)));
  rows.push(MenuRow::toggle("Sound", m->sound).with_id(ROW_SOUND).on_select(MenuRowHandler::bind(set_sound, m)));
  rows.push(MenuRow::sub_page("More").with_id(ROW_MORE).on_select([](MenuRowCall& call) {
    return call.open_page(PAGE_MORE);
  }));
  rows.push(MenuRow::button("Plain").with_id(ROW_PLAIN));  // no handler: on_event hears it
  rows.push(MenuRow::button("Close").with_id(ROW_CLOSE).on_select([](MenuRowCall& call) {
    call.close_menu();
    return Status::ok();
  }));
  rows.push(MenuRow::button("Nowhere").with_id(ROW_NOWHERE).on_select([](MenuRowCall& call) {
    return call.open_page(99);
  }));
  rows.push(MenuRow::button("Fail").with_id(ROW_FAIL).on_select([m](MenuRowCall&) {
    ++m->count;  // changed, but the page is not built again after a failure
    return Status(Error::failed("on purpose"));
  }));
  return MenuPage::make(PAGE_MAIN, ("Main " + std::to_string(m->count)).c_str(),
                        static_cast<Vec<MenuRow>&&>(rows));
}

MenuPage more_page(Model* m, MenuBuild& b) {
  m->built.push_back(b.shown ? "more again" : "more");
  Vec<MenuRow> rows;
  for (usize i = 0; i < m->more_rows; ++i)
    rows.push(MenuRow::button(("item " + std::to_string(i)).c_str()));
  rows.push(MenuRow::button("Back").with_id(ROW_BACK).on_select([m](MenuRowCall& call) {
    m->more_rows = 1;
    call.back();
    return Status::ok();
  }));
  MenuPage page = MenuPage::make(PAGE_MORE, "More", static_cast<Vec<MenuRow>&&>(rows));
  // The search text typed so far survives a rebuild; the builder reads it.
  if (b.shown && b.shown->search) page.with_search(*b.shown->search);
  else page.with_search();
  return page;
}

struct PagedMenu final : MenuCallbacks {
  explicit PagedMenu(Model* m) : model(m) {
    pages.add(PAGE_MAIN, MenuPageBuilder::bind(main_page, m));
    pages.add(PAGE_MORE, MenuPageBuilder::bind(more_page, m));
  }
  Status on_event(MenuContext&, const MenuEvent& e, MenuStack&) override {
    model->heard.push_back("on_event " + str(menu_event_text(e)));
    return Status::ok();
  }
  Model* model;
};

class MenuPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.callbacks = make<PagedMenu>(&model);
    take_log();
  }

  void open() {
    Result<MenuPage> root = host.callbacks->open(context);
    ASSERT_TRUE(root.is_ok());
    host.stack.clear();
    push_page(host.stack, static_cast<MenuPage&&>(root.value()));
  }
  void key(MenuKey k) { menu_host_key(host, context, k); }
  // Selects the row of the top page that is `row_id`.
  void select(u32 row_id) {
    Opt<usize> at = find_row(top(), row_id);
    ASSERT_TRUE(at.has()) << row_id;
    top().selected = *at;
    key(MenuKey::select());
  }
  MenuPage& top() { return host.stack.back(); }
  std::string value_of(u32 row_id) { return str(top().rows[*find_row(top(), row_id)].value); }

  Model model;
  Shared shared;
  MenuContext context{shared, 1000};
  MenuHost host;
};

}  // namespace

TEST_F(MenuPagesTest, TheMenuOpensWithTheFirstPageAdded) {
  open();
  EXPECT_EQ(top().id, PAGE_MAIN);
  EXPECT_EQ(str(top().title), "Main 0");
  EXPECT_EQ(model.built, (std::vector<std::string>{"main"}));
}

TEST_F(MenuPagesTest, ARowsHandlerHearsItsSelectAndThePageIsBuiltAgain) {
  open();
  select(ROW_COUNT);
  select(ROW_COUNT);
  EXPECT_EQ(model.heard, (std::vector<std::string>{"count Activated(page 7, row 0, a)",
                                                   "count Activated(page 7, row 0, a)"}));
  EXPECT_EQ(value_of(ROW_COUNT), "2");
  EXPECT_EQ(str(top().title), "Main 2");  // the title comes from the builder too
  EXPECT_EQ(top().selected, 0u);

  select(ROW_SOUND);
  EXPECT_EQ(model.heard.back(), "sound on");
  EXPECT_TRUE(model.sound);
  EXPECT_EQ(top().rows[*find_row(top(), ROW_SOUND)].kind, MenuRowKind::toggle(true));
  EXPECT_EQ(top().selected, *find_row(top(), ROW_SOUND));  // the selection stays on the row
  EXPECT_EQ(model.built, (std::vector<std::string>{"main", "main again", "main again", "main again"}));
}

TEST_F(MenuPagesTest, RowsWithoutAHandlerAndOtherEventsGoToOnEvent) {
  open();
  select(ROW_PLAIN);
  EXPECT_EQ(model.heard, (std::vector<std::string>{"on_event Activated(page 7, row 3, a)"}));
  EXPECT_EQ(model.built.back(), "main again");  // a handled event rebuilds as well
}

TEST_F(MenuPagesTest, APushedPageIsBuiltOnceAndThePageBelowAgainWhenItIsTopAgain) {
  open();
  select(ROW_MORE);
  ASSERT_EQ(host.stack.size(), 2u);
  EXPECT_EQ(top().id, PAGE_MORE);
  EXPECT_EQ(model.built, (std::vector<std::string>{"main", "more"}));

  model.count = 5;  // changed while the second page is shown
  key(MenuKey::back());
  ASSERT_EQ(host.stack.size(), 1u);
  EXPECT_EQ(model.built.back(), "main again");
  EXPECT_EQ(value_of(ROW_COUNT), "5");
  EXPECT_EQ(top().selected, *find_row(top(), ROW_MORE));  // the root's old selection
}

TEST_F(MenuPagesTest, AHandlerThatGoesBackRebuildsThePageBelow) {
  open();
  select(ROW_MORE);
  model.count = 9;
  select(ROW_BACK);
  ASSERT_EQ(host.stack.size(), 1u);
  EXPECT_EQ(value_of(ROW_COUNT), "9");
  EXPECT_EQ(model.built, (std::vector<std::string>{"main", "more", "main again"}));
}

TEST_F(MenuPagesTest, ARebuiltPageKeepsItsSearchAndClampsItsSelection) {
  open();
  select(ROW_MORE);
  key(MenuKey::character('a'));  // SearchChanged, heard by on_event: rebuilt with the text kept
  ASSERT_TRUE(top().search.has());
  EXPECT_EQ(str(*top().search), "a");
  EXPECT_EQ(model.built.back(), "more again");

  model.more_rows = 20;
  key(MenuKey::character('b'));
  top().selected = 20;  // the last row
  model.more_rows = 2;
  key(MenuKey::character('c'));  // typing resets the selection; rebuilt with 3 rows
  EXPECT_EQ(top().rows.size(), 3u);
  EXPECT_EQ(top().selected, 0u);
  EXPECT_EQ(str(*top().search), "abc");

  // A selection past the new rows is clamped to the last one.
  model.more_rows = 15;
  key(MenuKey::erase());
  top().selected = 14;
  model.more_rows = 1;
  key(MenuKey::left());  // no event on a page without nav_events: nothing is rebuilt
  EXPECT_EQ(top().rows.size(), 16u);
  host.callbacks->pages.rebuild_top(host.stack, context);
  EXPECT_EQ(top().rows.size(), 2u);
  EXPECT_EQ(top().selected, 1u);
  EXPECT_EQ(top().top, 0u);
}

TEST_F(MenuPagesTest, FailuresAreLoggedAndLeaveThePageAsItWas) {
  open();
  take_log();
  select(ROW_FAIL);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"menu: failed: on purpose"}));
  EXPECT_EQ(value_of(ROW_COUNT), "0") << "not built again after a failure";

  select(ROW_NOWHERE);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"menu: failed: no page 99"}));
  EXPECT_EQ(host.stack.size(), 1u);
}

TEST_F(MenuPagesTest, ClosingFromARowEmptiesTheStack) {
  open();
  select(ROW_CLOSE);
  EXPECT_TRUE(host.stack.empty());
  EXPECT_EQ(model.built, (std::vector<std::string>{"main"}));
}

TEST(MenuPages, AnIdAddedTwiceKeepsTheFirstBuilder) {
  MenuPages pages;
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(pages.root(), 0u);
  EXPECT_TRUE(pages.add(3, [](MenuBuild&) { return MenuPage::make(0, "first", Vec<MenuRow>()); }));
  EXPECT_FALSE(pages.add(3, [](MenuBuild&) { return MenuPage::make(0, "second", Vec<MenuRow>()); }));
  EXPECT_TRUE(pages.add(4, [](MenuBuild& b) { return MenuPage::make(0, b.page_id == 4 ? "four" : "?", Vec<MenuRow>()); }));
  EXPECT_EQ(pages.root(), 3u);
  Shared shared;
  MenuContext context{shared, 0};
  Opt<MenuPage> three = pages.build(3, context);
  ASSERT_TRUE(three.has());
  EXPECT_EQ(str(three->title), "first");
  EXPECT_EQ(three->id, 3u);  // the page carries the id it was built for
  EXPECT_EQ(str(pages.build(4, context)->title), "four");
  EXPECT_FALSE(pages.build(5, context).has());
}

TEST(MenuPages, AMenuWithoutPagesCannotOpenByDefault) {
  struct Bare final : MenuCallbacks {};
  Bare bare;
  Shared shared;
  MenuContext context{shared, 0};
  Result<MenuPage> root = bare.open(context);
  ASSERT_FALSE(root.is_ok());
  EXPECT_EQ(str(root.error().log_text()), "failed: the menu has no pages");
}

TEST(MenuPages, APageWithoutABuilderIsLeftAsTheModSetIt) {
  // The older way: on_event changes the page itself with refresh_top.
  struct OldStyle final : MenuCallbacks {
    Status on_event(MenuContext&, const MenuEvent&, MenuStack& stack) override {
      Vec<MenuRow> rows;
      rows.push(MenuRow::button("changed"));
      refresh_top(stack, MenuPage::make(1, "ignored", static_cast<Vec<MenuRow>&&>(rows)));
      return Status::ok();
    }
  };
  MenuHost host;
  host.callbacks = make<OldStyle>();
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("first"));
  push_page(host.stack, MenuPage::make(1, "Old", static_cast<Vec<MenuRow>&&>(rows)));
  Shared shared;
  MenuContext context{shared, 0};
  menu_host_key(host, context, MenuKey::select());
  EXPECT_EQ(str(host.stack.back().rows[0].label), "changed");
  EXPECT_EQ(str(host.stack.back().title), "Old");
}

TEST(MenuRows, IdsFindRowsAndStayOutOfWhatIsShown) {
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("a").with_id(10));
  rows.push(MenuRow::button("b").with_id(11));
  rows.push(MenuRow::button("c").with_id(11));
  MenuPage page = MenuPage::make(0, "P", static_cast<Vec<MenuRow>&&>(rows));
  EXPECT_EQ(*find_row(page, 10), 0u);
  EXPECT_EQ(*find_row(page, 11), 1u);  // the first with the id
  EXPECT_FALSE(find_row(page, 12).has());
  // Two rows that look alike are equal whatever their ids and handlers.
  MenuRow plain = MenuRow::button("x");
  MenuRow named = MenuRow::button("x").with_id(3).on_select([](MenuRowCall&) { return Status::ok(); });
  EXPECT_EQ(plain, named);
  EXPECT_FALSE(plain.handler);
  EXPECT_TRUE(named.handler);
}

// [SECTION] A page built again: its row, and the state it follows ----------------

namespace {

// A page whose rows move: `lead` unnamed rows first, then three named ones
// and `tail` unnamed ones; its watch is `state`, read by the builder too.
struct Moving {
  usize lead = 0, tail = 2;
  u64 state = 0;
  int built = 0, watched = 0;
};

MenuPage moving_page(Moving* m, MenuBuild&) {
  ++m->built;
  Vec<MenuRow> rows;
  for (usize i = 0; i < m->lead; ++i) rows.push(MenuRow::button("lead"));
  for (u32 id : {11u, 12u, 13u}) rows.push(MenuRow::button(("named " + std::to_string(id)).c_str()).with_id(id));
  for (usize i = 0; i < m->tail; ++i) rows.push(MenuRow::button(("tail " + std::to_string(i)).c_str()));
  return MenuPage::make(1, ("state " + std::to_string(m->state)).c_str(), static_cast<Vec<MenuRow>&&>(rows));
}

u64 moving_watch(Moving* m, MenuBuild&) {
  ++m->watched;
  return m->state;
}

struct MovingMenu final : MenuCallbacks {
  explicit MovingMenu(Moving* m) { pages.add(1, MenuPageBuilder::bind(moving_page, m), MenuPageWatch::bind(moving_watch, m)); }
};

}  // namespace

TEST(MenuPageRebuild, TheSelectionStaysOnItsRowByIdElseByIndexClamped) {
  struct Case {
    const char* what;
    usize select;           // on the page with no lead rows and two tail rows
    usize lead, tail;       // the page built again
    usize selected;         // where the selection is then
  } cases[] = {
      {"a named row moved down keeps its row", 1, 3, 2, 4},
      {"a named row moved up keeps its row", 2, 0, 2, 2},
      {"an unnamed row keeps its index", 3, 2, 2, 3},
      {"an unnamed row past the new rows is clamped", 4, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Moving m;
    m.lead = 0;
    m.tail = 2;
    MovingMenu menu(&m);
    Shared shared;
    MenuContext context{shared, 0};
    MenuStack stack;
    push_page(stack, *menu.pages.build(1, context));
    stack.back().selected = c.select;
    m.lead = c.lead;
    m.tail = c.tail;
    menu.pages.rebuild_top(stack, context);
    EXPECT_EQ(stack.back().selected, c.selected);
  }
}

TEST(MenuPageRebuild, AWatchedPageIsBuiltAgainOnlyWhenItsNumberChanged) {
  Moving m;
  MovingMenu menu(&m);
  Shared shared;
  MenuContext context{shared, 0};
  MenuStack stack;
  push_page(stack, *menu.pages.build(1, context));
  EXPECT_EQ(m.built, 1);
  EXPECT_FALSE(menu.pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(m.built, 1);  // asked, not built
  m.state = 5;
  EXPECT_TRUE(menu.pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(str(stack.back().title), "state 5");
  EXPECT_FALSE(menu.pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(m.built, 2);
  // A page of no builder (a prompt's, say) on top: nothing is asked.
  push_page(stack, MenuPage::make(PROMPT_PAGE_ID, "Prompt", Vec<MenuRow>()));
  int watched = m.watched;
  m.state = 6;
  EXPECT_FALSE(menu.pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(m.watched, watched);
}

TEST(MenuPageRebuild, TheMenuStepBuildsAChangedPageOnceAFrameAndAnIdleOneNever) {
  fake_host::install();
  Moving m;
  Menus menus;
  runtime_test::quiet_menus(menus);
  menus.add_host(make<MovingMenu>(&m), "menu");
  Shared shared;
  u64 now = 1000;
  open_menu(menus, 0, shared, now);
  take_log();
  ASSERT_EQ(m.built, 1);
  for (int frame = 0; frame < 5; ++frame) menus_frame(menus, shared, now += 16);
  EXPECT_EQ(m.built, 1);    // nothing changed: never built
  EXPECT_EQ(m.watched, 6);  // asked once at the build and once a frame
  m.state = 1;
  menus_frame(menus, shared, now += 16);
  menus_frame(menus, shared, now += 16);
  EXPECT_EQ(m.built, 2);  // once for the change
  // A key whose event the menu handled builds the page; the frame's check
  // then finds it current.
  menus.host(0).key_queue.push(MenuKey::SELECT);
  m.state = 2;
  menus_frame(menus, shared, now += 16);
  EXPECT_EQ(m.built, 3);
  EXPECT_EQ(str(menus.host(0).stack.back().title), "state 2");
}
