// Controllers: the pad-sources text, merging and scaling, XInput found
// through the Windows function table (a loaded library first, else
// LoadLibraryW), GameInput through the game's import table, the game's pad
// objects, and read_pad's foreground rule and bus word.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/input_state.h"
#include "zelkor-rt/pad/pad_abi.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/windows_functions.h"

using namespace zelkor;
using fake_modules::Export;
using fake_modules::ExportKind;
using fake_modules::Module;
using fake_modules::Process;

namespace {

std::string s(Str text) { return std::string(text.data(), text.size()); }

// Builds a pad that is present. A pad with nothing held is therefore state(0), which differs from
// an empty PadState, where present is false.
PadState state(u16 buttons, i16 x = 0, i16 y = 0, u8 lt = 0, u8 rt = 0) {
  return PadState{buttons, x, y, lt, rt, true};
}

// [SECTION] XInput fakes
struct XInputSlots {
  bool connected[4];
  pad_abi::XInputGamepad pads[4];
  // Counts refused calls too, which lets the tests see how many slots were asked and not just how
  // many answered.
  int calls;
};
// Two independent sets of slots, so that a test with two libraries can tell which one's function
// was called.
XInputSlots g_first, g_second;

// XInputGetState has no parameter for caller data, so the slots are bound as a template argument.
// Each instantiation is a plain function with an address of its own that can be exported from a
// fake module.
template <XInputSlots* SLOTS>
u32 ZK_WINAPI get_state(u32 user, pad_abi::XInputState* out) {
  ++SLOTS->calls;
  // 1167 is the Windows error for a device that is not connected. The reader treats this answer
  // differently from other errors, see failing_get_state.
  if (user >= 4 || !SLOTS->connected[user]) return 1167;
  out->gamepad = SLOTS->pads[user];
  return 0;
}

std::vector<std::string> g_loads;
// Module bases to answer with, in the order xinput1_4, xinput9_1_0, xinput1_3. Null means the
// library can't be loaded.
void* g_load_answer[3];
void* ZK_WINAPI load_library_w(const u16* path) {
  std::string name;
  // Cutting each UTF-16 unit to one char is enough for the ASCII library names used here.
  for (const u16* p = path; *p; ++p) name.push_back(char(*p));
  g_loads.push_back(name);
  if (name == "xinput1_4.dll") return g_load_answer[0];
  if (name == "xinput9_1_0.dll") return g_load_answer[1];
  if (name == "xinput1_3.dll") return g_load_answer[2];
  return nullptr;
}

Export fn(const std::string& name, const void* target) {
  return Export{name, ExportKind::Function, target, {}};
}

// XInput is looked up once per load and the result is kept, whether found or not. A fresh load
// before and after each test keeps one test's lookup, with pointers into its local modules, out of
// the next.
struct XInputLookup : testing::Test {
  void SetUp() override {
    g_first = XInputSlots{};
    g_second = XInputSlots{};
    g_loads.clear();
    for (void*& a : g_load_answer) a = nullptr;
    fake_host::fresh_load();
  }
  void TearDown() override { fake_host::fresh_load(); }
};

}  // namespace

// [SECTION] The snapshot

TEST(PadSnapshot, SourcesText) {
  struct Case {
    const char* name;
    // Fields in order: the main pad, its source, the XInput or bus pad, the GameInput status,
    // keyboard busy. The main pad serves both GameInput and the game's pad, and the source decides
    // which part of the text shows its buttons.
    PadSnapshot pad;
    const char* text;
  } cases[] = {
      {"nothing, GameInput never looked for", {}, "pad sources: xinput/bus none, gameinput untried, game pad none, keyboard idle"},
      {"no controller, no GameInput",
       {{}, PadMainSource::None, {}, GameInputStatus::NoCreate, false},
       "pad sources: xinput/bus none, gameinput no GameInputCreate, game pad none, keyboard idle"},
      {"XInput and the game's pad, a key held",
       {state(0x0002), PadMainSource::GamePad, state(0x1000), GameInputStatus::NoReading, true},
       "pad sources: xinput/bus 0x1000, gameinput no reading, game pad 0x0002, keyboard busy"},
      {"a GameInput reading",
       {state(0x0010), PadMainSource::GameInput, {}, GameInputStatus::Reading, false},
       "pad sources: xinput/bus none, gameinput 0x0010, game pad none, keyboard idle"},
      {"present with nothing held",
       {{}, PadMainSource::None, state(0), GameInputStatus::CreateFailed, false},
       "pad sources: xinput/bus 0x0000, gameinput create failed, game pad none, keyboard idle"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(pad_sources_text(c.pad)), c.text) << c.name;
}

TEST(PadSnapshot, MergedButtonsOfPresentSources) {
  PadSnapshot pad{};
  pad.main = state(0x0001);
  pad.xinput = state(0x1000);
  EXPECT_EQ(pad.merged_buttons(), 0x1001);
  // The buttons stay set in the struct, so this shows that the present flag alone takes 0x0001 out
  // of the result.
  pad.main.present = false;
  EXPECT_EQ(pad.merged_buttons(), 0x1000);
}

TEST(PadSnapshot, KeyboardBusyOverKeys1To254) {
  struct Case {
    u32 vk;
    // Codes 0 and 255 lie outside the range and must not count even with their down bit set.
    bool busy;
  } cases[] = {{0, false}, {1, true}, {0x41, true}, {254, true}, {255, false}};
  for (const Case& c : cases) {
    u8 keys[256] = {};
    keys[c.vk] = 0x80;
    EXPECT_EQ(keyboard_busy(keys), c.busy) << c.vk;
    // The low bit alone must leave every one of these keys idle, also those that counted with
    // 0x80.
    keys[c.vk] = 0x01;  // only bit 7 means down
    EXPECT_FALSE(keyboard_busy(keys)) << c.vk;
  }
}

TEST(PadSnapshot, MergingKeepsTheLargerMagnitudeAndTheLargerTrigger) {
  PadState into{};
  // Each axis and trigger is merged by itself, so the result can mix pads. Here -3000 beats 100
  // and 2000 by magnitude and keeps its sign, while the right trigger stays at 200 from the first
  // pad.
  merge_pad_state(into, state(0x0001, 100, 9000, 10, 200));
  merge_pad_state(into, state(0x1000, -3000, -20000, 50, 20));
  merge_pad_state(into, state(0x0000, 2000, 12000, 0, 0));
  EXPECT_EQ(into.buttons, 0x1001);
  EXPECT_EQ(into.stick_x, -3000);
  EXPECT_EQ(into.stick_y, -20000);
  EXPECT_EQ(into.left_trigger, 50);
  EXPECT_EQ(into.right_trigger, 200);
  EXPECT_TRUE(into.present);
}

TEST(PadSnapshot, ScalingClampsAndTreatsNonFiniteAsZero) {
  struct Axis {
    // Halves round away from zero: 0.5 * 32767 = 16383.5 gives 16384, and -0.5 gives -16384.
    // Finite values beyond 1 are clamped, but an infinity becomes 0 and not the end of the range.
    f32 value;
    i16 scaled;
  } axes[] = {{0, 0},          {1, 32767},      {-1, -32767},     {0.5f, 16384},
              {-0.5f, -16384}, {3, 32767},      {-7, -32767},     {NAN, 0},
              {INFINITY, 0},   {-INFINITY, 0}};
  for (const Axis& a : axes) EXPECT_EQ(scale_axis(a.value), a.scaled) << a.value;
  struct Trigger {
    // A trigger has no negative side, so -1 gives 0. For 0.5 the product 127.5 rounds up to 128.
    f32 value;
    u8 scaled;
  } triggers[] = {{0, 0}, {1, 255}, {0.5f, 128}, {-1, 0}, {2, 255}, {NAN, 0}};
  for (const Trigger& t : triggers) EXPECT_EQ(scale_trigger(t.value), t.scaled) << t.value;
}

// [SECTION] XInput

TEST_F(XInputLookup, ALoadedLibraryFirstInTheOrderOfNames) {
  // The library added to the process first has the name that comes later in the search order. A
  // search in load order would call g_second and fail the last check.
  Module late(u"XINPUT1_3.DLL", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_second>))});
  Module early(u"xinput9_1_0.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_first>))});
  Process process;
  process.add(late);
  process.add(early);
  process.install();
  g_first.connected[1] = true;
  // The values are buttons, left trigger, right trigger, then left stick x and y and right stick x
  // and y.
  g_first.pads[1] = pad_abi::XInputGamepad{0x1000, 10, 0, 100, 9000, 0, 0};
  g_first.connected[3] = true;
  g_first.pads[3] = pad_abi::XInputGamepad{0x0008, 0, 99, -200, -20000, 0, 0};
  PadState pad{};
  read_xinput(pad, 1000);
  EXPECT_TRUE(pad.present);
  // Both connected slots are merged into one pad: 0x1000 | 0x0008.
  EXPECT_EQ(pad.buttons, 0x1008);
  EXPECT_EQ(pad.stick_x, -200);
  EXPECT_EQ(pad.stick_y, -20000);  // the pad pushed further down wins
  EXPECT_EQ(pad.left_trigger, 10);
  EXPECT_EQ(pad.right_trigger, 99);
  EXPECT_EQ(g_first.calls, 4);  // every user slot, once
  EXPECT_EQ(g_second.calls, 0);
}

TEST_F(XInputLookup, NoneLoadedThenLoadLibraryWInOrder) {
  // This module is not added to the process, so it can be reached through the answer of
  // LoadLibraryW and not by a search of the loaded libraries.
  Module dll(u"loaded-by-path.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_first>))});
  Module kernel32(u"kernel32.dll", {fn("LoadLibraryW", reinterpret_cast<const void*>(&load_library_w))});
  Process process;
  process.add(kernel32);
  process.install();
  // A module handle on Windows is the module's base address, so the reader can look up
  // XInputGetState from this value.
  g_load_answer[1] = dll.base();
  g_first.connected[0] = true;
  g_first.pads[0].buttons = 0x0010;
  PadState pad{};
  read_xinput(pad, 1000);
  // The first name gets null, the second gets the module, and the search stops there without
  // asking for xinput1_3.dll.
  EXPECT_EQ(g_loads, (std::vector<std::string>{"xinput1_4.dll", "xinput9_1_0.dll"}));
  EXPECT_TRUE(pad.present);
  EXPECT_EQ(pad.buttons, 0x0010);
  read_xinput(pad, 1000);  // found once for the load
  EXPECT_EQ(g_loads.size(), 2u);
  EXPECT_EQ(windows_group_builds(WinGroup::XInput), 1u);
}

TEST_F(XInputLookup, NothingAnywhereLeavesXInputAbsentForGood) {
  Module kernel32(u"kernel32.dll", {fn("LoadLibraryW", reinterpret_cast<const void*>(&load_library_w))});
  Process process;
  process.add(kernel32);
  process.install();
  PadState pad{};
  read_xinput(pad, 1000);
  // The failed search is remembered too. Without that, each frame would try to load three missing
  // libraries again.
  read_xinput(pad, 1000);
  EXPECT_FALSE(pad.present);
  EXPECT_EQ(g_loads, (std::vector<std::string>{"xinput1_4.dll", "xinput9_1_0.dll", "xinput1_3.dll"}));
  EXPECT_EQ(windows_group_builds(WinGroup::XInput), 1u);
}

TEST_F(XInputLookup, NoSlotConnectedIsAbsent) {
  Module dll(u"xinput1_4.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_first>))});
  Process process;
  process.add(dll);
  process.install();
  PadState pad{};
  read_xinput(pad, 1000);
  EXPECT_FALSE(pad.present);
  // The function was found and asked for all four slots. It is their "not connected" answers that
  // leave the pad absent.
  EXPECT_EQ(g_first.calls, 4);
}

// An empty slot is asked again a second after it answered "not connected";
// a connected one every time; a slot that fails another way every time.
TEST_F(XInputLookup, EmptySlotsAreAskedAgainAfterASecond) {
  Module dll(u"xinput1_4.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_first>))});
  Process process;
  process.add(dll);
  process.install();
  g_first.connected[1] = true;
  g_first.pads[1].buttons = PAD_A;
  struct Step {
    const char* what;
    u64 now;
    // -1 stands for no change, since 0 is a valid slot number.
    int plug;    // slot plugged in before the read, or -1
    int unplug;  // slot pulled out before the read, or -1
    int calls;   // XInputGetState calls of this read
    // Every state with a connected pad in this table has a button down, so 0 here also stands for
    // an absent pad in the check of present.
    u16 buttons;
  } steps[] = {
      {"the first read asks every slot", 1000, -1, -1, 4, PAD_A},
      {"a frame later only the connected slot", 1016, -1, -1, 1, PAD_A},
      {"a pad plugged into slot 2 is not seen yet", 1500, 2, -1, 1, PAD_A},
      {"nor just before the second is up", 1999, -1, -1, 1, PAD_A},
      {"a second after the empty answer every slot is asked", 2000, -1, -1, 4, PAD_A | PAD_B},
      {"two connected slots, every frame", 2016, -1, -1, 2, PAD_A | PAD_B},
      {"a pad pulled out answers once more", 2032, -1, 1, 2, PAD_B},
      {"then it is left alone", 2048, -1, -1, 1, PAD_B},
      {"a clock that went back asks the empty slots at once", 500, -1, -1, 4, PAD_B},
  };
  // Slot 2 has its button set from the start but is not connected yet, so PAD_B shows up when the
  // slot is asked again and not before.
  g_first.pads[2].buttons = PAD_B;
  // The slots found empty at 1000 are due again at exactly 2000, not at 1999. Slot 1 is pulled out
  // at 2032 and still costs one call, because it was connected in the read before; that answer
  // starts its own wait. At 500 the clock is behind the stored times, and the wait is given up
  // instead of lasting until the clock catches up.
  for (const Step& step : steps) {
    if (step.plug >= 0) g_first.connected[step.plug] = true;
    if (step.unplug >= 0) g_first.connected[step.unplug] = false;
    g_first.calls = 0;
    // A fresh pad for each step, because reading merges into what is passed in and old buttons
    // would stay.
    PadState pad{};
    read_xinput(pad, step.now);
    EXPECT_EQ(g_first.calls, step.calls) << step.what;
    EXPECT_EQ(pad.buttons, step.buttons) << step.what;
    EXPECT_EQ(pad.present, step.buttons != 0) << step.what;
  }
}

u32 g_failing_calls = 0;
// Counts the call and returns 5, an error other than "not connected".
u32 ZK_WINAPI failing_get_state(u32, pad_abi::XInputState*) { return ++g_failing_calls, 5; }

TEST_F(XInputLookup, ASlotThatFailsAnotherWayIsAskedEveryTime) {
  Module dll(u"xinput1_4.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&failing_get_state))});
  Process process;
  process.add(dll);
  process.install();
  g_failing_calls = 0;
  PadState pad{};
  read_xinput(pad, 1000);
  read_xinput(pad, 1016);
  // Two reads 16 ms apart ask four slots each. This error starts no wait, unlike 1167.
  EXPECT_EQ(g_failing_calls, 8u);
  EXPECT_FALSE(pad.present);
}

TEST_F(XInputLookup, AskingEverySlotAgainReachesTheEmptyOnesAtOnce) {
  Module dll(u"xinput1_4.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_first>))});
  Process process;
  process.add(dll);
  process.install();
  PadState pad{};
  read_xinput(pad, 1000);
  g_first.connected[3] = true;
  g_first.pads[3].buttons = PAD_Y;
  g_first.calls = 0;
  read_xinput(pad, 1016);
  // All four slots answered empty 16 ms earlier, so the pad now in slot 3 is not noticed until the
  // wait is lifted below.
  EXPECT_EQ(g_first.calls, 0);
  xinput_ask_every_slot();
  read_xinput(pad, 1032);
  EXPECT_EQ(g_first.calls, 4);
  EXPECT_EQ(pad.buttons, PAD_Y);
}

// [SECTION] GameInput and the game's pads, in a fake game image

namespace {


struct FakeGameInput {
  pad_abi::GameInput object;
  pad_abi::GameInputReading reading;
  // An HRESULT: a negative value means failure, and gi_create then hands out a null interface.
  i32 create_result = 0;
  bool has_reading = true;
  bool has_gamepad = true;
  pad_abi::GameInputGamepadState state{};
  // The tests compare readings with releases to find a reading that was handed out and not given
  // back.
  int creates = 0, readings = 0, releases = 0;
};
FakeGameInput g_gi;

i32 ZK_WINAPI gi_create(pad_abi::GameInput** out) {
  ++g_gi.creates;
  *out = g_gi.create_result < 0 ? nullptr : &g_gi.object;
  return g_gi.create_result;
}
i32 ZK_WINAPI gi_reading(pad_abi::GameInput*, u32 kind, pad_abi::GameInputDevice* device,
                         pad_abi::GameInputReading** out) {
  // Checked inside the fake, so every test that reads GameInput also verifies that gamepad
  // readings are asked for and no particular device is named.
  EXPECT_EQ(kind, pad_abi::GAMEINPUT_KIND_GAMEPAD);
  EXPECT_EQ(device, nullptr);
  *out = g_gi.has_reading ? &g_gi.reading : nullptr;
  if (!g_gi.has_reading) return i32(0x838A0003);
  // Counted after the early return, so that a refused request does not call for a release.
  ++g_gi.readings;
  return 0;
}
u32 ZK_WINAPI gi_release(pad_abi::GameInputReading*) { return ++g_gi.releases, 0; }
bool ZK_WINAPI gi_gamepad(pad_abi::GameInputReading*, pad_abi::GameInputGamepadState* out) {
  if (!g_gi.has_gamepad) return false;
  *out = g_gi.state;
  return true;
}
// The position in the table is what the caller uses, so the order must match the interface.
// Entries the tests do not expect to be called are null, and a call through one would crash.
// Release is third, as in every COM interface.
pad_abi::GameInputVtbl g_gi_vtbl = {nullptr, nullptr, nullptr, nullptr, gi_reading};
pad_abi::GameInputReadingVtbl g_reading_vtbl = {nullptr, nullptr, gi_release, {}, gi_gamepad};

struct GameImage : testing::Test {
  fake_game::Image image;

  void SetUp() override {
    image.answer_memory_queries();
    g_gi = FakeGameInput{};
    // Resetting g_gi above also clears both table pointers, so they have to be set after it.
    g_gi.object.vtbl = &g_gi_vtbl;
    g_gi.reading.vtbl = &g_reading_vtbl;
    fake_host::fresh_load();
  }
  void TearDown() override { fake_host::fresh_load(); }

  // PE headers at the image's start with one import: `dll` by ordinal
  // `ordinal`, bound to `target`.
  void import_table(const char* dll, u16 ordinal, const void* target) {
    // The DOS signature "MZ". The field at 0x3C then gives the offset of the PE header, here 0x80.
    image.put<u16>(0, 0x5A4D);
    image.put<u32>(0x3C, 0x80);
    image.put<u32>(0x80, 0x00004550);
    // The optional header follows the 4-byte signature and the 20-byte file header, hence 24.
    // 0x20B marks the 64-bit format.
    image.put<u16>(0x80 + 24, 0x20B);
    // In the 64-bit format the data directories begin 112 bytes into the optional header at 8
    // bytes each, so the second one, the import directory, is at 112 + 8. It points to the
    // descriptors at 0x400.
    image.put<u32>(0x80 + 24 + 112 + 8, 0x400);
    // An unrelated import first, then the one asked for.
    image.put<u32>(0x400 + 0, 0x600);
    // In an import descriptor, offset 0 leads to the lookup table, 12 to the library name and 16
    // to the table of bound addresses.
    image.put<u32>(0x400 + 12, 0x500);
    image.put<u32>(0x400 + 16, 0x700);
    std::memcpy(image.base() + 0x500, "KERNEL32.dll", 13);
    // Bit 63 of a lookup entry marks an import by ordinal, with the ordinal in the low bits.
    image.put<u64>(0x600, (1ull << 63) | 1);
    image.put<u64>(0x700, 0x1234);
    // A descriptor is 20 bytes long, so the second one starts at 0x414.
    image.put<u32>(0x414 + 0, 0x620);
    image.put<u32>(0x414 + 12, 0x520);
    image.put<u32>(0x414 + 16, 0x720);
    std::memcpy(image.base() + 0x520, dll, std::strlen(dll) + 1);
    image.put<u64>(0x620, (1ull << 63) | 7);  // another ordinal first
    image.put<u64>(0x628, (1ull << 63) | ordinal);
    image.put<u64>(0x720, 0x5678);
    // Lookup and address tables run in parallel: the entry at 0x628 is the second, so its address
    // is the second at 0x728. Taking the first entry would yield 0x5678 instead of the target.
    image.put<u64>(0x728, reinterpret_cast<u64>(target));
  }

  // One pad object inside the image, its cell in slot `slot`.
  void game_pad(u32 slot, u32 type, u8 connected, u16 buttons, f32 x, f32 y) {
    u64 offset = 0x100000 + slot * 0x40;
    game::GamePadObject pad{};
    pad.type = type;
    pad.connected = connected;
    pad.buttons = buttons;
    pad.stick_x = x;
    pad.stick_y = y;
    image.put(offset, pad);
    // The game keeps pointers to its pads, 8 bytes per slot, so the object lies elsewhere in the
    // image and its address goes into the cell.
    image.put<u64>(game::GAME_PADS + slot * 8, image.address(offset));
  }
};

}  // namespace

TEST_F(GameImage, GameInputThroughTheGamesImportOfOrdinalOne) {
  // The name is in capitals here and in small letters in other tests. Both must match, so case is
  // ignored.
  import_table("GAMEINPUT.DLL", 1, reinterpret_cast<const void*>(&gi_create));
  g_gi.state = pad_abi::GameInputGamepadState{
      pad_abi::GAMEINPUT_MENU | pad_abi::GAMEINPUT_A | pad_abi::GAMEINPUT_DPAD_LEFT |
          pad_abi::GAMEINPUT_RIGHT_SHOULDER | pad_abi::GAMEINPUT_LEFT_THUMB | pad_abi::GAMEINPUT_VIEW,
      0.5f, 2.0f, -1.0f, 0.25f, 0, 0};
  PadState pad{};
  GameInputStatus status = GameInputStatus::Untried;
  read_gameinput(pad, status);
  EXPECT_EQ(status, GameInputStatus::Reading);
  EXPECT_TRUE(pad.present);
  EXPECT_EQ(pad.buttons, PAD_MENU | PAD_A | PAD_DPAD_LEFT | PAD_RB | PAD_L3 | PAD_VIEW);
  // The stick and triggers go through the same scaling as above: -1 gives -32767, 0.25 * 32767 =
  // 8191.75 gives 8192, and the trigger value 2.0 is clamped to 255.
  EXPECT_EQ(pad.stick_x, -32767);
  EXPECT_EQ(pad.stick_y, 8192);
  EXPECT_EQ(pad.left_trigger, 128);
  EXPECT_EQ(pad.right_trigger, 255);
  EXPECT_EQ(g_gi.readings, 1);
  EXPECT_EQ(g_gi.releases, 1);
  EXPECT_EQ(gameinput_status(), GameInputStatus::Reading);

  // Created once; later reads reuse the interface.
  g_gi.state.buttons = pad_abi::GAMEINPUT_MENU;
  PadState again{};
  read_gameinput(again, status);
  EXPECT_EQ(again.buttons, PAD_MENU);
  EXPECT_EQ(g_gi.creates, 1);
}

TEST_F(GameImage, GameInputStatuses) {
  struct Case {
    const char* name;
    // The whole name has to match: "gameinputx.dll" begins like the right library and is still
    // refused.
    const char* dll;     // null: no import table
    u16 ordinal;
    i32 create_result;
    bool has_reading;
    bool has_gamepad;
    GameInputStatus status;
    bool present;
  } cases[] = {
      {"no import table", nullptr, 1, 0, true, true, GameInputStatus::NoCreate, false},
      {"another ordinal", "gameinput.dll", 2, 0, true, true, GameInputStatus::NoCreate, false},
      {"another library", "gameinputx.dll", 1, 0, true, true, GameInputStatus::NoCreate, false},
      {"create fails", "gameinput.dll", 1, i32(0x80004005), true, true, GameInputStatus::CreateFailed, false},
      {"no reading", "gameinput.dll", 1, 0, false, true, GameInputStatus::NoReading, false},
      {"a reading without a gamepad", "gameinput.dll", 1, 0, true, false, GameInputStatus::NoReading, false},
      {"a reading", "gameinput.dll", 1, 0, true, true, GameInputStatus::Reading, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_host::fresh_load();
    // Everything import_table writes lies below 0x1000, so this removes the import of the case
    // before. Without it, "no import table" would hold just for the first case.
    std::memset(image.base(), 0, 0x1000);
    if (c.dll) import_table(c.dll, c.ordinal, reinterpret_cast<const void*>(&gi_create));
    g_gi.create_result = c.create_result;
    g_gi.has_reading = c.has_reading;
    g_gi.has_gamepad = c.has_gamepad;
    // These are reset one by one and not with a new FakeGameInput, which would lose the table
    // pointers from SetUp.
    g_gi.readings = g_gi.releases = 0;
    PadState pad{};
    GameInputStatus status = GameInputStatus::Untried;
    read_gameinput(pad, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(pad.present, c.present);
    EXPECT_EQ(g_gi.readings, g_gi.releases);  // every reading released
  }
}

TEST_F(GameImage, GameInputFromALoadedLibraryWhenTheImportIsNotThere) {
  // No import table is written in this test. The function is found by its export name, where the
  // import was matched by ordinal.
  Module dll(u"GameInput.dll", {fn("GameInputCreate", reinterpret_cast<const void*>(&gi_create))});
  Process process;
  process.add(dll);
  process.install();
  g_gi.state.buttons = pad_abi::GAMEINPUT_B;
  PadState pad{};
  GameInputStatus status = GameInputStatus::Untried;
  read_gameinput(pad, status);
  EXPECT_EQ(status, GameInputStatus::Reading);
  EXPECT_EQ(pad.buttons, PAD_B);
}

TEST_F(GameImage, TheGamesPadObjects) {
  // Bits 2..15: LB, RB, Y, B, A, X, Back, L3, R3, Start, up, right, down, left.
  struct Bit {
    u32 game_bit;
    u16 xinput;
  } bits[] = {{2, PAD_LB},  {3, PAD_RB},    {4, PAD_Y},          {5, PAD_B},
              {6, PAD_A},   {7, PAD_X},     {8, PAD_VIEW},       {9, PAD_L3},
              {10, PAD_R3}, {11, PAD_MENU}, {12, PAD_DPAD_UP},   {13, PAD_DPAD_RIGHT},
              {14, PAD_DPAD_DOWN}, {15, PAD_DPAD_LEFT}, {0, 0}, {1, 0}};
  for (const Bit& b : bits) {
    // Slot 0 is overwritten each time, so one bit is down at a time: bit 2 is the value 4 and must
    // read as PAD_LB. Bits 0 and 1 map to no button but leave the pad present.
    game_pad(0, game::GAME_PAD_TYPE, 1, u16(1u << b.game_bit), 0, 0);
    PadState pad{};
    read_game_pad(pad);
    EXPECT_TRUE(pad.present) << b.game_bit;
    EXPECT_EQ(pad.buttons, b.xinput) << b.game_bit;
  }

  game_pad(0, game::GAME_PAD_TYPE, 1, 1u << 6, 0.5f, 0.25f);       // A, stick right and down
  game_pad(2, game::GAME_PAD_TYPE, 1, 1u << 11, -0.25f, -1.0f);    // Start, stick up
  // Slots 3 and 4 carry full stick values and buttons of their own, so counting either one would
  // change the expected result, for example x from 16384 to 32767.
  game_pad(3, game::GAME_PAD_TYPE, 0, 1u << 5, 1.0f, 1.0f);        // not connected
  game_pad(4, game::GAME_PAD_TYPE + 1, 1, 1u << 4, 1.0f, 1.0f);    // another kind of object
  PadState pad{};
  read_game_pad(pad);
  EXPECT_TRUE(pad.present);
  EXPECT_EQ(pad.buttons, PAD_A | PAD_MENU);
  EXPECT_EQ(pad.stick_x, 16384);
  // The sign is flipped before merging: -1.0 in slot 2 becomes 32767 and beats the -8192 that 0.25
  // in slot 0 gives.
  EXPECT_EQ(pad.stick_y, 32767);  // the game's y is down positive
  EXPECT_EQ(pad.left_trigger, 0);

  for (u32 slot = 0; slot < game::GAME_PAD_SLOTS; ++slot) image.put<u64>(game::GAME_PADS + slot * 8, 0);
  image.put<u64>(game::GAME_PADS, 0x7);  // not a pointer the game pointer check lets through
  PadState none{};
  read_game_pad(none);
  EXPECT_FALSE(none.present);
}

// The slots' pointer cells lie side by side: one memory query covers them,
// and each pad object gets its own. Where the cells do not lie in one
// readable region, each is asked about, and the first unreadable one ends
// the read, as before.
u32 g_queries = 0;
// The readable range, from base up to but not including end. The test moves the end to cut through
// the pointer cells.
u64 g_query_base = 0, g_query_end = 0;
u64 ZK_WINAPI counting_query(void*, const void* address, fake_game::Region* out, u64 size) {
  ++g_queries;
  if (size < sizeof(fake_game::Region)) return 0;
  *out = {};
  u64 at = u64(address);
  bool inside = at >= g_query_base && at < g_query_end;
  // An address outside the range gets a free region of one page, so the reader sees it as
  // unreadable.
  out->base = inside ? g_query_base : at;
  out->size = inside ? g_query_end - g_query_base : 0x1000;
  out->state = inside ? 0x1000 : 0x10000;  // MEM_COMMIT or MEM_FREE
  out->protect = inside ? 0x40 : 0x01;     // PAGE_EXECUTE_READWRITE or PAGE_NOACCESS
  return sizeof(fake_game::Region);
}

TEST_F(GameImage, TheGamesPadCellsTakeOneMemoryQuery) {
  struct Case {
    const char* name;
    u64 readable_to;  // offset in the image where the readable region ends
    std::vector<u32> pads;
    // One query covers the cells and one goes to each pad object, so two pads make 3. In the last
    // case the first query falls short, cells 0 to 3 are then asked one by one until cell 3 fails,
    // and slot 0's object takes one more: 1 + 4 + 1 = 6.
    u32 queries;
    // One bit per slot: slots 0 and 4 give 0b10001. In the last case slot 4 is not reached.
    u32 connected;
  } cases[] = {
      {"no pads", game::IMAGE_SIZE, {}, 1, 0},
      {"pads in slots 0 and 4", game::IMAGE_SIZE, {0, 4}, 3, 0b10001},
      {"the region ends after the third cell", game::GAME_PADS + 3 * 8, {0, 4}, 6, 0b00001},
  };
  image.place_import("VirtualQueryEx", reinterpret_cast<const void*>(&counting_query));
  for (const Case& c : cases) {
    fake_host::fresh_load();  // the query is looked up again
    g_query_base = image.address(0);
    g_query_end = image.address(c.readable_to);
    for (u32 slot = 0; slot < game::GAME_PAD_SLOTS; ++slot) image.put<u64>(game::GAME_PADS + slot * 8, 0);
    for (u32 slot : c.pads) game_pad(slot, game::GAME_PAD_TYPE, 1, 1u << 6, 0, 0);
    g_queries = 0;
    PadState pad{};
    EXPECT_EQ(read_game_pad(pad), c.connected) << c.name;
    EXPECT_EQ(g_queries, c.queries) << c.name;
    EXPECT_EQ(pad.present, c.connected != 0) << c.name;
  }
}

TEST_F(GameImage, ReadPadReadsNothingWhileTheGameIsInTheBackground) {
  fake_modules::WindowsProcess windows;
  fake_modules::WindowsState& win = fake_modules::windows_state();
  game_pad(0, game::GAME_PAD_TYPE, 1, 1u << 6, 0, 0);
  u8 keys[256] = {};
  keys[0x41] = 0x80;

  win.window_process_id = win.current_process_id + 1;  // another program in front
  PadSnapshot pad = read_pad(keys, 1000);
  EXPECT_FALSE(pad.main.present);
  EXPECT_FALSE(pad.xinput.present);
  // Untried, and not NoCreate, shows that in the background GameInput was not even looked for. The
  // keys are passed in by the caller, so keyboard_busy is still worked out.
  EXPECT_EQ(pad.gameinput, GameInputStatus::Untried);
  EXPECT_TRUE(pad.keyboard_busy);

  win.window_process_id = win.current_process_id;
  pad = read_pad(keys, 1000);
  // With no GameInput to be found, the game's own pad becomes the main source.
  EXPECT_EQ(pad.main_source, PadMainSource::GamePad);
  EXPECT_EQ(pad.main.buttons, PAD_A);
  EXPECT_EQ(pad.gameinput, GameInputStatus::NoCreate);
}

// A device that GameInput or the game's pads show for the first time has
// XInput ask its empty slots in the same read (a controller was plugged in);
// one already seen, or one going away, does not.
TEST_F(GameImage, ANewDeviceElsewhereHasXInputAskItsEmptySlotsAtOnce) {
  g_first = XInputSlots{};
  Module xinput(u"xinput1_4.dll", {fn("XInputGetState", reinterpret_cast<const void*>(&get_state<&g_first>))});
  fake_modules::WindowsProcess windows({&xinput});
  import_table("gameinput.dll", 1, reinterpret_cast<const void*>(&gi_create));
  g_gi.has_reading = false;
  auto no_game_pads = [&] {
    for (u32 slot = 0; slot < game::GAME_PAD_SLOTS; ++slot) image.put<u64>(game::GAME_PADS + slot * 8, 0);
  };
  no_game_pads();
  struct Step {
    const char* what;
    // A plain function pointer keeps the table simple. Its lambdas can't capture, so the fixture
    // is passed in to let them call game_pad.
    void (*change)(GameImage&);
    int calls;  // XInputGetState calls of this read
  } steps[] = {
      {"the first read asks every slot", [](GameImage&) {}, 4},
      {"nothing new: the empty slots wait", [](GameImage&) {}, 0},
      {"the game's pad in slot 1 appears", [](GameImage& f) { f.game_pad(1, game::GAME_PAD_TYPE, 1, 0, 0, 0); }, 4},
      {"the same pad again", [](GameImage&) {}, 0},
      {"a second pad, in slot 3", [](GameImage& f) { f.game_pad(3, game::GAME_PAD_TYPE, 1, 0, 0, 0); }, 4},
      {"slot 1 disconnects", [](GameImage& f) { f.game_pad(1, game::GAME_PAD_TYPE, 0, 0, 0, 0); }, 0},
      {"a GameInput reading appears", [](GameImage&) { g_gi.has_reading = true; }, 4},
      {"the reading stays", [](GameImage&) {}, 0},
  };
  // Each read uses the same time, so the one-second wait never runs out and four calls after the
  // first step can come from a new device alone. The XInput slots stay empty throughout, which is
  // why a read without news makes no call.
  for (const Step& step : steps) {
    step.change(*this);
    g_first.calls = 0;
    (void)read_pad(1000);
    EXPECT_EQ(g_first.calls, step.calls) << step.what;
  }
}

TEST_F(GameImage, TheBusWordCountsOnlyWithoutAMainSourceAndWhileYoung) {
  // No XInput library is given to this process, so what appears in pad.xinput comes from the bus
  // word.
  fake_modules::WindowsProcess windows;
  u8 keys[256] = {};
  // The shared state outlives the test, so it is reset here and again at the end.
  shared_input_state() = SharedInputState{};
  set_pad_word(5000, PAD_B);
  struct Case {
    // The word was set at 5000 and counts up to an age of 250 ms, that included: 5250 is accepted
    // and 5251 is not. In the last case it is 100 ms old but the game's pad is the main source, so
    // it is ignored.
    u64 now;
    bool game_pad;
    bool present;
    u16 buttons;
  } cases[] = {
      {5000, false, true, PAD_B},  {5250, false, true, PAD_B}, {5251, false, false, 0},
      {5100, true, false, 0},
  };
  for (const Case& c : cases) {
    for (u32 slot = 0; slot < game::GAME_PAD_SLOTS; ++slot) image.put<u64>(game::GAME_PADS + slot * 8, 0);
    if (c.game_pad) game_pad(0, game::GAME_PAD_TYPE, 1, 1u << 6, 0, 0);
    PadSnapshot pad = read_pad(keys, c.now);
    EXPECT_EQ(pad.xinput.present, c.present) << c.now;
    EXPECT_EQ(pad.xinput.buttons, c.buttons) << c.now;
  }
  set_pad_word(6000, 0);  // a zero word makes nothing present
  EXPECT_FALSE(read_pad(keys, 6000).xinput.present);
  shared_input_state() = SharedInputState{};
}
