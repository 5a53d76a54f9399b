// File operations for a library without an import table: the game's folder,
// existence, folders, deletion, bounded reads, whole-file writes through a
// temporary file (and taking such a file back at a load), and environment
// variables. A failed read, write or folder
// carries an io Error with what failed and the Windows error code (NotReady
// without the host link); callers word their own messages.
//
// Paths are UTF-8 (converted at each call) or UTF-16 (as game_folder and
// mod_file_path return them; without a terminator, one is added at the call).
// Nothing here shortens a path or sets a length limit of its own.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/utf.h"

namespace zelkor {

// Limits callers pass to read_file.
constexpr usize READ_LIMIT_SETTINGS = 65536;    // settings files
constexpr usize READ_LIMIT_FEED = 4194304;      // the feed file
constexpr usize READ_LIMIT_MOD_FILE = 16777216;  // a mod's own files (mod_file_path)

// Folder of the game's executable with its trailing separator; empty when the
// module path cannot be had in 519 units or has no separator.
WString game_folder();

// True when GetFileAttributesW knows the path (file or folder).
bool path_exists(Str path);
bool path_exists(const WString& path);

// Ok when the folder exists afterwards (one level; see create_folders for a chain).
Status create_folder(Str path);
Status create_folder(const WString& path);

// Deletes the file if it can; callers that care test path_exists.
void delete_file(Str path);
void delete_file(const WString& path);

// The first `limit` bytes of the file (not checked for UTF-8), or an Error
// when it cannot be opened. A read error part-way returns what was read.
Result<String> read_file(Str path, usize limit);
Result<String> read_file(const WString& path, usize limit);

// Writes "{path}.tmp" (or, where nothing can be created under that name,
// "{path}.1.tmp" or "{path}.2.tmp"), then moves it over the path. Ok when
// the file now holds exactly these bytes; on an Error (the first failure on
// the way) it holds what it held before (or is still missing), or, when
// neither the new bytes nor the old ones could be put in place, the
// temporary file keeps the new bytes whole for the next load
// (restore_from_temporary). A failed write, flush or close of the temporary
// file leaves the old file as it was; only when the move fails or no
// temporary file can be created is the file written in place instead, with
// its old bytes read first and put back when that write fails.
Status write_file_atomic(Str path, const void* bytes, usize size);
Status write_file_atomic(const WString& path, const void* bytes, usize size);
inline Status write_file_atomic(Str path, Str bytes) {
  return write_file_atomic(path, bytes.data(), bytes.size());
}
inline Status write_file_atomic(const WString& path, Str bytes) {
  return write_file_atomic(path, bytes.data(), bytes.size());
}

// Whether a file's bytes are whole and readable as that file (its own reader
// takes them).
using FileCheck = bool (*)(Str bytes);

// For a load that found `path` missing, empty or unreadable: the bytes of
// the first temporary file of write_file_atomic beside it that is no longer
// than `limit` and passes `complete`, logged as "files: {file} was empty or
// unreadable; restored from {temporary file}". With `replace` (the target
// holds nothing to keep) the temporary file is moved over the target;
// otherwise, or when that move fails, it stays. Absent when none qualifies.
Opt<String> restore_from_temporary(Str path, usize limit, FileCheck complete, bool replace);
Opt<String> restore_from_temporary(const WString& path, usize limit, FileCheck complete,
                                   bool replace);
// The same for a target that holds `cut`, text a player may have written but
// also what an in-place write cut short leaves: only a temporary file that
// begins with these bytes and is longer is taken, so nothing of the target is
// lost; it is moved over the target.
Opt<String> restore_cut_from_temporary(Str path, Str cut, usize limit, FileCheck complete);
Opt<String> restore_cut_from_temporary(const WString& path, Str cut, usize limit,
                                       FileCheck complete);

// The variable's value as UTF-8 (a lone surrogate becomes U+FFFD); absent when
// it is not set, empty, 256 units or longer, or the Windows table is missing.
Opt<String> env_var(Str name);

// game_folder followed by "mods\{mod_id}\{name}".
WString mod_file_path(Str mod_id, Str name);


}  // namespace zelkor
