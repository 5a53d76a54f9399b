// Memory and fatal errors. All memory comes from the host's allocator; running
// out of it, or breaking an internal rule, is fatal: one "FATAL:" line is
// logged and the host's abort is called (see log.cpp and sys/host.cpp).
#pragma once

#include <new>  // placement new only; no runtime symbol

#include "zelkor-rt/base/types.h"

namespace zelkor {

void* mem_alloc(usize size);               // never null
void* mem_realloc(void* block, usize size);  // never null for size > 0
void mem_free(void* block);                // null is ignored

#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define ZK_COLUMN() __builtin_COLUMN()
#endif
#endif
#ifndef ZK_COLUMN
#define ZK_COLUMN() 1  // GCC 12 has no column builtin; clang does
#endif

// Logs "FATAL: panicked at {file}:{line}:{column}:\n{message}" and aborts.
[[noreturn]] void fatal(const char* message, const char* file = __builtin_FILE(),
                        u32 line = __builtin_LINE(), u32 column = ZK_COLUMN());

// Byte helpers the compiler cannot turn into calls of themselves.
void mem_copy(void* dst, const void* src, usize n);
void mem_move(void* dst, const void* src, usize n);
void mem_set(void* dst, u8 value, usize n);
bool mem_equal(const void* a, const void* b, usize n);

template <typename T, typename... Args>
T* alloc_object(Args&&... args) {
  return new (mem_alloc(sizeof(T))) T(static_cast<Args&&>(args)...);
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
