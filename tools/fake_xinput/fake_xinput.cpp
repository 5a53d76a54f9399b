// A stand-in controller library for the harness: XInputGetState answers from
// four scripted user slots (connected or not, buttons, sticks, triggers).
// Built as xinput1_4.dll in a folder of its own; the harness loads it before
// the mod starts, so the mod finds it among the loaded modules.
#include <windows.h>

#include <cstdint>

#include "zelkor-rt/base/layout_check.h"

namespace {

// XINPUT_GAMEPAD and XINPUT_STATE, as the caller reads them.
struct Gamepad {
  uint16_t buttons;
  uint8_t left_trigger, right_trigger;
  int16_t thumb_lx, thumb_ly, thumb_rx, thumb_ry;
};
struct State {
  uint32_t packet;
  Gamepad gamepad;
};
ZK_CHECK_SIZE(Gamepad, 12);
ZK_CHECK_OFFSET(Gamepad, left_trigger, 2);
ZK_CHECK_OFFSET(Gamepad, thumb_lx, 4);
ZK_CHECK_OFFSET(Gamepad, thumb_ry, 10);
ZK_CHECK_SIZE(State, 16);
ZK_CHECK_OFFSET(State, gamepad, 4);

constexpr DWORD NOT_CONNECTED = 1167;  // ERROR_DEVICE_NOT_CONNECTED

struct Slot {
  bool connected;
  Gamepad gamepad;
};
Slot g_slots[4];
uint32_t g_packet;
volatile LONG g_calls;

}  // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, State* state) {
  InterlockedIncrement(&g_calls);
  if (user >= 4 || !state) return ERROR_BAD_ARGUMENTS;
  if (!g_slots[user].connected) return NOT_CONNECTED;
  state->packet = ++g_packet;
  state->gamepad = g_slots[user].gamepad;
  return ERROR_SUCCESS;
}

// The harness's script: one slot's whole state.
__declspec(dllexport) void WINAPI zk_fake_xinput_set(DWORD user, BOOL connected, WORD buttons,
                                                     SHORT lx, SHORT ly, BYTE lt, BYTE rt) {
  if (user >= 4) return;
  g_slots[user].connected = connected != 0;
  g_slots[user].gamepad = Gamepad{buttons, lt, rt, lx, ly, 0, 0};
}

// How many times XInputGetState was called (the benchmark reads it).
__declspec(dllexport) LONG WINAPI zk_fake_xinput_calls() { return g_calls; }

}  // extern "C"
