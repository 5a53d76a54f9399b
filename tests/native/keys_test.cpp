// Key bindings, the key-name table and controller chords.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelkor-rt/keys.h"

using namespace zelkor;

namespace {

// Copies by length, so the Str needs no terminator and a zero byte inside it would survive into
// the comparison.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// "Ctrl+F12|Alt+F12" for a list, or "error N: text".
std::string outcome(Str text) {
  BindingsResult r = parse_key_bindings(text);
  // The error's integer value is printed along with its text, so the expected strings pin both:
  // renumbering the enum breaks these tests as surely as rewording a message.
  if (!r.ok) return "error " + std::to_string(int(r.error)) + ": " + s(r.error_text());
  std::string out;
  for (const Hotkey& hk : r.hotkeys) {
    // The bar goes before each hotkey but the first. A successful parse with no hotkeys therefore
    // gives "", which can't be mistaken for a failure, since those begin with "error".
    if (!out.empty()) out += "|";
    out += s(format_key_binding(hk));
  }
  return out;
}

std::string chord(Str text) {
  ChordResult r = parse_pad_chord(text);
  if (!r.ok) return "error " + std::to_string(int(r.error)) + ": " + s(r.error_text());
  char hex[8];
  // Four digits with leading zeros keep the text the same width as the masks in the tables:
  // 0x0022, not 0x22. With the prefix and the terminator that is 7 bytes of the 8.
  snprintf(hex, sizeof hex, "0x%04X", r.mask);
  return hex;
}

constexpr const char* E0 = "error 0: empty key binding";
constexpr const char* E1 = "error 1: unknown key name";
constexpr const char* E2 = "error 2: a binding is modifiers plus exactly one key, e.g. Ctrl+F5";

}  // namespace

// Codes run in blocks, and the rows take the ends of several: digits 20 to 29, letters 30 to 55,
// numpad digits 56 to 65, function keys 71 to 82. An entry inserted or dropped inside a block
// shifts its far end and fails here.
TEST(KeyTable, CodesNamesAndVirtualKeys) {
  struct Case {
    u8 code;
    const char* name;
    u8 vk;
  } cases[] = {
      {0, "Backspace", 0x08},      {2, "Enter", 0x0D},          {3, "Shift", 0x10},
      {4, "Ctrl", 0x11},           {5, "Alt", 0x12},            {6, "Pause", 0x13},
      {19, "Delete", 0x2E},        {20, "0", 0x30},             {29, "9", 0x39},
      {30, "A", 0x41},             {55, "Z", 0x5A},             {56, "Numpad0", 0x60},
      {65, "Numpad9", 0x69},       {66, "NumpadMultiply", 0x6A}, {68, "NumpadSubtract", 0x6D},
      {70, "NumpadDivide", 0x6F},  {71, "F1", 0x70},            {82, "F12", 0x7B},
      {83, "Comma", 0xBC},         {85, "Period", 0xBE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s(key_printed_name(c.code)), c.name) << int(c.code);
    EXPECT_EQ(key_vk(c.code), c.vk) << c.name;
    // Stops the test on a name that isn't found, because the next line dereferences the result.
    ASSERT_TRUE(find_key_code(c.name).has()) << c.name;
    EXPECT_EQ(*find_key_code(c.name), c.code) << c.name;
  }
  // 86 is one past Period's 85. A code outside the table gives virtual key 0 here and the name "?"
  // below, so callers get a harmless answer instead of a neighbour's data.
  EXPECT_EQ(key_vk(86), 0);
  EXPECT_EQ(s(key_printed_name(200)), "?");
}

TEST(KeyTable, EveryNameAndAliasFindsItsOwnCodeInAnyCase) {
  for (usize i = 0; i < KEY_COUNT; ++i) {
    // The row's index is the key's code, so the order of KEY_NAMES is part of what is tested:
    // moving a row changes the codes of the keys it passes.
    const KeyName& k = KEY_NAMES[i];
    std::string lower, upper;
    for (const char* p = k.name; *p; ++p) lower += ascii_lower(*p), upper += ascii_upper(*p);
    // A failed lookup becomes 255 and shows up as a mismatch with the name printed, so one bad row
    // doesn't stop the loop over the others.
    EXPECT_EQ(find_key_code(lower.c_str()).value_or(255), i) << k.name;
    EXPECT_EQ(find_key_code(upper.c_str()).value_or(255), i) << k.name;
    // The alias is optional and null where a key has none. It is looked up here only as the table
    // spells it.
    if (k.alias) EXPECT_EQ(find_key_code(k.alias).value_or(255), i) << k.alias;
    // Virtual-key codes are distinct: the keyboard test maps back through them.
    for (usize j = i + 1; j < KEY_COUNT; ++j) EXPECT_NE(k.vk, KEY_NAMES[j].vk) << k.name;
  }
  EXPECT_FALSE(find_key_code("F13").has());
  EXPECT_FALSE(find_key_code("").has());
}

// The lookup is a search over the names sorted by length and folded bytes:
// its edges (the shortest and longest names, neighbours of real names that
// differ by one byte or in length, bytes beyond ASCII) find nothing or the
// right key, never a neighbour.
TEST(KeyTable, TheLookupFindsExactlyTheNamesOfTheTable) {
  // The name is a std::string so that a row can hold zero bytes, bytes above ASCII and 300
  // letters. A plain C string would end at the first zero byte.
  struct Case {
    std::string name;
    int code;  // -1: not a key
  } cases[] = {
      {"0", 20},          {"a", 30},           {"z", 55},            {"NUMPADSUBTRACT", 68},
      {"numpadmultiply", 66}, {"pgUP", 10},    {"PGDN", 11},         {"eSc", 8},
      {"control", 4},     {"return", 2},       {"NumpadStar", 66},   {"num0", 56},
      {"", -1},           {"Num", -1},         {"Numpad", -1},       {"F", 35},
      {"F0", -1},         {"F13", -1},         {"F1 ", -1},          {" F1", -1},
      {"NumpadMultiplyX", -1}, {"NumpadMultipl", -1}, {"Escap", -1}, {"Escapf", -1},
      {"[", -1},          {"@", -1},           {"~", -1},            {std::string(1, '\0'), -1},
      {"\xC3\x89", -1},   {"Pause\xFF", -1},   {std::string(300, 'a'), -1},
      {std::string("Backspace\0", 10), -1}, {"Period", 85},      {"period", 85},       {"Comma", 83},
  };
  for (const Case& c : cases) {
    // The length is passed explicitly. "Backspace" followed by a zero byte is looked up as ten
    // bytes and must not match the nine-letter name.
    Opt<u8> code = find_key_code(Str(c.name.data(), c.name.size()));
    EXPECT_EQ(code.has() ? int(*code) : -1, c.code) << c.name;
  }
}

// The rows fix which error wins. Empty pieces are reported ahead of unknown names, and the parts
// of a piece are judged from left to right: "F12+F11+Bogus" fails at the second key with error 2,
// while "Bogus+F12+F11" fails at its first part with error 1. Repeats are merged, both a modifier
// within a piece and a whole binding within the list. "none" and "unbound" succeed with an empty
// list, whereas blank text is an error.
TEST(KeyBindings, ParseOutcomes) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Pause", "Pause"},
      {"  F12  ", "F12"},
      {"none", ""},
      {"Unbound", ""},
      {" NONE ", ""},
      {"", E0},
      {"   ", E0},
      {"F12,", E0},
      {",F12", E0},
      {"F12, ,F11", E0},
      {"Bogus,", E0},  // an empty piece makes the whole text empty-bound
      {"Ctrl+F12, Alt+F12", "Ctrl+F12|Alt+F12"},
      {"Ctrl+F12,Ctrl+F12", "Ctrl+F12"},
      {"ctrl+f12, control + F12", "Ctrl+F12"},
      {"ctrl + shift + f12", "Ctrl+Shift+F12"},
      {"Shift+Ctrl+F12", "Ctrl+Shift+F12"},
      {"Alt+Shift+Ctrl+Delete", "Ctrl+Shift+Alt+Delete"},
      {"Ctrl+Ctrl+F5", "Ctrl+F5"},
      {"ctrl+numpadstar", "Ctrl+NumpadMultiply"},
      {"Pause, NumpadDecimal", "Pause|NumpadDecimal"},
      {"numpaddot", "NumpadDecimal"},
      {"Return", "Enter"},
      {"esc, pgup, PgDn, ins, del", "Escape|PageUp|PageDown|Insert|Delete"},
      {"Num5", "Numpad5"},
      {"numpad5", "Numpad5"},
      {"NUMPAD5", "Numpad5"},
      {"Ctrl", "Ctrl"},
      {"Alt", "Alt"},
      {"shift", "Shift"},
      {"Control", "Ctrl"},
      {"Ctrl+Alt", E2},
      {"Ctrl+Ctrl", "Ctrl"},
      {"F12+F11", E2},
      {"Ctrl+F12+F11", E2},
      {"Ctrl+Bogus", E1},
      {"Ctrl++F5", E1},
      {"Ctrl+", E1},
      {"+", E1},
      {"F12 F11", E1},
      {"F12, Bogus", E1},
      {"Bogus+F12+F11", E1},
      {"F12+F11+Bogus", E2},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(KeyBindings, FieldsOfAParsedHotkey) {
  BindingsResult r = parse_key_bindings("ctrl + shift + f12");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.hotkeys.size(), 1u);
  // The fields are the Ctrl, Shift and Alt flags and then the key's code; 82 is F12.
  EXPECT_EQ(r.hotkeys[0], (Hotkey{1, 1, 0, 82}));

  // A modifier given alone is both the key and its own flag, so Ctrl alone has the first flag set
  // as well as the code KEY_CTRL.
  struct Case {
    const char* text;
    Hotkey hotkey;
  } alone[] = {{"Ctrl", {1, 0, 0, KEY_CTRL}},
               {"Shift", {0, 1, 0, KEY_SHIFT}},
               {"Alt", {0, 0, 1, KEY_ALT}}};
  for (const Case& c : alone) {
    BindingsResult a = parse_key_bindings(c.text);
    ASSERT_TRUE(a.ok) << c.text;
    ASSERT_EQ(a.hotkeys.size(), 1u) << c.text;
    EXPECT_EQ(a.hotkeys[0], c.hotkey) << c.text;
  }
  // A failed parse returns no partial list.
  BindingsResult bad = parse_key_bindings("F1, F2, Bogus");
  // F1 and F2 are valid and come before the bad name, so this would catch a parser that leaves
  // what it had read so far in the list.
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.hotkeys.empty());
}

// A text of one piece takes a shorter path than a list, and a key alone a
// shorter one than a piece with modifiers: every name and alias of the
// table, in three letter cases, alone and with modifiers, parses to the same
// hotkeys alone as in a list where it is given twice (the list's walk), and
// a name alone is that key without flags, except that a modifier's name
// alone is the modifier with its own flag.
TEST(KeyBindings, OnePieceParsesAsTheSamePieceInAList) {
  std::vector<std::string> names = {"Control"};
  for (const KeyName& k : KEY_NAMES)
    for (const char* name : {k.name, k.alias}) {
      // Keys without an alias have null in that place.
      if (!name) continue;
      std::string lower, upper;
      for (const char* p = name; *p; ++p) lower += ascii_lower(*p), upper += ascii_upper(*p);
      names.insert(names.end(), {name, lower, upper});
    }
  for (const std::string& name : names) {
    // The table lookup supplies the expected code, so this test compares the parser with
    // find_key_code and relies on the KeyTable tests for the codes themselves.
    Opt<u8> code = find_key_code(Str(name.data(), name.size()));
    ASSERT_TRUE(code.has()) << name;
    BindingsResult alone = parse_key_bindings(Str(name.data(), name.size()));
    ASSERT_TRUE(alone.ok) << name;
    ASSERT_EQ(alone.hotkeys.size(), 1u) << name;
    // At most one flag is set, and only when the name is itself a modifier: "Alt" expects {0, 0,
    // 1, KEY_ALT}, "F12" expects {0, 0, 0, 82}.
    Hotkey expected{u8(*code == KEY_CTRL), u8(*code == KEY_SHIFT), u8(*code == KEY_ALT), *code};
    EXPECT_EQ(alone.hotkeys[0], expected) << name;
    // The last form adds a second key for names that aren't modifiers, so the two paths are also
    // compared on failures: "F12+X" must give the same error alone and in the list.
    for (const std::string& piece : {name, "Ctrl+" + name, " shift + alt+" + name + " ", name + "+X"}) {
      // Giving the piece twice forces the list's path without changing the answer, because an
      // equal binding is kept once and a bad piece fails at its first copy.
      std::string list = piece + ", " + piece;
      EXPECT_EQ(outcome(Str(piece.data(), piece.size())), outcome(Str(list.data(), list.size())))
          << piece;
    }
  }
}

// Into a kept list: emptied first, emptied again by an error.
TEST(KeyBindings, IntoAKeptList) {
  Vec<Hotkey> hotkeys;
  // The result is an optional error, so an empty one means success.
  EXPECT_FALSE(parse_key_bindings_into("Ctrl+F1, F2", hotkeys).has());
  EXPECT_EQ(hotkeys.size(), 2u);
  EXPECT_FALSE(parse_key_bindings_into("X", hotkeys).has());
  // One hotkey, not three: the two from the call before are gone.
  ASSERT_EQ(hotkeys.size(), 1u);
  EXPECT_EQ(hotkeys[0], (Hotkey{0, 0, 0, *find_key_code("X")}));
  // The fallback differs from the expected error, so a parse that wrongly succeeded would show as
  // Empty and fail the comparison.
  EXPECT_EQ(parse_key_bindings_into("F1, Bogus", hotkeys).value_or(BindingError::Empty),
            BindingError::UnknownKey);
  EXPECT_TRUE(hotkeys.empty());
  EXPECT_FALSE(parse_key_bindings_into("none", hotkeys).has());
  EXPECT_TRUE(hotkeys.empty());
}

// Flags print as Ctrl, Shift, Alt and the key comes last. When the key is itself a modifier its
// own flag is left out, so {1, 1, 0, KEY_CTRL} reads "Shift+Ctrl" and not "Ctrl+Shift+Ctrl".
TEST(KeyBindings, FormatPrintsModifiersInFixedOrder) {
  struct Case {
    Hotkey hotkey;
    const char* text;
  } cases[] = {
      {{1, 1, 1, 82}, "Ctrl+Shift+Alt+F12"},
      {{0, 0, 1, 9}, "Alt+Space"},
      {{1, 0, 0, KEY_CTRL}, "Ctrl"},
      {{1, 1, 0, KEY_CTRL}, "Shift+Ctrl"},
      {{0, 1, 1, KEY_SHIFT}, "Alt+Shift"},
      {{0, 0, 0, 30}, "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(format_key_binding(c.hotkey)), c.text);
}

TEST(KeyBindings, ListFormatJoinsWithCommaAndParsesBack) {
  BindingsResult r = parse_key_bindings("F12,ctrl+f5 ,  Alt");
  ASSERT_TRUE(r.ok);
  String text = format_key_bindings(r.hotkeys);
  EXPECT_EQ(s(text), "F12, Ctrl+F5, Alt");
  // The printed text must be valid input, and the hotkeys must come back in the same order.
  BindingsResult back = parse_key_bindings(text);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.hotkeys, r.hotkeys);

  Vec<Hotkey> empty;
  // An empty list prints as "none" because empty text would be refused by the parser; this way an
  // unbound setting survives being written and read again.
  EXPECT_EQ(s(format_key_bindings(empty)), "none");
  BindingsResult unbound = parse_key_bindings(format_key_bindings(empty));
  EXPECT_TRUE(unbound.ok);
  EXPECT_TRUE(unbound.hotkeys.empty());
}

// The key's virtual-key code comes first, then Ctrl 0x11, Shift 0x10 and Alt 0x12 for the flags
// that are set. Ctrl alone lists 0x11 twice, once as the key and once for its flag. A code outside
// the table gives an empty list, even with a flag set, so code that tests whether all listed keys
// are down must treat an empty list as not pressed.
TEST(KeyBindings, KeysThatMustBeDown) {
  struct Case {
    Hotkey hotkey;
    std::vector<u8> vks;
  } cases[] = {
      {{0, 0, 0, 6}, {0x13}},
      {{1, 1, 1, 82}, {0x7B, 0x11, 0x10, 0x12}},
      {{0, 1, 0, 66}, {0x6A, 0x10}},
      {{0, 0, 1, 85}, {0xBE, 0x12}},
      {{1, 0, 0, KEY_CTRL}, {0x11, 0x11}},
      {{1, 0, 0, 200}, {}},  // not a key of the table: nothing can satisfy it
  };
  for (const Case& c : cases) {
    BindingKeys keys = binding_keys(c.hotkey);
    // Copied into a vector so that the comparison covers the number of keys as well as their
    // values.
    std::vector<u8> got(keys.begin(), keys.end());
    EXPECT_EQ(got, c.vks) << s(format_key_binding(c.hotkey));
  }
}

// Each button sets one bit and the chord is their sum: LB 0x0100, RB 0x0200 and A 0x1000 give
// 0x1300. Letter case, spaces, hyphens and underscores don't matter in a name, which leaves "A+-"
// with an empty part, reported as unknown. Two names of one button count as a repeat, as in
// "A+Cross". The first bad part decides the error, so "A+A+LT" reports the repeat and not the
// trigger.
TEST(PadChord, ParseOutcomes) {
  const char* E_UNKNOWN =
      "error 0: unknown button (use A B X Y LB RB L3 R3 View Menu DPadUp/Down/Left/Right)";
  const char* E_TRIGGER = "error 1: triggers (LT / RT) can't be in a chord";
  const char* E_TWICE = "error 2: a button is named twice";
  const char* E_FEW = "error 3: a chord needs at least two buttons";
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"L3+R3", "0x00C0"},
      {"LB + RB + A", "0x1300"},
      {"View+DPadDown", "0x0022"},
      {"back + down", "0x0022"},
      {"DPad-Up + left_thumb", "0x0041"},
      {"D Pad Left+Right Stick", "0x0084"},
      {"Start+Select", "0x0030"},
      {"options+share+create", E_TWICE},
      {"Cross+Circle+Square+Triangle", "0xF000"},
      {"L1+R1+LS+RS+DUp+DDown+DLeft+DRight+Menu+View+A+B+X+Y", "0xF3FF"},
      {"LT+RT", E_TRIGGER},
      {"A+left-trigger", E_TRIGGER},
      {"A+R2", E_TRIGGER},
      {"A+Cross", E_TWICE},
      {"A+a", E_TWICE},
      {"A", E_FEW},
      {"Menu", E_FEW},
      {"A+Z", E_UNKNOWN},
      {"A++B", E_UNKNOWN},
      {"", E_UNKNOWN},
      {"A+-", E_UNKNOWN},
      {"Z+LT", E_UNKNOWN},  // parts are checked in order
      {"A+A+LT", E_TWICE},
  };
  for (const Case& c : cases) EXPECT_EQ(chord(c.text), c.expected) << "\"" << c.text << "\"";
}

// Names follow a fixed order that isn't the order of the bits: View (0x0020) prints before DPadUp
// (0x0001). The bits 0x0C00 belong to no button and are skipped, so 0x0C01 prints just "DPadUp".
TEST(PadChord, FormatInFixedOrderAndBack) {
  struct Case {
    u16 mask;
    const char* text;
  } cases[] = {
      {0x0022, "View + DPadDown"},
      {0x00C0, "L3 + R3"},
      {0x1300, "LB + RB + A"},
      {0xF3FF,
       "View + Menu + DPadUp + DPadDown + DPadLeft + DPadRight + LB + RB + L3 + R3 + A + B + X + "
       "Y"},
      {0x0C00, ""},
      {0x0000, ""},
      {0x0C01, "DPadUp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s(format_pad_chord(c.mask)), c.text);
    // Only masks that a chord can express are parsed back. 0xF3FF holds the bits of the named
    // buttons, so 0x0C01 is left out for its unnamed bits, and 0x0000 for having fewer than the
    // two buttons the parser demands.
    if ((c.mask & 0xF3FF) != c.mask || __builtin_popcount(c.mask) < 2) continue;
    ChordResult back = parse_pad_chord(format_pad_chord(c.mask));
    ASSERT_TRUE(back.ok) << c.text;
    EXPECT_EQ(back.mask, c.mask);
  }
}
