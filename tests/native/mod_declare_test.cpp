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
#include "zelkor/registry.h"

using namespace zelkor;

namespace {

std::string s(Str text) { return std::string(text.data(), text.size()); }

// Hands everything to the framework's own registry and scheduler (which own
// and free the callbacks), with settings and bindings from the test.
class FakeRegistrar : public Registrar {
 public:
  std::map<std::string, std::string> settings;  // mod.{key}
  std::map<std::string, std::string> bindings;  // keys.{name}
  Registry registry;
  Vec<String> problems;
  Shared shared;

  Opt<String> setting(Str key) override { return lookup(settings, key); }
  Opt<String> binding(Str name) override { return lookup(bindings, name); }
  void register_action(Str name, Vec<Hotkey> hotkeys, Action* callback) override {
    registry.register_action(name, static_cast<Vec<Hotkey>&&>(hotkeys), callback, problems);
  }
  void on_start(Hook* hook) override { shared.scheduler.on_start(hook); }
  void on_unload(Hook* hook) override { shared.scheduler.on_unload(hook); }

  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (u32 i = 0; i < registry.size(); ++i)
      out.push_back(s(registry.name(i)) + " on " + s(format_key_bindings(registry.entry(i).defaults)));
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
  EXPECT_TRUE(registrar.problems.empty());
  EXPECT_TRUE(registrar.shared.scheduler.has_start_hooks());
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

TEST(ModStart, StoreValuesWithTheirRules) {
  struct Case {
    const char* reel;
    const char* caption;
    u8 reel_idx, caption_idx;
  } cases[] = {
      {"1", "2", 1, 2}, {"7", "5", 2, 1}, {"-1", "-3", 0, 0}, {" +2 ", "8", 2, 0}, {"3", "7", 2, 3},
  };
  for (const Case& c : cases) {
    Shared shared;
    shared.store.loaded = true;
    shared.store.entries.push({"pictavo.reel_duration_idx", c.reel});
    shared.store.entries.push({"pictavo.caption_style_idx", c.caption});
    shared.store.entries.push({"pictavo.auto_send_partner", "yes"});
    shared.store.entries.push({"pictavo.save_gallery_html", "false"});
    ModState state;
    read_store_values(state, shared);
    EXPECT_EQ(state.feed.options.reel_duration_idx, c.reel_idx) << c.reel;
    EXPECT_EQ(state.feed.options.caption_style_idx, c.caption_idx) << c.caption;
    EXPECT_TRUE(state.feed.options.auto_send_partner);
    EXPECT_FALSE(state.feed.options.save_gallery_html);
  }
  // Absent or unreadable values leave the fields as they were.
  Shared shared;
  shared.store.loaded = true;
  shared.store.entries.push({"pictavo.reel_duration_idx", "1e3"});
  shared.store.entries.push({"pictavo.auto_send_partner", "perhaps"});
  ModState state;
  state.feed.options.reel_duration_idx = 1;
  state.feed.options.auto_send_partner = true;
  read_store_values(state, shared);
  EXPECT_EQ(state.feed.options.reel_duration_idx, 1);
  EXPECT_TRUE(state.feed.options.auto_send_partner);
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
