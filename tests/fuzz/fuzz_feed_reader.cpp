// Any bytes: a feed.json the reader accepts, written back and read again, is
// the same feed (positions as the writer rounds them), and writing that feed
// gives the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "src/gallery/feed_json.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/utf.h"

using namespace zelkor;

namespace {

u32 bits(f32 v) {
  u32 b;
  __builtin_memcpy(&b, &v, 4);
  return b;
}

// The value the writer's text stands for.
u32 as_written(f32 v, u32 decimals) {
  String text;
  append_fixed(text, v, decimals);
  Opt<f32> back = parse_f32(text);
  if (!back) abort();
  return bits(*back);
}

bool same_post(const Post& a, const Post& b) {
  return a.id == b.id && a.profile == b.profile && a.kind == b.kind &&
         a.media_files == b.media_files && a.caption == b.caption && a.clock == b.clock &&
         as_written(a.x, 2) == bits(b.x) && as_written(a.y, 2) == bits(b.y) &&
         as_written(a.z, 2) == bits(b.z) && as_written(a.heading, 1) == bits(b.heading) &&
         a.likes == b.likes && a.reactions == b.reactions;
}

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
  for (const Post& p : feed.posts) {
    if (p.id >= feed.next_id && feed.next_id != U64_MAX) abort();  // next_id is past every id
    for (const Reaction& r : p.reactions)
      if (r.contact.empty()) abort();
  }
  String text = feed_json_text(feed);
  if (!utf8_valid(text)) abort();
  Opt<FeedFile> second = parse_feed_json(text);
  if (!second) abort();
  if (second->next_id != first->next_id || second->posts.size() != first->posts.size()) abort();
  for (usize i = 0; i < first->posts.size(); ++i)
    if (!same_post(first->posts[i], second->posts[i])) abort();
  Feed again;
  again.posts = second->posts;
  again.next_id = second->next_id;
  if (feed_json_text(again) != text) abort();
  return 0;
}
