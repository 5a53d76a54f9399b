#include "src/menu/mod_pages.h"

#include "src/feed/captions.h"
#include "src/feed/posting.h"
#include "src/feed/reactions.h"
#include "src/screenshot/screenshot_names.h"
#include "zelkor-rt/base/fmt.h"

namespace zelkor {
namespace {

constexpr const char* SEPARATOR = " \xC2\xB7 ";  // U+00B7 with a space on each side

Str key_label(const ModState& state, ModActionIndex action) {
  return state.hotkey_labels.labels[action].view();
}

Str clean_frame_mode_text(CleanFrameMode mode) {
  switch (mode) {
    case CleanFrameMode::DofOnly: return "Depth of field only";
    case CleanFrameMode::VignetteOnly: return "Vignette only";
    case CleanFrameMode::Both: break;
  }
  return "Depth of field + vignette";
}

String posts_text(u64 n) { return cat(u64_text(n), " posts"); }

// "REC 00:{seconds}", the seconds with at least two digits.
String recording_text(const ReelRecording& reel, u64 now_ms) {
  u64 seconds = now_ms > reel.start_ms ? (now_ms - reel.start_ms) / 1000 : 0;
  String text("REC 00:");
  append_u64_padded(text, seconds, 2);
  return text;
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
  const ModSettings& s = state.settings;
  Str screenshot_key = key_label(state, TAKE_SCREENSHOT);
  Str clean_key = key_label(state, CLEAN_FRAME);
  Vec<MenuRow> rows;

  rows.push(MenuRow::toggle("Screenshots", s.screenshots)
                .set_value(screenshot_key)
                .set_description("Full-resolution PNG/BMP screenshots on a hotkey. Off: the hotkey "
                                 "does nothing."));

  String take_value = state.old_screenshot_mod
                          ? String("Old mod installed")
                          : cat(screenshot_key, SEPARATOR, s.format == ImageFormat::Bmp ? "BMP" : "PNG");
  rows.push(MenuRow::button("Take Screenshot")
                .set_value(take_value)
                .set_description(cat("Saves to ", screenshot_folder(s))));

  rows.push(MenuRow::sub_page("Screenshot Settings")
                .set_value(cat(u64_text(state.screenshots.saved_count), " this session"))
                .set_description("Image format, shutter sound, toast. Folder and prefix: the "
                                 "launcher's setup page."));

  rows.push(MenuRow::toggle("Pictavo", s.pictavo)
                .set_value(posts_text(state.feed.posts.size()))
                .set_description("Photos and Reels posted to Jason's or Lucia's profile. Off: its "
                                 "hotkeys do nothing."));

  rows.push(MenuRow::button("Snap & Post Photo")
                .set_value(cat(key_label(state, SNAP_PHOTO), SEPARATOR,
                               profile_info(active_profile(env)).handle))
                .set_description("Capture the screen and post it to the active protagonist's "
                                 "Pictavo profile."));

  const Opt<ReelRecording>& reel = state.feed.reel;
  String reel_value;
  if (reel) {
    reel_value = recording_text(*reel, now_ms);
  } else {
    reel_value = cat(key_label(state, RECORD_REEL), SEPARATOR, "max ",
                     u64_text(reel_max_length_ms(state.feed.options.reel_duration_idx) / 1000), "s");
  }
  rows.push(MenuRow::button(reel ? "Stop Reel" : "Record Reel")
                .set_value(reel_value)
                .set_description("Record a short Reel; it is posted when stopped or at its maximum "
                                 "length."));

  rows.push(MenuRow::sub_page("Profiles, Sharing & Options")
                .set_description("Send posts to contacts, browse both profiles, and Pictavo "
                                 "options."));

  rows.push(
      MenuRow::toggle("Clean Frame", s.clean_frame)
          .set_value(clean_key)
          .set_description(state.old_clean_frame_mod
                               ? String("The old No DoF & Vignette mod is still installed; remove "
                                        "it to use Clean frame here.")
                               : cat("Turns off depth of field and/or the vignette for clean "
                                     "shots. Hotkey: ",
                                     clean_key, ".")));

  rows.push(MenuRow::button("Clean Frame Removes")
                .set_value(clean_frame_mode_text(s.clean_frame_mode))
                .set_description("Cycle: depth of field + vignette, depth of field only, vignette "
                                 "only."));

  return page_of(PAGE_MAIN, MAIN_PAGE_TITLE, rows);
}

MenuPage build_screenshot_settings_page(const ModState& state) {
  const ModSettings& s = state.settings;
  String folder = screenshot_folder(s);
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("Image Format")
                .set_value(s.format == ImageFormat::Bmp ? "BMP (24-bit)" : "PNG (lossless)")
                .set_description("Switch between lossless PNG and uncompressed 24-bit BMP."));
  rows.push(MenuRow::toggle("Shutter Sound", s.shutter_sound)
                .set_description("Play a confirmation sound when a screenshot is saved."));
  rows.push(MenuRow::toggle("Saved Toast", s.toast_notifications)
                .set_description("Show the saved file name and resolution on screen."));
  rows.push(MenuRow::button("Destination Folder")
                .set_value(last_path_component(folder))
                .set_description(cat(folder, " (change it on the launcher's setup page)")));
  rows.push(MenuRow::button("Filename Prefix")
                .set_value(s.prefix)
                .set_description(cat("Example: ", example_screenshot_name(s),
                                     " (change it on the launcher's setup page)")));

  const LastScreenshot& last = state.screenshots.last;
  String session;
  if (!last.exists) {
    session = cat("Press ", key_label(state, TAKE_SCREENSHOT), " to take a screenshot.");
  } else if (last.width && last.height) {
    session = cat("Last saved: ", last.file, " (", u64_text(last.width), "x", u64_text(last.height),
                  ")");
  } else {
    session = cat("Last saved: ", last.file);
  }
  rows.push(MenuRow::button("This Session")
                .set_value(u64_text(state.screenshots.saved_count))
                .set_description(session));
  return page_of(PAGE_SCREENSHOTS, "Screenshots", rows);
}

MenuPage build_feed_options_page(const ModState& state) {
  const Feed& feed = state.feed;
  const FeedOptions& o = feed.options;
  Vec<MenuRow> rows;

  String latest("None");
  if (!feed.posts.empty()) {
    const Post& post = feed.posts.back();
    latest = cat("#", u64_text(post.id), " ", kind_word(post.kind));
  }
  rows.push(MenuRow::sub_page("Send Latest Post to Contact")
                .set_value(latest)
                .set_description("Send your latest photo or Reel to a contact for a delayed <3 "
                                 "reaction."));

  ProfileStats jason = profile_stats(feed, Profile::Jason);
  ProfileStats lucia = profile_stats(feed, Profile::Lucia);
  rows.push(MenuRow::sub_page("Browse @jason_duval")
                .set_value(posts_text(u64(jason.photos) + jason.reels))
                .set_description("Jason's photos, Reels, likes and reactions."));
  rows.push(MenuRow::sub_page("Browse @lucia_caminos")
                .set_value(posts_text(u64(lucia.photos) + lucia.reels))
                .set_description("Lucia's photos, Reels, likes and reactions."));

  rows.push(MenuRow::toggle("Auto-Send to Partner", o.auto_send_partner)
                .set_description("Send every new post or Reel to Lucia/Jason automatically."));
  rows.push(MenuRow::button("Reel Max Length")
                .set_value(cat(u64_text(reel_max_length_ms(o.reel_duration_idx) / 1000), "s"))
                .set_description("Cycle 4s / 6s / 10s."));
  rows.push(MenuRow::button("Caption Style")
                .set_value(caption_style_name(o.caption_style_idx))
                .set_description("Cycle: Auto Location / Vice Vibes / Bonnie & Clyde / Minimal."));
  rows.push(MenuRow::toggle("Save Gallery HTML", o.save_gallery_html)
                .set_description("Keep mods\\zelkor-pictavo\\gallery.html updated to view photos "
                                 "and Reels in a browser."));
  return page_of(PAGE_FEED_OPTIONS, "Pictavo", rows);
}

MenuPage build_profile_page(ModState& state, Profile profile) {
  Feed& feed = state.feed;
  const ProfileInfo& info = profile_info(profile);
  ProfileStats stats = profile_stats(feed, profile);
  Vec<MenuRow> rows;
  rows.push(MenuRow::button(cat(info.handle, " | ", u64_text(stats.photos), "P ",
                                u64_text(stats.reels), "R | ", u64_text(stats.likes), " Likes"))
                .set_value(cat(u64_text(stats.reactions), " <3"))
                .set_description(info.bio));

  feed.profile_shown = profile;
  feed.profile_page_posts.clear();
  for (usize i = feed.posts.size(); i-- > 0;) {
    const Post& post = feed.posts[i];
    if (post.profile != profile) continue;
    feed.profile_page_posts.push(post.id);
    String value = cat(post.clock, " | ", u64_text(post.likes));
    if (post.reactions.empty())
      value.append(" likes");
    else
      value.append(cat("L ", u64_text(post.reactions.size()), "<3"));
    rows.push(MenuRow::sub_page(cat("[", kind_word(post.kind), "] ", post.caption))
                  .set_value(value)
                  .set_description(cat("Reactions: ", reactions_text(post.reactions))));
  }
  if (feed.profile_page_posts.empty()) {
    rows.push(MenuRow::button("No posts on this profile yet")
                  .set_description(cat("Play as this protagonist and press ",
                                       key_label(state, SNAP_PHOTO), " or ",
                                       key_label(state, RECORD_REEL), " to post.")));
  }
  u32 id = profile == Profile::Lucia ? PAGE_PROFILE_LUCIA : PAGE_PROFILE_OTHER;
  return page_of(id, cat(info.handle, "'s Profile"), rows);
}

MenuPage build_post_page(const ModState& state) {
  const Feed& feed = state.feed;
  const Post* post = feed.selected_post ? find_post(feed, *feed.selected_post) : nullptr;
  Vec<MenuRow> rows;
  if (!post) {
    rows.push(MenuRow::button("This post was deleted."));
    return page_of(PAGE_POST, "Post Not Found", rows);
  }
  Str media = "Metadata only";
  String frames;
  if (!post->media_files.empty()) {
    if (post->kind == PostKind::Reel) {
      frames = cat(u64_text(post->media_files.size()), " BMP frames");
      media = frames.view();
    } else {
      media = "BMP saved";
    }
  }
  String reactions = reactions_text(post->reactions);
  rows.push(MenuRow::button(post->caption)
                .set_value(cat(post->clock, " | ", u64_text(post->likes), " likes"))
                .set_description(cat(profile_info(post->profile).handle, " | ", media,
                                     " | Reactions: ", reactions)));
  rows.push(MenuRow::sub_page("Send to Contact")
                .set_value(cat(u64_text(post->reactions.size()), " <3"))
                .set_description("Send this post to Lucia, Jason, or another contact."));
  rows.push(MenuRow::button("Delete Post")
                .set_value("Remove")
                .set_description("Delete this post and its saved BMP file(s)."));
  return page_of(PAGE_POST, cat(kind_word(post->kind), " #", u64_text(post->id)), rows);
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
  Vec<MenuRow> rows;
  if (!post) {
    rows.push(MenuRow::button("No Pictavo posts yet")
                  .set_description(cat("Press ", key_label(state, SNAP_PHOTO),
                                       " to snap a photo or ", key_label(state, RECORD_REEL),
                                       " to record a Reel first.")));
    return page_of(PAGE_CONTACT, "Send to Contact", rows);
  }
  String id_text = u64_text(post->id);
  for (u32 i = 0; i < CONTACT_COUNT; ++i) {
    Str contact = contact_name(i);
    Str value = has_reacted(*post, contact)                       ? Str("Reacted <3")
                : has_pending_reaction(feed, post->id, contact) ? Str("Sending...")
                                                                : Str("Send");
    rows.push(MenuRow::button(contact).set_value(value).set_description(
        cat("Send Pictavo #", id_text, " to ", contact, ".")));
  }
  return page_of(PAGE_CONTACT, cat("Send Post #", id_text), rows);
}

}  // namespace zelkor
