// The library shell under the harness: the input hook's pass-through, the
// result codes of zelkor_queue_action and zelkor_unload, the game table
// check, and what a start leaves in the log and on the debugger output.
#include <algorithm>
#include <cstring>
#include <thread>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

class Shell : public wine_tests::ModTest {};

void expect_passed_through(const HookResult& r) {
  EXPECT_TRUE(r.handler_called);
  EXPECT_TRUE(r.args_intact);
  EXPECT_TRUE(r.stack_intact);
  EXPECT_TRUE(r.callee_saved_intact);
  EXPECT_TRUE(r.marker_returned);
}

// [SECTION] Input hook ----------------------------------------------------------------
TEST_F(Shell, HookPassesEveryArgumentRegisterThroughInEveryState) {
  load();
  ASSERT_TRUE(harness.host().has_entry_points());
  {
    SCOPED_TRACE("first call: start-up");
    expect_passed_through(harness.frame());
  }
  {
    SCOPED_TRACE("running");
    for (int i = 0; i < 5; ++i) expect_passed_through(harness.frame());
  }
  ASSERT_EQ(harness.host().unload(), 0);
  {
    SCOPED_TRACE("after unload");
    for (int i = 0; i < 3; ++i) expect_passed_through(harness.frame());
  }
  EXPECT_EQ(harness.bad_frames(), 0u);
}

TEST_F(Shell, HookPassesThroughWhileAnotherCallHoldsTheBusyFlag) {
  load();
  harness.frames(2);  // started and running
  harness.host().arm_clock_gate();
  HookResult held;
  // The running hook reads the clock inside the busy flag: the gate keeps
  // this thread there.
  std::thread game_thread([&] { held = harness.host().call_hook(regs_for_frame(100)); });
  bool entered = harness.host().wait_clock_gate_entered(5000);
  if (entered) {
    SCOPED_TRACE("busy");
    expect_passed_through(harness.host().call_hook(regs_for_frame(200)));
    expect_passed_through(harness.host().call_hook(regs_for_frame(201)));
    // While busy, any valid name is queued unchecked; bad UTF-8 is still refused.
    EXPECT_EQ(harness.host().queue_action("no_such_action"), 0);
    EXPECT_EQ(harness.host().queue_action_from_thread("another_unknown"), 0);
    EXPECT_EQ(harness.host().queue_action("\xff"), -4);
  }
  harness.host().open_clock_gate();
  game_thread.join();
  ASSERT_TRUE(entered) << "the running hook never read the clock";
  {
    SCOPED_TRACE("the held call");
    expect_passed_through(held);
  }
  // The names queued unchecked are resolved by a later tick on the home thread.
  harness.frames(2);
  EXPECT_TRUE(harness.host().debug_contains("no action `no_such_action` to run"));
  EXPECT_TRUE(harness.host().debug_contains("no action `another_unknown` to run"));
}

TEST_F(Shell, WithoutALinkEverythingPassesThroughAndNothingStarts) {
  Options options = wine_tests::mod_options();
  options.host_ready = false;
  load(options);
  for (int i = 0; i < 3; ++i) expect_passed_through(harness.frame());
  harness.host().early_init();
  EXPECT_EQ(harness.host().queue_action("take_screenshot"), -3);
  EXPECT_EQ(harness.host().unload(), 1);
  expect_passed_through(harness.frame());
  EXPECT_TRUE(harness.host().debug_lines().empty());
}

// [SECTION] Result codes ----------------------------------------------------------------
const char* const NOT_UTF8[] = {
    "\xff",              // never a UTF-8 byte
    "\xc3\x28",          // lead byte without its continuation
    "\xc0\xaf",          // overlong
    "\xed\xa0\x80",      // surrogate
    "take\x80",          // stray continuation byte
    "\xe2\x82",          // cut short
    "\xf4\x90\x80\x80",  // above U+10FFFF
};

TEST_F(Shell, QueueCodesFollowTheLifecycle) {
  load();
  {
    SCOPED_TRACE("before any other export");
    EXPECT_EQ(harness.host().queue_action("take_screenshot"), -3);
    EXPECT_EQ(harness.host().queue_action_from_thread("take_screenshot"), -3);
    for (const char* name : NOT_UTF8) EXPECT_EQ(harness.host().queue_action(name), -4) << name;
  }
  harness.frames(2);
  {
    SCOPED_TRACE("running");
    for (const char* name : {"no_such_action", "caf\xc3\xa9", ""})
      EXPECT_EQ(harness.host().queue_action_from_thread(name), -1) << name;
    for (const char* name : NOT_UTF8) EXPECT_EQ(harness.host().queue_action(name), -4) << name;
  }
  ASSERT_EQ(harness.host().unload(), 0);
  {
    SCOPED_TRACE("stopped");
    EXPECT_EQ(harness.host().queue_action("take_screenshot"), -2);
    EXPECT_EQ(harness.host().queue_action_from_thread("no_such_action"), -2);
    for (const char* name : NOT_UTF8) EXPECT_EQ(harness.host().queue_action(name), -4) << name;
  }
}

TEST_F(Shell, QueueReadsExactlyTheGivenLength) {
  load();
  harness.frames(1);
  // An invalid byte just past the given length is not part of the name.
  using Fn = i32 (*)(const u8*, u64);
  auto queue = reinterpret_cast<Fn>(GetProcAddress(harness.host().module(), "zelkor_queue_action"));
  ASSERT_NE(queue, nullptr);
  const u8 bytes[] = {'a', 'b', 0xFF};
  EXPECT_EQ(queue(bytes, 2), -1);
  EXPECT_EQ(queue(bytes, 3), -4);
  EXPECT_EQ(queue(bytes, 0), -1);
}

struct UnloadCase {
  const char* name;
  bool early_init;
  int frames;
  int first, second;
  int queue_after;  // after one more frame
};

TEST_F(Shell, UnloadStopsOnceAndThenReportsNothingRunning) {
  const UnloadCase cases[] = {
      // Before any start the link counts as absent: unload changes nothing
      // and the next hook call still starts the runtime.
      {"never started", false, 0, 1, 1, -1},
      {"started by the first hook call", false, 1, 0, 1, -2},
      {"started early", true, 0, 0, 1, -2},
      {"started early, then frames", true, 3, 0, 1, -2},
  };
  for (const UnloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_TRUE(h.load(wine_tests::mod_options())) << h.error();
    if (c.early_init) h.host().early_init();
    h.frames(c.frames);
    EXPECT_EQ(h.host().unload(), c.first);
    EXPECT_EQ(h.host().unload(), c.second);
    expect_passed_through(h.frame());
    EXPECT_EQ(h.host().queue_action("no_such_action"), c.queue_after);
  }
}

TEST_F(Shell, EarlyInitTwiceAndAfterTheFirstHookCallDoesNothingMore) {
  load();
  harness.host().early_init();
  harness.host().early_init();
  harness.frames(2);
  harness.host().early_init();
  expect_passed_through(harness.frame());
  EXPECT_EQ(harness.host().unload(), 0);
  harness.host().early_init();  // stopped: stays stopped
  EXPECT_EQ(harness.host().queue_action("x"), -2);
}

TEST_F(Shell, AFreshCopyStartsFromNotStarted) {
  load();
  harness.frames(2);
  ASSERT_TRUE(harness.reload()) << harness.error();  // unloads the first copy
  EXPECT_EQ(harness.host().queue_action("take_screenshot"), -3);
  harness.frames(2);
  EXPECT_EQ(harness.host().queue_action("no_such_action"), -1);
  EXPECT_EQ(harness.host().unload(), 0);
}

// [SECTION] Start-up lines -----------------------------------------------------------------
// The start line names the mod the DLL declares; the shell's part is the
// frame around it, the slot and the timestamp, and where the file goes.
const char START_PREFIX[] = "Zelkor 0.2.26-beta.4 running ";

struct StartLine {
  std::string id, version, tail;  // tail: "(mod N of M); game timestamp 0x........"
};

StartLine parse_start(const std::string& message) {
  StartLine out;
  if (message.rfind(START_PREFIX, 0) != 0) return out;
  std::string rest = message.substr(sizeof(START_PREFIX) - 1);
  size_t blank = rest.find(' ');
  size_t open = rest.find(" (mod ");
  if (blank == std::string::npos || open == std::string::npos || open <= blank) return out;
  out.id = rest.substr(0, blank);
  out.version = rest.substr(blank + 1, open - blank - 1);
  out.tail = rest.substr(open + 1);
  return out;
}

// The file's lines without their "[ seconds.millis] " stamps, and the stamps.
struct LogFile {
  std::vector<std::string> messages;
  std::vector<std::string> stamps;
  bool crlf = true;
};

LogFile read_log(const std::wstring& path) {
  LogFile log;
  std::string text = read_file(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      log.crlf = false;
      end = text.size();
    }
    std::string line = text.substr(at, end - at);
    size_t close = line.find("] ");
    if (line.size() > 1 && line[0] == '[' && close != std::string::npos) {
      log.stamps.push_back(line.substr(0, close + 2));
      log.messages.push_back(line.substr(close + 2));
    } else {
      log.stamps.push_back("");
      log.messages.push_back(line);
    }
    at = end + 2;
  }
  return log;
}

std::vector<std::string> without_prefix(const std::vector<std::string>& debug) {
  std::vector<std::string> out;
  for (const auto& line : debug) {
    EXPECT_EQ(line.rfind("zelkor: ", 0), 0u) << line;
    out.push_back(line.substr(std::min<size_t>(8, line.size())));
  }
  return out;
}

TEST_F(Shell, StartWritesTheStartLinesToTheLogFileAndTheDebugger) {
  load();
  harness.frame();
  LogFile log = read_log(harness.host().game_path(L"zelkor.log"));
  ASSERT_GE(log.messages.size(), 2u);
  EXPECT_TRUE(log.crlf);
  EXPECT_EQ(log.stamps[0], "[     0.000] ");
  StartLine start = parse_start(log.messages[0]);
  EXPECT_EQ(start.id, "zelkor-better-pictavo") << log.messages[0];
  EXPECT_EQ(start.version, "0.2.10") << log.messages[0];
  EXPECT_EQ(start.tail, "(mod 1 of 1); game timestamp 0x6af783d4");
  EXPECT_EQ(log.messages[1], "config: embedded 0 bytes, zelkor.toml not found");
  // The debugger gets the same messages, in the same order, prefixed.
  EXPECT_EQ(without_prefix(harness.host().debug_lines()), log.messages);

  // The stamp counts from the start: 3.042 s later, at unload.
  harness.host().advance_ms(3042);
  ASSERT_EQ(harness.host().unload(), 0);
  log = read_log(harness.host().game_path(L"zelkor.log"));
  ASSERT_GE(log.messages.size(), 4u);
  auto first_unload = std::find(log.messages.begin(), log.messages.end(),
                                "unloading: a hot-reload host stops this copy of the mod");
  ASSERT_NE(first_unload, log.messages.end());
  EXPECT_EQ(log.stamps[size_t(first_unload - log.messages.begin())], "[     3.042] ");
  EXPECT_EQ(log.messages.back(), "unloaded");
  auto debug = harness.host().debug_lines();
  ASSERT_FALSE(debug.empty());
  EXPECT_EQ(debug.back(), "zelkor: unloaded");
}

enum class LogPlace { GameFolder, ModsFolder, None };

struct StartCase {
  const char* name;
  u32 mod_slot;
  u32 timestamp;
  const char* config;
  LogPlace log;
  const char* start_tail;
  const char* config_line;
};

TEST_F(Shell, StartLineAndLogFileFollowTheModSlotTimestampAndSettings) {
  const StartCase cases[] = {
      {"second of three mods", 0x00030001, zelkor::SUPPORTED_GAME_TIMESTAMP, "", LogPlace::ModsFolder,
       "(mod 2 of 3); game timestamp 0x6af783d4", "config: embedded 0 bytes, zelkor.toml not found"},
      {"a count of zero reads as one", 0x00000000, 0x0000abcd, "[zelkor]\n", LogPlace::GameFolder,
       "(mod 1 of 1); game timestamp 0x0000abcd", "config: embedded 9 bytes, zelkor.toml not found"},
      {"log file off", 0x00010000, zelkor::SUPPORTED_GAME_TIMESTAMP, "[zelkor]\nlog_file = false\n",
       LogPlace::None, "(mod 1 of 1); game timestamp 0x6af783d4",
       "config: embedded 26 bytes, zelkor.toml not found"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    Options options = wine_tests::mod_options();
    options.mod_slot = c.mod_slot;
    options.game_timestamp = c.timestamp;
    options.embedded_config = c.config;
    ASSERT_TRUE(h.load(options)) << h.error();
    h.frame();
    auto debug = without_prefix(h.host().debug_lines());
    ASSERT_GE(debug.size(), 2u);
    StartLine start = parse_start(debug[0]);
    ASSERT_FALSE(start.id.empty()) << debug[0];
    EXPECT_EQ(start.tail, c.start_tail);
    EXPECT_EQ(debug[1], c.config_line);
    std::wstring mods_log = L"mods\\" + widen(start.id) + L".log";
    if (c.log != LogPlace::None) {
      LogFile log = read_log(h.host().game_path(c.log == LogPlace::GameFolder ? L"zelkor.log" : mods_log));
      ASSERT_GE(log.messages.size(), 2u);
      EXPECT_EQ(log.messages, debug);
    }
    EXPECT_EQ(file_exists(h.host().game_path(L"zelkor.log")), c.log == LogPlace::GameFolder);
    EXPECT_EQ(file_exists(h.host().game_path(mods_log)), c.log == LogPlace::ModsFolder);
  }
}

TEST_F(Shell, AFailedLogWriteClosesTheFileButDebuggerLinesGoOn) {
  load();
  harness.host().set_write_mode(WriteMode::Short);
  harness.frame();
  harness.host().set_write_mode(WriteMode::Normal);
  ASSERT_EQ(harness.host().unload(), 0);
  // Half of the first line made it; nothing after it.
  std::string text = read_file(harness.host().game_path(L"zelkor.log"));
  auto lines = harness.host().debug_lines();
  ASSERT_FALSE(lines.empty());
  std::string first = "[     0.000] " + lines[0].substr(8) + "\r\n";
  EXPECT_EQ(text, first.substr(0, first.size() / 2));
  auto debug = harness.host().debug_lines();
  ASSERT_FALSE(debug.empty());
  EXPECT_EQ(debug.back(), "zelkor: unloaded");
}

// [SECTION] Game table ------------------------------------------------------------------------
// With two mods the log goes to mods\{id}.log, and the mods folder is made
// with CreateDirectoryW found through the system function resolver: a game
// table that is accepted and offers no CreateDirectoryW sends the log to the
// fallback name instead. So the log's place tells whether a table was used.
// Without one, another build finds the function by name in the game's
// import table, which an empty image lacks.
struct TableCase {
  const char* name;
  bool table;
  u32 version;
  const char* magic;
  u32 timestamp;
  bool mods_folder;  // the log went to mods\{id}.log (else to zelkor-{id}.log)
  ImageKind image = ImageKind::Full;
};

TEST_F(Shell, GameTableIsUsedOnlyWithItsMagicAndVersionOne) {
  const TableCase cases[] = {
      {"no table: built-in cells", false, 1, "ZLKRGTB1", zelkor::SUPPORTED_GAME_TIMESTAMP, true},
      {"version 1: used", true, 1, "ZLKRGTB1", zelkor::SUPPORTED_GAME_TIMESTAMP, false},
      {"version 2: ignored", true, 2, "ZLKRGTB1", zelkor::SUPPORTED_GAME_TIMESTAMP, true},
      {"other magic: ignored", true, 1, "ZLKRGTB2", zelkor::SUPPORTED_GAME_TIMESTAMP, true},
      {"no table, other build: the game's import table", false, 1, "ZLKRGTB1", 0x12345678, true},
      {"version 2, other build: the game's import table", true, 2, "ZLKRGTB1", 0x12345678, true},
      {"no table, other build, no import table: nothing found", false, 1, "ZLKRGTB1", 0x12345678, false,
       ImageKind::Empty},
      {"no table, supported build, nothing at the built-in cells", false, 1, "ZLKRGTB1",
       zelkor::SUPPORTED_GAME_TIMESTAMP, false, ImageKind::Empty},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    Options options = wine_tests::mod_options();
    options.mod_slot = 0x00020001;  // the second of two mods
    options.game_timestamp = c.timestamp;
    options.game_table = c.table;
    options.game_table_version = c.version;
    options.image = c.image;
    std::memcpy(options.game_table_magic, c.magic, 8);
    ASSERT_TRUE(h.load(options)) << h.error();
    h.host().game_table().import_cells[zelkor::IMPORT_CreateDirectoryW] = 0;
    h.frame();
    auto debug = without_prefix(h.host().debug_lines());
    ASSERT_FALSE(debug.empty());
    std::string id = parse_start(debug[0]).id;
    ASSERT_FALSE(id.empty()) << debug[0];
    std::wstring mods_log = L"mods\\" + widen(id) + L".log";
    std::wstring fallback_log = L"zelkor-" + widen(id) + L".log";
    EXPECT_EQ(file_exists(h.host().game_path(mods_log)), c.mods_folder);
    EXPECT_EQ(file_exists(h.host().game_path(fallback_log)), !c.mods_folder);
    LogFile log = read_log(h.host().game_path(c.mods_folder ? mods_log : fallback_log));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_NE(log.messages[0].find("(mod 2 of 2)"), std::string::npos) << log.messages[0];
  }
}

}  // namespace
