#include "src/menu/mod_menu.h"

#include "src/clean_frame/clean_frame.h"
#include "src/feed/feed_files.h"
#include "src/feed/posting.h"
#include "src/feed/reactions.h"
#include "src/menu/mod_pages.h"
#include "src/screenshot/screenshot.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor/menu/navigation.h"

namespace zelkor {
namespace {

// [SECTION] What the rows share

// The settings file written, then the confirmation sound.
void save_settings(ModMenuCall& call) {
  const ModMenuSeams& seams = call.seams;
  seams.save_settings(seams.context, call.state.settings);
  seams.feed.play_sound(seams.feed.context, true);
}

// A row of a feature that is off: the error sound and a notice saying where
// to turn it on, in the menu by its title.
void say_is_off(ModMenuCall& call, Str feature) {
  const FeedSeams& env = call.seams.feed;
  env.play_sound(env.context, false);
  env.show_notice(env.context, cat(feature, " is off. Turn it on in the ", MAIN_PAGE_TITLE, " menu."));
}

// The game follows the clean-frame settings as they are now.
void apply_clean_frame_now(ModMenuCall& call) {
  call.seams.apply_clean_frame(call.seams.context, call.state, call.self, call.shared, call.now_ms);
}

void refresh_main(ModMenuCall& call, MenuStack& stack) {
  refresh_top(stack, build_main_page(call.state, call.seams.feed, call.now_ms));
}

CleanFrameMode next_mode(CleanFrameMode mode) {
  switch (mode) {
    case CleanFrameMode::Both: return CleanFrameMode::DofOnly;
    case CleanFrameMode::DofOnly: return CleanFrameMode::VignetteOnly;
    case CleanFrameMode::VignetteOnly: break;
  }
  return CleanFrameMode::Both;
}

// [SECTION] Pages

void on_main(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  ModState& state = call.state;
  ModSettings& settings = state.settings;
  const FeedSeams& env = call.seams.feed;
  if (event.kind == MenuEventKind::Toggled) {
    switch (event.row) {
      case 0: settings.screenshots = event.flag; break;
      case 3:
        // A Reel being recorded is posted before the feature goes off.
        if (!event.flag && state.feed.reel) post_reel(state.feed, env, call.now_ms);
        settings.pictavo = event.flag;
        break;
      case 7:
        settings.clean_frame = event.flag;
        apply_clean_frame_now(call);
        break;
      default: return;
    }
    save_settings(call);
    refresh_main(call, stack);
    return;
  }
  switch (event.row) {
    case 1:
      if (settings.screenshots) call.seams.take_screenshot(call.seams.context, state);
      else say_is_off(call, "Screenshots");
      break;
    case 2: push_page(stack, build_screenshot_settings_page(state)); return;
    case 4:
      if (settings.pictavo) post_photo(state.feed, env, call.now_ms);
      else say_is_off(call, "Pictavo");
      break;
    case 5:
      if (settings.pictavo) feed_toggle_reel(state.feed, env, true, call.now_ms);
      else say_is_off(call, "Pictavo");
      break;
    case 6: push_page(stack, build_feed_options_page(state)); return;
    case 8:
      settings.clean_frame_mode = next_mode(settings.clean_frame_mode);
      apply_clean_frame_now(call);
      save_settings(call);
      break;
    default: return;  // the toggles' rows report Toggled, never Activated
  }
  refresh_main(call, stack);
}

void on_screenshot_settings(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  ModSettings& settings = call.state.settings;
  if (event.kind == MenuEventKind::Activated && event.row == 0)
    settings.format = settings.format == ImageFormat::Png ? ImageFormat::Bmp : ImageFormat::Png;
  else if (event.kind == MenuEventKind::Toggled && event.row == 1)
    settings.shutter_sound = event.flag;
  else if (event.kind == MenuEventKind::Toggled && event.row == 2)
    settings.toast_notifications = event.flag;
  else
    return;  // the folder, prefix and session rows only show
  save_settings(call);
  refresh_top(stack, build_screenshot_settings_page(call.state));
}

void on_feed_options(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  Feed& feed = call.state.feed;
  FeedOptions& options = feed.options;
  const FeedSeams& env = call.seams.feed;
  if (event.kind == MenuEventKind::Toggled) {
    if (event.row == 3) {
      options.auto_send_partner = event.flag;
    } else if (event.row == 6) {
      options.save_gallery_html = event.flag;
      // Switched on: the page is written now, not at the next post.
      if (event.flag) save_feed(feed, env);
    } else {
      return;
    }
  } else {
    switch (event.row) {
      case 0:
        if (feed.posts.empty()) feed.selected_post.reset();
        else feed.selected_post = feed.posts.back().id;
        push_page(stack, build_contact_page(call.state));
        return;
      case 1: push_page(stack, build_profile_page(call.state, Profile::Jason)); return;
      case 2: push_page(stack, build_profile_page(call.state, Profile::Lucia)); return;
      case 4: options.reel_duration_idx = u8((options.reel_duration_idx + 1) % 3); break;
      case 5: options.caption_style_idx = u8((options.caption_style_idx + 1) % 4); break;
      default: return;
    }
  }
  store_feed_options(options, call.shared);
  env.play_sound(env.context, true);
  refresh_top(stack, build_feed_options_page(call.state));
}

void on_profile(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  if (event.kind != MenuEventKind::Activated) return;
  Feed& feed = call.state.feed;
  const FeedSeams& env = call.seams.feed;
  if (event.row == 0) {
    ProfileStats stats = profile_stats(feed, feed.profile_shown);
    env.play_sound(env.context, true);
    env.show_notice(env.context,
                    cat(profile_info(feed.profile_shown).handle, ": ", u64_text(stats.photos),
                        " photos, ", u64_text(stats.reels), " reels, ", u64_text(stats.likes),
                        " likes"));
    return;
  }
  usize position = event.row - 1;
  if (position >= feed.profile_page_posts.size()) {
    env.play_sound(env.context, false);  // the "No posts" row
    return;
  }
  feed.selected_post = feed.profile_page_posts[position];
  push_page(stack, build_post_page(call.state));
}

void on_post(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  if (event.kind != MenuEventKind::Activated) return;
  Feed& feed = call.state.feed;
  if (event.row == 1) {
    push_page(stack, build_contact_page(call.state));
    return;
  }
  if (event.row != 2 || !feed.selected_post) return;
  delete_post(feed, call.seams.feed, *feed.selected_post);
  // Found or not, the selection goes and the profile below shows what is left.
  feed.selected_post.reset();
  apply_key(stack, MenuKey::back());
  refresh_top(stack, build_profile_page(call.state, feed.profile_shown));
}

void on_contact(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  if (event.kind != MenuEventKind::Activated) return;
  Feed& feed = call.state.feed;
  const FeedSeams& env = call.seams.feed;
  Opt<u64> id = contact_page_post(feed);
  if (!id || event.row >= CONTACT_COUNT) {
    env.play_sound(env.context, false);
    return;
  }
  report_send(feed, env, *id, contact_name(u32(event.row)), call.now_ms);
  refresh_top(stack, build_contact_page(call.state));
}

// [SECTION] The callbacks

void game_save_settings(void*, const ModSettings& settings) { save_mod_settings(settings); }

void game_take_screenshot(void*, ModState& state) {
  take_screenshot_action(screenshot_options(state), state.screenshots);
}

void game_apply_clean_frame(void*, ModState& state, const ModStateRef& self, Shared& shared,
                            u64 now_ms) {
  apply_clean_frame(state, self, shared, now_ms);
}

class ModMenu final : public MenuCallbacks {
 public:
  ModMenu(ModStateRef state, const ModMenuSeams& seams)
      : state_(static_cast<ModStateRef&&>(state)), seams_(seams) {}

  Result<MenuPage> open(MenuContext& context) override {
    auto state = state_.borrow();
    return build_main_page(*state, seams_.feed, context.now_ms);
  }
  Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) override {
    auto state = state_.borrow();
    ModMenuCall call{*state, state_, seams_, context.shared, context.now_ms};
    mod_menu_event(call, event, stack);
    return Status::ok();  // every outcome is shown to the player by the row itself
  }

 private:
  ModStateRef state_;
  ModMenuSeams seams_;
};

}  // namespace

ModMenuSeams default_mod_menu_seams() {
  ModMenuSeams seams;
  seams.context = nullptr;
  seams.feed = default_feed_seams();
  seams.save_settings = game_save_settings;
  seams.take_screenshot = game_take_screenshot;
  seams.apply_clean_frame = game_apply_clean_frame;
  return seams;
}

void mod_menu_event(ModMenuCall& call, const MenuEvent& event, MenuStack& stack) {
  if (event.kind != MenuEventKind::Activated && event.kind != MenuEventKind::Toggled) return;
  switch (event.page_id) {
    case PAGE_MAIN: on_main(call, event, stack); break;
    case PAGE_SCREENSHOTS: on_screenshot_settings(call, event, stack); break;
    case PAGE_FEED_OPTIONS: on_feed_options(call, event, stack); break;
    case PAGE_PROFILE_OTHER:
    case PAGE_PROFILE_LUCIA: on_profile(call, event, stack); break;
    case PAGE_POST: on_post(call, event, stack); break;
    case PAGE_CONTACT: on_contact(call, event, stack); break;
    default: break;
  }
}

MenuCallbacks* make_mod_menu(ModStateRef state, const ModMenuSeams& seams) {
  return alloc_object<ModMenu>(static_cast<ModStateRef&&>(state), seams);
}

MenuCallbacks* make_mod_menu(ModStateRef state) {
  return make_mod_menu(static_cast<ModStateRef&&>(state), default_mod_menu_seams());
}

}  // namespace zelkor
