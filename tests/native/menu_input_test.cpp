// From keys and buttons to menu keys, on a fake clock: the key table with
// Shift, the 50 ms bounce, controller auto-repeat, the stick as a D-pad and
// the held-at-opening marks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "zelkor/menu/menu_input.h"

using namespace zelkor;

namespace {

std::string s(Str text) { return std::string(text.data(), text.size()); }

// Builds a snapshot with the named keys down, going from name to key code to the index key_vk
// gives. An unknown name fails the test but is then skipped, since a gtest ASSERT can't be used in
// a function that returns a value.
KeySnapshot keys_down(std::initializer_list<const char*> names) {
  KeySnapshot keys{};
  for (const char* name : names) {
    Opt<u8> code = find_key_code(name);
    EXPECT_TRUE(code.has()) << name;
    if (code) keys.keys[key_vk(*code)] = 0x80;
  }
  return keys;
}

// "Up Down Char(a) ..." for a list of menu keys.
std::string names_of(const Vec<u32>& keys) {
  std::string out;
  for (u32 code : keys) {
    if (!out.empty()) out += " ";
    MenuKey key{code};
    if (key.is_char()) {
      out += "Char(";
      // Narrowing to one char is enough for the ASCII characters these tests type; a larger code
      // would be cut short here.
      out += char(code);
      out += ")";
    } else {
      out += s(menu_key_name(key));
    }
  }
  return out;
}

// One host's input driven frame by frame.
struct Driver {
  // Carries what was held and when from one frame to the next, so a Driver has to see its frames
  // in time order, and two inputs compared side by side need a Driver each.
  MenuInput input{};
  u32 dropped = 0;

  std::string frame(const KeySnapshot& keys, u16 buttons, u64 now_ms) {
    Vec<u32> out;
    dropped += collect_menu_keys(input, keys, buttons, now_ms, out);
    return names_of(out);
  }
  std::string frame(u16 buttons, u64 now_ms) { return frame(KeySnapshot{}, buttons, now_ms); }
};

}  // namespace

// Shift matters for letters and Minus and for nothing else in this table: "7" stays 7 and "Comma"
// stays a comma. Keys without a menu key come back as an empty Opt, which leaves the list and so
// the expected text empty.
TEST(MenuKeys, KeyTable) {
  struct Case {
    const char* key;
    bool shift;
    const char* menu_key;  // "" for nothing
  } cases[] = {
      {"Up", false, "Up"},          {"Numpad8", false, "Up"},       {"Down", false, "Down"},
      {"Numpad2", false, "Down"},   {"Left", false, "Left"},        {"Numpad4", false, "Left"},
      {"Right", false, "Right"},    {"Numpad6", false, "Right"},    {"PageUp", false, "PageUp"},
      {"PageDown", true, "PageDown"}, {"Enter", false, "Select"},   {"Numpad5", false, "Select"},
      {"Escape", false, "Back"},    {"Numpad0", false, "Back"},     {"Backspace", false, "Erase"},
      {"Space", false, "Char( )"},  {"0", false, "Char(0)"},        {"7", true, "Char(7)"},
      {"A", false, "Char(a)"},      {"A", true, "Char(A)"},         {"Z", false, "Char(z)"},
      {"Q", true, "Char(Q)"},       {"Comma", true, "Char(,)"},     {"Minus", false, "Char(-)"},
      {"Minus", true, "Char(_)"},   {"Period", false, "Char(.)"},   {"NumpadDecimal", false, "Char(.)"},
      {"NumpadSubtract", true, "Char(-)"}, {"Tab", false, ""},      {"F5", false, ""},
      {"Home", false, ""},          {"Numpad7", false, ""},         {"NumpadAdd", false, ""},
      {"Shift", false, ""},         {"Ctrl", false, ""},            {"Delete", false, ""},
  };
  for (const Case& c : cases) {
    Opt<u8> code = find_key_code(c.key);
    ASSERT_TRUE(code.has()) << c.key;
    Opt<MenuKey> key = menu_key_of_key(*code, c.shift);
    Vec<u32> list;
    if (key) list.push(key->code);
    EXPECT_EQ(names_of(list), c.menu_key) << c.key << (c.shift ? " with Shift" : "");
  }
}

TEST(MenuKeys, ShiftIsReadFromTheSameSnapshot) {
  struct Case {
    std::initializer_list<const char*> held;
    const char* keys;
  } cases[] = {
      {{"B"}, "Char(b)"},
      {{"Shift", "B"}, "Char(B)"},
      {{"Shift", "Minus"}, "Char(_)"},
      {{"Shift", "5"}, "Char(5)"},
  };
  for (const Case& c : cases) {
    Driver d;
    EXPECT_EQ(d.frame(keys_down(c.held), 0, 1000), c.keys);
  }
  // Right Shift alone counts as Shift.
  Driver d;
  KeySnapshot keys = keys_down({"B"});
  // Set by index, because keys_down marks a single index per name and this one must count without
  // the key named "Shift" being down.
  keys.keys[0xA1] = 0x80;
  EXPECT_EQ(d.frame(keys, 0, 1000), "Char(B)");
}

TEST(MenuKeys, ButtonTable) {
  struct Case {
    u16 bit;
    const char* menu_key;
  } cases[] = {
      {PAD_DPAD_UP, "Up"},    {PAD_DPAD_DOWN, "Down"}, {PAD_DPAD_LEFT, "Left"},
      {PAD_DPAD_RIGHT, "Right"}, {PAD_A, "Select"},    {PAD_B, "Back"},
      {PAD_LB, "PageUp"},     {PAD_RB, "PageDown"},    {PAD_X, ""},
      {PAD_Y, ""},            {PAD_MENU, ""},          {PAD_VIEW, ""},
      {PAD_L3, ""},           {PAD_R3, ""},
  };
  for (const Case& c : cases) {
    // A new Driver per case makes the button a first press, with no held state or release time
    // from the case before.
    Driver d;
    EXPECT_EQ(d.frame(c.bit, 1000), c.menu_key) << c.bit;
  }
}

// The limit itself doesn't count: 16000 gives nothing and 16001 gives a direction. The axes are
// judged separately, so a diagonal sets two bits, and stick bits are added to the real buttons
// without replacing them.
TEST(MenuKeys, TheStickCountsAsTheDpadBeyond16000) {
  struct Case {
    i16 x, y;
    u16 buttons;
  } cases[] = {
      {0, 16001, PAD_DPAD_UP},      {0, 16000, 0},           {0, -16001, PAD_DPAD_DOWN},
      {0, -16000, 0},               {-16001, 0, PAD_DPAD_LEFT}, {16001, 0, PAD_DPAD_RIGHT},
      {-32767, 32767, PAD_DPAD_LEFT | PAD_DPAD_UP}, {20000, -20000, PAD_DPAD_RIGHT | PAD_DPAD_DOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(menu_pad_buttons(0, c.x, c.y), c.buttons) << c.x << "," << c.y;
  EXPECT_EQ(menu_pad_buttons(PAD_A, 0, 20000), PAD_A | PAD_DPAD_UP);
}

// The 50 ms run from the latest release, and the release of a rejected press restarts them. The
// down at 1113 comes 81 ms after the release at 1032, but 49 ms after the one at 1064, so it is
// still a bounce. The release at 1130 then makes 1180 the earliest time that counts.
TEST(MenuKeys, APressIsADownAfterAnUpOutsideTheBounce) {
  // One key and one button through the same frames.
  struct Step {
    u64 at_ms;
    bool down;
    bool pressed;
  } steps[] = {
      {1000, true, true},   // first down
      {1016, true, false},  // held
      {1032, false, false}, // released
      {1048, true, false},  // 16 ms later: a bounce
      {1064, false, false},
      {1113, true, false},  // 49 ms after that release: still a bounce
      {1130, false, false},
      {1180, true, true},   // 50 ms: a press
      {1196, false, false},
      {1400, true, true},
  };
  Driver keyboard, pad;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.at_ms);
    KeySnapshot keys = st.down ? keys_down({"Enter"}) : KeySnapshot{};
    EXPECT_EQ(keyboard.frame(keys, 0, st.at_ms), st.pressed ? "Select" : "");
    EXPECT_EQ(pad.frame(st.down ? PAD_A : 0, st.at_ms), st.pressed ? "Select" : "");
  }
}

TEST(MenuKeys, KeysDoNotRepeatButDpadAndShouldersDo) {
  Driver keys, dpad, shoulder, a_button;
  std::vector<u64> dpad_at, shoulder_at, a_at;
  for (u64 t = 0; t <= 1000; t += 10) {
    EXPECT_EQ(keys.frame(keys_down({"Down"}), 0, 5000 + t), t == 0 ? "Down" : "");
    if (!dpad.frame(PAD_DPAD_DOWN, 5000 + t).empty()) dpad_at.push_back(t);
    if (!shoulder.frame(PAD_RB, 5000 + t).empty()) shoulder_at.push_back(t);
    if (!a_button.frame(PAD_A, 5000 + t).empty()) a_at.push_back(t);
  }
  // The first repeat comes 350 ms after the press and the others 90 ms apart, so 350 + 7 * 90 =
  // 980 is the last one within the second. The 10 ms frames land on these times exactly.
  std::vector<u64> repeats = {0, 350, 440, 530, 620, 710, 800, 890, 980};
  EXPECT_EQ(dpad_at, repeats);
  EXPECT_EQ(shoulder_at, repeats);
  EXPECT_EQ(a_at, std::vector<u64>{0});
}

TEST(MenuKeys, TheStickRepeatsAsTheDpadAndStopsWhenLetGo) {
  Driver d;
  std::vector<u64> at;
  for (u64 t = 0; t <= 600; t += 10) {
    // The stick is let go from 450 on, after the repeat at 440, so the one due at 530 must not
    // come.
    u16 buttons = menu_pad_buttons(0, 0, t < 450 ? 30000 : 0);
    if (!d.frame(buttons, 100 + t).empty()) at.push_back(t);
  }
  EXPECT_EQ(at, (std::vector<u64>{0, 350, 440}));
}

// After a late frame the next repeat is counted from that frame, not from the missed times: 1000 +
// 90 = 1090. Catching up on the old schedule of 350, 440 and so on would give a burst of moves.
TEST(MenuKeys, ALateFrameGivesOneRepeatNotABurst) {
  Driver d;
  EXPECT_EQ(d.frame(PAD_DPAD_UP, 0), "Up");
  EXPECT_EQ(d.frame(PAD_DPAD_UP, 1000), "Up");
  EXPECT_EQ(d.frame(PAD_DPAD_UP, 1010), "");
  EXPECT_EQ(d.frame(PAD_DPAD_UP, 1090), "Up");
}

// A snapshot holds no order of pressing, so the result follows the key table and then the button
// table, whatever order the names or bits are given in here.
TEST(MenuKeys, KeyboardFirstThenTheControllerInTableOrder) {
  Driver d;
  KeySnapshot keys = keys_down({"Down", "Up", "A", "Escape"});
  EXPECT_EQ(d.frame(keys, PAD_B | PAD_DPAD_LEFT | PAD_RB, 100),
            "Back Up Down Char(a) Left Back PageDown");
}

TEST(MenuKeys, HeldAtOpeningIsNoPressAndATwiceReadPressIsDropped) {
  // Enter and D-pad down held while the menu opens: no press from them.
  MenuInput input{};
  menu_input_open(input, keys_down({"Enter"}), PAD_DPAD_DOWN, 1000);
  Vec<u32> out;
  EXPECT_EQ(collect_menu_keys(input, keys_down({"Enter"}), PAD_DPAD_DOWN, 1016, out), 0u);
  EXPECT_EQ(names_of(out), "");

  // Released and down again within the mark's 120 ms (past the bounce):
  // the same press read twice, dropped and counted; other slots pass.
  collect_menu_keys(input, KeySnapshot{}, 0, 1030, out);
  // At 1100 the keys are 70 ms past their release, so the bounce lets them through, but 100 ms
  // past the opening, so the marks still drop them. Up was not held at the opening and passes.
  u32 dropped = collect_menu_keys(input, keys_down({"Enter", "Up"}), PAD_DPAD_DOWN, 1100, out);
  EXPECT_EQ(dropped, 2u);
  EXPECT_EQ(names_of(out), "Up");

  // After 120 ms the marks are gone.
  out.clear();
  collect_menu_keys(input, KeySnapshot{}, 0, 1105, out);
  // Now the press is 55 ms after the release and 160 ms after the opening, so neither rule stops
  // it. The list had to be cleared first, as collect_menu_keys adds to what is there.
  EXPECT_EQ(collect_menu_keys(input, keys_down({"Enter"}), PAD_DPAD_DOWN, 1160, out), 0u);
  EXPECT_EQ(names_of(out), "Select Down");
}

TEST(MenuKeys, TheOpeningMarksTheOtherSlotForEveryOtherKey) {
  struct Case {
    const char* held;
    const char* pressed;
    u32 dropped;
  } cases[] = {
      {"Escape", "Backspace", 1},  // Back and Erase share the last slot
      {"Escape", "A", 1},
      {"Escape", "Left", 0},
      {"Left", "Right", 0},
      {"F5", "A", 0},  // a key that gives nothing marks nothing
  };
  for (const Case& c : cases) {
    MenuInput input{};
    menu_input_open(input, keys_down({c.held}), 0, 1000);
    Vec<u32> out;
    // The held key stays down in both snapshots and gives nothing itself, so the new key accounts
    // for the whole result: one menu key, or one drop. At 60 ms after the opening the marks still
    // stand.
    EXPECT_EQ(collect_menu_keys(input, keys_down({c.held, c.pressed}), 0, 1060, out), c.dropped)
        << c.held << " then " << c.pressed;
    EXPECT_EQ(out.size(), 1u - c.dropped) << c.held << " then " << c.pressed;
  }
}

// Without the clearing, the second frame would give nothing: the key is still held and the D-pad's
// first repeat is 340 ms away. Cleared, both count as first presses again, and no bounce applies.
TEST(MenuKeys, ClearingForgetsHeldKeysAndRepeats) {
  MenuInput input{};
  Vec<u32> out;
  collect_menu_keys(input, keys_down({"Down"}), PAD_DPAD_UP, 0, out);
  menu_input_clear(input);
  out.clear();
  collect_menu_keys(input, keys_down({"Down"}), PAD_DPAD_UP, 10, out);
  EXPECT_EQ(names_of(out), "Down Up");
}

TEST(MenuKeys, KeysThatKeepTheGameBlocked) {
  Vec<Hotkey> open_binding;
  // Bound as Ctrl with F5, which is why either key alone counts as held in the cases below while
  // Shift does not.
  open_binding.push(Hotkey{1, 0, 0, *find_key_code("F5")});
  struct Case {
    std::initializer_list<const char*> keys;
    u16 buttons;
    u16 chord;
    bool held;
  } cases[] = {
      {{}, 0, 0, false},
      {{"Escape"}, 0, 0, true},
      {{"Numpad8"}, 0, 0, true},
      {{"Backspace"}, 0, 0, true},
      {{"A"}, 0, 0, false},          // typing keys are no navigation keys
      {{"Numpad7"}, 0, 0, false},
      {{"F5"}, 0, 0, true},          // the open binding's key
      {{"Ctrl"}, 0, 0, true},        // and its modifier
      {{"Shift"}, 0, 0, false},
      {{}, PAD_A, 0, true},
      {{}, PAD_LB, 0, true},
      {{}, PAD_DPAD_LEFT, 0, true},
      {{}, PAD_X, 0, false},
      {{}, PAD_VIEW, 0, false},
      {{}, PAD_VIEW, PAD_VIEW | PAD_DPAD_DOWN, true},  // a button of the picker chord
  };
  // The answer depends on the four arguments alone, with no MenuInput and no clock. PAD_VIEW shows
  // the chord's part: the same button is ignored with an empty chord and counts once the chord
  // contains it.
  for (const Case& c : cases) {
    EXPECT_EQ(menu_keys_held(keys_down(c.keys), open_binding, c.buttons, c.chord), c.held)
        << (c.keys.size() ? *c.keys.begin() : "") << " " << c.buttons;
  }
}
