// A menu's pages by id, and what a row's handler is given.
//
// A mod registers one builder per page id (MenuPages::add); the framework
// builds the page with it when the menu opens (the first page added) or a
// row opens it, and builds it again, in place, after every event the mod
// handled and whenever the page becomes the top page again (the page above
// it was closed, or a text prompt over it ended). So a page always shows the
// state its rows changed, and no mod calls refresh_top for that. The rebuilt
// page keeps its id, window and search text, and its selection stays on the
// same row: the row with the same id when the selected row had one (rows
// that moved keep it), else the same index, clamped to the new rows; its
// title, rows and nav_events come from the builder.
//
// A page can also follow state that changes while it is shown (a timer, a
// hotkey, a task): its watch (the third argument of add) says, as one
// number, what of the state the page shows. The menus ask it once a frame
// while the page is on top, and build the page again when the number is not
// the one it gave when the page was built. A watch is asked every frame, so
// it reads a few counters and must not build text; an unchanged page still
// costs the movie nothing (the drawing compares what it would show).
//
// A row that carries a handler (MenuRow::on_select) hears its own Select;
// events of other rows, and of pages without handlers, go to the menu's
// on_event as before.
#pragma once

#include "zelkor/menu/menu_key.h"

namespace zelkor {

struct Shared;

// Given to every menu callback: the runtime's shared state and the time now.
struct MenuContext {
  Shared& shared;
  u64 now_ms;
};

// Given to a page's builder.
struct MenuBuild {
  MenuContext& context;
  u32 page_id;            // the page asked for
  const MenuPage* shown;  // the page as shown when it is built again (its search
                          // text, its selection); null when it is new
  Shared& shared() const { return context.shared; }
};

using MenuPageBuilder = Callback<MenuPage(MenuBuild&)>;
// What of the state a page shows, as one number (see above).
using MenuPageWatch = Callback<u64(MenuBuild&)>;

class MenuPages {
 public:
  // The builder of a page id; the first page added is the page the menu
  // opens with. An id added twice keeps the first builder (false). A page
  // with a watch is built again when the watch's number changes.
  bool add(u32 page_id, MenuPageBuilder builder, MenuPageWatch watch = MenuPageWatch());
  const MenuPageBuilder* find(u32 page_id) const;
  bool empty() const { return pages_.empty(); }
  // The id of the first page added (0 without pages).
  u32 root() const { return pages_.empty() ? 0 : pages_[0].id; }

  // The page built by its builder, or absent for an id without one.
  Opt<MenuPage> build(u32 page_id, MenuContext& context, const MenuPage* shown = nullptr) const;
  // The top page built again in place (see above); nothing on an empty
  // stack or for a page without a builder.
  void rebuild_top(MenuStack& stack, MenuContext& context) const;
  // The top page built again when its watch's number changed since it was
  // built; true when it was.
  bool rebuild_top_if_changed(MenuStack& stack, MenuContext& context) const;

 private:
  struct Page {
    u32 id;
    MenuPageBuilder builder;
    MenuPageWatch watch;  // empty: the page changes only through events
  };
  const Page* find_page(u32 page_id) const;
  Vec<Page> pages_;
};

// The row an Activated or Toggled event was reported for, while the top page
// is as the key left it (in on_event: its id tells what the row is); null for
// other events.
const MenuRow* chosen_row(const MenuStack& stack, const MenuEvent& event);

// Given to a row's handler for the Select of its row.
struct MenuRowCall {
  MenuContext& context;
  const MenuEvent& event;  // Activated, or Toggled with the new value
  MenuStack& stack;
  const MenuPages& pages;

  Shared& shared() const { return context.shared; }
  u64 now_ms() const { return context.now_ms; }
  // Toggled: the row's new value.
  bool on() const { return event.flag; }

  // Builds the page of that id and pushes it; an id without a builder is an
  // error (logged by the framework as "menu: failed: no page {id}").
  Status open_page(u32 page_id);
  // Closes the top page as the player's Back does; the page below is built
  // again.
  void back();
  // Closes the whole menu.
  void close_menu() { stack.clear(); }
};

}  // namespace zelkor
