#include "src/feed/feed_files.h"

#include "src/feed/feed_json.h"
#include "src/feed/gallery_page.h"
#include "src/mod_log.h"
#include "src/screenshot/paths.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/utf.h"

#include <algorithm>  // std::sort, header-only

namespace zelkor {

namespace {

Str bytes_text(const Vec<u8>& bytes) {
  return Str(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Fills the folder paths without creating anything; false without a game folder.
bool compute_feed_folders(Feed& feed) {
  if (!feed.game_folder) {
    feed.feed_folder.clear();
    feed.media_folder.clear();
    return false;
  }
  feed.feed_folder = join_path(*feed.game_folder, "mods\\zelkor-pictavo");
  feed.media_folder = join_path(*feed.game_folder, "mods\\zelkor-pictavo\\media");
  return true;
}

// Copies the unreadable feed.json to the first free "feed.unreadable.json",
// "feed.unreadable-2.json", ... True when there is nothing left to protect.
bool keep_unreadable_file(Feed& feed, const FeedSeams& env, Str feed_file) {
  Opt<Vec<u8>> bytes = env.read_file(env.context, feed_file, KEPT_COPY_LIMIT);
  // Gone: nothing to keep; locked: wait.
  if (!bytes) return !env.path_exists(env.context, feed_file);
  if (bytes->empty()) return true;
  if (bytes->size() >= KEPT_COPY_LIMIT) return false;  // could not copy it whole
  for (u32 n = 1; n <= 999; ++n) {
    String name("feed.unreadable");
    if (n > 1) {
      name.push('-');
      append_u64(name, n);
    }
    name.append(".json");
    String kept = join_path(feed.feed_folder, name);
    if (env.path_exists(env.context, kept)) continue;
    if (!env.write_file_atomic(env.context, kept, bytes_text(*bytes))) return false;
    env.log(env.context,
            MOD_LOG.text("feed.json could not be read; kept it as ", kept, " before saving the feed"));
    return true;
  }
  return false;
}

// Whether a post with this id left pictures in the media folder (a Reel's
// frames are numbered from 00 without gaps).
bool pictures_on_disk(const Feed& feed, const FeedSeams& env, u64 id) {
  if (feed.media_folder.empty()) return false;
  String photo = cat("snap_", u64_text(id), ".bmp");
  String frame = cat("reel_", u64_text(id), "_00.bmp");
  return env.path_exists(env.context, join_path(feed.media_folder, photo)) ||
         env.path_exists(env.context, join_path(feed.media_folder, frame));
}

// Whether a new post may not take `id`: a post or the Reel being recorded
// holds it, or pictures under it are on disk.
bool id_taken(const Feed& feed, const FeedSeams& env, u64 id) {
  if (find_post(feed, id) != nullptr) return true;
  if (feed.reel && feed.reel->id == id) return true;
  return pictures_on_disk(feed, env, id);
}

// The hotkeys work before the start, which reads the file: what was posted
// (or begun) until then follows the file's posts under ids past theirs, so no
// two posts share an id and a Reel's frames never take the names of a loaded
// post's pictures. Made without folders, none of it has a picture yet.
void keep_posts_made_before_load(Feed& feed, const FeedSeams& env, Vec<Post>& earlier) {
  Vec<u64> old_ids;
  for (Post& post : earlier) {
    old_ids.push(post.id);
    post.id = take_post_id(feed, env);
  }
  // Pending reactions follow their posts (looked up by the old ids, as a new
  // id may equal the old id of a later post).
  for (PendingReaction& pending : feed.pending)
    for (usize i = 0; i < old_ids.size(); ++i)
      if (pending.post_id == old_ids[i]) {
        pending.post_id = earlier[i].id;
        break;
      }
  for (Post& post : earlier) feed.posts.push(std::move(post));
  if (feed.reel) feed.reel->id = take_post_id(feed, env);
}

// The rest of the code takes ids as unique (a delete chosen on a post removes
// the post of that id and its pictures): a later post repeating an id, and a
// post whose id is past MAX_POST_ID, gets a fresh one, past every id of the
// file.
void give_repeated_ids_fresh_ones(Feed& feed, const FeedSeams& env) {
  struct Place {
    u64 id;
    usize index;
    bool operator<(const Place& other) const {
      return id != other.id ? id < other.id : index < other.index;
    }
  };
  Vec<Place> places;
  places.reserve(feed.posts.size());
  for (usize i = 0; i < feed.posts.size(); ++i) places.push(Place{feed.posts[i].id, i});
  std::sort(places.begin(), places.end());
  Vec<bool> repeats;
  repeats.resize(feed.posts.size(), false);
  bool any = false;
  for (usize k = 0; k < places.size(); ++k) {
    // Past MAX_POST_ID an id is as good as a repeated one: the page would
    // read it as another post's.
    bool out_of_range = places[k].id > MAX_POST_ID;
    if (!out_of_range && (k == 0 || places[k].id != places[k - 1].id)) continue;
    repeats[places[k].index] = true;
    any = true;
  }
  if (!any) return;
  for (usize i = 0; i < feed.posts.size(); ++i)
    if (repeats[i]) feed.posts[i].id = take_post_id(feed, env);
}

}  // namespace

bool feed_text_fits_reader(Str text, usize posts) {
  return text.size() <= FEED_FILE_LIMIT && posts <= FEED_JSON_MAX_POSTS;
}

u64 take_post_id(Feed& feed, const FeedSeams& env) {
  auto after = [](u64 id) { return id >= MAX_POST_ID ? u64(1) : id + 1; };
  u64 id = feed.next_id == 0 || feed.next_id > MAX_POST_ID ? 1 : feed.next_id;
  // Each id passed is held or has pictures; there are far fewer of those
  // than ids, so this ends long before the bound.
  for (u64 tries = 0; tries < MAX_POST_ID && id_taken(feed, env, id); ++tries) id = after(id);
  feed.next_id = after(id);
  return id;
}

bool ensure_feed_folders(Feed& feed, const FeedSeams& env) {
  if (!compute_feed_folders(feed)) return false;
  return env.create_folders(env.context, feed.feed_folder) &&
         env.create_folders(env.context, feed.media_folder);
}

bool feed_text_complete(Str text) { return utf8_valid(text) && parse_feed_json(text).has(); }

void load_feed(Feed& feed, const FeedSeams& env) {
  if (!compute_feed_folders(feed)) return;
  String path = join_path(feed.feed_folder, "feed.json");
  Opt<Vec<u8>> bytes = env.read_file(env.context, path, FEED_FILE_LIMIT);
  Opt<FeedFile> file;
  if (bytes && utf8_valid(bytes_text(*bytes))) file = parse_feed_json(bytes_text(*bytes));
  if (!file) {
    // There but not to be opened (another program holds it), or not a feed:
    // not overwritten until it can be kept aside.
    feed.keep_unreadable = bytes ? !bytes->empty() : env.path_exists(env.context, path);
    // A save that could neither finish nor undo itself left the feed whole
    // beside it. It takes the place of a missing or empty file; anything
    // else is kept aside first, by the next save.
    Opt<Vec<u8>> kept = env.restore_from_temporary(env.context, path, FEED_FILE_LIMIT,
                                                   feed_text_complete, !feed.keep_unreadable);
    if (kept) file = parse_feed_json(bytes_text(*kept));
    if (!file) return;
  }
  Vec<Post> earlier = std::move(feed.posts);
  feed.posts = std::move(file->posts);
  feed.next_id = file->next_id;
  give_repeated_ids_fresh_ones(feed, env);
  keep_posts_made_before_load(feed, env, earlier);
}

void save_feed(Feed& feed, const FeedSeams& env) {
  if (!ensure_feed_folders(feed, env)) return;
  String path = join_path(feed.feed_folder, "feed.json");
  bool may_write = true;
  if (feed.keep_unreadable) {
    if (keep_unreadable_file(feed, env, path)) {
      feed.keep_unreadable = false;
    } else {
      may_write = false;
      // Every post and reaction saves: one line says it, not one per save.
      if (!feed.keep_failure_logged)
        env.log(env.context, MOD_LOG.text("feed.json could not be read and could not be kept "
                                          "aside; it is left unchanged"));
      feed.keep_failure_logged = true;
    }
  }
  if (may_write) {
    String text = feed_json_text(feed);
    if (feed_text_fits_reader(text, feed.posts.size())) {
      env.write_file_atomic(env.context, path, text);
      feed.too_large_logged = false;
    } else if (!feed.too_large_logged) {
      feed.too_large_logged = true;
      env.log(env.context, MOD_LOG.text("the feed is too large for feed.json (",
                                        u64_text(text.size()), " bytes, ",
                                        u64_text(feed.posts.size()),
                                        " posts); the file is left as it is until a save fits"));
    }
  }
  if (feed.options.save_gallery_html) write_gallery(feed, env);
}

void write_gallery(Feed& feed, const FeedSeams& env) {
  if (feed.feed_folder.empty()) return;
  env.write_file_atomic(env.context, join_path(feed.feed_folder, "gallery.html"),
                        gallery_html(feed));
}

}  // namespace zelkor
