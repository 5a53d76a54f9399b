// The action registry: name rules, binding from `keys` settings with its
// problems, press detection with the 50 ms bounce, and dispatch with the
// retry list of actions waiting for a model.
#include <gtest/gtest.h>

#include <set>

#include "tests/native/runtime_test_support.h"
#include "zelkor-rt/config.h"
#include "zelkor/registry.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

constexpr Hotkey F5{0, 0, 0, 75};
constexpr Hotkey CTRL_F5{1, 0, 0, 75};
constexpr Hotkey PAUSE{0, 0, 0, 6};

std::vector<std::string> texts(const ProblemList& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.push_back(str(s));
  return out;
}

Vec<Hotkey> keys_of(std::initializer_list<Hotkey> list) {
  Vec<Hotkey> out;
  for (Hotkey h : list) out.push(h);
  return out;
}

struct RegistryTest : testing::Test {
  void SetUp() override { take_log(); }
  Registry registry;
  ProblemList problems;
  Shared shared;

  void add(const char* name, std::initializer_list<Hotkey> keys, Recorder& rec,
           std::vector<Status> script = {}) {
    registry.register_action(name, keys_of(keys), recording_action(rec, script), problems);
  }
  void bind(const char* settings, u32 mod_count = 1) {
    Config config = parse_config(settings);
    registry.bind(config, mod_count, problems);
  }
  // One tick of detection with the given hotkeys held.
  std::vector<u32> press(u64 now, std::set<u32> held_bits) {
    Vec<u32> pressed;
    registry.detect(
        [&](Hotkey h) {
          u32 bits = u32(h.ctrl) | u32(h.shift) << 8 | u32(h.alt) << 16 | u32(h.key) << 24;
          return held_bits.count(bits) > 0;
        },
        now, pressed);
    return std::vector<u32>(pressed.begin(), pressed.end());
  }
  static u32 bits(Hotkey h) {
    return u32(h.ctrl) | u32(h.shift) << 8 | u32(h.alt) << 16 | u32(h.key) << 24;
  }
};

// [SECTION] Names

TEST_F(RegistryTest, NameRules) {
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {
      {"take_screenshot", true}, {"menu_2", true},   {"9lives", true},     {"_", true},
      {"Take", false},           {"snap-photo", false}, {"", false},       {"a b", false},
      {"caf\xc3\xa9", false},    {"x.y", false},
  };
  Recorder rec;
  for (const Case& c : cases) {
    problems.clear();
    registry.register_action(c.name, Vec<Hotkey>(), recording_action(rec), problems);
    EXPECT_EQ(registry.find(c.name).has(), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_TRUE(problems.empty()) << c.name;
    } else {
      EXPECT_EQ(texts(problems),
                std::vector<std::string>{std::string("action name `") + c.name +
                                         "` is not lower-case letters, digits and `_`; not registered"});
    }
  }
}

TEST_F(RegistryTest, RegisteredTwiceKeepsTheFirstCallback) {
  Recorder first, second;
  add("ping", {F5}, first);
  add("ping", {PAUSE}, second);
  EXPECT_EQ(texts(problems),
            std::vector<std::string>{"action `ping` registered twice; keeping the first"});
  ASSERT_EQ(registry.size(), 1u);
  registry.run(0, 10, 10, shared);
  EXPECT_EQ(first.runs.size(), 1u);
  EXPECT_TRUE(second.runs.empty());
  EXPECT_EQ(registry.entry(0).defaults, keys_of({F5}));
}

TEST_F(RegistryTest, FindComparesExactBytes) {
  Recorder rec;
  add("ping", {}, rec);
  add("pong", {}, rec);
  EXPECT_EQ(*registry.find("pong"), 1u);
  EXPECT_FALSE(registry.find("Ping").has());
  EXPECT_FALSE(registry.find("pin").has());
  EXPECT_FALSE(registry.find(Str("ping\0", 5)).has());
}

// [SECTION] Binding

TEST_F(RegistryTest, BindingFromSettingsAndItsLines) {
  Recorder rec;
  add("take_screenshot", {PAUSE}, rec);
  add("snap_photo", {F5}, rec);
  add("record_reel", {}, rec);
  add("clean_frame", {CTRL_F5}, rec);
  bind(
      "[keys]\n"
      "take_screenshot = Ctrl+Shift+F12, Pause\n"
      "snap_photo = none\n"
      "clean_frame = Ctrl+Bogus\n");
  EXPECT_EQ(texts(problems),
            std::vector<std::string>{
                "`keys.clean_frame` = Ctrl+Bogus: unknown key name; keeping the default"});
  EXPECT_EQ(str(registry.binding_line(0)), "action `take_screenshot` on Ctrl+Shift+F12, Pause");
  EXPECT_EQ(str(registry.binding_line(1)), "action `snap_photo` (unbound)");
  EXPECT_EQ(str(registry.binding_line(2)), "action `record_reel` (unbound)");
  EXPECT_EQ(str(registry.binding_line(3)), "action `clean_frame` on Ctrl+F5");
}

TEST_F(RegistryTest, KeysEntriesForNoActionAreProblemsOnlyWithOneMod) {
  Recorder rec;
  add("ping", {}, rec);
  const char* settings = "[keys]\nping = F1\nother_mods_action = F2\nfoo = bad+key\n";
  bind(settings, 1);
  EXPECT_EQ(texts(problems),
            (std::vector<std::string>{"`keys.other_mods_action`: no action has that name",
                                      "`keys.foo`: no action has that name"}));
  problems.clear();
  bind(settings, 3);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(registry.entry(0).hotkeys, keys_of({Hotkey{0, 0, 0, 71}}));
}

TEST_F(RegistryTest, SharedHotkeysAreReportedOncePerPair) {
  Recorder rec;
  add("a", {F5, PAUSE}, rec);
  add("b", {PAUSE, F5}, rec);  // shares two hotkeys with a: still one problem
  add("c", {CTRL_F5}, rec);
  add("d", {F5}, rec);
  bind("");
  EXPECT_EQ(texts(problems), (std::vector<std::string>{
                                 "`a` and `b` share a hotkey; both will run",
                                 "`a` and `d` share a hotkey; both will run",
                                 "`b` and `d` share a hotkey; both will run",
                             }));
}

TEST_F(RegistryTest, MenuActionHasNoDefaultHotkeyButSettingsBindIt) {
  registry.register_menu_action("menu", 0, problems);
  registry.register_menu_action("menu_2", 1, problems);
  bind("[keys]\nmenu = F7\n");
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(str(registry.binding_line(0)), "action `menu` on F7");
  EXPECT_EQ(str(registry.binding_line(1)), "action `menu_2` (unbound)");
  EXPECT_EQ(registry.entry(1).menu, 1);
}

// [SECTION] Press detection

TEST_F(RegistryTest, PressFiresOnceOnTheDownEdgeWithA50msBounce) {
  Recorder rec;
  add("ping", {F5}, rec);
  struct Step {
    u64 now;
    bool held;
    bool fires;
  } steps[] = {
      {100, false, false}, {116, true, true},   // goes down
      {133, true, false},  {150, true, false},  // held: nothing more
      {166, false, false},                      // released at 166
      {196, true, false},                       // 30 ms later: bounce
      {212, false, false},                      // released again at 212
      {262, true, true},                        // exactly 50 ms: fires
      {300, false, false},                      // released at 300
      {360, true, true},                        // 60 ms later: fires
      {400, false, false},                      // released at 400
      {390, true, false},                       // the clock went back: taken as 0 ms
  };
  for (const Step& s : steps) {
    std::set<u32> held;
    if (s.held) held.insert(bits(F5));
    EXPECT_EQ(press(s.now, held).size(), s.fires ? 1u : 0u) << "at " << s.now;
  }
}

TEST_F(RegistryTest, AnyHotkeyOfAnActionHoldsItDown) {
  Recorder rec;
  add("ping", {F5, PAUSE}, rec);
  EXPECT_EQ(press(10, {bits(F5)}).size(), 1u);
  // Switching from one hotkey to the other without a gap is no new press.
  EXPECT_EQ(press(20, {bits(PAUSE)}).size(), 0u);
  EXPECT_EQ(press(30, {bits(F5), bits(PAUSE)}).size(), 0u);
}

TEST_F(RegistryTest, PressesComeInRegistrationOrder) {
  Recorder rec;
  add("first", {PAUSE}, rec);
  add("second", {F5}, rec);
  add("third", {F5}, rec);
  bind("");
  EXPECT_EQ(press(10, {bits(F5), bits(PAUSE)}), (std::vector<u32>{0, 1, 2}));
}

// [SECTION] Dispatch

struct FakeMenus {
  bool open = false;
  std::vector<u32> toggled;
  MenuSwitchSeams seams() {
    return MenuSwitchSeams{this,
                           [](void* self) { return static_cast<FakeMenus*>(self)->open; },
                           [](void* self, u32 menu, Shared&, u64) {
                             auto& fake = *static_cast<FakeMenus*>(self);
                             fake.toggled.push_back(menu);
                             fake.open = !fake.open;
                           }};
  }
};

TEST_F(RegistryTest, StreamingModelIsRetriedEachTickThenFailsAfterTheWait) {
  Recorder rec;
  add("spawn", {}, rec, std::vector<Status>(400, Status(Error(ErrorKind::ModelStreaming))));
  registry.set_model_wait_ms(5000);
  Vec<u32> run_list;
  run_list.push(0);
  registry.dispatch(run_list, 1000, shared, MenuSwitchSeams{});
  EXPECT_EQ(take_log(), std::vector<std::string>{"action `spawn`: waiting for a model to stream in"});
  Vec<u32> none_pressed;
  u64 now = 1000;
  while (now < 5999) {
    now += 16;
    if (now > 5999) now = 5999;
    registry.dispatch(none_pressed, now, shared, MenuSwitchSeams{});
  }
  EXPECT_TRUE(take_log().empty());
  ASSERT_EQ(registry.retry_list().size(), 1u);
  EXPECT_EQ(registry.retry_list()[0].first_ms, 1000u);
  size_t tries = rec.runs.size();
  registry.dispatch(none_pressed, 6000, shared, MenuSwitchSeams{});  // 5000 ms since the first request
  EXPECT_EQ(rec.runs.size(), tries + 1);
  EXPECT_EQ(take_log(),
            std::vector<std::string>{"action `spawn` failed: the model did not stream in in time"});
  EXPECT_TRUE(registry.retry_list().empty());
  for (auto& run : rec.runs) EXPECT_EQ(run.first, 1000u);
}

TEST_F(RegistryTest, StreamingThenSuccessLogsTheWait) {
  Recorder rec;
  add("spawn", {}, rec, {Status(Error(ErrorKind::ModelStreaming)),
                         Status(Error(ErrorKind::ModelStreaming))});
  Vec<u32> run_list, empty;
  run_list.push(0);
  registry.dispatch(run_list, 500, shared, MenuSwitchSeams{});
  registry.dispatch(empty, 1100, shared, MenuSwitchSeams{});
  registry.dispatch(empty, 1700, shared, MenuSwitchSeams{});
  EXPECT_EQ(take_log(), (std::vector<std::string>{"action `spawn`: waiting for a model to stream in",
                                                  "action `spawn` done after waiting 1200 ms"}));
  EXPECT_EQ(rec.runs.size(), 3u);
  EXPECT_TRUE(registry.retry_list().empty());
}

TEST_F(RegistryTest, ResultsAndTheirLogLines) {
  struct Case {
    Status result;
    u64 model_wait_ms;
    std::vector<std::string> log;
    bool retried;
  } cases[] = {
      {Status::ok(), 5000, {}, false},
      {Status(Error::failed("x")), 5000, {"action `act` failed: failed: x"}, false},
      {Status(Error(ErrorKind::NotInGame)), 5000, {"action `act` failed: not in game (no player yet)"}, false},
      // No wait allowed: the first streaming answer is already a failure.
      {Status(Error(ErrorKind::ModelStreaming)), 0,
       {"action `act` failed: the model did not stream in in time"}, false},
      {Status(Error(ErrorKind::ModelStreaming)), 1, {"action `act`: waiting for a model to stream in"}, true},
  };
  for (Case& c : cases) {
    Registry fresh;
    Recorder rec;
    fresh.register_action("act", Vec<Hotkey>(), recording_action(rec, {c.result}), problems);
    fresh.set_model_wait_ms(c.model_wait_ms);
    fresh.run(0, 77, 77, shared);
    EXPECT_EQ(take_log(), c.log);
    EXPECT_EQ(fresh.retry_list().size(), c.retried ? 1u : 0u);
  }
}

TEST_F(RegistryTest, PressWhileWaitingForAModelDoesNotStartASecondRun) {
  Recorder rec;
  add("spawn", {}, rec, {Status(Error(ErrorKind::ModelStreaming)), Status(Error(ErrorKind::ModelStreaming))});
  Vec<u32> run_list;
  run_list.push(0);
  registry.dispatch(run_list, 100, shared, MenuSwitchSeams{});
  registry.dispatch(run_list, 116, shared, MenuSwitchSeams{});  // the retry runs, the press is skipped
  EXPECT_EQ(rec.runs.size(), 2u);
  EXPECT_EQ(rec.runs[1], std::make_pair(u64(100), u64(116)));
}

TEST_F(RegistryTest, TwoActionsOnOneKeyBothRunInOrder) {
  std::vector<std::string> order;
  for (const char* name : {"first", "second"}) {
    registry.register_action(name, keys_of({F5}), make<FnAction>([&order, name](ActionContext&) {
                               order.push_back(name);
                               return Status::ok();
                             }),
                             problems);
  }
  bind("");
  Vec<u32> pressed;
  for (u32 i : press(10, {bits(F5)})) pressed.push(i);
  registry.dispatch(pressed, 10, shared, MenuSwitchSeams{});
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RegistryTest, MenuActionsToggleAndOtherActionsWaitNotWhileAMenuIsOpen) {
  FakeMenus menus;
  registry.register_menu_action("menu", 0, problems);
  Recorder rec;
  add("ping", {F5}, rec);
  Vec<u32> open_menu, ping, both;
  open_menu.push(0);
  ping.push(1);
  both.push(0);
  both.push(1);

  registry.dispatch(open_menu, 10, shared, menus.seams());
  EXPECT_TRUE(menus.open);
  registry.dispatch(ping, 20, shared, menus.seams());  // skipped, and not remembered
  registry.dispatch(open_menu, 30, shared, menus.seams());
  EXPECT_FALSE(menus.open);
  Vec<u32> nothing;
  registry.dispatch(nothing, 40, shared, menus.seams());
  EXPECT_TRUE(rec.runs.empty());
  // Opening the menu in the same tick as the press: the press is skipped.
  registry.dispatch(both, 50, shared, menus.seams());
  EXPECT_TRUE(rec.runs.empty());
  EXPECT_EQ(menus.toggled, (std::vector<u32>{0, 0, 0}));
  registry.dispatch(open_menu, 60, shared, menus.seams());
  registry.dispatch(ping, 70, shared, menus.seams());
  ASSERT_EQ(rec.runs.size(), 1u);
  EXPECT_EQ(rec.runs[0], std::make_pair(u64(70), u64(70)));
}

}  // namespace
