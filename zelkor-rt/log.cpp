#include "zelkor-rt/log.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

constexpr u32 GENERIC_WRITE = 0x40000000;
constexpr u32 SHARE_ALL = 7;  // read, write and delete
constexpr u32 CREATE_ALWAYS = 2;
constexpr u32 FILE_ATTRIBUTE_NORMAL = 0x80;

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

void append_c(char* buffer, usize cap, usize& n, const char* text) {
  while (*text && n + 1 < cap) buffer[n++] = *text++;
}

}  // namespace

u64 log_start_ms() { return g_log.start_ms; }

bool log_open(const u16* path) {
  HostLockGuard guard(g_log.lock);
  g_log.start_ms = clock_ms();
  void* handle = nullptr;
  if (path) {
    handle = host_create_file_w(path, GENERIC_WRITE, SHARE_ALL, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL);
    if (!handle_ok(handle)) handle = nullptr;
  }
  if (g_log.open) host_close_handle(g_log.handle);
  g_log.open = handle != nullptr;
  g_log.handle = handle;
  return g_log.open;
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

usize log_format_fatal(char (&buffer)[512], const char* file, u32 line, u32 column,
                       const char* message) {
  usize n = 0;
  char number[24];
  auto append_number = [&](u32 value) {
    usize k = 0;
    do {
      number[k++] = char('0' + value % 10);
      value /= 10;
    } while (value);
    char text[24];
    for (usize i = 0; i < k; ++i) text[i] = number[k - 1 - i];
    text[k] = '\0';
    append_c(buffer, sizeof buffer, n, text);
  };
  append_c(buffer, sizeof buffer, n, "zelkor: FATAL: panicked at ");
  append_c(buffer, sizeof buffer, n, file ? file : "?");
  append_c(buffer, sizeof buffer, n, ":");
  append_number(line);
  append_c(buffer, sizeof buffer, n, ":");
  append_number(column);
  append_c(buffer, sizeof buffer, n, ":\n");
  append_c(buffer, sizeof buffer, n, message ? message : "");
  append_c(buffer, sizeof buffer, n, "\r\n");
  buffer[n] = '\0';
  return n;
}

void log_fatal(const char* file, u32 line, u32 column, const char* message) {
  char buffer[512];
  usize n = log_format_fatal(buffer, file, line, column, message);
  host_debug_out(buffer);
  if (!host_link_present()) return;
  HostLockGuard guard(g_log.lock);
  write_locked(buffer, n);
}

void fatal(const char* message, const char* file, u32 line, u32 column) {
  log_fatal(file, line, column, message);
  host_abort();
}

}  // namespace zelkor
