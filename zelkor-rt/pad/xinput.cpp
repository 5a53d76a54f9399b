// XInput user slots 0..3 through XInputGetState, found once per load by the
// Windows function table (a loaded XInput library first, else the first that
// LoadLibraryW loads).
//
// A slot with nothing in it is not asked every frame: under Wine and on
// Windows alike an empty slot is the slow answer, and XInput's own guidance
// is to look for new controllers only now and then. A slot that answered
// "not connected" is asked again XINPUT_EMPTY_SLOT_RETRY_MS later, or at
// once after xinput_ask_every_slot() (another source saw a new device); a
// connected slot, and one that failed any other way, is read every time.
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/pad/pad_abi.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

namespace {

// Bit u: slot u answered "not connected" at g_empty_since[u].
ZK_PER_LOAD u8 g_empty_slots;
ZK_PER_LOAD u64 g_empty_since[pad_abi::XINPUT_USERS];

bool ask_slot(u32 user, u64 now_ms) {
  if (!(g_empty_slots & (1u << user))) return true;
  // A clock that went back (another runtime's) asks at once.
  u64 since = g_empty_since[user];
  return now_ms < since || now_ms - since >= XINPUT_EMPTY_SLOT_RETRY_MS;
}

}  // namespace

void read_xinput(PadState& out, u64 now_ms) {
  const XInputFunctions* xinput = xinput_functions();
  if (!xinput) return;
  for (u32 user = 0; user < pad_abi::XINPUT_USERS; ++user) {
    if (!ask_slot(user, now_ms)) continue;
    pad_abi::XInputState state{};
    u32 result = xinput->XInputGetState(user, &state);
    if (result == pad_abi::XINPUT_NOT_CONNECTED) {
      g_empty_slots = u8(g_empty_slots | (1u << user));
      g_empty_since[user] = now_ms;
      continue;
    }
    g_empty_slots = u8(g_empty_slots & ~(1u << user));
    if (result != pad_abi::XINPUT_SUCCESS) continue;
    const pad_abi::XInputGamepad& g = state.gamepad;
    PadState one{g.buttons, g.thumb_lx, g.thumb_ly, g.left_trigger, g.right_trigger, true};
    merge_pad_state(out, one);
  }
}

void xinput_ask_every_slot() { g_empty_slots = 0; }

}  // namespace zelkor
