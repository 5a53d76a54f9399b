// The keyboard the mod reads (input.h): key presses through SendInput, by
// the framework's key names, and the game's key-state buffer in the image.
//
// Sections:
//   [SECTION] SendInput
//   [SECTION] The game's key-state buffer
#include <atomic>
#include <cctype>
#include <cstring>

#include "tools/harness/fake_game.h"
#include "tools/harness/input.h"
#include "tools/harness/services.h"
#include "zelkor-rt/key_names.h"

namespace zk_harness {

namespace game = zelkor::game;

// [SECTION] SendInput -------------------------------------------------------------------
namespace {

struct HarnessKey {
  const char* name;
  u8 vk;
};

// Names only the harness knows, looked for before the framework's: the
// modifiers are pressed as their left keys (as a hand on a keyboard does),
// and each side of them can be pressed by its own name.
constexpr HarnessKey HARNESS_KEYS[] = {
    {"Shift", VK_LSHIFT}, {"Ctrl", VK_LCONTROL}, {"Control", VK_LCONTROL},
    {"LShift", VK_LSHIFT}, {"RShift", VK_RSHIFT}, {"LCtrl", VK_LCONTROL}, {"RCtrl", VK_RCONTROL},
    {"LAlt", VK_LMENU}, {"RAlt", VK_RMENU},
};

bool same_name(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool extended(u8 vk) {
  switch (vk) {
    case VK_RCONTROL: case VK_RMENU: case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_DIVIDE:
      return true;
    default:
      return false;
  }
}

}  // namespace

u8 vk_by_name(const std::string& name) {
  for (const HarnessKey& k : HARNESS_KEYS)
    if (same_name(name, k.name)) return k.vk;
  // The framework's key-name table, names and aliases.
  for (const zelkor::KeyName& k : zelkor::KEY_NAMES)
    if (same_name(name, k.name) || (k.alias && same_name(name, k.alias))) return k.vk;
  return 0;
}

void send_key(u8 vk, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  SendInput(1, &input, sizeof(INPUT));
}

void release_test_keys() {
  for (const HarnessKey& k : HARNESS_KEYS) send_key(k.vk, false);
  for (const zelkor::KeyName& k : zelkor::KEY_NAMES) send_key(k.vk, false);
}

// [SECTION] The game's key-state buffer ---------------------------------------------------
namespace {

// Churn: the page holding the key arrays and counter is made inaccessible;
// every access faults into the handler below, which lets the one access
// through (single step) and, on reads of the counter, moves the counter on.
struct Churn {
  std::atomic<bool> on{false};
  u8* image = nullptr;     // the image whose key page is guarded
  u8 tag_base = 'A';
  u32 copies = 0;          // copies of the arrays started so far
  bool copy_open = false;  // an array access happened since the last counter read
  std::atomic<u32> counter_reads{0};
  PVOID handler = nullptr;
};
Churn g_churn;
thread_local bool t_reprotect = false;

u8* key_page(u8* image) {
  return reinterpret_cast<u8*>(reinterpret_cast<uintptr_t>(image + at_build(game::KEY_STATE_ARRAYS)) & ~uintptr_t(0xFFF));
}

void protect_key_page(u8* image, DWORD protection) {
  DWORD old = 0;
  u8* first = key_page(image);
  u8* last = reinterpret_cast<u8*>(reinterpret_cast<uintptr_t>(image + at_build(game::KEY_STATE_COUNTER) + 3) & ~uintptr_t(0xFFF));
  VirtualProtect(first, size_t(last - first) + 0x1000, protection, &old);
}

void write_tagged_arrays(u8* image, u8 vk) {
  u8* arrays = image + at_build(game::KEY_STATE_ARRAYS);
  std::memset(arrays, 0, 512);
  arrays[vk] = 0x80;
  arrays[256 + vk] = 0x80;
}

LONG CALLBACK churn_handler(EXCEPTION_POINTERS* info) {
  EXCEPTION_RECORD* r = info->ExceptionRecord;
  u8* image = g_churn.image;
  if (r->ExceptionCode == EXCEPTION_SINGLE_STEP && t_reprotect) {
    t_reprotect = false;
    if (g_churn.on.load()) protect_key_page(image, PAGE_NOACCESS);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || !g_churn.on.load() || !image ||
      r->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  u8* address = reinterpret_cast<u8*>(r->ExceptionInformation[1]);
  u8* page = key_page(image);
  if (address < page || address >= page + 0x2000) return EXCEPTION_CONTINUE_SEARCH;
  protect_key_page(image, PAGE_READWRITE);
  u8* counter = image + at_build(game::KEY_STATE_COUNTER);
  u8* arrays = image + at_build(game::KEY_STATE_ARRAYS);
  if (address >= counter && address < counter + 4) {
    g_churn.counter_reads.fetch_add(1);
    ++*reinterpret_cast<u32*>(counter);
    g_churn.copy_open = false;
  } else if (address >= arrays && address < arrays + 512 && !g_churn.copy_open) {
    g_churn.copy_open = true;
    ++g_churn.copies;
    write_tagged_arrays(image, u8(g_churn.tag_base + g_churn.copies));
  }
  t_reprotect = true;
  info->ContextRecord->EFlags |= 0x100;  // trap after the one access
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void remove_key_churn(u8* image) {
  if (!g_churn.handler) return;
  g_churn.on = false;
  RemoveVectoredExceptionHandler(g_churn.handler);
  g_churn.handler = nullptr;
  if (image) protect_key_page(image, PAGE_EXECUTE_READWRITE);
  g_churn.image = nullptr;
}

void Input::set_game_key(u8 vk, bool down) {
  if (game_.image_kind() != ImageKind::Full) return;
  u8* image = game_.base();
  bool churn = g_churn.on.load();
  if (churn) protect_key_page(image, PAGE_READWRITE);
  u8* arrays = image + at_build(game::KEY_STATE_ARRAYS);
  u32* counter = reinterpret_cast<u32*>(image + at_build(game::KEY_STATE_COUNTER));
  u32 current = *counter & 1;
  u8* from = arrays + current * 256;
  u8* to = arrays + (current ^ 1) * 256;
  std::memcpy(to, from, 256);
  to[vk] = down ? 0x80 : 0;
  MemoryBarrier();
  *counter += 1;  // the other array becomes current
  if (churn) protect_key_page(image, PAGE_NOACCESS);
}

void Input::clear_game_keys() {
  if (game_.image_kind() != ImageKind::Full) return;
  u8* image = game_.base();
  bool churn = g_churn.on.load();
  if (churn) protect_key_page(image, PAGE_READWRITE);
  std::memset(image + at_build(game::KEY_STATE_ARRAYS), 0, 512);
  if (churn) protect_key_page(image, PAGE_NOACCESS);
}

void Input::set_key_counter_churn(bool on, u8 tag_base) {
  if (game_.image_kind() != ImageKind::Full) return;
  u8* image = game_.base();
  if (on) {
    g_churn.image = image;
    g_churn.tag_base = tag_base;
    g_churn.copies = 0;
    g_churn.copy_open = false;
    g_churn.counter_reads = 0;
    if (!g_churn.handler) g_churn.handler = AddVectoredExceptionHandler(1, &churn_handler);
    g_churn.on = true;
    protect_key_page(image, PAGE_NOACCESS);
  } else {
    g_churn.on = false;
    protect_key_page(image, PAGE_EXECUTE_READWRITE);
  }
}

u32 Input::key_counter_reads() const { return g_churn.counter_reads.load(); }

}  // namespace zk_harness
