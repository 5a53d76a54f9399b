/*
 * Builds the menu's pages as lists of rows and computes a number that tells when a page on screen
 * is out of date. Each build function picks rows, has build_mod_row make them from a RowInputs,
 * and wraps them with page_of. mod_page_state folds in just the parts PAGE_SHOWS lists for a page,
 * so a change elsewhere does not alter its number. Building is mostly reading, but
 * build_profile_page also records the profile and its list of posts in the feed, which is why it
 * needs a state it can change.
 */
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
    ModRow::Hotkeys,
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

// For pages with a fixed list: the array's length comes from its type, so adding a row to a list
// needs no count changed.
template <usize N>
MenuPage page_of(u32 id, Str title, const ModRow (&list)[N], const RowInputs& in) {
  Vec<MenuRow> rows;
  for (ModRow row : list) rows.push(build_mod_row(row, in));
  return MenuPage::make(id, title, static_cast<Vec<MenuRow>&&>(rows));
}

// For pages whose rows depend on the state. The caller's rows are moved into the page and must not
// be used afterwards.
MenuPage page_of(u32 id, Str title, Vec<MenuRow>& rows) {
  return MenuPage::make(id, title, static_cast<Vec<MenuRow>&&>(rows));
}

// Which parts each page shows.
constexpr struct {
  // A part that a page shows but does not list here would not change the page's number, so the
  // page would stay as it was until something else had it built again.
  u32 page;
  u32 shows;
} PAGE_SHOWS[] = {
    {PAGE_MAIN, SHOWS_SETTINGS | SHOWS_SESSION | SHOWS_POST_COUNT | SHOWS_REEL | SHOWS_HOTKEYS},
    {PAGE_CONTACT, SHOWS_FEED | SHOWS_HOTKEYS},
    {PAGE_PROFILE_OTHER, SHOWS_FEED | SHOWS_HOTKEYS},
    {PAGE_PROFILE_LUCIA, SHOWS_FEED | SHOWS_HOTKEYS},
    {PAGE_POST, SHOWS_FEED},
    {PAGE_SCREENSHOTS, SHOWS_SETTINGS | SHOWS_SESSION | SHOWS_HOTKEYS},
    {PAGE_FEED_OPTIONS, SHOWS_FEED | SHOWS_OPTIONS},
    {PAGE_HOTKEYS, SHOWS_HOTKEYS},
};

// Folds one value into the number (FNV-1a's step over 64-bit words).
void mix(u64& h, u64 value) { h = (h ^ value) * 0x100000001B3ull; }

// Each setting has its own bits, so two different combinations cannot give the same number. The
// format has bits 5 to 7 and must stay below 8, or it would run into the clean-frame mode at bit
// 8. Pictavo and screenshots on with format 2 and the rest zero give 1 + 2 + 64 = 67. The folder
// and prefix are not included; after an edit of those the page is built again anyway.
u64 settings_bits(const ModSettings& s) {
  return u64(s.pictavo) | u64(s.screenshots) << 1 | u64(s.clean_frame) << 2 |
         u64(s.shutter_sound) << 3 | u64(s.toast_notifications) << 4 | u64(s.format) << 5 |
         u64(s.clean_frame_mode) << 8;
}

// The two switches take bits 0 and 1, the reel length starts at bit 8 and the caption style at bit
// 16, so the reel index has to stay below 256.
u64 options_bits(const FeedOptions& o) {
  return u64(o.auto_send_partner) | u64(o.save_gallery_html) << 1 | u64(o.reel_duration_idx) << 8 |
         u64(o.caption_style_idx) << 16;
}

}  // namespace

u32 mod_page_shows(u32 page_id) {
  for (const auto& p : PAGE_SHOWS)
    if (p.page == page_id) return p.shows;
  // A page that is not in the table shows no watched part, so its state number stays constant.
  return 0;
}

u64 mod_page_state(const ModState& state, u32 page_id, u64 now_ms) {
  u32 shows = mod_page_shows(page_id);
  const Feed& feed = state.feed;
  // The starting value is the 64-bit FNV offset basis. The parts are mixed in a fixed order, so
  // equal parts give equal numbers from one frame to the next.
  u64 h = 0xCBF29CE484222325ull;
  if (shows & SHOWS_SETTINGS) mix(h, settings_bits(state.settings));
  if (shows & SHOWS_SESSION) mix(h, state.screenshots.saved_count);
  // The main page follows the number of posts and not the feed's revision, so a new reaction alone
  // does not have it built again.
  if (shows & SHOWS_POST_COUNT) mix(h, feed.posts.size());
  if (shows & SHOWS_REEL) {
    const Opt<ReelRecording>& reel = feed.reel;
    // No recording gives 0 and a running one gives 1 plus its whole seconds, so the start itself
    // already counts as a change. Started at 1000 and seen at 3500, it gives 1 + 2 = 3. Whole
    // seconds keep the page from being rebuilt every frame, and a clock before the start counts as
    // zero seconds.
    mix(h, reel ? 1 + (now_ms > reel->start_ms ? (now_ms - reel->start_ms) / 1000 : 0) : 0);
  }
  if (shows & SHOWS_FEED) mix(h, feed.revision);
  if (shows & SHOWS_OPTIONS) mix(h, options_bits(feed.options));
  if (shows & SHOWS_HOTKEYS) mix(h, state.hotkey_labels.revision);
  return h;
}

String screenshot_folder(const ModSettings& settings) { return expand_env_path(settings.output_dir); }

// Both kinds of slash separate, and the last one decides: "C:\Games\Shots" gives "Shots". A path
// without a separator, or one ending in it such as "Shots\", comes back whole, so the result is
// empty only for an empty path.
String last_path_component(Str path) {
  usize cut = NPOS;
  for (usize i = 0; i < path.size(); ++i)
    if (path[i] == '\\' || path[i] == '/') cut = i;
  if (cut == NPOS || cut + 1 == path.size()) return String(path);
  return String(path.slice(cut + 1));
}

String example_screenshot_name(const ModSettings& settings) {
  // A zeroed time and the number 1 keep the example the same from build to build; it changes only
  // with the prefix and the format.
  LocalTime zero{};
  return screenshot_file_name(settings.prefix, zero, 1, settings.format);
}

MenuPage build_main_page(const ModState& state, const FeedSeams& env, u64 now_ms) {
  return page_of(PAGE_MAIN, MAIN_PAGE_TITLE, MAIN_ROWS, RowInputs{state, &env, now_ms});
}

// This page and the ones below pass no feed seams and a time of 0, so a row that needs either
// belongs on the main page or needs them passed in here.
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
  // The list is cleared and filled again on each build, so it matches the feed at that moment. It
  // must be complete before the rows are made, because a post row is given just its position in
  // it.
  feed.profile_page_posts.clear();
  // Posts are walked from the back, so the last one added comes first. Testing before the
  // decrement lets the unsigned index end at zero and copes with an empty feed.
  for (usize i = feed.posts.size(); i-- > 0;)
    if (feed.posts[i].profile == profile) feed.profile_page_posts.push(feed.posts[i].id);

  RowInputs in{state, nullptr, 0};
  Vec<MenuRow> rows;
  rows.push(build_mod_row(ModRow::ProfileBanner, in));
  for (usize i = 0; i < feed.profile_page_posts.size(); ++i) {
    MenuRow post = build_mod_row(ModRow::ProfilePost, in, u16(i));
    // The row's id comes from the post's id and not its position, so it still means the same post
    // after others are added or deleted.
    post.with_id(profile_post_row_id(feed.profile_page_posts[i]));
    rows.push(static_cast<MenuRow&&>(post));
  }
  if (feed.profile_page_posts.empty()) rows.push(build_mod_row(ModRow::NoProfilePosts, in));
  u32 id = profile == Profile::Lucia ? PAGE_PROFILE_LUCIA : PAGE_PROFILE_OTHER;
  return page_of(id, cat(profile_info(profile).handle, "'s Profile"), rows);
}

MenuPage build_post_page(const ModState& state) {
  const Feed& feed = state.feed;
  // The selected id can outlive its post. Then, as with no selection, the page becomes a single
  // row with its own title.
  const Post* post = feed.selected_post ? find_post(feed, *feed.selected_post) : nullptr;
  RowInputs in{state, nullptr, 0};
  if (!post) {
    Vec<MenuRow> rows;
    rows.push(build_mod_row(ModRow::PostDeleted, in));
    return page_of(PAGE_POST, "Post Not Found", rows);
  }
  return page_of(PAGE_POST, cat(kind_word(post->kind), " #", u64_text(post->id)), POST_ROWS, in);
}

MenuPage build_hotkeys_page(const ModState& state) {
  RowInputs in{state, nullptr, 0};
  Vec<MenuRow> rows;
  // The row's index is the action number, the same one used for the labels and bindings, so the
  // rows follow the order of the actions.
  for (u16 action = 0; action < MOD_ACTION_COUNT; ++action)
    rows.push(build_mod_row(ModRow::HotkeyAction, in, action));
  return page_of(PAGE_HOTKEYS, "Hotkeys", rows);
}

// A selected post comes first, then the last one in the feed; none means there is nothing to send.
// The selected id is returned without a check that its post still exists.
Opt<u64> contact_page_post(const Feed& feed) {
  if (feed.selected_post) return feed.selected_post;
  if (feed.posts.empty()) return none;
  return feed.posts.back().id;
}

MenuPage build_contact_page(const ModState& state) {
  const Feed& feed = state.feed;
  Opt<u64> id = contact_page_post(feed);
  // A selected post that has been deleted ends here as null and gives the same single row as an
  // empty feed; the page does not fall back to another post.
  const Post* post = id ? find_post(feed, *id) : nullptr;
  RowInputs in{state, nullptr, 0};
  Vec<MenuRow> rows;
  if (!post) {
    rows.push(build_mod_row(ModRow::NoPosts, in));
    return page_of(PAGE_CONTACT, "Send to Contact", rows);
  }
  // The index goes to the row as the contact's number, in the order and range that contact_name
  // accepts.
  for (u16 i = 0; i < CONTACT_COUNT; ++i) rows.push(build_mod_row(ModRow::Contact, in, i));
  return page_of(PAGE_CONTACT, cat("Send Post #", u64_text(post->id)), rows);
}

}  // namespace zelkor
