// Posting photos and Reels to the profile being played, the feed's periodic
// task and deleting posts with their pictures. The functions the mod's actions,
// menu, start and stop call are at the end.
#pragma once

#include "src/feed/feed.h"
#include "src/feed/feed_seams.h"

namespace zelkor {

// JASON_MODEL and LUCIA_MODEL, the player's models, are the engine's
// (zelkor-rt/engine/player.h).
constexpr u32 PHOTO_MAX_WIDTH = 1280;
constexpr u32 REEL_FRAME_MAX_WIDTH = 640;
constexpr u64 FEED_TASK_PERIOD_MS = 200;
constexpr u32 TIMED_TEXT_MS = 1200;

struct PostContext {
  Profile profile = Profile::Leonida;
  f32 x = 0, y = 0, z = 0;
  f32 heading = 0;  // radians in (-pi, pi]
  String clock;     // "HH:MM"
  u32 hour = 0;
};

Profile active_profile(const FeedSeams& env);
PostContext capture_context(const FeedSeams& env);

// The heading the player faces: atan2(-fx, fy) brought into (-pi, pi].
f32 heading_from_facing(f32 facing_x, f32 facing_y);

u64 reel_max_length_ms(u8 reel_duration_idx);  // 4,000, 6,000 or 10,000

void post_photo(Feed& feed, const FeedSeams& env, u64 now_ms);
void start_reel(Feed& feed, const FeedSeams& env, u64 now_ms);
void save_reel_frame(Feed& feed, const FeedSeams& env, ReelRecording& reel);
void reel_step(Feed& feed, const FeedSeams& env, u64 now_ms);
void post_reel(Feed& feed, const FeedSeams& env, u64 now_ms);
void delete_post(Feed& feed, const FeedSeams& env, u64 id);

// A media path from feed.json that may be deleted: "media/" then a name that
// stays inside the media folder (no "..", drive, absolute path or stream).
bool media_path_is_deletable(Str path);
// The file of such a media path in the feed folder ("/" read as "\\"); none
// without a game folder or for a path that is not deletable.
Opt<String> media_file_path(const Feed& feed, Str file);

// ---- What the mod's start-up, actions, menu and stop call -------------------
// The caller has set feed.game_folder and feed.options (from the store).
// Loads feed.json and refreshes the files when the gallery option is on.
void feed_start(Feed& feed, const FeedSeams& env);
// snap_photo / record_reel actions, only when the Pictavo feature is on.
void feed_snap_photo(Feed& feed, const FeedSeams& env, bool pictavo_on, u64 now_ms);
void feed_toggle_reel(Feed& feed, const FeedSeams& env, bool pictavo_on, u64 now_ms);
// The feed task, every 200 ms: the Reel step, then due reactions.
void feed_task_run(Feed& feed, const FeedSeams& env, bool pictavo_on, u64 now_ms);
// Unload: post a Reel still recording, clear the notice, save the feed.
void feed_on_unload(Feed& feed, const FeedSeams& env, u64 now_ms);

}  // namespace zelkor
