// The Windows constants the library passes to Windows or reads back from it,
// each written once, under its documented name, in the namespace zelkor::win.
// The functions they go with are the table of sys/windows_functions.h.
//
// Index
//   [SECTION] Memory
//   [SECTION] Files
//   [SECTION] Drawing
//   [SECTION] Virtual keys
//   [SECTION] The constants
//
// Adding one is a row in its section's list, X(type, NAME, value), with
// NAME exactly as the Windows headers spell it: the Wine tests compare every
// row with the Windows headers' own value (tests/wine/windows_constants_test.cpp).
// A program that includes <windows.h> cannot include this header (its macros
// carry the same names); the harness and the Wine tests use <windows.h>.
#pragma once

#include "zelkor-rt/base/types.h"

// [SECTION] Memory ----------------------------------------------------------------
// VirtualAlloc's allocation types, MEMORY_BASIC_INFORMATION's state and the
// page protections (a region's protection is one of them, maybe with PAGE_GUARD).
#define ZK_WINDOWS_MEMORY_CONSTANTS(X)  \
  X(u32, MEM_COMMIT, 0x1000)            \
  X(u32, MEM_RESERVE, 0x2000)           \
  X(u32, PAGE_NOACCESS, 0x01)           \
  X(u32, PAGE_READONLY, 0x02)           \
  X(u32, PAGE_READWRITE, 0x04)          \
  X(u32, PAGE_WRITECOPY, 0x08)          \
  X(u32, PAGE_EXECUTE, 0x10)            \
  X(u32, PAGE_EXECUTE_READ, 0x20)       \
  X(u32, PAGE_EXECUTE_READWRITE, 0x40)  \
  X(u32, PAGE_EXECUTE_WRITECOPY, 0x80)  \
  X(u32, PAGE_GUARD, 0x100)

// [SECTION] Files -------------------------------------------------------------------
// CreateFileW's access, sharing, disposition and attributes, GetFileAttributesW's
// answers and MoveFileExW's flags.
#define ZK_WINDOWS_FILE_CONSTANTS(X)         \
  X(u32, GENERIC_READ, 0x80000000)           \
  X(u32, GENERIC_WRITE, 0x40000000)          \
  X(u32, FILE_SHARE_READ, 0x01)              \
  X(u32, FILE_SHARE_WRITE, 0x02)             \
  X(u32, FILE_SHARE_DELETE, 0x04)            \
  X(u32, CREATE_ALWAYS, 2)                   \
  X(u32, OPEN_EXISTING, 3)                   \
  X(u32, FILE_ATTRIBUTE_READONLY, 0x01)      \
  X(u32, FILE_ATTRIBUTE_DIRECTORY, 0x10)     \
  X(u32, FILE_ATTRIBUTE_NORMAL, 0x80)        \
  X(u32, INVALID_FILE_ATTRIBUTES, 0xFFFFFFFF) \
  X(u32, MOVEFILE_REPLACE_EXISTING, 0x01)    \
  X(u32, MOVEFILE_WRITE_THROUGH, 0x08)

// [SECTION] Drawing -----------------------------------------------------------------
// BitBlt's raster operation, GetDIBits' colour use and PrintWindow's flags.
#define ZK_WINDOWS_DRAWING_CONSTANTS(X) \
  X(u32, SRCCOPY, 0x00CC0020)           \
  X(u32, DIB_RGB_COLORS, 0)             \
  X(u32, PW_CLIENTONLY, 0x01)           \
  X(u32, PW_RENDERFULLCONTENT, 0x02)

// [SECTION] Virtual keys ------------------------------------------------------------
// The modifiers (key_names.h holds every key a binding can name): each generic
// key and its left and right variants.
#define ZK_WINDOWS_KEY_CONSTANTS(X) \
  X(u8, VK_SHIFT, 0x10)             \
  X(u8, VK_CONTROL, 0x11)           \
  X(u8, VK_MENU, 0x12)              \
  X(u8, VK_LSHIFT, 0xA0)            \
  X(u8, VK_RSHIFT, 0xA1)            \
  X(u8, VK_LCONTROL, 0xA2)          \
  X(u8, VK_RCONTROL, 0xA3)          \
  X(u8, VK_LMENU, 0xA4)             \
  X(u8, VK_RMENU, 0xA5)

#define ZK_WINDOWS_CONSTANTS(X)   \
  ZK_WINDOWS_MEMORY_CONSTANTS(X)  \
  ZK_WINDOWS_FILE_CONSTANTS(X)    \
  ZK_WINDOWS_DRAWING_CONSTANTS(X) \
  ZK_WINDOWS_KEY_CONSTANTS(X)

// [SECTION] The constants -----------------------------------------------------------

namespace zelkor::win {

#define ZK_WINDOWS_CONSTANT(type, name, value) constexpr type name = value;
ZK_WINDOWS_CONSTANTS(ZK_WINDOWS_CONSTANT)
#undef ZK_WINDOWS_CONSTANT

}  // namespace zelkor::win
