// The log: one plain-text file per mod, truncated at every start, plus a copy
// of each line on the debugger output. One call per line, from any thread.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/utf.h"

namespace zelkor {

// Opens (truncating) the file at `path` (UTF-16, NUL-terminated) or, with
// null, no file; records the start time either way. Closes a previous file.
// Returns whether a file is now open.
bool log_open(const u16* path);
void log_line(Str message);
// Closes the file, if one is open; later lines reach the debugger only. The
// unload calls it after its last line: unmapping the library closes no
// handle, and a hot-reload host maps copy after copy.
void log_close();

// "[{seconds:>6}.{ms:03}] " for `elapsed_ms` since the start (used by the
// file line; exposed for tests).
void log_append_stamp(String& out, u64 elapsed_ms);

// Writes the fatal line of base/mem.h (format_fatal_line) to the debugger and
// the open file, without aborting. Does not allocate. Once log_open has run,
// every fatal error reports through it.
void log_fatal(const char* file, u32 line, u32 column, const char* message);

// The log's start time in ms (clock of the host link).
u64 log_start_ms();

}  // namespace zelkor
