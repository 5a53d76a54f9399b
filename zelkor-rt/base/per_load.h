// The state of one load of the library. A mapped library starts with every
// static at zero; each static that belongs to the load (what was looked up,
// checked, stored, set or logged once, the seams and the memory it owns) is
// defined with ZK_PER_LOAD, which gathers them all in one section of the
// native test programs, so that a test starts a fresh load with one call:
// start_fresh_load_for_tests().
//
// A new static of this kind gets ZK_PER_LOAD and a meaning for zero. One that
// owns memory also names the function that gives it back, which a fresh load
// calls before the statics go back to zero (while the allocator still works):
//
//   ZK_PER_LOAD Table* g_table;
//   void release_table() { free_object(g_table); }
//   ZK_PER_LOAD_RELEASE(release_table);
//
// Seams of code that has no owning object are per-load too (PerLoadSeams):
// a fresh load gives them their defaults again. Not marked: the log's state
// (log.cpp), which a test program keeps, file and all, across its fresh loads.
#pragma once

#include "zelkor-rt/base/once.h"

namespace zelkor {
using PerLoadRelease = void (*)();
}  // namespace zelkor

#define ZK_PER_LOAD_JOIN2(a, b) a##b
#define ZK_PER_LOAD_JOIN(a, b) ZK_PER_LOAD_JOIN2(a, b)
#define ZK_PER_LOAD_RELEASE_NAME ZK_PER_LOAD_JOIN(zk_per_load_release_, __COUNTER__)

#if defined(_WIN32)
// A Windows load is fresh because the library is mapped again; nothing gathers
// the statics there.
#define ZK_PER_LOAD
#define ZK_PER_LOAD_RELEASE(function) \
  [[maybe_unused]] static const ::zelkor::PerLoadRelease ZK_PER_LOAD_RELEASE_NAME = function
#else
#define ZK_PER_LOAD __attribute__((section("zk_per_load")))
#define ZK_PER_LOAD_RELEASE(function)                       \
  [[gnu::section("zk_per_load_release"), gnu::used]] static \
      ::zelkor::PerLoadRelease ZK_PER_LOAD_RELEASE_NAME = function
#endif

namespace zelkor {

// The seams of code with no owning object: zero in a fresh load, and the
// defaults from the first use on. Define it ZK_PER_LOAD and reach it through
// an accessor that tests may assign fields through:
//
//   ZK_PER_LOAD PerLoadSeams<KeyboardSeams> g_seams;
//   KeyboardSeams& keyboard_seams() { return g_seams.get(default_keyboard_seams); }
template <typename Seams>
struct PerLoadSeams {
  Seams seams;
  u8 state;  // base/once.h

  Seams& get(Seams (*defaults)()) {
    build_once(state, [this, defaults] {
      seams = defaults();
      return true;
    });
    return seams;
  }
};

#if !defined(_WIN32)
// A fresh load for native test programs, as a new mapping of the library
// would have it: every ZK_PER_LOAD_RELEASE function runs, then every
// ZK_PER_LOAD static goes back to zero (the allocator and fatal hooks, the
// stored link and the seams with them).
void start_fresh_load_for_tests();
#endif

}  // namespace zelkor
