// The settings file on disk: created in a fresh mods folder, left alone once
// complete, the merged mods' line, a failed write, several candidate folders,
// the save after a menu change, the files players write by hand (what the
// start tells of them and what stays of them), and the second load of a
// start served from the first. Files go through the fake host.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/state/mod_settings.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/hostile_settings.h"
#include "zelkor-rt/engine/files.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

const char* const FRESH_TEXT =
    "[mod]\nkeys_version = \"4\"\npictavo = \"true\"\nscreenshots = \"true\"\n"
    "clean_frame = \"false\"\noutput_dir = '%USERPROFILE%\\Pictures\\GTA_Screenshots'\n"
    "format = \"png\"\nprefix = \"GTA6_\"\nshutter_sound = \"true\"\n"
    "toast_notifications = \"true\"\ndisable_dof = \"true\"\ndisable_vignette = \"true\"\n\n"
    "[keys]\nsnap_photo = \"X\"\nrecord_reel = \"NumpadMultiply\"\ntake_screenshot = \"Pause\"\n"
    "clean_frame = \"NumpadDecimal\"\n";

class SettingsFileTest : public testing::Test {
 public:
  fs::path settings_file() const { return game_ / "mods" / "zelkor_better_pictavo.toml"; }
  const fs::path& game() const { return game_; }

 protected:
  void SetUp() override {
    fake_host::install();
    ZELKOR_LINK.game_base = image_.address(0);
    fake_files::place(image_);
    fake_host::fresh_load();
    std::string pattern = (fs::temp_directory_path() / "zk-modsettings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    game_ = root_ / "game";
    fs::create_directories(game_);
    fake_host::set_module_file_name(u16((game_ / "GTA6.exe").string()));
  }
  void TearDown() override {
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    fake_host::install();
    fs::remove_all(root_);
    fake_host::fresh_load();
  }
  fake_game::Image image_;
  fs::path root_, game_;
};

}  // namespace

TEST_F(SettingsFileTest, NoModsFolderMeansNoConfigAndNoFile) {
  EXPECT_FALSE(load_mod_settings().has());
  EXPECT_FALSE(fs::exists(settings_file()));
  save_mod_settings(ModSettings());
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SettingsFileTest, FreshModsFolderGetsTheCompleteFileOnce) {
  fs::create_directories(game_ / "mods");
  fake_host::take_debug_lines();
  Opt<Config> config = load_mod_settings();
  ASSERT_TRUE(config.has());
  EXPECT_EQ(slurp(settings_file()), FRESH_TEXT);
  EXPECT_TRUE(config_get(*config, "keys.take_screenshot").has());
  unsigned moves = fake_files::calls().move;
  // The second load of a start finds the file complete and writes nothing.
  ASSERT_TRUE(load_mod_settings().has());
  EXPECT_EQ(fake_files::calls().move, moves);
  EXPECT_EQ(slurp(settings_file()), FRESH_TEXT);
  EXPECT_TRUE(fake_host::take_debug_lines().empty()) << "no older mods: no carried-over line";
}

TEST_F(SettingsFileTest, HandWrittenCompleteFileStaysByteForByte) {
  const std::string text =
      "# mine\r\n[mod]\r\nkeys_version = 4\r\npictavo = 'true'\r\nscreenshots = true\r\n"
      "clean_frame = false # off\r\noutput_dir = 'D:\\Shots'\r\nformat = bmp\r\nprefix = 'Me_'\r\n"
      "shutter_sound = on\r\ntoast_notifications = 1\r\ndisable_dof = true\r\n"
      "disable_vignette = true\r\n[keys]\r\nsnap_photo = X\r\nrecord_reel = 'F7'\r\n"
      "take_screenshot = Pause\r\nclean_frame = none\r\n";
  spill(settings_file(), text);
  unsigned moves = fake_files::calls().move;
  Opt<Config> config = load_mod_settings();
  ASSERT_TRUE(config.has());
  EXPECT_EQ(slurp(settings_file()), text);
  EXPECT_EQ(fake_files::calls().move, moves);
  ModSettings settings;
  apply_mod_settings(*config, settings);
  EXPECT_EQ(settings.format, ImageFormat::Bmp);
  EXPECT_EQ(std::string(settings.output_dir.c_str()), "D:\\Shots");
}

TEST_F(SettingsFileTest, OlderModsAreCarriedOverWithOneLine) {
  spill(game_ / "mods" / "zelkor_screenshot_mod.toml", "[mod]\nprefix = MyShot_\n");
  fake_host::take_debug_lines();
  Opt<Config> config = load_mod_settings();
  ASSERT_TRUE(config.has());
  EXPECT_NE(slurp(settings_file()).find("prefix = \"MyShot_\""), std::string::npos);
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{"zelkor: photo-screenshot: settings of the merged mods "
                                      "carried over into mods\\zelkor_better_pictavo.toml"}));
  // Complete now: the next start says nothing and the old file is untouched.
  load_mod_settings();
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
  EXPECT_EQ(slurp(game_ / "mods" / "zelkor_screenshot_mod.toml"), "[mod]\nprefix = MyShot_\n");
}

TEST_F(SettingsFileTest, FailedWriteIsLoggedOnceAndTheComputedSettingsStay) {
  fs::create_directories(game_ / "mods");
  fake_host::set_write_mode(fake_host::WriteMode::Fail);
  fake_host::take_debug_lines();
  Opt<Config> first = load_mod_settings();
  Opt<Config> second = load_mod_settings();
  ASSERT_TRUE(first.has());
  EXPECT_EQ(std::string(config_get(*first, "mod.prefix")->data(), 5), "GTA6_");
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{
                "zelkor: photo-screenshot: could not write mods\\zelkor_better_pictavo.toml"}));
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(SettingsFileTest, AFileThatIsNotUsableTextIsNeverWrittenOver) {
  // What a player's editor may leave behind: UTF-16 with its byte-order
  // mark, Latin-1 in a path, or a file longer than is read of it.
  const std::string utf16("\xFF\xFE[\0m\0o\0d\0]\0\n\0", 12);
  const std::string latin1 = "[mod]\noutput_dir = 'C:\\Users\\Jos\xE9\\Shots'\n";
  const std::string too_long = "[keys]\ntake_screenshot = F10\n#" + std::string(70000, '-') + "\n";
  for (const std::string& text : {utf16, latin1, too_long}) {
    spill(settings_file(), text);
    fake_host::fresh_load();
    fake_host::take_debug_lines();
    Opt<Config> config = load_mod_settings();
    ASSERT_TRUE(config.has());
    // The mod runs on the defaults, and the player's file stays as it was.
    Opt<Str> hotkey = config_get(*config, "keys.take_screenshot");
    ASSERT_TRUE(hotkey.has());
    EXPECT_EQ(std::string(hotkey->data(), hotkey->size()), "Pause");
    EXPECT_EQ(slurp(settings_file()), text);
    load_mod_settings();
    ModSettings settings;
    settings.format = ImageFormat::Bmp;
    save_mod_settings(settings);
    EXPECT_EQ(slurp(settings_file()), text) << "a menu change does not replace it either";
    EXPECT_EQ(fake_host::take_debug_lines(),
              (std::vector<std::string>{"zelkor: photo-screenshot: mods\\zelkor_better_pictavo.toml "
                                        "cannot be read as text; it is left as it is"}))
        << "told once per start";
  }
}

// A write that could neither finish nor undo itself leaves the whole file in
// a temporary file beside it and the settings file empty or holding its
// first part: the next load takes the copy, moved over the file. A file that
// is not text is the player's: it stays, and the settings come from the copy
// beside it. A file the copy does not begin with stays as it is.
TEST_F(SettingsFileTest, AnEmptyCutOrUnusableFileIsRestoredFromAWholeTemporaryFile) {
  std::string whole = FRESH_TEXT;
  whole.replace(whole.find("take_screenshot = \"Pause\""), 25, "take_screenshot = \"F10\"");
  const std::string latin1 = "[mod]\noutput_dir = 'C:\\Users\\Jos\xE9\\Shots'\n";
  const std::string half_at_a_line = whole.substr(0, whole.find('\n', whole.size() / 2) + 1);
  const std::string told_unusable =
      "zelkor: photo-screenshot: mods\\zelkor_better_pictavo.toml cannot be read as text; it is left as it is";
  struct Case {
    const char* what;
    const char* target;  // nullptr: missing
    const char* temporary;
    std::string beside;
    const char* hotkey;
    std::vector<std::string> log;
    bool moved;
  } cases[] = {
      {"missing", nullptr, ".tmp", whole, "F10",
       {"zelkor: files: zelkor_better_pictavo.toml was empty or unreadable; restored from "
        "zelkor_better_pictavo.toml.tmp"},
       true},
      {"empty", "", ".tmp", whole, "F10",
       {"zelkor: files: zelkor_better_pictavo.toml was empty or unreadable; restored from "
        "zelkor_better_pictavo.toml.tmp"},
       true},
      {"cut", "[mod]\nkeys_version = \"4", ".1.tmp", whole, "F10",
       {"zelkor: files: zelkor_better_pictavo.toml was empty or unreadable; restored from "
        "zelkor_better_pictavo.toml.1.tmp"},
       true},
      {"cut at a line end", half_at_a_line.c_str(), ".tmp", whole, "F10",
       {"zelkor: files: zelkor_better_pictavo.toml was empty or unreadable; restored from "
        "zelkor_better_pictavo.toml.tmp"},
       true},
      {"not text", latin1.c_str(), ".tmp", whole, "F10",
       {told_unusable, "zelkor: files: zelkor_better_pictavo.toml was empty or unreadable; restored from "
                       "zelkor_better_pictavo.toml.tmp"},
       false},
      // The player's own file, whatever lies beside it: not the first part of
      // the copy, or the copy no longer than it.
      {"the player's", "[keys]\ntake_screenshot = \"F9\"\n", ".tmp", whole, "F9", {}, false},
      {"the player's, with a line the reader refuses", "[keys]\ntake_screenshot = \"F9\"\nbroken line",
       ".tmp", whole, "F9", {}, false},
      {"the whole copy itself", whole.c_str(), ".tmp", whole, "F10", {}, false},
      {"not text beside an empty file", "", ".tmp", std::string("\xFF\xFE[\0m\0", 6), "Pause", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_ / "mods");
    fs::create_directories(game_ / "mods");
    if (c.target) spill(settings_file(), c.target);
    std::string temporary = settings_file().string() + c.temporary;
    spill(temporary, c.beside);
    fake_host::fresh_load();
    fake_host::take_debug_lines();
    Opt<Config> config = load_mod_settings();
    ASSERT_TRUE(config.has());
    Opt<Str> hotkey = config_get(*config, "keys.take_screenshot");
    ASSERT_TRUE(hotkey.has());
    EXPECT_EQ(std::string(hotkey->data(), hotkey->size()), c.hotkey);
    std::vector<std::string> log = fake_host::take_debug_lines();
    std::vector<std::string> files_lines;
    for (const std::string& line : log)
      if (line.find("files: ") != std::string::npos || line == told_unusable) files_lines.push_back(line);
    EXPECT_EQ(files_lines, c.log);
    if (c.moved) {
      EXPECT_EQ(slurp(settings_file()), whole);
      EXPECT_FALSE(fs::exists(temporary));
    } else if (!c.log.empty()) {
      EXPECT_EQ(slurp(settings_file()), c.target) << "the player's file stays";
      EXPECT_EQ(slurp(temporary), whole);
    } else if (c.target && std::string(c.target).size() > 30) {
      EXPECT_EQ(slurp(settings_file()).rfind(c.target, 0), 0u) << "the player's lines are all there";
    }
  }
}

TEST_F(SettingsFileTest, EveryCandidateFolderIsCompletedAndTheFirstWins) {
  // The game's executable one folder below a root whose mods folder holds
  // this mod's library: the root comes first.
  fs::path root_mods = root_ / "mods";
  spill(root_mods / "zelkor_better_pictavo.dll", "MZ");
  spill(root_mods / "zelkor_better_pictavo.toml", "[mod]\nformat = bmp\n");
  spill(game_ / "mods" / "zelkor_better_pictavo.toml", "[mod]\nformat = png\n");
  Opt<Config> config = load_mod_settings();
  ASSERT_TRUE(config.has());
  EXPECT_EQ(std::string(config_get(*config, "mod.format")->data(), 3), "bmp");
  EXPECT_NE(slurp(root_mods / "zelkor_better_pictavo.toml").find("keys_version"), std::string::npos);
  EXPECT_NE(slurp(settings_file()).find("keys_version"), std::string::npos);
}

TEST_F(SettingsFileTest, SaveKeepsEveryLineAndCompletesTheFile) {
  spill(settings_file(), "# kept by a save\n[keys]\ntake_screenshot = F10\n[mine]\nx = 1\n");
  ModSettings settings;
  settings.toast_notifications = false;
  settings.clean_frame_mode = CleanFrameMode::DofOnly;
  save_mod_settings(settings);
  EXPECT_EQ(slurp(settings_file()),
            "# kept by a save\n[keys]\ntake_screenshot = F10\nsnap_photo = \"X\"\n"
            "record_reel = \"NumpadMultiply\"\nclean_frame = \"NumpadDecimal\"\n[mine]\nx = 1\n\n"
            "[mod]\nkeys_version = \"4\"\npictavo = \"true\"\nscreenshots = \"true\"\n"
            "clean_frame = \"false\"\noutput_dir = '%USERPROFILE%\\Pictures\\GTA_Screenshots'\n"
            "format = \"png\"\nprefix = \"GTA6_\"\nshutter_sound = \"true\"\n"
            "toast_notifications = \"false\"\ndisable_dof = \"true\"\ndisable_vignette = \"false\"\n");
  // A save that changes nothing does not write.
  unsigned moves = fake_files::calls().move;
  save_mod_settings(settings);
  EXPECT_EQ(fake_files::calls().move, moves);
}

// A file within the read limit whose completed text would not be is never
// written, or the next start could not read it and would fall back to the
// defaults. The mod runs on what it computed; this is told once per start.
TEST_F(SettingsFileTest, ATextThatWouldGrowPastTheReadLimitIsNeverWritten) {
  // The missing keys and the keys section take more than the 136 bytes left.
  std::string text = "[mod]\nformat=bmp\nprefix=Shot_\n[mine]\n";
  for (int i = 0; text.size() < 65390; ++i) text += "k" + std::to_string(i) + "=1\n";
  text += "#" + std::string(65398 - text.size(), '-') + "\n";
  ASSERT_EQ(text.size(), 65400u);
  spill(settings_file(), text);
  fake_host::take_debug_lines();
  Opt<Config> config = load_mod_settings();
  ASSERT_TRUE(config.has());
  ModSettings settings;
  apply_mod_settings(*config, settings);
  EXPECT_EQ(settings.format, ImageFormat::Bmp);
  EXPECT_EQ(std::string(settings.prefix.c_str()), "Shot_");
  Opt<Str> hotkey = config_get(*config, "keys.take_screenshot");
  ASSERT_TRUE(hotkey.has());
  EXPECT_EQ(std::string(hotkey->data(), hotkey->size()), "Pause");
  EXPECT_TRUE(slurp(settings_file()) == text) << "the file is byte for byte as it was";

  load_mod_settings();  // the second load of a start
  settings.shutter_sound = false;
  save_mod_settings(settings);  // a menu change: its text is too long as well
  EXPECT_TRUE(slurp(settings_file()) == text) << "the file is byte for byte as it was";
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{"zelkor: photo-screenshot: mods\\zelkor_better_pictavo.toml "
                                      "would grow past 65536 bytes; it is left as it is"}));
  EXPECT_FALSE(fs::exists(settings_file().string() + ".tmp"));
}

// [SECTION] Files players write by hand

std::vector<std::string> told(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    out.push_back("zelkor: photo-screenshot: mods\\zelkor_better_pictavo.toml " + line);
  return out;
}

TEST_F(SettingsFileTest, HandWrittenFilesAreToldOnceAndKeptThroughAStartAndAMenuSave) {
  for (const hostile_settings::Case& c : hostile_settings::cases()) {
    fake_host::fresh_load();
    spill(settings_file(), c.file);
    fake_host::take_debug_lines();
    // The two loads of a start: the declaration's tells, the start's does not.
    Config framework;
    ASSERT_TRUE(load_mod_settings(&framework).has()) << c.what;
    Opt<Config> config = load_mod_settings();
    ASSERT_TRUE(config.has()) << c.what;
    EXPECT_EQ(fake_host::take_debug_lines(), told(c.log)) << c.what;
    EXPECT_EQ(slurp(settings_file()), c.after_start) << c.what;

    ModSettings settings;
    apply_mod_settings(*config, settings);
    settings.screenshots = false;
    save_mod_settings(settings);
    EXPECT_EQ(slurp(settings_file()), c.after_save) << c.what;
    EXPECT_TRUE(fake_host::take_debug_lines().empty()) << c.what << ": a save tells nothing";
  }
}

// A file of thousands of lines the mod cannot read costs the log 20 lines
// and one count, as a flooded framework settings source does; 20 problems
// are told whole.
TEST_F(SettingsFileTest, AFloodOfBadLinesIsToldInTwentyLinesAndACountOfTheRest) {
  struct Case {
    int bad_lines;
    std::string count_line;  // after the file's name; empty: none
  } cases[] = {{20, ""}, {21, "\u2026 and 1 more problem(s)"}, {5000, "\u2026 and 4980 more problem(s)"}};
  for (const Case& c : cases) {
    fake_host::fresh_load();
    std::string file = "[mod]\n";
    for (int i = 0; i < c.bad_lines; ++i) file += "oops\n";  // 5000 of them stay under the read limit
    spill(settings_file(), file);
    fake_host::take_debug_lines();
    Config framework;
    ASSERT_TRUE(load_mod_settings(&framework).has()) << c.bad_lines;
    std::vector<std::string> expected;
    for (int line = 2; line <= 21; ++line)
      expected.push_back("line " + std::to_string(line) + ": expected `key = value`");
    if (!c.count_line.empty()) expected.push_back(c.count_line);
    EXPECT_EQ(fake_host::take_debug_lines(), told(expected)) << c.bad_lines;
  }
}

TEST_F(SettingsFileTest, AHotkeyTheRegistryReportsIsNotToldTwice) {
  struct Case {
    const char* framework;  // the framework's `keys.take_screenshot` for this mod, or null
    std::vector<std::string> log;
  } cases[] = {
      {nullptr, {"line 2: `take_screenshot` = PrintScreen: unknown key name; take_screenshot stays "
                 "Pause"}},
      // The same text there: the registry's config: line names it.
      {" printscreen ", {}},
      // A framework binding that parses is the one in use.
      {"F8", {"line 2: `take_screenshot` = PrintScreen: unknown key name; take_screenshot stays "
              "F8"}},
      {"Bogus", {"line 2: `take_screenshot` = PrintScreen: unknown key name; take_screenshot stays "
                 "Pause"}},
  };
  for (const Case& c : cases) {
    fake_host::fresh_load();
    spill(settings_file(), "[keys]\ntake_screenshot = PrintScreen\n");
    fake_host::take_debug_lines();
    Config framework;
    if (c.framework) config_set(framework, "keys.take_screenshot", c.framework);
    load_mod_settings(&framework);
    EXPECT_EQ(fake_host::take_debug_lines(), told(c.log)) << (c.framework ? c.framework : "none");
  }
}

// The first start in a game folder without a mods folder writes nothing; the
// feed then makes the mods folder, and the next save writes what the load
// would have: both sections and the keys version.
TEST_F(SettingsFileTest, ASaveThatCreatesTheFileWritesWhatTheLoadWould) {
  EXPECT_FALSE(load_mod_settings().has());
  fs::create_directories(game_ / "mods");
  ModSettings settings;
  settings.clean_frame = true;
  save_mod_settings(settings);
  std::string fresh = FRESH_TEXT;
  fresh.replace(fresh.find("clean_frame = \"false\""), 21, "clean_frame = \"true\"");
  EXPECT_EQ(slurp(settings_file()), fresh);
  // The next start finds it complete.
  unsigned moves = fake_files::calls().move;
  Opt<Config> config = load_mod_settings();
  ASSERT_TRUE(config.has());
  EXPECT_EQ(fake_files::calls().move, moves);
  EXPECT_EQ(std::string(config_get(*config, "mod.clean_frame")->data(), 4), "true");
}

// The two loads of a start: the first fills the memo, the second serves each
// folder whose three files are as the first left them from it (completing a
// complete file changes nothing) and empties it; a folder whose files
// changed in between, or whose write failed, is loaded again. The memo's
// config is marked to show which path the second load took.
TEST_F(SettingsFileTest, TheSecondLoadOfAStartIsServedFromTheFirst) {
  struct Case {
    const char* name;
    void (*between)(SettingsFileTest& t);
    bool served;
    const char* format;  // mod.format of the second load's config
  } cases[] = {
      {"nothing changed", [](SettingsFileTest&) {}, true, "png"},
      {"a menu change saved",
       [](SettingsFileTest&) {
         ModSettings settings;
         settings.format = ImageFormat::Bmp;
         save_mod_settings(settings);
       },
       false, "bmp"},
      {"the player edited the file",
       [](SettingsFileTest& t) {
         std::string text = slurp(t.settings_file());
         text.replace(text.find("format = \"png\""), 14, "format = \"bmp\"");
         spill(t.settings_file(), text);
       },
       false, "bmp"},
      {"an older mod's file appeared",
       [](SettingsFileTest& t) { spill(t.game() / "mods" / "zelkor_screenshot_mod.toml", "[mod]\nformat = bmp\n"); },
       false, "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game_ / "mods");
    fs::create_directories(game_ / "mods");
    fake_host::fresh_load();
    SettingsLoadMemo memo;
    Opt<Config> first = load_mod_settings(nullptr, &memo);
    ASSERT_TRUE(first.has());
    ASSERT_TRUE(memo.filled);
    ASSERT_EQ(memo.folders.size(), 1u);
    EXPECT_EQ(std::string(memo.folders[0].settings->c_str()), slurp(settings_file()));
    config_set(memo.folders[0].config, "memo.served", "yes");
    c.between(*this);
    Opt<Config> second = load_mod_settings(nullptr, &memo);
    ASSERT_TRUE(second.has());
    EXPECT_EQ(config_get(*second, "memo.served").has(), c.served);
    EXPECT_EQ(std::string(config_get(*second, "mod.format")->data(), 3), c.format);
    EXPECT_FALSE(memo.filled) << "taken by the second load";
    EXPECT_TRUE(memo.folders.empty());
  }
}

TEST_F(SettingsFileTest, AFolderWhoseWriteFailedIsLoadedAgainAndWritten) {
  fs::create_directories(game_ / "mods");
  fake_host::set_write_mode(fake_host::WriteMode::Fail);
  SettingsLoadMemo memo;
  ASSERT_TRUE(load_mod_settings(nullptr, &memo).has());
  EXPECT_TRUE(memo.filled);
  EXPECT_TRUE(memo.folders.empty());
  EXPECT_FALSE(fs::exists(settings_file()));
  fake_host::set_write_mode(fake_host::WriteMode::Normal);
  ASSERT_TRUE(load_mod_settings(nullptr, &memo).has());
  EXPECT_EQ(slurp(settings_file()), FRESH_TEXT);
}

// The hand-written files again with the two loads as the mod makes them, the
// second served from the first: the same lines told, the same file, the same
// config as when both complete the file.
TEST_F(SettingsFileTest, HandWrittenFilesGiveTheSameStartWhenTheSecondLoadIsServed) {
  for (const hostile_settings::Case& c : hostile_settings::cases()) {
    fake_host::fresh_load();
    spill(settings_file(), c.file);
    Config framework;
    (void)load_mod_settings(&framework);
    Opt<Config> completed = load_mod_settings();
    fake_host::fresh_load();
    spill(settings_file(), c.file);
    fake_host::take_debug_lines();
    SettingsLoadMemo memo;
    ASSERT_TRUE(load_mod_settings(&framework, &memo).has()) << c.what;
    Opt<Config> served = load_mod_settings(nullptr, &memo);
    ASSERT_TRUE(served.has()) << c.what;
    EXPECT_EQ(fake_host::take_debug_lines(), told(c.log)) << c.what;
    EXPECT_EQ(slurp(settings_file()), c.after_start) << c.what;
    ASSERT_EQ(served->entries.size(), completed->entries.size()) << c.what;
    for (usize i = 0; i < served->entries.size(); ++i) {
      EXPECT_TRUE(served->entries[i].key == completed->entries[i].key) << c.what;
      EXPECT_TRUE(served->entries[i].value == completed->entries[i].value) << c.what;
    }
  }
}
