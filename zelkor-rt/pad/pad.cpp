/*
 * Scales raw controller values to the PadState ranges, merges the states of several sources and
 * describes a snapshot as one line of text. Each function works on its arguments alone, with no
 * shared state, so they can be called in any order.
 */
#include "zelkor-rt/pad/pad.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

namespace {

void append_buttons(String& out, const PadState& state) {
  if (!state.present) {
    out.append("none");
    return;
  }
  out.append("0x");
  append_hex(out, state.buttons, 4);
}

// Widened to 32 bits because the magnitude of -32768 does not fit an i16. The sign is kept: -200
// against 150 gives -200, and a tie keeps `a`.
i16 larger_magnitude(i16 a, i16 b) {
  i32 ma = a < 0 ? -i32(a) : a;
  i32 mb = b < 0 ? -i32(b) : b;
  return mb > ma ? b : a;
}

// NaN differs from itself, and infinity minus infinity is NaN, so each fails one of the two tests.
bool finite(f32 v) { return v == v && v - v == 0.0f; }

}  // namespace

Str gameinput_status_text(GameInputStatus status) {
  switch (status) {
    case GameInputStatus::Untried: return "untried";
    case GameInputStatus::NoCreate: return "no GameInputCreate";
    case GameInputStatus::CreateFailed: return "create failed";
    case GameInputStatus::NoReading: return "no reading";
    case GameInputStatus::Reading: return "reading";
  }
  return "untried";
}

u16 PadSnapshot::merged_buttons() const {
  u16 buttons = 0;
  if (main.present) buttons |= main.buttons;
  if (xinput.present) buttons |= xinput.buttons;
  return buttons;
}

String pad_sources_text(const PadSnapshot& pad) {
  String out("pad sources: xinput/bus ");
  append_buttons(out, pad.xinput);
  out.append(", gameinput ");
  if (pad.main_source == PadMainSource::GameInput)
    append_buttons(out, pad.main);
  else
    out.append(gameinput_status_text(pad.gameinput));
  out.append(", game pad ");
  if (pad.main_source == PadMainSource::GamePad)
    append_buttons(out, pad.main);
  else
    out.append("none");
  out.append(", keyboard ");
  out.append(pad.keyboard_busy ? "busy" : "idle");
  return out;
}

bool keyboard_busy(const u8 (&keys)[256]) {
  // Bit 0x80 means the key is down; the low bit is the toggle state and must not count, or Caps
  // Lock left on would read as busy.
  for (u32 vk = 1; vk < 255; ++vk)
    if (keys[vk] & 0x80) return true;
  return false;
}

void merge_pad_state(PadState& into, const PadState& from) {
  into.buttons = u16(into.buttons | from.buttons);
  into.stick_x = larger_magnitude(into.stick_x, from.stick_x);
  into.stick_y = larger_magnitude(into.stick_y, from.stick_y);
  if (from.left_trigger > into.left_trigger) into.left_trigger = from.left_trigger;
  if (from.right_trigger > into.right_trigger) into.right_trigger = from.right_trigger;
  into.present = true;
}

i16 scale_axis(f32 value) {
  // Must come before the clamps: NaN passes both comparisons unchanged, and converting it to an
  // integer is undefined.
  if (!finite(value)) return 0;
  if (value > 1.0f) value = 1.0f;
  if (value < -1.0f) value = -1.0f;
  f32 scaled = value * 32767.0f;
  // The cast truncates toward zero, so half is added away from zero first: 0.5 becomes 16383.5,
  // then 16384, and -0.5 gives -16384.
  return i16(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
}

u8 scale_trigger(f32 value) {
  if (!finite(value)) return 0;
  if (value > 1.0f) value = 1.0f;
  if (value < 0.0f) value = 0.0f;
  // 0.5 gives 127.5 + 0.5 = 128, and the top value 255.5 truncates to 255, which still fits.
  return u8(value * 255.0f + 0.5f);
}

}  // namespace zelkor
