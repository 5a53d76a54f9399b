// Every Windows function the library calls beyond the host's link record, in
// one table: where each is found, whether its group needs it, and its calling
// shape. The library has no import table, so this is its import table, read
// at run time.
//
// Index
//   [SECTION] Where a function is found
//   [SECTION] The table
//   [SECTION] Groups and their functions
//   [SECTION] Lookup
//
// Adding a function is one line: a row in its group's list below,
//   X(Group, ExportedName, WHERE, REQUIRED or OPTIONAL, return type, (parameters))
// It then is the field `ExportedName` of the group's struct (GroupFunctions)
// and WinFn::Group_ExportedName. Records a function takes by pointer are
// `void*` here; their layouts stay with the code that fills them. A new
// place to look (other modules, another loader) is one more Where constant;
// a new group is one more list, struct, member of WindowsFunctions and row
// of WINDOWS_GROUPS.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

// [SECTION] Where a function is found ---------------------------------------

enum class Source : u8 {
  LoadedModule,    // the export of the first listed module that is loaded and has it
  LoadedOrLoad,    // the same, but a listed module not loaded yet is loaded with
                   // LoadLibraryExW (from the game's import cell)
  GameImportCell,  // the game's import cell of that name (sys/resolver.h)
  LoadedThenLoadW, // the export of the first listed module that is loaded and has it; when
                   // none is, each module in order is loaded with LoadLibraryW (the
                   // Loader group) until one has it
};

constexpr usize WHERE_MODULES = 4;

struct Where {
  Source source;
  const char* modules[WHERE_MODULES];  // tried in order; the rest null
};

// Always loaded in a Windows process, so never loaded by us.
constexpr Where KERNEL = {Source::LoadedModule, {"kernelbase.dll", "kernel32.dll"}};
constexpr Where USER32 = {Source::LoadedModule, {"user32.dll"}};
constexpr Where USER32_OR_LOAD = {Source::LoadedOrLoad, {"user32.dll"}};
constexpr Where GDI32_OR_LOAD = {Source::LoadedOrLoad, {"gdi32.dll"}};
constexpr Where GAME_IMPORT = {Source::GameImportCell, {}};
constexpr Where XINPUT = {Source::LoadedThenLoadW, {"xinput1_4.dll", "xinput9_1_0.dll", "xinput1_3.dll"}};
constexpr Where GAMEINPUT = {Source::LoadedModule, {"GameInput.dll"}};

enum class Need : u8 {
  Required,  // its group is unavailable without it
  Optional,  // null when missing; the caller skips what needs it
};
constexpr Need REQUIRED = Need::Required;
constexpr Need OPTIONAL = Need::Optional;

// [SECTION] The table -------------------------------------------------------
// One list per group, rows in the order they are looked for. The System
// group's order is also its slot order (the Windows function table).

#define ZK_SYSTEM_FUNCTIONS(X)                                                                   \
  X(System, VirtualAlloc, KERNEL, REQUIRED, void*, (void* address, u64 size, u32 type, u32 protect)) \
  X(System, VirtualFree, KERNEL, REQUIRED, i32, (void* address, u64 size, u32 type))               \
  X(System, VirtualProtect, KERNEL, REQUIRED, i32, (void* address, u64 size, u32 protect, u32* old)) \
  X(System, FlushInstructionCache, KERNEL, REQUIRED, i32, (void* process, const void* address, u64 size)) \
  X(System, GetCurrentProcess, KERNEL, REQUIRED, void*, ())                                        \
  X(System, GetCurrentProcessId, KERNEL, REQUIRED, u32, ())                                        \
  X(System, GetEnvironmentVariableW, KERNEL, REQUIRED, u32, (const u16* name, u16* buffer, u32 size)) \
  X(System, GetAsyncKeyState, USER32, REQUIRED, i16, (i32 vk))                                     \
  X(System, GetForegroundWindow, USER32, REQUIRED, void*, ())                                      \
  X(System, GetWindowThreadProcessId, USER32, REQUIRED, u32, (void* window, u32* process_id))      \
  X(System, GetWindowLongPtrW, USER32, REQUIRED, i64, (void* window, i32 index))                   \
  X(System, SetWindowLongPtrW, USER32, REQUIRED, i64, (void* window, i32 index, i64 value))        \
  X(System, CallWindowProcW, USER32, REQUIRED, i64, (void* proc, void* window, u32 message, u64 wparam, i64 lparam))

// VirtualQueryEx's buffer is a MEMORY_BASIC_INFORMATION (sys/resolver.cpp).
#define ZK_MEMORY_QUERY_FUNCTIONS(X)                                                             \
  X(MemoryQuery, VirtualQueryEx, GAME_IMPORT, REQUIRED, usize, (void* process, const void* address, void* buffer, usize length)) \
  X(MemoryQuery, GetCurrentProcess, GAME_IMPORT, REQUIRED, void*, ())

#define ZK_FILE_FUNCTIONS(X)                                                                     \
  X(File, GetFileAttributesW, GAME_IMPORT, OPTIONAL, u32, (const u16* path))                       \
  X(File, CreateDirectoryW, GAME_IMPORT, OPTIONAL, i32, (const u16* path, void* security))         \
  X(File, DeleteFileW, GAME_IMPORT, OPTIONAL, i32, (const u16* path))                              \
  X(File, MoveFileExW, GAME_IMPORT, OPTIONAL, i32, (const u16* from, const u16* to, u32 flags))  \
  X(File, GetLastError, KERNEL, OPTIONAL, u32, ())

// Rect is a RECT, Point a POINT, info a BITMAPINFO (src/screenshot/capture.cpp).
#define ZK_CAPTURE_FUNCTIONS(X)                                                                  \
  X(Capture, GetForegroundWindow, USER32_OR_LOAD, REQUIRED, void*, ())                             \
  X(Capture, GetWindowThreadProcessId, USER32_OR_LOAD, REQUIRED, u32, (void* window, u32* process_id)) \
  X(Capture, GetCurrentProcessId, KERNEL, REQUIRED, u32, ())                                       \
  X(Capture, GetClientRect, USER32_OR_LOAD, REQUIRED, i32, (void* window, void* rect))             \
  X(Capture, GetDC, USER32_OR_LOAD, REQUIRED, void*, (void* window))                               \
  X(Capture, ReleaseDC, USER32_OR_LOAD, REQUIRED, i32, (void* window, void* dc))                   \
  X(Capture, CreateCompatibleDC, GDI32_OR_LOAD, REQUIRED, void*, (void* dc))                       \
  X(Capture, DeleteDC, GDI32_OR_LOAD, REQUIRED, i32, (void* dc))                                   \
  X(Capture, CreateCompatibleBitmap, GDI32_OR_LOAD, REQUIRED, void*, (void* dc, i32 width, i32 height)) \
  X(Capture, SelectObject, GDI32_OR_LOAD, REQUIRED, void*, (void* dc, void* object))               \
  X(Capture, DeleteObject, GDI32_OR_LOAD, REQUIRED, i32, (void* object))                           \
  X(Capture, BitBlt, GDI32_OR_LOAD, REQUIRED, i32, (void* dst, i32 x, i32 y, i32 width, i32 height, void* src, i32 sx, i32 sy, u32 rop)) \
  X(Capture, GetDIBits, GDI32_OR_LOAD, REQUIRED, i32, (void* dc, void* bitmap, u32 start, u32 lines, void* bits, void* info, u32 usage)) \
  X(Capture, PrintWindow, USER32_OR_LOAD, OPTIONAL, i32, (void* window, void* dc, u32 flags))      \
  X(Capture, ClientToScreen, USER32_OR_LOAD, OPTIONAL, i32, (void* window, void* point))

// The cross-mod bus reserves its region at a fixed address (zelkor-rt/bus)
// and only tries its lock, whose word is an SRWLOCK (BOOLEAN result; bus_lock.h).
#define ZK_BUS_FUNCTIONS(X)                                                                      \
  X(Bus, VirtualAlloc, GAME_IMPORT, REQUIRED, void*, (void* address, u64 size, u32 type, u32 protect)) \
  X(Bus, TryAcquireSRWLockExclusive, KERNEL, OPTIONAL, u8, (u64* lock))

// The time is a SYSTEMTIME (src/screenshot/screenshot_names.h, LocalTime).
#define ZK_CLOCK_FUNCTIONS(X) X(Clock, GetLocalTime, KERNEL, REQUIRED, void, (void* time))

// LoadLibraryW loads the modules of LoadedThenLoadW rows.
#define ZK_LOADER_FUNCTIONS(X) X(Loader, LoadLibraryW, KERNEL, REQUIRED, void*, (const u16* path))

// Controllers (zelkor-rt/pad): the state is an XINPUT_STATE (pad/pad_abi.h);
// GameInputCreate is the fallback when the game's own import of it is unbound.
#define ZK_XINPUT_FUNCTIONS(X) X(XInput, XInputGetState, XINPUT, REQUIRED, u32, (u32 user, void* state))
#define ZK_GAMEINPUT_FUNCTIONS(X) X(GameInput, GameInputCreate, GAMEINPUT, REQUIRED, i32, (void** out))

#define ZK_WINDOWS_FUNCTIONS(X)                                                                  \
  ZK_SYSTEM_FUNCTIONS(X)                                                                         \
  ZK_MEMORY_QUERY_FUNCTIONS(X)                                                                   \
  ZK_FILE_FUNCTIONS(X)                                                                           \
  ZK_CAPTURE_FUNCTIONS(X)                                                                        \
  ZK_CLOCK_FUNCTIONS(X)                                                                          \
  ZK_LOADER_FUNCTIONS(X)                                                                         \
  ZK_XINPUT_FUNCTIONS(X)                                                                         \
  ZK_GAMEINPUT_FUNCTIONS(X)                                                                      \
  ZK_BUS_FUNCTIONS(X)

// [SECTION] Groups and their functions ----------------------------------------
// A group is looked up once, as a whole, when it is first asked for (or, for
// File, each function on its own when it is first asked for), and what was
// found is kept for the load of the library.

enum class WinGroup : u8 {
  System, MemoryQuery, File, Capture, Clock, Loader, XInput, GameInput, Bus, COUNT
};

enum class GroupBuild : u8 {
  Whole,       // all rows at once; unavailable when a required one is missing
  EachOnItsOwn,  // every row separately, at its first use
};

struct WindowsGroup {
  WinGroup group;
  GroupBuild build;
  bool needs_host_link;  // without a ready link: nothing, and nothing tried yet
};

constexpr WindowsGroup WINDOWS_GROUPS[] = {
    {WinGroup::System, GroupBuild::Whole, false},
    {WinGroup::MemoryQuery, GroupBuild::Whole, true},
    {WinGroup::File, GroupBuild::EachOnItsOwn, true},
    {WinGroup::Capture, GroupBuild::Whole, false},
    {WinGroup::Clock, GroupBuild::Whole, false},
    {WinGroup::Loader, GroupBuild::Whole, false},
    {WinGroup::XInput, GroupBuild::Whole, false},
    {WinGroup::GameInput, GroupBuild::Whole, false},
    {WinGroup::Bus, GroupBuild::Whole, true},
};
constexpr usize WIN_GROUP_COUNT = usize(WinGroup::COUNT);
static_assert(sizeof(WINDOWS_GROUPS) / sizeof(WINDOWS_GROUPS[0]) == WIN_GROUP_COUNT,
              "one row per group");

#define ZK_WINDOWS_FIELD(group, name, where, need, result, parameters) \
  result(ZK_WINAPI* name) parameters;

struct SystemFunctions {
  ZK_SYSTEM_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct MemoryQueryFunctions {
  ZK_MEMORY_QUERY_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct FileFunctions {
  ZK_FILE_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct CaptureFunctions {
  ZK_CAPTURE_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct ClockFunctions {
  ZK_CLOCK_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct LoaderFunctions {
  ZK_LOADER_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct XInputFunctions {
  ZK_XINPUT_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct GameInputFunctions {
  ZK_GAMEINPUT_FUNCTIONS(ZK_WINDOWS_FIELD)
};
struct BusFunctions {
  ZK_BUS_FUNCTIONS(ZK_WINDOWS_FIELD)
};

// Every group's functions; the member of a group is named as the group.
struct WindowsFunctions {
  SystemFunctions System;
  MemoryQueryFunctions MemoryQuery;
  FileFunctions File;
  CaptureFunctions Capture;
  ClockFunctions Clock;
  LoaderFunctions Loader;
  XInputFunctions XInput;
  GameInputFunctions GameInput;
  BusFunctions Bus;
};

#undef ZK_WINDOWS_FIELD

enum class WinFn : u16 {
#define ZK_WINDOWS_ID(group, name, ...) group##_##name,
  ZK_WINDOWS_FUNCTIONS(ZK_WINDOWS_ID)
#undef ZK_WINDOWS_ID
  COUNT
};
constexpr usize WIN_FN_COUNT = usize(WinFn::COUNT);

struct WindowsFunctionRow {
  WinGroup group;
  const char* name;  // exported name, exact and case-sensitive
  const Where* where;
  Need need;
  u32 offset;  // of the function's field in WindowsFunctions
};

constexpr WindowsFunctionRow WINDOWS_FUNCTION_ROWS[WIN_FN_COUNT] = {
#define ZK_WINDOWS_ROW(group, name, where, need, ...) \
  {WinGroup::group, #name, &where, need, u32(__builtin_offsetof(WindowsFunctions, group.name))},
    ZK_WINDOWS_FUNCTIONS(ZK_WINDOWS_ROW)
#undef ZK_WINDOWS_ROW
};

// The calling shape of one row, for windows_function<F>().
template <WinFn F>
struct WindowsFunctionType;
#define ZK_WINDOWS_TYPE(group, name, ...)                    \
  template <>                                                \
  struct WindowsFunctionType<WinFn::group##_##name> {        \
    using Type = decltype(group##Functions::name);           \
  };
ZK_WINDOWS_FUNCTIONS(ZK_WINDOWS_TYPE)
#undef ZK_WINDOWS_TYPE

// [SECTION] Lookup ------------------------------------------------------------

// A Whole group's functions once every required one was found: looked up on
// the first call from any thread (one thread builds, the others wait) and
// read only when complete; null when a required one is missing (kept so for
// the load) or, for a group that needs it, while the host link is not ready.
const void* windows_group(WinGroup group);

// The Windows function table: the System group.
using WindowsTable = SystemFunctions;
inline const WindowsTable* windows_table() {
  return static_cast<const WindowsTable*>(windows_group(WinGroup::System));
}
inline const MemoryQueryFunctions* memory_query_functions() {
  return static_cast<const MemoryQueryFunctions*>(windows_group(WinGroup::MemoryQuery));
}
inline const CaptureFunctions* capture_functions() {
  return static_cast<const CaptureFunctions*>(windows_group(WinGroup::Capture));
}
inline const ClockFunctions* clock_functions() {
  return static_cast<const ClockFunctions*>(windows_group(WinGroup::Clock));
}
inline const LoaderFunctions* loader_functions() {
  return static_cast<const LoaderFunctions*>(windows_group(WinGroup::Loader));
}
inline const XInputFunctions* xinput_functions() {
  return static_cast<const XInputFunctions*>(windows_group(WinGroup::XInput));
}
inline const GameInputFunctions* gameinput_functions() {
  return static_cast<const GameInputFunctions*>(windows_group(WinGroup::GameInput));
}
inline const BusFunctions* bus_functions() {
  return static_cast<const BusFunctions*>(windows_group(WinGroup::Bus));
}

// One function: for an EachOnItsOwn group looked up on its first use (found
// or not, kept for the load); for a Whole group its field once the group is
// available. Null when missing.
void* windows_function_address(WinFn function);

template <WinFn F>
typename WindowsFunctionType<F>::Type windows_function() {
  return reinterpret_cast<typename WindowsFunctionType<F>::Type>(windows_function_address(F));
}

// How many times the group was looked up (not served) in this load: once at
// most for a Whole group, once per row for an EachOnItsOwn one.
u32 windows_group_builds(WinGroup group);

}  // namespace zelkor
