// feed.json: the fixed layout the feed is written in, and the small reader
// that takes it back (with a few tolerances for hand-edited files).
#pragma once

#include "src/feed/feed.h"

namespace zelkor {

// The text as a JSON string literal, quotes included.
void append_json_string(String& out, Str text);
String json_string(Str text);

// The whole file: posts oldest first, lines ended by a line feed.
String feed_json_text(const Feed& feed);

// What a readable file holds. next_id already accounts for the posts' ids
// up to MAX_POST_ID; posts past it keep their ids here (load_feed renumbers
// them).
struct FeedFile {
  Vec<Post> posts;
  u64 next_id = 1;
};

// Absent when the text is not a feed the reader accepts; nothing is partial.
Opt<FeedFile> parse_feed_json(Str text);

// Nesting the reader follows before it gives up on a file (hostile files must
// not exhaust the stack).
constexpr u32 FEED_JSON_MAX_DEPTH = 64;

// Posts one "posts" array may hold. The feed keeps 120 after each addition;
// a file of thousands is not one of ours, and as every "{}," of it is written
// back as a whole post block and a card of the page, 4 MiB of them would make
// each save hundreds of megabytes (and a feed.json no start can read).
constexpr usize FEED_JSON_MAX_POSTS = 4096;

}  // namespace zelkor
