// Posting, the Reel recorder, deletion and the feed task.
//
// [SECTION] Context of a post
// [SECTION] Photos
// [SECTION] Reels
// [SECTION] Deleting
// [SECTION] Entry points for the mod
#include "src/feed/posting.h"

#include "src/feed/captions.h"
#include "src/feed/counts.h"
#include "src/feed/feed_files.h"
#include "src/feed/reactions.h"
#include "src/screenshot/paths.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/math.h"

namespace zelkor {

// [SECTION] Context of a post ----------------------------------------------------------
namespace {

// The result is a view into out, so the caller's buffer must outlive it and not change while it is
// in use.
Str two_digits(String& out, u64 value) {
  out.clear();
  append_u64_padded(out, value, 2);
  return out;
}

// Called as the last step of posting, when the post is already in the feed, because the send
// refers to it by id alone.
void auto_send(Feed& feed, Profile profile, u64 id, u64 now_ms) {
  if (feed.options.auto_send_partner) send_to_contact(feed, id, partner_of(profile), now_ms);
}

// A view of the same bytes without a copy, valid only while the vector lives unchanged.
Str bytes_text(const Vec<u8>& bytes) {
  return Str(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

// Straight ahead (0, 1) gives 0, (-1, 0) gives pi/2 and (1, 0) gives -pi/2. For (0, -1) atan2
// returns -pi, because -facing_x is -0, and the correction turns that into pi.
f32 heading_from_facing(f32 facing_x, f32 facing_y) {
  constexpr f32 PI_F = 3.14159265358979323846f;
  constexpr f32 TWO_PI_F = 6.28318530717958647692f;
  f32 heading = atan2_f32(-facing_x, facing_y);
  // atan2 stays within [-pi, pi], so the remainder by 2 pi leaves it as is;
  // only -pi itself moves to pi.
  if (heading <= -PI_F) heading += TWO_PI_F;
  else if (heading > PI_F) heading -= TWO_PI_F;
  return heading + 0.0f;  // facing straight ahead is 0, never -0
}

Profile active_profile(const FeedSeams& env) {
  PlayerReading player = env.read_player(env.context);
  if (!player.has_character || !player.has_model) return Profile::Leonida;
  if (player.model == JASON_MODEL) return Profile::Jason;
  if (player.model == LUCIA_MODEL) return Profile::Lucia;
  return Profile::Leonida;
}

// Takes the profile and the place from a single reading, so they belong to the same moment. An
// unknown model leaves the default Leonida, and a missing position leaves the coordinates and
// heading at 0.
PostContext capture_context(const FeedSeams& env) {
  PostContext ctx;
  PlayerReading player = env.read_player(env.context);
  if (player.has_character && player.has_model) {
    if (player.model == JASON_MODEL) ctx.profile = Profile::Jason;
    else if (player.model == LUCIA_MODEL) ctx.profile = Profile::Lucia;
  }
  if (player.has_character && player.has_position) {
    ctx.x = player.x;
    ctx.y = player.y;
    ctx.z = player.z;
    if (player.has_facing) ctx.heading = heading_from_facing(player.facing_x, player.facing_y);
  }
  i32 hours = env.clock_hours(env.context) % 24, minutes = env.clock_minutes(env.context) % 60;
  // The remainder keeps the sign of its left side, so -1 stays -1 and becomes 23 here, while 25
  // has already become 1. Without this step the cast to u64 would turn a negative hour into a huge
  // number.
  if (hours < 0) hours += 24;
  if (minutes < 0) minutes += 60;
  append_u64_padded(ctx.clock, u64(hours), 2);
  ctx.clock.push(':');
  append_u64_padded(ctx.clock, u64(minutes), 2);
  ctx.hour = u32(hours);
  return ctx;
}

// Index 0 gives 4,000, 1 gives 6,000, and 2 or anything above gives 10,000, so an out-of-range
// setting still yields a valid length.
u64 reel_max_length_ms(u8 reel_duration_idx) {
  if (reel_duration_idx >= 2) return 10000;
  return reel_duration_idx == 1 ? 6000 : 4000;
}

// [SECTION] Photos -------------------------------------------------------------------

void post_photo(Feed& feed, const FeedSeams& env, u64 now_ms) {
  PostContext ctx = capture_context(env);
  // The id is taken before the capture because the picture's file name contains it, as in
  // snap_12.bmp for post 12.
  u64 id = take_post_id(feed, env);
  Post post;
  // A failure in the folders, the capture or the write only leaves media_files empty. The path is
  // recorded after a successful write, so the post goes ahead without naming a file that was not
  // written.
  if (ensure_feed_folders(feed, env)) {
    Opt<Vec<u8>> bytes = env.capture_scaled_bmp(env.context, PHOTO_MAX_WIDTH);
    if (bytes && !feed.media_folder.empty()) {
      String name = cat("snap_", u64_text(id), ".bmp");
      if (env.write_file_atomic(env.context, join_path(feed.media_folder, name),
                                bytes_text(*bytes)))
        post.media_files.push(cat("media/", name));
    }
  }
  post.id = id;
  post.profile = ctx.profile;
  post.kind = PostKind::Photo;
  post.caption = make_caption(feed.options.caption_style_idx, ctx.profile, PostKind::Photo, ctx.x,
                              ctx.y, ctx.hour, id);
  post.clock = ctx.clock;
  post.x = ctx.x;
  post.y = ctx.y;
  post.z = ctx.z;
  post.heading = ctx.heading;
  post.likes = likes_for(id, now_ms, PostKind::Photo);
  // Kept for the notice, since the post is moved into the feed on the next line.
  u32 likes = post.likes;
  add_post(feed, std::move(post));
  save_feed(feed, env);
  env.play_sound(env.context, true);
  env.show_notice(env.context, cat("Posted to ", profile_info(ctx.profile).handle,
                                   "'s Pictavo! (", count_text(likes, "like", "likes"), ")"));
  auto_send(feed, ctx.profile, id, now_ms);
}

// [SECTION] Reels ----------------------------------------------------------------------

void start_reel(Feed& feed, const FeedSeams& env, u64 now_ms) {
  PostContext ctx = capture_context(env);
  ReelRecording reel;
  reel.id = take_post_id(feed, env);
  reel.clock = ctx.clock;
  reel.hour = ctx.hour;
  reel.x = ctx.x;
  reel.y = ctx.y;
  reel.z = ctx.z;
  reel.heading = ctx.heading;
  reel.profile = ctx.profile;
  reel.start_ms = now_ms;
  reel.last_frame_ms = now_ms;
  reel.max_length_ms = reel_max_length_ms(feed.options.reel_duration_idx);
  save_reel_frame(feed, env, reel);
  feed.reel = std::move(reel);
  env.play_sound(env.context, true);
  env.show_timed(env.context,
                 cat("Pictavo REC 00:00 (max ", u64_text(feed.reel->max_length_ms / 1000), "s)"),
                 TIMED_TEXT_MS);
}

// The frame number is the count of frames saved so far, so Reel 7 starts with reel_7_00.bmp. A
// failed capture or write adds nothing to the list and the next attempt takes the same number,
// which leaves no gaps.
void save_reel_frame(Feed& feed, const FeedSeams& env, ReelRecording& reel) {
  if (!ensure_feed_folders(feed, env) || feed.media_folder.empty()) return;
  Opt<Vec<u8>> bytes = env.capture_scaled_bmp(env.context, REEL_FRAME_MAX_WIDTH);
  if (!bytes) return;
  String name = cat("reel_", u64_text(reel.id), "_");
  append_u64_padded(name, reel.frames.size(), 2);
  name.append(".bmp");
  if (env.write_file_atomic(env.context, join_path(feed.media_folder, name), bytes_text(*bytes)))
    reel.frames.push(cat("media/", name));
}

void reel_step(Feed& feed, const FeedSeams& env, u64 now_ms) {
  if (!feed.reel) return;
  ReelRecording& reel = *feed.reel;
  // A clock that went backwards counts as no time passed; the unsigned subtraction would otherwise
  // wrap to a huge value and end the Reel at once.
  u64 elapsed = now_ms >= reel.start_ms ? now_ms - reel.start_ms : 0;
  if (elapsed >= reel.max_length_ms) {
    // post_reel empties feed.reel, which leaves the reference above dangling, so nothing may use
    // it after this call.
    post_reel(feed, env, now_ms);
    return;
  }
  u64 since = now_ms >= reel.last_frame_ms ? now_ms - reel.last_frame_ms : 0;
  // Frames are at least 400 ms apart. With runs exactly 200 ms apart, a 4,000 ms Reel saves frames
  // at 0, 400 and so on up to 3,600, ten in all, and is posted at 4,000.
  if (since <= 399) return;
  // Set before the attempt, so a failed frame also waits its full turn. Using now_ms means a late
  // run is not followed by a burst of catch-up frames.
  reel.last_frame_ms = now_ms;
  save_reel_frame(feed, env, reel);
  String seconds;
  // elapsed is below 10,000 here, so the seconds run from 0 to 9 and the fixed "00:" for minutes
  // holds.
  two_digits(seconds, elapsed / 1000);
  env.show_timed(env.context,
                 cat("Pictavo REC 00:", seconds, " (", count_text(reel.frames.size(), "frame", "frames"), ")"),
                 TIMED_TEXT_MS);
}

// Does nothing without a recording, which lets feed_on_unload call it unconditionally.
void post_reel(Feed& feed, const FeedSeams& env, u64 now_ms) {
  if (!feed.reel) return;
  // The recording is moved out and cleared first, so feed.reel is already empty while the steps
  // below run and the same Reel cannot be posted twice.
  ReelRecording reel = std::move(*feed.reel);
  feed.reel.reset();
  env.clear_notice(env.context);
  Post post;
  post.id = reel.id;
  post.profile = reel.profile;
  post.kind = PostKind::Reel;
  post.caption = make_caption(feed.options.caption_style_idx, reel.profile, PostKind::Reel, reel.x,
                              reel.y, reel.hour, reel.id);
  post.clock = reel.clock;
  post.x = reel.x;
  post.y = reel.y;
  post.z = reel.z;
  post.heading = reel.heading;
  post.likes = likes_for(reel.id, now_ms, PostKind::Reel);
  // Counted before the list is moved into the post, as the notice still needs the number.
  u64 frames = reel.frames.size();
  post.media_files = std::move(reel.frames);
  u32 likes = post.likes;
  add_post(feed, std::move(post));
  save_feed(feed, env);
  env.play_sound(env.context, true);
  env.show_notice(env.context, cat("Posted Reel (", u64_text(frames), "f) to ",
                                   profile_info(reel.profile).handle, "'s Pictavo! (",
                                   count_text(likes, "like", "likes"), ")"));
  auto_send(feed, reel.profile, reel.id, now_ms);
}

// [SECTION] Deleting --------------------------------------------------------------------

bool media_path_is_deletable(Str path) {
  if (!path.starts_with("media/")) return false;
  // Drops the six characters of "media/".
  Str name = path.slice(6);
  if (name.empty()) return false;
  for (char c : name)
    if (u8(c) < 0x20 || c == ':') return false;  // streams, drives, hidden truncation
  // Every component, split at either separator, must be a plain name.
  usize start = 0;
  // Runs one step past the end so that the last component is checked too; the size test comes
  // first and keeps name[i] in range. "media/a/../b" fails at "..", and "media//b" at the empty
  // part.
  for (usize i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    Str part = name.slice(start, i - start);
    if (part.empty() || part == ".." || part == ".") return false;
    start = i + 1;
  }
  return true;
}

// For "media/snap_12.bmp" the result ends in mods\zelkor-pictavo\media\snap_12.bmp under the game
// folder.
Opt<String> media_file_path(const Feed& feed, Str file) {
  // feed.json comes from outside: a path that would leave the media folder
  // names no file.
  if (!feed.game_folder || !media_path_is_deletable(file)) return none;
  String relative;
  for (char c : file) relative.push(c == '/' ? '\\' : c);
  return join_path(join_path(*feed.game_folder, "mods\\zelkor-pictavo"), relative);
}

void delete_post(Feed& feed, const FeedSeams& env, u64 id) {
  usize index = feed.posts.size();
  for (usize i = 0; i < feed.posts.size(); ++i) {
    if (feed.posts[i].id == id) {
      index = i;
      break;
    }
  }
  if (index == feed.posts.size()) return;
  // Moved out before the removal because its file list is still needed for the deletions below.
  Post post = std::move(feed.posts[index]);
  feed.posts.remove_at(index);
  ++feed.revision;
  // Reactions still waiting for this post go with it, so none falls due for an id that is no
  // longer in the feed.
  feed.pending.remove_if([&](const PendingReaction& p) { return p.post_id == id; });
  // A path that would leave the media folder is not deleted (the post still goes).
  for (const String& file : post.media_files) {
    Opt<String> path = media_file_path(feed, file);
    if (path) env.delete_file(env.context, *path);
  }
  save_feed(feed, env);
  env.play_sound(env.context, true);
  env.show_notice(env.context, cat("Deleted Pictavo #", u64_text(id), "."));
}

// [SECTION] Entry points for the mod ------------------------------------------------------

void feed_start(Feed& feed, const FeedSeams& env) {
  load_feed(feed, env);
  if (feed.options.save_gallery_html) save_feed(feed, env);
}

void feed_snap_photo(Feed& feed, const FeedSeams& env, bool pictavo_on, u64 now_ms) {
  if (pictavo_on) post_photo(feed, env, now_ms);
}

void feed_toggle_reel(Feed& feed, const FeedSeams& env, bool pictavo_on, u64 now_ms) {
  // While the feature is off a running Reel can be neither stopped nor stepped, but its time still
  // counts from start_ms. The first task run after it is back on posts the Reel if its length has
  // passed.
  if (!pictavo_on) return;
  if (feed.reel) post_reel(feed, env, now_ms);
  else start_reel(feed, env, now_ms);
}

void feed_task_run(Feed& feed, const FeedSeams& env, bool pictavo_on, u64 now_ms) {
  if (!pictavo_on) return;
  // The Reel step comes first, so a Reel that ends in this run is in the feed before the reactions
  // are handled.
  reel_step(feed, env, now_ms);
  deliver_reactions(feed, env, now_ms);
}

void feed_on_unload(Feed& feed, const FeedSeams& env, u64 now_ms) {
  post_reel(feed, env, now_ms);
  env.clear_notice(env.context);
  // Saves even when no Reel was recording and post_reel therefore returned without saving.
  save_feed(feed, env);
}

}  // namespace zelkor
