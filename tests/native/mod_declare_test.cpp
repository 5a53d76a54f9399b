// The mod's declaration and start-up: which actions reach the registry under
// which names and default hotkeys, the shared state's borrow rule, the store
// values and the start line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "src/lib/mod_actions.h"
#include "src/lib/mod_start.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/keys.h"

using namespace zelkor;

namespace {

std::string s(Str text) { return std::string(text.data(), text.size()); }

struct Registered {
  std::string name;
  std::string hotkeys;  // as the framework prints them
  Action* callback;
};

class FakeRegistrar : public Registrar {
 public:
  std::map<std::string, std::string> settings;  // mod.{key}
  std::map<std::string, std::string> bindings;  // keys.{name}
  std::vector<Registered> actions;
  std::vector<Hook*> start_hooks, unload_hooks;

  ~FakeRegistrar() override {
    for (Registered& r : actions) free_object(r.callback);
    for (Hook* h : start_hooks) free_object(h);
    for (Hook* h : unload_hooks) free_object(h);
  }
  Opt<String> setting(Str key) override { return lookup(settings, key); }
  Opt<String> binding(Str name) override { return lookup(bindings, name); }
  void register_action(Str name, Vec<Hotkey> hotkeys, Action* callback) override {
    actions.push_back({s(name), s(format_key_bindings(hotkeys)), callback});
  }
  void on_start(Hook* hook) override { start_hooks.push_back(hook); }
  void on_unload(Hook* hook) override { unload_hooks.push_back(hook); }

  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (const Registered& r : actions) out.push_back(r.name + " on " + r.hotkeys);
    return out;
  }

 private:
  static Opt<String> lookup(const std::map<std::string, std::string>& map, Str key) {
    auto it = map.find(s(key));
    if (it == map.end()) return none;
    return String(it->second.c_str());
  }
};

std::vector<std::string> registered(const char* mod_file, std::map<std::string, std::string> framework) {
  FakeRegistrar registrar;
  registrar.bindings = std::move(framework);
  ModStateRef state = ModStateRef::make();
  Opt<Config> config;
  if (mod_file) config = parse_config(mod_file);
  register_mod_actions(registrar, config ? &*config : nullptr, state);
  return registrar.summary();
}

}  // namespace

// [SECTION] Registration

TEST(ModActions, DefaultsInRegistrationOrder) {
  fake_host::take_debug_lines();
  std::vector<std::string> expected = {"take_screenshot on Pause", "snap_photo on X",
                                       "record_reel on NumpadMultiply",
                                       "clean_frame on NumpadDecimal"};
  EXPECT_EQ(registered(nullptr, {}), expected);
  EXPECT_EQ(registered("", {}), expected);
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST(ModActions, FileHotkeyDifferingFromTheFrameworkIsMoved) {
  fake_host::take_debug_lines();
  EXPECT_EQ(registered("[keys]\ntake_screenshot = F10\n", {{"take_screenshot", " Pause "}}),
            (std::vector<std::string>{"take_screenshot_moved on F10", "snap_photo on X",
                                      "record_reel on NumpadMultiply",
                                      "clean_frame on NumpadDecimal"}));
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{"zelkor: photo-screenshot: `take_screenshot` moved from "
                                      "Pause to F10 (the old default)"}));
}

TEST(ModActions, FileHotkeyWithoutFrameworkValueBecomesTheDefault) {
  fake_host::take_debug_lines();
  // The mend: the file's hotkey is what the registry starts from, under the
  // action's own name.
  EXPECT_EQ(registered("[keys]\nsnap_photo = Ctrl+F5, Alt+P\nclean_frame = none\n", {}),
            (std::vector<std::string>{"take_screenshot on Pause", "snap_photo on Ctrl+F5, Alt+P",
                                      "record_reel on NumpadMultiply", "clean_frame on none"}));
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST(ModActions, OtherCombinationsKeepTheDefault) {
  fake_host::take_debug_lines();
  // Same value (ignoring case and blanks): nothing moves; the registry
  // applies the framework's value itself.
  EXPECT_EQ(registered("[keys]\nrecord_reel = numpadmultiply\n", {{"record_reel", "NumpadMultiply "}})[2],
            "record_reel on NumpadMultiply");
  // A file value that does not parse moves nothing and is no default.
  EXPECT_EQ(registered("[keys]\nrecord_reel = Ctrl+Bogus\n", {{"record_reel", "F6"}})[2],
            "record_reel on NumpadMultiply");
  EXPECT_EQ(registered("[keys]\nrecord_reel = Ctrl+Bogus\n", {})[2], "record_reel on NumpadMultiply");
  // Only the framework names one: the default, which the registry replaces.
  EXPECT_EQ(registered("", {{"record_reel", "F6"}})[2], "record_reel on NumpadMultiply");
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST(ModDeclare, DeclaresFourActionsAndBothHooks) {
  FakeRegistrar registrar;
  registrar.settings = {{"format", "bmp"}};
  declare_mod(registrar);
  EXPECT_EQ(registrar.summary(),
            (std::vector<std::string>{"take_screenshot on Pause", "snap_photo on X",
                                      "record_reel on NumpadMultiply",
                                      "clean_frame on NumpadDecimal"}));
  EXPECT_EQ(registrar.start_hooks.size(), 1u);
  EXPECT_EQ(registrar.unload_hooks.size(), 1u);
}

// [SECTION] The shared state

TEST(ModStateCell, CountedReferencesAndBorrows) {
  ModStateRef a = ModStateRef::make();
  {
    ModStateRef b = a;
    EXPECT_EQ(a.reference_count(), 2u);
    auto state = b.borrow();
    state->saved_count = 7;
  }
  EXPECT_EQ(a.reference_count(), 1u);
  {
    auto one = a.borrow_shared();
    auto two = a.borrow_shared();
    EXPECT_EQ(one->saved_count, 7u);
    EXPECT_EQ(two->saved_count, 7u);
  }
  auto again = a.borrow();  // free again after the shared ones ended
  EXPECT_EQ(again->saved_count, 7u);
}

TEST(ModStateCellDeathTest, SecondExclusiveBorrowIsFatal) {
  EXPECT_DEATH(
      {
        ModStateRef a = ModStateRef::make();
        ModStateRef b = a;
        auto first = a.borrow();
        auto second = b.borrow();
      },
      "mod state borrowed twice at the same time");
  EXPECT_DEATH(
      {
        ModStateRef a = ModStateRef::make();
        auto reading = a.borrow_shared();
        auto writing = a.borrow();
      },
      "mod state borrowed twice at the same time");
}

// [SECTION] Start-up values

TEST(ModStart, StoreValueRules) {
  struct Case {
    i64 value;
    u8 reel, caption;
  } cases[] = {
      {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 3}, {5, 2, 1}, {7, 2, 3}, {8, 2, 0}, {-3, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reel_duration_idx_from(c.value), c.reel) << c.value;
    EXPECT_EQ(caption_style_idx_from(c.value), c.caption) << c.value;
  }
}

TEST(ModStart, StartLineShowsWhatIsInEffect) {
  ModState state;
  EXPECT_EQ(s(start_line(state, 0)),
            "photo-screenshot v0.2.10: started (pictavo=true posts=0, screenshots=true "
            "dir='%USERPROFILE%\\Pictures\\GTA_Screenshots' format=png, clean_frame=false Both)");
  state.settings.pictavo = false;
  state.settings.format = ImageFormat::Bmp;
  state.settings.clean_frame = true;
  state.settings.clean_frame_mode = CleanFrameMode::VignetteOnly;
  state.settings.output_dir = "D:/Shots/";
  EXPECT_EQ(s(start_line(state, 12)),
            "photo-screenshot v0.2.10: started (pictavo=false posts=12, screenshots=true "
            "dir='D:\\Shots' format=bmp, clean_frame=true VignetteOnly)");
}
