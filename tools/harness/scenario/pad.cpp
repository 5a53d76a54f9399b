// Scenario lines of the controllers: the fake XInput library's four user
// slots, GameInput and the game's own pad slots. Buttons are named and
// their bits taken as the framework writes them (input.h).
#include "tools/harness/scenario/section.h"

namespace zk_harness {

namespace {

// The buttons named from `first` on ("all": every button), in both layouts;
// false on an unknown name.
bool pad_buttons(Scenario& s, const Words& a, size_t first, u16& xinput, u32& gameinput) {
  // Both masks start empty, so a caller gets just the buttons of this line and merges them into
  // the held ones itself.
  xinput = 0;
  gameinput = 0;
  for (size_t i = first; i < a.size(); ++i) {
    if (a[i] == "all") {
      // Sets every bit, also those without a button name, so that a release with this mask clears
      // the whole field. The loop goes on, so a wrong name after "all" still fails the line.
      xinput = 0xFFFF;
      gameinput = 0xFFFFFFFF;
      continue;
    }
    u16 bit = 0;
    if (!pad_button_by_name(a[i], bit))
      return s.fail("unknown button " + a[i] + " (A B X Y LB RB L3 R3 View Menu Up Down Left Right)");
    // The | works on int, hence the cast back to u16.
    xinput = u16(xinput | bit);
    // The name gives an XInput bit; gameinput_bits() turns it into the GameInput layout, so both
    // masks stand for the same buttons.
    gameinput |= gameinput_bits(bit);
  }
  return true;
}
// pad_buttons() with the GameInput mask thrown away. The game-pad rows use it as well and
// translate the result with game_pad_bits().
bool xinput_buttons(Scenario& s, const Words& a, size_t first, u16& bits) {
  u32 gameinput = 0;
  return pad_buttons(s, a, first, bits, gameinput);
}
// The counterpart that keeps the GameInput mask and throws the XInput one away.
bool gameinput_buttons(Scenario& s, const Words& a, size_t first, u32& bits) {
  u16 xinput = 0;
  return pad_buttons(s, a, first, xinput, bits);
}

// The limit is exclusive: 4 admits slots 0 to 3, so the result can index an array of that many
// slots.
bool parse_slot(const std::string& text, u64 limit, u64& out) { return parse_u64(text, out) && out < limit; }

// Keeps the range symmetrical: -32768 would fit an i16 but is refused. The output is written only
// once the value has passed.
bool parse_axis(const std::string& text, i16& out) {
  long long v = 0;
  if (!parse_i64(text, v) || v < -32767 || v > 32767) return false;
  out = i16(v);
  return true;
}

// The pad commands: change one XInput slot, then hand it to the fake library.
template <typename Change>
bool xinput(Scenario& s, const Words& a, Change change) {
  // The slot is always the first word, so the change callbacks find their own words from a[1] on.
  u64 user = 0;
  if (!parse_slot(a[0], 4, user)) return false;
  // Tested before the change runs, so a line that fails here leaves the kept pad state as it was.
  if (!Input::fake_xinput_loaded()) return s.fail("the fake XInput library is not loaded");
  // A reference into the scenario's own state, which lasts from line to line: "pad hold 0 A"
  // followed by "pad hold 0 B" leaves both held.
  FakePad& pad = s.pads().xinput[user];
  if (!change(pad)) return false;
  // The library gets the whole pad, not the difference, and only after the change has succeeded.
  Input::set_xinput_pad(u32(user), pad);
  return true;
}

// Same course as xinput(), for the game's five pad slots: pick the kept setting, change it, then
// hand it over whole. No library is involved, so there is no check for one.
template <typename Change>
bool game_pad(Scenario& s, const Words& a, Change change) {
  u64 slot = 0;
  if (!parse_slot(a[0], 5, slot)) return false;
  GamePadSetting& pad = s.pads().game[slot];
  if (!change(pad)) return false;
  s.harness().input().set_game_pad(u32(slot), pad);
  return true;
}

// Buttons and stick go over in a single call, so a button line has to send the kept stick along
// and a stick line the kept buttons. Call it after changing any of the three fields; until then
// the change exists only in the scenario's state.
void gameinput_update(Scenario& s) {
  const ScenarioPads& pads = s.pads();
  s.harness().input().set_gameinput_pad(pads.gameinput_buttons, pads.gameinput_x, pads.gameinput_y);
}

}  // namespace

// The multi-word names keep three families apart: "pad" rows go through xinput(), "game-pad" rows
// through game_pad(), and the "gameinput" button and stick rows change the scenario's fields and
// then call gameinput_update().
std::vector<ScenarioCommand> pad_commands() {
  return {
    {"pad hold", "USER BUTTON [BUTTON] [BUTTON] [BUTTON]",
     "XInput user 0-3 is connected and holds the buttons (A B X Y LB RB L3 R3 View Menu Up Down Left Right)",
     [](Scenario& s, const Words& a) {
       // The inner lambda captures by reference, which holds because xinput() calls it before
       // returning and does not keep it.
       return xinput(s, a, [&](FakePad& pad) {
         u16 bits = 0;
         if (!xinput_buttons(s, a, 1, bits)) return false;
         pad.connected = true;
         // Added to what is already held; "pad release" is what takes buttons away again.
         pad.buttons = u16(pad.buttons | bits);
         return true;
       });
     }},
    {"pad release", "USER BUTTON|all [BUTTON] [BUTTON] [BUTTON]", "XInput user 0-3 lets the buttons go",
     [](Scenario& s, const Words& a) {
       return xinput(s, a, [&](FakePad& pad) {
         u16 bits = 0;
         if (!xinput_buttons(s, a, 1, bits)) return false;
         // With "all" the mask is 0xFFFF and nothing stays held. The connected flag is left alone,
         // so letting go does not unplug the pad.
         pad.buttons = u16(pad.buttons & ~bits);
         return true;
       });
     }},
    {"pad stick", "USER X Y", "XInput user 0-3's left stick (-32767 .. 32767, up and right positive)",
     [](Scenario& s, const Words& a) {
       return xinput(s, a, [&](FakePad& pad) {
         if (!parse_axis(a[1], pad.stick_x) || !parse_axis(a[2], pad.stick_y)) return false;
         pad.connected = true;
         return true;
       });
     }},
    {"pad trigger", "USER LEFT RIGHT", "XInput user 0-3's triggers (0 .. 255)",
     [](Scenario& s, const Words& a) {
       return xinput(s, a, [&](FakePad& pad) {
         u64 l = 0, r = 0;
         // Checked before the casts: 256 narrowed to u8 would turn a full pull into 0.
         if (!parse_u64(a[1], l) || !parse_u64(a[2], r) || l > 255 || r > 255) return false;
         pad.left_trigger = u8(l), pad.right_trigger = u8(r);
         pad.connected = true;
         return true;
       });
     }},
    {"pad connect", "USER on|off", "XInput user 0-3 is connected or not (off also lets everything go)",
     [](Scenario& s, const Words& a) {
       return xinput(s, a, [&](FakePad& pad) {
         bool on = false;
         if (!on_off(a[1], on)) return false;
         // "on" sets just the flag and keeps buttons, stick and triggers; "off" puts a default
         // FakePad in place of them all.
         if (on) pad.connected = true;
         else pad = FakePad{};
         return true;
       });
     }},
    {"gameinput", "absent|create-fails|no-reading|reading",
     "how far GameInput gets (absent, as under Wine, by default); read once per load of the mod",
     [](Scenario& s, const Words& a) {
       // The four words map one to one to the modes; any other word fails the line before a mode
       // is set.
       if (a[0] == "absent") s.harness().input().set_gameinput(GameInputMode::Absent);
       else if (a[0] == "create-fails") s.harness().input().set_gameinput(GameInputMode::CreateFails);
       else if (a[0] == "no-reading") s.harness().input().set_gameinput(GameInputMode::NoReading);
       else if (a[0] == "reading") s.harness().input().set_gameinput(GameInputMode::Reading);
       else return false;
       return true;
     }},
    {"gameinput hold", "BUTTON [BUTTON] [BUTTON] [BUTTON]", "GameInput's gamepad holds the buttons",
     [](Scenario& s, const Words& a) {
       u32 bits = 0;
       // There is a single GameInput pad and so no slot word: the button names start at word 0.
       if (!gameinput_buttons(s, a, 0, bits)) return false;
       s.pads().gameinput_buttons |= bits;
       gameinput_update(s);
       return true;
     }},
    {"gameinput release", "BUTTON|all [BUTTON] [BUTTON] [BUTTON]", "GameInput's gamepad lets the buttons go",
     [](Scenario& s, const Words& a) {
       u32 bits = 0;
       if (!gameinput_buttons(s, a, 0, bits)) return false;
       s.pads().gameinput_buttons &= ~bits;
       gameinput_update(s);
       return true;
     }},
    {"gameinput stick", "X Y", "GameInput's left stick (-1 .. 1, up and right positive)",
     [](Scenario& s, const Words& a) {
       if (!parse_f32(a[0], s.pads().gameinput_x) || !parse_f32(a[1], s.pads().gameinput_y)) return false;
       gameinput_update(s);
       return true;
     }},
    {"game-pad hold", "SLOT BUTTON [BUTTON] [BUTTON] [BUTTON]",
     "the game's pad object in slot 0-4 is there, connected, and holds the buttons",
     [](Scenario& s, const Words& a) {
       return game_pad(s, a, [&](GamePadSetting& pad) {
         u16 bits = 0;
         if (!xinput_buttons(s, a, 1, bits)) return false;
         pad.present = true;
         // The names were read as XInput bits, while the game's pad object has its own layout, so
         // they are translated before they are merged.
         pad.buttons = u16(pad.buttons | game_pad_bits(bits));
         return true;
       });
     }},
    {"game-pad release", "SLOT BUTTON|all [BUTTON] [BUTTON] [BUTTON]", "the game's pad in slot 0-4 lets the buttons go",
     [](Scenario& s, const Words& a) {
       return game_pad(s, a, [&](GamePadSetting& pad) {
         u16 bits = 0;
         if (!xinput_buttons(s, a, 1, bits)) return false;
         // The mask is translated first and inverted afterwards; inverting the XInput bits first
         // would clear the wrong buttons.
         pad.buttons = u16(pad.buttons & ~game_pad_bits(bits));
         return true;
       });
     }},
    {"game-pad stick", "SLOT X Y", "the game's pad in slot 0-4: left stick (-1 .. 1, up and right positive)",
     [](Scenario& s, const Words& a) {
       return game_pad(s, a, [&](GamePadSetting& pad) {
         // Parsed into locals, so a bad Y leaves the kept stick untouched.
         f32 x = 0, y = 0;
         if (!parse_f32(a[1], x) || !parse_f32(a[2], y)) return false;
         pad.present = true;
         pad.stick_x = x;
         // A scenario's 0.5 (up) is stored as -0.5.
         pad.stick_y = -y;  // the game keeps down positive
         return true;
       });
     }},
    {"game-pad slot", "SLOT on|off|disconnected|wrong-type",
     "the game's pad slot 0-4 holds a connected pad, nothing, a disconnected pad or another object",
     [](Scenario& s, const Words& a) {
       return game_pad(s, a, [&](GamePadSetting& pad) {
         // "off" resets the whole setting, held buttons and stick included. The other words change
         // just the fields they name, so "disconnected" keeps the type and the buttons.
         // "wrong-type" stores a number one above the real pad type, which makes the object
         // present but not a pad.
         if (a[1] == "off") pad = GamePadSetting{};
         else if (a[1] == "on") pad.present = true, pad.connected = true, pad.type = zelkor::game::GAME_PAD_TYPE;
         else if (a[1] == "disconnected") pad.present = true, pad.connected = false;
         else if (a[1] == "wrong-type") pad.present = true, pad.type = zelkor::game::GAME_PAD_TYPE + 1;
         else return false;
         return true;
       });
     }},
  };
}

}  // namespace zk_harness
