// A movie store for native tests: every step answers as the test sets it,
// and what the code under test asked for is recorded (names, scene ids,
// viewport sizes, root calls with their typed arguments). The fake is the
// store's seams with itself as the context, so it goes wherever a
// MovieStoreSeams does; a copy of those seams still reaches this fake, and
// assigning another fake takes over its answers and records only.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "zelkor-rt/ui/movie_store.h"

namespace zk_test {

using zelkor::u32;
using zelkor::u64;

struct FakeMovieArg {
  u32 kind;
  u64 bits;
  std::string text;  // strings
  bool operator==(const FakeMovieArg& o) const { return kind == o.kind && bits == o.bits && text == o.text; }
};

struct FakeMovieCall {
  u64 instance;
  std::string path;
  std::vector<FakeMovieArg> args;
  // zelkor_set('Title', null, '0/0', '', -1, ...): the harness's notation.
  std::string text() const;
};

struct FakeMovieStoreState {
  // What each step answers.
  bool found = true, ui = true, slots = true, loader = true, load_ok = true, slot_ok = true,
       instance_ok = true, ready = true;
  u32 scene_result = zelkor::game::MOVIE_SCENE_CREATED;
  u32 attach_result = zelkor::game::MOVIE_ATTACHED;
  u32 call_result = zelkor::game::MOVIE_CALL_DONE;
  std::vector<zelkor::game::MovieViewObject> views{{1920, 1080}};
  std::vector<bool> view_readable;  // per view; missing entries are readable
  u32 reported_view_count = ~0u;    // ~0: the size of views
  std::set<u32> taken;              // scene ids that exist already

  // Records.
  std::vector<u32> scene_queries;
  std::vector<std::string> loaded_names;
  std::vector<size_t> loaded_sizes;
  std::vector<u32> created_scenes;
  std::vector<std::pair<u32, u32>> viewports;
  std::vector<FakeMovieCall> calls;
  std::vector<u32> removed;
  int attaches = 0;
  int ready_queries = 0;
  int views_read = 0;
};

class FakeMovieStore final : public zelkor::MovieStoreSeams, public FakeMovieStoreState {
 public:
  FakeMovieStore();
  FakeMovieStore(const FakeMovieStore& other) : FakeMovieStore() { FakeMovieStoreState::operator=(other); }
  FakeMovieStore& operator=(const FakeMovieStore& other) {
    FakeMovieStoreState::operator=(other);
    return *this;
  }

  // The steps, as the seams call them.
  bool scene_taken(u32 id);
  u32 views_reported();
  zelkor::Opt<zelkor::game::MovieViewObject> view_at(u32 index);
  u64 load_movie_bytes(const char* name, zelkor::MovieBytes bytes);
  u64 new_instance(u64 movie, u32 width, u32 height);
  u32 new_scene(u32 scene_id, u64 instance);
  u32 call(u64 instance, const char* path, const zelkor::game::MovieValueRecord* args, u32 count);

  static constexpr u64 MOVIE = 0x5000;
  static constexpr u64 INSTANCE = 0x6000;
};

}  // namespace zk_test
