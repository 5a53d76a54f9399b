/*
 * Turns a frame's keyboard snapshot and pad buttons into menu key codes by comparing them with
 * what MenuInput remembers of the frame before. menu_input_open fills that memory when a menu
 * opens; after that collect_menu_keys expires old marks, then reads the keyboard and the pad, and
 * both pass their keys through one Marks object. Times are compared across these calls, so they
 * must come from the same clock. The mapping functions keep no state, and menu_keys_held looks
 * only at the present state.
 */
#include "zelkor/menu/menu_input.h"

#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {

namespace {

// Key codes of the key-name table that the menu reads.
constexpr u8 K_BACKSPACE = 0, K_ENTER = 2, K_ESCAPE = 8, K_SPACE = 9, K_PAGE_UP = 10,
             K_PAGE_DOWN = 11, K_LEFT = 14, K_UP = 15, K_RIGHT = 16, K_DOWN = 17, K_0 = 20,
             K_9 = 29, K_A = 30, K_Z = 55, K_NUM0 = 56, K_NUM2 = 58, K_NUM4 = 60, K_NUM5 = 61,
             K_NUM6 = 62, K_NUM8 = 64, K_NUM_SUBTRACT = 68, K_NUM_DECIMAL = 69, K_COMMA = 83,
             K_MINUS = 84, K_PERIOD = 85;

// The navigation keys that keep the game's controls blocked while held.
constexpr u8 NAVIGATION_KEYS[] = {K_LEFT,      K_UP,   K_RIGHT, K_DOWN,  K_ENTER,
                                  K_ESCAPE,    K_BACKSPACE, K_PAGE_UP, K_PAGE_DOWN, K_NUM0,
                                  K_NUM2,      K_NUM4, K_NUM5,  K_NUM6,  K_NUM8};

// The virtual keys key_down reads for these codes (add_key_code), built by
// the compiler: a menu's frame asks for them every frame.
template <usize N>
constexpr KeySet key_set_of(const u8 (&codes)[N]) {
  KeySet set{};
  for (u8 code : codes) {
    set.add(KEY_NAMES[code].vk);
    // A modifier adds its left and right virtual keys besides the one from the table; 0 means the
    // code is no modifier.
    u8 left = code == KEY_SHIFT ? win::VK_LSHIFT : code == KEY_CTRL ? win::VK_LCONTROL
            : code == KEY_ALT   ? win::VK_LMENU  : 0;
    if (left != 0) {
      set.add(left);
      // Windows numbers the right-hand key one above the left: VK_LSHIFT is 0xA0 and VK_RSHIFT
      // 0xA1.
      set.add(u8(left + 1));
    }
  }
  return set;
}
// Must grow together with KEY_COUNT: entries left out become 0, so a new key would be missing from
// the set without a compile error.
constexpr u8 EVERY_KEY_CODE[KEY_COUNT] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,
    66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85};
constexpr KeySet MENU_KEY_SET = key_set_of(EVERY_KEY_CODE);
constexpr KeySet NAVIGATION_KEY_SET = key_set_of(NAVIGATION_KEYS);

// Whether any byte of the snapshot shows a key down.
bool any_key_down(const KeySnapshot& keys) {
  u8 all = 0;
  // Bit 7 survives the OR if one byte has it, so a single test after the loop is enough.
  for (u8 b : keys.keys) all = u8(all | b);
  return (all & 0x80) != 0;
}

// Indexed by MenuButton, so the order must match that enum; PAD_MENU and PAD_VIEW stand at
// BUTTON_START and BUTTON_BACK.
constexpr u16 BUTTON_BITS[BUTTON_COUNT] = {
    PAD_DPAD_UP, PAD_DPAD_DOWN, PAD_DPAD_LEFT, PAD_DPAD_RIGHT, PAD_A,    PAD_B,  PAD_X,
    PAD_Y,       PAD_LB,        PAD_RB,        PAD_MENU,       PAD_VIEW, PAD_L3, PAD_R3,
};

// The D-pad directions and the shoulders repeat while held.
constexpr u16 REPEATING_BUTTONS =
    PAD_DPAD_UP | PAD_DPAD_DOWN | PAD_DPAD_LEFT | PAD_DPAD_RIGHT | PAD_LB | PAD_RB;

// Codes are packed eight to a byte, lowest bit first: code 20 is bit 4 of byte 2.
bool bit(const u8* bits, u8 i) { return (bits[i / 8] >> (i % 8)) & 1; }
void set_bit(u8* bits, u8 i, bool on) {
  if (on)
    bits[i / 8] = u8(bits[i / 8] | (1u << (i % 8)));
  else
    bits[i / 8] = u8(bits[i / 8] & ~(1u << (i % 8)));
}

// A clock that reads earlier than then_ms counts as young, because the unsigned difference would
// wrap to a huge age. The limit itself is too old: with 50, ages 0 to 49 are young.
bool young(u64 then_ms, u64 now_ms, u64 limit_ms) {
  return now_ms < then_ms || now_ms - then_ms < limit_ms;
}

// The drop rule of the held-at-opening marks; counts what it drops.
struct Marks {
  MenuInput& input;
  u64 now_ms;
  u32 dropped = 0;

  // A drop does not use up the mark: its slot keeps swallowing keys until expire_marks clears it.
  // Enter and the A button share SLOT_SELECT, so a mark from one also drops the other.
  void emit(MenuKey key, Vec<u32>& out) {
    u8 slot = menu_slot_of(key);
    if ((input.marked >> slot) & 1) {
      ++dropped;
      return;
    }
    out.push(key.code);
  }
};

// Has to run before the collectors, since emit tests only the bit and not the age. A mark set at
// 1000 still drops at 1119 and is gone at 1120.
void expire_marks(MenuInput& input, u64 now_ms) {
  for (u8 slot = 0; slot < SLOT_COUNT; ++slot) {
    if (((input.marked >> slot) & 1) && !young(input.mark_ms[slot], now_ms, MENU_OPEN_MARK_MS))
      input.marked = u8(input.marked & ~(1u << slot));
  }
}

void mark(MenuInput& input, MenuKey key, u64 now_ms) {
  u8 slot = menu_slot_of(key);
  input.marked = u8(input.marked | (1u << slot));
  input.mark_ms[slot] = now_ms;
}

// \ and : of path typing, from keys outside the key-name table.
void collect_path_keys(MenuInput& input, const KeySnapshot& keys, bool shift, bool typing,
                       Marks& marks, Vec<u32>& out) {
  // An entry's index is its bit in path_held. Shift must match exactly, so plain Semicolon and
  // Shift+Backslash type nothing.
  constexpr struct {
    u8 vk;
    bool shifted;
    char c;
  } PATH_KEYS[] = {{VK_SEMICOLON_KEY, true, ':'}, {VK_BACKSLASH_KEY, false, '\\'}};
  for (u8 i = 0; i < 2; ++i) {
    bool down = (keys.keys[PATH_KEYS[i].vk] & 0x80) != 0;
    bool was = (input.path_held >> i) & 1;
    if (down && !was && typing && shift == PATH_KEYS[i].shifted)
      marks.emit(MenuKey::character(u32(PATH_KEYS[i].c)), out);
    // Stored even while path typing is off, so a key already down when it turns on is not taken
    // for a press.
    input.path_held = u8(down ? input.path_held | (1u << i) : input.path_held & ~(1u << i));
  }
}

void collect_keyboard(MenuInput& input, const KeySnapshot& keys, u64 now_ms, Marks& marks,
                      Vec<u32>& out, const MenuTyping& typing) {
  // Nothing down now, and nothing held or let go before: every key would
  // stay as it is.
  bool remembered = input.path_held != 0;
  // When the last key goes up the snapshot is empty, but its bit in keys_held still forces a full
  // pass, which records the release.
  for (usize i = 0; i < sizeof input.keys_held; ++i)
    remembered = remembered || input.keys_held[i] != 0 || input.keys_released[i] != 0;
  if (!remembered && !any_key_down(keys)) return;
  bool shift = key_down(keys, KEY_SHIFT);
  collect_path_keys(input, keys, shift, typing.path_keys, marks, out);
  for (u8 code = 0; code < KEY_COUNT; ++code) {
    bool down = key_down(keys, code);
    bool was = bit(input.keys_held, code);
    // Old release records go before the press test: a press 49 ms after the release is a bounce,
    // one at 50 ms counts.
    if (bit(input.keys_released, code) &&
        !young(input.key_released_ms[code], now_ms, MENU_BOUNCE_MS))
      set_bit(input.keys_released, code, false);
    if (down && !was) {
      // A bounced key is still stored as held below, so keeping it down gives no late press; it
      // has to be released and pressed again.
      bool bounce = bit(input.keys_released, code);
      // Takes codes that have no menu key too, and those whose menu key a mark then drops.
      if (!bounce && typing.pressed) typing.pressed->push(code);
      if (!bounce)
        if (Opt<MenuKey> key = menu_key_of_key(code, shift, typing.path_keys)) marks.emit(*key, out);
    } else if (!down && was) {
      set_bit(input.keys_released, code, true);
      input.key_released_ms[code] = now_ms;
    }
    set_bit(input.keys_held, code, down);
  }
}

// Works like the keyboard pass, with a repeat deadline per button: a press at 1000 fires again at
// 1350, 1440 and 1530 if frames fall on those times.
void collect_pad(MenuInput& input, u16 pad_buttons, u64 now_ms, Marks& marks, Vec<u32>& out) {
  for (u8 b = 0; b < BUTTON_COUNT; ++b) {
    u16 bitmask = BUTTON_BITS[b];
    bool down = (pad_buttons & bitmask) != 0;
    bool was = (input.buttons_held & bitmask) != 0;
    if ((input.buttons_released & bitmask) &&
        !young(input.button_released_ms[b], now_ms, MENU_BOUNCE_MS))
      input.buttons_released = u16(input.buttons_released & ~bitmask);
    Opt<MenuKey> key = menu_key_of_button(b);
    if (down && !was) {
      if (!(input.buttons_released & bitmask)) {
        if (key) marks.emit(*key, out);
        if (bitmask & REPEATING_BUTTONS) {
          // Armed even if a mark dropped the press itself, so holding the button on still starts
          // repeating.
          input.repeating = u16(input.repeating | bitmask);
          input.repeat_due_ms[b] = now_ms + MENU_REPEAT_FIRST_MS;
        }
      }
    } else if (down && was) {
      // A button held since the opening has no repeating bit, nor has a bounced one, so neither
      // repeats until it is pressed anew.
      if ((input.repeating & bitmask) && now_ms >= input.repeat_due_ms[b]) {
        if (key) marks.emit(*key, out);
        // One repeat per frame: a long frame does not fire a burst.
        u64 next = input.repeat_due_ms[b] + MENU_REPEAT_EVERY_MS;
        // With a deadline of 1350, a frame at 1360 sets 1440 and keeps the rhythm; a frame at 1500
        // is past 1440, so the next is 1590.
        input.repeat_due_ms[b] = next > now_ms ? next : now_ms + MENU_REPEAT_EVERY_MS;
      }
    } else if (!down && was) {
      input.buttons_released = u16(input.buttons_released | bitmask);
      input.button_released_ms[b] = now_ms;
      // If the bit stayed set, a bounce that is then held would go on repeating from the old
      // deadline.
      input.repeating = u16(input.repeating & ~bitmask);
    }
  }
  // Written only after the loop, because every button is compared with the previous frame's full
  // mask.
  input.buttons_held = pad_buttons;
}

}  // namespace

u16 menu_button_bit(u8 button) { return button < BUTTON_COUNT ? BUTTON_BITS[button] : 0; }

// Back, Erase and typed characters all land in SLOT_OTHER, so a letter held at opening also holds
// off Back until the mark expires.
u8 menu_slot_of(MenuKey key) {
  switch (key.code) {
    case MenuKey::UP: return SLOT_UP;
    case MenuKey::DOWN: return SLOT_DOWN;
    case MenuKey::LEFT: return SLOT_LEFT;
    case MenuKey::RIGHT: return SLOT_RIGHT;
    case MenuKey::PAGE_UP: return SLOT_PAGE_UP;
    case MenuKey::PAGE_DOWN: return SLOT_PAGE_DOWN;
    case MenuKey::SELECT: return SLOT_SELECT;
    default: return SLOT_OTHER;
  }
}

Opt<MenuKey> menu_key_of_key(u8 code, bool shift, bool path_keys) {
  // Comes before the digit range below, which would turn the same code into '5'.
  if (path_keys && shift && code == K_0 + 5) return MenuKey::character('%');
  switch (code) {
    case K_UP:
    case K_NUM8: return MenuKey::up();
    case K_DOWN:
    case K_NUM2: return MenuKey::down();
    case K_LEFT:
    case K_NUM4: return MenuKey::left();
    case K_RIGHT:
    case K_NUM6: return MenuKey::right();
    case K_PAGE_UP: return MenuKey::page_up();
    case K_PAGE_DOWN: return MenuKey::page_down();
    case K_ENTER:
    case K_NUM5: return MenuKey::select();
    case K_ESCAPE:
    case K_NUM0: return MenuKey::back();
    case K_BACKSPACE: return MenuKey::erase();
    case K_SPACE: return MenuKey::character(' ');
    case K_COMMA: return MenuKey::character(',');
    case K_MINUS: return MenuKey::character(shift ? '_' : '-');
    case K_PERIOD:
    case K_NUM_DECIMAL: return MenuKey::character('.');
    case K_NUM_SUBTRACT: return MenuKey::character('-');
    default: break;
  }
  // Relies on consecutive codes: K_0 is 20, so 27 gives '7'; K_A is 30, so 32 gives 'c', or 'C'
  // with Shift.
  if (code >= K_0 && code <= K_9) return MenuKey::character(u32('0' + (code - K_0)));
  if (code >= K_A && code <= K_Z) return MenuKey::character(u32((shift ? 'A' : 'a') + (code - K_A)));
  return none;
}

Opt<MenuKey> menu_key_of_button(u8 button) {
  switch (button) {
    case BUTTON_DPAD_UP: return MenuKey::up();
    case BUTTON_DPAD_DOWN: return MenuKey::down();
    case BUTTON_DPAD_LEFT: return MenuKey::left();
    case BUTTON_DPAD_RIGHT: return MenuKey::right();
    case BUTTON_A: return MenuKey::select();
    case BUTTON_B: return MenuKey::back();
    case BUTTON_LB: return MenuKey::page_up();
    case BUTTON_RB: return MenuKey::page_down();
    default: return none;
  }
}

// Exactly 16000 adds nothing, and a diagonal can add two directions. The bits are merged, so stick
// and D-pad pushed the same way are one button.
u16 menu_pad_buttons(u16 buttons, i16 stick_x, i16 stick_y) {
  if (stick_y > MENU_STICK_THRESHOLD) buttons |= PAD_DPAD_UP;
  if (stick_y < -MENU_STICK_THRESHOLD) buttons |= PAD_DPAD_DOWN;
  if (stick_x < -MENU_STICK_THRESHOLD) buttons |= PAD_DPAD_LEFT;
  if (stick_x > MENU_STICK_THRESHOLD) buttons |= PAD_DPAD_RIGHT;
  return buttons;
}

// Zeroing works because the fields are plain integers; a member that owns memory would break it.
// Leftover times need no care, as they are read only where a bit is set.
void menu_input_clear(MenuInput& input) { mem_set(&input, 0, sizeof input); }

void menu_input_open(MenuInput& input, const KeySnapshot& keys, u16 pad_buttons, u64 now_ms) {
  menu_input_clear(input);
  bool shift = key_down(keys, KEY_SHIFT);
  for (u8 code = 0; code < KEY_COUNT; ++code) {
    if (!key_down(keys, code)) continue;
    set_bit(input.keys_held, code, true);
    // Called without path_keys, so Shift+5 is seen as '5' here; '%' has the same slot, so the mark
    // is the same.
    if (Opt<MenuKey> key = menu_key_of_key(code, shift)) mark(input, *key, now_ms);
  }
  for (u8 b = 0; b < BUTTON_COUNT; ++b) {
    if (!(pad_buttons & BUTTON_BITS[b])) continue;
    if (Opt<MenuKey> key = menu_key_of_button(b)) mark(input, *key, now_ms);
  }
  input.buttons_held = pad_buttons;
}

u32 collect_menu_keys(MenuInput& input, const KeySnapshot& keys, u16 pad_buttons, u64 now_ms,
                      Vec<u32>& out, const MenuTyping& typing) {
  expire_marks(input, now_ms);
  // One object serves both collectors, so the returned count covers keyboard and pad, dropped
  // repeats included.
  Marks marks{input, now_ms};
  collect_keyboard(input, keys, now_ms, marks, out, typing);
  collect_pad(input, pad_buttons, now_ms, marks, out);
  return marks.dropped;
}

void add_menu_keys(KeySet& set) {
  set.add_all(MENU_KEY_SET);
  set.add(VK_SEMICOLON_KEY);
  set.add(VK_BACKSLASH_KEY);
}

void add_navigation_keys(KeySet& set) { set.add_all(NAVIGATION_KEY_SET); }

bool menu_keys_held(const KeySnapshot& keys, const Vec<Hotkey>& open_bindings, u16 pad_buttons,
                    u16 chord) {
  for (u8 code : NAVIGATION_KEYS)
    if (key_down(keys, code)) return true;
  // A modifier of a binding counts by itself: with a Ctrl+K binding, holding Ctrl alone already
  // returns true.
  for (const Hotkey& hotkey : open_bindings) {
    if (key_down(keys, hotkey.key)) return true;
    if (hotkey.ctrl && key_down(keys, KEY_CTRL)) return true;
    if (hotkey.shift && key_down(keys, KEY_SHIFT)) return true;
    if (hotkey.alt && key_down(keys, KEY_ALT)) return true;
  }
  return (pad_buttons & (MENU_DRIVE_BUTTONS | chord)) != 0;
}

}  // namespace zelkor
