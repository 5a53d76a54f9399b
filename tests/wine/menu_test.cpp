// Menus and controllers under Wine, with the test mod (tests/testmod) and the
// harness's fake controllers: the pad-sources text for every source, empty
// XInput slots asked once a second and a connected one every frame, sticks
// merged over two pads, GameInput's Menu button, nothing read while another
// program is in front, walking the menu with keys and with a pad (auto-repeat
// included), the events the mod receives, and the game's controls blocked
// until 350 ms after the keys that drove the menu are up.
#include <algorithm>
#include <utility>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

constexpr u8 F6_KEY = 0x75;
constexpr const char* NO_PADS =
    "menu opened; pad sources: xinput/bus none, gameinput no GameInputCreate, game pad none, "
    "keyboard idle";
constexpr u32 FIRST_CONTROL_ACTION = 0x4CF871D0;

FakePad holding(u16 buttons) {
  FakePad pad;
  pad.connected = true;
  pad.buttons = buttons;
  return pad;
}

FakePad stick(int16_t x, int16_t y) {
  FakePad pad;
  pad.connected = true;
  pad.stick_x = x;
  pad.stick_y = y;
  return pad;
}

class Menu : public testing::Test {
 protected:
  void SetUp() override {
    release_test_keys();
    for (u32 user = 0; user < 4; ++user) Input::set_xinput_pad(user, FakePad{});
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
    for (u32 user = 0; user < 4; ++user) Input::set_xinput_pad(user, FakePad{});
    release_test_keys();
    window.close();
  }

  // The test mod with its menu on F6, the game window in front, started;
  // the pads of `plugged_in` (user, pad) connected before the first frame.
  using Pads = std::vector<std::pair<u32, FakePad>>;
  void load(const Pads& plugged_in = {}) {
    Options o;
    o.dll = exe_dir() + L"\\zelkor_testmod.dll";
    o.embedded_config = "[keys]\nmenu = \"F6\"\n";
    ASSERT_TRUE(harness.load(o)) << harness.error();
    ASSERT_TRUE(Input::fake_xinput_loaded()) << "the fake XInput library did not load";
    for (const auto& [user, pad] : plugged_in) Input::set_xinput_pad(user, pad);
    ASSERT_TRUE(window.open(640, 480));
  }
  void start(const Pads& plugged_in = {}) {
    load(plugged_in);
    harness.frames(3);
  }
  // Opens the menu without a key down (a queued name, as another mod would).
  void open_by_name() {
    ASSERT_EQ(harness.host().queue_action("menu"), 0);
    harness.frame();
  }
  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(2);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce
  }
  // The lines (without the debugger copy's "zelkor: ") that begin with `start`.
  std::vector<std::string> lines_with(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& line : harness.host().debug_lines()) {
      std::string text = line.rfind("zelkor: ", 0) == 0 ? line.substr(8) : line;
      if (text.rfind(start, 0) == 0) found.push_back(text);
    }
    return found;
  }
  size_t blocks_so_far() const { return harness.game().native_calls("DISABLE_CONTROL_ACTION").size(); }

  Harness harness;
  GameWindow window;
};

}  // namespace

// [SECTION] Pad sources ------------------------------------------------------------------
TEST_F(Menu, PadSourcesOfEverySource) {
  struct Case {
    const char* name;
    void (*arrange)(Harness& h);
    const char* line;
  } cases[] = {
      {"no controller", [](Harness&) {}, NO_PADS},
      {"an XInput pad and a game pad",
       [](Harness& h) {
         Input::set_xinput_pad(2, holding(0x1000 | 0x0200));
         GamePadSetting pad;
         pad.present = true;
         pad.buttons = game_pad_bits(0x0002 | 0x4000);
         h.input().set_game_pad(1, pad);
       },
       "menu opened; pad sources: xinput/bus 0x1200, gameinput no GameInputCreate, game pad "
       "0x4002, keyboard idle"},
      {"a disconnected game pad and one of another type",
       [](Harness& h) {
         GamePadSetting pad;
         pad.present = true;
         pad.buttons = game_pad_bits(0x1000);
         pad.connected = false;
         h.input().set_game_pad(0, pad);
         pad.connected = true;
         pad.type += 1;
         h.input().set_game_pad(4, pad);
       },
       NO_PADS},
      {"GameInput's Menu button",
       [](Harness& h) {
         h.input().set_gameinput(GameInputMode::Reading);
         h.input().set_gameinput_pad(0x0001, 0, 0);
         GamePadSetting pad;
         pad.present = true;
         pad.buttons = game_pad_bits(0x1000);
         h.input().set_game_pad(0, pad);  // not read while GameInput gives a reading
       },
       "menu opened; pad sources: xinput/bus none, gameinput 0x0010, game pad none, keyboard "
       "idle"},
      {"GameInput's create fails",
       [](Harness& h) { h.input().set_gameinput(GameInputMode::CreateFails); },
       "menu opened; pad sources: xinput/bus none, gameinput create failed, game pad none, "
       "keyboard idle"},
      {"GameInput without a reading",
       [](Harness& h) { h.input().set_gameinput(GameInputMode::NoReading); },
       "menu opened; pad sources: xinput/bus none, gameinput no reading, game pad none, keyboard "
       "idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.dll = exe_dir() + L"\\zelkor_testmod.dll";
    ASSERT_TRUE(harness.load(o)) << harness.error();
    ASSERT_TRUE(window.open(640, 480));
    c.arrange(harness);
    harness.frames(2);
    open_by_name();
    EXPECT_EQ(lines_with("menu opened"), std::vector<std::string>{c.line});
    EXPECT_EQ(harness.input().gameinput_readings_held(), 0);  // every reading released
    harness.host().unload();
    window.close();
    for (u32 user = 0; user < 4; ++user) Input::set_xinput_pad(user, FakePad{});
  }
}

// Under Wine an empty XInput slot is the slow answer: each is asked once a
// second, a connected slot every frame, and a pad plugged in is found within
// the second.
TEST_F(Menu, EmptyXInputSlotsAreAskedOnceASecondAndAConnectedOneEveryFrame) {
  start();
  long from = Input::xinput_calls();
  harness.frames(125);  // two seconds
  long idle = Input::xinput_calls() - from;
  EXPECT_GE(idle, 4);   // asked again...
  EXPECT_LE(idle, 12);  // ...at most once a second each, not four times a frame
  Input::set_xinput_pad(2, holding(0x1000));
  harness.frames(63);  // a second
  from = Input::xinput_calls();
  harness.frames(10);
  long connected = Input::xinput_calls() - from;
  EXPECT_GE(connected, 10);  // slot 2 every frame
  EXPECT_LE(connected, 13);  // the empty ones once at most
  open_by_name();
  EXPECT_EQ(lines_with("menu opened"),
            std::vector<std::string>{"menu opened; pad sources: xinput/bus 0x1000, gameinput no "
                                     "GameInputCreate, game pad none, keyboard idle"});
}

TEST_F(Menu, AHeldKeyMakesTheKeyboardBusy) {
  start();
  send_key(F6_KEY, true);
  harness.frames(2);
  send_key(F6_KEY, false);
  EXPECT_EQ(lines_with("menu opened"),
            std::vector<std::string>{"menu opened; pad sources: xinput/bus none, gameinput no "
                                     "GameInputCreate, game pad none, keyboard busy"});
}

TEST_F(Menu, EverySourceIsAbsentWhileAnotherProgramIsInFront) {
  load();
  Input::set_xinput_pad(0, holding(0x1000));
  harness.input().set_gameinput(GameInputMode::Reading);
  harness.input().set_gameinput_pad(0x0004, 0, 0);
  GamePadSetting pad;
  pad.present = true;
  pad.buttons = game_pad_bits(0x0001);
  harness.input().set_game_pad(0, pad);
  wine_tests::OtherProcessWindow other;
  ASSERT_TRUE(other.start());
  harness.frames(3);
  open_by_name();
  harness.frames(2);
  ASSERT_EQ(harness.host().queue_action("menu"), 0);  // closed again
  harness.frames(2);
  ASSERT_TRUE(wine_tests::back_in_front(other, window));
  open_by_name();
  EXPECT_EQ(lines_with("menu opened"),
            (std::vector<std::string>{
                "menu opened; pad sources: xinput/bus none, gameinput untried, game pad none, "
                "keyboard idle",
                "menu opened; pad sources: xinput/bus 0x1000, gameinput 0x1000, game pad none, "
                "keyboard idle"}));
}

// [SECTION] Driving the menu -----------------------------------------------------------
TEST_F(Menu, WalkedWithKeysTheModHearsEveryEvent) {
  start();
  press(F6_KEY);
  press(VK_DOWN);
  press(VK_RETURN);  // Say hello
  press(VK_DOWN);
  press(VK_RETURN);  // Options
  press(VK_RIGHT);
  press(VK_RIGHT);
  press(VK_LEFT);
  press(VK_ESCAPE);  // back to the root
  press(VK_UP);
  press(VK_UP);
  press(VK_RETURN);  // Sound
  press(VK_UP);      // wraps round to Close
  press(VK_RETURN);  // the mod closes its menu itself
  harness.frames(2);
  EXPECT_EQ(lines_with("testmod: "),
            (std::vector<std::string>{
                "testmod: event Activated(page 1, row 1, a)",
                "testmod: hello",
                "testmod: event Activated(page 1, row 2, s)",
                "testmod: event Adjusted(page 2, right)",
                "testmod: volume 6",
                "testmod: event Adjusted(page 2, right)",
                "testmod: volume 7",
                "testmod: event Adjusted(page 2, left)",
                "testmod: volume 6",
                "testmod: event PageClosed(page 2)",
                "testmod: event Toggled(page 1, row 0, on)",
                "testmod: event Activated(page 1, row 4, a)",
                "testmod: menu closed after 78 frame(s)",  // on_frame in every frame it was open
            }));
  // The keys, with the drawing's lines: the movie loaded and shown once, a
  // page line at each new title.
  EXPECT_EQ(lines_with("menu: "),
            (std::vector<std::string>{"menu: movie loaded", "menu: on screen", "menu: shown",
                                      "menu: page \"Testmod\" [en]: Sound | Say hello | Options | Find",
                                      "menu: Down", "menu: Select", "menu: Down", "menu: Select",
                                      "menu: page \"Options\" [en]: Volume | Balance",
                                      "menu: Right", "menu: Right", "menu: Left", "menu: Back",
                                      "menu: page \"Testmod\" [en]: Sound | Say hello | Options | Find",
                                      "menu: Up", "menu: Up", "menu: Select", "menu: Up",
                                      "menu: Select", "menu: closed"}));
}

TEST_F(Menu, ASearchPageFiltersItsRows) {
  start();
  press(F6_KEY);
  for (u8 vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) press(vk);  // Find
  for (u8 vk : {u8('A'), u8('P'), u8(VK_BACK)}) press(vk);
  press(VK_DOWN);
  press(VK_RETURN);
  EXPECT_EQ(lines_with("testmod: "),
            (std::vector<std::string>{
                "testmod: event Activated(page 1, row 3, s)",
                "testmod: event SearchChanged(page 3, \"a\")",
                "testmod: event SearchChanged(page 3, \"ap\")",
                "testmod: event SearchChanged(page 3, \"a\")",
                "testmod: event Activated(page 3, row 1, a)",
                "testmod: picked Apricot",
            }));
}

TEST_F(Menu, APadWalksTheMenuWithRepeats) {
  start({{1, holding(0)}});
  open_by_name();
  Input::set_xinput_pad(1, holding(0x0002));  // D-pad down for 63 frames (1008 ms)
  harness.frames(63);
  Input::set_xinput_pad(1, holding(0));
  harness.frames(4);
  // The press, then repeats 350, 440, ... 980 ms after it.
  EXPECT_EQ(lines_with("menu: Down").size(), 9u);
  Input::set_xinput_pad(1, holding(0x1000));  // A: Select on row 9 of 5 wrapped (row 4, Close)
  harness.frames(2);
  Input::set_xinput_pad(1, holding(0));
  harness.frames(2);
  EXPECT_FALSE(lines_with("testmod: event Activated(page 1, row 4, a)").empty());
  EXPECT_FALSE(lines_with("menu: closed").empty());
}

TEST_F(Menu, TwoPadsStickUpAndFurtherDownMoveDown) {
  start({{0, stick(0, 0)}, {3, stick(0, 0)}});
  open_by_name();
  Input::set_xinput_pad(0, stick(0, 9000));
  Input::set_xinput_pad(3, stick(0, -20000));
  harness.frames(2);
  Input::set_xinput_pad(0, stick(0, 0));
  Input::set_xinput_pad(3, stick(0, 0));
  harness.frames(2);
  EXPECT_EQ(lines_with("menu: "),
            (std::vector<std::string>{"menu: movie loaded", "menu: on screen", "menu: shown",
                                      "menu: page \"Testmod\" [en]: Sound | Say hello | Options | Find",
                                      "menu: Down"}));
  // Up alone, beyond 16000: Up.
  Input::set_xinput_pad(0, stick(0, 16001));
  harness.frames(2);
  EXPECT_EQ(lines_with("menu: Up").size(), 1u);
}

// [SECTION] The game's controls -----------------------------------------------------------
TEST_F(Menu, TheGamesControlsStayBlockedUntil350MsAfterTheEscapeIsUp) {
  start();
  EXPECT_EQ(blocks_so_far(), 0u);
  press(F6_KEY);
  size_t per_frame = 144;
  std::vector<NativeCall> calls = harness.game().native_calls("DISABLE_CONTROL_ACTION");
  ASSERT_GE(calls.size(), per_frame);
  EXPECT_EQ(calls[0].args, (std::vector<u64>{0, FIRST_CONTROL_ACTION, 1}));
  std::vector<ControlsCall> routines = harness.game().controls_calls();
  ASSERT_GE(routines.size(), 2u);
  EXPECT_EQ(routines[0].kind, ControlsCallKind::PlayerControls);
  EXPECT_TRUE(routines[0].args_ok);
  EXPECT_EQ(routines[1].kind, ControlsCallKind::DisableAllFor);
  EXPECT_EQ(routines[1].value, 120u);
  EXPECT_TRUE(routines[1].args_ok);

  // Escape closes the menu and stays down for two seconds.
  send_key(VK_ESCAPE, true);
  harness.frames(2);
  ASSERT_FALSE(lines_with("menu: closed").empty());
  size_t before = blocks_so_far();
  harness.frames(125);  // 2000 ms
  EXPECT_EQ(blocks_so_far() - before, 125 * per_frame);
  send_key(VK_ESCAPE, false);
  // The frame that sees it up and 350 ms after the last one that saw it down.
  before = blocks_so_far();
  harness.frames(40);
  size_t frames_blocked = (blocks_so_far() - before) / per_frame;
  EXPECT_GE(frames_blocked, 21u);
  EXPECT_LE(frames_blocked, 23u);
  before = blocks_so_far();
  harness.frames(10);
  EXPECT_EQ(blocks_so_far(), before);
  // The Escape never reached this mod's hotkeys either: nothing else ran.
  EXPECT_TRUE(lines_with("testmod: ping").empty());
}

// [SECTION] Scenario lines ---------------------------------------------------------------
TEST(PadScenario, LinesHoldButtonsAndPushSticks) {
  struct Case {
    const char* name;
    const char* text;
    int exit_code;
    const char* output;
  } cases[] = {
      {"a pad drives the menu",
       "write-file zelkor.toml \"[keys]\\nmenu = \\\"F6\\\"\\n\"\nwindow open 640 480\n"
       "pad connect 0 on\npad connect 1 on\nframes 3\n"  // plugged in before the start
       "pad hold 0 A RB\ngame-pad hold 2 Down\nframes 2\npress F6\n"
       "expect-log \"menu opened; pad sources: xinput/bus 0x1200, gameinput no GameInputCreate, game pad 0x0002\"\n"
       "pad release 0 all\ngame-pad slot 2 off\nframes 5\n"  // past the bounce of the release
       "pad stick 1 0 -20000\nframes 2\npad stick 1 0 0\nframes 3\nexpect-log \"menu: Down\"\n"
       "pad hold 1 B\nframes 2\nexpect-log \"menu: closed\"\nunload 0\n",
       EXIT_OK, "ok: log has \"menu: closed\""},
      {"GameInput's Menu button",
       "gameinput reading\ngameinput hold Menu\nwindow open 640 480\nframes 3\nqueue menu\nframes 2\n"
       "expect-log \"gameinput 0x0010\"\n",
       EXIT_OK, "ok: log has \"gameinput 0x0010\""},
      {"an unknown button", "pad hold 0 Start\n", EXIT_USAGE,
       ":1: unknown button Start (A B X Y LB RB L3 R3 View Menu Up Down Left Right)"},
      {"a user out of range", "pad stick 4 0 0\n", EXIT_USAGE, ":1: pad stick takes USER X Y"},
      {"a stick out of range", "pad stick 0 0 40000\n", EXIT_USAGE, ":1: pad stick takes USER X Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r =
        wine_tests::run_scenario_text(exe_dir() + L"\\zelkor_testmod.dll", c.text, L"--echo");
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
  }
}
