// The controller chord and the picker over the fake bus: published chords,
// the hosting decision with its log lines and the move of this mod's menu
// to the front, chord watching with the hold time and the 120 ms drop rule,
// and the picker with its page and picks of this mod or another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor/pad_menu.h"
#include "zelkor/shared.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;
using runtime_test::make;
using runtime_test::take_log;

namespace {

std::string str(Str s) { return std::string(s.data(), s.size()); }

TEST(PublishedChord, ChordAndHoldMustBothParse) {
  struct Case {
    const char* value;
    bool ok;
    u16 chord;
    u64 hold;
  } cases[] = {
      {"View + DPadDown;600", true, 0x0022, 600},
      {"L3+R3; +900 ", true, 0x00C0, 900},
      {"A+B;9000", true, 0x3000, 5000},
      {"LB+RB;0", true, 0x0300, 0},
      {"A;600", false, 0, 0},         // one button is no chord
      {"LT+RT;600", false, 0, 0},     // triggers
      {"A+B;", false, 0, 0},
      {"A+B;+", false, 0, 0},
      {"A+B;-5", false, 0, 0},
      {"A+B;12x", false, 0, 0},
      {"A+B", false, 0, 0},           // no hold at all
      {"A+B;1;2", false, 0, 0},       // split at the first ";" only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Opt<PublishedChord> got = parse_published_chord(c.value);
    ASSERT_EQ(got.has(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(got->chord, c.chord);
    EXPECT_EQ(got->hold_ms, c.hold);
  }
}

// [SECTION] Fixture ------------------------------------------------------------------

struct Counting final : MenuCallbacks {
  explicit Counting(int* opens) : opens(opens) {}
  Result<MenuPage> open(MenuContext&) override {
    ++*opens;
    Vec<MenuRow> rows;
    rows.push(MenuRow::button("Row"));
    return MenuPage::make(7, "Mine", static_cast<Vec<MenuRow>&&>(rows));
  }
  Status on_event(MenuContext&, const MenuEvent&, MenuStack&) override { return Status::ok(); }
  int* opens;
};

int g_blocks = 0;
std::vector<std::string> g_called;  // what the other mods' entry functions were asked

// The kind as it comes over the wire.
ZK_WINAPI BusEntryResult other_entry(BusEntryKind kind, const char* name, u64 length, const u8*,
                                     u64, u8*, u64, u64* reply_length) {
  g_called.push_back(std::to_string(i32(kind)) + ":" + std::string(name, length));
  *reply_length = 0;
  return BusEntryResult::Done;
}

class PadMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::set_time_ms(100000);
    fake_host::fresh_load();
    image_ = new fake_game::Image();
    memory_ = new fake_bus::Memory(*image_);
    static const InputSeams nothing_held = {
        [] { return true; }, [](const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; },
        [](const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = PadSnapshot{}; }};
    menus_.input = &nothing_held;
    menus_.seams.block_game_controls = [] { ++g_blocks; };
    menus_.seams.show_notice = [](Str) { return false; };
    menus_.add_host(make<Counting>(&opens_), "menu");
    g_blocks = 0;
    g_called.clear();
    (void)take_log();
  }
  void TearDown() override {
    delete memory_;
    delete image_;
    fake_host::fresh_load();
  }

  Vec<BusOffer> offers(const char* name, const char* pad_host, const char* chord) {
    Vec<BusOffer> out;
    if (name) out.push(BusOffer{BusExportKind::Menu, String("menu"), String(name)});
    if (pad_host) out.push(BusOffer{BusExportKind::Pad, String("pad_host"), String(pad_host)});
    if (chord) out.push(BusOffer{BusExportKind::Pad, String("pad_chord"), String(chord)});
    return out;
  }
  void join_other(BusMember& m, const char* id, Vec<BusOffer> o, BusEntryFn entry = nullptr) {
    ASSERT_TRUE(m.join(BusIdentity{id, "1", entry}, o, now_));
  }
  void join_me(Vec<BusOffer> o) {
    ASSERT_TRUE(me_bus_.join(BusIdentity{"zelkor-me", "1", 0}, o, now_));
    (void)take_log();
  }
  void decide() { pad_.decide(me_bus_, me_, now_); }
  // One frame with these pad buttons down.
  void frame(u16 buttons, u64 step = 16) {
    now_ += step;
    ++menus_.frame;  // as the tick's input step counts frames
    PadSnapshot pad{};
    pad.xinput.present = true;
    pad.xinput.buttons = buttons;
    pad_.watch(me_bus_, me_, menus_, pad, shared_, now_);
  }
  void frames_for(u16 buttons, u64 ms) {
    for (u64 t = 0; t < ms; t += 16) frame(buttons);
  }

  fake_game::Image* image_ = nullptr;
  fake_bus::Memory* memory_ = nullptr;
  Menus menus_;
  Shared shared_;
  PadMenu pad_;
  BusMember me_bus_;
  PadMenuMod me_{"zelkor-me", "Me", true, true, 0x0022, 600};
  int opens_ = 0;
  u64 now_ = 100000;
};

// [SECTION] Hosting ---------------------------------------------------------------------

TEST_F(PadMenuTest, TheLargestPadHostNumberHostsAndItsChordIsUsed) {
  BusMember other, third;
  join_other(other, "zelkor-other", offers("Other", "7", "L3+R3;300"));
  join_other(third, "zelkor-third", offers("Third", "7", "A+B;100"));  // equal: first listed wins
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  EXPECT_FALSE(pad_.hosts());
  EXPECT_EQ(pad_.chord(), 0x00C0);
  EXPECT_EQ(pad_.hold_ms(), 300u);
  EXPECT_EQ(take_log(), std::vector<std::string>{"pad menu: L3 + R3 held 300 ms, hosted by Other"});
  // Within the second nothing is read again; an unchanged result logs nothing.
  now_ += 999;
  decide();
  now_ += 1;
  decide();
  EXPECT_TRUE(take_log().empty());
}

TEST_F(PadMenuTest, AHostWithoutAChordThatParsesGivesTheFallback) {
  BusMember other;
  join_other(other, "zelkor-other", offers("Other", "9", "A;300"));
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  EXPECT_EQ(pad_.chord(), 0x00C0);
  EXPECT_EQ(pad_.hold_ms(), 600u);  // this mod's own hold time
  EXPECT_EQ(take_log(), std::vector<std::string>{"pad menu: L3 + R3 held 600 ms, hosted by Other"});
}

TEST_F(PadMenuTest, WithoutACandidateNobodyHostsAndOwnSettingsStand) {
  BusMember other;
  join_other(other, "zelkor-other", offers("Other", "many", nullptr));  // not a number
  join_me(offers("Me", nullptr, nullptr));
  decide();
  EXPECT_FALSE(pad_.hosts());
  EXPECT_EQ(pad_.chord(), 0x0022);
  EXPECT_EQ(take_log(), std::vector<std::string>{"pad menu: View + DPadDown held 600 ms, hosted by no mod"});
}

TEST_F(PadMenuTest, AHostingModMovesItsMenuBeforeOlderModsMenus) {
  BusMember old_one, dead;
  join_other(old_one, "zelkor-old", offers("Old", nullptr, nullptr));
  join_other(dead, "zelkor-dead", offers("Dead", "99", "A+B;1"), nullptr);
  join_me(offers("Me", "4", "View + DPadDown;600"));
  now_ += 5000;  // the others' heartbeats are 5 s old: dead is not a candidate
  me_bus_.heartbeat(now_);
  old_one.heartbeat(now_);
  decide();
  EXPECT_TRUE(pad_.hosts());
  EXPECT_EQ(take_log(), std::vector<std::string>{"pad menu: this mod hosts the chord, View + DPadDown "
                                                 "held 600 ms (its menu moved first on the bus for older mods)"});
  // The first menu export on the bus is now this mod's.
  const BusRegion& r = *me_bus_.region();
  for (u32 i = 0; i < BUS_EXPORTS; ++i) {
    if (r.exports[i].owner == 0 || r.exports[i].kind != BusExportKind::Menu) continue;
    EXPECT_EQ(r.exports[i].owner, me_bus_.slot() + 1);
    break;
  }
  u32 menus = 0;
  for (const BusExport& e : r.exports) menus += e.owner != 0 && e.kind == BusExportKind::Menu;
  EXPECT_EQ(menus, 3u);  // moved, none lost
}

// [SECTION] Chord watching --------------------------------------------------------------

TEST_F(PadMenuTest, HoldingTheChordOpensTheOnlyMenuAndHoldingAgainClosesIt) {
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  (void)take_log();
  frames_for(0x0020, 100);  // View alone
  EXPECT_TRUE(take_log().empty());
  frames_for(0x0022, 592);
  EXPECT_EQ(opens_, 0);
  frame(0x0022);
  frame(0x0022);
  EXPECT_EQ(opens_, 1);
  EXPECT_TRUE(menus_.any_open());
  EXPECT_EQ(take_log(), (std::vector<std::string>{"pad menu: View + DPadDown down, game controls held back",
                                                  "pad menu: View + DPadDown held 600 ms",
                                                  "pad menu: opened with View + DPadDown",
                                                  "menu opened; pad sources: xinput/bus none, gameinput "
                                                  "untried, game pad none, keyboard idle"}));
  EXPECT_GT(g_blocks, 0);
  // Released for longer than 120 ms, then held again: the menu closes.
  frames_for(0, 160);
  frames_for(0x0022, 624);
  EXPECT_FALSE(menus_.any_open());
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "pad menu: closed with View + DPadDown"), log.end());
  // Controls stay blocked 350 ms after the chord, then no more.
  int before = g_blocks;
  frames_for(0, 336);
  EXPECT_GT(g_blocks, before);
  before = g_blocks;
  frames_for(0, 64);
  EXPECT_EQ(g_blocks, before);
}

TEST_F(PadMenuTest, ADropShorterThan120msDoesNotFireAgain) {
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  frames_for(0x0022, 640);
  ASSERT_EQ(opens_, 1);
  frames_for(0, 96);  // shorter than 120 ms: the hold goes on, fired
  frames_for(0x0022, 1200);
  EXPECT_TRUE(menus_.any_open());
  EXPECT_EQ(opens_, 1);
}

TEST_F(PadMenuTest, AModThatDoesNotHostWatchesNothing) {
  BusMember other;
  join_other(other, "zelkor-other", offers("Other", "9", "View+DPadDown;100"));
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  (void)take_log();
  frames_for(0x0022, 1000);
  EXPECT_EQ(opens_, 0);
  EXPECT_TRUE(take_log().empty());
  EXPECT_EQ(g_blocks, 0);
}

// [SECTION] The picker -------------------------------------------------------------------

TEST_F(PadMenuTest, ThePickerListsEveryMenuByNameAndPicksThisModOrAnother) {
  BusMember zed, alpha;
  join_other(zed, "zelkor-zed", offers("Zed Mod", nullptr, nullptr), &other_entry);
  join_other(alpha, "zelkor-alpha", offers("Alpha Mod", nullptr, nullptr), &other_entry);
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  frames_for(0x0022, 640);
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "pad menu: picker with 3 mod menus"), log.end());
  ASSERT_EQ(menus_.size(), 2u);  // the picker host came after the mod's own
  MenuHost& picker = menus_.host(1);
  ASSERT_TRUE(picker.is_open());
  const MenuPage& page = picker.stack.back();
  EXPECT_EQ(page.id, PICKER_PAGE_ID);
  EXPECT_EQ(str(page.title), "Zelkor Mods");
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(str(page.rows[0].label), "Alpha Mod");
  EXPECT_EQ(str(page.rows[1].label), "Me");
  EXPECT_EQ(str(page.rows[2].label), "Zed Mod");

  // This mod: the one-frame request.
  pad_.pick(1, menus_, now_);
  EXPECT_TRUE(menus_.open_first_request);
  EXPECT_TRUE(g_called.empty());
  // Another mod: its entry function queues its menu action, when it lives in
  // executable memory.
  memory_->answer_code(u64(&other_entry), 0x20);  // PAGE_EXECUTE_READ
  pad_.pick(0, menus_, now_);
  EXPECT_EQ(g_called, std::vector<std::string>{"3:menu"});
  EXPECT_TRUE(take_log().empty());
  memory_->answer_code(u64(&other_entry), 0x04);  // read-write data
  pad_.pick(2, menus_, now_);
  EXPECT_EQ(take_log(), std::vector<std::string>{"pad menu: Zed Mod didn't open its menu"});
  memory_->answer_code(u64(&other_entry), 0x20);
  // Six seconds later the slot is stale.
  now_ += 6000;
  pad_.pick(2, menus_, now_);
  EXPECT_EQ(take_log(), std::vector<std::string>{"pad menu: Zed Mod didn't open its menu"});
  EXPECT_EQ(g_called.size(), 1u);
}


// [SECTION] The console in the picker ------------------------------------------------------

// With the console offered, the picker is shown whenever it has more than
// one entry, the console counting as one: one mod's menu gives two rows.
struct ConsoleCase {
  const char* what;
  bool other_mod;
  std::vector<std::string> rows;
  const char* log;
};
void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.what; }

class PadMenuConsoleTest : public PadMenuTest, public testing::WithParamInterface<ConsoleCase> {
 protected:
  void SetUp() override {
    PadMenuTest::SetUp();
    menus_.add_host(make<Counting>(&console_opens_), "console");
    pad_.offer_console("console", 1);
  }
  std::vector<std::string> picker_rows() {
    std::vector<std::string> rows;
    for (const MenuRow& row : menus_.host(2).stack.back().rows) rows.push_back(str(row.label));
    return rows;
  }
  int console_opens_ = 0;
};

TEST_P(PadMenuConsoleTest, ThePickerShowsWithTheConsoleAsAnEntry) {
  const ConsoleCase& c = GetParam();
  BusMember alpha;
  if (c.other_mod) join_other(alpha, "zelkor-alpha", offers("Alpha Mod", nullptr, nullptr), &other_entry);
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  (void)take_log();
  frames_for(0x0022, 640);
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), c.log), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "pad menu: opened with View + DPadDown"), log.end());
  EXPECT_EQ(opens_, 0) << "the mod's menu is not opened at once";
  ASSERT_EQ(menus_.size(), 3u);  // the picker after the mod's menu and the console
  ASSERT_TRUE(menus_.host(2).is_open());
  EXPECT_EQ(picker_rows(), c.rows);
  pad_.pick(u32(c.rows.size() - 1), menus_, now_);  // the console: opened by its host's request
  EXPECT_EQ(menus_.open_host_request, 1);
  EXPECT_FALSE(menus_.open_first_request);
  pad_.pick(u32(c.rows.size() - 2), menus_, now_);  // this mod's menu
  EXPECT_TRUE(menus_.open_first_request);
  EXPECT_EQ(console_opens_, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Mods, PadMenuConsoleTest,
    testing::Values(ConsoleCase{"alone", false, {"Me", "Console"}, "pad menu: picker with 1 mod menu"},
                    ConsoleCase{"with_another", true, {"Alpha Mod", "Me", "Console"},
                                "pad menu: picker with 2 mod menus"}),
    [](const testing::TestParamInfo<ConsoleCase>& info) { return std::string(info.param.what); });

// The bus's list unreadable this frame (its lock held by a mod that
// crashed): the picker lists this mod's menu and the console.
TEST_F(PadMenuConsoleTest, WithTheBusListUnreadableThePickerListsThisModAndTheConsole) {
  BusMember alpha;
  join_other(alpha, "zelkor-alpha", offers("Alpha Mod", nullptr, nullptr), &other_entry);
  join_me(offers("Me", "4", "View + DPadDown;600"));
  decide();
  now_ += BUS_LISTING_MS;  // the listing of the decision is old
  memory_->region(0).header.lock.word = ~u64(0);
  frames_for(0x0022, 640);
  memory_->region(0).header.lock.word = 0;
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "pad menu: picker with 1 mod menu"), log.end());
  ASSERT_EQ(menus_.size(), 3u);
  EXPECT_EQ(picker_rows(), (std::vector<std::string>{"Me", "Console"}));
  EXPECT_EQ(opens_, 0);
}

}  // namespace
