// The player's input as the mod reads it: keys through SendInput while the
// game window is in the foreground, else from the game's key-state buffer
// (keyboard.cpp), and the controllers (controllers.cpp): the fake XInput
// library (tools/fake_xinput, loaded before the mod so that the mod finds
// it first, scripted per user slot), a fake GameInput behind the game
// image's import table (absent by default, as under Wine), and the game's
// own pad objects. Key and button names are the framework's
// (zelkor-rt/key_names.h, zelkor-rt/keys.h).
//
// Sections:
//   [SECTION] Keyboard
//   [SECTION] Controllers
//   [SECTION] Input
#pragma once

#include <windows.h>

#include <string>

#include "tools/harness/options.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zk_harness {

class FakeGame;

// [SECTION] Keyboard ---------------------------------------------------------------
// SendInput from this process (the game window must be in the foreground
// for the mod to read the keys this way).
void send_key(u8 vk, bool down);
// Key-up for every key a test or scenario may press (a key left down by an
// exited process can stay down for the next one).
void release_test_keys();
// Virtual-key code by the framework's key names ("Pause", "X", "F5",
// "NumpadMultiply", "Ctrl", ...); 0 when unknown.
u8 vk_by_name(const std::string& name);

// [SECTION] Controllers --------------------------------------------------------------
// One XInput user slot of the fake library.
struct FakePad {
  bool connected = false;
  u16 buttons = 0;  // XInput bits
  i16 stick_x = 0, stick_y = 0;
  u8 left_trigger = 0, right_trigger = 0;
};

// How far the fake GameInput lets the mod get.
enum class GameInputMode {
  Absent,       // the game's import of it is not bound (as under Wine)
  CreateFails,  // GameInputCreate fails
  NoReading,    // created; no gamepad reading
  Reading,      // created; the scripted gamepad state is read
};

// One of the game's pad slots.
struct GamePadSetting {
  bool present = false;  // the slot's cell points at an object
  bool connected = true;
  u32 type = zelkor::game::GAME_PAD_TYPE;
  u16 buttons = 0;       // the game's own bits (game_pad_bits)
  f32 stick_x = 0, stick_y = 0;  // -1 .. 1; y down positive, as the game keeps it
};

// A button by the framework's printed name (zelkor::PAD_BUTTONS), the
// D-pad's by its direction alone: A B X Y LB RB L3 R3 View Menu Up Down
// Left Right, case ignored. False for any other word.
bool pad_button_by_name(const std::string& name, u16& xinput_bit);
// XInput bits in the layouts of GameInput (pad_abi.h) and of the game's pads.
u32 gameinput_bits(u16 xinput_buttons);
u16 game_pad_bits(u16 xinput_buttons);

// [SECTION] Input ------------------------------------------------------------------------
// What a test or scenario sets of the input that lives in the fake game's
// image (a full image; with an empty one these do nothing), and the fake
// XInput library, which is process-wide: it stays loaded once loaded.
class Input {
 public:
  explicit Input(FakeGame& game) : game_(game) {}
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The game's key-state buffer: two arrays and the counter that selects
  // the current one.
  void set_game_key(u8 vk, bool down);
  void clear_game_keys();
  // Every read of the key-state counter sees a new value, and the arrays
  // change with every read: the n-th copy of the arrays (1-based) holds
  // exactly the key 'tag_base + n' down.
  void set_key_counter_churn(bool on, u8 tag_base = 'A');
  u32 key_counter_reads() const;

  // XInput: false when the fake library did not load (Wine then needs
  // WINEDLLOVERRIDES=xinput1_4=n,b).
  static bool load_fake_xinput();
  static bool fake_xinput_loaded();
  static void set_xinput_pad(u32 user, const FakePad& pad);
  static long xinput_calls();
  // GameInput and the game's pad slots.
  void set_gameinput(GameInputMode mode);
  void set_gameinput_pad(u32 buttons, f32 left_x, f32 left_y, f32 left_trigger = 0,
                         f32 right_trigger = 0, bool has_gamepad = true);
  long gameinput_readings_held() const;  // handed out and not released
  void set_game_pad(u32 slot, const GamePadSetting& setting);

 private:
  FakeGame& game_;
};

}  // namespace zk_harness
