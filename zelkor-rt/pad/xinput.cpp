// XInput user slots 0..3 through XInputGetState, found once per load by the
// Windows function table (a loaded XInput library first, else the first that
// LoadLibraryW loads).
#include "zelkor-rt/pad/pad_abi.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

void read_xinput(PadState& out) {
  const XInputFunctions* xinput = xinput_functions();
  if (!xinput) return;
  for (u32 user = 0; user < pad_abi::XINPUT_USERS; ++user) {
    pad_abi::XInputState state{};
    if (xinput->XInputGetState(user, &state) != pad_abi::XINPUT_SUCCESS) continue;
    const pad_abi::XInputGamepad& g = state.gamepad;
    PadState one{g.buttons, g.thumb_lx, g.thumb_ly, g.left_trigger, g.right_trigger, true};
    merge_pad_state(out, one);
  }
}

}  // namespace zelkor
