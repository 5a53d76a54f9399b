// The key-name table: the framework's numbering of the keys a binding can
// name, each with its printed name, an accepted alias and its Windows
// virtual-key code. The harness presses keys by these same names.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

constexpr usize KEY_COUNT = 86;
constexpr u8 KEY_SHIFT = 3;  // the modifiers' own entries, used when a
constexpr u8 KEY_CTRL = 4;   // binding is one modifier alone
constexpr u8 KEY_ALT = 5;
constexpr u8 KEY_ESCAPE = 8;

struct KeyName {
  const char* name;   // printed name, e.g. "NumpadMultiply"
  const char* alias;  // a second accepted name, or null
  u8 vk;              // Windows virtual-key code
};

// Indexed by key code. Constant data, safe to read from any thread.
inline constexpr KeyName KEY_NAMES[KEY_COUNT] = {
    {"Backspace", nullptr, 0x08},  // 0
    {"Tab", nullptr, 0x09},  // 1
    {"Enter", "Return", 0x0D},  // 2
    {"Shift", nullptr, 0x10},  // 3
    {"Ctrl", "Control", 0x11},  // 4
    {"Alt", nullptr, 0x12},  // 5
    {"Pause", nullptr, 0x13},  // 6
    {"CapsLock", nullptr, 0x14},  // 7
    {"Escape", "Esc", 0x1B},  // 8
    {"Space", nullptr, 0x20},  // 9
    {"PageUp", "PgUp", 0x21},  // 10
    {"PageDown", "PgDn", 0x22},  // 11
    {"End", nullptr, 0x23},  // 12
    {"Home", nullptr, 0x24},  // 13
    {"Left", nullptr, 0x25},  // 14
    {"Up", nullptr, 0x26},  // 15
    {"Right", nullptr, 0x27},  // 16
    {"Down", nullptr, 0x28},  // 17
    {"Insert", "Ins", 0x2D},  // 18
    {"Delete", "Del", 0x2E},  // 19
    {"0", nullptr, 0x30},  // 20
    {"1", nullptr, 0x31},  // 21
    {"2", nullptr, 0x32},  // 22
    {"3", nullptr, 0x33},  // 23
    {"4", nullptr, 0x34},  // 24
    {"5", nullptr, 0x35},  // 25
    {"6", nullptr, 0x36},  // 26
    {"7", nullptr, 0x37},  // 27
    {"8", nullptr, 0x38},  // 28
    {"9", nullptr, 0x39},  // 29
    {"A", nullptr, 0x41},  // 30
    {"B", nullptr, 0x42},  // 31
    {"C", nullptr, 0x43},  // 32
    {"D", nullptr, 0x44},  // 33
    {"E", nullptr, 0x45},  // 34
    {"F", nullptr, 0x46},  // 35
    {"G", nullptr, 0x47},  // 36
    {"H", nullptr, 0x48},  // 37
    {"I", nullptr, 0x49},  // 38
    {"J", nullptr, 0x4A},  // 39
    {"K", nullptr, 0x4B},  // 40
    {"L", nullptr, 0x4C},  // 41
    {"M", nullptr, 0x4D},  // 42
    {"N", nullptr, 0x4E},  // 43
    {"O", nullptr, 0x4F},  // 44
    {"P", nullptr, 0x50},  // 45
    {"Q", nullptr, 0x51},  // 46
    {"R", nullptr, 0x52},  // 47
    {"S", nullptr, 0x53},  // 48
    {"T", nullptr, 0x54},  // 49
    {"U", nullptr, 0x55},  // 50
    {"V", nullptr, 0x56},  // 51
    {"W", nullptr, 0x57},  // 52
    {"X", nullptr, 0x58},  // 53
    {"Y", nullptr, 0x59},  // 54
    {"Z", nullptr, 0x5A},  // 55
    {"Numpad0", "Num0", 0x60},  // 56
    {"Numpad1", "Num1", 0x61},  // 57
    {"Numpad2", "Num2", 0x62},  // 58
    {"Numpad3", "Num3", 0x63},  // 59
    {"Numpad4", "Num4", 0x64},  // 60
    {"Numpad5", "Num5", 0x65},  // 61
    {"Numpad6", "Num6", 0x66},  // 62
    {"Numpad7", "Num7", 0x67},  // 63
    {"Numpad8", "Num8", 0x68},  // 64
    {"Numpad9", "Num9", 0x69},  // 65
    {"NumpadMultiply", "NumpadStar", 0x6A},  // 66
    {"NumpadAdd", "NumpadPlus", 0x6B},  // 67
    {"NumpadSubtract", "NumpadMinus", 0x6D},  // 68
    {"NumpadDecimal", "NumpadDot", 0x6E},  // 69
    {"NumpadDivide", "NumpadSlash", 0x6F},  // 70
    {"F1", nullptr, 0x70},  // 71
    {"F2", nullptr, 0x71},  // 72
    {"F3", nullptr, 0x72},  // 73
    {"F4", nullptr, 0x73},  // 74
    {"F5", nullptr, 0x74},  // 75
    {"F6", nullptr, 0x75},  // 76
    {"F7", nullptr, 0x76},  // 77
    {"F8", nullptr, 0x77},  // 78
    {"F9", nullptr, 0x78},  // 79
    {"F10", nullptr, 0x79},  // 80
    {"F11", nullptr, 0x7A},  // 81
    {"F12", nullptr, 0x7B},  // 82
    {"Comma", nullptr, 0xBC},  // 83
    {"Minus", nullptr, 0xBD},  // 84
    {"Period", nullptr, 0xBE},  // 85
};

}  // namespace zelkor
