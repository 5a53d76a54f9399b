#include "zelkor-rt/log.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {

namespace {

constexpr u32 SHARE_ALL = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;

struct LoggerState {
  HostLock lock;
  bool open = false;
  void* handle = nullptr;
  u64 start_ms = 0;
};
// Constant-initialised (every member has an initialiser): nothing runs
// constructors in this library.
LoggerState g_log;

// Writes `bytes` to the open file; a failed or short write closes it for good.
// Called with the log lock held.
void write_locked(const char* bytes, usize size) {
  if (!g_log.open) return;
  u32 written = 0;
  bool ok = size <= U32_MAX && host_write_file(g_log.handle, bytes, u32(size), &written) &&
            written == size;
  if (ok) {
    host_flush_file(g_log.handle);
  } else {
    host_close_handle(g_log.handle);
    g_log.open = false;
    g_log.handle = nullptr;
  }
}

// The log's report of a fatal line (base/mem.h): the debugger, then the file.
void write_fatal_line(const char* line, usize length) {
  host_debug_out(line);
  if (!host_link_present()) return;
  HostLockGuard guard(g_log.lock);
  write_locked(line, length);
}

}  // namespace

u64 log_start_ms() { return g_log.start_ms; }

bool log_open(const u16* path) {
  HostLockGuard guard(g_log.lock);
  g_log.start_ms = clock_ms();
  void* handle = nullptr;
  if (path) {
    handle = host_create_file_w(path, win::GENERIC_WRITE, SHARE_ALL, win::CREATE_ALWAYS,
                                win::FILE_ATTRIBUTE_NORMAL);
    if (!handle_ok(handle)) handle = nullptr;
  }
  if (g_log.open) host_close_handle(g_log.handle);
  g_log.open = handle != nullptr;
  g_log.handle = handle;
  // From now on a fatal line goes to the file too.
  set_fatal_hooks({write_fatal_line, host_abort});
  return g_log.open;
}

void log_close() {
  if (!host_link_present()) return;
  HostLockGuard guard(g_log.lock);
  if (g_log.open) host_close_handle(g_log.handle);
  g_log.open = false;
  g_log.handle = nullptr;
}

// Formats without allocating: log_line calls it with the lock held, where an
// allocation failing would make the fatal path wait for that same lock.
void log_append_stamp(String& out, u64 elapsed_ms) {
  char digits[20];
  usize n = 0;
  u64 seconds = elapsed_ms / 1000;
  do {
    digits[n++] = char('0' + seconds % 10);
    seconds /= 10;
  } while (seconds != 0);
  out.push('[');
  for (usize i = n; i < 6; ++i) out.push(' ');
  while (n > 0) out.push(digits[--n]);
  out.push('.');
  append_u64_padded(out, elapsed_ms % 1000, 3);
  out.append("] ");
}

void log_line(Str message) {
  if (!host_link_present()) return;
  // The longest stamp ("[" 20 digits "." 3 digits "] ") and the line end fit
  // in the reserve, so the String does not grow under the lock.
  constexpr usize MAX_STAMP = 27;
  String line;
  line.reserve(message.size() + MAX_STAMP + 2);
  {
    HostLockGuard guard(g_log.lock);
    u64 now = clock_ms();
    log_append_stamp(line, now >= g_log.start_ms ? now - g_log.start_ms : 0);
    line.append(message);
    line.append("\r\n");
    write_locked(line.data(), line.size());
  }
  String copy("zelkor: ");
  copy.reserve(8 + message.size());
  for (char c : message)
    if (c != '\0') copy.push(c);
  host_debug_out(copy.c_str());
}

void log_fatal(const char* file, u32 line, u32 column, const char* message) {
  char buffer[FATAL_LINE_CAPACITY];
  usize n = format_fatal_line(buffer, file, line, column, message);
  write_fatal_line(buffer, n);
}

}  // namespace zelkor
