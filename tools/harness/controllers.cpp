// The controllers of the harness's game and the game's control routines:
//   * the fake XInput library (tools/fake_xinput), loaded before the mod so
//     that the mod finds it first, scripted per user slot;
//   * a fake GameInput behind the game image's import table (ordinal 1 of
//     gameinput.dll), absent by default as under Wine;
//   * the game's pad objects in the image;
//   * the two control routines that hold the game's controls back, recorded
//     (the fake game's, fake_game.h).
// Button names and bits are the framework's (zelkor-rt/keys.h, pad_abi.h,
// game_profile.h).
//
// Sections:
//   [SECTION] XInput
//   [SECTION] GameInput
//   [SECTION] Game pads
//   [SECTION] Control routines
//   [SECTION] Installation
//   [SECTION] Buttons
//   [SECTION] Input and the game's controls
#include <cstdio>
#include <cstring>

#include "tools/harness/fake_game.h"
#include "tools/harness/input.h"
#include "tools/harness/services.h"
#include "tools/harness/support.h"
#include "zelkor-rt/keys.h"
#include "zelkor-rt/pad/pad_abi.h"

namespace zk_harness {

namespace game = zelkor::game;
namespace abi = zelkor::pad_abi;

namespace {

// [SECTION] XInput ----------------------------------------------------------------
using FakeXInputSetFn = void(WINAPI*)(DWORD, BOOL, WORD, SHORT, SHORT, BYTE, BYTE);
using FakeXInputCallsFn = LONG(WINAPI*)();
HMODULE g_fake_xinput = nullptr;  // stays loaded: a mod keeps its function for the process

// [SECTION] GameInput --------------------------------------------------------------
struct FakeGameInput {
  abi::GameInput object;
  abi::GameInputReading reading;
  GameInputMode mode = GameInputMode::Absent;
  abi::GameInputGamepadState state{};
  bool reading_has_gamepad = true;
  LONG readings_out = 0;  // readings handed out and not released
};
FakeGameInput* g_gameinput = nullptr;

u32 WINAPI gi_add_ref(abi::GameInput*) { return 1; }
u32 WINAPI gi_release(abi::GameInput*) { return 1; }
u64 WINAPI gi_timestamp(abi::GameInput*) { return 0; }
i32 WINAPI gi_current_reading(abi::GameInput*, u32 kind, abi::GameInputDevice*,
                              abi::GameInputReading** out) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  *out = nullptr;
  if (!g_gameinput || kind != abi::GAMEINPUT_KIND_GAMEPAD || g_gameinput->mode != GameInputMode::Reading)
    return i32(0x838A0003);  // no reading
  ++g_gameinput->readings_out;
  *out = &g_gameinput->reading;
  return 0;
}
u32 WINAPI reading_add_ref(abi::GameInputReading*) { return 1; }
u32 WINAPI reading_release(abi::GameInputReading*) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_gameinput) --g_gameinput->readings_out;
  return 0;
}
bool WINAPI reading_gamepad_state(abi::GameInputReading*, abi::GameInputGamepadState* state) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_gameinput || !g_gameinput->reading_has_gamepad) return false;
  *state = g_gameinput->state;
  return true;
}

abi::GameInputVtbl g_gi_vtbl = {nullptr, gi_add_ref, gi_release, gi_timestamp, gi_current_reading};
abi::GameInputReadingVtbl g_reading_vtbl = {nullptr, reading_add_ref, reading_release, {},
                                            reading_gamepad_state};

i32 WINAPI gameinput_create(abi::GameInput** out) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  *out = nullptr;
  if (!g_gameinput || g_gameinput->mode == GameInputMode::CreateFails) return i32(0x80004005);
  *out = &g_gameinput->object;
  return 0;
}

// The image's import table (game_image.h) imports gameinput.dll by ordinal
// 1; its bound cell holds the fake GameInputCreate (0 while GameInput is
// absent).

// [SECTION] Game pads --------------------------------------------------------------
game::GamePadObject* g_game_pads[game::GAME_PAD_SLOTS] = {};

// [SECTION] Control routines ---------------------------------------------------------
struct ControlsObject {
  char tag[16];
};
ControlsObject* g_controls = nullptr;
u8* g_image_base = nullptr;
bool g_controls_object_absent = false;

void* WINAPI player_controls(u32 player, u32 reserved, void* table) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  bool table_ok = table == g_image_base + at_build(game::CONTROLS_TABLE);
  Services::controls.push_back({ControlsCallKind::PlayerControls, player, table_ok});
  return g_controls_object_absent ? nullptr : g_controls;
}

void WINAPI controls_disable_all_for(void* controls, u32 frames, void* table) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  bool ok = controls == g_controls && table == g_image_base + at_build(game::CONTROLS_TABLE);
  Services::controls.push_back({ControlsCallKind::DisableAllFor, frames, ok});
  if (ok) Services::controls_held = frames;
}

}  // namespace

// [SECTION] Installation -------------------------------------------------------------
void install_controllers(u8* image) {
  g_image_base = image;
  g_gameinput = new FakeGameInput();
  g_gameinput->object.vtbl = &g_gi_vtbl;
  g_gameinput->reading.vtbl = &g_reading_vtbl;
  for (auto*& pad : g_game_pads) pad = nullptr;
  g_controls = static_cast<ControlsObject*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 64));
  std::memcpy(g_controls->tag, "controls", 9);
  g_controls_object_absent = false;
  write_routine(image, installed_game_build(), game::PLAYER_CONTROLS, reinterpret_cast<void*>(&player_controls));
  write_routine(image, installed_game_build(), game::CONTROLS_DISABLE_ALL_FOR,
                reinterpret_cast<void*>(&controls_disable_all_for));
}

void remove_controllers() {
  std::lock_guard<std::mutex> lock(Services::mutex);
  delete g_gameinput;
  g_gameinput = nullptr;
  for (auto*& pad : g_game_pads) {
    if (pad) HeapFree(GetProcessHeap(), 0, pad);
    pad = nullptr;
  }
  if (g_controls) HeapFree(GetProcessHeap(), 0, g_controls);
  g_controls = nullptr;
  g_image_base = nullptr;
}

bool Input::load_fake_xinput() {
  if (g_fake_xinput) return true;
  std::wstring path = exe_dir() + L"\\fake_xinput\\xinput1_4.dll";
  g_fake_xinput = LoadLibraryW(path.c_str());
  if (!g_fake_xinput) return false;
  // Wine loads its own xinput1_4.dll for that name unless told otherwise
  // (WINEDLLOVERRIDES="xinput1_4=n,b"): then there is no fake to script.
  if (!GetProcAddress(g_fake_xinput, "zk_fake_xinput_set")) {
    std::fprintf(stderr, "harness: note: the fake XInput library did not load (under Wine set "
                         "WINEDLLOVERRIDES=xinput1_4=n,b); pad commands are refused\n");
    FreeLibrary(g_fake_xinput);
    g_fake_xinput = nullptr;
    return false;
  }
  // A harness in this process before left its slots as they were.
  for (u32 user = 0; user < abi::XINPUT_USERS; ++user) set_xinput_pad(user, FakePad{});
  return true;
}

// [SECTION] Buttons --------------------------------------------------------------------
bool pad_button_by_name(const std::string& name, u16& xinput_bit) {
  for (const zelkor::PadButton& button : zelkor::PAD_BUTTONS) {
    std::string printed = button.names[0];
    if (printed.rfind("DPad", 0) == 0) printed = printed.substr(4);
    if (_stricmp(printed.c_str(), name.c_str()) != 0) continue;
    xinput_bit = button.bit;
    return true;
  }
  return false;
}

u32 gameinput_bits(u16 xinput_buttons) {
  u32 out = 0;
  for (const abi::GameInputButton& button : abi::GAMEINPUT_BUTTONS)
    if (xinput_buttons & button.xinput) out |= button.gameinput;
  return out;
}

// The game pad's own button bit (2..15) of an XInput button.
u16 game_pad_bits(u16 xinput_buttons) {
  u16 out = 0;
  for (u32 bit = 2; bit < 16; ++bit)
    if (xinput_buttons & game::GAME_PAD_BUTTON_BITS[bit]) out = u16(out | (1u << bit));
  return out;
}

// [SECTION] Input and the game's controls ----------------------------------------------------
bool Input::fake_xinput_loaded() { return g_fake_xinput != nullptr; }

void Input::set_xinput_pad(u32 user, const FakePad& pad) {
  if (!g_fake_xinput) return;
  auto set = reinterpret_cast<FakeXInputSetFn>(GetProcAddress(g_fake_xinput, "zk_fake_xinput_set"));
  if (set) set(user, pad.connected, pad.buttons, pad.stick_x, pad.stick_y, pad.left_trigger, pad.right_trigger);
}

long Input::xinput_calls() {
  if (!g_fake_xinput) return 0;
  auto calls = reinterpret_cast<FakeXInputCallsFn>(GetProcAddress(g_fake_xinput, "zk_fake_xinput_calls"));
  return calls ? calls() : 0;
}

void Input::set_gameinput(GameInputMode mode) {
  if (game_.image_kind() != ImageKind::Full) return;
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_gameinput) return;
  g_gameinput->mode = mode;
  void* create = mode == GameInputMode::Absent ? nullptr : reinterpret_cast<void*>(&gameinput_create);
  std::memcpy(game_.base() + GAMEINPUT_IMPORT_CELL, &create, 8);
}

void Input::set_gameinput_pad(u32 buttons, f32 left_x, f32 left_y, f32 left_trigger,
                                f32 right_trigger, bool has_gamepad) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_gameinput) return;
  g_gameinput->state = abi::GameInputGamepadState{buttons, left_trigger, right_trigger,
                                                  left_x, left_y, 0, 0};
  g_gameinput->reading_has_gamepad = has_gamepad;
}

long Input::gameinput_readings_held() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_gameinput ? g_gameinput->readings_out : 0;
}

void Input::set_game_pad(u32 slot, const GamePadSetting& setting) {
  if (game_.image_kind() != ImageKind::Full || slot >= game::GAME_PAD_SLOTS) return;
  u8* image = game_.base();
  game::GamePadObject*& pad = g_game_pads[slot];
  if (!setting.present) {
    void* none = nullptr;
    std::memcpy(image + game_.place(game::GAME_PADS) + slot * 8, &none, 8);
    return;
  }
  if (!pad)
    pad = static_cast<game::GamePadObject*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(game::GamePadObject)));
  pad->type = setting.type;
  pad->connected = setting.connected ? 1 : 0;
  pad->buttons = setting.buttons;
  pad->stick_x = setting.stick_x;
  pad->stick_y = setting.stick_y;
  std::memcpy(image + game_.place(game::GAME_PADS) + slot * 8, &pad, 8);
}

void FakeGame::set_player_controls_absent(bool absent) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  g_controls_object_absent = absent;
}

u32 FakeGame::controls_held_frames() const { return Services::controls_held.load(); }

std::vector<ControlsCall> FakeGame::controls_calls() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return Services::controls;
}

}  // namespace zk_harness
