// Index
//   [SECTION] What the rows share
//   [SECTION] The main page's rows
//   [SECTION] The screenshot settings page's rows
//   [SECTION] The feed options page's rows
//   [SECTION] Profile, post and contact rows
//   [SECTION] The hotkeys rows
//   [SECTION] The table
#include "src/menu/mod_rows.h"

#include "src/feed/captions.h"
#include "src/feed/counts.h"
#include "src/feed/feed_files.h"
#include "src/feed/feed_options.h"
#include "src/feed/posting.h"
#include "src/feed/reactions.h"
#include "src/menu/mod_edits.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor/menu/navigation.h"

namespace zelkor {
namespace {

// [SECTION] What the rows share ---------------------------------------------------

constexpr const char* SEPARATOR = " \xC2\xB7 ";  // U+00B7 with a space on each side

// The result is a view into `state.hotkey_labels`, not a copy, so it holds only while that state
// lives and the label is left alone. `action` indexes the label array with no range check; callers
// pass a named action or, as `hotkey_action_row` does, check it first.
Str key_label(const ModState& state, ModActionIndex action) {
  return state.hotkey_labels.labels[action].view();
}

// Shared by the Pictavo row and the two browse rows, so a count of posts is worded the same on
// each page.
String posts_text(u64 n) { return count_text(n, "post", "posts"); }

// A clause without a closing period: each caller puts it after its own text and adds the ")" or
// "." that ends the sentence.
constexpr const char* SETTINGS_FILE_HINT = "saved in mods\\zelkor_better_pictavo.toml";

// The settings file written, then the confirmation sound.
void save_settings(ModMenuCall& call) {
  // The seam gets the settings from `call.state`, so a row must change its setting before it calls
  // this.
  const ModMenuSeams& seams = call.seams;
  seams.save_settings(seams.context, call.state.settings, nullptr);
  seams.feed.play_sound(seams.feed.context, true);
}

// A row of a feature that is off: the error sound and a notice saying where
// to turn it on, in the menu by its title.
void say_is_off(ModMenuCall& call, Str feature) {
  const FeedSeams& env = call.seams.feed;
  env.play_sound(env.context, false);
  env.show_notice(env.context, cat(feature, " is off. Turn it on in the ", MAIN_PAGE_TITLE, " menu."));
}

// For a choice that cannot be carried out and needs no notice. A switched-off feature goes through
// `say_is_off` instead, which also tells the player where to turn it on.
void error_sound(ModMenuCall& call) { call.seams.feed.play_sound(call.seams.feed.context, false); }

// The four feed options to the store, then the confirmation sound.
void store_options(ModMenuCall& call) {
  // These options live in the feed, not in `ModSettings`, so they go to the store through
  // `call.shared` and `save_settings` plays no part. As there, the option must be changed before
  // the call.
  store_feed_options(call.state.feed.options, call.shared);
  call.seams.feed.play_sound(call.seams.feed.context, true);
}

// The game follows the clean-frame settings as they are now.
void apply_clean_frame_now(ModMenuCall& call) {
  // The seam reads the switch and the mode out of `call.state`, so both callers change the setting
  // first; called earlier, it would be handed the old one.
  call.seams.apply_clean_frame(call.seams.context, call.state, call.self, call.shared, call.now_ms);
}

// A row that only shows: choosing it does nothing.
void shows_only(ModMenuCall&, u16, const MenuEvent&, MenuStack&) {}

// [SECTION] The main page's rows ---------------------------------------------------

MenuRow screenshots_row(const RowInputs& in, u16) {
  return MenuRow::toggle("Screenshots", in.state.settings.screenshots)
      .set_value(key_label(in.state, TAKE_SCREENSHOT))
      .set_description(
          "Full-resolution PNG/BMP screenshots on a hotkey. Off: the hotkey does nothing.");
}
// `event.flag` is the position the toggle has moved to, so it is stored as it comes and not
// inverted. The other toggle rows work the same way.
void choose_screenshots(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  call.state.settings.screenshots = event.flag;
  save_settings(call);
}

// The row is built whether screenshots are on or off; the switch is looked at only when the row is
// chosen.
MenuRow take_screenshot_row(const RowInputs& in, u16) {
  const ModState& state = in.state;
  // An installed old mod takes the place of the key and format in the value text, and nothing
  // more: the choose function does not look at that flag. The literal is wrapped in `String`
  // because both arms of the conditional need one type.
  String value = state.old_screenshot_mod
                     ? String("Old mod installed")
                     : cat(key_label(state, TAKE_SCREENSHOT), SEPARATOR,
                           state.settings.format == ImageFormat::Bmp ? "BMP" : "PNG");
  return MenuRow::button("Take Screenshot")
      .set_value(value)
      .set_description(cat("Saves to ", screenshot_folder(state.settings)));
}
// The switch is checked here because the row stays choosable while screenshots are off; the player
// then gets the error sound and a notice, and the seam is not called.
void choose_take_screenshot(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  if (call.state.settings.screenshots) call.seams.take_screenshot(call.seams.context, call.state);
  else say_is_off(call, "Screenshots");
}

MenuRow screenshot_settings_row(const RowInputs& in, u16) {
  return MenuRow::sub_page("Screenshot Settings")
      .set_value(cat(u64_text(in.state.screenshots.saved_count), " this session"))
      .set_description(
          "Image format, shutter sound, toast, destination folder and filename prefix.");
}
// Opening a page means building it from the present state and pushing it on the stack. The page
// below stays there for Back to return to.
void choose_screenshot_settings(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  push_page(stack, build_screenshot_settings_page(call.state));
}

MenuRow pictavo_row(const RowInputs& in, u16) {
  return MenuRow::toggle("Pictavo", in.state.settings.pictavo)
      .set_value(posts_text(in.state.feed.posts.size()))
      .set_description(
          "Photos and Reels posted to Jason's or Lucia's profile. Off: its hotkeys do nothing.");
}
// Order matters when switching off: the running Reel is posted first, then the flag changes, then
// the settings are saved. When switching on, or with no Reel recording, the first step is skipped.
void choose_pictavo(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  ModState& state = call.state;
  // A Reel being recorded is posted before the feature goes off.
  if (!event.flag && state.feed.reel) post_reel(state.feed, call.seams.feed, call.now_ms);
  state.settings.pictavo = event.flag;
  save_settings(call);
}

// The only row that dereferences `in.feed`, which it needs to ask which protagonist is played. A
// page that shows this row must therefore supply the pointer; the other rows get by with the
// state.
MenuRow snap_photo_row(const RowInputs& in, u16) {
  return MenuRow::button("Snap & Post Photo")
      .set_value(cat(key_label(in.state, SNAP_PHOTO), SEPARATOR,
                     profile_info(active_profile(*in.feed)).handle))
      .set_description("Capture the screen and post it to the active protagonist's Pictavo profile.");
}
// The photo goes to the feed through `post_photo` only while the feature is on; otherwise the
// choice ends in the notice.
void choose_snap_photo(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  if (call.state.settings.pictavo) post_photo(call.state.feed, call.seams.feed, call.now_ms);
  else say_is_off(call, "Pictavo");
}

// "REC 00:{seconds}", the seconds with at least two digits.
String recording_text(const ReelRecording& reel, u64 now_ms) {
  // The comparison keeps the unsigned subtraction from wrapping when the clock reads at or before
  // the start, which gives 0. The division drops the part second: started at 1000 and now 8500,
  // 7500 / 1000 is 7 and the text ends up as "REC 00:07".
  u64 seconds = now_ms > reel.start_ms ? (now_ms - reel.start_ms) / 1000 : 0;
  String text("REC 00:");
  append_u64_padded(text, seconds, 2);
  return text;
}

// The label and the value both test the same `reel`, so "Stop Reel" goes with the running time and
// "Record Reel" with the key and the maximum length. The running time is worked out once per
// build, so it moves on only when the page is built again.
MenuRow record_reel_row(const RowInputs& in, u16) {
  const ModState& state = in.state;
  const Opt<ReelRecording>& reel = state.feed.reel;
  String value = reel ? recording_text(*reel, in.now_ms)
                      : cat(key_label(state, RECORD_REEL), SEPARATOR, "max ",
                            u64_text(reel_max_length_ms(state.feed.options.reel_duration_idx) / 1000), "s");
  return MenuRow::button(reel ? "Stop Reel" : "Record Reel")
      .set_value(value)
      .set_description("Record a short Reel; it is posted when stopped or at its maximum length.");
}
// One choice serves both labels: the feed decides from its own state whether this starts or stops
// a recording, so the row need not know which label was on show.
void choose_record_reel(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  if (call.state.settings.pictavo) feed_toggle_reel(call.state.feed, call.seams.feed, true, call.now_ms);
  else say_is_off(call, "Pictavo");
}

MenuRow feed_page_row(const RowInputs&, u16) {
  return MenuRow::sub_page("Profiles, Sharing & Options")
      .set_description("Send posts to contacts, browse both profiles, and Pictavo options.");
}
void choose_feed_page(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  push_page(stack, build_feed_options_page(call.state));
}

// The key is both the row's value and the end of the description. A label that already ends in a
// period, as an abbreviated key name may, gets no second one. When the old mod is installed, its
// notice takes the description's place, but the switch stays usable.
MenuRow clean_frame_row(const RowInputs& in, u16) {
  const ModState& state = in.state;
  Str clean_key = key_label(state, CLEAN_FRAME);
  return MenuRow::toggle("Clean Frame", state.settings.clean_frame)
      .set_value(clean_key)
      .set_description(state.old_clean_frame_mod
                           ? String("The old No DoF & Vignette mod is still installed; remove it "
                                    "to use Clean frame here.")
                           : cat("Turns off depth of field and/or the vignette for clean shots. "
                                 "Hotkey: ",
                                 clean_key, clean_key.ends_with(".") ? "" : "."));
}
// The flag is set before the game is told, since `apply_clean_frame_now` passes the state along.
// The save comes last and brings the confirmation sound with it.
void choose_clean_frame(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  call.state.settings.clean_frame = event.flag;
  apply_clean_frame_now(call);
  save_settings(call);
}

// `Both` leaves the switch and shares the final return, so a value outside the enum still yields a
// text. With no `default` case, a compiler can warn when a mode is added without a text.
Str clean_frame_mode_text(CleanFrameMode mode) {
  switch (mode) {
    case CleanFrameMode::DofOnly: return "Depth of field only";
    case CleanFrameMode::VignetteOnly: return "Vignette only";
    case CleanFrameMode::Both: break;
  }
  return "Depth of field + vignette";
}

// The cycle is `Both`, `DofOnly`, `VignetteOnly` and back to `Both`, the order given in the row's
// description; change the two together. A value outside the enum falls through to `Both`, so the
// cycle can be entered from there too.
CleanFrameMode next_mode(CleanFrameMode mode) {
  switch (mode) {
    case CleanFrameMode::Both: return CleanFrameMode::DofOnly;
    case CleanFrameMode::DofOnly: return CleanFrameMode::VignetteOnly;
    case CleanFrameMode::VignetteOnly: break;
  }
  return CleanFrameMode::Both;
}

MenuRow clean_frame_mode_row(const RowInputs& in, u16) {
  return MenuRow::button("Clean Frame Removes")
      .set_value(clean_frame_mode_text(in.state.settings.clean_frame_mode))
      .set_description("Cycle: depth of field + vignette, depth of field only, vignette only.");
}
// The mode is stored and applied whether or not the clean frame is switched on. The switch itself
// is left as it is and travels with the state to the seam.
void choose_clean_frame_mode(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  ModSettings& settings = call.state.settings;
  settings.clean_frame_mode = next_mode(settings.clean_frame_mode);
  apply_clean_frame_now(call);
  save_settings(call);
}

// [SECTION] The screenshot settings page's rows --------------------------------------

MenuRow image_format_row(const RowInputs& in, u16) {
  return MenuRow::button("Image Format")
      .set_value(in.state.settings.format == ImageFormat::Bmp ? "BMP (24-bit)" : "PNG (lossless)")
      .set_description("Switch between lossless PNG and uncompressed 24-bit BMP.");
}
// Anything other than PNG turns into PNG, so two choices bring back the format the player started
// with. The rows that show the format test for BMP and read everything else as PNG.
void choose_image_format(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  ModSettings& settings = call.state.settings;
  settings.format = settings.format == ImageFormat::Png ? ImageFormat::Bmp : ImageFormat::Png;
  save_settings(call);
}

MenuRow shutter_sound_row(const RowInputs& in, u16) {
  return MenuRow::toggle("Shutter Sound", in.state.settings.shutter_sound)
      .set_description("Play a confirmation sound when a screenshot is saved.");
}
void choose_shutter_sound(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  call.state.settings.shutter_sound = event.flag;
  save_settings(call);
}

MenuRow saved_toast_row(const RowInputs& in, u16) {
  return MenuRow::toggle("Saved Toast", in.state.settings.toast_notifications)
      .set_description("Show the saved file name and resolution on screen.");
}
void choose_saved_toast(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  call.state.settings.toast_notifications = event.flag;
  save_settings(call);
}

// A stored folder longer than the prompt's line is not offered for editing.
bool folder_editable(const ModSettings& settings) {
  // Counts characters, not bytes, because the prompt's limit is in characters: a folder name with
  // accented letters has more bytes than characters. A folder exactly at the limit can still be
  // edited. The stored `output_dir` is measured, not the folder worked out from it.
  return utf8_char_count(settings.output_dir) <= FOLDER_PROMPT_LIMIT;
}

// The value has room for the last component only, so the description carries the whole path. Its
// ending asks `folder_editable`, the same test `choose_destination` uses, so the row offers an
// edit exactly when choosing it would start one.
MenuRow destination_row(const RowInputs& in, u16) {
  String folder = screenshot_folder(in.state.settings);
  String how = folder_editable(in.state.settings)
                   ? cat(" (choose to change it; ", SETTINGS_FILE_HINT, ")")
                   : cat(" (longer than ", u64_text(FOLDER_PROMPT_LIMIT),
                         " characters: change it in mods\\zelkor_better_pictavo.toml)");
  return MenuRow::button("Destination Folder")
      .set_value(last_path_component(folder))
      .set_description(cat(folder, how));
}
// Starts the edit and returns; nothing is stored or saved by this function itself.
void choose_destination(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  if (folder_editable(call.state.settings)) ask_mod_edit(call, ModEdit::Folder);
  else error_sound(call);
}

// The example name is worked out from the current settings at each build, so a changed prefix
// shows up in it as soon as the page is built again.
MenuRow prefix_row(const RowInputs& in, u16) {
  const ModSettings& s = in.state.settings;
  return MenuRow::button("Filename Prefix")
      .set_value(s.prefix)
      .set_description(cat("Example: ", example_screenshot_name(s), " (choose to change it; ",
                           SETTINGS_FILE_HINT, ")"));
}
void choose_prefix(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  ask_mod_edit(call, ModEdit::Prefix);
}

// Three cases: nothing saved yet gives a prompt with the key, a file of known size gives its name
// and resolution, and a file whose width or height is zero gives the name alone. A 1920 by 1080
// file thus ends in "(1920x1080)", and no "0x0" is ever shown.
MenuRow this_session_row(const RowInputs& in, u16) {
  const ModState& state = in.state;
  const LastScreenshot& last = state.screenshots.last;
  String session;
  if (!last.exists) {
    session = cat("Press ", key_label(state, TAKE_SCREENSHOT), " to take a screenshot.");
  } else if (last.width && last.height) {
    session = cat("Last saved: ", last.file, " (", u64_text(last.width), "x", u64_text(last.height), ")");
  } else {
    session = cat("Last saved: ", last.file);
  }
  return MenuRow::button("This Session")
      .set_value(u64_text(state.screenshots.saved_count))
      .set_description(session);
}

// [SECTION] The feed options page's rows ---------------------------------------------

MenuRow send_latest_row(const RowInputs& in, u16) {
  const Feed& feed = in.state.feed;
  String latest("None");
  if (!feed.posts.empty()) {
    const Post& post = feed.posts.back();
    latest = cat("#", u64_text(post.id), " ", kind_word(post.kind));
  }
  return MenuRow::sub_page("Send Latest Post to Contact")
      .set_value(latest)
      .set_description("Send your latest photo or Reel to a contact for a delayed <3 reaction.");
}
// The contact page prefers the selected post over the latest, so a selection left from the post
// page has to be replaced here or that older post would be sent. Selecting the latest by id also
// keeps the page on it if another post arrives meanwhile. With no posts the selection is cleared.
// All this comes before the build, which reads it.
void choose_send_latest(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  Feed& feed = call.state.feed;
  if (feed.posts.empty()) feed.selected_post.reset();
  else feed.selected_post = feed.posts.back().id;
  push_page(stack, build_contact_page(call.state));
}

// The common part of the two browse rows. The count is the profile's photos plus its Reels, with
// the first widened so that the sum is made in 64 bits.
MenuRow browse_row(const RowInputs& in, Profile profile, const char* label, const char* description) {
  ProfileStats stats = profile_stats(in.state.feed, profile);
  return MenuRow::sub_page(label)
      .set_value(posts_text(u64(stats.photos) + stats.reels))
      .set_description(description);
}
MenuRow browse_jason_row(const RowInputs& in, u16) {
  return browse_row(in, Profile::Jason, "Browse @jason_duval", "Jason's photos, Reels, likes and reactions.");
}
MenuRow browse_lucia_row(const RowInputs& in, u16) {
  return browse_row(in, Profile::Lucia, "Browse @lucia_caminos", "Lucia's photos, Reels, likes and reactions.");
}
// Building a profile page also writes to the state: the profile shown and the list of its post
// ids. The banner and post rows read both, so only the profile page built last matches them.
void choose_browse_jason(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  push_page(stack, build_profile_page(call.state, Profile::Jason));
}
void choose_browse_lucia(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  push_page(stack, build_profile_page(call.state, Profile::Lucia));
}

MenuRow auto_send_row(const RowInputs& in, u16) {
  return MenuRow::toggle("Auto-Send to Partner", in.state.feed.options.auto_send_partner)
      .set_description("Send every new post or Reel to Lucia/Jason automatically.");
}
// Changes the option for later posts only; nothing already in the feed is sent from here.
void choose_auto_send(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  call.state.feed.options.auto_send_partner = event.flag;
  store_options(call);
}

MenuRow reel_length_row(const RowInputs& in, u16) {
  return MenuRow::button("Reel Max Length")
      .set_value(cat(u64_text(reel_max_length_ms(in.state.feed.options.reel_duration_idx) / 1000), "s"))
      .set_description("Cycle 4s / 6s / 10s.");
}
// Steps the index through 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 is 0. The 3 must stay equal
// to the number of lengths `reel_max_length_ms` knows and the description lists. The remainder
// also brings a larger stored index back into range, 7 becoming 2.
void choose_reel_length(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  FeedOptions& options = call.state.feed.options;
  options.reel_duration_idx = u8((options.reel_duration_idx + 1) % 3);
  store_options(call);
}

MenuRow caption_style_row(const RowInputs& in, u16) {
  return MenuRow::button("Caption Style")
      .set_value(caption_style_name(in.state.feed.options.caption_style_idx))
      .set_description("Cycle: Auto Location / Vice Vibes / Bonnie & Clyde / Minimal.");
}
// The same stepping over four styles, so 3 goes back to 0. A new style needs the 4 raised here, a
// name in `caption_style_name` and a word in the row's description.
void choose_caption_style(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  FeedOptions& options = call.state.feed.options;
  options.caption_style_idx = u8((options.caption_style_idx + 1) % 4);
  store_options(call);
}

MenuRow save_gallery_row(const RowInputs& in, u16) {
  return MenuRow::toggle("Save Gallery HTML", in.state.feed.options.save_gallery_html)
      .set_description(
          "Keep mods\\zelkor-pictavo\\gallery.html updated to view photos and Reels in a browser.");
}
// The flag is set before `save_feed`, which gets the options only through the feed it is handed.
// Switching off skips that write and just stores the options.
void choose_save_gallery(ModMenuCall& call, u16, const MenuEvent& event, MenuStack&) {
  Feed& feed = call.state.feed;
  feed.options.save_gallery_html = event.flag;
  // Switched on: the page is written now, not at the next post.
  if (event.flag) save_feed(feed, call.seams.feed);
  store_options(call);
}

// [SECTION] Profile, post and contact rows -------------------------------------------

MenuRow profile_banner_row(const RowInputs& in, u16) {
  const Feed& feed = in.state.feed;
  const ProfileInfo& info = profile_info(feed.profile_shown);
  ProfileStats stats = profile_stats(feed, feed.profile_shown);
  return MenuRow::button(cat(info.handle, " | ", count_text(stats.photos, "photo", "photos"), SEPARATOR,
                             count_text(stats.reels, "reel", "reels"), SEPARATOR,
                             count_text(stats.likes, "like", "likes")))
      .set_value(cat(u64_text(stats.reactions), " <3"))
      .set_description(info.bio);
}
// Choosing the banner changes nothing: it counts again and repeats the totals as a notice on
// screen, without the reactions.
void choose_profile_banner(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) {
  const Feed& feed = call.state.feed;
  const FeedSeams& env = call.seams.feed;
  ProfileStats stats = profile_stats(feed, feed.profile_shown);
  env.play_sound(env.context, true);
  env.show_notice(env.context, cat(profile_info(feed.profile_shown).handle, ": ",
                                   count_text(stats.photos, "photo", "photos"), ", ",
                                   count_text(stats.reels, "reel", "reels"), ", ",
                                   count_text(stats.likes, "like", "likes")));
}

// The post listed at `position` of the profile page built last.
MenuRow profile_post_row(const RowInputs& in, u16 position) {
  // `position` is a place in the page's list, not a post id. `build_mod_row` stamps that position
  // into the row's id, while `choose_profile_post` expects the post id's low bits there, so the
  // page has to give the row its `profile_post_row_id` afterwards. A position past the list, or a
  // listed post that is gone, gives an empty row.
  const Feed& feed = in.state.feed;
  const Post* post = position < feed.profile_page_posts.size()
                         ? find_post(feed, feed.profile_page_posts[position])
                         : nullptr;
  if (!post) return MenuRow::sub_page("");
  String value = cat(post->clock, " | ", count_text(post->likes, "like", "likes"));
  if (!post->reactions.empty()) value.append(cat(SEPARATOR, u64_text(post->reactions.size()), " <3"));
  return MenuRow::sub_page(cat("[", kind_word(post->kind), "] ", post->caption))
      .set_value(value)
      .set_description(cat("Reactions: ", reactions_text(post->reactions)));
}
// The row's place on the page gives the post (its id gives only the post
// id's low bits); the post listed there carries them.
void choose_profile_post(ModMenuCall& call, u16 id_bits, const MenuEvent& event, MenuStack& stack) {
  // The row number finds the post and the id bits confirm it. Row 3 is position 2; if post 70000
  // is listed there, its low 16 bits are 4464 and `id_bits` must be 4464 too. A mismatch means the
  // list no longer fits the row chosen, and the choice is refused. Posts 4464 and 70000 share
  // those bits, but their positions tell them apart.
  Feed& feed = call.state.feed;
  usize position = event.row - PROFILE_FIRST_POST_ROW;
  // The test for the banner's row comes first because the subtraction above wraps to a huge number
  // for row 0. The range test must in turn come before the list is indexed.
  if (event.row < PROFILE_FIRST_POST_ROW || position >= feed.profile_page_posts.size() ||
      profile_post_row_id(feed.profile_page_posts[position]) != mod_row_id(ModRow::ProfilePost, id_bits)) {
    error_sound(call);
    return;
  }
  // The full 64-bit id is taken from the list, since the row carries only its low half-word. It
  // has to be set before the build, which shows whichever post is selected.
  feed.selected_post = feed.profile_page_posts[position];
  push_page(stack, build_post_page(call.state));
}

MenuRow no_profile_posts_row(const RowInputs& in, u16) {
  return MenuRow::button("No posts on this profile yet")
      .set_description(cat("Play as this protagonist and press ", key_label(in.state, SNAP_PHOTO), " or ",
                           key_label(in.state, RECORD_REEL), " to post."));
}
// Gives `error_sound` the signature the table asks for, for the two rows that stand in for an
// empty list.
void choose_error_sound(ModMenuCall& call, u16, const MenuEvent&, MenuStack&) { error_sound(call); }

// Looks the post up by id each time, so no pointer is kept between builds. Null covers two cases,
// nothing selected and a selected post that has since been deleted, and callers must handle it.
const Post* selected_post(const ModState& state) {
  const Feed& feed = state.feed;
  return feed.selected_post ? find_post(feed, *feed.selected_post) : nullptr;
}

MenuRow post_caption_row(const RowInputs& in, u16) {
  const Post* post = selected_post(in.state);
  if (!post) return MenuRow::button("");
  Str media = "Metadata only";
  // Declared outside the branch because `media` only views its text: a string local to the branch
  // would be gone before the description below is put together.
  String frames;
  if (!post->media_files.empty()) {
    if (post->kind == PostKind::Reel) {
      frames = cat(count_text(post->media_files.size(), "BMP frame", "BMP frames"));
      media = frames.view();
    } else {
      media = "BMP saved";
    }
  }
  return MenuRow::button(post->caption)
      .set_value(cat(post->clock, " | ", count_text(post->likes, "like", "likes")))
      .set_description(cat(profile_info(post->profile).handle, " | ", media, " | Reactions: ",
                           reactions_text(post->reactions)));
}

// Without a post the row still appears, with a count of 0, so the null test here is what keeps the
// lookup's result from being dereferenced.
MenuRow post_send_row(const RowInputs& in, u16) {
  const Post* post = selected_post(in.state);
  return MenuRow::sub_page("Send to Contact")
      .set_value(cat(u64_text(post ? post->reactions.size() : 0), " <3"))
      .set_description("Send this post to Lucia, Jason, or another contact.");
}
// Leaves the selection alone: `contact_page_post` takes the selected post first, so the contact
// page is about the post that was on show.
void choose_post_send(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  push_page(stack, build_contact_page(call.state));
}

MenuRow post_delete_row(const RowInputs&, u16) {
  return MenuRow::button("Delete Post")
      .set_value("Remove")
      .set_description("Delete this post and its saved BMP file(s).");
}
// The id is read out of the selection for the deletion, so the selection can be cleared only
// afterwards. With nothing selected the function returns before dereferencing it and the page
// stays open.
void choose_post_delete(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  Feed& feed = call.state.feed;
  if (!feed.selected_post) return;
  delete_post(feed, call.seams.feed, *feed.selected_post);
  // Found or not, the selection goes; the profile below is built again and
  // shows what is left.
  feed.selected_post.reset();
  // Leaves the post page the way the Back key would, since the post it shows is no longer
  // selected.
  apply_key(stack, MenuKey::back());
}

MenuRow post_deleted_row(const RowInputs&, u16) { return MenuRow::button("This post was deleted."); }

// The contact at `index` for the contact page's post.
MenuRow contact_row(const RowInputs& in, u16 index) {
  // The index is checked before `contact_name` is asked, and an index past the contacts gives an
  // empty name. With no post to send, the row is the bare name without a state. A reaction already
  // received is tested before a pending one, so a contact with both reads "Reacted <3".
  const Feed& feed = in.state.feed;
  Opt<u64> id = contact_page_post(feed);
  const Post* post = id ? find_post(feed, *id) : nullptr;
  Str contact = index < CONTACT_COUNT ? contact_name(index) : Str();
  if (!post) return MenuRow::button(contact);
  Str value = has_reacted(*post, contact)                       ? Str("Reacted <3")
              : has_pending_reaction(feed, post->id, contact) ? Str("Sending...")
                                                              : Str("Send");
  return MenuRow::button(contact).set_value(value).set_description(
      cat("Send Pictavo #", u64_text(post->id), " to ", contact, "."));
}
// The post is worked out again at the moment of choosing, by the same rule the row used. Only a
// missing id or a bad index is refused here; the id may belong to a deleted post, so what is
// handed on is an id and not a found post.
void choose_contact(ModMenuCall& call, u16 index, const MenuEvent&, MenuStack&) {
  Feed& feed = call.state.feed;
  Opt<u64> id = contact_page_post(feed);
  if (!id || index >= CONTACT_COUNT) {
    error_sound(call);
    return;
  }
  report_send(feed, call.seams.feed, *id, contact_name(index), call.now_ms);
}

// Names both keys as they are set now, so the hint follows a changed hotkey at the next build.
MenuRow no_posts_row(const RowInputs& in, u16) {
  return MenuRow::button("No Pictavo posts yet")
      .set_description(cat("Press ", key_label(in.state, SNAP_PHOTO), " to snap a photo or ",
                           key_label(in.state, RECORD_REEL), " to record a Reel first."));
}

// [SECTION] The hotkeys rows ---------------------------------------------------------

MenuRow hotkeys_row(const RowInputs&, u16) {
  return MenuRow::sub_page("Hotkeys").set_description(
      "Change the keys of screenshots, photos, Reels and the clean frame.");
}
void choose_hotkeys(ModMenuCall& call, u16, const MenuEvent&, MenuStack& stack) {
  push_page(stack, build_hotkeys_page(call.state));
}

// The range check comes before the cast to `ModActionIndex` and before the label array is indexed
// with it. An action out of range gives an empty row.
MenuRow hotkey_action_row(const RowInputs& in, u16 action) {
  if (action >= MOD_ACTION_COUNT) return MenuRow::button("");
  return MenuRow::button(mod_action_label(action))
      .set_value(key_label(in.state, ModActionIndex(action)))
      .set_description(cat("Choose, then press the new key or combination (Escape cancels); ",
                           SETTINGS_FILE_HINT, "."));
}
// Only asks for a key; the new one is not known when this returns. An action out of range is
// ignored without a sound.
void choose_hotkey_action(ModMenuCall& call, u16 action, const MenuEvent&, MenuStack&) {
  if (action < MOD_ACTION_COUNT) ask_mod_edit(call, ModEdit::Hotkey, action);
}

// [SECTION] The table ----------------------------------------------------------------

struct TableRow {
  // Repeats the entry's own place in the table so that `table_in_order` can compare the two.
  ModRow row;
  // Null for `ModRow::None` alone, which `build_mod_row` refuses before it would call it.
  MenuRow (*build)(const RowInputs& in, u16 index);
  // Must not be null in any entry, `ModRow::None` included: `choose_mod_row` calls it after a
  // check of the upper bound only.
  void (*choose)(ModMenuCall& call, u16 index, const MenuEvent& event, MenuStack& stack);
};

// In the order of ModRow, which indexes it.
constexpr TableRow ROWS[] = {
    {ModRow::None, nullptr, shows_only},
    {ModRow::Screenshots, screenshots_row, choose_screenshots},
    {ModRow::TakeScreenshot, take_screenshot_row, choose_take_screenshot},
    {ModRow::ScreenshotSettings, screenshot_settings_row, choose_screenshot_settings},
    {ModRow::Pictavo, pictavo_row, choose_pictavo},
    {ModRow::SnapPhoto, snap_photo_row, choose_snap_photo},
    {ModRow::RecordReel, record_reel_row, choose_record_reel},
    {ModRow::FeedPage, feed_page_row, choose_feed_page},
    {ModRow::CleanFrame, clean_frame_row, choose_clean_frame},
    {ModRow::CleanFrameMode, clean_frame_mode_row, choose_clean_frame_mode},
    {ModRow::ImageFormat, image_format_row, choose_image_format},
    {ModRow::ShutterSound, shutter_sound_row, choose_shutter_sound},
    {ModRow::SavedToast, saved_toast_row, choose_saved_toast},
    {ModRow::Destination, destination_row, choose_destination},
    {ModRow::Prefix, prefix_row, choose_prefix},
    {ModRow::ThisSession, this_session_row, shows_only},
    {ModRow::SendLatest, send_latest_row, choose_send_latest},
    {ModRow::BrowseJason, browse_jason_row, choose_browse_jason},
    {ModRow::BrowseLucia, browse_lucia_row, choose_browse_lucia},
    {ModRow::AutoSend, auto_send_row, choose_auto_send},
    {ModRow::ReelLength, reel_length_row, choose_reel_length},
    {ModRow::CaptionStyle, caption_style_row, choose_caption_style},
    {ModRow::SaveGallery, save_gallery_row, choose_save_gallery},
    {ModRow::ProfileBanner, profile_banner_row, choose_profile_banner},
    {ModRow::ProfilePost, profile_post_row, choose_profile_post},
    {ModRow::NoProfilePosts, no_profile_posts_row, choose_error_sound},
    {ModRow::PostCaption, post_caption_row, shows_only},
    {ModRow::PostSend, post_send_row, choose_post_send},
    {ModRow::PostDelete, post_delete_row, choose_post_delete},
    {ModRow::PostDeleted, post_deleted_row, shows_only},
    {ModRow::Contact, contact_row, choose_contact},
    {ModRow::NoPosts, no_posts_row, choose_error_sound},
    {ModRow::Hotkeys, hotkeys_row, choose_hotkeys},
    {ModRow::HotkeyAction, hotkey_action_row, choose_hotkey_action},
};
// The array takes its size from its entries, so a `ModRow` added without a line here, or a line
// without a `ModRow`, stops the build instead of leading to a read past the end.
static_assert(sizeof(ROWS) / sizeof(ROWS[0]) == usize(ModRow::Count), "one row of the table per ModRow");

// Catches what the size check cannot: two entries swapped keep the count right but would give each
// row the other's text and action. It runs while compiling and costs nothing in the game.
constexpr bool table_in_order() {
  for (usize i = 0; i < usize(ModRow::Count); ++i)
    if (usize(ROWS[i].row) != i) return false;
  return true;
}
static_assert(table_in_order(), "the table is in the order of ModRow");

}  // namespace

// Puts the id on after the row is built, so the row functions never set one themselves. Contact 2,
// for example, is kind 30 and gets 30 << 16 | 2, which is 0x1E0002. `None` is refused along with
// kinds past the table because it has no build function.
MenuRow build_mod_row(ModRow row, const RowInputs& in, u16 index) {
  ZK_CHECK(row != ModRow::None && u16(row) < u16(ModRow::Count), "no such menu row");
  return ROWS[u16(row)].build(in, index).with_id(mod_row_id(row, index));
}

// Takes the id apart again, 0x1E0002 giving kind 30 and index 2, and passes both the index and the
// event on, since toggles need the flag and profile posts the row number. An id of no known kind
// is ignored, and so in effect is a row without an id, whose kind 0 leads to `shows_only`.
void choose_mod_row(ModMenuCall& call, u32 row_id, const MenuEvent& event, MenuStack& stack) {
  ModRow row = mod_row_of(row_id);
  if (u16(row) >= u16(ModRow::Count)) return;
  ROWS[u16(row)].choose(call, mod_row_index(row_id), event, stack);
}

}  // namespace zelkor
