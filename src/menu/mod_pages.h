// The mod's menu pages, built from the mod's state. The pages hold nothing
// of their own; each one is built afresh whenever it is opened, after every
// row chosen on it, and when it is the top page again. Every row carries its
// id (ModRow, with an index for the rows a page repeats); one table,
// src/menu/mod_rows.cpp, says for each id how the row is built and what
// choosing it does.
//
// [SECTION] Page ids
// [SECTION] Row ids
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
  PAGE_HOTKEYS = 7,        // "Hotkeys"
};

constexpr const char* MAIN_PAGE_TITLE = "Photo/Screenshot";

// [SECTION] Row ids ------------------------------------------------------------
// What a row is. A row's MenuRow::id is mod_row_id(row, index): the kind in
// the high half, and for the rows a page repeats (a profile's posts, the
// contacts) their index in the low half.
enum class ModRow : u16 {
  None = 0,
  // The main page.
  Screenshots,         // toggle: screenshots on
  TakeScreenshot,
  ScreenshotSettings,  // opens the screenshot settings page
  Pictavo,             // toggle: the feed on
  SnapPhoto,
  RecordReel,          // "Record Reel" / "Stop Reel"
  FeedPage,            // "Profiles, Sharing & Options": opens the feed options page
  CleanFrame,          // toggle
  CleanFrameMode,      // cycles what the clean frame removes
  // The screenshot settings page.
  ImageFormat,
  ShutterSound,        // toggle
  SavedToast,          // toggle
  Destination,         // shows the folder
  Prefix,              // shows the file-name prefix
  ThisSession,         // shows the count and the last file
  // The feed options page.
  SendLatest,          // opens the contact page for the latest post
  BrowseJason,
  BrowseLucia,
  AutoSend,            // toggle
  ReelLength,
  CaptionStyle,
  SaveGallery,         // toggle
  // A profile page.
  ProfileBanner,       // the profile's counts
  ProfilePost,         // index: the post's id (profile_post_row_id); built by its place in the list
  NoProfilePosts,
  // The post page.
  PostCaption,
  PostSend,            // opens the contact page for this post
  PostDelete,
  PostDeleted,         // "This post was deleted."
  // The contact page.
  Contact,             // index: the contact (contact_name)
  NoPosts,             // "No Pictavo posts yet"
  // The main page's last row, and the hotkeys page.
  Hotkeys,             // opens the hotkeys page
  HotkeyAction,        // index: the action (ModActionIndex); choosing it asks for a key
  Count,               // rows of the table
};

constexpr u32 mod_row_id(ModRow row, u16 index = 0) { return u32(row) << 16 | index; }
constexpr ModRow mod_row_of(u32 id) { return ModRow(id >> 16); }
constexpr u16 mod_row_index(u32 id) { return u16(id & 0xFFFF); }

// A profile page's row of a post carries the post's id, so the selection
// stays on that post when a post added or deleted while the page is open
// moves the rows. The low 16 bits of the id: two posts of one profile whose
// ids are 65536 apart share a row id, and the selection then goes to the
// first of them.
constexpr u32 profile_post_row_id(u64 post_id) { return mod_row_id(ModRow::ProfilePost, u16(post_id)); }
// The profile page's first row of a post: its banner comes before them.
constexpr usize PROFILE_FIRST_POST_ROW = 1;

// [SECTION] What a page follows ------------------------------------------------
// The parts of the state a page shows; the page is built again when one of
// them changes while it is on top (its watch, MenuPages).
enum ModShown : u32 {
  SHOWS_SETTINGS = 1u << 0,    // the switches, the format and the clean-frame mode
  SHOWS_SESSION = 1u << 1,     // screenshots saved this session
  SHOWS_POST_COUNT = 1u << 2,  // posts in the feed
  SHOWS_REEL = 1u << 3,        // a Reel recording, and the seconds it has run
  SHOWS_FEED = 1u << 4,        // posts, likes and reactions, sent or due (Feed::revision)
  SHOWS_OPTIONS = 1u << 5,     // the four feed options
  SHOWS_HOTKEYS = 1u << 6,     // the hotkeys' labels
};
// What the page of that id shows (0 for an id of no page). The folder and
// the prefix are not followed: only their rows change them, and a page is
// built again after its rows' work. Nor is the protagonist played, which
// only the game's natives tell.
u32 mod_page_shows(u32 page_id);
// The parts the page shows, as one number (its watch).
u64 mod_page_state(const ModState& state, u32 page_id, u64 now_ms);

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
MenuPage build_hotkeys_page(const ModState& state);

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
