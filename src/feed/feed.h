// The Pictavo feed: profiles, posts, reactions and the feed held in the mod's
// state. Everything here runs on the game thread, one callback at a time.
//
// [SECTION] Profiles and kinds
// [SECTION] Posts
// [SECTION] Feed
// [SECTION] Operations
#pragma once

#include "src/feed/feed_options.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// [SECTION] Profiles and kinds -------------------------------------------------
enum class Profile : u8 { Jason = 0, Lucia = 1, Leonida = 2 };
constexpr u32 PROFILE_COUNT = 3;

struct ProfileInfo {
  const char* slug;      // written to feed.json and the gallery page
  const char* handle;    // what players see
  const char* initials;  // the gallery's avatar
  const char* name;      // the gallery banner's name line
  const char* bio;
};
const ProfileInfo& profile_info(Profile profile);

enum class PostKind : u8 { Photo = 0, Reel = 1 };
Str kind_slug(PostKind kind);  // "photo", "reel"
Str kind_word(PostKind kind);  // "Photo", "Reel"

// [SECTION] Posts --------------------------------------------------------------
struct Reaction {
  String contact;  // a contact's name ("Lucia", "Cal Hampton")
  String emoji;    // "<3" for every reaction the mod creates
  bool operator==(const Reaction& other) const {
    return contact == other.contact && emoji == other.emoji;
  }
};

struct Post {
  u64 id = 0;
  Profile profile = Profile::Leonida;
  PostKind kind = PostKind::Photo;
  Vec<String> media_files;  // "media/{name}" relative to the feed folder
  String caption;
  String clock = String("12:00");  // game time "HH:MM"
  f32 x = 0, y = 0, z = 0;         // world position when taken
  f32 heading = 0;                 // radians in (-pi, pi]
  u32 likes = 0;                   // saturates, never wraps
  Vec<Reaction> reactions;         // in arrival order
};

// A reaction promised by a send, delivered by the feed task when due.
struct PendingReaction {
  String contact;
  u64 post_id = 0;
  u64 due_ms = 0;
};

// A Reel being recorded (at most one; never saved).
struct ReelRecording {
  Vec<String> frames;  // "media/" paths saved so far
  String clock;
  u32 hour = 0;
  f32 x = 0, y = 0, z = 0, heading = 0;
  Profile profile = Profile::Leonida;
  u64 id = 0;             // reserved when recording started
  u64 start_ms = 0;
  u64 last_frame_ms = 0;  // last frame attempt
  u64 max_length_ms = 4000;
};

// [SECTION] Feed -----------------------------------------------------------------
constexpr usize MAX_POSTS = 120;
// The gallery page's script reads ids as doubles, exact up to 2^53 - 1; ids
// and next_id stay within it.
constexpr u64 MAX_POST_ID = (u64(1) << 53) - 1;

struct Feed {
  Vec<Post> posts;  // oldest first
  u64 next_id = 1;
  Vec<PendingReaction> pending;
  Opt<ReelRecording> reel;
  u64 revision = 0;  // counts the changes of posts and reactions, sent or due (pages watch it)
  FeedOptions options;  // src/feed/feed_options.h

  // Set by the mod's start-up; none means no folders: posts stay in memory.
  Opt<String> game_folder;
  String feed_folder;   // filled by ensure_feed_folders
  String media_folder;  // filled by ensure_feed_folders

  // feed.json existed at load but could not be read: it is kept aside
  // (feed.unreadable.json) before the first save replaces it.
  bool keep_unreadable = false;
  bool keep_failure_logged = false;  // "could not be kept aside" is said once
  bool too_large_logged = false;     // "too large for feed.json" is said once until it fits

  // Menu state of the mod's pages.
  Opt<u64> selected_post;
  Profile profile_shown = Profile::Jason;
  Vec<u64> profile_page_posts;
};

// [SECTION] Operations -------------------------------------------------------------
// Appends, raises next_id past the post's id (an id of MAX_POST_ID or more
// has no next one: next_id stays) and drops the oldest posts beyond
// MAX_POSTS (their media files stay on disk).
void add_post(Feed& feed, Post post);
Post* find_post(Feed& feed, u64 id);
const Post* find_post(const Feed& feed, u64 id);

struct ProfileStats {
  u32 photos = 0;
  u32 reels = 0;
  u32 reactions = 0;
  u32 likes = 0;  // saturating sum
};
ProfileStats profile_stats(const Feed& feed, Profile profile);

// Saturating additions for counters that must never wrap.
inline u32 add_saturating(u32 a, u32 b) { return a > U32_MAX - b ? U32_MAX : a + b; }

}  // namespace zelkor
