// Key presses through SendInput, and the framework's key names.
#include <cctype>
#include <cstring>

#include "tools/harness/harness.h"

namespace zk_harness {

namespace {

struct KeyName {
  const char* name;
  u8 vk;
};

// The framework's names (with their aliases), plus the side variants of the
// modifiers that only the harness needs.
constexpr KeyName KEY_NAMES[] = {
    {"Backspace", 0x08}, {"Tab", 0x09}, {"Enter", 0x0D}, {"Return", 0x0D},
    {"Shift", VK_LSHIFT}, {"Ctrl", VK_LCONTROL}, {"Control", VK_LCONTROL}, {"Alt", VK_MENU},
    {"LShift", VK_LSHIFT}, {"RShift", VK_RSHIFT}, {"LCtrl", VK_LCONTROL}, {"RCtrl", VK_RCONTROL},
    {"LAlt", VK_LMENU}, {"RAlt", VK_RMENU},
    {"Pause", 0x13}, {"CapsLock", 0x14}, {"Escape", 0x1B}, {"Esc", 0x1B}, {"Space", 0x20},
    {"PageUp", 0x21}, {"PgUp", 0x21}, {"PageDown", 0x22}, {"PgDn", 0x22}, {"End", 0x23},
    {"Home", 0x24}, {"Left", 0x25}, {"Up", 0x26}, {"Right", 0x27}, {"Down", 0x28},
    {"Insert", 0x2D}, {"Ins", 0x2D}, {"Delete", 0x2E}, {"Del", 0x2E},
    {"NumpadMultiply", 0x6A}, {"NumpadStar", 0x6A}, {"NumpadAdd", 0x6B}, {"NumpadPlus", 0x6B},
    {"NumpadSubtract", 0x6D}, {"NumpadMinus", 0x6D}, {"NumpadDecimal", 0x6E},
    {"NumpadDot", 0x6E}, {"NumpadDivide", 0x6F}, {"NumpadSlash", 0x6F},
    {"Comma", 0xBC}, {"Minus", 0xBD}, {"Period", 0xBE},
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
  for (const KeyName& k : KEY_NAMES)
    if (same_name(name, k.name)) return k.vk;
  if (name.size() == 1) {
    char c = char(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return u8(c);
  }
  auto number = [&](size_t from) -> int {
    if (name.size() <= from || name.size() > from + 2) return -1;
    int v = 0;
    for (size_t i = from; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
      v = v * 10 + (name[i] - '0');
    }
    return v;
  };
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    int f = number(1);
    if (f >= 1 && f <= 12) return u8(0x70 + f - 1);
  }
  for (const char* prefix : {"Numpad", "Num"}) {
    size_t n = std::strlen(prefix);
    if (name.size() == n + 1 && same_name(name.substr(0, n), prefix)) {
      int d = number(n);
      if (d >= 0 && d <= 9) return u8(0x60 + d);
    }
  }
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
  for (const KeyName& k : KEY_NAMES) send_key(k.vk, false);
  for (u8 vk = '0'; vk <= '9'; ++vk) send_key(vk, false);
  for (u8 vk = 'A'; vk <= 'Z'; ++vk) send_key(vk, false);
  for (u8 vk = 0x60; vk <= 0x69; ++vk) send_key(vk, false);
  for (u8 vk = 0x70; vk <= 0x7B; ++vk) send_key(vk, false);
  send_key(VK_SHIFT, false);
  send_key(VK_CONTROL, false);
}

}  // namespace zk_harness
