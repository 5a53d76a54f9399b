// Controller button names in hints: Xbox names, PlayStation names while a
// mod "zelkor-ps-button-prompts" is alive on the bus, looked at every 2 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor/button_names.h"
#include "zelkor-rt/keys.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;
using runtime_test::take_log;

namespace {

std::string str(Str s) { return std::string(s.data(), s.size()); }

TEST(ButtonName, EachButtonInBothStyles) {
  struct Case {
    u16 button;
    const char* xbox;
    const char* playstation;
  } cases[] = {
      {PAD_A, "A", "Cross"},     {PAD_B, "B", "Circle"},  {PAD_X, "X", "Square"},
      {PAD_Y, "Y", "Triangle"},  {PAD_LB, "LB", "L1"},    {PAD_RB, "RB", "R1"},
      {PAD_L3, "LS", "L3"},      {PAD_R3, "RS", "R3"},    {PAD_VIEW, "View", "Create"},
      {PAD_MENU, "Menu", "Options"}, {PAD_DPAD_UP, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xbox);
    EXPECT_EQ(str(button_name(ButtonStyle::Xbox, c.button)), c.xbox);
    EXPECT_EQ(str(button_name(ButtonStyle::PlayStation, c.button)), c.playstation);
  }
}

TEST(ButtonNames, PlayStationNamesWhileThePromptsModIsAlive) {
  fake_host::install();
  fake_host::fresh_load();
  fake_game::Image image;
  fake_bus::Memory memory(image);
  BusMember me, ps;
  ASSERT_TRUE(me.join(BusIdentity{"zelkor-me", "1", 0}, Vec<BusOffer>(), 100000));
  (void)take_log();
  ButtonNames names;
  names.update(me, 100000);
  EXPECT_EQ(names.style(), ButtonStyle::Xbox);
  EXPECT_TRUE(take_log().empty());  // Xbox from the start: nothing to say

  ASSERT_TRUE(ps.join(BusIdentity{"zelkor-ps-button-prompts", "1", 0}, Vec<BusOffer>(), 100500));
  (void)take_log();
  names.update(me, 101999);  // within 2 s of the last look: not looked at
  EXPECT_EQ(names.style(), ButtonStyle::Xbox);
  names.update(me, 102000);
  EXPECT_EQ(names.style(), ButtonStyle::PlayStation);
  EXPECT_EQ(str(names.name(PAD_A)), "Cross");
  EXPECT_EQ(take_log(), std::vector<std::string>{
                            "button prompts: PlayStation names (zelkor-ps-button-prompts is running)"});
  // Its heartbeat stops: 5 s later it counts as gone.
  names.update(me, 105499);
  EXPECT_EQ(names.style(), ButtonStyle::PlayStation);
  names.update(me, 107500);
  EXPECT_EQ(names.style(), ButtonStyle::Xbox);
  EXPECT_EQ(take_log(), std::vector<std::string>{"button prompts: Xbox names"});
  fake_host::fresh_load();
}

}  // namespace
