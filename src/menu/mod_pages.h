// The mod's menu pages, built from the mod's state: every row's label, kind,
// value and description. The pages hold nothing of their own; each one is
// built afresh whenever it is opened or refreshed (src/menu/mod_menu.h says
// what selecting a row does).
//
// [SECTION] Page ids
// [SECTION] Builders
#pragma once

#include "src/feed/feed_seams.h"
#include "src/state/mod_state.h"
#include "zelkor/menu/menu_page.h"

namespace zelkor {

// [SECTION] Page ids -----------------------------------------------------------
// The id every page carries and every MenuEvent reports.
enum ModPageId : u32 {
  PAGE_MAIN = 0,           // "Photo/Screenshot"
  PAGE_CONTACT = 1,        // "Send Post #{id}" or "Send to Contact"
  PAGE_PROFILE_OTHER = 2,  // Jason's profile (and Leonida's, which no row opens)
  PAGE_PROFILE_LUCIA = 3,
  PAGE_POST = 4,
  PAGE_SCREENSHOTS = 5,    // "Screenshots"
  PAGE_FEED_OPTIONS = 6,   // "Pictavo"
};

constexpr const char* MAIN_PAGE_TITLE = "Photo/Screenshot";

// [SECTION] Builders -----------------------------------------------------------
// `env` answers which protagonist is played (the snap row names the profile a
// photo would go to); `now_ms` times a Reel that is recording.
MenuPage build_main_page(const ModState& state, const FeedSeams& env, u64 now_ms);
MenuPage build_screenshot_settings_page(const ModState& state);
MenuPage build_feed_options_page(const ModState& state);
// Records the profile as the one shown and its listed post ids, in row order.
MenuPage build_profile_page(ModState& state, Profile profile);
// For the selected post ("Post Not Found" when it is gone or none is selected).
MenuPage build_post_page(const ModState& state);
// For the selected post, else the latest one.
MenuPage build_contact_page(const ModState& state);

// The post the contact page sends: the selected one when a post is
// selected (it may be gone), else the latest post; none without either.
Opt<u64> contact_page_post(const Feed& feed);

// The screenshot folder as the screenshot action uses it, its last
// component (the whole path when it has none), and the example file name of
// the prefix (counter 1, date and time all zero).
String screenshot_folder(const ModSettings& settings);
String last_path_component(Str path);
String example_screenshot_name(const ModSettings& settings);

}  // namespace zelkor
