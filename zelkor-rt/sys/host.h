// The host seam: the link check, the host's function cells, the clock and the
// host's locks. Everything the library asks of the mod loader goes through
// here, so the rest of the code never touches the link record's layout.
#pragma once

#include "zelkor-rt/sys/link.h"

namespace zelkor {

// Link check: the link pointer has been stored, the magic still reads
// "ZLKRLNK1" and host_ready is non-zero. Null otherwise ("link absent").
LinkRecord* host_link();
bool host_link_present();
// Stored by the entry point that runs the start-up. From then on the base
// layer's memory comes from the host's allocator and its fatal errors reach
// the debugger and the host's abort (base/mem.h); the link check still runs at
// every call, so without a ready link they fail as before it was stored.
void host_store_link(LinkRecord* link);

u32 host_thread_id();
void host_sleep1();
void host_debug_out(const char* text);  // OutputDebugStringA
// The host's abort; traps when there is no link or the abort returns.
[[noreturn]] void host_abort();

// A host lock word: 8 bytes, zero-initialised, used with the host's lock and
// unlock (exclusive, not re-entrant).
struct HostLock {
  u64 word = 0;
};
void host_lock(HostLock& lock);
void host_unlock(HostLock& lock);

class HostLockGuard {
 public:
  explicit HostLockGuard(HostLock& lock) : lock_(lock) { host_lock(lock_); }
  ~HostLockGuard() { host_unlock(lock_); }
  HostLockGuard(const HostLockGuard&) = delete;
  HostLockGuard& operator=(const HostLockGuard&) = delete;

 private:
  HostLock& lock_;
};

// Clock: microseconds = counter * 1,000,000 / frequency in 128 bits; 0 when
// the frequency is below 1 or the link is absent. Milliseconds = us / 1000.
u64 clock_us();
u64 clock_ms();
// a * b / d without overflow of the product (d > 0); saturates at U64_MAX.
u64 mul_div_u64(u64 a, u64 b, u64 d);

// File cells of the link record, as Windows would answer them. Without a
// link they fail (null handle / 0).
void* host_create_file_w(const u16* path, u32 access, u32 share, u32 disposition,
                         u32 attributes);
bool host_read_file(void* file, void* buffer, u32 size, u32* read);
bool host_write_file(void* file, const void* buffer, u32 size, u32* written);
bool host_flush_file(void* file);
bool host_close_handle(void* file);
u32 host_module_file_name_w(u16* buffer, u32 size);

inline void* const INVALID_HANDLE = reinterpret_cast<void*>(~usize(0));
inline bool handle_ok(void* h) { return h != nullptr && h != INVALID_HANDLE; }

}  // namespace zelkor
