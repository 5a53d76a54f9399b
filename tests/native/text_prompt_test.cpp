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

// Handlers append here in the order they are called, so a test can check both the answers and how
// often they came.
std::vector<std::string> g_answers;

// Writes the answer down before it may fail, so a failing handler still leaves proof that it was
// called. An accepted empty text becomes "text:", which keeps it apart from "nothing".
struct Recording final : PromptHandler {
  explicit Recording(bool fails = false) : fails(fails) {}
  Status on_answer(HookContext&, const Opt<String>& answer) override {
    g_answers.push_back(answer ? "text:" + str(*answer) : "nothing");
    if (fails) return Error::failed("no room for it");
    return Status::ok();
  }
  bool fails;
};

// Stands in for a mod's own menu. Its counters show which calls reached the mod while a prompt was
// using the same host.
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
    runtime_test::quiet_menus(menus_);
    // The answers are global, so those of an earlier test would otherwise be counted in this one.
    g_answers.clear();
    (void)take_log();
  }
  // Makes the mod's menu host 0, the host that frame() and page() use. Call it before the first
  // frame of a prompt: with no host present, the prompt gets a bare one of its own.
  void add_mod_menu() {
    plain_ = make<Plain>();
    menus_.add_host(plain_, "menu");
  }
  // The request has no visible effect by itself; the next frame() shows the prompt or refuses it.
  void request(const std::string& title, const std::string& text, bool fails = false) {
    shared_.request_text_prompt(title.c_str(), Str(text.data(), text.size()), make<Recording>(fails));
  }
  // One frame: these keys for the first host, then the prompt step and the
  // hosts' frames.
  void frame(std::vector<u32> keys = {}) {
    now_ += 16;
    // Before the first prompt there may be no host at all, and keys passed to such a frame are
    // dropped.
    if (menus_.size() > 0)
      for (u32 k : keys) menus_.host(0).key_queue.push(k);
    // The prompt step runs before the hosts' frames, so a request made just before frame() is on
    // the page when it returns.
    show_text_prompt(menus_, shared_.prompts, shared_, now_);
    menus_frame(menus_, shared_, now_);
  }
  void type(const std::string& text) {
    std::vector<u32> keys;
    // Each byte becomes one key code. The cast to u8 keeps a byte above 0x7F from turning into a
    // huge u32 where char is signed. All the keys arrive in a single frame.
    for (char c : text) keys.push_back(u8(c));
    frame(keys);
  }
  // Needs an open menu, as it takes the top of host 0's stack. The reference points into that
  // stack, so call page() again after a frame that may change it.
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
  // The 49 letters and the two-byte character make 51 bytes, so a limit counted in bytes would
  // give a different result from one counted in characters.
  fifty = "\xc3\xa9" + fifty;  // one two-byte character first: 50 characters
  request("Caption", fifty);
  frame();
  ASSERT_TRUE(menus_.host(0).is_open());
  EXPECT_TRUE(menus_.prompt_active);
  const MenuPage& p = page();
  EXPECT_EQ(p.id, 165u);
  EXPECT_EQ(str(p.title), "Caption");
  // Forty characters take 41 bytes here; a cut at 40 bytes would lose the last letter.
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
  // Each inner list of `frames` holds the keys of one frame. In the first case "ab" is shown, one
  // frame adds c and d, the next presses OK, and the handler gets "abcd".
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
    // In the first case this frame also adds the host. Later cases find it and use it again, which
    // is why one host is left at the end.
    frame();
    ASSERT_TRUE(menus_.prompt_active);
    for (const std::vector<u32>& keys : c.frames) frame(keys);
    EXPECT_EQ(g_answers, std::vector<std::string>{c.answer});
    EXPECT_FALSE(menus_.prompt_active);
    EXPECT_FALSE(menus_.host(0).is_open());
    // Idle frames give a handler that was wrongly kept the chance to be called a second time.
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
  // The edit line and the OK row's value are separate fields of the page, so both are checked
  // after typing.
  EXPECT_EQ(str(page().rows[0].value), "hi");
  EXPECT_EQ(str(*page().search), "hi");
  EXPECT_EQ(plain_->events, 0);  // the mod's own callbacks hear nothing meanwhile
}

TEST_F(TextPromptTest, TheModsCancelAndItsOpenBindingEndThePromptWithNothing) {
  add_mod_menu();
  request("Name", "abc");
  frame();
  // The cancel is checked only after another frame, which is when the handler has been told.
  shared_.cancel_text_prompt();
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
  EXPECT_FALSE(menus_.prompt_active);

  request("Name", "abc");
  frame();
  open_menu(menus_, 0, shared_, now_);  // the binding toggles the page closed
  frame();
  EXPECT_EQ(g_answers, (std::vector<std::string>{"nothing", "nothing"}));
  // One close comes from the cancelled prompt and one from the toggled page, so the mod hears
  // on_closed even though the page was not its own.
  EXPECT_EQ(plain_->closed, 2);  // the usual close follows each time
}

TEST_F(TextPromptTest, RefusedRequestsCallTheHandlerAtOnce) {
  add_mod_menu();
  // The menu is opened first so that the request meets an open page. It doesn't set over_menu, and
  // so it is refused.
  open_menu(menus_, 0, shared_, now_);
  ASSERT_TRUE(menus_.any_open());
  (void)take_log();
  request("Name", "abc");
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
  EXPECT_EQ(take_log(), std::vector<std::string>{"text prompt `Name`: not shown, the mod's menu is open"});
  EXPECT_EQ(str(page().title), "Mine");  // the mod's menu stays

  // Closing the menu first makes sure the next refusal comes from the mark set below and not from
  // an open menu.
  open_menu(menus_, 0, shared_, now_);  // closed
  frame();
  mark_cannot_be_shown(menus_.host(0));
  (void)take_log();
  // The handler is told "nothing" on a refusal too, and this one fails. Two lines are logged as a
  // result, the refusal before the handler's failure.
  request("Other", "", true);
  frame();
  EXPECT_EQ(g_answers, (std::vector<std::string>{"nothing", "nothing"}));
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "text prompt `Other`: not shown, the menu can't be shown",
                            "text prompt: the answer's handler failed: failed: no room for it"}));
}

TEST_F(TextPromptTest, OnePromptAtATimeAndAFailingHandlerIsLogged) {
  request("First", "1", true);
  // Made while the first request is still waiting; it has to be kept and not replace the first.
  request("Second", "2");
  frame();
  EXPECT_EQ(str(page().title), "First");
  frame({MenuKey::SELECT});
  EXPECT_EQ(g_answers, std::vector<std::string>{"text:1"});
  std::vector<std::string> log = take_log();
  // The log also holds lines about the menu opening, so the test searches for this one instead of
  // comparing the whole log.
  EXPECT_NE(std::find(log.begin(), log.end(), "text prompt: the answer's handler failed: failed: no room for it"),
            log.end());
  // The second prompt is looked for one frame after the first has ended. The first handler's
  // failure must not hold it back.
  frame();
  EXPECT_EQ(str(page().title), "Second");
  frame({MenuKey::SELECT});
  EXPECT_EQ(g_answers, (std::vector<std::string>{"text:1", "text:2"}));
}

TEST_F(TextPromptTest, APlainHandlerHearsTheAnswerOnce) {
  // A callable is accepted in place of a PromptHandler object, and its answer goes through the
  // same steps: "ab" plus the typed c gives "abc".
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

// [SECTION] Prompts over an open menu ----------------------------------------------

// A menu whose one page shows a number its prompts' answers change.
struct Paged final : MenuCallbacks {
  // The page builder keeps a plain pointer to this object, so the object must stay where it is for
  // as long as the pages can be built.
  Paged() { pages.add(1, MenuPageBuilder::bind(build, this)); }
  static MenuPage build(Paged* self, MenuBuild&) {
    Vec<MenuRow> rows;
    // The count is turned into text when the page is built, so a new answer shows only after
    // another build. `built` tells the tests how often that happened.
    rows.push(MenuRow::button("Answers").set_value(std::to_string(self->answers).c_str()));
    ++self->built;
    return MenuPage::make(1, "Mine", static_cast<Vec<MenuRow>&&>(rows));
  }
  int answers = 0, built = 0;
};

class PromptOverMenuTest : public TextPromptTest {
 protected:
  // Leaves the menu open on its own page with an empty log, so a later "menu opened" line could
  // only come from the prompt.
  void open_paged() {
    paged_ = make<Paged>();
    menus_.add_host(paged_, "menu");
    open_menu(menus_, 0, shared_, now_);
    (void)take_log();
  }
  // The answer counts on the page below.
  void ask(const PromptOptions& options, const std::string& text) {
    Paged* paged = paged_;
    shared_.request_prompt("Folder", Str(text.data(), text.size()), options,
                           alloc_object<PromptOfFn>(PromptFn::bind(count_answer, paged)));
  }
  static Status count_answer(Paged* paged, HookContext&, const Opt<String>& answer) {
    g_answers.push_back(answer ? "text:" + str(*answer) : "nothing");
    // Only an accepted text counts; after a cancel the page below must still show 0.
    if (answer) ++paged->answers;
    return Status::ok();
  }
  // One frame with these keys down (virtual-key codes), read as the tick's
  // input step reads them.
  void frame_with_keys(std::vector<u8> vks) {
    now_ += 16;
    KeySnapshot keys{};
    // The high bit marks a key as down, as in the Windows keyboard state. Keys not listed stay
    // zero, which means up.
    for (u8 vk : vks) keys.keys[vk] = 0x80;
    menus_collect_input(menus_, keys, PadSnapshot{}, now_);
    show_text_prompt(menus_, shared_.prompts, shared_, now_);
    menus_frame(menus_, shared_, now_);
  }
  // Each key pressed and released, one frame apart and past the bounce.
  void tap(std::vector<u8> held, u8 vk) {
    std::vector<u8> down = held;
    down.push_back(vk);
    frame_with_keys(down);
    // The key goes up while its modifiers are still held, so the combination is never seen with a
    // modifier missing.
    frame_with_keys(held);
    // Four empty frames are 64 ms with everything up, so the same key can count as a new press
    // afterwards.
    for (int i = 0; i < 4; ++i) frame_with_keys({});
  }
  Paged* paged_ = nullptr;
};

TEST_F(PromptOverMenuTest, ALongLineWithPathKeysThenThePageBelowIsBuiltAgain) {
  open_paged();
  PromptOptions options;
  options.over_menu = true;
  options.limit = 240;
  options.path_keys = true;
  // Ten characters over the limit of 240, so the initial text has to be cut as well as the typing
  // stopped.
  std::string long_text(250, 'a');
  ask(options, long_text);
  frame();
  MenuHost& host = menus_.host(0);
  ASSERT_EQ(host.stack.size(), 2u);  // over the menu's page
  EXPECT_EQ(page().id, PROMPT_PAGE_ID);
  EXPECT_EQ(str(*page().search), long_text.substr(0, 240));
  EXPECT_TRUE(take_log().empty());  // no second "menu opened"
  // The line is full: typing changes nothing; erasing makes room.
  frame({'b'});
  EXPECT_EQ(str(*page().search), long_text.substr(0, 240));
  // Exactly one erase for each character. One more on the empty line would end the prompt with
  // nothing, as the Escape and Cancel test shows.
  std::vector<u32> erase(240, MenuKey::ERASE);
  frame(erase);
  EXPECT_EQ(str(*page().search), "");
  // \ : and % from the keyboard (Backslash, Shift+Semicolon, Shift+5), C and D.
  tap({0x10}, 'C');
  tap({0x10}, VK_SEMICOLON_KEY);
  tap({}, VK_BACKSLASH_KEY);
  tap({0x10}, '5');
  tap({}, 'D');
  // Shift applies to letters too: C was tapped with it and D without, giving "C" and "d".
  EXPECT_EQ(str(*page().search), "C:\\%d");
  int built = paged_->built;
  frame({MenuKey::SELECT});
  EXPECT_EQ(g_answers, std::vector<std::string>{"text:C:\\%d"});
  ASSERT_EQ(host.stack.size(), 1u);
  EXPECT_EQ(str(page().title), "Mine");
  // The value is 1 only if the handler ran before the page was built. The build count rises by
  // one, so the page is not built twice.
  EXPECT_EQ(str(page().rows[0].value), "1");  // built again after the answer
  EXPECT_EQ(paged_->built, built + 1);
  EXPECT_FALSE(menus_.prompt_active);
}

TEST_F(PromptOverMenuTest, EscapeAndCancelLeaveTheMenuOpenWithNothingAnswered) {
  open_paged();
  PromptOptions options;
  options.over_menu = true;
  // The third list erases the "x" and then erases again on the empty line, which cancels the
  // prompt just as Escape and the Cancel row do.
  for (std::vector<u32> keys : {std::vector<u32>{MenuKey::BACK}, std::vector<u32>{MenuKey::DOWN, MenuKey::SELECT},
                                std::vector<u32>{MenuKey::ERASE, MenuKey::ERASE}}) {
    g_answers.clear();
    ask(options, "x");
    frame();
    ASSERT_EQ(menus_.host(0).stack.size(), 2u);
    frame(keys);
    EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
    ASSERT_EQ(menus_.host(0).stack.size(), 1u);
    EXPECT_EQ(str(page().rows[0].value), "0");
  }
  // The mod's cancel too.
  g_answers.clear();
  ask(options, "x");
  frame();
  shared_.cancel_text_prompt();
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
  EXPECT_EQ(menus_.host(0).stack.size(), 1u);
  // Without the option the request is refused while the menu is open.
  g_answers.clear();
  // With default options over_menu is off, so the same request gets "nothing" and no page is put
  // on top.
  ask(PromptOptions(), "x");
  frame();
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
}

// Enter would accept a text prompt, but here it is an answer itself; Escape is the one key in
// these cases that cancels.
TEST_F(PromptOverMenuTest, AHotkeyPromptAnswersWithTheFirstKeyAndItsModifiers) {
  struct Case {
    const char* what;
    std::vector<u8> held;
    u8 key;
    std::string answer;
  } cases[] = {
      {"a key alone", {}, 0x76, "text:F7"},
      {"with Ctrl and Shift", {0x11, 0x10}, 'K', "text:Ctrl+Shift+K"},
      {"Enter is a key like any other", {}, 0x0D, "text:Enter"},
      {"Escape cancels", {}, 0x1B, "nothing"},
  };
  open_paged();
  PromptOptions options;
  options.over_menu = true;
  options.kind = PromptOptions::Kind::Hotkey;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_answers.clear();
    ask(options, "X");
    // The modifiers are already down in the frame that shows the prompt, so the page must open
    // without taking them as an answer.
    frame_with_keys(c.held);
    ASSERT_EQ(menus_.host(0).stack.size(), 2u);
    EXPECT_EQ(page().id, HOTKEY_PROMPT_PAGE_ID);
    EXPECT_EQ(str(page().rows[0].label), "Press the new key or combination");
    EXPECT_EQ(str(page().rows[0].value), "X");
    EXPECT_EQ(str(page().rows[0].description), "Escape cancels");
    // A modifier alone answers nothing yet.
    frame_with_keys(c.held);
    EXPECT_TRUE(g_answers.empty());
    tap(c.held, c.key);
    EXPECT_EQ(g_answers, std::vector<std::string>{c.answer});
    ASSERT_EQ(menus_.host(0).stack.size(), 1u);
    EXPECT_EQ(str(page().title), "Mine");
  }
}

TEST_F(PromptOverMenuTest, AControllersBCancelsAHotkeyPromptAndItsOtherButtonsDoNothing) {
  open_paged();
  PromptOptions options;
  options.over_menu = true;
  options.kind = PromptOptions::Kind::Hotkey;
  ask(options, "X");
  frame_with_keys({});
  ASSERT_EQ(menus_.host(0).stack.size(), 2u);
  // Does the same steps as frame_with_keys, with no key down and one XInput controller present.
  auto pad_frame = [&](u16 buttons) {
    now_ += 16;
    PadSnapshot pad{};
    pad.xinput.present = true;
    pad.xinput.buttons = buttons;
    menus_collect_input(menus_, KeySnapshot{}, pad, now_);
    show_text_prompt(menus_, shared_.prompts, shared_, now_);
    menus_frame(menus_, shared_, now_);
  };
  pad_frame(PAD_DPAD_DOWN);
  // The release between presses makes the next button a new press and not part of a held one.
  pad_frame(0);
  // A must not choose the page's row; the prompt waits for a key and stays on top.
  pad_frame(PAD_A);
  pad_frame(0);
  EXPECT_TRUE(g_answers.empty());
  ASSERT_EQ(menus_.host(0).stack.size(), 2u);
  pad_frame(PAD_B);
  EXPECT_EQ(g_answers, std::vector<std::string>{"nothing"});
  EXPECT_EQ(menus_.host(0).stack.size(), 1u);
}

TEST(FirstChars, CountsCharactersNotBytes) {
  EXPECT_EQ(str(first_chars("abc", 2)), "ab");
  // The two characters take two and three bytes, so the result is five bytes long and neither
  // character is split.
  EXPECT_EQ(str(first_chars("\xc3\xa9\xe2\x82\xac" "x", 2)), "\xc3\xa9\xe2\x82\xac");
  // A text shorter than the count comes back whole.
  EXPECT_EQ(str(first_chars("ab", 5)), "ab");
  EXPECT_EQ(str(first_chars("", 0)), "");
}

}  // namespace
