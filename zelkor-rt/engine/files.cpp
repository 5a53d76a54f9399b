#include "zelkor-rt/engine/files.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/win32.h"
#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {

namespace {

// [SECTION] Windows functions
// GetFileAttributesW, CreateDirectoryW, DeleteFileW and MoveFileExW come from
// the game's import cells, GetLastError from kernelbase or kernel32, each
// looked up on its first use (sys/windows_functions.h).

constexpr u32 SHARE_ALL = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;
constexpr u32 MODULE_PATH_UNITS = 520;
constexpr u32 ENV_VALUE_UNITS = 256;
// Each read is a call through the host (a system call): a 64 KiB settings
// file is read in one or two of them, not sixty-four.
constexpr u32 READ_CHUNK = 65536;

// An io Error: `what`, with the Windows error code of the call that just
// failed when GetLastError can be had.
Error windows_error(Str what) {
  auto last_error = windows_function<WinFn::File_GetLastError>();
  if (last_error == nullptr) return Error::io(what);
  return Error::io(cat(what, " (Windows error ", u64_text(last_error()), ")"));
}

// The operations need the host's memory and functions.
Error no_link() { return Error(ErrorKind::NotReady); }

// [SECTION] Paths

WString terminated(const WString& path) {
  WString out;
  out.reserve(path.size() + 1);
  for (u16 unit : path) out.push(unit);
  out.push(0);
  return out;
}

bool exists_z(const u16* path) {
  auto fn = windows_function<WinFn::File_GetFileAttributesW>();
  return fn != nullptr && fn(path) != win::INVALID_FILE_ATTRIBUTES;
}

Status create_folder_z(const u16* path) {
  if (exists_z(path)) return Status::ok();
  auto fn = windows_function<WinFn::File_CreateDirectoryW>();
  if (fn == nullptr) return Error::io("CreateDirectoryW is not available");
  // It may fail because another process made it first.
  if (fn(path, nullptr)) return exists_z(path) ? Status::ok() : Error::io("the folder is not there");
  Error error = windows_error("cannot create the folder");
  if (exists_z(path)) return Status::ok();
  return error;
}

void delete_z(const u16* path) {
  auto fn = windows_function<WinFn::File_DeleteFileW>();
  if (fn != nullptr) fn(path);
}

Result<String> read_z(const u16* path, usize limit) {
  void* file = host_create_file_w(path, win::GENERIC_READ, SHARE_ALL, win::OPEN_EXISTING,
                                  win::FILE_ATTRIBUTE_NORMAL);
  if (!handle_ok(file)) return windows_error("cannot open the file");
  String bytes;
  Vec<char> chunk;  // from the allocator: too large for a game thread's stack
  chunk.resize_uninit(READ_CHUNK);
  while (bytes.size() < limit) {
    u32 got = 0;
    if (!host_read_file(file, chunk.data(), READ_CHUNK, &got) || got == 0) break;
    bytes.append(Str(chunk.data(), got));
  }
  bytes.truncate(limit);
  host_close_handle(file);
  return bytes;
}

enum class WriteOutcome { CannotCreate, WriteFailed, Written };

// The first failure of a write, kept for the caller's Status.
struct WriteCause {
  Opt<Error> error;
  void note(Error e) {
    if (!error) error = static_cast<Error&&>(e);
  }
};

// Creates (or truncates) the file and writes all bytes with one call. The
// bytes count as written only when the write, the flush and the close all
// succeed: data the system could not flush or close may not be on disk.
WriteOutcome write_whole_z(const u16* path, const void* bytes, usize size, WriteCause& cause) {
  void* file = host_create_file_w(path, win::GENERIC_WRITE, SHARE_ALL, win::CREATE_ALWAYS,
                                  win::FILE_ATTRIBUTE_NORMAL);
  if (!handle_ok(file)) {
    cause.note(windows_error("cannot create the file"));
    return WriteOutcome::CannotCreate;
  }
  // One WriteFile call takes at most 4 GiB - 1; nothing we write comes close,
  // and a larger request fails rather than being cut.
  bool ok = false;
  if (size <= U32_MAX) {
    u32 written = 0;
    ok = host_write_file(file, bytes, u32(size), &written);
    if (!ok) cause.note(windows_error("cannot write the file"));
    if (ok && written != size) {
      ok = false;
      cause.note(Error::io("the write came up short"));
    }
  } else {
    cause.note(Error::io("too many bytes for one write"));
  }
  if (!host_flush_file(file)) {
    if (ok) cause.note(windows_error("cannot flush the file"));
    ok = false;
  }
  if (!host_close_handle(file)) {
    if (ok) cause.note(windows_error("cannot close the file"));
    ok = false;
  }
  return ok ? WriteOutcome::Written : WriteOutcome::WriteFailed;
}

// Windows refuses to replace or rewrite a read-only file, but where read-only
// is only a mode bit (Wine and Proton, or a privileged account) a move
// replaces it anyway. The player marked it so: leave it alone everywhere.
bool read_only_z(const u16* path) {
  auto fn = windows_function<WinFn::File_GetFileAttributesW>();
  if (fn == nullptr) return false;
  u32 attributes = fn(path);
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_READONLY) != 0;
}

// [SECTION] Temporary files
// The new bytes go to "{path}.tmp" first. Where nothing can be created under
// that name (a folder stands there, another program holds a file there), the
// next of the other names beside the target is used.
constexpr u32 TEMPORARY_NAMES = 3;  // "{path}.tmp", "{path}.1.tmp", "{path}.2.tmp"
constexpr u32 NO_TEMPORARY = TEMPORARY_NAMES;

// `path_z` with its terminator.
WString temporary_z(const WString& path_z, u32 which) {
  WString temporary;
  temporary.reserve(path_z.size() + 6);
  for (usize i = 0; i + 1 < path_z.size(); ++i) temporary.push(path_z[i]);
  if (which > 0) {
    temporary.push(u16('.'));
    temporary.push(u16('0' + which));
  }
  for (char c : Str(".tmp")) temporary.push(u16(c));
  temporary.push(0);
  return temporary;
}

// A temporary file that did not take the bytes whole must not pass for them
// at the next load: when it cannot be deleted it is emptied.
void discard_incomplete_z(const u16* temporary) {
  delete_z(temporary);
  if (!exists_z(temporary)) return;
  WriteCause ignored;
  const char nothing = 0;
  write_whole_z(temporary, &nothing, 0, ignored);
}

// The other temporary names hold older bytes than the ones just written:
// none of them may be taken back for these.
void discard_other_temporaries_z(const WString& path_z, u32 kept) {
  for (u32 which = 0; which < TEMPORARY_NAMES; ++which) {
    if (which == kept) continue;
    WString other = temporary_z(path_z, which);
    if (exists_z(other.data())) delete_z(other.data());
  }
}

bool move_over_z(const u16* from, const u16* to, WriteCause& cause) {
  auto move = windows_function<WinFn::File_MoveFileExW>();
  if (move == nullptr) {
    cause.note(Error::io("MoveFileExW is not available"));
    return false;
  }
  if (move(from, to, win::MOVEFILE_REPLACE_EXISTING | win::MOVEFILE_WRITE_THROUGH)) return true;
  cause.note(windows_error("cannot move the temporary file over the file"));
  return false;
}

// [SECTION] Writing in place
// Writing in place truncates the file before the new bytes are in, so the
// old bytes are read first and put back when the write does not get
// through. The files written here are bounded (settings, store, feed, page,
// pictures); an old file longer than this is not kept in memory, and not
// written in place either.
constexpr usize IN_PLACE_KEEP_LIMIT = 268435456;
// A put-back that fails is tried once more: after a failed in-place write it
// is the only copy of the player's bytes.
constexpr u32 PUT_BACK_TRIES = 2;

bool put_back_z(const u16* path, const Result<String>& old) {
  for (u32 i = 0; i < PUT_BACK_TRIES; ++i) {
    if (old) {
      WriteCause ignored;  // the write's own failure is what the caller reports
      if (write_whole_z(path, old->data(), old->size(), ignored) == WriteOutcome::Written)
        return true;
    } else {
      delete_z(path);  // there was no file: none is left behind
      if (!exists_z(path)) return true;
    }
  }
  return false;
}

// What the target holds after an in-place write.
enum class Target {
  New,      // the new bytes
  Old,      // its old bytes (untouched, or put back), or still nothing
  Neither,  // the write and both put-backs failed
};

Target write_in_place_z(const u16* path, const void* bytes, usize size, WriteCause& cause) {
  Result<String> old = read_z(path, IN_PLACE_KEEP_LIMIT + 1);
  // A file that is there but cannot be read, or is too long to keep, could
  // not be put back.
  if (old ? old->size() > IN_PLACE_KEEP_LIMIT : exists_z(path)) {
    cause.note(old ? Error::io("the old file is too long to keep") : old.error());
    return Target::Old;
  }
  switch (write_whole_z(path, bytes, size, cause)) {
    case WriteOutcome::Written: return Target::New;
    case WriteOutcome::CannotCreate: return Target::Old;  // not opened: not truncated either
    case WriteOutcome::WriteFailed: break;
  }
  return put_back_z(path, old) ? Target::Old : Target::Neither;
}

// [SECTION] The atomic write
// The cause of a failed atomic write is the first failure on the way, which
// for a failed move and in-place write is the move's.
Status failed(WriteCause& cause) {
  if (!cause.error) return Error::io("the file was not written");
  return static_cast<Error&&>(*cause.error);
}

Status write_atomic_z(const WString& path_z, const void* bytes, usize size) {
  if (read_only_z(path_z.data())) return Error::io("the file is read-only");
  WriteCause cause;
  WString temporary;
  u32 used = NO_TEMPORARY;
  WriteOutcome outcome = WriteOutcome::CannotCreate;
  for (u32 which = 0; which < TEMPORARY_NAMES && outcome == WriteOutcome::CannotCreate; ++which) {
    temporary = temporary_z(path_z, which);
    outcome = write_whole_z(temporary.data(), bytes, size, cause);
    used = which;
  }
  // When the temporary file was created but its write, flush or close
  // failed, writing in place would most likely fail the same way: keep the
  // old file and report the failure.
  if (outcome == WriteOutcome::WriteFailed) {
    discard_incomplete_z(temporary.data());
    return failed(cause);
  }
  if (outcome == WriteOutcome::Written) {
    if (move_over_z(temporary.data(), path_z.data(), cause)) {
      discard_other_temporaries_z(path_z, used);
      return Status::ok();
    }
  } else {
    used = NO_TEMPORARY;  // no name could be created: only the in-place write is left
  }

  Target target = write_in_place_z(path_z.data(), bytes, size, cause);
  if (used != NO_TEMPORARY) {
    // The whole temporary file goes once the target holds the new bytes or
    // its old ones again. Otherwise it is the only whole copy of the new
    // bytes: it stays for the next load (restore_from_temporary), and the
    // other names, holding older bytes if anything, go.
    if (target != Target::Neither)
      delete_z(temporary.data());
    else
      discard_other_temporaries_z(path_z, used);
  }
  if (target != Target::New) return failed(cause);
  discard_other_temporaries_z(path_z, NO_TEMPORARY);
  return Status::ok();
}

// [SECTION] Taking a temporary file back
// The last part of a path, for the log.
Str file_name_of(Str path) {
  usize cut = path.size();
  while (cut > 0 && path[cut - 1] != '\\' && path[cut - 1] != '/') --cut;
  return path.slice(cut);
}

Opt<String> restore_z(const WString& path_z, usize limit, FileCheck complete, bool replace,
                      const Opt<Str>& cut) {
  for (u32 which = 0; which < TEMPORARY_NAMES; ++which) {
    WString temporary = temporary_z(path_z, which);
    if (!exists_z(temporary.data())) continue;
    // One byte past the limit tells a file the reader would cut.
    Result<String> bytes = read_z(temporary.data(), limit + 1 > limit ? limit + 1 : limit);
    if (!bytes || bytes->empty() || bytes->size() > limit || !complete(bytes->view())) continue;
    if (cut && (bytes->size() <= cut->size() || !bytes->view().starts_with(*cut))) continue;
    // Without the move the bytes still serve this load; the temporary file
    // then stays for the next one.
    if (replace) {
      WriteCause ignored;
      move_over_z(temporary.data(), path_z.data(), ignored);
    }
    String target_name = utf16_to_utf8(path_z.data(), path_z.size() - 1);
    String temporary_name = utf16_to_utf8(temporary.data(), temporary.size() - 1);
    log_line(cat("files: ", file_name_of(target_name), " was empty or unreadable; restored from ",
                 file_name_of(temporary_name)));
    return static_cast<String&&>(*bytes);
  }
  return none;
}

WString wide_z(Str path) { return to_wide_z(path); }

}  // namespace

WString game_folder() {
  u16 buffer[MODULE_PATH_UNITS];
  mem_set(buffer, 0, sizeof(buffer));
  u32 length = host_module_file_name_w(buffer, MODULE_PATH_UNITS);
  WString folder;
  if (length == 0 || length >= MODULE_PATH_UNITS) return folder;
  usize end = length;
  while (end > 0 && buffer[end - 1] != '\\' && buffer[end - 1] != '/') --end;
  folder.reserve(end);
  for (usize i = 0; i < end; ++i) folder.push(buffer[i]);
  return folder;
}

// Without a ready link there is neither memory for the converted path nor a
// function to call: every operation fails before converting anything.

bool path_exists(Str path) { return host_link_present() && exists_z(wide_z(path).data()); }
bool path_exists(const WString& path) {
  return host_link_present() && exists_z(terminated(path).data());
}

Status create_folder(Str path) {
  if (!host_link_present()) return no_link();
  return create_folder_z(wide_z(path).data());
}
Status create_folder(const WString& path) {
  if (!host_link_present()) return no_link();
  return create_folder_z(terminated(path).data());
}

void delete_file(Str path) {
  if (host_link_present()) delete_z(wide_z(path).data());
}
void delete_file(const WString& path) {
  if (host_link_present()) delete_z(terminated(path).data());
}

Result<String> read_file(Str path, usize limit) {
  if (!host_link_present()) return no_link();
  return read_z(wide_z(path).data(), limit);
}
Result<String> read_file(const WString& path, usize limit) {
  if (!host_link_present()) return no_link();
  return read_z(terminated(path).data(), limit);
}

Status write_file_atomic(Str path, const void* bytes, usize size) {
  if (!host_link_present()) return no_link();
  return write_atomic_z(wide_z(path), bytes, size);
}
Status write_file_atomic(const WString& path, const void* bytes, usize size) {
  if (!host_link_present()) return no_link();
  return write_atomic_z(terminated(path), bytes, size);
}

Opt<String> restore_from_temporary(Str path, usize limit, FileCheck complete, bool replace) {
  if (!host_link_present()) return none;
  return restore_z(wide_z(path), limit, complete, replace, none);
}
Opt<String> restore_from_temporary(const WString& path, usize limit, FileCheck complete,
                                   bool replace) {
  if (!host_link_present()) return none;
  return restore_z(terminated(path), limit, complete, replace, none);
}

Opt<String> restore_cut_from_temporary(Str path, Str cut, usize limit, FileCheck complete) {
  if (!host_link_present()) return none;
  return restore_z(wide_z(path), limit, complete, true, Opt<Str>(cut));
}
Opt<String> restore_cut_from_temporary(const WString& path, Str cut, usize limit,
                                       FileCheck complete) {
  if (!host_link_present()) return none;
  return restore_z(terminated(path), limit, complete, true, Opt<Str>(cut));
}

Opt<String> env_var(Str name) {
  const WindowsTable* table = windows_table();
  if (table == nullptr || !host_link_present()) return none;
  WString name_z = to_wide_z(name);
  u16 buffer[ENV_VALUE_UNITS];
  mem_set(buffer, 0, sizeof(buffer));
  u32 length = table->GetEnvironmentVariableW(name_z.data(), buffer, ENV_VALUE_UNITS);
  if (length == 0 || length >= ENV_VALUE_UNITS) return none;
  return utf16_to_utf8(buffer, length);
}

WString mod_file_path(Str mod_id, Str name) {
  WString path = game_folder();
  if (!host_link_present()) return path;
  append_utf16(path, cat("mods\\", mod_id, "\\", name));
  return path;
}

}  // namespace zelkor
