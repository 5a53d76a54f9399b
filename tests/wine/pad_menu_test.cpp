// The controller chord and the picker with several test mods in one harness
// process, the chord held on the harness's fake XInput pad (plugged in before
// the mods start: an empty slot is asked only once a second): one mod's menu
// and the console in the picker, a drop under 120 ms not firing again, an invalid
// chord keeping View + DPadDown, and the picker of three mods sorted by name
// with each picked (this mod next frame, another through its entry
// function, one whose heartbeat is 6 s old not opening).
#include <algorithm>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

using wine_tests::testmod;
using wine_tests::messages;

constexpr u16 CHORD = 0x0022;  // View + DPadDown

long count_of(const std::vector<std::string>& lines, const std::string& line) {
  return long(std::count(lines.begin(), lines.end(), line));
}

FakePad holding(u16 buttons) {
  FakePad pad;
  pad.connected = true;
  pad.buttons = buttons;
  return pad;
}

class PadMenu : public testing::Test {
 protected:
  void SetUp() override {
    bus_release_regions();
    for (u32 user = 0; user < 4; ++user) Input::set_xinput_pad(user, FakePad{});
  }
  void TearDown() override {
    for (u32 user = 0; user < 4; ++user) Input::set_xinput_pad(user, FakePad{});
    window.close();
  }

  void load(std::vector<std::wstring> dlls, const std::string& config = "") {
    Options o;
    o.dll = dlls[0];
    o.embedded_config = config;
    for (size_t i = 1; i < dlls.size(); ++i) o.more_mods.push_back(ModSpec{dlls[i], config});
    ASSERT_TRUE(harness.load(o)) << harness.error();
    Input::set_xinput_pad(0, holding(0));  // plugged in before the first frame
    ASSERT_TRUE(window.open(640, 480));
    window.show();
    harness.frames(3);
  }
  // The chord held for `frames` frames (16 ms each), then let go for `gap`
  // (the pad stays plugged in).
  void hold(u16 buttons, int frames, int gap = 10) {
    Input::set_xinput_pad(0, holding(buttons));
    harness.frames(frames);
    Input::set_xinput_pad(0, holding(0));
    harness.frames(gap);
  }
  std::vector<std::string> log_of(size_t mod) { return messages(harness.host().debug_lines_of(mod)); }

  Harness harness;
  GameWindow window;
};

// With one mod the chord shows its menu and the console (the console counts
// as an entry of the picker), so a player with only a controller reaches both.
TEST_F(PadMenu, WithOneModTheChordShowsItsMenuAndTheConsoleAndAShortDropDoesNotFireAgain) {
  load({testmod()});
  EXPECT_EQ(count_of(log_of(0), "pad menu: View + DPadDown held 600 ms, hosted by Testmod"), 1);
  hold(CHORD, 20);  // 320 ms: not long enough
  EXPECT_EQ(count_of(log_of(0), "pad menu: View + DPadDown held 600 ms"), 0);
  EXPECT_EQ(count_of(log_of(0), "pad menu: View + DPadDown down, game controls held back"), 1);

  hold(CHORD, 40);
  std::vector<std::string> log = log_of(0);
  EXPECT_EQ(count_of(log, "pad menu: View + DPadDown held 600 ms"), 1);
  EXPECT_EQ(count_of(log, "pad menu: picker with 1 mod menu"), 1);
  EXPECT_EQ(count_of(log, "pad menu: opened with View + DPadDown"), 0);
  EXPECT_EQ(count_of(log, "menu: page \"Zelkor Mods\" [en]: Testmod | Console"), 1);
  EXPECT_TRUE(harness.host().debug_contains("menu opened; pad sources: xinput/bus 0x0022"));
  hold(0x1000, 3, 6);  // A: the mod's menu
  log = log_of(0);
  auto testmods_page = [](const std::string& l) { return l.rfind("menu: page \"Testmod\" [en]: ", 0) == 0; };
  EXPECT_NE(std::find_if(log.begin(), log.end(), testmods_page), log.end());

  hold(CHORD, 40);
  EXPECT_EQ(count_of(log_of(0), "pad menu: closed with View + DPadDown"), 1);

  // Shown again, then a drop of 80 ms in the middle of a long hold, and
  // closed again.
  hold(CHORD, 40, 5);
  hold(CHORD, 60);
  hold(CHORD, 40);
  log = log_of(0);
  EXPECT_EQ(count_of(log, "pad menu: View + DPadDown held 600 ms"), 4);
  EXPECT_EQ(count_of(log, "pad menu: picker with 1 mod menu"), 2);
  EXPECT_EQ(count_of(log, "pad menu: closed with View + DPadDown"), 2);

  // The console: D-pad down to its row, A.
  hold(CHORD, 40);
  hold(0x0002, 3, 6);
  hold(0x1000, 3, 6);
  EXPECT_EQ(count_of(log_of(0), "menu: page \"Console\" [en]: > "), 1);
}

TEST_F(PadMenu, AnInvalidChordKeepsViewAndDPadDown) {
  load({testmod()}, "pad_menu_chord = \"A+Z\"\n");
  EXPECT_TRUE(harness.host().debug_contains("config: bad value for `zelkor.pad_menu_chord`: A+Z"));
  EXPECT_EQ(count_of(log_of(0), "pad menu: View + DPadDown held 600 ms, hosted by Testmod"), 1);
  zelkor::BusRegion* r = bus_region();
  ASSERT_NE(r, nullptr);
  bool published = false;
  for (const zelkor::BusExport& e : r->exports)
    if (e.owner == 1 && std::string(e.name) == "pad_chord")
      published = std::string(e.value) == "View + DPadDown;600";
  EXPECT_TRUE(published);
  hold(CHORD, 40);
  EXPECT_EQ(count_of(log_of(0), "pad menu: View + DPadDown held 600 ms"), 1);
  EXPECT_EQ(count_of(log_of(0), "pad menu: picker with 1 mod menu"), 1);
}

TEST_F(PadMenu, ThePickerListsThreeModsByNameAndEachPickOpensItsMenu) {
  load({testmod(L"_c"), testmod(), testmod(L"_b")});
  // The first mod listed hosts the chord (all offer 4).
  EXPECT_EQ(count_of(log_of(0), "pad menu: View + DPadDown held 600 ms, hosted by Testmod C"), 1);
  EXPECT_EQ(count_of(log_of(1), "pad menu: View + DPadDown held 600 ms, hosted by Testmod C"), 1);

  // The picker's rows are Testmod, Testmod B, Testmod C; a row is picked
  // with D-pad down presses and A.
  auto pick_row = [&](int downs) {
    hold(CHORD, 40);
    EXPECT_TRUE(harness.host().debug_contains("pad menu: picker with 3 mod menus"));
    // Apart by more than a press bounce, so each press counts.
    for (int i = 0; i < downs; ++i) hold(0x0002, 3, 6);  // D-pad down
    hold(0x1000, 3, 6);                                  // A
  };
  (void)harness.host().take_debug_lines();
  pick_row(2);  // Testmod C: this mod, opened by the request next frame
  std::vector<std::string> log = log_of(0);
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.rfind("menu opened; ", 0) == 0; }),
            log.end());
  wine_tests::keep_for_player(harness.game().movie_calls());  // the picker and the menu it opened
  hold(CHORD, 40);  // closes it
  EXPECT_EQ(count_of(log_of(0), "pad menu: closed with View + DPadDown"), 1);

  (void)harness.host().take_debug_lines();
  pick_row(0);  // Testmod (mod 1): through its entry function, its next tick
  harness.frames(2);
  log = log_of(1);
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.rfind("menu opened; ", 0) == 0; }),
            log.end());
  ASSERT_TRUE(harness.host().select_mod(1));
  harness.host().queue_action("menu");  // closed again by its own binding action
  harness.frames(2);

  // The picker lists Testmod B while it is alive; then B stops (its unload
  // ends the heartbeat) and 6 s pass: picking it opens nothing.
  (void)harness.host().take_debug_lines();
  hold(CHORD, 40);
  EXPECT_TRUE(harness.host().debug_contains("pad menu: picker with 3 mod menus"));
  ASSERT_TRUE(harness.host().select_mod(2));
  EXPECT_EQ(harness.host().unload(), 0);
  harness.host().advance_ms(6000);
  hold(0x0002, 3, 6);
  hold(0x1000, 3, 6);
  EXPECT_TRUE(harness.host().debug_contains("pad menu: Testmod B didn't open its menu"));
  EXPECT_FALSE(harness.host().debug_contains("testmod: event"));
}

// The hosting mod lists its console once, after the mods' menus; picking it
// opens the host's console page.
TEST_F(PadMenu, ThePickerListsTheHostsConsoleOnceAndPickingItOpensIt) {
  load({testmod(), testmod(L"_b")});
  (void)harness.host().take_debug_lines();
  hold(CHORD, 40);
  ASSERT_TRUE(harness.host().debug_contains("pad menu: picker with 2 mod menus"));
  EXPECT_TRUE(harness.host().debug_contains("menu: page \"Zelkor Mods\" [en]: Testmod | Testmod B | Console"));
  hold(0x0002, 3, 6);  // D-pad down, twice: the console
  hold(0x0002, 3, 6);
  hold(0x1000, 3, 6);  // A
  EXPECT_EQ(count_of(log_of(0), "menu: page \"Console\" [en]: > "), 1);
  EXPECT_FALSE(harness.host().debug_contains("testmod: event"));
}

}  // namespace
