// Memory and fatal errors. The base layer knows no host: the memory it hands
// out and what a fatal error does come through hooks that the layer holding
// the host sets (sys/host.cpp, when the host's link record arrives). Running
// out of memory, or breaking an internal rule, is fatal: one "FATAL:" line is
// shown through the report hook and the abort hook ends the process.
//
// Index
//   [SECTION] Hooks
//   [SECTION] Memory
//   [SECTION] Fatal errors
//   [SECTION] Objects
#pragma once

#include <new>  // placement new only; no runtime symbol
#include <utility>

#include "zelkor-rt/base/types.h"

namespace zelkor {

// [SECTION] Hooks --------------------------------------------------------------
// Kept for the load of the library (base/per_load.h): a fresh load has none
// until they are set again. Without the allocator every request for memory is
// fatal; without the fatal hooks a fatal error traps on the spot.

struct AllocatorHooks {
  void* (*alloc)(usize size);                 // null when out of memory
  void* (*realloc)(void* block, usize size);  // null when out of memory
  void (*free)(void* block);
};
void set_allocator_hooks(const AllocatorHooks& hooks);

struct FatalHooks {
  // Shows the fatal line (`length` bytes, NUL-terminated) where someone can
  // read it.
  void (*report)(const char* line, usize length);
  // Ends the process; the base layer traps should it return.
  void (*abort)();
};
void set_fatal_hooks(const FatalHooks& hooks);

// [SECTION] Memory ---------------------------------------------------------------

// Blocks are aligned for any ordinary object.
constexpr usize MEM_ALIGNMENT = 16;

void* mem_alloc(usize size);               // never null
void* mem_realloc(void* block, usize size);  // never null for size > 0
void mem_free(void* block);                // null is ignored

// Byte helpers the compiler cannot turn into calls of themselves.
void mem_copy(void* dst, const void* src, usize n);
void mem_move(void* dst, const void* src, usize n);
void mem_set(void* dst, u8 value, usize n);
bool mem_equal(const void* a, const void* b, usize n);

// [SECTION] Fatal errors -------------------------------------------------------------

#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define ZK_COLUMN() __builtin_COLUMN()
#endif
#endif
#ifndef ZK_COLUMN
#define ZK_COLUMN() 1  // GCC 12 has no column builtin; clang does
#endif

// Reports "zelkor: FATAL: panicked at {file}:{line}:{column}:\n{message}\r\n"
// and aborts (see FatalHooks).
[[noreturn]] void fatal(const char* message, const char* file = __builtin_FILE(),
                        u32 line = __builtin_LINE(), u32 column = ZK_COLUMN());

// The fatal line, cut to 511 bytes, into `buffer` (NUL-terminated); returns
// its length. Does not allocate.
constexpr usize FATAL_LINE_CAPACITY = 512;
usize format_fatal_line(char (&buffer)[FATAL_LINE_CAPACITY], const char* file, u32 line,
                        u32 column, const char* message);

// [SECTION] Objects ----------------------------------------------------------------
// The one way to make and unmake a framework object on the heap.

template <typename T, typename... Args>
T* alloc_object(Args&&... args) {
  static_assert(alignof(T) <= MEM_ALIGNMENT, "an over-aligned object needs its own allocation");
  return new (mem_alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

template <typename T>
void free_object(T* object) {
  if (object) {
    object->~T();
    mem_free(object);
  }
}

}  // namespace zelkor

#define ZK_CHECK(cond, message)                \
  do {                                          \
    if (!(cond)) ::zelkor::fatal(message);      \
  } while (0)
