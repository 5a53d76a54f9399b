#include "zelkor-rt/base/mem.h"

#include "zelkor-rt/base/per_load.h"

namespace zelkor {

namespace {

// Set and read from any thread: each hook is one atomic pointer.
struct Hooks {
  AllocatorHooks allocator;
  FatalHooks fatal;
};
ZK_PER_LOAD Hooks g_hooks;

template <typename Fn>
void store(Fn& slot, Fn value) {
  __atomic_store_n(&slot, value, __ATOMIC_RELEASE);
}

template <typename Fn>
Fn load(Fn& slot) {
  return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}

void append_text(char* buffer, usize capacity, usize& n, const char* text) {
  while (*text && n + 1 < capacity) buffer[n++] = *text++;
}

void append_number(char* buffer, usize capacity, usize& n, u32 value) {
  char digits[10];
  usize k = 0;
  do {
    digits[k++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  while (k > 0 && n + 1 < capacity) buffer[n++] = digits[--k];
}

}  // namespace

// [SECTION] Hooks

void set_allocator_hooks(const AllocatorHooks& hooks) {
  store(g_hooks.allocator.alloc, hooks.alloc);
  store(g_hooks.allocator.realloc, hooks.realloc);
  store(g_hooks.allocator.free, hooks.free);
}

void set_fatal_hooks(const FatalHooks& hooks) {
  store(g_hooks.fatal.report, hooks.report);
  store(g_hooks.fatal.abort, hooks.abort);
}

// [SECTION] Memory

void* mem_alloc(usize size) {
  auto alloc = load(g_hooks.allocator.alloc);
  if (alloc == nullptr) fatal("memory asked for before the allocator is set");
  void* block = alloc(size ? size : 1);
  if (!block) fatal("out of memory");
  return block;
}

void* mem_realloc(void* block, usize size) {
  auto realloc = load(g_hooks.allocator.realloc);
  if (realloc == nullptr) fatal("memory asked for before the allocator is set");
  void* fresh = realloc(block, size ? size : 1);
  if (!fresh) fatal("out of memory");
  return fresh;
}

void mem_free(void* block) {
  if (!block) return;
  if (auto free = load(g_hooks.allocator.free)) free(block);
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
  // Eight bytes a step: whole files are compared (a settings file against
  // the text a load left on disk).
  for (; n >= 8; x += 8, y += 8, n -= 8) {
    u64 v, w;
    __builtin_memcpy(&v, x, 8);
    __builtin_memcpy(&w, y, 8);
    if (v != w) return false;
  }
  for (usize i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// [SECTION] Fatal errors

usize format_fatal_line(char (&buffer)[FATAL_LINE_CAPACITY], const char* file, u32 line,
                        u32 column, const char* message) {
  usize n = 0;
  append_text(buffer, sizeof buffer, n, "zelkor: FATAL: panicked at ");
  append_text(buffer, sizeof buffer, n, file ? file : "?");
  append_text(buffer, sizeof buffer, n, ":");
  append_number(buffer, sizeof buffer, n, line);
  append_text(buffer, sizeof buffer, n, ":");
  append_number(buffer, sizeof buffer, n, column);
  append_text(buffer, sizeof buffer, n, ":\n");
  append_text(buffer, sizeof buffer, n, message ? message : "");
  append_text(buffer, sizeof buffer, n, "\r\n");
  buffer[n] = '\0';
  return n;
}

void fatal(const char* message, const char* file, u32 line, u32 column) {
  char buffer[FATAL_LINE_CAPACITY];
  usize n = format_fatal_line(buffer, file, line, column, message);
  if (auto report = load(g_hooks.fatal.report)) report(buffer, n);
  if (auto abort = load(g_hooks.fatal.abort)) abort();
  // No abort, or one that returned: stop here rather than run on with a
  // broken invariant.
  __builtin_trap();
}

}  // namespace zelkor
