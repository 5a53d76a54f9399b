/*
 * Chooses the words that on-screen hints use for controller buttons. A fixed table pairs each
 * button bit with two names, and a timed look at the bus decides which column is read. Lookup
 * compares the whole value, so a mask with two bits set matches no row.
 */
#include "zelkor/button_names.h"

#include "zelkor-rt/keys.h"
#include "zelkor-rt/log.h"

namespace zelkor {

namespace {

struct ButtonNameRow {
  u16 button;
  const char* xbox;
  const char* playstation;
};

constexpr ButtonNameRow BUTTON_NAMES[] = {
    {PAD_A, "A", "Cross"},       {PAD_B, "B", "Circle"},     {PAD_X, "X", "Square"},
    {PAD_Y, "Y", "Triangle"},    {PAD_LB, "LB", "L1"},       {PAD_RB, "RB", "R1"},
    {PAD_L3, "LS", "L3"},        {PAD_R3, "RS", "R3"},       {PAD_VIEW, "View", "Create"},
    {PAD_MENU, "Menu", "Options"},
};

}  // namespace

Str button_name(ButtonStyle style, u16 button) {
  for (const ButtonNameRow& row : BUTTON_NAMES)
    if (row.button == button) return style == ButtonStyle::PlayStation ? row.playstation : row.xbox;
  return Str();
}

void ButtonNames::update(BusMember& bus, u64 now_ms) {
  // The first call passes because nothing has been checked yet. After a check at 5000, a call at
  // 6999 returns and one at 7000 looks. If now_ms is below checked_ms_, the unsigned subtraction
  // would wrap, so that case skips it and looks at once.
  if (checked_ && now_ms >= checked_ms_ && now_ms - checked_ms_ < BUTTON_NAMES_CHECK_MS) return;
  // Without the bus lock this frame the names stay; the next frame looks.
  Opt<bool> running = bus.alive(PS_BUTTON_PROMPTS_MOD, now_ms);
  if (!running) return;
  checked_ = true;
  checked_ms_ = now_ms;
  ButtonStyle style = *running ? ButtonStyle::PlayStation : ButtonStyle::Xbox;
  // The style starts as Xbox, so a first check that finds no such mod logs nothing.
  if (style == style_) return;
  style_ = style;
  log_line(style == ButtonStyle::PlayStation
               ? "button prompts: PlayStation names (zelkor-ps-button-prompts is running)"
               : "button prompts: Xbox names");
}

}  // namespace zelkor
