// Any bytes: a feed.json the reader accepts, written back and read again, is
// the same feed (positions as the writer rounds them), and writing that feed
// gives the same text again - unless the saver would not write it at all.
// Loaded as the mod loads it, its posts have ids of their own, each within
// what the gallery page reads exactly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/feed/feed_files.h"
#include "src/feed/feed_json.h"
#include "tests/support/fake_feed_seams.h"
#include "tests/support/fake_host.h"
#include "tests/support/round_trips.h"
#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/utf.h"

using namespace zelkor;

namespace {

// A hostile file nesting 100,000 arrays (and as many objects) inside an
// unknown member: refused, and without running out of stack on the way.
void deep_files_are_refused() {
  for (char open : {'[', '{'}) {
    std::string text = "{\"posts\": [], \"x\": ";
    for (int i = 0; i < 100000; ++i) text += open == '[' ? "[" : "{\"a\": ";
    text += open == '[' ? "" : "1";
    text.append(100000, open == '[' ? ']' : '}');
    text += "}";
    if (parse_feed_json(Str(text.data(), text.size()))) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  deep_files_are_refused();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str input(reinterpret_cast<const char*>(data), size);
  if (!utf8_valid(input)) return 0;  // the loader never parses such bytes
  Opt<FeedFile> first = parse_feed_json(input);
  if (!first) return 0;
  Feed feed;
  feed.posts = first->posts;
  feed.next_id = first->next_id;
  // next_id stays within what the gallery page reads exactly, past every id
  // below that (an id past it is renumbered by the load).
  if (feed.next_id == 0 || feed.next_id > MAX_POST_ID) abort();
  for (const Post& p : feed.posts) {
    if (p.id >= feed.next_id && p.id < MAX_POST_ID) abort();
    for (const Reaction& r : p.reactions)
      if (r.contact.empty()) abort();
  }
  fake_feed::Env env;
  env.files["G\\mods\\zelkor-pictavo\\feed.json"] = std::string(input.data(), input.size());
  Feed loaded;
  loaded.game_folder = String("G");
  load_feed(loaded, env);
  if (loaded.posts.size() != first->posts.size()) abort();
  if (loaded.next_id == 0 || loaded.next_id > MAX_POST_ID) abort();
  for (usize i = 0; i < loaded.posts.size(); ++i) {
    if (loaded.posts[i].id > MAX_POST_ID) abort();
    for (usize j = 0; j < i; ++j)
      if (loaded.posts[j].id == loaded.posts[i].id) abort();
  }
  // What save_feed writes of it (if it writes it) reads back the same.
  std::string broken = round_trips::feed_text(feed);
  if (!broken.empty()) {
    std::fprintf(stderr, "feed round trip: %s\n", broken.c_str());
    abort();
  }
  return 0;
}
