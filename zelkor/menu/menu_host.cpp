/*
 * Turns a mod's menu definition into callbacks and applies keys to a host's page stack. A key
 * navigates first; an event it yields goes to one receiver: the pending prompt, the chosen row's
 * handler or on_event. The mark functions close a menu by emptying its stack, which is what
 * is_open tests.
 */
#include "zelkor/menu/menu_host.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor/menu/menu_drawing.h"
#include "zelkor/menu/navigation.h"
#include "zelkor/mod.h"

namespace zelkor {

namespace {

class MenuOfDefinition final : public MenuCallbacks {
 public:
  explicit MenuOfDefinition(const MenuDefinition& definition) : definition_(definition) {
    // Building and rebuilding go through the base class's pages, so the definition's must be there
    // too.
    pages = definition.pages;
  }
  Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) override {
    return definition_.on_event ? definition_.on_event(context, event, stack) : Status::ok();
  }
  void on_closed(MenuContext& context) override {
    if (definition_.on_closed) definition_.on_closed(context);
  }
  void on_frame(MenuContext& context, MenuStack& stack) override {
    if (definition_.on_frame) definition_.on_frame(context, stack);
  }

 private:
  MenuDefinition definition_;
};

}  // namespace

MenuCallbacks* make_menu(const MenuDefinition& definition) {
  return alloc_object<MenuOfDefinition>(definition);
}

void Registrar::add_menu(const MenuDefinition& definition) { add_menu(make_menu(definition)); }

Result<MenuPage> build_root_page(const MenuPages& pages, MenuContext& context) {
  if (pages.empty()) return Error::failed("the menu has no pages");
  Opt<MenuPage> root = pages.build(pages.root(), context);
  return static_cast<MenuPage&&>(*root);
}

void menu_host_key(MenuHost& host, MenuContext& context, MenuKey key) {
  usize depth = host.stack.size();
  Opt<MenuEvent> event = apply_key(host.stack, key);
  // A pending prompt bypasses the mod's handlers and the rebuild, even when the key gave no event.
  if (host.prompt) {
    if (event) host.prompt->on_event(context, *event, host.stack);
    return;
  }
  bool rebuild = host.stack.size() < depth;  // the page below is the top page again
  if (event && host.callbacks) {
    const MenuRow* row = chosen_row(host.stack, *event);
    // Held by value, as the call may change the stack the row was found through.
    MenuRowHandler handler = row ? row->handler : MenuRowHandler();
    // Counted after navigation, so it measures the mod's own change: going from 2 pages to 3 skips
    // the rebuild, ending at 2 or 1 asks for it.
    usize before = host.stack.size();
    Status status = Status::ok();
    if (handler) {
      MenuRowCall call{context, *event, host.stack, host.callbacks->pages};
      status = handler(call);
    } else {
      status = host.callbacks->on_event(context, *event, host.stack);
    }
    if (!status) {
      log_line(cat("menu: ", status.error().log_text()));
      return;  // the stack stays as the mod left it
    }
    // A page the mod pushed was built just now.
    rebuild = host.stack.size() <= before;
  }
  if (rebuild && host.callbacks) host.callbacks->pages.rebuild_top(host.stack, context);
}

MenuHost::~MenuHost() {
  free_object(callbacks);
  free_object(prompt);
  free_object(movie);  // its scene went at unload (release_menu_movie)
}

void mark_cannot_be_shown(MenuHost& host) {
  host.cannot_be_shown = true;
  host.stack.clear();
  host.key_queue.clear();
}

void mark_not_ready(MenuHost& host) {
  host.not_ready_to_tell = true;
  host.stack.clear();
  // Keys collected for the closed menu must not act on a later opening.
  host.key_queue.clear();
}

}  // namespace zelkor
