// Key presses through SendInput, by the framework's key names.
#include <cctype>
#include <cstring>

#include "tools/harness/harness.h"
#include "zelkor-rt/key_names.h"

namespace zk_harness {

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

}  // namespace zk_harness
