// File operations on the fake host: CreateFileW and friends map onto Linux
// files, the looked-up functions sit in a fake game image's import cells.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "tests/support/file_faults.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/sys/host.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string narrow(const WString& w) { return std::string(utf16_to_utf8(w.data(), w.size()).c_str()); }

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();  // a fresh host: module name and write mode back to normal
    ZELKOR_LINK.game_base = image_.address(0);
    fake_files::place(image_);
    std::string pattern = (fs::temp_directory_path() / "zk-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    fs::remove_all(dir_);
    fake_host::fresh_load();
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  // The built-in import cell of a function, in the fake image.
  void clear_cell(const char* function) { image_.place_import(function, nullptr); }

  fake_game::Image image_;
  std::string dir_;
};

// [SECTION] game_folder and mod_file_path

TEST_F(FilesTest, GameFolderCutsAtTheLastSeparator) {
  struct Case {
    std::u16string module;
    std::string folder;
  } cases[] = {
      {u"C:\\Games\\GTA6\\GTA6.exe", "C:\\Games\\GTA6\\"},
      {u"C:/Games/GTA6.exe", "C:/Games/"},
      {u"D:\\Mixed/slash\\x.exe", "D:\\Mixed/slash\\"},
      {u"GTA6.exe", ""},
      {u"", ""},
      {u"C:\\" + std::u16string(509, u'a') + u".exe", "C:\\"},  // 516 units: fits
  };
  for (const Case& c : cases) {
    fake_host::set_module_file_name(c.module);
    EXPECT_EQ(narrow(game_folder()), c.folder) << c.module.size() << " units";
  }
}

TEST_F(FilesTest, GameFolderOfA520UnitPathIsEmpty) {
  for (usize units : {519u, 520u, 521u, 700u}) {
    std::u16string module = u"C:\\" + std::u16string(units - 3, u'x');
    module[10] = u'\\';
    fake_host::set_module_file_name(module);
    WString folder = game_folder();
    if (units < 520) {
      EXPECT_EQ(folder.size(), 11u) << units;
    } else {
      EXPECT_TRUE(folder.empty()) << units;
      // The mod's files are then relative to the current folder.
      EXPECT_EQ(narrow(mod_file_path("demo", "store.txt")), "mods\\demo\\store.txt");
    }
  }
}

TEST_F(FilesTest, ModFilePathJoinsTheWideFolderAndTheUtf8Rest) {
  fake_host::set_module_file_name(u"C:\\Sp\u00e9l\\GTA6.exe");
  WString path = mod_file_path("zelkor-better-pictavo", "caf\xC3\xA9.toml");
  EXPECT_EQ(narrow(path), "C:\\Sp\xC3\xA9l\\mods\\zelkor-better-pictavo\\caf\xC3\xA9.toml");
  EXPECT_NE(path.back(), 0) << "no terminator inside the returned path";
}

// [SECTION] path_exists, create_folder, delete_file

TEST_F(FilesTest, PathExistsForFilesAndFolders) {
  spill(at("a.txt"), "x");
  EXPECT_TRUE(path_exists(Str(dir_.c_str())));
  EXPECT_TRUE(path_exists(Str(at("a.txt").c_str())));
  EXPECT_FALSE(path_exists(Str(at("missing").c_str())));
  WString wide = to_wide_z(Str(at("a.txt").c_str()));
  wide.pop();  // the wide overloads take a path without its terminator
  EXPECT_TRUE(path_exists(wide));
}

TEST_F(FilesTest, AFunctionMissingFromTheImportCellsIsLookedUpOnce) {
  clear_cell("GetFileAttributesW");
  EXPECT_FALSE(path_exists(Str(dir_.c_str())));
  fake_files::place(image_);  // resets the slots: found now
  EXPECT_TRUE(path_exists(Str(dir_.c_str())));

  fake_host::fresh_load();
  clear_cell("GetFileAttributesW");
  EXPECT_FALSE(path_exists(Str(dir_.c_str())));
  // The cell is filled again, but the failed lookup is remembered.
  image_.place_import("GetFileAttributesW", fake_files::function("GetFileAttributesW"));
  EXPECT_FALSE(path_exists(Str(dir_.c_str())));
}

TEST_F(FilesTest, AnUnreadyLinkFailsTheCallWithoutSpendingTheLookup) {
  ZELKOR_LINK.host_ready = 0;
  EXPECT_FALSE(path_exists(Str(dir_.c_str())));
  EXPECT_FALSE(create_folder(Str(at("new").c_str())));
  ZELKOR_LINK.host_ready = 1;
  EXPECT_TRUE(path_exists(Str(dir_.c_str())));
  EXPECT_TRUE(create_folder(Str(at("new").c_str())));

  fake_host::fresh_load();
  ZELKOR_LINK.magic[0] = 'X';
  EXPECT_FALSE(path_exists(Str(dir_.c_str())));
  ZELKOR_LINK.magic[0] = 'Z';
  EXPECT_TRUE(path_exists(Str(dir_.c_str())));
}

TEST_F(FilesTest, CreateFolderIsOneLevel) {
  EXPECT_TRUE(create_folder(Str(at("one").c_str())));
  EXPECT_TRUE(fs::is_directory(at("one")));
  unsigned created = fake_files::calls().create_directory;
  EXPECT_TRUE(create_folder(Str(at("one").c_str())));  // exists: no second call
  EXPECT_EQ(fake_files::calls().create_directory, created);
  EXPECT_FALSE(create_folder(Str(at("two/three").c_str())));
  EXPECT_FALSE(fs::exists(at("two")));
}

TEST_F(FilesTest, CreateFolderWithoutCreateDirectoryFails) {
  clear_cell("CreateDirectoryW");
  EXPECT_FALSE(create_folder(Str(at("one").c_str())));
  EXPECT_TRUE(create_folder(Str(dir_.c_str()))) << "an existing folder still counts";
}

TEST_F(FilesTest, DeleteFileRemovesAndIgnoresMissing) {
  spill(at("gone.txt"), "x");
  delete_file(Str(at("gone.txt").c_str()));
  EXPECT_FALSE(fs::exists(at("gone.txt")));
  delete_file(Str(at("gone.txt").c_str()));
  clear_cell("DeleteFileW");
  fake_host::fresh_load();
  spill(at("kept.txt"), "x");
  delete_file(Str(at("kept.txt").c_str()));
  EXPECT_TRUE(fs::exists(at("kept.txt")));
}

// [SECTION] read_file

TEST_F(FilesTest, ReadFileStopsAtTheLimit) {
  struct Case {
    usize size;
    usize limit;
  } cases[] = {{0, 65536},    {1, 65536},   {1023, 65536}, {1024, 65536}, {1025, 65536},
               {70000, 65536}, {65536, 65536}, {5000, 1000}, {5000, 0},      {3000, 1500}};
  for (const Case& c : cases) {
    std::string bytes;
    for (usize i = 0; i < c.size; ++i) bytes.push_back(char((i * 7 + i / 251) & 0xFF));
    spill(at("r.bin"), bytes);
    Result<String> got = read_file(Str(at("r.bin").c_str()), c.limit);
    ASSERT_TRUE(got.has()) << c.size;
    usize want = c.size < c.limit ? c.size : c.limit;
    ASSERT_EQ(got->size(), want) << c.size << " / " << c.limit;
    EXPECT_EQ(std::string(got->data(), got->size()), bytes.substr(0, want));
  }
}

TEST_F(FilesTest, ReadFileOfAMissingFileIsAbsent) {
  EXPECT_FALSE(read_file(Str(at("missing").c_str()), 100).has());
  spill(at("empty"), "");
  Result<String> empty = read_file(Str(at("empty").c_str()), 100);
  ASSERT_TRUE(empty.has());
  EXPECT_TRUE(empty->empty());
}

// [SECTION] write_file_atomic

TEST_F(FilesTest, WriteAtomicCreatesAndReplacesThroughTheTemporaryFile) {
  std::string target = at("feed.json");
  EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str("first")));
  EXPECT_EQ(slurp(target), "first");
  spill(target + ".tmp", "stale leftover of a crash");
  std::string binary("a\0b\xFF\r\n", 6);
  EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str(binary.data(), binary.size())));
  EXPECT_EQ(slurp(target), binary);
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  EXPECT_GE(fake_files::calls().move, 2u);
}

TEST_F(FilesTest, WriteAtomicOfNothingLeavesAnEmptyFile) {
  spill(at("e"), "old");
  EXPECT_TRUE(write_file_atomic(Str(at("e").c_str()), Str("")));
  EXPECT_EQ(slurp(at("e")), "");
}

TEST_F(FilesTest, WriteAtomicIntoAMissingFolderFails) {
  std::string target = at("no/such/file.txt");
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("x")));
  EXPECT_FALSE(fs::exists(at("no")));
}

// When the temporary file was created but took fewer bytes than asked (or
// none), writing in place would first truncate the old file and then fail
// the same way: the old file must survive.
TEST_F(FilesTest, AFailedTemporaryWriteKeepsTheOldFile) {
  for (fake_host::WriteMode mode : {fake_host::WriteMode::Fail, fake_host::WriteMode::Short}) {
    std::string target = at("settings.toml");
    spill(target, "old contents");
    fake_host::set_write_mode(mode);
    EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new contents")));
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    EXPECT_EQ(slurp(target), "old contents");
    EXPECT_FALSE(fs::exists(target + ".tmp"));
  }
}

TEST_F(FilesTest, AFailedMoveFallsBackToWritingInPlace) {
  std::string target = at("store.txt");
  spill(target, "old");
  fake_files::set_move_fails(true);
  EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str("new")));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST_F(FilesTest, AMissingMoveFunctionFallsBackToWritingInPlace) {
  clear_cell("MoveFileExW");
  std::string target = at("store.txt");
  spill(target, "old");
  EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str("new")));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST_F(FilesTest, ATemporaryFileThatCannotBeCreatedFallsBackToWritingInPlace) {
  std::string target = at("gallery.html");
  spill(target, "old");
  fs::create_directory(target + ".tmp");  // CreateFileW refuses a folder
  EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str("<html>")));
  EXPECT_EQ(slurp(target), "<html>");
  EXPECT_EQ(fake_files::calls().move, 0u);
}

TEST_F(FilesTest, AFailedMoveAndAFailedInPlaceWriteReportFailure) {
  // A target that is a folder: the move fails, the in-place open fails too.
  std::string target = at("folder");
  fs::create_directory(target);
  fake_files::set_move_fails(true);
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("x")));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

// Where read-only is only a mode bit (as under Wine, or for root here), a
// rename replaces the file anyway; the write must still leave it alone.
TEST_F(FilesTest, AReadOnlyTargetIsLeftUnchanged) {
  std::string target = at("readonly.toml");
  spill(target, "old contents");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new")));
  EXPECT_EQ(slurp(target), "old contents");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  // Writable again: replaced as usual.
  EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str("new")));
  EXPECT_EQ(slurp(target), "new");
}

// A write, flush or close of the temporary file that fails is a failed
// write: the temporary file goes, the old file stays, the answer is false.
TEST_F(FilesTest, AFailedFlushOrCloseOfTheTemporaryFileKeepsTheOldFile) {
  using file_faults::Function;
  for (Function function : {Function::Write, Function::Flush, Function::Close}) {
    SCOPED_TRACE(file_faults::name(function));
    std::string target = at("feed.json");
    spill(target, "old contents");
    file_faults::arm({{function, 1, file_faults::Kind::Fail}});
    EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new contents")));
    file_faults::disarm();
    EXPECT_EQ(slurp(target), "old contents");
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_EQ(fake_files::calls().move, 0u);
  }
}

// Writing in place truncates first: when the write then fails or comes up
// short, the old bytes are written back (a folder at "{target}.tmp" makes
// the temporary file impossible, so the write goes in place at once).
TEST_F(FilesTest, AFailedInPlaceWritePutsTheOldBytesBack) {
  using file_faults::Function;
  using file_faults::Kind;
  struct Case {
    const char* what;
    file_faults::Plan plan;
    const char* before;  // nullptr: no file
  } cases[] = {
      {"short write", {{Function::Write, 1, Kind::Short}}, "old contents"},
      {"failed write", {{Function::Write, 1, Kind::Fail}}, "old contents"},
      {"failed flush", {{Function::Flush, 1, Kind::Fail}}, "old contents"},
      {"failed close", {{Function::Close, 2, Kind::Fail}}, "old contents"},  // 1 is the read's
      {"short write of a new file", {{Function::Write, 1, Kind::Short}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = at("settings.toml");
    fs::remove(target);
    if (c.before) spill(target, c.before);
    fs::create_directory(target + ".tmp");
    file_faults::arm(c.plan);
    EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new and longer contents")));
    file_faults::disarm();
    if (c.before) {
      EXPECT_EQ(slurp(target), c.before);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    fs::remove(target + ".tmp");
  }
}

TEST_F(FilesTest, AnUnreadableOldFileIsNotWrittenInPlace) {
  std::string target = at("store.txt");
  spill(target, "old");
  fs::create_directory(target + ".tmp");
  // CreateFileW #1 is the temporary file's (a folder: refused), #2 the read.
  file_faults::arm({{file_faults::Function::Create, 2, file_faults::Kind::Fail}});
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new")));
  file_faults::disarm();
  EXPECT_EQ(slurp(target), "old");
}

// Every plan of one or two failing calls, over every call the write makes
// (the calls of the fallback paths are found by running the single faults
// first): the target holds its old bytes or the new ones, never anything
// else, and the answer is true exactly when it holds the new ones.
TEST_F(FilesTest, UnderEveryPlanOfOneOrTwoFaultsTheTargetIsOldOrNew) {
  using file_faults::Function;
  using file_faults::Kind;
  const std::string old_bytes = "the player's old settings, 41 bytes long";
  const std::string new_bytes = "new";
  struct Setup {
    const char* what;
    bool target_there;
    bool folder_at_temporary;  // the temporary file cannot be created
    bool move_fails;           // as while another program holds the target
  } setups[] = {
      {"replacing a file", true, false, false},
      {"a new file", false, false, false},
      {"a folder at the temporary path", true, true, false},
      {"a new file, folder at the temporary path", false, true, false},
      {"the move refused", true, false, true},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.what);
    std::string target = at("t/feed.json");
    auto run = [&](const file_faults::Plan& plan) {
      fs::remove_all(at("t"));
      fs::create_directory(at("t"));
      if (setup.target_there) spill(target, old_bytes);
      if (setup.folder_at_temporary) fs::create_directory(target + ".tmp");
      fake_files::set_move_fails(setup.move_fails);
      file_faults::arm(plan);
      bool answer = write_file_atomic(Str(target.c_str()), Str(new_bytes.c_str())).is_ok();
      std::vector<file_faults::Call> calls = file_faults::calls();
      file_faults::disarm();
      fake_files::set_move_fails(false);
      bool there = fs::exists(target);
      std::string now = there ? slurp(target) : "";
      bool holds_new = there && now == new_bytes;
      bool holds_old = setup.target_there ? there && now == old_bytes : !there;
      EXPECT_TRUE(holds_new || holds_old)
          << file_faults::describe(plan) << ": the target holds \"" << now << "\"";
      EXPECT_EQ(answer, holds_new) << file_faults::describe(plan);
      return calls;
    };
    auto faults_for = [](const file_faults::Call& call) {
      std::vector<file_faults::Fault> out{{call.function, call.number, Kind::Fail}};
      if (call.function == Function::Write) out.push_back({call.function, call.number, Kind::Short});
      return out;
    };
    unsigned plans = 0;
    std::vector<file_faults::Call> plain = run({});
    for (usize first = 0; first < plain.size(); ++first) {
      for (const file_faults::Fault& a : faults_for(plain[first])) {
        std::vector<file_faults::Call> after_a = run({a});
        ++plans;
        for (usize second = first + 1; second < after_a.size(); ++second) {
          for (const file_faults::Fault& b : faults_for(after_a[second])) {
            run({a, b});
            ++plans;
          }
        }
      }
    }
    EXPECT_GT(plans, plain.size()) << "the fallback paths were reached";
  }
}

// [SECTION] What a failure says

std::string what_of(const Error& e) { return std::string(e.what().data(), e.what().size()); }

// Each failure is an io Error naming what failed, with the Windows error
// code GetLastError gives right after the failing call (here the fake
// kernel32's answer), and without one when GetLastError cannot be had.
TEST_F(FilesTest, AFailureCarriesWhatFailedAndTheWindowsCode) {
  spill(at("readonly.toml"), "old");
  fs::permissions(at("readonly.toml"), fs::perms::owner_read);
  for (bool with_last_error : {true, false}) {
    SCOPED_TRACE(with_last_error);
    std::unique_ptr<fake_modules::WindowsProcess> windows;
    if (with_last_error) {
      windows = std::make_unique<fake_modules::WindowsProcess>();
      fake_modules::windows_state().last_error = 3;
    }
    fake_files::place(image_);
    std::string code = with_last_error ? " (Windows error 3)" : "";

    Result<String> missing = read_file(Str(at("missing").c_str()), 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
    EXPECT_EQ(what_of(missing.error()), "cannot open the file" + code);

    Status no_folder = write_file_atomic(Str(at("no/such/file.txt").c_str()), Str("x"));
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(what_of(no_folder.error()), "cannot create the file" + code);

    Status read_only = write_file_atomic(Str(at("readonly.toml").c_str()), Str("new"));
    ASSERT_FALSE(read_only);
    EXPECT_EQ(what_of(read_only.error()), "the file is read-only");

    Status folder = create_folder(Str(at("two/three").c_str()));
    ASSERT_FALSE(folder);
    EXPECT_EQ(what_of(folder.error()), "cannot create the folder" + code);
    EXPECT_TRUE(create_folder(Str(at("one").c_str())));
  }
  fs::permissions(at("readonly.toml"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(FilesTest, WithoutTheLinkEveryOperationIsNotReady) {
  start_fresh_load_for_tests();  // a new mapping that no entry point has reached yet
  EXPECT_EQ(read_file(Str(at("x").c_str()), 10).error().kind(), ErrorKind::NotReady);
  EXPECT_EQ(write_file_atomic(Str(at("x").c_str()), Str("x")).error().kind(), ErrorKind::NotReady);
  EXPECT_EQ(create_folder(Str(at("x").c_str())).error().kind(), ErrorKind::NotReady);
  EXPECT_FALSE(fs::exists(at("x")));
}

TEST_F(FilesTest, WideOverloadsTakePathsWithoutTerminator) {
  fake_host::set_module_file_name(u"");
  WString path = to_wide_z(Str(at("wide.txt").c_str()));
  path.pop();
  EXPECT_TRUE(write_file_atomic(path, Str("wide")));
  Result<String> back = read_file(path, 100);
  ASSERT_TRUE(back.has());
  EXPECT_EQ(*back, "wide");
  delete_file(path);
  EXPECT_FALSE(path_exists(path));
}

// [SECTION] env_var

TEST_F(FilesTest, EnvVarThroughTheWindowsTable) {
  fake_modules::WindowsProcess windows;
  fake_modules::WindowsState& state = fake_modules::windows_state();
  state.environment_name = u"ZELKOR_GAME_DIR";
  state.environment_set = true;
  struct Case {
    std::u16string value;
    bool present;
    std::string utf8;
  } cases[] = {
      {u"D:\\Game", true, "D:\\Game"},
      {u"", false, ""},                                   // set but empty
      {std::u16string(255, u'v'), true, std::string(255, 'v')},
      {std::u16string(256, u'v'), false, ""},             // too long
      {u"caf\u00e9", true, "caf\xC3\xA9"},
      {std::u16string(u"a") + char16_t(0xD800) + u"b", true, "a\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) {
    state.environment_value = c.value;
    Opt<String> got = env_var("ZELKOR_GAME_DIR");
    ASSERT_EQ(got.has(), c.present) << c.value.size();
    if (c.present) EXPECT_EQ(std::string(got->c_str()), c.utf8);
  }
  EXPECT_FALSE(env_var("OTHER").has());
}

TEST_F(FilesTest, EnvVarWithoutTheWindowsTableIsAbsent) {
  fake_host::fresh_load();
  module_seams() = default_module_seams();
  EXPECT_FALSE(env_var("PATH").has());
  fake_host::fresh_load();
}

}  // namespace
