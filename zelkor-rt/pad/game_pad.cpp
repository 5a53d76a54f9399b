// The game's own pad objects, at the places of the game profile. The slots'
// pointer cells lie side by side: one memory query covers them all (each
// query is a system call, and this runs every frame); only when it does not
// is each cell asked about on its own.
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/pad/pad_sources.h"

namespace zelkor {

u32 read_game_pad(PadState& out) {
  u32 connected = 0;
  u64 slots = game_place_address(game::GAME_PADS);
  if (slots == 0) return connected;
  const bool cells_readable = game_memory_readable(slots, game::GAME_PAD_SLOTS * 8);
  for (u32 slot = 0; slot < game::GAME_PAD_SLOTS; ++slot) {
    u64 cell = slots + u64(slot) * 8;
    if (!cells_readable && !game_memory_readable(cell, 8)) return connected;
    u64 object = *reinterpret_cast<const volatile u64*>(cell);
    if (!game_pointer_ok(object) || !game_memory_readable(object, sizeof(game::GamePadObject)))
      continue;
    game::GamePadObject pad;
    mem_copy(&pad, reinterpret_cast<const void*>(object), sizeof pad);
    if (pad.type != game::GAME_PAD_TYPE || pad.connected == 0) continue;
    u16 buttons = 0;
    for (u32 bit = 2; bit < 16; ++bit)
      if (pad.buttons & (1u << bit)) buttons = u16(buttons | game::GAME_PAD_BUTTON_BITS[bit]);
    PadState one{buttons, scale_axis(pad.stick_x), scale_axis(-pad.stick_y), 0, 0, true};
    merge_pad_state(out, one);
    connected |= 1u << slot;
  }
  return connected;
}

}  // namespace zelkor
