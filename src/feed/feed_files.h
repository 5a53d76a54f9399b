// The feed's folders and files: feed.json and gallery.html in the feed folder
// "mods\zelkor-pictavo" of the game folder, pictures in its "media" folder.
#pragma once

#include "src/feed/feed.h"
#include "src/feed/feed_seams.h"

namespace zelkor {

constexpr usize FEED_FILE_LIMIT = 4194304;  // feed.json is read up to 4 MiB
// An unreadable feed.json is copied aside whole; beyond this it is left alone.
constexpr usize KEPT_COPY_LIMIT = 64 * 1024 * 1024;

// Computes both folders from the game folder and creates them; false without
// a game folder or when either cannot be made.
bool ensure_feed_folders(Feed& feed, const FeedSeams& env);

// Replaces the feed's posts and next_id with those of feed.json when the
// whole file can be read (posts made before, at the main menu, follow under
// new ids); otherwise leaves the feed as it is. A feed.json that is missing,
// empty or unreadable gives way to a whole feed a failed save left in a
// temporary file beside it (restore_from_temporary). A file that exists but
// cannot be read is remembered so that the first save keeps it. Of posts
// sharing an id, the first keeps it and each later one gets a fresh id, as
// a new post would (its pictures keep their names); so does a post whose id
// is past MAX_POST_ID.
void load_feed(Feed& feed, const FeedSeams& env);

// The id of a new post: next_id (1 when it is 0), moved on past ids a post
// of the feed or the Reel being recorded holds and ids whose pictures are
// already in the media folder - left by a feed.json that is gone or was kept
// aside as unreadable, which still names them. Past MAX_POST_ID it goes on
// from 1; next_id follows and never passes MAX_POST_ID.
u64 take_post_id(Feed& feed, const FeedSeams& env);

// Writes feed.json and, when the option is on, gallery.html. Silent, but
// for one case: a feed whose text the reader would refuse (longer than
// FEED_FILE_LIMIT, or more posts than one file may hold) is not written -
// the file on disk stays, the posts stay in memory, one line is logged, and
// the next save that fits writes them.
void save_feed(Feed& feed, const FeedSeams& env);

// Whether `text` is a feed.json the reader takes, whole.
bool feed_text_complete(Str text);

// Whether the reader takes back a feed.json text of a feed of `posts` posts.
bool feed_text_fits_reader(Str text, usize posts);

// The page, to the feed folder's gallery.html (called by save_feed).
void write_gallery(Feed& feed, const FeedSeams& env);

}  // namespace zelkor
