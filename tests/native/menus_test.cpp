// The life of a menu from frame to frame: open_menu with each of its
// branches, the per-frame step with its log lines and callbacks in order,
// blocking the game's controls (and the swallow deadline) while a menu is up
// and while what drove it is still held, over a fake keyboard and pad.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "zelkor-rt/input_state.h"
#include "zelkor/menu/menus.h"
#include "zelkor/shared.h"

using namespace zelkor;
using runtime_test::make;
using runtime_test::str;
using runtime_test::take_log;

namespace {

// Runs menus frame by frame with the clock, keyboard, pad and game controls all in the test's
// hands. The fixture's steps feed one tick of input to `menus`, call `open_menu` if asked, then
// run the frame step. Free functions behind the seams note blocks, give-backs and notices in one
// global, and the mod's callbacks land in a list that shows their order. Log and list are emptied
// by reading them, so a test compares just what came since its last read.
struct World {
  KeySnapshot keys{};  // what open_menu reads
  PadSnapshot pad{};
  int blocks = 0;
  int give_backs = 0;
  std::vector<std::string> notices;
};
// The seams are filled with free functions, which carry no object, so what they read and write has
// to be global.
World g_world;

bool world_in_front() { return true; }
void world_keys(const KeySet&, bool, KeySnapshot& keys) { keys = g_world.keys; }
void world_pad(const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = g_world.pad; }
void world_block() { ++g_world.blocks; }
void world_give_back() { ++g_world.give_backs; }
bool world_notice(Str text) {
  g_world.notices.push_back(str(text));
  return true;
}

// Each name has to be one `find_key_code` knows, since its result is used without a check.
KeySnapshot keys_down(std::initializer_list<const char*> names) {
  KeySnapshot keys{};
  for (const char* name : names) keys.keys[key_vk(*find_key_code(name))] = 0x80;
  return keys;
}

PadSnapshot pad_with(u16 buttons) {
  PadSnapshot pad{};
  pad.xinput = PadState{buttons, 0, 0, 0, 0, true};
  return pad;
}

// A mod's menu that writes every callback into `calls`.
struct TestMenu final : MenuCallbacks {
  // Has to be set before the first callback, as does `root`; `add_menu` sets both.
  std::vector<std::string>* calls;
  std::function<Result<MenuPage>()> root;
  // May stay empty: the event is then just recorded and answered with ok.
  std::function<Status(const MenuEvent&, MenuStack&)> event;

  Result<MenuPage> open(MenuContext&) override {
    calls->push_back("open");
    return root();
  }
  Status on_event(MenuContext&, const MenuEvent& e, MenuStack& stack) override {
    calls->push_back("event " + str(menu_event_text(e)));
    return event ? event(e, stack) : Status::ok();
  }
  void on_closed(MenuContext&) override { calls->push_back("closed"); }
  void on_frame(MenuContext&, MenuStack& stack) override {
    calls->push_back("frame " + std::to_string(stack.size()));
  }
};

// `Menus` is given this object's address, so it has to outlive the menus, as a constant at
// namespace scope does.
const InputSeams WORLD_INPUT = {world_in_front, world_keys, world_pad};

// The fake world in place of the game's: its input, controls and notices.
void use_world(Menus& menus) {
  menus.seams = MenuSeams{world_block, world_notice, world_give_back};
  menus.input = &WORLD_INPUT;
}

// A drawer that writes each draw and release into `calls`.
MenuDrawerSeams recording_drawer(std::vector<std::string>* calls) {
  return MenuDrawerSeams{
      calls,
      [](void* into, MenuHost& host) {
        static_cast<std::vector<std::string>*>(into)->push_back(
            "draw " + std::to_string(host.index) + (host.is_open() ? " open" : ""));
      },
      [](void* into, MenuHost& host) {
        static_cast<std::vector<std::string>*>(into)->push_back("release " + std::to_string(host.index));
      }};
}

MenuPage main_page() {
  Vec<MenuRow> rows;
  rows.push(MenuRow::button("Take a picture"));
  rows.push(MenuRow::toggle("Sound", false));
  rows.push(MenuRow::sub_page("More"));
  return MenuPage::make(1, "Main", static_cast<Vec<MenuRow>&&>(rows));
}

class MenusTest : public ::testing::Test {
 public:
  void SetUp() override {
    g_world = World{};
    // The swallow deadline is shared by the whole process and only moves forward, so a late time
    // from one test would make the next one's early frames look swallowed.
    shared_input_state() = SharedInputState{};
    use_world(menus);
    take_log();
  }

  // Hosts are numbered in the order they are added, from 0. The returned reference lets a test
  // replace `root` or `event` before it opens the menu.
  TestMenu& add_menu(const char* action = "menu") {
    TestMenu* menu = make<TestMenu>();
    menu->calls = &calls;
    menu->root = [] { return Result<MenuPage>(main_page()); };
    menus.add_host(menu, action);
    return *menu;
  }

  // One tick's menu work: the input step, then the frame step.
  void frame(u64 now, const KeySnapshot& keys = {}, u16 buttons = 0) {
    menus_collect_input(menus, keys, pad_with(buttons), now);
    menus_frame(menus, shared, now);
  }
  // A tick whose run list holds the host's opening action: the input step,
  // open_menu from the actions, then the frame step.
  void open(u32 host, u64 now, const KeySnapshot& keys = {}) {
    // `keys` is what the input step sees; `open_menu` reads `g_world` through the seams. A test
    // about a key held at opening has to set both.
    menus_collect_input(menus, keys, pad_with(0), now);
    open_menu(menus, host, shared, now);
    menus_frame(menus, shared, now);
  }
  std::vector<std::string> take_calls() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

  Menus menus;
  Shared shared;
  std::vector<std::string> calls;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(MenusTest, OpenWalkToggleAndCloseWithEscape) {
  add_menu();
  open(0, 1000);
  EXPECT_EQ(take_log(), Lines{"menu opened; pad sources: xinput/bus none, gameinput untried, game "
                              "pad none, keyboard idle"});
  EXPECT_EQ(take_calls(), (Lines{"open", "frame 1"}));
  ASSERT_TRUE(menus.host(0).is_open());

  // Down moves from row 0 to row 1, the Sound toggle, without an event, as the page did not ask
  // for nav events. Enter there turns it on.
  frame(1016, keys_down({"Down"}));
  frame(1032);
  frame(1048, keys_down({"Enter"}));
  EXPECT_EQ(take_log(), (Lines{"menu: Down", "menu: Select"}));
  EXPECT_EQ(take_calls(), (Lines{"frame 1", "frame 1", "event Toggled(page 1, row 1, on)", "frame 1"}));
  EXPECT_EQ(menus.host(0).stack.back().rows[1].kind, MenuRowKind::toggle(true));

  frame(1064);
  // With one page on the stack, Back empties it. The menu is closed before `on_frame` would run,
  // so this frame adds no `frame` line.
  frame(1080, keys_down({"Escape"}));
  EXPECT_EQ(take_log(), (Lines{"menu: Back", "menu: closed"}));
  EXPECT_EQ(take_calls(), (Lines{"frame 1", "event MenuClosed", "closed"}));
  EXPECT_FALSE(menus.host(0).is_open());

  frame(1096);
  EXPECT_TRUE(take_log().empty());
  EXPECT_TRUE(take_calls().empty());
}

TEST_F(MenusTest, TheBindingTogglesTheMenuClosed) {
  add_menu();
  open(0, 1000);
  take_log();
  take_calls();
  int blocks_before = g_world.blocks;
  // The action that opened the menu closes it when it is already open. The controls stay blocked
  // for 350 ms from then: 2000 + 350 = 2350.
  open(0, 2000);
  EXPECT_FALSE(menus.host(0).is_open());
  // The mod hears MenuClosed at once; the frame step then tells the close.
  EXPECT_EQ(take_calls(), (Lines{"event MenuClosed", "closed"}));
  EXPECT_EQ(take_log(), Lines{"menu: closed"});
  EXPECT_EQ(g_world.blocks, blocks_before + 1);  // blocked once in the frame it closed
  EXPECT_EQ(menus.host(0).controls_blocked_until, 2350u);
  frame(2016);
  EXPECT_TRUE(take_log().empty());
  EXPECT_TRUE(take_calls().empty());
}

TEST_F(MenusTest, OpenMenuRefusals) {
  struct Case {
    const char* name;
    std::function<void(MenusTest&)> arrange;
    u32 host;
    Lines log;
    Lines calls;
    Lines notices;
  };
  std::vector<Case> cases = {
      {"another host's menu is open",
       [](MenusTest& t) { t.open(1, 500); },
       0, {}, {}, {}},
      {"the menu cannot be shown",
       [](MenusTest& t) { mark_cannot_be_shown(t.menus.host(0)); },
       0, {"menu: not opened, it can't be shown (see the earlier `menu:` line)"}, {},
       {"Zelkor: the menu can't be shown in this game build"}},
      {"open fails",
       [](MenusTest& t) {
         // `callbacks` is a pointer to the base. The cast holds for hosts made by `add_menu`, not
         // for host 2, whose pointer is null.
         static_cast<TestMenu*>(t.menus.host(0).callbacks)->root = [] {
           return Result<MenuPage>(Error::failed("no pages yet"));
         };
       },
       0, {"menu: can't open: failed: no pages yet"}, {"open"}, {}},
      {"a menu the mod gave no callbacks",
       [](MenusTest&) {},
       2, {"menu: can't open: the mod declared no menu for `menu_3`"}, {}, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt in the same storage, so the fixture's methods go on using `menus`. The seams and
    // hosts went with the old object and have to be set up again.
    menus.~Menus();  // a fresh list per case
    new (&menus) Menus();
    use_world(menus);
    add_menu("menu");
    add_menu("menu_2");
    menus.add_host(nullptr, "menu_3");
    c.arrange(*this);
    // What the arranging logged, called or blocked is dropped from here on, so the checks below
    // see the refusal alone.
    take_log();
    take_calls();
    g_world = World{};
    // Called without the frame step, which blocks the controls for an open menu: host 1 is open in
    // the first case and would raise `blocks` to 1.
    open_menu(menus, c.host, shared, 1000);
    EXPECT_FALSE(menus.host(c.host).is_open());
    EXPECT_EQ(take_log(), c.log);
    EXPECT_EQ(take_calls(), c.calls);
    EXPECT_EQ(g_world.notices, c.notices);
    EXPECT_EQ(g_world.blocks, 0);
  }
}

TEST_F(MenusTest, AMenuThatCannotBeShownClosesAtOnce) {
  add_menu();
  open(0, 1000);
  // The stack empties at once, but the mod is told in the next frame step. It hears `closed`
  // without a MenuClosed event, unlike a close by Escape or by the binding.
  mark_cannot_be_shown(menus.host(0));
  EXPECT_FALSE(menus.host(0).is_open());
  take_calls();
  take_log();
  frame(1016);
  EXPECT_EQ(take_log(), Lines{"menu: closed"});
  EXPECT_EQ(take_calls(), Lines{"closed"});
}

// The drawing closes a menu whose movie waits for the game: the player hears
// why once, the mod hears the close, and the next opening opens it.
TEST_F(MenusTest, AMenuTheGameIsNotReadyForClosesWithANoticeAndOpensNextTime) {
  add_menu();
  struct Drawer {
    int not_ready_draws = 0;  // the coming draws that find the game not up yet
    Lines draws;
  } drawer;
  menus.drawer = MenuDrawerSeams{
      &drawer,
      [](void* into, MenuHost& host) {
        Drawer& d = *static_cast<Drawer*>(into);
        d.draws.push_back(host.is_open() ? "open" : "closed");
        if (host.is_open() && d.not_ready_draws > 0) {
          --d.not_ready_draws;
          mark_not_ready(host);
        }
      },
      nullptr};
  drawer.not_ready_draws = 1;
  // Drawing comes after the mod's frame callback, so the menu closes at the end of this tick, with
  // the notice, and the mod hears of it in the next one.
  open(0, 1000);
  EXPECT_FALSE(menus.host(0).is_open());
  EXPECT_EQ(g_world.notices, Lines{"Zelkor: the menu isn't ready yet; try again in a moment"});
  take_log();
  take_calls();
  frame(1016);
  EXPECT_EQ(take_log(), Lines{"menu: closed"});
  EXPECT_EQ(take_calls(), Lines{"closed"});
  frame(1032);
  EXPECT_EQ(g_world.notices.size(), 1u) << "told once";

  open(0, 2000);
  EXPECT_TRUE(menus.host(0).is_open());
  EXPECT_EQ(take_calls(), (Lines{"open", "frame 1"}));
  EXPECT_EQ(g_world.notices.size(), 1u);
  // The draws at 1000, 1016, 1032 and 2000. The first says open because the drawer notes the state
  // before it marks the host.
  EXPECT_EQ(drawer.draws, (Lines{"open", "closed", "closed", "open"}));
}

TEST_F(MenusTest, EventErrorsAreLoggedAndTheStackStaysAsLeft) {
  TestMenu& menu = add_menu();
  menu.event = [](const MenuEvent& e, MenuStack& stack) -> Status {
    if (e.kind == MenuEventKind::Activated) {
      // The page is pushed before the error is returned: an error undoes nothing the handler did
      // to the stack.
      push_page(stack, MenuPage::make(2, "More", Vec<MenuRow>()));
      return Error::failed("half done");
    }
    return Status::ok();
  };
  open(0, 1000);
  take_log();
  frame(1016, keys_down({"Enter"}));
  EXPECT_EQ(take_log(), (Lines{"menu: Select", "menu: failed: half done"}));
  ASSERT_EQ(menus.host(0).stack.size(), 2u);
  EXPECT_EQ(menus.host(0).stack.back().id, 2u);
}

TEST_F(MenusTest, KeysAfterTheLastPageClosedAreDropped) {
  add_menu();
  open(0, 1000);
  take_log();
  take_calls();
  // Escape (Back) comes before Down in the key scan; Down finds no page.
  frame(1016, keys_down({"Down", "Escape"}));
  // There is no `menu: Down` line: a press that finds no page is dropped without being logged.
  EXPECT_EQ(take_log(), (Lines{"menu: Back", "menu: closed"}));
  EXPECT_EQ(take_calls(), (Lines{"event MenuClosed", "closed"}));
}

TEST_F(MenusTest, TypedCharactersAreNotLogged) {
  TestMenu& menu = add_menu();
  menu.root = [] {
    MenuPage page = MenuPage::make(4, "Find", Vec<MenuRow>());
    page.with_search();
    return Result<MenuPage>(static_cast<MenuPage&&>(page));
  };
  open(0, 1000);
  take_log();
  take_calls();
  // Shift with K types a capital. The text reaches the mod through SearchChanged and leaves no log
  // line, while Erase is a command and is logged.
  frame(1016, keys_down({"Shift", "K"}));
  frame(1032);
  frame(1048, keys_down({"Backspace"}));
  EXPECT_EQ(take_log(), Lines{"menu: Erase"});
  EXPECT_EQ(take_calls(), (Lines{"event SearchChanged(page 4, \"K\")", "frame 1", "frame 1",
                                 "event SearchChanged(page 4, \"\")", "frame 1"}));
}

TEST_F(MenusTest, HeldAtOpeningIsNoPressAndAPressReadTwiceIsCountedOnce) {
  add_menu();
  // Enter is down both in what `open_menu` reads and in the tick's own input, so it counts as held
  // already and the frame at 1016 selects nothing.
  g_world.keys = keys_down({"Enter"});
  open(0, 1000, keys_down({"Enter"}));
  take_log();
  take_calls();
  frame(1016, keys_down({"Enter"}));
  frame(1032);
  frame(1100, keys_down({"Enter"}));  // 68 ms after the release: no bounce, but marked
  EXPECT_EQ(take_log(), Lines{"menu: 1 press(es) read twice counted once"});
  frame(1116);
  frame(1200, keys_down({"Enter"}));
  EXPECT_EQ(take_log(), Lines{"menu: Select"});
}

TEST_F(MenusTest, TheControllerDrivesTheMenuWithRepeats) {
  TestMenu& menu = add_menu();
  menu.root = [] {
    Vec<MenuRow> rows;
    for (int i = 0; i < 30; ++i) rows.push(MenuRow::button("row"));
    return Result<MenuPage>(MenuPage::make(3, "Long", static_cast<Vec<MenuRow>&&>(rows)));
  };
  open(0, 1000);
  take_log();
  // Held from 1010 to 1600. The first repeat comes 350 ms after the press, the next ones 90 ms
  // apart; the one after 1540 would be due at 1630, past the release at 1610.
  for (u64 t = 1010; t <= 1600; t += 10) frame(t, {}, PAD_DPAD_DOWN);
  frame(1610);
  frame(1700, {}, PAD_A);
  frame(1710);
  frame(1800, {}, PAD_B);
  // The press at 1010, repeats at 1360, 1450 and 1540.
  EXPECT_EQ(take_log(), (Lines{"menu: Down", "menu: Down", "menu: Down", "menu: Down",
                               "menu: Select", "menu: Back", "menu: closed"}));
  EXPECT_EQ(menus.host(0).stack.size(), 0u);
}

TEST_F(MenusTest, ControlsAreBlockedWhileOpenAndWhileItsKeysAreHeld) {
  add_menu();
  menus.host(0).open_bindings.push(Hotkey{0, 0, 0, *find_key_code("F5")});
  open(0, 1000);
  EXPECT_EQ(g_world.blocks, 1);  // the opening and its frame step: one block
  // The block at 1000 sets the deadline to 1000 + 350 = 1350, and a time is swallowed while it
  // lies below the deadline.
  EXPECT_TRUE(input_swallowed(1349));
  frame(1016);
  frame(1032);
  EXPECT_EQ(g_world.blocks, 3);  // once per frame while open

  // Closed with Escape, which stays down for two seconds.
  frame(1048, keys_down({"Escape"}));
  EXPECT_FALSE(menus.host(0).is_open());
  EXPECT_EQ(g_world.blocks, 4);
  u64 t = 1048;
  // 2000 ms in steps of 16 make 125 frames with Escape still down, and each moves the deadline to
  // its own time + 350. `t` ends at 3048, the last held frame.
  for (; t < 3048; t += 16) frame(t + 16, keys_down({"Escape"}));
  EXPECT_EQ(g_world.blocks, 4 + 125);
  EXPECT_TRUE(input_swallowed(t + 349));

  // Released: 350 ms more, then nothing.
  int at_release = g_world.blocks;
  u64 released = t + 16;
  // The last held frame left the deadline at 3048 + 350 = 3398. The frames here start at 3064, and
  // the 21st, at 3384, is the last one below it, so the rest of the loop adds no block.
  for (u64 now = released; now <= released + 500; now += 16) frame(now);
  int blocked_after = g_world.blocks - at_release;
  EXPECT_EQ(blocked_after, 21);  // the frames before the last held one + 350 ms
  EXPECT_FALSE(input_swallowed(released + 500));

  // The open binding's key alone does not start blocking again.
  frame(released + 600, keys_down({"F5"}));
  EXPECT_EQ(g_world.blocks - at_release, blocked_after);
}

TEST_F(MenusTest, TheOpenBindingAndTheChordKeepTheBlockingAlive) {
  add_menu();
  menus.host(0).open_bindings.push(Hotkey{0, 0, 0, *find_key_code("F5")});
  // Either button of the chord is enough to keep the block going; they need not be down together.
  menus.picker_chord = PAD_VIEW | PAD_DPAD_DOWN;
  struct Case {
    const char* name;
    KeySnapshot keys;
    u16 buttons;
    bool alive;
  } cases[] = {
      {"the binding's key", keys_down({"F5"}), 0, true},
      {"a navigation key", keys_down({"Numpad5"}), 0, true},
      {"a chord button", {}, PAD_VIEW, true},
      {"a shoulder", {}, PAD_RB, true},
      {"a typing key", keys_down({"Q"}), 0, false},
      {"a face button that drives nothing", {}, PAD_Y, false},
  };
  // Has to grow from case to case, because the swallow deadline left by one case is not lowered
  // for the next.
  u64 now = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(0, now);
    open(0, now + 16);  // closed: blocked until now + 366
    // The last of these frames is at now + 992. If the input counts, the deadline is then now +
    // 1342; if not, it stayed at now + 366. The check at now + 1000 lies between the two.
    for (u64 t = now + 32; t <= now + 1000; t += 16) frame(t, c.keys, c.buttons);
    EXPECT_EQ(input_swallowed(now + 1000), c.alive);
    now += 5000;
    frame(now - 100);  // released; the next case starts unblocked
  }
}

TEST_F(MenusTest, OneBlockPerFrameForAllHosts) {
  add_menu("menu");
  add_menu("menu_2");
  open(0, 1000);
  open(0, 1010);  // host 0 closed, blocked until 1360
  open(1, 1020);  // host 1 open
  int before = g_world.blocks;
  frame(1030);
  EXPECT_EQ(g_world.blocks, before + 1);
}

TEST_F(MenusTest, ThePickersRequestOpensTheFirstMenuAndEveryHostIsDrawn) {
  add_menu("menu");
  add_menu("menu_2");
  menus.drawer = recording_drawer(&calls);
  // The frame step uses the request up and opens host 0 before the callbacks and draws of the same
  // frame.
  menus.open_first_request = true;
  frame(1000);
  EXPECT_FALSE(menus.open_first_request);
  EXPECT_TRUE(menus.host(0).is_open());
  EXPECT_EQ(take_calls(), (Lines{"open", "frame 1", "draw 0 open", "draw 1"}));
  // Both hosts are released, open or not, after the open one has been closed.
  menus_shutdown(menus, shared, 1016);
  EXPECT_FALSE(menus.host(0).is_open());
  EXPECT_EQ(take_calls(), (Lines{"event MenuClosed", "closed", "release 0", "release 1"}));
}

// At unload each menu ends as its own close would, at once (no frame comes
// after), and the game gets the player's controls back when a block of the
// last 120 frames still holds them.
TEST_F(MenusTest, UnloadEndsEachMenuAsItsCloseWouldAndGivesTheControlsBack) {
  struct Case {
    const char* name;
    std::function<u64(MenusTest&)> arrange;  // returns the time of the unload
    Lines calls;                             // the mod's callbacks and the drawer
    Lines log;
    int give_backs;
  } cases[] = {
      {"open",
       [](MenusTest& t) {
         t.open(0, 1000);
         t.frame(1016);
         return u64(1032);
       },
       {"event MenuClosed", "closed", "release 0"}, {"menu: closed"}, 1},
      {"closed by its binding a frame ago",
       [](MenusTest& t) {
         t.open(0, 1000);
         t.open(0, 1016);
         t.frame(1032);
         return u64(1048);
       },
       {"release 0"}, {}, 1},
      {"closed long ago: the game holds nothing any more",
       [](MenusTest& t) {
         t.open(0, 1000);
         t.open(0, 1016);
         u64 now = 1032;
         // Closed at 1016, so blocked until 1366. Of the 150 frames from 1048 on, 20 fall below
         // that, the last at 1352; the other 130 are more than the 120 in which a block still
         // counts.
         for (int i = 0; i < 150; ++i) t.frame(now += 16);
         return now + 16;
       },
       {"release 0"}, {}, 0},
      {"never opened", [](MenusTest&) { return u64(1000); }, {"release 0"}, {}, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    menus.~Menus();
    new (&menus) Menus();
    use_world(menus);
    add_menu("menu");
    menus.drawer = recording_drawer(&calls);
    g_world = World{};
    u64 now = c.arrange(*this);
    take_log();
    calls.clear();
    menus_shutdown(menus, shared, now);
    Lines mine;
    for (const std::string& call : take_calls())
      if (call.rfind("draw", 0) != 0 && call.rfind("frame", 0) != 0) mine.push_back(call);
    EXPECT_EQ(mine, c.calls);
    EXPECT_EQ(take_log(), c.log);
    EXPECT_EQ(g_world.give_backs, c.give_backs);
    EXPECT_FALSE(menus.host(0).is_open());
    EXPECT_EQ(menus.host(0).controls_blocked_until, 0u);
  }
}

TEST_F(MenusTest, TheSourcesOfThePadReadAtOpening) {
  add_menu();
  // `open_menu` reads these through the seam; the tick's own input in `open` has no buttons. The
  // line prints the button masks in hex, PAD_A as 0x1000 and PAD_DPAD_DOWN as 0x0002.
  g_world.pad.xinput = PadState{PAD_A, 0, 0, 0, 0, true};
  g_world.pad.gameinput = GameInputStatus::NoCreate;
  g_world.pad.main = PadState{PAD_DPAD_DOWN, 0, 0, 0, 0, true};
  g_world.pad.main_source = PadMainSource::GamePad;
  g_world.pad.keyboard_busy = true;
  open(0, 1000);
  EXPECT_EQ(take_log(), Lines{"menu opened; pad sources: xinput/bus 0x1000, gameinput no "
                              "GameInputCreate, game pad 0x0002, keyboard busy"});
}

TEST(SharedInputState, TheSwallowDeadlineOnlyMovesForward) {
  shared_input_state() = SharedInputState{};
  EXPECT_FALSE(input_swallowed(0));
  raise_swallow_deadline(5000);
  raise_swallow_deadline(4000);  // an earlier deadline changes nothing
  EXPECT_EQ(shared_input_state().swallow_until_ms, 5000u);
  // Swallowed means strictly before the deadline; the deadline itself is already outside.
  EXPECT_TRUE(input_swallowed(4999));
  EXPECT_FALSE(input_swallowed(5000));
  raise_swallow_deadline(6000);
  EXPECT_TRUE(input_swallowed(5999));
  // No fixture resets the state for this test, so it takes its own deadline of 6000 away again.
  shared_input_state() = SharedInputState{};
}
