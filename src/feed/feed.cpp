/*
 * Holds the profile table and the operations on a Feed. add_post keeps posts in insertion order
 * and within MAX_POSTS; find_post and profile_stats scan them on each call, so there is no index
 * or cached total to keep in step.
 */
#include "src/feed/feed.h"

namespace zelkor {

namespace {
constexpr ProfileInfo PROFILES[PROFILE_COUNT] = {
    {"jason", "@jason_duval", "JD", "Jason Duval",
     "Vice City to the Keys. Fast cars, late nights, Lucia."},
    {"lucia", "@lucia_caminos", "LC", "Lucia Caminos",
     "Trust? Trust. Leonida born, Vice City made."},
    {"leonida", "@leonida_local", "LL", "Leonida",
     "Snapshots from across the State of Leonida."},
};
}  // namespace

const ProfileInfo& profile_info(Profile profile) {
  u32 index = u32(profile);
  ZK_CHECK(index < PROFILE_COUNT, "profile out of range");
  return PROFILES[index];
}

Str kind_slug(PostKind kind) { return kind == PostKind::Reel ? Str("reel") : Str("photo"); }
Str kind_word(PostKind kind) { return kind == PostKind::Reel ? Str("Reel") : Str("Photo"); }

void add_post(Feed& feed, Post post) {
  // The id is read before post is moved from. With next_id at 3, id 7 raises it to 8, while id 2
  // leaves it alone.
  if (post.id < MAX_POST_ID && post.id + 1 > feed.next_id) feed.next_id = post.id + 1;
  feed.posts.push(std::move(post));
  ++feed.revision;
  if (feed.posts.size() > MAX_POSTS) feed.posts.remove_front(feed.posts.size() - MAX_POSTS);
}

// The pointer refers into feed.posts: do not keep it across add_post, which can move or drop
// elements.
Post* find_post(Feed& feed, u64 id) {
  for (Post& post : feed.posts)
    if (post.id == id) return &post;
  return nullptr;
}

const Post* find_post(const Feed& feed, u64 id) {
  for (const Post& post : feed.posts)
    if (post.id == id) return &post;
  return nullptr;
}

ProfileStats profile_stats(const Feed& feed, Profile profile) {
  ProfileStats stats;
  for (const Post& post : feed.posts) {
    if (post.profile != profile) continue;
    if (post.kind == PostKind::Photo) ++stats.photos;
    else ++stats.reels;
    stats.reactions += u32(post.reactions.size());
    // Stops at U32_MAX instead of wrapping.
    stats.likes = add_saturating(stats.likes, post.likes);
  }
  return stats;
}

}  // namespace zelkor
