/*
 * Connects the framework's menu callbacks to the mod's pages, rows and pictures. ModMenu registers
 * a builder and a change watch for each page id; the builders borrow the state and pass it to the
 * matching build function. An event goes through mod_menu_event, which finds the chosen row and
 * hands its id to choose_mod_row. Work outside the state goes through ModMenuSeams, whose game
 * versions are the small functions at the top. Each callback takes its own borrow of the state and
 * gives it up on return.
 */
#include "src/menu/mod_menu.h"

#include "src/clean_frame/clean_frame.h"
#include "src/menu/menu_pictures.h"
#include "src/menu/mod_pages.h"
#include "src/menu/mod_rows.h"
#include "src/screenshot/paths.h"
#include "src/screenshot/screenshot.h"
#include "zelkor/registry.h"

namespace zelkor {
namespace {

// [SECTION] The callbacks

void game_save_settings(void*, const ModSettings& settings, const Config* exact) {
  save_mod_settings(settings, exact);
}

bool game_create_folders(void*, Str path) { return create_folders(path); }

// The action is registered under its name, or "{name}_moved" when the
// framework's settings named an older hotkey (register_mod_actions).
void game_bind_action(void*, Shared& shared, u32 action, Str binding_text) {
  // Without a registry there is nothing to bind to, and the call does nothing; the caller has
  // saved the new hotkey by then.
  if (!shared.registry) return;
  Str name = MOD_ACTIONS[action].name;
  Opt<u32> index = shared.registry->find(cat(name, "_moved"));
  if (!index) index = shared.registry->find(name);
  // Text that does not parse, or an action found under neither name, leaves the registered hotkeys
  // as they are. Otherwise the parsed list is moved into the registry.
  BindingsResult parsed = parse_key_bindings(binding_text);
  if (index && parsed.ok) shared.registry->set_hotkeys(*index, static_cast<Vec<Hotkey>&&>(parsed.hotkeys));
}

void game_take_screenshot(void*, ModState& state) {
  take_screenshot_action(screenshot_options(state), state.screenshots);
}

void game_apply_clean_frame(void*, ModState& state, const ModStateRef& self, Shared& shared,
                            u64 now_ms) {
  apply_clean_frame(state, self, shared, now_ms);
}

// Every page is registered by its id and built from the borrowed state; a
// chosen row goes to the table of rows by its id.
class ModMenu final : public MenuCallbacks {
 public:
  // The pages are bound to this object's address, so it must not be moved or copied while they are
  // in use. The seams are copied, which lets a caller pass a temporary.
  ModMenu(ModStateRef state, const ModMenuSeams& seams)
      : state_(static_cast<ModStateRef&&>(state)), seams_(seams) {
    // One watch serves all the pages; page_state tells them apart by the page id in the build it
    // receives.
    MenuPageWatch watch = MenuPageWatch::bind(page_state, this);
    pages.add(PAGE_MAIN, MenuPageBuilder::bind(main_page, this), watch);
    pages.add(PAGE_SCREENSHOTS, MenuPageBuilder::bind(screenshot_settings_page, this), watch);
    pages.add(PAGE_FEED_OPTIONS, MenuPageBuilder::bind(feed_options_page, this), watch);
    pages.add(PAGE_PROFILE_OTHER, MenuPageBuilder::bind(profile_page, this), watch);
    // Both profile ids share a builder, which picks the profile from the id. Any new page needs a
    // line here and, if its content can change while shown, an entry in PAGE_SHOWS.
    pages.add(PAGE_PROFILE_LUCIA, MenuPageBuilder::bind(profile_page, this), watch);
    pages.add(PAGE_POST, MenuPageBuilder::bind(post_page, this), watch);
    pages.add(PAGE_CONTACT, MenuPageBuilder::bind(contact_page, this), watch);
    pages.add(PAGE_HOTKEYS, MenuPageBuilder::bind(hotkeys_page, this), watch);
  }

  Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) override {
    // The borrow is held in a local for the whole event because call keeps a plain reference to
    // the state behind it.
    auto state = state_.borrow();
    ModMenuCall call{*state, state_, seams_, context.shared, context.now_ms};
    mod_menu_event(call, event, stack);
    return Status::ok();  // every outcome is shown to the player by the row itself
  }

  // The picture beside the menu follows the page on top (menu_pictures.h).
  void on_frame(MenuContext& context, MenuStack& stack) override {
    auto state = state_.borrow();
    update_menu_pictures(pictures_, *state, stack, seams_.feed, context.shared.images, context.now_ms);
  }
  void on_closed(MenuContext& context) override { close_menu_pictures(pictures_, context.shared.images); }

 private:
  static MenuPage main_page(ModMenu* menu, MenuBuild& build) {
    // Unlike the other builders, this one passes on the feed seams and the time, which the main
    // page's rows are given.
    auto state = menu->state_.borrow();
    return build_main_page(*state, menu->seams_.feed, build.context.now_ms);
  }
  static MenuPage screenshot_settings_page(ModMenu* menu, MenuBuild&) {
    auto state = menu->state_.borrow();
    return build_screenshot_settings_page(*state);
  }
  static MenuPage feed_options_page(ModMenu* menu, MenuBuild&) {
    auto state = menu->state_.borrow();
    return build_feed_options_page(*state);
  }
  // Page 3 is Lucia's; page 2 the profile shown, Jason's or Leonida's.
  static MenuPage profile_page(ModMenu* menu, MenuBuild& build) {
    auto state = menu->state_.borrow();
    // Building a profile page stores its profile in profile_shown. If that is still Lucia when
    // page 2 is built, page 2 shows Jason, so the two pages never show the same profile.
    Profile shown = state->feed.profile_shown;
    Profile profile = build.page_id == PAGE_PROFILE_LUCIA ? Profile::Lucia
                      : shown == Profile::Lucia           ? Profile::Jason
                                                          : shown;
    return build_profile_page(*state, profile);
  }
  static MenuPage post_page(ModMenu* menu, MenuBuild&) {
    auto state = menu->state_.borrow();
    return build_post_page(*state);
  }
  static MenuPage contact_page(ModMenu* menu, MenuBuild&) {
    auto state = menu->state_.borrow();
    return build_contact_page(*state);
  }
  static MenuPage hotkeys_page(ModMenu* menu, MenuBuild&) {
    auto state = menu->state_.borrow();
    return build_hotkeys_page(*state);
  }
  // Asked every frame while a page is on top: counters only.
  static u64 page_state(ModMenu* menu, MenuBuild& build) {
    // A shared borrow is enough, since mod_page_state takes the state as const.
    auto state = menu->state_.borrow_shared();
    return mod_page_state(*state, build.page_id, build.context.now_ms);
  }

  ModStateRef state_;
  ModMenuSeams seams_;
  MenuPictures pictures_;
};

}  // namespace

// The context is null because the game functions here ignore it. A new function pointer in
// ModMenuSeams has to be set here too, or the game's menu would call through an unset pointer.
ModMenuSeams default_mod_menu_seams() {
  ModMenuSeams seams;
  seams.context = nullptr;
  seams.feed = default_feed_seams();
  seams.save_settings = game_save_settings;
  seams.create_folders = game_create_folders;
  seams.bind_action = game_bind_action;
  seams.take_screenshot = game_take_screenshot;
  seams.apply_clean_frame = game_apply_clean_frame;
  return seams;
}

// An event that chose no row gives null and is ignored. The row is passed on by its id, so
// choose_mod_row does not depend on where it sits on the page.
void mod_menu_event(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  const MenuRow* row = chosen_row(stack, event);
  if (row) choose_mod_row(call, row->id, event, stack);
}

MenuCallbacks* make_mod_menu(ModStateRef state, const ModMenuSeams& seams) {
  return alloc_object<ModMenu>(static_cast<ModStateRef&&>(state), seams);
}

// The default seams are a temporary that ends with this statement; ModMenu has made its own copy
// by then.
MenuCallbacks* make_mod_menu(ModStateRef state) {
  return make_mod_menu(static_cast<ModStateRef&&>(state), default_mod_menu_seams());
}

}  // namespace zelkor
