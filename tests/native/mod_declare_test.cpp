// The mod's declaration and start-up: which actions reach the registry under
// which names and default hotkeys, the shared state's borrow rule, the store
// values and the start line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "src/mod/mod_actions.h"
#include "src/mod/mod_start.h"
#include "src/screenshot/paths.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/timecycle.h"
#include "zelkor-rt/keys.h"
#include "zelkor/registry.h"
#include "zelkor/menu/menus.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

// Checks what the mod declares to the framework, how its shared state is borrowed, and what a
// start makes of settings, store and game folder. The test registrar passes actions, hooks and
// menus on to the framework's registry, scheduler and menu list, so a test can look up or run what
// was declared. The folder tests point the fake host's executable path into a temporary game
// folder, so files have to be in place before the mod starts. Debug lines are emptied by reading
// them, and tests read them once beforehand to drop old ones.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// Hands everything to the framework's own registry and scheduler (which own
// and free the callbacks), with settings and bindings from the test.
class FakeRegistrar : public Registrar {
 public:
  std::map<std::string, std::string> settings;  // mod.{key}
  std::map<std::string, std::string> bindings;  // keys.{name}
  Registry registry;
  ProblemList problems;
  Shared shared;

  Opt<String> setting(Str key) override { return lookup(settings, key); }
  Opt<String> binding(Str name) override { return lookup(bindings, name); }
  void register_action(Str name, Vec<Hotkey> hotkeys, Action* callback) override {
    registry.register_action(name, static_cast<Vec<Hotkey>&&>(hotkeys), callback, problems);
  }
  void on_start(Hook* hook) override { shared.scheduler.on_start(hook); }
  void on_unload(Hook* hook) override { shared.scheduler.on_unload(hook); }
  void add_menu(MenuCallbacks* callbacks) override { menus.add_host(callbacks, "menu"); }
  Menus menus;

  // Lists the actions by registry index, which follows the order of registration, with their
  // default hotkeys. A framework binding does not show here, since it is kept apart from
  // `defaults`.
  std::vector<std::string> summary() const {
    std::vector<std::string> out;
    for (u32 i = 0; i < registry.size(); ++i)
      out.push_back(s(registry.name(i)) + " on " + s(format_key_bindings(registry.entry(i).defaults)));
    return out;
  }

 private:
  // A name the test did not set gives none, not an empty text, so a missing value can be told from
  // an empty one.
  static Opt<String> lookup(const std::map<std::string, std::string>& map, Str key) {
    auto it = map.find(s(key));
    if (it == map.end()) return none;
    return String(it->second.c_str());
  }
};

// A null `mod_file` means there is no settings file, an empty text one that sets nothing.
// `framework` holds the framework's own key bindings. The actions are registered but no start hook
// runs.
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
  // File and framework disagree, F10 against Pause. Under its own name the action would get the
  // framework's key again, so it is registered with F10 as `take_screenshot_moved`, a name without
  // a binding here. The blanks around Pause are gone in the debug line.
  EXPECT_EQ(registered("[keys]\ntake_screenshot = F10\n", {{"take_screenshot", " Pause "}}),
            (std::vector<std::string>{"take_screenshot_moved on F10", "snap_photo on X",
                                      "record_reel on NumpadMultiply",
                                      "clean_frame on NumpadDecimal"}));
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{"zelkor: photo-screenshot: `take_screenshot` moved from "
                                      "Pause to F10 (the old default)"}));
}

// A file value may list several hotkeys, and `none` is a value too: the action is registered
// without a key instead of falling back to its usual default.
TEST(ModActions, FileHotkeyWithoutFrameworkValueBecomesTheDefault) {
  fake_host::take_debug_lines();
  // The mend: the file's hotkey is what the registry starts from, under the
  // action's own name.
  EXPECT_EQ(registered("[keys]\nsnap_photo = Ctrl+F5, Alt+P\nclean_frame = none\n", {}),
            (std::vector<std::string>{"take_screenshot on Pause", "snap_photo on Ctrl+F5, Alt+P",
                                      "record_reel on NumpadMultiply", "clean_frame on none"}));
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

// Index 2 is `record_reel`, the third action registered. Each check pairs a file value with a
// framework value, and no pair may cause a move, so the debug lines have to stay empty.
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
    // A copy refers to the same state and raises the count, so the 7 written through `b` can be
    // read through `a` after `b` is gone. The exclusive borrow lasts as long as `state`, which
    // ends with this block; the shared borrows below depend on that.
    ModStateRef b = a;
    EXPECT_EQ(a.reference_count(), 2u);
    auto state = b.borrow();
    state->screenshots.saved_count = 7;
  }
  EXPECT_EQ(a.reference_count(), 1u);
  {
    auto one = a.borrow_shared();
    auto two = a.borrow_shared();
    EXPECT_EQ(one->screenshots.saved_count, 7u);
    EXPECT_EQ(two->screenshots.saved_count, 7u);
  }
  auto again = a.borrow();  // free again after the shared ones ended
  EXPECT_EQ(again->screenshots.saved_count, 7u);
}

// Borrowing through `b` shows that the rule belongs to the state, not to one reference; the second
// block shows that an exclusive borrow clashes with a shared one too. EXPECT_DEATH runs the
// statement in a child process, so the fatal end does not take the test program with it.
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
    // The reel index is clamped to 0 to 2: 7 gives 2 and -1 gives 0. The caption index wraps at 4:
    // 5 gives 1, 7 gives 3, 8 gives 0, and the negative one gives 0. A plus sign and blanks around
    // the number are accepted, so ` +2 ` reads as 2.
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
  // Set to 1 and true beforehand, so that a field reset to 0 or false by an unreadable value would
  // be noticed.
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
  // The line shows this folder normalized, with backslashes and without the last slash. The
  // setting itself keeps its spelling when it is read from a file.
  state.settings.output_dir = "D:/Shots/";
  EXPECT_EQ(s(start_line(state, 12)),
            "photo-screenshot v0.2.10: started (pictavo=false posts=12, screenshots=true "
            "dir='D:\\Shots' format=bmp, clean_frame=true VignetteOnly)");
}

// [SECTION] Start and stop over a game folder

namespace {

// Written in binary, so the bytes land as given. The stream is a temporary that closes at the end
// of the statement, so the file is complete before the mod reads it.
void spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> g_notice_calls;
// Called through its address in the game image, so signature and calling convention have to match
// those of the game's function. As plain functions, the two recorders need a global list to write
// to.
void ZK_WINAPI record_show(void*, const char* text) { g_notice_calls.push_back(std::string("show ") + text); }
void ZK_WINAPI record_clear(void*, u32 what) { g_notice_calls.push_back("clear " + std::to_string(what)); }

// A game folder the fake host's files reach (the executable's folder), with
// the game's notice box.
class ModStartFolder : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    // The game's functions and objects are looked up from this base, so it has to point at the
    // image in which the recorders are placed.
    ZELKOR_LINK.game_base = image_.address(0);
    fake_files::place(image_);
    image_.place_function(game::NOTICE_SHOW, reinterpret_cast<void*>(record_show));
    image_.place_function(game::NOTICE_CLEAR, reinterpret_cast<void*>(record_clear));
    // The slot holds a pointer to the box, not the box itself. The recorders ignore their first
    // argument, so the box's contents do not matter to them.
    image_.put<u64>(game::NOTICE_OBJECT, u64(notice_box_));
    g_notice_calls.clear();
    fake_host::fresh_load();
    std::string pattern = (fs::temp_directory_path() / "zk-modstart-XXXXXX").string();
    // mkdtemp replaces the six X in place and creates the folder, so it needs a writable buffer,
    // and each test gets a folder of its own.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    game_ = root_ / "game";
    fs::create_directories(game_);
    std::string exe = (game_ / "GTA6.exe").string();
    // The path alone makes `game_` the game folder; the executable itself is not created. Widening
    // char by char is right for ASCII paths.
    fake_host::set_module_file_name(std::u16string(exe.begin(), exe.end()));
    fake_host::take_debug_lines();
  }
  void TearDown() override {
    fake_host::install();
    fs::remove_all(root_);
    fake_host::fresh_load();
  }

  fake_game::Image image_;
  u64 notice_box_[4] = {};
  fs::path root_, game_;
};

const char* const OLD_SCREENSHOT_LINE =
    "zelkor: photo-screenshot: the old Screenshot Mod is installed; screenshots stay with it until "
    "it is removed";
const char* const OLD_CLEAN_FRAME_LINE =
    "zelkor: photo-screenshot: the old No DoF & Vignette mod is installed; Clean frame stays idle "
    "until it is removed";

}  // namespace

TEST_F(ModStartFolder, StartTakesTheFileTheOlderModsTheFolderAndTheStore) {
  // Keys version 0: snap_photo's NumpadDivide is an old default; a list that
  // merely begins with Ctrl+F12 is the player's own.
  spill(game_ / "mods" / "zelkor_better_pictavo.toml",
        "[mod]\nformat = BMP\nprefix = 'Me:_'\nclean_frame = yes\ndisable_vignette = false\n"
        "output_dir = D:/Shots/\n[keys]\nsnap_photo = NumpadDivide\n"
        "take_screenshot = Ctrl+F12, F10\nrecord_reel = none\n");
  // Being there under this name is enough to count as installed; the two bytes are no working
  // library.
  spill(game_ / "mods" / "zelkor_screenshot_mod.dll", "MZ");
  spill(game_ / "mods" / "zelkor_no_dof_vignette.dll", "MZ");
  Shared shared;
  shared.store.loaded = true;
  shared.store.entries.push({"pictavo.caption_style_idx", "5"});
  ModState state;
  mod_start(state, shared, 1000);

  EXPECT_EQ(state.settings.format, ImageFormat::Bmp);
  // The colon is dropped from the prefix, as Windows allows none in a file name.
  EXPECT_EQ(s(state.settings.prefix), "Me_");
  EXPECT_EQ(s(state.settings.output_dir), "D:/Shots/");
  EXPECT_TRUE(state.settings.clean_frame);
  // The file turns off `disable_vignette` and leaves `disable_dof` out, which makes the mode
  // DofOnly.
  EXPECT_EQ(state.settings.clean_frame_mode, CleanFrameMode::DofOnly);
  // An old default in the file gives way to today's, here X. A list is labelled by its first
  // hotkey, `none` reads `no key`, and an action the file leaves out shows its default.
  EXPECT_EQ(s(state.hotkey_labels.labels[SNAP_PHOTO]), "X");
  EXPECT_EQ(s(state.hotkey_labels.labels[RECORD_REEL]), "no key");
  EXPECT_EQ(s(state.hotkey_labels.labels[TAKE_SCREENSHOT]), "Ctrl+F12");
  EXPECT_EQ(s(state.hotkey_labels.labels[CLEAN_FRAME]), "Num .");
  EXPECT_TRUE(state.old_screenshot_mod);
  EXPECT_TRUE(state.old_clean_frame_mod);
  ASSERT_TRUE(state.game_folder.has());
  EXPECT_EQ(s(*state.game_folder), s(normalize_path(game_.string().c_str())));
  EXPECT_EQ(state.feed.options.caption_style_idx, 1);
  // The older mods' lines, then what is in effect.
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{
                OLD_SCREENSHOT_LINE, OLD_CLEAN_FRAME_LINE,
                "zelkor: photo-screenshot v0.2.10: started (pictavo=true posts=0, screenshots=true "
                "dir='D:\\Shots' format=bmp, clean_frame=true DofOnly)"}));
}

TEST_F(ModStartFolder, OnlyTheInstalledOlderModIsNamed) {
  spill(game_ / "mods" / "zelkor_no_dof_vignette.dll", "MZ");
  ModState state;
  Shared shared;
  mod_start(state, shared, 0);
  EXPECT_FALSE(state.old_screenshot_mod);
  EXPECT_TRUE(state.old_clean_frame_mod);
  std::vector<std::string> lines = fake_host::take_debug_lines();
  // Has to hold before `lines[0]` is read. The two lines are the one about the older mod and the
  // start line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], OLD_CLEAN_FRAME_LINE);
  // The older mods' settings files alone do not make them installed.
  spill(game_ / "mods" / "zelkor_screenshot_mod.toml", "[mod]\nprefix = Old_\n");
  ModState again;
  mod_start(again, shared, 0);
  EXPECT_FALSE(again.old_screenshot_mod);
}

TEST_F(ModStartFolder, DeclaredHooksStartWithTheFrameworksValuesAndStopLast) {
  // No mods folder: no settings file, so the framework's values for this mod
  // (its "mod." keys) stay in effect.
  FakeRegistrar registrar;
  // With `disable_dof` off and `disable_vignette` not given, the mode in the start line is
  // VignetteOnly.
  registrar.settings = {{"format", "bmp"}, {"clean_frame", "true"}, {"disable_dof", "false"}};
  declare_mod(registrar);
  registrar.shared.now_ms = 5000;
  registrar.shared.scheduler.run_start_hooks(registrar.shared, 5000);
  // The clean frame is on, and with no game at all its game functions are
  // not there: the start says so once and goes on.
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{
                "zelkor: photo-screenshot v0.2.10: started (pictavo=true posts=0, screenshots=true "
                "dir='%USERPROFILE%\\Pictures\\GTA_Screenshots' format=bmp, clean_frame=true "
                "VignetteOnly)",
                "zelkor: game: memory file name at +0x1a41f30 cannot be read; clean frame off",
                "zelkor: photo-screenshot: clean frame: not supported in this build yet: the "
                "game's timecycle modifiers"}));
  // Without a mods folder the start leaves no settings file behind; with one, the next test finds
  // the file written.
  EXPECT_FALSE(fs::exists(game_ / "mods" / "zelkor_better_pictavo.toml"));
  // The feed's task is waiting for its first run (no re-apply task: the
  // clean frame could not be set).
  EXPECT_EQ(registrar.shared.scheduler.pending_count(), 1u);

  // The unload hooks clear the notice box once, and the mod's own `unloaded` line has to come
  // after whatever else they log.
  registrar.shared.scheduler.run_unload_hooks(registrar.shared, 6000);
  EXPECT_EQ(g_notice_calls, std::vector<std::string>{"clear 4"});
  std::vector<std::string> lines = fake_host::take_debug_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "zelkor: photo-screenshot v0.2.10: unloaded");
}

TEST_F(ModStartFolder, TheModsOwnFileReplacesTheFrameworksValues) {
  // The folder is there but holds no file, so the start writes one with the mod's own defaults.
  // That file then counts: `png` and `GTA6_` are in effect, not the framework's `bmp` and `Fw_`.
  fs::create_directories(game_ / "mods");
  FakeRegistrar registrar;
  registrar.settings = {{"format", "bmp"}, {"prefix", "Fw_"}};
  declare_mod(registrar);
  registrar.shared.scheduler.run_start_hooks(registrar.shared, 0);
  std::vector<std::string> lines = fake_host::take_debug_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" format=png, "), std::string::npos) << lines[0];
  std::ifstream in(game_ / "mods" / "zelkor_better_pictavo.toml");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("prefix = \"GTA6_\""), std::string::npos) << text;
}

TEST_F(ModStartFolder, HotkeysBeforeTheStartAlreadyFollowTheFile) {
  // The start waits for the game's player; a hotkey pressed before that (in
  // the game's menus) must not write where the file says not to.
  std::string shots = (root_ / "shots").string();
  struct Case {
    const char* name;
    std::string settings;
    bool old_mod;
    bool runs;
  } cases[] = {
      {"screenshots on", "[mod]\noutput_dir = '" + shots + "'\n", false, true},
      {"screenshots off", "[mod]\nscreenshots = false\noutput_dir = '" + shots + "'\n", false, false},
      {"old mod installed", "[mod]\noutput_dir = '" + shots + "'\n", true, false},
  };
  for (const Case& c : cases) {
    spill(game_ / "mods" / "zelkor_better_pictavo.toml", c.settings);
    // The library stays in the folder for the cases that follow, so the one case that needs it has
    // to be the last. The settings file is overwritten each time.
    if (c.old_mod) spill(game_ / "mods" / "zelkor_screenshot_mod.dll", "MZ");
    FakeRegistrar registrar;
    // Only declares and does not run the start hooks, so what the action knows of the settings
    // file and the older mod cannot come from the start.
    declare_mod(registrar);
    fake_host::take_debug_lines();
    g_notice_calls.clear();
    Opt<u32> action = registrar.registry.find("take_screenshot");
    ASSERT_TRUE(action.has());
    registrar.registry.run(*action, 100, 100, registrar.shared);
    // There is no game window here: an action that runs says it cannot capture.
    std::vector<std::string> failed = {
        "zelkor: photo-screenshot: screenshot failed: the game window can't be captured "
        "(minimized or exclusive fullscreen)"};
    std::vector<std::string> mod_lines;
    for (const std::string& line : fake_host::take_debug_lines())
      if (line.find("photo-screenshot") != std::string::npos) mod_lines.push_back(line);
    EXPECT_EQ(mod_lines, c.runs ? failed : std::vector<std::string>{}) << c.name;
    // A screenshot that fails tells the player with one call to the notice box; an action that is
    // held back makes none.
    EXPECT_EQ(g_notice_calls.size(), c.runs ? 1u : 0u) << c.name;
  }
}
