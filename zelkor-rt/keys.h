// Key bindings and controller chords: hotkey text <-> hotkeys, chord text <->
// button masks, and the 86-entry key-name table.
//
// Index
//   [SECTION] Hotkey
//   [SECTION] Key-name table
//   [SECTION] Key bindings
//   [SECTION] Controller chords
//
// All name comparisons ignore ASCII case. Nothing here logs: callers decide
// what a failure means (keep a default, or "does not match").
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"
#include "zelkor-rt/key_names.h"

namespace zelkor {

// [SECTION] Hotkey

// Four bytes, compared as a whole: Ctrl, Shift and Alt must (1) or must not
// (0) be held; key is a code 0..85 of the key-name table.
struct Hotkey {
  u8 ctrl;
  u8 shift;
  u8 alt;
  u8 key;
  bool operator==(const Hotkey& o) const {
    return ctrl == o.ctrl && shift == o.shift && alt == o.alt && key == o.key;
  }
  bool operator!=(const Hotkey& o) const { return !(*this == o); }
};
ZK_CHECK_SIZE(Hotkey, 4);

// [SECTION] Key-name table
// The table itself is in key_names.h, which the harness shares.

// The virtual-key code of a key code; 0 for a code outside the table.
u8 key_vk(u8 code);
// The printed name of a key code; "?" for a code outside the table.
Str key_printed_name(u8 code);
// The key code whose name or alias equals `name` ignoring ASCII case.
Opt<u8> find_key_code(Str name);

// [SECTION] Key bindings

enum class BindingError : u8 {
  Empty = 0,       // "empty key binding"
  UnknownKey = 1,  // "unknown key name"
  NotOneKey = 2,   // "a binding is modifiers plus exactly one key, e.g. Ctrl+F5"
};
Str binding_error_text(BindingError error);

struct BindingsResult {
  bool ok = true;
  BindingError error = BindingError::Empty;  // meaningful when !ok
  Vec<Hotkey> hotkeys;                       // when ok; empty means unbound

  Str error_text() const { return binding_error_text(error); }
};

// "Ctrl+Shift+F12, Pause" -> hotkeys without duplicates; "none" or "unbound"
// -> the empty list. The first error ends the parse with no partial list.
BindingsResult parse_key_bindings(Str text);
// The same into a list the caller keeps (emptied first, and left empty on
// an error), so that a reader of many bindings does not allocate a list for
// each: the error, or none when the text parses.
Opt<BindingError> parse_key_bindings_into(Str text, Vec<Hotkey>& hotkeys);

// "Ctrl+Shift+F12"; a modifier alone prints as itself ("Ctrl").
String format_key_binding(Hotkey hotkey);
// The hotkeys joined by ", " ("F12, Ctrl+F5"); the empty list gives "none",
// which parses back as unbound.
String format_key_bindings(const Hotkey* hotkeys, usize count);
inline String format_key_bindings(const Vec<Hotkey>& hotkeys) {
  return format_key_bindings(hotkeys.data(), hotkeys.size());
}

// The virtual keys that must be down for a hotkey: the key's own first, then
// Ctrl, Shift and Alt for each flag set. Fixed storage: it is asked every frame.
struct BindingKeys {
  u8 vk[4];
  u8 count;
  const u8* begin() const { return vk; }
  const u8* end() const { return vk + count; }
};
BindingKeys binding_keys(Hotkey hotkey);

// [SECTION] Controller chords
// Masks use the XInput button bits.

constexpr u16 PAD_DPAD_UP = 0x0001;
constexpr u16 PAD_DPAD_DOWN = 0x0002;
constexpr u16 PAD_DPAD_LEFT = 0x0004;
constexpr u16 PAD_DPAD_RIGHT = 0x0008;
constexpr u16 PAD_MENU = 0x0010;
constexpr u16 PAD_VIEW = 0x0020;
constexpr u16 PAD_L3 = 0x0040;
constexpr u16 PAD_R3 = 0x0080;
constexpr u16 PAD_LB = 0x0100;
constexpr u16 PAD_RB = 0x0200;
constexpr u16 PAD_A = 0x1000;
constexpr u16 PAD_B = 0x2000;
constexpr u16 PAD_X = 0x4000;
constexpr u16 PAD_Y = 0x8000;

// Every button a chord can name, in the order chords are printed, with its
// names: the first is the printed one, the others (up to the first null)
// are accepted too. The harness names buttons from this table as well.
struct PadButton {
  u16 bit;
  const char* names[5];
};
inline constexpr PadButton PAD_BUTTONS[] = {
    {PAD_VIEW, {"View", "Back", "Select", "Share", "Create"}},
    {PAD_MENU, {"Menu", "Start", "Options", nullptr, nullptr}},
    {PAD_DPAD_UP, {"DPadUp", "Up", "DUp", nullptr, nullptr}},
    {PAD_DPAD_DOWN, {"DPadDown", "Down", "DDown", nullptr, nullptr}},
    {PAD_DPAD_LEFT, {"DPadLeft", "Left", "DLeft", nullptr, nullptr}},
    {PAD_DPAD_RIGHT, {"DPadRight", "Right", "DRight", nullptr, nullptr}},
    {PAD_LB, {"LB", "L1", nullptr, nullptr, nullptr}},
    {PAD_RB, {"RB", "R1", nullptr, nullptr, nullptr}},
    {PAD_L3, {"L3", "LS", "LeftThumb", "LeftStick", nullptr}},
    {PAD_R3, {"R3", "RS", "RightThumb", "RightStick", nullptr}},
    {PAD_A, {"A", "Cross", nullptr, nullptr, nullptr}},
    {PAD_B, {"B", "Circle", nullptr, nullptr, nullptr}},
    {PAD_X, {"X", "Square", nullptr, nullptr, nullptr}},
    {PAD_Y, {"Y", "Triangle", nullptr, nullptr, nullptr}},
};

enum class ChordError : u8 {
  UnknownButton = 0,  // "unknown button (use A B X Y LB RB L3 R3 View Menu DPadUp/Down/Left/Right)"
  Trigger = 1,        // "triggers (LT / RT) can't be in a chord"
  NamedTwice = 2,     // "a button is named twice"
  TooFew = 3,         // "a chord needs at least two buttons"
};
Str chord_error_text(ChordError error);

struct ChordResult {
  bool ok = true;
  ChordError error = ChordError::UnknownButton;  // meaningful when !ok
  u16 mask = 0;                                  // when ok

  Str error_text() const { return chord_error_text(error); }
};

// "L3+R3" -> 0x00C0. Blanks, `-` and `_` inside a name are ignored.
ChordResult parse_pad_chord(Str text);
// "View + DPadDown"; unknown bits are left out, so 0 gives "".
String format_pad_chord(u16 mask);

}  // namespace zelkor
