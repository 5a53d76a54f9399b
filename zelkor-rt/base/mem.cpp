#include "zelkor-rt/base/mem.h"

#include "zelkor-rt/sys/host.h"

namespace zelkor {

void* mem_alloc(usize size) {
  LinkRecord* link = host_link();
  if (!link) fatal("memory asked for before the host link is present");
  void* block = (*link->alloc)(size ? size : 1);
  if (!block) fatal("out of memory");
  return block;
}

void* mem_realloc(void* block, usize size) {
  LinkRecord* link = host_link();
  if (!link) fatal("memory asked for before the host link is present");
  void* fresh = (*link->realloc)(block, size ? size : 1);
  if (!fresh) fatal("out of memory");
  return fresh;
}

void mem_free(void* block) {
  if (!block) return;
  if (LinkRecord* link = host_link()) (*link->free)(block);
}

// Plain byte loops; the DLL is built with -fno-tree-loop-distribute-patterns so
// they are not turned back into calls of memcpy and memset.
void mem_copy(void* dst, const void* src, usize n) {
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  while (n >= 8) {
    u64 v;
    __builtin_memcpy(&v, s, 8);
    __builtin_memcpy(d, &v, 8);
    d += 8, s += 8, n -= 8;
  }
  while (n--) *d++ = *s++;
}

void mem_move(void* dst, const void* src, usize n) {
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  if (d == s || n == 0) return;
  if (d < s || d >= s + n) {
    mem_copy(dst, src, n);
  } else {
    while (n--) d[n] = s[n];
  }
}

void mem_set(void* dst, u8 value, usize n) {
  u8* d = static_cast<u8*>(dst);
  while (n--) *d++ = value;
}

bool mem_equal(const void* a, const void* b, usize n) {
  const u8* x = static_cast<const u8*>(a);
  const u8* y = static_cast<const u8*>(b);
  for (usize i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

}  // namespace zelkor
