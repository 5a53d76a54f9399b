// The controller interfaces as this library calls them: XInput's state
// record, GameInput's interface tables and gamepad state, and the game's pad
// objects (their places are in the game profile). The harness builds its
// fakes from the same shapes.
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/types.h"
#include "zelkor-rt/keys.h"

namespace zelkor::pad_abi {

// [SECTION] XInput
// The libraries and their order are the XINPUT row of sys/windows_functions.h.
constexpr u32 XINPUT_USERS = 4;
constexpr u32 XINPUT_SUCCESS = 0;
constexpr u32 XINPUT_NOT_CONNECTED = 1167;  // ERROR_DEVICE_NOT_CONNECTED: nothing in the slot

struct XInputGamepad {
  u16 buttons;  // XInput bits
  u8 left_trigger;
  u8 right_trigger;
  i16 thumb_lx, thumb_ly, thumb_rx, thumb_ry;
};
struct XInputState {
  u32 packet;
  XInputGamepad gamepad;
};
ZK_CHECK_SIZE(XInputState, 16);
using XInputGetStateFn = u32(ZK_WINAPI*)(u32 user, XInputState* state);

// [SECTION] GameInput
// GameInputCreate(IGameInput**) (the game's import, else GameInput.dll: the
// GAMEINPUT row of sys/windows_functions.h) and two interfaces, reached through their
// function tables (the first three entries are the usual reference counting).
constexpr const char* GAMEINPUT_IMPORT_DLL = "gameinput.dll";  // compared without case
constexpr u16 GAMEINPUT_CREATE_ORDINAL = 1;
constexpr u32 GAMEINPUT_KIND_GAMEPAD = 0x00040000;

struct GameInputGamepadState {
  u32 buttons;  // GAMEINPUT_* bits below
  f32 left_trigger, right_trigger;
  f32 left_x, left_y, right_x, right_y;
};
ZK_CHECK_SIZE(GameInputGamepadState, 28);

constexpr u32 GAMEINPUT_MENU = 0x0001, GAMEINPUT_VIEW = 0x0002, GAMEINPUT_A = 0x0004,
              GAMEINPUT_B = 0x0008, GAMEINPUT_X = 0x0010, GAMEINPUT_Y = 0x0020,
              GAMEINPUT_DPAD_UP = 0x0040, GAMEINPUT_DPAD_DOWN = 0x0080,
              GAMEINPUT_DPAD_LEFT = 0x0100, GAMEINPUT_DPAD_RIGHT = 0x0200,
              GAMEINPUT_LEFT_SHOULDER = 0x0400, GAMEINPUT_RIGHT_SHOULDER = 0x0800,
              GAMEINPUT_LEFT_THUMB = 0x1000, GAMEINPUT_RIGHT_THUMB = 0x2000;

// Each GameInput button with the XInput bit it stands for (keys.h, PAD_*):
// the reader turns GameInput's state into the XInput layout by this table,
// the harness's fake GameInput the other way.
struct GameInputButton {
  u32 gameinput;
  u16 xinput;
};
inline constexpr GameInputButton GAMEINPUT_BUTTONS[] = {
    {GAMEINPUT_MENU, PAD_MENU},           {GAMEINPUT_VIEW, PAD_VIEW},
    {GAMEINPUT_A, PAD_A},                 {GAMEINPUT_B, PAD_B},
    {GAMEINPUT_X, PAD_X},                 {GAMEINPUT_Y, PAD_Y},
    {GAMEINPUT_DPAD_UP, PAD_DPAD_UP},     {GAMEINPUT_DPAD_DOWN, PAD_DPAD_DOWN},
    {GAMEINPUT_DPAD_LEFT, PAD_DPAD_LEFT}, {GAMEINPUT_DPAD_RIGHT, PAD_DPAD_RIGHT},
    {GAMEINPUT_LEFT_SHOULDER, PAD_LB},    {GAMEINPUT_RIGHT_SHOULDER, PAD_RB},
    {GAMEINPUT_LEFT_THUMB, PAD_L3},       {GAMEINPUT_RIGHT_THUMB, PAD_R3},
};

struct GameInputReading;
struct GameInputDevice;
struct GameInput;

struct GameInputReadingVtbl {
  void* query_interface;
  u32(ZK_WINAPI* add_ref)(GameInputReading* self);
  u32(ZK_WINAPI* release)(GameInputReading* self);
  void* unused_3_to_21[19];
  bool(ZK_WINAPI* get_gamepad_state)(GameInputReading* self, GameInputGamepadState* state);  // 22
};
struct GameInputReading {
  const GameInputReadingVtbl* vtbl;
};
ZK_CHECK_OFFSET(GameInputReadingVtbl, get_gamepad_state, 22 * 8);

struct GameInputVtbl {
  void* query_interface;
  u32(ZK_WINAPI* add_ref)(GameInput* self);
  u32(ZK_WINAPI* release)(GameInput* self);
  u64(ZK_WINAPI* get_current_timestamp)(GameInput* self);
  i32(ZK_WINAPI* get_current_reading)(GameInput* self, u32 kind, GameInputDevice* device,
                                      GameInputReading** reading);  // 4
};
struct GameInput {
  const GameInputVtbl* vtbl;
};
ZK_CHECK_OFFSET(GameInputVtbl, get_current_reading, 4 * 8);
using GameInputCreateFn = i32(ZK_WINAPI*)(GameInput** out);

}  // namespace zelkor::pad_abi
