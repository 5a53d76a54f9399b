#include "zelkor-rt/sys/host.h"

#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/per_load.h"

namespace zelkor {

namespace {

ZK_PER_LOAD LinkRecord* g_link;  // stored by the entry point that runs the start-up

// Asked on every allocation and free: the eight bytes as one word.
bool magic_ok(const LinkRecord* link) {
  u64 have, want;
  __builtin_memcpy(&have, link->magic, sizeof have);
  __builtin_memcpy(&want, LINK_MAGIC, sizeof want);
  return have == want;
}

// [SECTION] The base layer's hooks
// Each call checks the link again and reads the host's cell again.

void* alloc_from_host(usize size) {
  LinkRecord* link = host_link();
  if (!link) fatal("memory asked for before the host link is present");
  return (*link->alloc)(size);
}

void* realloc_from_host(void* block, usize size) {
  LinkRecord* link = host_link();
  if (!link) fatal("memory asked for before the host link is present");
  return (*link->realloc)(block, size);
}

void free_to_host(void* block) {
  if (LinkRecord* link = host_link()) (*link->free)(block);
}

void report_to_debugger(const char* line, usize) { host_debug_out(line); }

}  // namespace

LinkRecord* host_link() {
  LinkRecord* link = __atomic_load_n(&g_link, __ATOMIC_ACQUIRE);
  if (link == nullptr || !magic_ok(link) || link->host_ready == 0) return nullptr;
  return link;
}

bool host_link_present() { return host_link() != nullptr; }

void host_store_link(LinkRecord* link) {
  set_allocator_hooks({alloc_from_host, realloc_from_host, free_to_host});
  set_fatal_hooks({report_to_debugger, host_abort});
  __atomic_store_n(&g_link, link, __ATOMIC_RELEASE);
}

u32 host_thread_id() {
  LinkRecord* link = host_link();
  return link ? (*link->get_current_thread_id)() : 0;
}

void host_sleep1() {
  if (LinkRecord* link = host_link()) (*link->sleep)(1);
}

void host_debug_out(const char* text) {
  if (LinkRecord* link = host_link()) (*link->output_debug_string_a)(text);
}

void host_abort() {
  if (LinkRecord* link = host_link()) (*link->abort)();
  // The host's abort must not return; if it does (or there is no host),
  // stop here rather than run on with a broken invariant.
  __builtin_trap();
}

void host_lock(HostLock& lock) {
  if (LinkRecord* link = host_link()) (*link->lock)(&lock.word);
}

void host_unlock(HostLock& lock) {
  if (LinkRecord* link = host_link()) (*link->unlock)(&lock.word);
}

u64 mul_div_u64(u64 a, u64 b, u64 d) {
  unsigned __int128 product = (unsigned __int128)a * b;
  u64 hi = u64(product >> 64);
  u64 lo = u64(product);
  if (hi >= d) return U64_MAX;  // quotient would not fit in 64 bits
  u64 quotient, remainder;
  // 128-by-64 division in one instruction; no runtime helper needed.
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(d));
  (void)remainder;
  return quotient;
}

u64 clock_us() {
  LinkRecord* link = host_link();
  if (!link) return 0;
  i64 frequency = 0, counter = 0;
  (*link->query_performance_frequency)(&frequency);
  if (frequency < 1) return 0;
  (*link->query_performance_counter)(&counter);
  if (counter < 0) counter = 0;
  return mul_div_u64(u64(counter), 1000000, u64(frequency));
}

u64 clock_ms() { return clock_us() / 1000; }

void* host_create_file_w(const u16* path, u32 access, u32 share, u32 disposition,
                         u32 attributes) {
  LinkRecord* link = host_link();
  if (!link) return nullptr;
  return (*link->create_file_w)(path, access, share, nullptr, disposition, attributes, nullptr);
}

bool host_read_file(void* file, void* buffer, u32 size, u32* read) {
  LinkRecord* link = host_link();
  *read = 0;
  return link && (*link->read_file)(file, buffer, size, read, nullptr) != 0;
}

bool host_write_file(void* file, const void* buffer, u32 size, u32* written) {
  LinkRecord* link = host_link();
  *written = 0;
  return link && (*link->write_file)(file, buffer, size, written, nullptr) != 0;
}

bool host_flush_file(void* file) {
  LinkRecord* link = host_link();
  return link && (*link->flush_file_buffers)(file) != 0;
}

bool host_close_handle(void* file) {
  LinkRecord* link = host_link();
  return link && (*link->close_handle)(file) != 0;
}

u32 host_module_file_name_w(u16* buffer, u32 size) {
  LinkRecord* link = host_link();
  return link ? (*link->get_module_file_name_w)(nullptr, buffer, size) : 0;
}

}  // namespace zelkor
