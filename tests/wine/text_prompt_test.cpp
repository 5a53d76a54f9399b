// The text prompt of the test mod (its action "ask") under the harness, keys
// typed with SendInput: 50 characters start as 40, typed text is the answer
// of OK, Escape gives nothing, OK on an empty text gives the empty text, a
// prompt asked for while the menu is open is refused; and the button names
// switching while a "zelkor-ps-button-prompts" mod is alive on the bus.
#include <algorithm>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

constexpr u8 F6_KEY = 0x75;

class TextPrompt : public testing::Test {
 protected:
  void SetUp() override { bus_release_regions(); }
  void TearDown() override {
    release_test_keys();
    window.close();
  }

  void start(const std::string& initial = "") {
    Options o;
    o.dll = exe_dir() + L"\\zelkor_testmod.dll";
    o.embedded_config = "[keys]\nmenu = \"F6\"\n[mod]\nprompts = true\nprompt_text = \"" + initial + "\"\n";
    ASSERT_TRUE(harness.load(o)) << harness.error();
    ASSERT_TRUE(window.open(640, 480));
    harness.frames(3);
  }
  void ask() {
    ASSERT_EQ(harness.host().queue_action("ask"), 0);
    harness.frames(2);
  }
  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(2);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce
  }
  bool logged(const std::string& line) const {
    for (const std::string& l : harness.host().debug_lines())
      if (l == "zelkor: " + line) return true;
    return false;
  }

  Harness harness;
  GameWindow window;
};

TEST_F(TextPrompt, FiftyCharactersStartAsFortyAndOkAnswersThem) {
  std::string fifty = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";
  ASSERT_EQ(fifty.size(), 50u);
  start(fifty);
  ask();
  EXPECT_TRUE(harness.host().debug_contains("menu: page \"Caption\" [en]: OK | Cancel"));
  wine_tests::keep_for_player(harness.game().movie_calls());  // the prompt's page with a full line
  press(VK_RETURN);
  EXPECT_TRUE(logged("testmod: answer \"" + fifty.substr(0, 40) + "\""));
  EXPECT_TRUE(logged("menu: closed"));
}

TEST_F(TextPrompt, TypedTextIsTheAnswerAndEscapeGivesNothing) {
  start();
  ask();
  for (u8 vk : {u8('S'), u8('H'), u8('O'), u8('T')}) press(vk);
  press(VK_BACK);
  press(VK_RETURN);
  EXPECT_TRUE(logged("testmod: answer \"sho\""));

  ask();
  press('X');
  press(VK_ESCAPE);
  EXPECT_TRUE(logged("testmod: answer nothing"));
  EXPECT_FALSE(harness.host().debug_contains("testmod: answer \"x\""));
}

TEST_F(TextPrompt, OkOnAnEmptyTextAnswersTheEmptyText) {
  start();
  ask();
  press(VK_RETURN);
  EXPECT_TRUE(logged("testmod: answer \"\""));
}

TEST_F(TextPrompt, APromptAskedForWhileTheMenuIsOpenIsRefused) {
  start();
  press(F6_KEY);
  ASSERT_TRUE(harness.host().debug_contains("menu: page \"Testmod\""));
  press(VK_DOWN);
  press(VK_RETURN);  // "Say hello" asks for a prompt from inside the menu
  ASSERT_TRUE(logged("testmod: hello"));
  EXPECT_TRUE(logged("text prompt `Caption`: not shown, the mod's menu is open"));
  EXPECT_TRUE(logged("testmod: answer nothing"));
}

// The console's command line is a text prompt: a line typed into it runs
// and the console's page opens again with the result, newest first, and the
// lines typed before. That page is kept for the player test.
TEST_F(TextPrompt, TheConsolesCommandLineRunsALineAndItsPageOpensAgainWithTheResult) {
  start();
  ASSERT_EQ(harness.host().queue_action("console"), 0);
  harness.frames(3);
  ASSERT_TRUE(harness.host().debug_contains("menu: page \"Console\" [en]: > "));
  auto run_line = [&](const std::string& keys) {
    press(VK_RETURN);  // the command line row
    for (char c : keys) press(u8(c));
    press(VK_RETURN);
    harness.frames(3);
  };
  run_line("ECHO 1");
  EXPECT_TRUE(logged("console: echo: 1"));
  run_line("FAIL");
  EXPECT_TRUE(harness.host().debug_contains("console: fail failed: "));
  std::vector<MovieRootCall> calls = harness.game().movie_calls();
  auto last = std::find_if(calls.rbegin(), calls.rend(),
                           [](const MovieRootCall& c) { return c.function == "zelkor_set"; });
  ASSERT_NE(last, calls.rend());
  ASSERT_GE(last->args.size(), 4u);
  EXPECT_EQ(last->args[0].text, "Console");
  EXPECT_EQ(last->args[3].text,
            "a\t> \t\na\tfail failed: Failed: the command failed on purpose\t\na\techo: 1\t\n"
            "a\t> fail\t\na\t> echo 1\t");
  wine_tests::keep_for_player({*last});  // the console with a result, a failure and two lines typed
}

TEST_F(TextPrompt, ButtonNamesFollowThePlayStationPromptsMod) {
  start();
  ASSERT_TRUE(bus_write_slot("zelkor-ps-button-prompts", 1, harness.host().time_ms()));
  harness.frames(130);  // over 2 s: the next look sees it
  EXPECT_TRUE(logged("button prompts: PlayStation names (zelkor-ps-button-prompts is running)"));
  EXPECT_FALSE(harness.host().debug_contains("button prompts: Xbox names"));
  harness.frames(400);  // its slot is never beaten again: gone after 5 s
  EXPECT_TRUE(logged("button prompts: Xbox names"));
}

}  // namespace
