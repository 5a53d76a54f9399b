// The text prompt in a mod's menus: the page it shows, editing with the OK
// row following the text, the ways it ends (OK, Cancel, Escape, the mod's
// cancel, the open binding), refusals, and the handler called exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_host.h"
#include "zelkor/shared.h"
#include "zelkor/text_prompt.h"

using namespace zelkor;
using runtime_test::make;
using runtime_test::take_log;

namespace {

std::string str(Str s) { return std::string(s.data(), s.size()); }

std::vector<std::string> g_answers;

struct Recording final : PromptHandler {
  explicit Recording(bool fails = false) : fails(fails) {}
  Status on_answer(HookContext&, const Opt<String>& answer) override {
    g_answers.push_back(answer ? "text:" + str(*answer) : "nothing");
    if (fails) return Error::failed("no room for it");
    return Status::ok();
  }
  bool fails;
};

struct Plain final : MenuCallbacks {
  Result<MenuPage> open(MenuContext&) override {
    Vec<MenuRow> rows;
    rows.push(MenuRow::button("Row"));
    return MenuPage::make(1, "Mine", static_cast<Vec<MenuRow>&&>(rows));
  }
  Status on_event(MenuContext&, const MenuEvent&, MenuStack&) override {
    ++events;
    return Status::ok();
  }
  void on_closed(MenuContext&) override { ++closed; }
  int events = 0, closed = 0;
};

class TextPromptTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    static const InputSeams nothing_held = {
        [] { return true; }, [](const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; },
        [](const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = PadSnapshot{}; }};
    menus_.input = &nothing_held;
    menus_.seams.block_game_controls = [] {};
    menus_.seams.show_notice = [](Str) { return false; };
    g_answers.clear();
    (void)take_log();
  }
  void add_mod_menu() {
    plain_ = make<Plain>();
    menus_.add_host(plain_, "menu");
  }
  void request(const std::string& title, const std::string& text, bool fails = false) {
    shared_.request_text_prompt(title.c_str(), Str(text.data(), text.size()), make<Recording>(fails));
  }
  // One frame: these keys for the first host, then the prompt step and the
  // hosts' frames.
  void frame(std::vector<u32> keys = {}) {
    now_ += 16;
    if (menus_.size() > 0)
      for (u32 k : keys) menus_.host(0).key_queue.push(k);
    show_text_prompt(menus_, shared_.prompts, shared_, now_);
    menus_frame(menus_, shared_, now_);
  }
  void type(const std::string& text) {
    std::vector<u32> keys;
    for (char c : text) keys.push_back(u8(c));
    frame(keys);
  }
  const MenuPage& page() { return menus_.host(0).stack.back(); }

  Menus menus_;
  Shared shared_;
  Plain* plain_ = nullptr;
  u64 now_ = 1000;
};

TEST_F(TextPromptTest, ThePageHoldsTheFirst40CharactersInTheEditLineAndTheOkRow) {
  add_mod_menu();
  std::string fifty;
  for (int i = 0; i < 49; ++i) fifty += char('a' + i % 26);
  fifty = "\xc3\xa9" + fifty;  // one two-byte character first: 50 characters
  request("Caption", fifty);
  frame();
  ASSERT_TRUE(menus_.host(0).is_open());
  EXPECT_TRUE(menus_.prompt_active);
  const MenuPage& p = page();
  EXPECT_EQ(p.id, 165u);
  EXPECT_EQ(str(p.title), "Caption");
  std::string forty = fifty.substr(0, 41);  // 2 + 39 bytes
  ASSERT_TRUE(p.search);
  EXPECT_EQ(str(*p.search), forty);
  ASSERT_EQ(p.rows.size(), 2u);
  EXPECT_EQ(str(p.rows[0].label), "OK");
  EXPECT_EQ(str(p.rows[0].value), forty);
  EXPECT_EQ(str(p.rows[0].description), "Enter accepts");
  EXPECT_EQ(str(p.rows[1].label), "Cancel");
  EXPECT_EQ(str(p.rows[1].value), "");
  EXPECT_EQ(str(p.rows[1].description), "Escape cancels");
  EXPECT_EQ(take_log(), std::vector<std::string>{"menu opened; pad sources: xinput/bus none, gameinput "
                                                 "untried, game pad none, keyboard idle"});
  // Typing past 40 characters changes nothing.
  type("z");
  EXPECT_EQ(str(page().rows[0].value), forty);
}

TEST_F(TextPromptTest, EachWayOfEndingGivesItsAnswerOnce) {
  struct Case {
    const char* what;
    std::string initial;
    std::vector<std::vector<u32>> frames;
    std::string answer;
  } cases[] = {
      {"typing, then OK", "ab", {{'c', 'd'}, {MenuKey::SELECT}}, "text:abcd"},
      {"erasing, then OK", "ab", {{MenuKey::ERASE}, {MenuKey::SELECT}}, "text:a"},
      {"OK on an empty text", "", {{MenuKey::SELECT}}, "text:"},
      {"Escape", "ab", {{'x'}, {MenuKey::BACK}}, "nothing"},
      {"the Cancel row", "ab", {{MenuKey::DOWN, MenuKey::SELECT}}, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_answers.clear();
    request("Name", c.initial);
    frame();
    ASSERT_TRUE(menus_.prompt_active);
    for (const std::vector<u32>& keys : c.frames) frame(keys);
    EXPECT_EQ(g_answers, std::vector<std::string>{c.answer});
    EXPECT_FALSE(menus_.prompt_active);
    EXPECT_FALSE(menus_.host(0).is_open());
    frame();
    frame();
    EXPECT_EQ(g_answers.size(), 1u);  // exactly once
  }
  // Without a menu of the mod, a bare host was added for the prompt.
  EXPECT_EQ(menus_.size(), 1u);
  EXPECT_EQ(menus_.host(0).callbacks, nullptr);
}

TEST_F(TextPromptTest, TheOkRowFollowsTheTextAsItIsTyped) {
  add_mod_menu();
  request("Name", "");
  frame();
  type("hi");
  EXPECT_EQ(str(page().rows[0].value), "hi");
  EXPECT_EQ(str(*page().search), "hi");
  EXPECT_EQ(plain_->events, 0);  // the mod's own callbacks hear nothing meanwhile
}

TEST_F(TextPromptTest, TheModsCancelAndItsOpenBindingEndThePromptWithNothing) {
  add_mod_menu();
  request("Name", "abc");
  frame();
  shared_.cancel_text_prompt();
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
  EXPECT_FALSE(menus_.prompt_active);

  request("Name", "abc");
  frame();
  open_menu(menus_, 0, shared_, now_);  // the binding toggles the page closed
  frame();
  EXPECT_EQ(g_answers, (std::vector<std::string>{"nothing", "nothing"}));
  EXPECT_EQ(plain_->closed, 2);  // the usual close follows each time
}

TEST_F(TextPromptTest, RefusedRequestsCallTheHandlerAtOnce) {
  add_mod_menu();
  open_menu(menus_, 0, shared_, now_);
  ASSERT_TRUE(menus_.any_open());
  (void)take_log();
  request("Name", "abc");
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
  EXPECT_EQ(take_log(), std::vector<std::string>{"text prompt `Name`: not shown, the mod's menu is open"});
  EXPECT_EQ(str(page().title), "Mine");  // the mod's menu stays

  open_menu(menus_, 0, shared_, now_);  // closed
  frame();
  mark_cannot_be_shown(menus_.host(0));
  (void)take_log();
  request("Other", "", true);
  frame();
  EXPECT_EQ(g_answers, (std::vector<std::string>{"nothing", "nothing"}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "text prompt `Other`: not shown, the menu can't be shown",
                            "text prompt: the answer's handler failed: failed: no room for it"}));
}

TEST_F(TextPromptTest, OnePromptAtATimeAndAFailingHandlerIsLogged) {
  request("First", "1", true);
  request("Second", "2");
  frame();
  EXPECT_EQ(str(page().title), "First");
  frame({MenuKey::SELECT});
  EXPECT_EQ(g_answers, std::vector<std::string>{"text:1"});
  std::vector<std::string> log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "text prompt: the answer's handler failed: failed: no room for it"),
            log.end());
  frame();
  EXPECT_EQ(str(page().title), "Second");
  frame({MenuKey::SELECT});
  EXPECT_EQ(g_answers, (std::vector<std::string>{"text:1", "text:2"}));
}

TEST_F(TextPromptTest, APlainHandlerHearsTheAnswerOnce) {
  shared_.request_text_prompt("Name", "ab", [](HookContext&, const Opt<String>& answer) {
    g_answers.push_back(answer ? "plain:" + str(*answer) : "plain nothing");
    return Status::ok();
  });
  frame();
  ASSERT_TRUE(menus_.prompt_active);
  frame({'c'});
  frame({MenuKey::SELECT});
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"plain:abc"});
}

TEST(FirstChars, CountsCharactersNotBytes) {
  EXPECT_EQ(str(first_chars("abc", 2)), "ab");
  EXPECT_EQ(str(first_chars("\xc3\xa9\xe2\x82\xac" "x", 2)), "\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(str(first_chars("ab", 5)), "ab");
  EXPECT_EQ(str(first_chars("", 0)), "");
}

}  // namespace
