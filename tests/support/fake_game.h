// A native stand-in for the game's image: an image-sized, lazily committed
// mapping at game_base (written into the fake host's link record) in which
// tests place cells, structures and functions at profile offsets. Functions
// are reached through a small jump stub, so a test's own C++ function (in
// the Windows calling convention) answers the library's call.
#pragma once

#include <cstring>

#include "tools/harness/game_image.h"
#include "zelkor-rt/base/types.h"
#include "zelkor-rt/engine/game_profile.h"

namespace fake_game {

// The 48-byte record VirtualQueryEx fills, for the tests' own answers to it.
struct Region {
  zelkor::u64 base, allocation_base;
  zelkor::u32 allocation_protect;
  zelkor::u16 partition, pad;
  zelkor::u64 size;
  zelkor::u32 state, protect, type, pad2;
};
static_assert(sizeof(Region) == 48, "VirtualQueryEx's record is 48 bytes");

// GetCurrentProcess: the pseudo handle of the process itself.
inline void* ZK_WINAPI current_process() { return reinterpret_cast<void*>(~zelkor::u64(0)); }

class Image;

// VirtualQueryEx for tests of code that checks game memory before reading it:
// from the image's start up to the readable end (the whole image at first)
// one committed, read-write-execute region; every other address free.
// answer_memory_queries points the image's import cells at it and at
// current_process (after a fresh load, so the library looks the query up
// again).
void answer_memory_queries(Image& image);
// Addresses from `address` on are reported as not there.
void set_readable_end(zelkor::u64 address);
zelkor::u64 readable_end();

class Image {
 public:
  Image();   // maps the image and points game_base at it
  ~Image();  // game_base back to 0, image unmapped
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  zelkor::u8* base() const { return base_; }
  zelkor::u64 address(zelkor::u64 offset) const { return zelkor::u64(base_) + offset; }

  template <typename T>
  void put(zelkor::u64 offset, const T& value) {
    std::memcpy(base_ + offset, &value, sizeof(T));
  }
  template <typename T>
  T get(zelkor::u64 offset) const {
    T value;
    std::memcpy(&value, base_ + offset, sizeof(T));
    return value;
  }

  // A jump to `target` at the offset (mov rax, target; jmp rax).
  void place_function(zelkor::u64 offset, const void* target);
  // The same at a function's place, without its code bytes (the supported
  // build calls the notice functions unchecked).
  void place_function(const zelkor::game::GuardedFunction& function, const void* target) {
    place_function(function.offset, target);
  }
  // The guarded shape: the profile's eight code bytes, then the jump.
  void place_guarded(const zelkor::game::GuardedFunction& function, const void* target);
  // Points the built-in import cell of `function` at `target`.
  void place_import(const char* function, const void* target);
  // The memory query's import cells (VirtualQueryEx, GetCurrentProcess)
  // answer that the whole image is one committed region that may be read,
  // written and run; the library's memory checks pass inside it and fail
  // outside. The resolver's remembered query is forgotten first.
  void answer_memory_queries();

  // The image of one of the harness's game builds (tools/harness/game_image.h):
  // headers and import table, every function place, native handler, data
  // reference and the native registration where the build keeps them (the
  // functions jump to `target`), the memory query in the build's import
  // cells answering as answer_memory_queries does, and the link's timestamp
  // the build's. Starts a fresh load.
  void build(zk_harness::GameBuild build, const void* target);

 private:
  zelkor::u8* base_ = nullptr;
};

}  // namespace fake_game
