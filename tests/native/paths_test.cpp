// The mod's path utilities and the choice of the game folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/screenshot/paths.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/engine/files.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

// The length is passed along, so a zero byte inside the text would survive and the comparison sees
// the whole String, not just the part before a terminator.
std::string s(const String& text) { return std::string(text.data(), text.size()); }

// [SECTION] Pure text

TEST(Paths, NormalizePath) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:/", "C:\\"},
      {"\"D:\\Games\\GTA\\\"", "D:\\Games\\GTA"},
      {"  C:\\Games\\  ", "C:\\Games"},
      {"C:\\Games\\\\\\", "C:\\Games"},
      {"C:\\", "C:\\"},
      {"C:\\\\", "C:\\"},  // longer than three bytes only while a backslash ends it
      {"\\\\", "\\\\"},
      {"\\\\\\\\", "\\\\\\"},
      {"\"\"\"x\"\"", "x"},
      {"\t\"a/b/c/\"\n", "a\\b\\c"},
      {"", ""},
      {"   ", ""},
      {"\"", ""},
      {"a \"quoted\" name", "a \"quoted\" name"},  // only quotes at the ends go
      {"\\\\server/share/", "\\\\server\\share"},
  };
  // The brackets in the failure message keep blank and empty inputs visible.
  for (const Case& c : cases) EXPECT_EQ(s(normalize_path(c.in)), c.out) << "[" << c.in << "]";
}

TEST(Paths, JoinPath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* out;
  } cases[] = {
      {"C:\\Games", "\\mods", "C:\\Games\\mods"},
      {"", "mods", "mods"},
      {"C:\\", "mods", "C:\\mods"},
      {"C:\\Games\\", "mods", "C:\\Games\\mods"},
      {"C:\\Games", "/\\/mods\\x.dll", "C:\\Games\\mods\\x.dll"},
      {"C:/Games/", "mods", "C:/Games/\\mods"},  // only a backslash counts as the end
      {"C:\\Games", "", "C:\\Games\\"},
      {"", "\\\\lead", "lead"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s(join_path(c.folder, c.name)), c.out) << c.folder << " + " << c.name;
}

// [SECTION] On the file system

class PathsFs : public testing::Test {
 protected:
  // The host comes first, then the link is pointed at the image, and the file functions are placed
  // in that image last. The temporary folder is made new for each test, so no test sees another's
  // files.
  void SetUp() override {
    fake_host::install();
    ZELKOR_LINK.game_base = image_.address(0);
    fake_files::place(image_);
    // mkdtemp writes the unique name over the six X characters in the buffer it is given, so the
    // pattern has to be a writable string and is read back afterwards.
    std::string pattern = (fs::temp_directory_path() / "zk-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(root_);
    fake_host::fresh_load();
  }
  // Native paths are Linux paths; the fake host maps \ back to /.
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }
  // A leading slash is turned as well, so /tmp/x becomes \tmp\x and remains a rooted path.
  std::string windows_style(const std::string& path) const {
    std::string out = path;
    for (char& c : out)
      if (c == '/') c = '\\';
    return out;
  }
  // Each byte is widened to one UTF-16 unit, which is right for ASCII paths only.
  void exe_in(const std::string& folder) {
    std::string module = windows_style(folder) + "\\GTA6.exe";
    fake_host::set_module_file_name(std::u16string(module.begin(), module.end()));
  }

  // The link's game base points into this image, so it has to live as long as the test does.
  fake_game::Image image_;
  // Kept without a trailing slash, because at() adds one.
  std::string root_;
};

TEST_F(PathsFs, CreateFoldersMakesEveryMissingLevel) {
  fs::create_directories(at("Pictures"));
  // The counter keeps running across calls, so the test compares differences and not totals.
  unsigned before = fake_files::calls().create_directory;
  // Pictures exists already, so Shots and Shots\2024 are the two levels to make. The backslash at
  // the end must not count as a third, empty level.
  std::string target = windows_style(at("Pictures/Shots/2024")) + "\\";
  EXPECT_TRUE(create_folders(Str(target.c_str())));
  EXPECT_TRUE(fs::is_directory(at("Pictures/Shots/2024")));
  EXPECT_EQ(fake_files::calls().create_directory - before, 2u) << "only the missing levels";
  before = fake_files::calls().create_directory;
  EXPECT_TRUE(create_folders(Str(target.c_str())));
  EXPECT_EQ(fake_files::calls().create_directory, before) << "an existing path is left alone";
}

TEST_F(PathsFs, CreateFoldersFailsWhereALevelCannotBeMade) {
  // A plain file stands where the chain needs a folder, so neither below nor deeper can be made.
  std::ofstream(at("file")) << "x";
  EXPECT_FALSE(create_folders(Str(at("file/below/deeper").c_str())));
  // A path that is empty, or is just blanks and quotes, names no folder and has to report failure,
  // not success for having nothing to do.
  EXPECT_FALSE(create_folders(""));
  EXPECT_FALSE(create_folders("  \"\"  "));
}

TEST_F(PathsFs, CreateFoldersKeepsARootedPathRooted) {
  // Built from "tmp" instead of "\tmp", the chain would land in the current folder.
  std::string target = at("rooted/a");
  // Guards the premise of the test: without a leading slash the target would not be rooted and the
  // check below would prove nothing.
  ASSERT_EQ(target[0], '/');
  EXPECT_TRUE(create_folders(Str(windows_style(target).c_str())));
  EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(PathsFs, ReadTextFileWantsUtf8WithinTheSettingsLimit) {
  // C3 A9 is a valid two-byte UTF-8 sequence, while the FF byte in the next file can occur nowhere
  // in UTF-8.
  std::ofstream(at("ok.toml"), std::ios::binary) << "k = \"caf\xC3\xA9\"\n";
  std::ofstream(at("bad.toml"), std::ios::binary) << "k = \"\xFF\"\n";
  Opt<String> ok = read_text_file(Str(at("ok.toml").c_str()));
  ASSERT_TRUE(ok.has());
  EXPECT_EQ(s(*ok), "k = \"caf\xC3\xA9\"\n");
  EXPECT_FALSE(read_text_file(Str(at("bad.toml").c_str())).has());
  EXPECT_FALSE(read_text_file(Str(at("missing.toml").c_str())).has());
  // 70000 bytes go past the limit of 65536. The text is cut there and still returned, and as it is
  // all ASCII the cut cannot split a character.
  std::ofstream(at("big.toml"), std::ios::binary) << std::string(70000, 'a');
  Opt<String> big = read_text_file(Str(at("big.toml").c_str()));
  ASSERT_TRUE(big.has());
  EXPECT_EQ(big->size(), 65536u);
}

TEST_F(PathsFs, ExecutableFolderReplacesLoneSurrogates) {
  // DC00 is a low surrogate with no high one before it, so it has no UTF-8 form and comes out as a
  // single question mark. The folder keeps its trailing backslash.
  fake_host::set_module_file_name(std::u16string(u"C:\\A") + char16_t(0xDC00) + u"\\GTA6.exe");
  EXPECT_EQ(s(executable_folder()), "C:\\A?\\");
  // A module name with no separator has no folder part, so the result is empty.
  fake_host::set_module_file_name(u"GTA6.exe");
  EXPECT_EQ(s(executable_folder()), "");
}

TEST_F(PathsFs, GameFolderCandidatesPreferTheParentHoldingThisMod) {
  fs::create_directories(at("game/bin"));
  exe_in(at("game/bin"));
  std::string exe = windows_style(at("game/bin")) + "\\";
  // There is no mods folder beside bin yet, so the executable's own folder is the one candidate,
  // still with its trailing backslash.
  Vec<String> without = game_folder_candidates();
  ASSERT_EQ(without.size(), 1u);
  EXPECT_EQ(s(without[0]), exe);

  fs::create_directories(at("game/mods"));
  // With this library in game\mods, the parent of bin moves to the front, and the executable's
  // folder stays behind it as the second choice.
  std::ofstream(at("game/mods/zelkor_better_pictavo.dll")) << "MZ";
  Vec<String> with = game_folder_candidates();
  ASSERT_EQ(with.size(), 2u);
  EXPECT_EQ(s(with[0]), windows_style(at("game")));
  EXPECT_EQ(s(with[1]), exe);

  fake_host::set_module_file_name(u"");
  EXPECT_TRUE(game_folder_candidates().empty());
}

TEST(Paths, GameDirCandidatesClean) {
  struct Case {
    const char* env;  // null: not set
    const char* exe;
    std::vector<std::string> out;
  } cases[] = {
      {"D:\\Game\\.zelkor-rt-3", "C:\\Exe\\", {"D:\\Game", "C:\\Exe"}},
      {"D:\\Game\\.ZELKOR-RT-3\\.zelkor-rt-4\\", "C:\\Exe\\", {"D:\\Game", "C:\\Exe"}},
      {"D:\\.zelkor-rt-1", "C:\\Exe\\", {"D:\\", "C:\\Exe"}},
      {".zelkor-rt-1", "C:\\Exe\\", {"C:\\Exe"}},            // nothing but the copy folder
      {"\\.zelkor-rt-1", "C:\\Exe\\", {"C:\\Exe"}},
      {"  \"C:/Exe/\" ", "C:\\Exe\\", {"C:\\Exe"}},          // a repeat once normalised
      {nullptr, "C:\\Exe\\.zelkor-rt-7\\", {"C:\\Exe"}},
      {nullptr, "", {}},
      {"", "", {}},
      {"D:\\Game\\.zelkor-rtx", "C:\\Exe\\", {"D:\\Game\\.zelkor-rtx", "C:\\Exe"}},
  };
  fake_host::install();
  for (const Case& c : cases) {
    // Keeps an unset variable apart from one that is set but empty; the table expects no candidate
    // from either.
    Opt<String> env = c.env ? Opt<String>(String(c.env)) : Opt<String>();
    Vec<String> got = game_dir_candidates(env, c.exe);
    std::vector<std::string> have;
    for (const String& g : got) have.push_back(s(g));
    EXPECT_EQ(have, c.out) << (c.env ? c.env : "(unset)") << " | " << c.exe;
  }
}

TEST_F(PathsFs, ChooseGameFolderPrefersModsThenExistingThenFirst) {
  fs::create_directories(at("exe"));
  fs::create_directories(at("env"));
  std::string env = windows_style(at("env"));
  // The executable's folder is passed with its trailing backslash, as executable_folder() returns
  // it, but the chosen folder is expected without one.
  std::string exe = windows_style(at("exe")) + "\\";
  std::string exe_clean = windows_style(at("exe"));
  std::string missing = windows_style(at("missing"));

  // Both exist, neither has mods: the first.
  EXPECT_EQ(s(*choose_game_folder_from(String(env.c_str()), exe.c_str())), env);
  // The second has mods.
  fs::create_directories(at("exe/mods"));
  // A mods folder outweighs the order of the candidates, so the second one wins although the first
  // exists.
  EXPECT_EQ(s(*choose_game_folder_from(String(env.c_str()), exe.c_str())), exe_clean);
  // A missing first candidate loses to one that exists.
  fs::remove_all(at("exe/mods"));
  EXPECT_EQ(s(*choose_game_folder_from(String(missing.c_str()), exe.c_str())), exe_clean);
  // Nothing exists: the first candidate.
  std::string missing_exe = windows_style(at("gone")) + "\\";
  // With nothing on disk the order decides again, so the caller still gets a folder to name.
  EXPECT_EQ(s(*choose_game_folder_from(String(missing.c_str()), missing_exe.c_str())), missing);
  // No candidates at all.
  EXPECT_FALSE(choose_game_folder_from(Opt<String>(), "").has());
}

TEST_F(PathsFs, ChooseGameFolderReadsTheEnvironment) {
  fake_modules::WindowsProcess windows;
  fake_modules::WindowsState& state = fake_modules::windows_state();
  fs::create_directories(at("Game/mods"));
  fs::create_directories(at("exe"));
  exe_in(at("exe"));
  // The variable names a copy folder inside Game that is never created. The answer can be Game
  // only if that ending is dropped before the folders are looked at.
  std::string copy = windows_style(at("Game")) + "\\.zelkor-rt-3";
  state.environment_name = u"ZELKOR_GAME_DIR";
  state.environment_value = std::u16string(copy.begin(), copy.end());
  state.environment_set = true;
  Opt<String> chosen = choose_game_folder();
  ASSERT_TRUE(chosen.has());
  EXPECT_EQ(s(*chosen), windows_style(at("Game")));

  // Game\mods is still on disk, but no candidate leads to it any more, so the executable's folder
  // is chosen.
  state.environment_set = false;
  chosen = choose_game_folder();
  ASSERT_TRUE(chosen.has());
  EXPECT_EQ(s(*chosen), windows_style(at("exe")));
}

}  // namespace
