// read_pad: the foreground rule, then XInput with the bus word, GameInput,
// and the game's pads when GameInput gave no reading.
#include "zelkor-rt/input_state.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/win32.h"

namespace zelkor {

PadSnapshot read_pad(const u8 (&keys)[256], u64 now_ms) {
  PadSnapshot pad = read_pad(now_ms);
  pad.keyboard_busy = keyboard_busy(keys);
  return pad;
}

PadSnapshot read_pad(u64 now_ms) {
  PadSnapshot pad{};
  pad.gameinput = gameinput_status();
  if (!game_is_foreground()) return pad;

  read_xinput(pad.xinput);
  PadState gameinput{};
  read_gameinput(gameinput, pad.gameinput);
  if (gameinput.present) {
    pad.main = gameinput;
    pad.main_source = PadMainSource::GameInput;
  } else {
    PadState game_pad{};
    read_game_pad(game_pad);
    if (game_pad.present) {
      pad.main = game_pad;
      pad.main_source = PadMainSource::GamePad;
    }
  }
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
