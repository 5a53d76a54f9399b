/*
 * Backs the library's link record with libc, POSIX files and a controllable clock, so that it can
 * run in a Linux process. A call goes from a slot of the record to a cell and from there to a host
 * function, which reads the globals at that moment, so the setters take effect without another
 * install(). install() comes first, since it resets the captured text, write mode, module name,
 * clock step and fault injector. Open files travel as descriptor plus one, and the functions that
 * take a handle convert it back through fd_of().
 */
#include "tests/support/fake_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "tests/support/file_faults.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/win32.h"
#include "zelkor-rt/sys/windows_constants.h"

using namespace zelkor;

namespace fake_host {
namespace {

// Held while g_debug or g_module_name is changed; the settings below are atomics, so the host
// functions read them without it.
std::mutex g_mutex;
std::vector<std::string> g_debug;
std::atomic<bool> g_fixed_clock{false};
std::atomic<unsigned long long> g_time_ms{0};
std::atomic<unsigned long long> g_advance_per_read{0};
std::atomic<int> g_write_mode{0};
std::atomic<unsigned> g_aborts{0};

std::string utf16_path(const u16* path) {
  std::string out;
  for (; *path; ++path) {
    unsigned c = *path;
    if (c == '\\') c = '/';
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      // U+20AC takes this branch: 0x20AC gives E2, 82, AC. U+00E9 takes the two-byte one and gives
      // C3, A9.
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void* ZK_WINAPI host_alloc(u64 size) { return std::malloc(size); }
void ZK_WINAPI host_free(void* p) { std::free(p); }
void* ZK_WINAPI host_realloc(void* p, u64 size) { return std::realloc(p, size); }
void ZK_WINAPI host_abort_fn() {
  ++g_aborts;
  // Death tests match stderr: the fatal line is the last debugger line.
  if (!g_debug.empty()) std::fprintf(stderr, "%s\n", g_debug.back().c_str());
  std::abort();
}
void* ZK_WINAPI host_memcpy(void* d, const void* s, u64 n) { return std::memcpy(d, s, n); }
void* ZK_WINAPI host_memmove(void* d, const void* s, u64 n) { return std::memmove(d, s, n); }
void* ZK_WINAPI host_memset(void* d, i32 v, u64 n) { return std::memset(d, v, n); }
i32 ZK_WINAPI host_memcmp(const void* a, const void* b, u64 n) { return std::memcmp(a, b, n); }
u32 ZK_WINAPI host_thread_id() { return u32(syscall(SYS_gettid)); }
void ZK_WINAPI host_sleep(u32 ms) { usleep(ms * 1000); }
// The word is 0 when free and 1 when held. The lock has no owner, so a thread that takes it twice
// spins forever.
void ZK_WINAPI host_lock(u64* word) {
  auto* a = reinterpret_cast<std::atomic<u64>*>(word);
  u64 expected = 0;
  while (!a->compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
    // A failed exchange writes the value it saw into `expected`. Without this reset the next try
    // would compare 1 with 1 and "take" a lock that is held.
    expected = 0;
    sched_yield();
  }
}
void ZK_WINAPI host_unlock(u64* word) {
  reinterpret_cast<std::atomic<u64>*>(word)->store(0, std::memory_order_release);
}
i32 ZK_WINAPI host_qpc(i64* out) {
  // One millisecond is 10000 ticks at 10 MHz. fetch_add returns the time before the step, so the
  // first read shows exactly the time that was set: time 5 with step 2 reads 50000, then 70000.
  if (g_fixed_clock) {
    *out = i64(g_time_ms.fetch_add(g_advance_per_read.load()) * 10000);
  } else {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    *out = i64(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
  }
  return 1;
}
i32 ZK_WINAPI host_qpf(i64* out) {
  *out = 10000000;
  return 1;
}
void ZK_WINAPI host_debug(const char* text) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_debug.emplace_back(text);
}

void* ZK_WINAPI host_create_file(const u16* path, u32 access, u32, void*, u32 disposition, u32,
                                 void*) {
  std::string p = utf16_path(path);
  if (file_faults::strike(file_faults::Function::Create, p) != file_faults::Outcome::Normal)
    return INVALID_HANDLE;
  int flags = (access & win::GENERIC_READ) ? O_RDONLY : O_WRONLY;
  // Only CREATE_ALWAYS creates or empties a file; with another disposition a missing file makes
  // open() fail.
  if (disposition == win::CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
  int fd = open(p.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return INVALID_HANDLE;
  // The added one keeps descriptor 0 from becoming a null handle; descriptor 3 becomes handle 4.
  return reinterpret_cast<void*>(intptr_t(fd) + 1);
}
int fd_of(void* h) { return int(reinterpret_cast<intptr_t>(h) - 1); }
i32 ZK_WINAPI host_read(void* h, void* buf, u32 size, u32* read, void*) {
  ssize_t n = ::read(fd_of(h), buf, size);
  // At the end of the file n is 0, which is a success with zero bytes read, as with ReadFile.
  if (n < 0) {
    *read = 0;
    return 0;
  }
  *read = u32(n);
  return 1;
}
i32 ZK_WINAPI host_write(void* h, const void* buf, u32 size, u32* written, void*) {
  int mode = g_write_mode.load();
  // The injector is asked first and its answer outranks the mode: Fail replaces it for this call,
  // and Short writes half and returns at once (9 bytes become 4). Normal leaves the lasting mode
  // in charge.
  switch (file_faults::strike(file_faults::Function::Write)) {
    case file_faults::Outcome::Normal: break;
    case file_faults::Outcome::Fail: mode = int(WriteMode::Fail); break;
    case file_faults::Outcome::Short: {
      ssize_t n = ::write(fd_of(h), buf, size / 2);
      *written = n < 0 ? 0 : u32(n);
      return n >= 0;
    }
  }
  if (mode == int(WriteMode::Fail)) {
    *written = 0;
    return 0;
  }
  // The lasting Short mode drops just the last byte, 100 becoming 99, and still answers success,
  // so the caller learns of it only from `written`. An empty write stays at 0, because size - 1
  // would wrap around.
  u32 want = mode == int(WriteMode::Short) && size > 0 ? size - 1 : size;
  ssize_t n = ::write(fd_of(h), buf, want);
  if (n < 0) {
    *written = 0;
    return 0;
  }
  *written = u32(n);
  return 1;
}
i32 ZK_WINAPI host_flush(void* h) {
  if (file_faults::strike(file_faults::Function::Flush) != file_faults::Outcome::Normal) return 0;
  return fsync(fd_of(h)) == 0;
}
// A close that reports failure still lets the handle go (nothing leaks).
i32 ZK_WINAPI host_close(void* h) {
  bool fail = file_faults::strike(file_faults::Function::Close) != file_faults::Outcome::Normal;
  // close() stands left of && so that it runs even when the injector asked for a failure.
  return close(fd_of(h)) == 0 && !fail;
}
// The "game executable" of native programs lives in the current folder
// unless a test names another. Like Windows, a name that does not fit is cut
// to the buffer and the buffer's size is returned.
const std::u16string DEFAULT_MODULE_NAME = u"./GTA6.exe";
std::u16string g_module_name = DEFAULT_MODULE_NAME;
// With the ten units of "./GTA6.exe", a buffer of 11 gets the name and its NUL, while a buffer of
// 10 gets the name without a NUL. Both return 10, so a result equal to the size tells the caller
// that the NUL did not fit.
u32 ZK_WINAPI host_module_name(void*, u16* buffer, u32 size) {
  std::lock_guard<std::mutex> guard(g_mutex);
  u32 n = 0;
  for (; n < g_module_name.size() && n < size; ++n) buffer[n] = u16(g_module_name[n]);
  if (n < size) buffer[n] = 0;
  return n;
}

// The cells: each slot of the link record points at one of these.
HostAllocFn c_alloc = host_alloc;
HostFreeFn c_free = host_free;
HostReallocFn c_realloc = host_realloc;
HostAbortFn c_abort = host_abort_fn;
HostMemcpyFn c_memcpy = host_memcpy;
HostMemcpyFn c_memmove = host_memmove;
HostMemsetFn c_memset = host_memset;
HostMemcmpFn c_memcmp = host_memcmp;
// The slot itself is filled, but what it points at is null.
void* c_frame = nullptr;
HostThreadIdFn c_thread = host_thread_id;
HostSleepFn c_sleep = host_sleep;
HostLockFn c_lock = host_lock;
HostLockFn c_unlock = host_unlock;
HostCounterFn c_qpc = host_qpc;
HostCounterFn c_qpf = host_qpf;
HostDebugOutFn c_debug = host_debug;
HostCreateFileWFn c_create = host_create_file;
HostReadFileFn c_read = host_read;
HostWriteFileFn c_write = host_write;
HostFlushFileFn c_flush = host_flush;
HostCloseHandleFn c_close = host_close;
HostModuleFileNameWFn c_module = host_module_name;

}  // namespace

void install() {
  LinkRecord& l = ZELKOR_LINK;
  l.host_ready = 1;
  l.game_base = 0;
  l.game_timestamp = SUPPORTED_GAME_TIMESTAMP;
  l.mod_slot = 0;
  l.alloc = &c_alloc;
  l.free = &c_free;
  l.realloc = &c_realloc;
  l.abort = &c_abort;
  l.memcpy = &c_memcpy;
  l.memmove = &c_memmove;
  l.memset = &c_memset;
  l.memcmp = &c_memcmp;
  l.frame_handler = &c_frame;
  l.get_current_thread_id = &c_thread;
  l.sleep = &c_sleep;
  l.lock = &c_lock;
  l.unlock = &c_unlock;
  l.query_performance_counter = &c_qpc;
  l.query_performance_frequency = &c_qpf;
  l.output_debug_string_a = &c_debug;
  l.create_file_w = &c_create;
  l.read_file = &c_read;
  l.write_file = &c_write;
  l.flush_file_buffers = &c_flush;
  l.close_handle = &c_close;
  l.get_module_file_name_w = &c_module;
  // Stored last, once the slots are filled. The clock mode, its time and the abort count are not
  // touched by install().
  host_store_link(&l);
  std::lock_guard<std::mutex> guard(g_mutex);
  g_debug.clear();
  g_write_mode = 0;
  g_module_name = DEFAULT_MODULE_NAME;
  g_advance_per_read = 0;
  file_faults::disarm();
}

void fresh_load() {
  // The modules the process has loaded are the process's, not the library's.
  ModuleSeams modules = module_seams();
  // The seams are copied before this reset and written back after it, so the new load walks the
  // same process block as the old one.
  start_fresh_load_for_tests();
  module_seams() = modules;
  host_store_link(&ZELKOR_LINK);
}

void set_time_ms(unsigned long long ms) {
  // The time is set before the flag, so a reader on another thread that sees the fixed clock
  // switched on also sees this time.
  g_time_ms = ms;
  g_fixed_clock = true;
}
void advance_ms(unsigned long long ms) { g_time_ms += ms; }
void advance_on_every_read(unsigned long long ms) { g_advance_per_read = ms; }
void use_real_clock() { g_fixed_clock = false; }

std::vector<std::string> take_debug_lines() {
  std::lock_guard<std::mutex> guard(g_mutex);
  std::vector<std::string> out;
  out.swap(g_debug);
  return out;
}

void set_write_mode(WriteMode mode) { g_write_mode = int(mode); }

unsigned handles_open_on(const std::string& path) {
  char wanted[PATH_MAX];
  // The links under /proc/self/fd hold resolved paths, so the wanted path is resolved too before
  // comparing. A file that does not exist counts as 0.
  if (realpath(path.c_str(), wanted) == nullptr) return 0;
  unsigned count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return 0;
  while (dirent* entry = readdir(fds)) {
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    char target[PATH_MAX];
    // readlink() writes no NUL, so one byte is kept back for it. The "." and ".." entries are not
    // links and fail here, which skips them.
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strcmp(target, wanted) == 0) ++count;
  }
  closedir(fds);
  return count;
}

void set_module_file_name(const std::u16string& name) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_module_name = name;
}

std::string linux_path(const u16* path) { return utf16_path(path); }
unsigned abort_count() { return g_aborts; }

}  // namespace fake_host
