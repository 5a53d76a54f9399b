// From keys and buttons to menu keys: press detection with the 50 ms bounce,
// the key and button tables, controller auto-repeat, and the held-at-opening
// marks that stop a press read twice (once by the opening, once here) from
// counting twice. Pure: the keyboard state, the pad buttons and the time come in.
#pragma once

#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/keys.h"
#include "zelkor/menu/menu_key.h"

namespace zelkor {

constexpr u64 MENU_BOUNCE_MS = 50;          // a down this soon after a release is a bounce
constexpr u64 MENU_REPEAT_FIRST_MS = 350;   // first controller repeat after the press
constexpr u64 MENU_REPEAT_EVERY_MS = 90;    // then one every
constexpr u64 MENU_OPEN_MARK_MS = 120;      // a held-at-opening mark stays this long
constexpr i32 MENU_STICK_THRESHOLD = 16000;  // the left stick beyond it is a D-pad direction

// The framework's button list, in its numbering.
enum MenuButton : u8 {
  BUTTON_DPAD_UP,
  BUTTON_DPAD_DOWN,
  BUTTON_DPAD_LEFT,
  BUTTON_DPAD_RIGHT,
  BUTTON_A,
  BUTTON_B,
  BUTTON_X,
  BUTTON_Y,
  BUTTON_LB,
  BUTTON_RB,
  BUTTON_START,
  BUTTON_BACK,
  BUTTON_L3,
  BUTTON_R3,
  BUTTON_COUNT,
};
// Its bit in the XInput layout.
u16 menu_button_bit(u8 button);

// Navigation slots of the held-at-opening marks; every key that is none of
// the first seven shares the last one.
enum MenuSlot : u8 {
  SLOT_UP,
  SLOT_DOWN,
  SLOT_LEFT,
  SLOT_RIGHT,
  SLOT_PAGE_UP,
  SLOT_PAGE_DOWN,
  SLOT_SELECT,
  SLOT_OTHER,
  SLOT_COUNT,
};
u8 menu_slot_of(MenuKey key);

// What the page on top asks of the keyboard beyond the menu keys.
struct MenuTyping {
  bool path_keys = false;       // also \ (Backslash), : (Shift+Semicolon) and % (Shift+5)
  Vec<u8>* pressed = nullptr;   // every key code pressed this frame, in code order
};

// The menu key of a key code (Shift held or not), if it gives one; with
// `path_keys`, Shift+5 types % (digits otherwise ignore Shift).
Opt<MenuKey> menu_key_of_key(u8 code, bool shift, bool path_keys = false);

// The two keys outside the key-name table that path typing reads (US layout
// virtual keys: Semicolon and Backslash).
constexpr u8 VK_SEMICOLON_KEY = 0xBA;
constexpr u8 VK_BACKSLASH_KEY = 0xDC;
// The menu key of a button, if it gives one.
Opt<MenuKey> menu_key_of_button(u8 button);
// D-pad, A, B and the shoulders: the buttons a menu is driven with.
constexpr u16 MENU_DRIVE_BUTTONS = PAD_DPAD_UP | PAD_DPAD_DOWN | PAD_DPAD_LEFT | PAD_DPAD_RIGHT |
                                   PAD_A | PAD_B | PAD_LB | PAD_RB;

// The buttons as a menu sees them: the left stick beyond the threshold adds
// its D-pad direction (up is positive Y).
u16 menu_pad_buttons(u16 buttons, i16 stick_x, i16 stick_y);

// What one host remembers between frames.
struct MenuInput {
  u8 keys_held[(KEY_COUNT + 7) / 8];   // key codes down last frame
  u8 keys_released[(KEY_COUNT + 7) / 8];  // a release record exists
  u64 key_released_ms[KEY_COUNT];
  u16 buttons_held;                    // buttons down last frame (XInput bits)
  u16 buttons_released;                // a release record exists, by button bit
  u64 button_released_ms[BUTTON_COUNT];
  u16 repeating;                       // buttons with a repeat deadline
  u64 repeat_due_ms[BUTTON_COUNT];
  u8 marked;                           // slots with a held-at-opening mark
  u64 mark_ms[SLOT_COUNT];
  u8 path_held;                        // bit 0 Semicolon, bit 1 Backslash down last frame
};

// Forgets everything (closing a menu).
void menu_input_clear(MenuInput& input);
// Opening: what is held now becomes held-last-frame (so it is no press), and
// every slot whose key or button is down gets its mark at `now_ms`.
void menu_input_open(MenuInput& input, const KeySnapshot& keys, u16 pad_buttons, u64 now_ms);

// One frame: appends the menu keys of this frame's presses and repeats to
// `out` (keyboard first, then the controller) and returns how many presses a
// young held-at-opening mark dropped.
u32 collect_menu_keys(MenuInput& input, const KeySnapshot& keys, u16 pad_buttons, u64 now_ms,
                      Vec<u32>& out, const MenuTyping& typing = MenuTyping());

// Whether any key or button that drives a menu is down: the navigation keys,
// the keys of `open_bindings`, the buttons of MENU_DRIVE_BUTTONS and of
// `chord` (the controller picker's chord, 0 for none).
bool menu_keys_held(const KeySnapshot& keys, const Vec<Hotkey>& open_bindings, u16 pad_buttons,
                    u16 chord);

// The keys collect_menu_keys reads (all 86 of the key-name table), and the
// keys menu_keys_held reads besides the open bindings (the navigation keys).
// add_menu_keys also adds the two path keys.
void add_menu_keys(KeySet& set);
void add_navigation_keys(KeySet& set);

}  // namespace zelkor
