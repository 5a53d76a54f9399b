// The store: its text format with escapes, the load with unreadable lines
// counted, typed getters and setters, and the delayed save through the
// atomic write into "mods\{id}\store.txt".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/storage.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every test runs in a fresh folder that plays the game folder (the fake
// host's game executable lives in the current folder).
struct StoreFiles : testing::Test {
  void SetUp() override {
    fake_host::install();  // the default game executable, whatever ran before
    std::string pattern = testing::TempDir() + "zk-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    image = new fake_game::Image();  // the game's import cells for the file functions
    fake_files::place(*image);
    take_log();
    store.mod_id = String("zelkor-testmod");
  }
  void TearDown() override {
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    delete image;
    ASSERT_EQ(chdir(old_cwd), 0);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string store_path() const { return dir + "/mods/zelkor-testmod/store.txt"; }
  void put_file(const std::string& text) {
    mkdir((dir + "/mods").c_str(), 0755);
    mkdir((dir + "/mods/zelkor-testmod").c_str(), 0755);
    write_all(store_path(), text);
  }

  std::string dir;
  char old_cwd[4096];
  fake_game::Image* image = nullptr;
  Store store;
};

// [SECTION] Text form

TEST(StoreText, EscapesKeepEachPairOnOneLine) {
  Vec<StoreEntry> entries;
  entries.push(StoreEntry{String("caption"), String("two\tcolumns\nand a\\b\rend")});
  entries.push(StoreEntry{String("k\\ey"), String("")});
  String text = format_store_text(entries);
  EXPECT_EQ(str(text), "# Zelkor store 1\ncaption\ttwo\\tcolumns\\nand a\\\\b\\rend\nk\\\\ey\t\n");
  Vec<StoreEntry> back;
  EXPECT_EQ(parse_store_text(text, back), 0u);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(str(back[0].value), "two\tcolumns\nand a\\b\rend");
  EXPECT_EQ(str(back[1].key), "k\\ey");
  EXPECT_EQ(str(back[1].value), "");
}

TEST(StoreText, CrLfReadsLikeLf) {
  Vec<StoreEntry> lf, crlf;
  parse_store_text("# Zelkor store 1\na\t1\nb\t2\n", lf);
  parse_store_text("# Zelkor store 1\r\na\t1\r\nb\t2\r\n", crlf);
  ASSERT_EQ(crlf.size(), 2u);
  for (usize i = 0; i < 2; ++i) {
    EXPECT_EQ(lf[i].key, crlf[i].key);
    EXPECT_EQ(lf[i].value, crlf[i].value);
  }
}

TEST(StoreText, UnreadableLinesAreCountedAndSkipped) {
  struct Case {
    const char* text;
    u64 unreadable;
    usize kept;
  } cases[] = {
      {"x=1\n\tvalue\nk\tbad\\q\ngood\tyes\n", 3, 1},
      {"k\tends with \\\n", 1, 0},     // backslash at the end
      {"\\z\tv\n", 1, 0},              // bad escape in the key
      {"\n\n# comment\n#\tx\n", 0, 0},  // blank lines and comments
      {"a\tb\tc\n", 0, 1},             // split at the first TAB only
      {"a\t1\rjunk\n", 0, 1},          // a lone CR cuts the line
      {"last\tline without LF", 0, 1},
  };
  for (const Case& c : cases) {
    Vec<StoreEntry> entries;
    EXPECT_EQ(parse_store_text(c.text, entries), c.unreadable) << c.text;
    EXPECT_EQ(entries.size(), c.kept) << c.text;
  }
  Vec<StoreEntry> entries;
  parse_store_text("a\tb\tc\na\t1\rjunk\n", entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(str(entries[0].value), "1");  // the later line wins, in the first one's place
}

TEST(StoreText, ManyKeysKeepTheirFirstPlaceAndTheirLastValue) {
  // Enough keys for the reader's key index to grow several times; every key
  // comes back once, where it first appeared, with the value of its last line.
  constexpr int KEYS = 5000;
  std::string text = "# Zelkor store 1\n";
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < KEYS; ++i)
      if (round == 0 || i % (round + 1) == 0)
        text += "key" + std::to_string(i) + "\t" + std::to_string(round) + "\n";
  Vec<StoreEntry> entries;
  entries.push(StoreEntry{String("key7"), String("before")});  // already set: keeps its place
  EXPECT_EQ(parse_store_text(Str(text.data(), text.size()), entries), 0u);
  ASSERT_EQ(entries.size(), usize(KEYS));
  EXPECT_EQ(str(entries[0].key), "key7");
  EXPECT_EQ(str(entries[0].value), "0");
  for (int i = 0, at = 1; i < KEYS; ++i) {
    if (i == 7) continue;
    int last = i % 3 == 0 ? 2 : i % 2 == 0 ? 1 : 0;
    ASSERT_EQ(str(entries[at].key), "key" + std::to_string(i));
    EXPECT_EQ(str(entries[at].value), std::to_string(last)) << i;
    ++at;
  }
}

TEST(StoreText, IntegersAreSigned64BitDecimal) {
  struct Case {
    const char* text;
    bool has;
    i64 value;
  } cases[] = {
      {"+7", true, 7},
      {" 12 ", true, 12},
      {"-3", true, -3},
      {"0", true, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"1e3", false, 0},
      {"0x10", false, 0},
      {"1_000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
  };
  for (const Case& c : cases) {
    Opt<i64> v = parse_store_int(c.text);
    EXPECT_EQ(v.has(), c.has) << c.text;
    if (c.has && v) EXPECT_EQ(*v, c.value) << c.text;
  }
}

// [SECTION] Load, get and set

TEST_F(StoreFiles, MissingFileIsAnEmptyStore) {
  EXPECT_FALSE(store_get(store, "anything").has());
  EXPECT_TRUE(store.loaded);
  EXPECT_TRUE(take_log().empty());
}

TEST_F(StoreFiles, LoadCountsUnreadableLinesInOneLogLine) {
  put_file("# Zelkor store 1\nx=1\n\tvalue\nk\tv\\q\npictavo.caption_style_idx\t2\n");
  EXPECT_EQ(*store_get_int(store, "pictavo.caption_style_idx"), 2);
  EXPECT_EQ(take_log(), std::vector<std::string>{"store: 3 unreadable line(s) in store.txt ignored"});
}

TEST_F(StoreFiles, InvalidUtf8IsReplacedNotRejected) {
  put_file("name\tcaf\xff\n");
  EXPECT_EQ(str(*store_get(store, "name")), "caf\xef\xbf\xbd");
}

TEST_F(StoreFiles, TypedGettersAndSetters) {
  store_set_bool(store, "pictavo.auto_send_partner", true, 10);
  store_set_int(store, "pictavo.reel_duration_idx", -2, 11);
  store_set(store, "odd", "maybe", 12);
  EXPECT_EQ(str(*store_get(store, "pictavo.auto_send_partner")), "true");
  EXPECT_EQ(*store_get_bool(store, "pictavo.auto_send_partner"), true);
  EXPECT_EQ(str(*store_get(store, "pictavo.reel_duration_idx")), "-2");
  EXPECT_EQ(*store_get_int(store, "pictavo.reel_duration_idx"), -2);
  EXPECT_FALSE(store_get_bool(store, "odd").has());
  EXPECT_FALSE(store_get_int(store, "odd").has());
  EXPECT_FALSE(store_get(store, "Odd").has());  // keys are case-sensitive
  EXPECT_TRUE(store.dirty);
  EXPECT_EQ(store.changed_ms, 12u);
  // An existing key keeps its place.
  store_set(store, "pictavo.auto_send_partner", "false", 13);
  EXPECT_EQ(str(store.entries[0].key), "pictavo.auto_send_partner");
  EXPECT_EQ(str(store.entries[0].value), "false");
}

TEST_F(StoreFiles, RemovingAPairChangesTheStoreOnlyWhenItWasThere) {
  put_file("# Zelkor store 1\nkeep\t1\ngone\t2\nlast\t3\n");
  const struct {
    const char* key;
    bool removed;
    std::vector<std::string> keys_after;
  } cases[] = {
      {"gone", true, {"keep", "last"}},    // loaded first, then removed; the rest keep their order
      {"gone", false, {"keep", "last"}},   // already gone
      {"Keep", false, {"keep", "last"}},   // keys are case-sensitive
      {"", false, {"keep", "last"}},
      {"last", true, {"keep"}},
  };
  u64 now = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    store.dirty = false;
    store.changed_ms = 0;
    EXPECT_EQ(store_remove(store, c.key, ++now), c.removed);
    std::vector<std::string> keys;
    for (const StoreEntry& e : store.entries) keys.push_back(str(e.key));
    EXPECT_EQ(keys, c.keys_after);
    EXPECT_EQ(store.dirty, c.removed);
    EXPECT_EQ(store.changed_ms, c.removed ? now : 0u);
  }
  EXPECT_FALSE(store_get(store, "gone").has());
  // Saved like any change, a second later; the next load lacks the pair.
  EXPECT_TRUE(store_flush(store, now + STORE_SAVE_DELAY_MS));
  EXPECT_EQ(read_all(store_path()), "# Zelkor store 1\nkeep\t1\n");
  Store next;
  next.mod_id = String("zelkor-testmod");
  EXPECT_FALSE(store_get(next, "last").has());
  EXPECT_EQ(str(*store_get(next, "keep")), "1");
}

// A pair the file could not give back after a save and a load is refused
// where it is set, with nothing stored and nothing to save.
TEST_F(StoreFiles, PairsTheFileCannotKeepAreRefused) {
  struct Case {
    std::string key, value;
    const char* problem;  // nullptr: taken
  } cases[] = {
      {"", "v", "a store key can't be empty"},
      {"#note", "v", "a store key can't begin with #"},
      {"k\xFF", "v", "a store key must be UTF-8 text"},
      {"k", "caf\xC3", "a store value must be UTF-8 text"},
      {"k", "\xED\xA0\x80", "a store value must be UTF-8 text"},  // a surrogate
      {"a#b", "", nullptr},
      {" #", "x", nullptr},
      {"tab\tand\nline\\", "CR\r LF\n caf\xC3\xA9", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.value);
    Store fresh;
    fresh.mod_id = String("zelkor-testmod");
    Status set = store_set(fresh, Str(c.key.data(), c.key.size()), Str(c.value.data(), c.value.size()), 5);
    if (c.problem) {
      ASSERT_FALSE(set.is_ok());
      EXPECT_EQ(set.error(), Error::invalid_argument(c.problem));
      EXPECT_TRUE(fresh.entries.empty());
      EXPECT_FALSE(fresh.dirty);
      continue;
    }
    ASSERT_TRUE(set.is_ok());
    ASSERT_TRUE(store_save(fresh).is_ok());
    Store again;
    again.mod_id = String("zelkor-testmod");
    Opt<String> back = store_get(again, Str(c.key.data(), c.key.size()));
    ASSERT_TRUE(back.has());
    EXPECT_EQ(str(*back), c.value);
  }
  EXPECT_FALSE(store_set_bool(store, "", true, 0).is_ok());
  EXPECT_FALSE(store_set_int(store, "#n", 1, 0).is_ok());
  EXPECT_TRUE(take_log().empty());
}

// A file longer than the store reads is not cut at the limit (a pair in two,
// the rest lost at the next save): it is left as it is, told once, and the
// store keeps its changes in memory only.
TEST_F(StoreFiles, AFileLongerThanTheReadLimitIsLeftAsItIs) {
  std::string text = "# Zelkor store 1\npictavo.caption_style_idx\t2\n";
  std::string pad = "padding\t" + std::string(1000, 'p') + "\n";
  while (text.size() + pad.size() < STORE_READ_LIMIT) text += pad;
  text += "straddles.the.limit\t" + std::string(1000, 'v') + "\nafter\tthe limit\n";
  ASSERT_GT(text.size(), STORE_READ_LIMIT);
  put_file(text);
  EXPECT_FALSE(store_get(store, "pictavo.caption_style_idx").has());
  EXPECT_EQ(take_log(), std::vector<std::string>{
                            "store: store.txt is longer than 16777216 bytes; it is left as it is"});
  ASSERT_TRUE(store_set_int(store, "pictavo.reel_duration_idx", 1, 0).is_ok());
  EXPECT_TRUE(store_flush(store, 1000));
  Status second = (store_set(store, "k", "v", 2000), store_save(store));
  EXPECT_FALSE(second.is_ok());
  EXPECT_TRUE(read_all(store_path()) == text) << "the file is byte for byte as it was";
  EXPECT_TRUE(take_log().empty()) << "told once, at the load";
  EXPECT_EQ(*store_get_int(store, "pictavo.reel_duration_idx"), 1);
}

// What the store would write must be read back whole at the next start:
// a text longer than the read limit is not written.
TEST_F(StoreFiles, AStoreTooLongToBeReadBackIsNotWritten) {
  put_file("# Zelkor store 1\nkept\tyes\n");
  std::string huge(STORE_READ_LIMIT, 'h');
  ASSERT_TRUE(store_set(store, "huge", Str(huge.data(), huge.size()), 0).is_ok());
  Status status = store_save(store);
  ASSERT_FALSE(status.is_ok());
  EXPECT_EQ(status.error(),
            Error::io("the store is too long to be read back; the file is left as it is"));
  EXPECT_EQ(read_all(store_path()), "# Zelkor store 1\nkept\tyes\n");
  EXPECT_EQ(take_log(), std::vector<std::string>{"store: file error: the store is too long to be "
                                                 "read back; the file is left as it is"});
}

// [SECTION] Saving

TEST_F(StoreFiles, BurstOfChangesGivesOneWriteASecondAfterTheLast) {
  store_set_int(store, "pictavo.reel_duration_idx", 0, 1000);
  store_set_int(store, "pictavo.reel_duration_idx", 1, 1200);
  store_set_int(store, "pictavo.reel_duration_idx", 2, 1450);
  EXPECT_FALSE(store_flush(store, 2000));
  EXPECT_FALSE(store_flush(store, 2449));
  EXPECT_NE(access(store_path().c_str(), F_OK), 0);
  EXPECT_TRUE(store_flush(store, 2450));
  EXPECT_EQ(read_all(store_path()), "# Zelkor store 1\npictavo.reel_duration_idx\t2\n");
  EXPECT_FALSE(store_flush(store, 5000));  // clean now
  EXPECT_NE(access((store_path() + ".tmp").c_str(), F_OK), 0);

  Store next;
  next.mod_id = String("zelkor-testmod");
  EXPECT_EQ(*store_get_int(next, "pictavo.reel_duration_idx"), 2);
  EXPECT_TRUE(take_log().empty());
}

TEST_F(StoreFiles, FailedWriteIsLoggedOnceAndNotRetriedUntilTheNextChange) {
  store_set(store, "k", "v", 0);
  fake_host::set_write_mode(fake_host::WriteMode::Fail);
  EXPECT_TRUE(store_flush(store, 1000));
  EXPECT_EQ(take_log(), std::vector<std::string>{"store: file error: can't write the file"});
  EXPECT_FALSE(store.dirty);
  EXPECT_FALSE(store_flush(store, 3000));
  fake_host::set_write_mode(fake_host::WriteMode::Normal);
  store_set(store, "k", "w", 3000);
  EXPECT_TRUE(store_flush(store, 4000));
  EXPECT_EQ(read_all(store_path()), "# Zelkor store 1\nk\tw\n");
  EXPECT_TRUE(take_log().empty());
}

// CreateFileW refusing every open, as Windows does while another program
// holds the file without sharing it.
void* ZK_WINAPI refuse_open(const u16*, u32, u32, void*, u32, u32, void*) {
  return INVALID_HANDLE;
}

TEST_F(StoreFiles, AStoreFileThatCannotBeReadIsNeverWrittenOver) {
  const std::string kept = "# Zelkor store 1\npictavo.caption_style_idx\t2\nother\tx\n";
  put_file(kept);
  HostCreateFileWFn real = *ZELKOR_LINK.create_file_w;
  *ZELKOR_LINK.create_file_w = refuse_open;
  EXPECT_FALSE(store_get(store, "other").has());
  *ZELKOR_LINK.create_file_w = real;
  store_set_int(store, "pictavo.reel_duration_idx", 1, 0);
  Status status = store_save(store);
  ASSERT_FALSE(status.is_ok());
  EXPECT_EQ(status.error(), Error::io("can't read the file; it is left as it is"));
  EXPECT_EQ(read_all(store_path()), kept);
  EXPECT_EQ(take_log(),
            std::vector<std::string>{"store: file error: can't read the file; it is left as it is"});
}

// A save that could neither finish nor undo itself leaves the whole store in
// a temporary file beside store.txt; the next load that finds store.txt
// missing, empty or cut takes it, moved over store.txt, and says so.
TEST_F(StoreFiles, AMissingEmptyOrCutStoreIsRestoredFromAWholeTemporaryFile) {
  const std::string whole = "# Zelkor store 1\npictavo.caption_style_idx\t2\nother\tx\n";
  const std::string cut = "# Zelkor store 1\npictavo.caption_style_idx\t2\not";
  struct Case {
    const char* what;
    const char* target;  // nullptr: missing
    std::vector<std::pair<const char*, std::string>> temporaries;
    const char* restored_from;  // nullptr: not restored
    Opt<i64> style;
    const char* other;
  } cases[] = {
      {"missing", nullptr, {{".tmp", whole}}, ".tmp", 2, "x"},
      {"empty", "", {{".1.tmp", whole}}, ".1.tmp", 2, "x"},
      {"cut", "# Zelkor store 1\npictavo.caption_style_idx\t3\noth", {{".tmp", whole}}, ".tmp", 2, "x"},
      {"whole: kept", "# Zelkor store 1\npictavo.caption_style_idx\t1\n", {{".tmp", whole}}, nullptr, 1, nullptr},
      {"cut, and cut beside it", "# Zelkor store 1\npictavo.caption_style_idx\t3\nhal", {{".tmp", cut}}, nullptr, 3, nullptr},
      {"no header beside it", nullptr, {{".tmp", "pictavo.caption_style_idx\t2\n"}}, nullptr, none, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_host::fresh_load();
    fake_files::place(*image);
    std::string cmd = "rm -rf '" + dir + "/mods'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    if (c.target) {
      put_file(c.target);
    } else {
      put_file("");
      unlink(store_path().c_str());
    }
    for (const auto& [name, bytes] : c.temporaries) write_all(store_path() + name, bytes);
    store = Store();
    store.mod_id = String("zelkor-testmod");
    take_log();
    EXPECT_EQ(store_get_int(store, "pictavo.caption_style_idx"), c.style);
    Opt<String> other = store_get(store, "other");
    EXPECT_EQ(other ? str(*other) : std::string("(none)"), c.other ? c.other : "(none)");
    std::vector<std::string> log = take_log();
    if (!c.restored_from) {
      for (const std::string& line : log) EXPECT_NE(line.rfind("files: ", 0), 0u) << line;
      for (const auto& [name, bytes] : c.temporaries) EXPECT_EQ(read_all(store_path() + name), bytes);
      continue;
    }
    EXPECT_EQ(log, std::vector<std::string>{std::string("files: store.txt was empty or unreadable; "
                                                        "restored from store.txt") + c.restored_from});
    EXPECT_EQ(read_all(store_path()), whole) << "moved over store.txt";
    EXPECT_NE(access((store_path() + c.restored_from).c_str(), F_OK), 0);
    // Saved as usual from here on.
    store_set(store, "k", "v", 0);
    EXPECT_TRUE(store_save(store).is_ok());
    EXPECT_EQ(read_all(store_path()), whole + "k\tv\n");
  }
}

TEST_F(StoreFiles, ModFolderThatCannotBeCreatedIsReported) {
  write_all(dir + "/mods", "a file where the folder should be");
  store_set(store, "k", "v", 0);
  Status status = store_save(store);
  ASSERT_FALSE(status.is_ok());
  EXPECT_EQ(status.error(), Error::io("can't create the mod's folder"));
  EXPECT_EQ(take_log(), std::vector<std::string>{"store: file error: can't create the mod's folder"});
}

TEST_F(StoreFiles, HandEditsWhileRunningAreOverwrittenAtTheNextSave) {
  put_file("a\t1\n");
  EXPECT_EQ(*store_get_int(store, "a"), 1);
  put_file("a\t5\nb\t6\n");
  store_set(store, "c", "7", 0);
  store_save(store);
  EXPECT_EQ(read_all(store_path()), "# Zelkor store 1\na\t1\nc\t7\n");
}

}  // namespace
