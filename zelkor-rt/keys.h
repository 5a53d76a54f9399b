// Key bindings and controller chords: hotkey text <-> hotkeys, chord text <->
// button masks, and the 86-entry key-name table.
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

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
static_assert(sizeof(Hotkey) == 4, "a hotkey is four bytes");

}  // namespace zelkor
