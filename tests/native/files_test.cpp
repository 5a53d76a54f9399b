// File operations on the fake host: CreateFileW and friends map onto Linux
// files, the looked-up functions sit in a fake game image's import cells.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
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

// Where nothing can be created under "{target}.tmp" (here a folder stands
// there), the bytes go to the next temporary name beside the target and are
// moved over it; only when every name is blocked is the file written in place.
TEST_F(FilesTest, ABlockedTemporaryPathUsesAnotherNameBesideTheTarget) {
  struct Case {
    std::vector<const char*> blocked;  // folders at these temporary names
    unsigned moves;
  } cases[] = {
      {{".tmp"}, 1},
      {{".tmp", ".1.tmp"}, 1},
      {{".tmp", ".1.tmp", ".2.tmp"}, 0},  // in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked.size());
    std::string target = at("gallery.html");
    spill(target, "old");
    for (const char* name : c.blocked) fs::create_directory(target + name);
    fake_files::place(image_);  // counts from here
    EXPECT_TRUE(write_file_atomic(Str(target.c_str()), Str("<html>")));
    EXPECT_EQ(slurp(target), "<html>");
    EXPECT_EQ(fake_files::calls().move, c.moves);
    for (const char* name : {".tmp", ".1.tmp", ".2.tmp"}) {
      bool blocked = false;
      for (const char* b : c.blocked) blocked = blocked || std::string(b) == name;
      EXPECT_EQ(fs::is_directory(target + name), blocked) << name;
      EXPECT_EQ(fs::exists(target + name), blocked) << name << ": no file left behind";
      fs::remove(target + name);
    }
  }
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
// short, the old bytes are written back (folders at the three temporary
// names make a temporary file impossible, so the write goes in place at once).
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
    for (const char* name : {".tmp", ".1.tmp", ".2.tmp"}) fs::create_directory(target + name);
    file_faults::arm(c.plan);
    EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new and longer contents")));
    file_faults::disarm();
    if (c.before) {
      EXPECT_EQ(slurp(target), c.before);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    for (const char* name : {".tmp", ".1.tmp", ".2.tmp"}) fs::remove(target + name);
  }
}

TEST_F(FilesTest, AnUnreadableOldFileIsNotWrittenInPlace) {
  std::string target = at("store.txt");
  spill(target, "old");
  for (const char* name : {".tmp", ".1.tmp", ".2.tmp"}) fs::create_directory(target + name);
  // CreateFileW #1 to #3 are the temporary names' (folders: refused), #4 the read.
  file_faults::arm({{file_faults::Function::Create, 4, file_faults::Kind::Fail}});
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("new")));
  std::vector<file_faults::Call> calls = file_faults::calls();
  file_faults::disarm();
  EXPECT_EQ(slurp(target), "old");
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[3].function, file_faults::Function::Create);
  EXPECT_EQ(calls[3].path, target) << "the fault hit the read";
}

// The files written through the temporary file, in the tests below: a
// header line and one more line, both ended, as a reader would check them
// whole (half of one, as a short write leaves it, is not).
const std::string FILE_HEADER = "# a file of ours\n";
bool whole_file(Str bytes) {
  std::string b(bytes.data(), bytes.size());
  return b.rfind(FILE_HEADER, 0) == 0 && b.size() > FILE_HEADER.size() && b.back() == '\n' &&
         std::count(b.begin(), b.end(), '\n') == 2;
}

// Every plan of one, two or three failing calls, over every call the write
// makes (the calls of the fallback paths are found by running the shorter
// plans first), from each starting state, with the move working or refused
// (as while another program holds the target): the target holds its old
// bytes or the new ones, or a temporary file beside it holds the new ones
// whole; the answer is true exactly when the target holds the new ones (but
// for an in-place write that could not be confirmed, see below); and
// the next load reads the old or the new bytes - the new ones whenever the
// target holds neither - and nothing else.
TEST_F(FilesTest, UnderEveryPlanOfUpToThreeFaultsNeitherCopyIsLost) {
  using file_faults::Function;
  using file_faults::Kind;
  const std::string old_bytes = FILE_HEADER + "the player's old settings, 58 bytes long\n";
  const std::string new_bytes = FILE_HEADER + "new\n";
  const std::string stale_bytes = FILE_HEADER + "a leftover of an earlier crash\n";
  const char* const TEMPORARY[] = {".tmp", ".1.tmp", ".2.tmp"};
  enum class Before { Absent, Whole, Empty, LeftoverTemporary, FolderAtTemporary, AbsentFolderAtTemporary };
  struct Setup {
    const char* what;
    Before before;
  } setups[] = {
      {"no target", Before::Absent},
      {"a whole target", Before::Whole},
      {"an empty target", Before::Empty},
      {"a leftover .tmp file", Before::LeftoverTemporary},
      {"a folder at .tmp", Before::FolderAtTemporary},
      {"no target, a folder at .tmp", Before::AbsentFolderAtTemporary},
  };
  // Thousands of runs, each flushing its files: in memory where Linux offers
  // it, so that they do not wait on a disk.
  std::string root = dir_;
  std::string memory = "/dev/shm/zk-faults-XXXXXX";
  if (fs::is_directory("/dev/shm") && mkdtemp(memory.data())) root = memory;
  auto in_root = [&](const std::string& name) { return root + "/" + name; };
  const std::string target = in_root("t/feed.json");
  for (const Setup& setup : setups) {
    for (bool move_refused : {false, true}) {
      SCOPED_TRACE(std::string(setup.what) + (move_refused ? ", the move refused" : ""));
      bool had_target = setup.before != Before::Absent && setup.before != Before::AbsentFolderAtTemporary;
      std::string old_text = setup.before == Before::Empty ? "" : old_bytes;
      auto run = [&](const file_faults::Plan& plan) {
        fs::remove_all(in_root("t"));
        fs::create_directory(in_root("t"));
        if (had_target) spill(target, old_text);
        if (setup.before == Before::LeftoverTemporary) spill(target + ".tmp", stale_bytes);
        if (setup.before == Before::FolderAtTemporary || setup.before == Before::AbsentFolderAtTemporary)
          fs::create_directory(target + ".tmp");
        fake_files::set_move_fails(move_refused);
        file_faults::arm(plan);
        bool answer = write_file_atomic(Str(target.c_str()), Str(new_bytes.c_str())).is_ok();
        std::vector<file_faults::Call> calls = file_faults::calls();
        file_faults::disarm();
        fake_files::set_move_fails(false);
        std::string what = file_faults::describe(plan);

        bool there = fs::is_regular_file(target);
        std::string now = there ? slurp(target) : "";
        bool holds_new = there && now == new_bytes;
        bool holds_old = had_target ? there && now == old_text : !there;
        bool kept_new = false;
        for (const char* name : TEMPORARY)
          kept_new = kept_new || (fs::is_regular_file(target + name) && slurp(target + name) == new_bytes);
        EXPECT_TRUE(holds_new || holds_old || kept_new)
            << what << ": the target holds \"" << now << "\" and no temporary file the new bytes";
        if (answer) {
          EXPECT_TRUE(holds_new) << what;
        } else if (holds_new) {
          // An in-place write whose flush or close failed is not taken as
          // done, and nor are two put-backs that failed after it: the bytes
          // may be there, but the new ones are kept whole beside them too.
          EXPECT_EQ(plan.size(), 3u) << what << ": reported as failed";
          EXPECT_TRUE(kept_new) << what;
        }

        // The next load, as the store's: the target when it is whole, else
        // a whole temporary file, moved over it.
        fake_host::take_debug_lines();
        std::string loaded = "(nothing)";
        Result<String> read = read_file(Str(target.c_str()), 4096);
        if (read && whole_file(*read)) {
          loaded = std::string(read->data(), read->size());
        } else if (Opt<String> kept = restore_from_temporary(Str(target.c_str()), 4096, whole_file, true)) {
          loaded = std::string(kept->data(), kept->size());
          EXPECT_EQ(slurp(target), loaded) << what << ": moved over the target";
          std::vector<std::string> log = fake_host::take_debug_lines();
          EXPECT_EQ(log.size(), 1u) << what;
          if (!log.empty())
            EXPECT_EQ(log[0].rfind("zelkor: files: feed.json was empty or unreadable; restored from feed.json", 0), 0u)
                << log[0];
        } else if (read) {
          loaded = std::string(read->data(), read->size());
        }
        if (!holds_new && !holds_old) EXPECT_EQ(loaded, new_bytes) << what;
        bool old_loaded = had_target ? loaded == old_text : loaded == "(nothing)";
        EXPECT_TRUE(loaded == new_bytes || old_loaded) << what << ": the load read \"" << loaded << "\"";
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
              std::vector<file_faults::Call> after_b = run({a, b});
              ++plans;
              for (usize third = second + 1; third < after_b.size(); ++third) {
                for (const file_faults::Fault& c : faults_for(after_b[third])) {
                  run({a, b, c});
                  ++plans;
                }
              }
            }
          }
        }
      }
      EXPECT_GT(plans, plain.size()) << "the fallback paths were reached";
    }
  }
  if (root != dir_) fs::remove_all(root);
}

// The fault of a blocked temporary path and failing writes: before, the
// write went in place, both put-backs failed and the file was left empty
// (or cut, with short writes). Now the bytes go to the next temporary name,
// whose failed write leaves the target as it was and nothing beside it.
TEST_F(FilesTest, ABlockedTemporaryPathAndFailingWritesKeepTheOldFile) {
  for (fake_host::WriteMode mode : {fake_host::WriteMode::Fail, fake_host::WriteMode::Short}) {
    SCOPED_TRACE(mode == fake_host::WriteMode::Fail ? "fail" : "short");
    std::string target = at("feed.json");
    const std::string three_posts = FILE_HEADER + "three posts\n";
    spill(target, three_posts);
    fs::create_directory(target + ".tmp");
    spill(target + ".tmp/x", "x");
    fake_host::set_write_mode(mode);
    EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str("four posts")));
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    EXPECT_EQ(slurp(target), three_posts);
    EXPECT_TRUE(fs::is_directory(target + ".tmp"));
    EXPECT_FALSE(fs::exists(target + ".1.tmp"));
    EXPECT_FALSE(fs::exists(target + ".2.tmp"));
    fs::remove_all(target + ".tmp");
  }
}

// When neither the new bytes nor the old ones could be put in place, the
// temporary file is the one whole copy: it stays, the older temporary files
// beside it go (the next load must not take one of them), and the load
// takes it back.
TEST_F(FilesTest, AWholeTemporaryFileStaysWhenTheTargetHoldsNeitherCopy) {
  using file_faults::Function;
  using file_faults::Kind;
  std::string target = at("store.txt");
  const std::string old_bytes = FILE_HEADER + "old pairs\n";
  const std::string new_bytes = FILE_HEADER + "new pairs\n";
  spill(target, old_bytes);
  spill(target + ".2.tmp", FILE_HEADER + "an older whole copy\n");
  fake_files::set_move_fails(true);
  // WriteFile #1 is the temporary file's; #2 the in-place write, #3 and #4
  // the two put-backs.
  file_faults::arm({{Function::Write, 2, Kind::Short}, {Function::Write, 3, Kind::Fail},
                    {Function::Write, 4, Kind::Fail}});
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str(new_bytes.c_str())));
  file_faults::disarm();
  fake_files::set_move_fails(false);
  EXPECT_EQ(slurp(target), "") << "cut by the in-place write, emptied by the put-backs";
  EXPECT_EQ(slurp(target + ".tmp"), new_bytes);
  EXPECT_FALSE(fs::exists(target + ".2.tmp"));

  fake_host::take_debug_lines();
  Opt<String> kept = restore_from_temporary(Str(target.c_str()), 4096, whole_file, true);
  ASSERT_TRUE(kept.has());
  EXPECT_EQ(std::string(kept->c_str()), new_bytes);
  EXPECT_EQ(slurp(target), new_bytes);
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  EXPECT_EQ(fake_host::take_debug_lines(),
            std::vector<std::string>{"zelkor: files: store.txt was empty or unreadable; restored from store.txt.tmp"});
}

// A temporary file that did not take the bytes whole and cannot be deleted
// is emptied: it never passes for the new bytes.
TEST_F(FilesTest, AnIncompleteTemporaryFileThatCannotBeDeletedIsEmptied) {
  using file_faults::Function;
  using file_faults::Kind;
  std::string target = at("settings.toml");
  spill(target, "");
  file_faults::arm({{Function::Write, 1, Kind::Short}, {Function::Delete, 1, Kind::Fail}});
  EXPECT_FALSE(write_file_atomic(Str(target.c_str()), Str((FILE_HEADER + "new\n").c_str())));
  file_faults::disarm();
  EXPECT_EQ(slurp(target), "");
  ASSERT_TRUE(fs::exists(target + ".tmp"));
  EXPECT_EQ(slurp(target + ".tmp"), "");
  EXPECT_FALSE(restore_from_temporary(Str(target.c_str()), 4096, whole_file, true).has());
}

// [SECTION] restore_from_temporary

// The first temporary name whose file is whole (by the caller's check) and
// within the limit is taken; with `replace` it is moved over the target,
// without, it stays where it is.
TEST_F(FilesTest, RestoreTakesTheFirstWholeTemporaryFileWithinTheLimit) {
  const std::string whole = FILE_HEADER + "kept\n";
  const std::string cut = FILE_HEADER + "ke";
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;  // temporary name, bytes
    bool replace;
    usize limit;
    const char* taken;  // nullptr: none
  } cases[] = {
      {"none there", {}, true, 4096, nullptr},
      {".tmp", {{".tmp", whole}}, true, 4096, ".tmp"},
      {".tmp, kept in place", {{".tmp", whole}}, false, 4096, ".tmp"},
      {"a cut .tmp, a whole .1.tmp", {{".tmp", cut}, {".1.tmp", whole}}, true, 4096, ".1.tmp"},
      {"an empty .tmp, a whole .2.tmp", {{".tmp", ""}, {".2.tmp", whole}}, true, 4096, ".2.tmp"},
      {"only cut ones", {{".tmp", cut}, {".1.tmp", cut}}, true, 4096, nullptr},
      {"longer than the limit", {{".tmp", whole}}, true, whole.size() - 1, nullptr},
      {"exactly the limit", {{".tmp", whole}}, true, whole.size(), ".tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("r"));
    fs::create_directory(at("r"));
    std::string target = at("r/feed.json");
    spill(target, "");
    for (const auto& [name, bytes] : c.files) spill(target + name, bytes);
    fake_host::take_debug_lines();
    Opt<String> got = restore_from_temporary(Str(target.c_str()), c.limit, whole_file, c.replace);
    std::vector<std::string> log = fake_host::take_debug_lines();
    if (!c.taken) {
      EXPECT_FALSE(got.has());
      EXPECT_EQ(slurp(target), "");
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_TRUE(got.has());
    EXPECT_EQ(std::string(got->c_str()), whole);
    EXPECT_EQ(log, std::vector<std::string>{std::string("zelkor: files: feed.json was empty or unreadable; "
                                                        "restored from feed.json") + c.taken});
    EXPECT_EQ(slurp(target), c.replace ? whole : "");
    EXPECT_EQ(fs::exists(target + c.taken), !c.replace);
  }
}

// Over a target that holds bytes, only a temporary file that begins with
// all of them and is longer is taken: what an in-place write cut short
// leaves, never a file of other bytes.
TEST_F(FilesTest, RestoringOverACutTargetNeedsACopyThatBeginsWithIt) {
  const std::string whole = FILE_HEADER + "kept\n";
  struct Case {
    std::string target;
    std::string beside;
    bool taken;
  } cases[] = {
      {whole.substr(0, 5), whole, true},
      {whole.substr(0, whole.size() - 1), whole, true},
      {whole, whole, false},                       // no longer than the target
      {"# another file\n", whole, false},          // other bytes
      {whole.substr(0, 5), whole.substr(0, 5) + "\xFF", false},  // not whole by the check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string target = at("settings.toml");
    spill(target, c.target);
    spill(target + ".tmp", c.beside);
    Opt<String> got = restore_cut_from_temporary(Str(target.c_str()), Str(c.target.data(), c.target.size()), 4096,
                                                 [](Str b) { return !b.empty() && utf8_valid(b); });
    EXPECT_EQ(got.has(), c.taken);
    EXPECT_EQ(slurp(target), c.taken ? c.beside : c.target);
    EXPECT_EQ(fs::exists(target + ".tmp"), !c.taken);
    fs::remove(target + ".tmp");
  }
}

// A move that fails still gives the bytes to this load; the file stays for
// the next one.
TEST_F(FilesTest, RestoreWithAFailedMoveKeepsTheTemporaryFile) {
  std::string target = at("feed.json");
  const std::string whole = FILE_HEADER + "kept\n";
  spill(target + ".tmp", whole);
  fake_files::set_move_fails(true);
  Opt<String> got = restore_from_temporary(Str(target.c_str()), 4096, whole_file, true);
  fake_files::set_move_fails(false);
  ASSERT_TRUE(got.has());
  EXPECT_EQ(std::string(got->c_str()), whole);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(slurp(target + ".tmp"), whole);
  WString wide = to_wide_z(Str(target.c_str()));
  wide.pop();
  EXPECT_TRUE(restore_from_temporary(wide, 4096, whole_file, true).has()) << "the wide overload";
  EXPECT_EQ(slurp(target), whole);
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
