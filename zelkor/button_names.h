// The names controller buttons are written with in on-screen hints:
// PlayStation names while a mod with the id "zelkor-ps-button-prompts" is
// alive on the bus (looked for every 2000 ms), Xbox names otherwise.
#pragma once

#include "zelkor-rt/bus/bus.h"

namespace zelkor {

constexpr u64 BUTTON_NAMES_CHECK_MS = 2000;
constexpr Str PS_BUTTON_PROMPTS_MOD = "zelkor-ps-button-prompts";

enum class ButtonStyle : u8 { Xbox, PlayStation };

// The name of one button bit (XInput layout) in a style; "" for bits that
// name no button of the hints (the D-pad's, for one).
Str button_name(ButtonStyle style, u16 button);

class ButtonNames {
 public:
  // Looks at the bus at most once every 2000 ms; a change of style is logged.
  void update(BusMember& bus, u64 now_ms);
  ButtonStyle style() const { return style_; }
  Str name(u16 button) const { return button_name(style_, button); }

 private:
  bool checked_ = false;
  u64 checked_ms_ = 0;
  ButtonStyle style_ = ButtonStyle::Xbox;
};

}  // namespace zelkor
