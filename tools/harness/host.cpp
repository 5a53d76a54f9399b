// The mod loader and the host (host.h): the link record's cells over real
// Windows functions, mapping the DLL (as a fresh copy when asked) and the
// entry points.
//
// Sections:
//   [SECTION] Host cells
//   [SECTION] Hook calls
//   [SECTION] Loading
//   [SECTION] Entry points
//   [SECTION] Clock, debugger lines, files
#include "tools/harness/host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tools/harness/hook_calls.h"
#include "tools/harness/services.h"
#include "tools/harness/support.h"
#include "zelkor-rt/engine/game_profile.h"

extern "C" {
// The stub and the handler write into these records from assembly, so they have C linkage and a
// fixed layout. call_hook_at hands them out in turn and clears each one before use.
zk_harness::HookRecord zk_hook_records[zk_harness::HOOK_RECORD_COUNT];
zk_harness::u64 zk_hook_bad_records;
}

namespace zk_harness {

std::mutex Services::mutex;
std::vector<std::string> Services::debug_lines;
// Runs parallel to debug_lines: entry i is the index of the mod that wrote line i. Code that adds
// to or clears one list must do the same to the other under the mutex.
std::vector<size_t> Services::debug_mods;
std::atomic<bool> Services::echo_debug{false};
std::atomic<u64> Services::time_us{0};
std::atomic<bool> Services::real_clock{false};
std::atomic<int> Services::write_mode{0};
// Number of the single write that write_mode applies to, counted from 1. 0 applies the mode to
// every write.
std::atomic<u32> Services::write_only{0};
std::atomic<u32> Services::writes_seen{0};
std::atomic<u32> Services::aborts{0};
// The live counts are left out of reset(), because blocks kept by an earlier load are just what
// they are meant to show.
std::atomic<long long> Services::live_blocks{0};
std::atomic<long long> Services::live_bytes{0};
std::atomic<u32> Services::controls_held{0};
std::wstring Services::game_exe;
std::vector<NativeCall> Services::natives;
std::vector<NoticeCall> Services::notices;
std::vector<SoundPlay> Services::sounds;
std::vector<ControlsCall> Services::controls;

namespace {

// Numbers both the default game folders and the DLL copies. Together with the process id it keeps
// names apart within a run and between processes running side by side.
std::atomic<int> g_copy_counter{0};
std::atomic<int> g_record_cursor{0};

constexpr u64 SCENARIO_FREQUENCY = 10'000'000;  // 10 MHz, as a typical machine reports

// [SECTION] Host cells -------------------------------------------------------------
// One 8-byte cell per slot; the link record points at these.
struct Cells {
  // Every member must stay a plain pointer: fill_link copies the struct into a vector of void* and
  // takes the count from sizeof(Cells) / sizeof(void*), which is 22 here.
  void* alloc;
  void* free;
  void* realloc;
  void* abort;
  void* memcpy;
  void* memmove;
  void* memset;
  void* memcmp;
  void* frame_handler;
  void* thread_id;
  void* sleep;
  void* lock;
  void* unlock;
  void* qpc;
  void* qpf;
  void* debug_out;
  void* create_file;
  void* read_file;
  void* write_file;
  void* flush_file;
  void* close_handle;
  void* module_file_name;
};
// The master set, filled once per process. Link records point at a per-mod copy of it and not at
// this object.
Cells g_cells;

// The allocator counts what is live (blocks and bytes), so that a test sees
// what a mod keeps from one load to the next.
void count_block(void* p, long long blocks) {
  // blocks is +1 or -1 and also gives the sign of the byte change. HeapSize reads the block
  // itself, so p must still be allocated when this runs.
  if (!p) return;
  Services::live_blocks.fetch_add(blocks);
  Services::live_bytes.fetch_add(blocks * (long long)HeapSize(GetProcessHeap(), 0, p));
}
void* WINAPI cell_alloc(u64 size) {
  // A request for 0 bytes becomes a 1-byte block, so it shows up in live_bytes as well as in
  // live_blocks.
  void* p = HeapAlloc(GetProcessHeap(), 0, SIZE_T(size ? size : 1));
  count_block(p, 1);
  return p;
}
void WINAPI cell_free(void* p) {
  if (!p) return;
  // Counted before HeapFree, since the size can no longer be asked for afterwards.
  count_block(p, -1);
  HeapFree(GetProcessHeap(), 0, p);
}
void* WINAPI cell_realloc(void* p, u64 size) {
  if (!p) return cell_alloc(size);
  // The old size has to be read first, because a successful HeapReAlloc may release the old block.
  // Growing from 100 to 160 bytes adds 60 to live_bytes and leaves live_blocks as it is.
  long long before = (long long)HeapSize(GetProcessHeap(), 0, p);
  void* moved = HeapReAlloc(GetProcessHeap(), 0, p, SIZE_T(size ? size : 1));
  // On failure the old block stays valid and owned by the caller, so the counts must not move.
  if (moved) Services::live_bytes.fetch_add((long long)HeapSize(GetProcessHeap(), 0, moved) - before);
  return moved;
}
void WINAPI cell_abort() {
  Services::aborts.fetch_add(1);
  std::fprintf(stderr, "harness: the mod called abort\n");
  // ExitProcess does not go through the C runtime's normal exit, so buffered output is flushed by
  // hand before the process ends.
  std::fflush(stderr);
  std::fflush(stdout);
  ExitProcess(EXIT_ABORT);
}
// Stands in when neither runtime DLL offers __CxxFrameHandler3. An exception that needs the
// handler then ends the process with a message instead of jumping through a null cell.
void WINAPI cell_frame_handler_missing() { cell_abort(); }

// The clock gate (see Host::arm_clock_gate).
std::atomic<bool> g_gate_armed{false};
HANDLE g_gate_entered = nullptr;  // manual-reset: a call is held
HANDLE g_gate_open = nullptr;     // manual-reset: held calls go on

void pass_clock_gate() {
  // The exchange lets exactly one call take the armed flag. Other threads that read the clock
  // meanwhile pass straight through, and so do later calls until the gate is armed again.
  if (!g_gate_armed.exchange(false)) return;
  // Signalled before the wait, so that wait_clock_gate_entered can return while this thread is
  // still held.
  SetEvent(g_gate_entered);
  WaitForSingleObject(g_gate_open, INFINITE);
}

BOOL WINAPI cell_qpc(LARGE_INTEGER* out) {
  // The gate comes before the clock is read: a call that was held returns the time as it stands
  // after the gate opens, including any advance made while it waited.
  pass_clock_gate();
  if (Services::real_clock.load()) return QueryPerformanceCounter(out);
  // At 10 MHz this is 10 ticks per microsecond: 16 ms is 16000 us and reads as 160000 ticks.
  out->QuadPart = LONGLONG(Services::time_us.load() * (SCENARIO_FREQUENCY / 1'000'000));
  return TRUE;
}
BOOL WINAPI cell_qpf(LARGE_INTEGER* out) {
  // Must follow the same switch as cell_qpc, or ticks of one clock would be divided by the
  // frequency of the other.
  if (Services::real_clock.load()) return QueryPerformanceFrequency(out);
  out->QuadPart = LONGLONG(SCENARIO_FREQUENCY);
  return TRUE;
}

void record_debug_line(size_t mod, const char* text) {
  std::string line = text ? text : "";
  {
    // The lock covers only the two lists. Echoing happens after it is released, so slow console
    // output does not hold up other threads that log.
    std::lock_guard<std::mutex> lock(Services::mutex);
    Services::debug_lines.push_back(line);
    Services::debug_mods.push_back(mod);
  }
  if (Services::echo_debug.load()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

BOOL WINAPI cell_write_file(HANDLE file, const void* buffer, DWORD size, DWORD* written,
                            OVERLAPPED* overlapped) {
  u32 number = ++Services::writes_seen;
  u32 only = Services::write_only.load();
  // The chosen write gets the special mode and its neighbours stay normal. With only == 2, writes
  // 1 and 3 go through untouched.
  WriteMode mode = only == 0 || only == number ? WriteMode(Services::write_mode.load())
                                               : WriteMode::Normal;
  switch (mode) {
    case WriteMode::Normal:
      break;
    case WriteMode::Fail:
      // Looks like a full disk to the mod: nothing reaches the file, the count is 0 and the last
      // error is set.
      if (written) *written = 0;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    case WriteMode::Short:
      if (size > 0) {
        // Writes the first half and still reports success, so the caller can notice only by
        // comparing counts: 100 bytes asked, 50 written. A 1-byte write has half == 0, touches no
        // file and returns TRUE with a count of 0.
        DWORD half = size / 2;
        DWORD done = 0;
        BOOL ok = half ? WriteFile(file, buffer, half, &done, overlapped) : TRUE;
        if (written) *written = done;
        return ok;
      }
      break;
  }
  return WriteFile(file, buffer, size, written, overlapped);
}

DWORD WINAPI cell_module_file_name(HMODULE module, wchar_t* buffer, DWORD size) {
  // A null module asks for the program that runs the process. That would be the harness, so the
  // path of the pretend game is answered instead.
  if (module != nullptr) return GetModuleFileNameW(module, buffer, size);
  const std::wstring& path = Services::game_exe;
  // Handled apart because size - 1 below would wrap around for an unsigned 0.
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // As Windows does: a buffer that is too small gets the truncated path, a
  // NUL, and the buffer size as the result.
  if (path.size() + 1 > size) {
    // A path of 30 characters needs 31 with its NUL. A buffer of 10 gets 9 characters and the NUL,
    // and the result is 10.
    std::memcpy(buffer, path.data(), (size - 1) * sizeof(wchar_t));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  SetLastError(ERROR_SUCCESS);
  return DWORD(path.size());
}

// One debugger cell per mod, so that each line is known by its mod.
template <size_t Mod>
void WINAPI cell_debug_out(const char* text) {
  // The function signature carries nothing but the text, so the mod's index is built into the
  // function as its template argument.
  record_debug_line(Mod, text);
}
// Must match the entries listed below. A higher limit without more entries would leave null
// debugger cells for the added mods.
constexpr size_t MOD_LIMIT = 8;
void* const DEBUG_CELLS[MOD_LIMIT] = {
    reinterpret_cast<void*>(&cell_debug_out<0>), reinterpret_cast<void*>(&cell_debug_out<1>),
    reinterpret_cast<void*>(&cell_debug_out<2>), reinterpret_cast<void*>(&cell_debug_out<3>),
    reinterpret_cast<void*>(&cell_debug_out<4>), reinterpret_cast<void*>(&cell_debug_out<5>),
    reinterpret_cast<void*>(&cell_debug_out<6>), reinterpret_cast<void*>(&cell_debug_out<7>)};

void* proc(HMODULE module, const char* name) {
  return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

void fill_cells_once() {
  static bool done = false;
  if (done) return;
  done = true;
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  HMODULE msvcrt = LoadLibraryW(L"msvcrt.dll");
  g_cells.alloc = reinterpret_cast<void*>(&cell_alloc);
  g_cells.free = reinterpret_cast<void*>(&cell_free);
  g_cells.realloc = reinterpret_cast<void*>(&cell_realloc);
  g_cells.abort = reinterpret_cast<void*>(&cell_abort);
  g_cells.memcpy = proc(msvcrt, "memcpy");
  g_cells.memmove = proc(msvcrt, "memmove");
  g_cells.memset = proc(msvcrt, "memset");
  g_cells.memcmp = proc(msvcrt, "memcmp");
  g_cells.frame_handler = proc(msvcrt, "__CxxFrameHandler3");
  // Falls back from msvcrt to vcruntime140 and then to the aborting stub, so this cell is never
  // null.
  if (!g_cells.frame_handler) {
    HMODULE vcruntime = LoadLibraryW(L"vcruntime140.dll");
    g_cells.frame_handler = proc(vcruntime, "__CxxFrameHandler3");
  }
  if (!g_cells.frame_handler) g_cells.frame_handler = reinterpret_cast<void*>(&cell_frame_handler_missing);
  g_cells.thread_id = proc(kernel32, "GetCurrentThreadId");
  g_cells.sleep = proc(kernel32, "Sleep");
  g_cells.lock = proc(kernel32, "AcquireSRWLockExclusive");
  g_cells.unlock = proc(kernel32, "ReleaseSRWLockExclusive");
  g_cells.qpc = reinterpret_cast<void*>(&cell_qpc);
  g_cells.qpf = reinterpret_cast<void*>(&cell_qpf);
  // Only a placeholder: fill_link puts the cell of the mod's own index in its copy.
  g_cells.debug_out = DEBUG_CELLS[0];
  g_cells.create_file = proc(kernel32, "CreateFileW");
  g_cells.read_file = proc(kernel32, "ReadFile");
  g_cells.write_file = reinterpret_cast<void*>(&cell_write_file);
  g_cells.flush_file = proc(kernel32, "FlushFileBuffers");
  g_cells.close_handle = proc(kernel32, "CloseHandle");
  g_cells.module_file_name = reinterpret_cast<void*>(&cell_module_file_name);
}

template <typename Slot>
void point(Slot& slot, void*& cell) {
  // The slot receives the address of the cell and not the function in it. The mod therefore calls
  // through two pointers, and changing the cell redirects it without touching the link record. The
  // cell must stay at its address while the mod is mapped.
  slot = reinterpret_cast<Slot>(&cell);
}

bool make_dirs(const std::wstring& path) {
  if (path.empty()) return false;
  DWORD attrs = GetFileAttributesW(path.c_str());
  // An existing path counts as success only when it is a folder; a plain file of that name gives
  // false.
  if (attrs != INVALID_FILE_ATTRIBUTES) return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t cut = path.find_last_of(L"\\/");
  // Creates missing parents first. For C:\games the last separator is at index 2, so the recursion
  // stops there and never tries to create the drive. A failed parent is not checked here, since
  // creating the child then fails too.
  if (cut != std::wstring::npos && cut > 2) make_dirs(path.substr(0, cut));
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring full_path(const std::wstring& path) {
  wchar_t buffer[4096];
  DWORD n = GetFullPathNameW(path.c_str(), 4096, buffer, nullptr);
  // A result of 4096 or more is the size that would be needed, not a filled buffer, so the path is
  // returned as it came.
  if (n == 0 || n >= 4096) return path;
  return std::wstring(buffer, n);
}

std::wstring stem_of(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // Cuts at the last dot only: my.mod.dll gives my.mod.
  size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

}  // namespace

void Services::fill_cells() { fill_cells_once(); }

void Services::reset() {
  // Clears what the last run recorded and puts writes back to normal. The clock, the echo switch
  // and the game path are not touched here; Host::start sets them right after this in
  // Harness::load.
  std::lock_guard<std::mutex> lock(mutex);
  debug_lines.clear();
  debug_mods.clear();
  natives.clear();
  notices.clear();
  sounds.clear();
  controls.clear();
  write_mode = int(WriteMode::Normal);
  write_only = 0;
  writes_seen = 0;
  aborts = 0;
  controls_held = 0;
}

// [SECTION] Hook calls ---------------------------------------------------------------
HookRegs regs_for_frame(u64 n) {
  HookRegs r{};
  // Puts the low 24 bits of the frame number above the lowest byte, which keeps the register's own
  // tag. For frame 5 low is 0x500 and rcx becomes 0x1c1c000000000501, so swapped registers and
  // values left over from another frame both show up.
  u64 low = (n & 0xFFFFFF) << 8;
  r.rcx = 0x1c1c000000000001 | low;
  r.rdx = 0x2d2d000000000002 | low;
  r.r8 = 0x3e3e000000000003 | low;
  r.r9 = 0x4f4f000000000004 | low;
  for (int i = 0; i < 4; ++i) {
    r.xmm[i][0] = 0x3ff0a5a500000010ull + (u64(i) << 32) + low;  // a double near 1.0
    // The upper halves are filled as well, so a hook that saves only the low 8 bytes of an xmm
    // register is caught.
    r.xmm[i][1] = 0x7e7e7e7e00000020ull + (u64(i) << 40) + low;
  }
  r.stack5 = 0x5a5a000000000005 | low;
  r.stack6 = 0x6b6b000000000006 | low;
  return r;
}

// [SECTION] Loading ------------------------------------------------------------------
Host::~Host() { unmap_all(); }

// Runs twice in a normal teardown, from ~Harness before the bus and the game are released and
// again from ~Host. The second pass finds null modules and does nothing.
void Host::unmap_all() {
  for (size_t i = 0; i < mods_.size(); ++i) {
    selected_ = i;
    unmap(mods_[i]);
  }
  selected_ = 0;
}

void Host::unmap(Mod& mod) {
  if (!mod.module) return;
  // The mod's own unload must run while its code is still mapped, and the file can be deleted only
  // after FreeLibrary, because Windows refuses to delete a mapped DLL.
  if (mod.unload) reinterpret_cast<i32 (*)()>(mod.unload)();
  FreeLibrary(mod.module);
  // A fresh copy is made for every load: the unmapped one is not needed again.
  if (options_.fresh_copy && !mod.mapped_path.empty()) DeleteFileW(mod.mapped_path.c_str());
  mod.module = nullptr;
  mod.link = nullptr;
  mod.table_slot = nullptr;
  // With these null, call_every_hook passes over the mod and has_entry_points reports false until
  // it is mapped again.
  mod.hook = mod.early_init = mod.queue_action = mod.unload = nullptr;
}

bool Host::select_mod(size_t index) {
  if (index >= mods_.size()) return false;
  selected_ = index;
  return true;
}

std::vector<std::string> Host::debug_lines_of(size_t mod) const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  std::vector<std::string> out;
  for (size_t i = 0; i < Services::debug_lines.size(); ++i)
    if (Services::debug_mods[i] == mod) out.push_back(Services::debug_lines[i]);
  return out;
}

bool Host::start(const Options& options, std::string& error) {
  options_ = options;
  Services::echo_debug = options.echo_debug;
  Services::fill_cells();
  Services::real_clock = options.clock == ClockMode::Real;
  Services::time_us = options.start_ms * 1000;

  // A fresh game folder: the mod's files, logs and settings all land here.
  if (options.game_dir.empty()) {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW ends its result with a backslash, so the folder name can be appended directly.
    std::wstring base = n ? std::wstring(temp, n) : L".\\";
    game_dir_ = base + L"zk-game-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(g_copy_counter.fetch_add(1));
  } else {
    game_dir_ = options.game_dir;
  }
  game_dir_ = full_path(game_dir_);
  // Paths are built by appending a backslash and a name, so trailing separators are removed here
  // once.
  while (!game_dir_.empty() && (game_dir_.back() == L'\\' || game_dir_.back() == L'/'))
    game_dir_.pop_back();
  if (!make_dirs(game_dir_)) {
    error = "cannot create the game folder " + narrow(game_dir_);
    return false;
  }
  // Only the path is set and no file is created. cell_module_file_name gives it to mods that ask
  // where the game runs.
  Services::game_exe = game_dir_ + L"\\GTA6.exe";
  // Keep the user's folders inside the game folder too, and start without a
  // game-folder override left over from elsewhere.
  std::wstring profile = game_dir_ + L"\\user";
  make_dirs(profile);
  SetEnvironmentVariableW(L"USERPROFILE", profile.c_str());
  SetEnvironmentVariableW(L"ZELKOR_GAME_DIR", nullptr);
  return true;
}

bool Host::load_mods(u8* game_base, std::string& error) {
  game_base_ = game_base;
  size_t count = 1 + options_.more_mods.size();
  if (count > MOD_LIMIT) {
    error = "at most " + std::to_string(MOD_LIMIT) + " mods";
    return false;
  }
  mods_.assign(count, Mod{});
  for (size_t i = 0; i < count; ++i) {
    Mod& mod = mods_[i];
    mod.dll = i == 0 ? options_.dll : options_.more_mods[i - 1].dll;
    mod.embedded_config = i == 0 ? options_.embedded_config : options_.more_mods[i - 1].embedded_config;
    // A lone mod takes the slot value from the options, so a test can choose it. Several mods get
    // theirs from index and count.
    mod.mod_slot = count == 1 ? options_.mod_slot : zelkor::mod_slot_value(u32(i), u32(count));
    selected_ = i;
    // Mods mapped before a failure stay in mods_ and are released by unmap_all.
    if (!map_dll(mod, error)) return false;
    fill_link(mod, i);
  }
  selected_ = 0;
  return true;
}

bool Host::map_dll(Mod& mod, std::string& error) {
  std::wstring source = full_path(mod.dll);
  std::wstring mapped = source;
  // Windows returns the already loaded module when the same path is loaded twice. A copy under a
  // new name gets its own globals, which lets one DLL be loaded as several mods and start afresh
  // on reload.
  if (options_.fresh_copy) {
    std::wstring dir = game_dir_ + L"\\harness-dlls";
    make_dirs(dir);
    mapped = dir + L"\\" + stem_of(source) + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
             std::to_wstring(g_copy_counter.fetch_add(1)) + L".dll";
    if (!CopyFileW(source.c_str(), mapped.c_str(), FALSE)) {
      error = "cannot copy " + narrow(source) + " (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
  }
  mod.module = LoadLibraryW(mapped.c_str());
  if (!mod.module) {
    error = "cannot load " + narrow(mapped) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  mod.mapped_path = mapped;
  mod.link = reinterpret_cast<zelkor::LinkRecord*>(proc(mod.module, "ZELKOR_LINK"));
  // This export and the entry points below may be missing and are then null, which the callers
  // check for. Only ZELKOR_LINK is required.
  mod.table_slot = reinterpret_cast<const zelkor::GameTable**>(proc(mod.module, "ZELKOR_GAME_TABLE"));
  mod.hook = proc(mod.module, "zelkor_input_hook");
  mod.early_init = proc(mod.module, "zelkor_early_init");
  mod.queue_action = proc(mod.module, "zelkor_queue_action");
  mod.unload = proc(mod.module, "zelkor_unload");
  if (!mod.link) {
    error = "the DLL exports no ZELKOR_LINK";
    return false;
  }
  // Checked before fill_link writes anything, since those writes rely on the record having the
  // layout this harness was built with.
  if (std::memcmp(mod.link->magic, zelkor::LINK_MAGIC, 8) != 0 ||
      mod.link->version != zelkor::LINK_VERSION) {
    error = "ZELKOR_LINK does not start with the expected magic and version";
    return false;
  }
  return true;
}

void Host::fill_link(Mod& mod, size_t index) {
  zelkor::LinkRecord* l = mod.link;
  // Each mod gets cells of its own (the same functions but its debugger
  // cell), so a host re-pointing one mod's cell leaves the others alone.
  constexpr size_t CELL_COUNT = sizeof(Cells) / sizeof(void*);
  // This vector must not be resized once point() has run, because the link record holds addresses
  // of its elements.
  mod.cells.assign(CELL_COUNT, nullptr);
  std::memcpy(mod.cells.data(), &g_cells, sizeof(Cells));
  Cells& c = *reinterpret_cast<Cells*>(mod.cells.data());
  c.debug_out = DEBUG_CELLS[index];
  l->game_base = reinterpret_cast<u64>(game_base_);
  l->game_handler = reinterpret_cast<u64>(&zk_fake_game_handler);
  point(l->alloc, c.alloc);
  point(l->free, c.free);
  point(l->realloc, c.realloc);
  point(l->abort, c.abort);
  point(l->memcpy, c.memcpy);
  point(l->memmove, c.memmove);
  point(l->memset, c.memset);
  point(l->memcmp, c.memcmp);
  point(l->frame_handler, c.frame_handler);
  point(l->get_current_thread_id, c.thread_id);
  point(l->sleep, c.sleep);
  point(l->lock, c.lock);
  point(l->unlock, c.unlock);
  point(l->query_performance_counter, c.qpc);
  point(l->query_performance_frequency, c.qpf);
  point(l->output_debug_string_a, c.debug_out);
  point(l->create_file_w, c.create_file);
  point(l->read_file, c.read_file);
  point(l->write_file, c.write_file);
  point(l->flush_file_buffers, c.flush_file);
  point(l->close_handle, c.close_handle);
  point(l->get_module_file_name_w, c.module_file_name);
  l->game_timestamp = options_.game_timestamp;
  l->mod_slot = mod.mod_slot;
  // Cleared first so that nothing of the DLL's initial content remains behind a shorter config. A
  // longer one is cut to the size of the field.
  std::memset(l->embedded_config, 0, sizeof(l->embedded_config));
  std::memcpy(l->embedded_config, mod.embedded_config.data(),
              std::min(mod.embedded_config.size(), sizeof(l->embedded_config)));

  // One table serves all mods. It is rebuilt for each of them from the same options, so the
  // pointers handed out earlier still see the same values.
  table_ = zelkor::GameTable{};
  std::memcpy(table_.magic, options_.game_table_magic, 8);
  table_.version = options_.game_table_version;
  for (const auto& cell : zelkor::game::BUILTIN_IMPORT_CELLS)
    table_.import_cells[cell.slot] = build_offset(options_.game_build, cell.offset);
  if (mod.table_slot) *mod.table_slot = options_.game_table ? &table_ : nullptr;
  // Keeps the writes above ahead of the flag, so a mod thread that sees host_ready set also sees a
  // complete record.
  MemoryBarrier();
  l->host_ready = options_.host_ready ? 1 : 0;  // last: the record is complete
}

void Host::hand_over_game_table(bool on) {
  for (Mod& mod : mods_)
    if (mod.table_slot) *mod.table_slot = on ? &table_ : nullptr;
}

bool Host::reload(std::string& error) {
  Mod& mod = sel();
  if (!mod.module) return false;
  // unmap leaves the DLL path, config and slot value in place, and selected_ does not change, so
  // the new copy returns with the same identity and debugger cell.
  unmap(mod);
  if (!map_dll(mod, error)) return false;
  fill_link(mod, selected_);
  return true;
}

bool Host::has_entry_points() const {
  const Mod& m = sel();
  return m.hook && m.early_init && m.queue_action && m.unload;
}

// [SECTION] Entry points ----------------------------------------------------------------
HookResult Host::call_hook(const HookRegs& regs) {
  if (!sel().hook) return HookResult{};
  return call_hook_at(sel().hook, regs);
}

HookResult Host::call_hook_at(void* hook, const HookRegs& regs) {
  HookResult result;
  // The 64 records are used in a ring. The atomic cursor gives calls on different threads
  // different records, as long as no more than 64 are under way at once.
  int slot = g_record_cursor.fetch_add(1) % HOOK_RECORD_COUNT;
  HookRecord* record = &zk_hook_records[slot];
  std::memset(record, 0, sizeof(*record));
  HookCallBlock block{regs, record};
  u64 returned = zk_call_hook_stub(hook, &block);
  // The record was cleared, so calls is 0 when the hook never reached the game's handler and 2
  // when it called it twice. Both count as a failure.
  result.handler_called = record->calls == 1;
  result.seen.rcx = record->rcx;
  result.seen.rdx = record->rdx;
  result.seen.r8 = record->r8;
  result.seen.r9 = record->r9;
  std::memcpy(result.seen.xmm, record->xmm, sizeof(record->xmm));
  result.seen.stack5 = record->stack5;
  result.seen.stack6 = record->stack6;
  // Compares all 112 bytes at once, which works because HookRegs has no padding and each of its
  // fields was copied into seen above.
  result.args_intact = result.handler_called && std::memcmp(&result.seen, &regs, sizeof(regs)) == 0;
  result.stack_intact = result.handler_called && record->rsp_seen == record->rsp_expected;
  result.callee_saved_intact = record->callee_saved_diff == 0;
  // The marker must have come back to the hook's caller as well as into the record, so a hook that
  // swallows or replaces the handler's result is found.
  result.marker_returned = returned == HANDLER_MARKER && record->result == HANDLER_MARKER;
  return result;
}

HookResult Host::call_every_hook(const HookRegs& regs) {
  HookResult r;
  for (size_t i = 0; i < mods_.size(); ++i) {
    if (!mods_[i].hook) continue;
    HookResult one = call_hook_at(mods_[i].hook, regs);
    // Keeps the first failure, or the first mod's result when all are fine. The remaining hooks
    // are still called: if the second of three fails, the third runs but its result is dropped.
    if (i == 0 || (r.ok() && !one.ok())) r = one;
  }
  return r;
}

void Host::early_init() {
  if (sel().early_init) reinterpret_cast<void (*)()>(sel().early_init)();
}

void Host::early_init_all_at_once() {
  // A starting gate: each thread counts itself in and spins until the count is 0, so the entries
  // begin as close together as possible. Mods without the entry must be counted too, since they
  // also get a thread.
  std::atomic<int> waiting{int(mods_.size())};
  std::vector<std::thread> threads;
  for (Mod& mod : mods_) {
    void* entry = mod.early_init;
    // entry is copied because it changes with each turn of the loop. waiting can be a reference,
    // since all threads are joined before it goes out of scope.
    threads.emplace_back([entry, &waiting] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) SwitchToThread();
      if (entry) reinterpret_cast<void (*)()>(entry)();
    });
  }
  for (std::thread& t : threads) t.join();
}

i32 Host::queue_action(const std::string& name) {
  // -100 comes from the harness itself and means that the DLL has no such entry point.
  if (!sel().queue_action) return -100;
  using Fn = i32 (*)(const u8*, u64);
  return reinterpret_cast<Fn>(sel().queue_action)(reinterpret_cast<const u8*>(name.data()), name.size());
}

i32 Host::queue_action_from_thread(const std::string& name) {
  i32 result = 0;
  std::thread worker([&] { result = queue_action(name); });
  // The join makes the result ready to read and means the call returns only once the action has
  // been queued or refused.
  worker.join();
  return result;
}

i32 Host::unload() {
  if (!sel().unload) return -100;
  // Runs the entry but leaves the DLL mapped and its pointers set, so unmap will call the same
  // entry again later.
  return reinterpret_cast<i32 (*)()>(sel().unload)();
}

// [SECTION] Clock, debugger lines, files ------------------------------------------------
void Host::set_time_ms(u64 ms) { Services::time_us = ms * 1000; }
void Host::advance_ms(u64 ms) { Services::time_us.fetch_add(ms * 1000); }
void Host::advance_frame() {
  // The real clock moves on its own; only the scenario clock is stepped, by 16000 us for a
  // frame_ms of 16.
  if (!Services::real_clock.load()) advance_ms(options_.frame_ms);
}
u64 Host::time_ms() const {
  if (!Services::real_clock.load()) return Services::time_us.load() / 1000;
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // Ticks are divided by ticks per millisecond: at 10 MHz that is 10000, so 123456789 ticks give
  // 12345 ms.
  return u64(now.QuadPart / (frequency.QuadPart / 1000));
}

void Host::arm_clock_gate() {
  if (!g_gate_entered) g_gate_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!g_gate_open) g_gate_open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Both events are cleared before the flag is set. Otherwise a call caught at once could run
  // through an open event left set by the last use.
  ResetEvent(g_gate_entered);
  ResetEvent(g_gate_open);
  g_gate_armed = true;
}

bool Host::wait_clock_gate_entered(u32 timeout_ms) {
  // False when the gate was never armed or when no call arrived within the timeout.
  return g_gate_entered && WaitForSingleObject(g_gate_entered, timeout_ms) == WAIT_OBJECT_0;
}

void Host::open_clock_gate() {
  // Disarmed first, so that no new call is caught while the held one is let go.
  g_gate_armed = false;
  if (g_gate_open) SetEvent(g_gate_open);
}

std::vector<std::string> Host::debug_lines() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return Services::debug_lines;
}

std::vector<std::string> Host::take_debug_lines() {
  std::lock_guard<std::mutex> lock(Services::mutex);
  std::vector<std::string> out;
  // The swap empties the shared list in one step under the lock, so no line is lost or returned
  // twice.
  out.swap(Services::debug_lines);
  Services::debug_mods.clear();
  return out;
}

void Host::set_echo_debug(bool on) { Services::echo_debug = on; }

bool Host::debug_contains(const std::string& part) const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  for (const auto& line : Services::debug_lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::wstring Host::game_path(const std::wstring& relative) const {
  return relative.empty() ? game_dir_ : game_dir_ + L"\\" + relative;
}

void Host::set_write_mode(WriteMode mode, u32 only_write) {
  Services::write_only = only_write;
  // Counting restarts with each new mode: with WriteMode::Fail and only_write 3, the next two
  // writes succeed, the third fails and later ones succeed again.
  Services::writes_seen = 0;
  Services::write_mode = int(mode);
}
u32 Host::abort_count() const { return Services::aborts.load(); }

long long Host::live_blocks() { return Services::live_blocks.load(); }
long long Host::live_bytes() { return Services::live_bytes.load(); }

}  // namespace zk_harness
