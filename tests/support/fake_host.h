// A host for native programs (unit tests, fuzzers, benchmarks): fills the
// exported link record with functions written here, in the host's calling
// convention, so the framework runs natively exactly as it runs in a game.
#pragma once

#include <string>
#include <vector>

#include "zelkor-rt/sys/link.h"

namespace fake_host {

// Fills ZELKOR_LINK (host_ready = 1, game_base = 0, timestamp = supported
// build) and stores the link. Safe to call again: resets the captured state.
void install();

// A fresh load of the library (base/per_load.h) with the link record as it
// stands stored again, as the next entry point of a new mapping would. The
// process around it stays: the modules it lists (fake_modules) are still
// there for the new load.
void fresh_load();

// Clock: with a fixed time set, QueryPerformanceCounter reports it (frequency
// 10 MHz); otherwise the real monotonic clock.
void set_time_ms(unsigned long long ms);
void advance_ms(unsigned long long ms);
// With a fixed time set, every read of the counter moves it on by `ms`
// afterwards (0, as install() leaves it: it stands still).
void advance_on_every_read(unsigned long long ms);
void use_real_clock();

// Every OutputDebugStringA text since install() (or the last take).
std::vector<std::string> take_debug_lines();

// Files: CreateFileW and friends map a UTF-16 path (with \ or /) onto the
// Linux file system. A hook can make WriteFile fail or write short; the
// injector of file_faults.h fails chosen calls (install() disarms it).
enum class WriteMode { Normal, Fail, Short };
void set_write_mode(WriteMode mode);
// The path GetModuleFileNameW reports for the game's executable (UTF-16 as
// given; install() restores "./GTA6.exe").
void set_module_file_name(const std::u16string& name);
// The Linux path a NUL-terminated UTF-16 path maps to (\ becomes /).
std::string linux_path(const zelkor::u16* path);
// How many handles of this process are open on the file at `path` (a
// handle of CreateFileW is a file descriptor here).
unsigned handles_open_on(const std::string& path);

// Abort: by default std::abort(); tests of fatal paths use death tests.
unsigned abort_count();

}  // namespace fake_host
