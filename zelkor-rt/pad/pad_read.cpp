// read_pad: the foreground rule, then GameInput, the game's pads when
// GameInput gave no reading, and XInput with the bus word. A device that
// GameInput or the game's pads show for the first time has XInput ask its
// empty slots at once (a controller was just plugged in).
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/input_state.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/win32.h"

namespace zelkor {

namespace {

ZK_PER_LOAD bool g_gameinput_seen;  // the last read had a GameInput reading
ZK_PER_LOAD u32 g_game_pads_seen;   // the game's pad slots connected at the last read

}  // namespace

PadSnapshot read_pad(const u8 (&keys)[256], u64 now_ms) {
  return read_pad(keys, now_ms, game_is_foreground());
}

PadSnapshot read_pad(const u8 (&keys)[256], u64 now_ms, bool game_in_front) {
  PadSnapshot pad = read_pad(now_ms, game_in_front);
  pad.keyboard_busy = keyboard_busy(keys);
  return pad;
}

PadSnapshot read_pad(u64 now_ms) { return read_pad(now_ms, game_is_foreground()); }

PadSnapshot read_pad(u64 now_ms, bool game_in_front) {
  PadSnapshot pad{};
  pad.gameinput = gameinput_status();
  if (!game_in_front) return pad;

  PadState gameinput{};
  read_gameinput(gameinput, pad.gameinput);
  u32 game_pads = 0;
  if (gameinput.present) {
    pad.main = gameinput;
    pad.main_source = PadMainSource::GameInput;
  } else {
    PadState game_pad{};
    game_pads = read_game_pad(game_pad);
    if (game_pad.present) {
      pad.main = game_pad;
      pad.main_source = PadMainSource::GamePad;
    }
  }
  bool new_device = (gameinput.present && !g_gameinput_seen) || (game_pads & ~g_game_pads_seen) != 0;
  g_gameinput_seen = gameinput.present;
  g_game_pads_seen = game_pads;
  if (new_device) xinput_ask_every_slot();

  read_xinput(pad.xinput, now_ms);
  // The bus word stands in for a controller only when neither GameInput nor
  // the game's pad is there.
  if (!pad.main.present) {
    if (Opt<u16> buttons = pad_word_buttons(now_ms)) {
      pad.xinput.buttons = u16(pad.xinput.buttons | *buttons);
      if (*buttons != 0) pad.xinput.present = true;
    }
  }
  return pad;
}

}  // namespace zelkor
