#include "src/menu/mod_pages.h"

#include "src/feed/posting.h"
#include "src/feed/reactions.h"
#include "src/menu/mod_rows.h"
#include "src/screenshot/screenshot_names.h"
#include "zelkor-rt/base/fmt.h"

namespace zelkor {
namespace {

// The rows of a page, in the order shown.
constexpr ModRow MAIN_ROWS[] = {
    ModRow::Screenshots, ModRow::TakeScreenshot, ModRow::ScreenshotSettings,
    ModRow::Pictavo,     ModRow::SnapPhoto,      ModRow::RecordReel,
    ModRow::FeedPage,    ModRow::CleanFrame,     ModRow::CleanFrameMode,
};
constexpr ModRow SCREENSHOT_SETTINGS_ROWS[] = {
    ModRow::ImageFormat, ModRow::ShutterSound, ModRow::SavedToast,
    ModRow::Destination, ModRow::Prefix,       ModRow::ThisSession,
};
constexpr ModRow FEED_OPTIONS_ROWS[] = {
    ModRow::SendLatest, ModRow::BrowseJason,  ModRow::BrowseLucia, ModRow::AutoSend,
    ModRow::ReelLength, ModRow::CaptionStyle, ModRow::SaveGallery,
};
constexpr ModRow POST_ROWS[] = {ModRow::PostCaption, ModRow::PostSend, ModRow::PostDelete};

template <usize N>
MenuPage page_of(u32 id, Str title, const ModRow (&list)[N], const RowInputs& in) {
  Vec<MenuRow> rows;
  for (ModRow row : list) rows.push(build_mod_row(row, in));
  return MenuPage::make(id, title, static_cast<Vec<MenuRow>&&>(rows));
}

MenuPage page_of(u32 id, Str title, Vec<MenuRow>& rows) {
  return MenuPage::make(id, title, static_cast<Vec<MenuRow>&&>(rows));
}

}  // namespace

String screenshot_folder(const ModSettings& settings) { return expand_env_path(settings.output_dir); }

String last_path_component(Str path) {
  usize cut = NPOS;
  for (usize i = 0; i < path.size(); ++i)
    if (path[i] == '\\' || path[i] == '/') cut = i;
  if (cut == NPOS || cut + 1 == path.size()) return String(path);
  return String(path.slice(cut + 1));
}

String example_screenshot_name(const ModSettings& settings) {
  LocalTime zero{};
  return screenshot_file_name(settings.prefix, zero, 1, settings.format);
}

MenuPage build_main_page(const ModState& state, const FeedSeams& env, u64 now_ms) {
  return page_of(PAGE_MAIN, MAIN_PAGE_TITLE, MAIN_ROWS, RowInputs{state, &env, now_ms});
}

MenuPage build_screenshot_settings_page(const ModState& state) {
  return page_of(PAGE_SCREENSHOTS, "Screenshots", SCREENSHOT_SETTINGS_ROWS,
                 RowInputs{state, nullptr, 0});
}

MenuPage build_feed_options_page(const ModState& state) {
  return page_of(PAGE_FEED_OPTIONS, "Pictavo", FEED_OPTIONS_ROWS, RowInputs{state, nullptr, 0});
}

MenuPage build_profile_page(ModState& state, Profile profile) {
  Feed& feed = state.feed;
  feed.profile_shown = profile;
  feed.profile_page_posts.clear();
  for (usize i = feed.posts.size(); i-- > 0;)
    if (feed.posts[i].profile == profile) feed.profile_page_posts.push(feed.posts[i].id);

  RowInputs in{state, nullptr, 0};
  Vec<MenuRow> rows;
  rows.push(build_mod_row(ModRow::ProfileBanner, in));
  for (usize i = 0; i < feed.profile_page_posts.size(); ++i)
    rows.push(build_mod_row(ModRow::ProfilePost, in, u16(i)));
  if (feed.profile_page_posts.empty()) rows.push(build_mod_row(ModRow::NoProfilePosts, in));
  u32 id = profile == Profile::Lucia ? PAGE_PROFILE_LUCIA : PAGE_PROFILE_OTHER;
  return page_of(id, cat(profile_info(profile).handle, "'s Profile"), rows);
}

MenuPage build_post_page(const ModState& state) {
  const Feed& feed = state.feed;
  const Post* post = feed.selected_post ? find_post(feed, *feed.selected_post) : nullptr;
  RowInputs in{state, nullptr, 0};
  if (!post) {
    Vec<MenuRow> rows;
    rows.push(build_mod_row(ModRow::PostDeleted, in));
    return page_of(PAGE_POST, "Post Not Found", rows);
  }
  return page_of(PAGE_POST, cat(kind_word(post->kind), " #", u64_text(post->id)), POST_ROWS, in);
}

Opt<u64> contact_page_post(const Feed& feed) {
  if (feed.selected_post) return feed.selected_post;
  if (feed.posts.empty()) return none;
  return feed.posts.back().id;
}

MenuPage build_contact_page(const ModState& state) {
  const Feed& feed = state.feed;
  Opt<u64> id = contact_page_post(feed);
  const Post* post = id ? find_post(feed, *id) : nullptr;
  RowInputs in{state, nullptr, 0};
  Vec<MenuRow> rows;
  if (!post) {
    rows.push(build_mod_row(ModRow::NoPosts, in));
    return page_of(PAGE_CONTACT, "Send to Contact", rows);
  }
  for (u16 i = 0; i < CONTACT_COUNT; ++i) rows.push(build_mod_row(ModRow::Contact, in, i));
  return page_of(PAGE_CONTACT, cat("Send Post #", u64_text(post->id)), rows);
}

}  // namespace zelkor
