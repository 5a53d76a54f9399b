// The log: line format, the file and the debugger copy, write failures and
// the fatal line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/base/vec.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"

using namespace zelkor;

namespace {

std::string s(const String& text) { return std::string(text.data(), text.size()); }

// Binary mode keeps the "\r\n" of each line as written. A file that can't be opened reads as an
// empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Seconds are padded with spaces to six places and milliseconds with zeros to three: 3042 ms is 3
// s and 42 ms, printed "     3.042". A larger number of seconds pushes the bracket to the right.
TEST(LogStamp, SecondsFieldAndMilliseconds) {
  struct Case {
    u64 elapsed_ms;
    const char* stamp;
  } cases[] = {
      {0, "[     0.000] "},
      {3042, "[     3.042] "},
      {59999, "[    59.999] "},
      {999999999, "[999999.999] "},
      {1234567000, "[1234567.000] "},                     // widens, never truncates
      {U64_MAX, "[18446744073709551.615] "},
  };
  for (const Case& c : cases) {
    String out;
    log_append_stamp(out, c.elapsed_ms);
    EXPECT_EQ(s(out), c.stamp);
  }
}

class LogFile : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    // Set before the log opens, since opening takes the current time as the start. Lines logged
    // without advancing the clock are therefore stamped 0.000.
    fake_host::set_time_ms(10000);
    // The test's name is part of the path, so tests of this fixture don't write to each other's
    // file.
    path_ = testing::TempDir() + "zelkor_log_test_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    ASSERT_TRUE(log_open(to_wide_z(Str(path_.data(), path_.size())).data()));
    // Throws away what was captured during setup, so each test sees only the lines it causes.
    fake_host::take_debug_lines();
  }
  void TearDown() override {
    // Lets go of the file before it is removed below. The write mode and the clock are restored as
    // well, because they outlive the fixture and a failed ASSERT can leave a test before it resets
    // them.
    log_open(nullptr);
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    fake_host::use_real_clock();
    std::remove(path_.c_str());
  }
  void log(const std::string& message) { log_line(Str(message.data(), message.size())); }

  std::string path_;
};

TEST_F(LogFile, LineInTheFileAndCopyOnTheDebugger) {
  fake_host::advance_ms(3042);
  log("photo-screenshot: saved a.png\nsecond line");
  // Only the file gets the stamp and the "\r\n"; the debugger copy gets the "zelkor: " prefix
  // instead. A line break inside the message passes through both unchanged.
  EXPECT_EQ(read_all(path_), "[     3.042] photo-screenshot: saved a.png\nsecond line\r\n");
  EXPECT_EQ(fake_host::take_debug_lines(),
            std::vector<std::string>{"zelkor: photo-screenshot: saved a.png\nsecond line"});
}

TEST_F(LogFile, NulBytesStayInTheFileAndLeaveTheDebuggerCopy) {
  log(std::string("a\0b\0", 4));
  // The explicit length keeps the zero bytes in the expected text: 13 bytes of stamp, 4 of message
  // and 2 of line end make 19.
  EXPECT_EQ(read_all(path_), std::string("[     0.000] a\0b\0\r\n", 19));
  EXPECT_EQ(fake_host::take_debug_lines(), std::vector<std::string>{"zelkor: ab"});
}

TEST_F(LogFile, ClockBeforeTheStartCountsAsZero) {
  // Six seconds before the start at 10000. A plain unsigned subtraction would wrap to a huge
  // stamp.
  fake_host::set_time_ms(4000);
  log("early");
  EXPECT_EQ(read_all(path_), "[     0.000] early\r\n");
}

TEST_F(LogFile, ReopeningTruncatesAndRestartsTheClock) {
  fake_host::advance_ms(1500);
  log("first run");
  ASSERT_TRUE(log_open(to_wide_z(Str(path_.data(), path_.size())).data()));
  fake_host::advance_ms(250);
  log("second run");
  // 250 and not 1750: the second open restarts the count and drops the first run's line.
  EXPECT_EQ(read_all(path_), "[     0.250] second run\r\n");
}

TEST_F(LogFile, FailedOrShortWriteClosesTheFileForGood) {
  for (fake_host::WriteMode mode : {fake_host::WriteMode::Fail, fake_host::WriteMode::Short}) {
    // The round before ended with the file closed, so each mode starts from a fresh open, which
    // also empties the file.
    ASSERT_TRUE(log_open(to_wide_z(Str(path_.data(), path_.size())).data()));
    log("kept");
    fake_host::set_write_mode(mode);
    log("lost");
    // Writes would work again from here, so the missing "after" shows that the log gave the file
    // up and doesn't retry.
    fake_host::set_write_mode(fake_host::WriteMode::Normal);
    log("after");
    std::string file = read_all(path_);
    EXPECT_EQ(file.find("after"), std::string::npos);
    // Only the start of the file is checked, because a short write may leave part of the "lost"
    // line behind it.
    EXPECT_EQ(file.rfind("[     0.000] kept\r\n", 0), 0u);
    EXPECT_EQ(fake_host::take_debug_lines(),
              (std::vector<std::string>{"zelkor: kept", "zelkor: lost", "zelkor: after"}));
  }
}

// The unload's last step: the handle goes, and every later line reaches the
// debugger only.
TEST_F(LogFile, AClosedLogSendsLaterLinesToTheDebuggerOnly) {
  log("unloaded");
  EXPECT_EQ(fake_host::handles_open_on(path_), 1u);
  log_close();
  EXPECT_EQ(fake_host::handles_open_on(path_), 0u);
  log("after the unload");
  // log_fatal only writes the report and returns; ending the process is left to fatal().
  log_fatal("x.cpp", 1, 2, "late");
  std::string file = read_all(path_);
  EXPECT_EQ(file, "[     0.000] unloaded\r\n");
  std::vector<std::string> debug = fake_host::take_debug_lines();
  ASSERT_EQ(debug.size(), 3u);
  EXPECT_EQ(debug[1], "zelkor: after the unload");
  EXPECT_EQ(debug[2].rfind("zelkor: FATAL: panicked at x.cpp:1:2:", 0), 0u) << debug[2];
  log_close();  // twice: nothing more to close
  EXPECT_TRUE(log_open(to_wide_z(Str(path_.data(), path_.size())).data())) << "a new start reopens it";
  log("again");
  EXPECT_EQ(read_all(path_), "[     0.000] again\r\n");
}

TEST_F(LogFile, NoFileStillReachesTheDebugger) {
  EXPECT_FALSE(log_open(nullptr));
  // The start time is recorded even when no file is opened.
  EXPECT_EQ(log_start_ms(), 10000u);
  log("to the debugger only");
  EXPECT_EQ(fake_host::take_debug_lines(), std::vector<std::string>{"zelkor: to the debugger only"});
  std::string missing = testing::TempDir() + "no_such_folder_zk/x.log";
  EXPECT_FALSE(log_open(to_wide_z(Str(missing.data(), missing.size())).data()));
}

TEST_F(LogFile, FatalLineInBothOutputs) {
  // The fatal report is the same in both outputs: prefix and line end included, and no stamp in
  // the file.
  log_fatal("zelkor-rt/base/vec.h", 51, 5, "index out of range");
  const std::string line = "zelkor: FATAL: panicked at zelkor-rt/base/vec.h:51:5:\nindex out of range\r\n";
  EXPECT_EQ(fake_host::take_debug_lines(), std::vector<std::string>{line});
  EXPECT_EQ(read_all(path_), line);
}

TEST_F(LogFile, LongFatalReportIsCutAt511Bytes) {
  std::string message(600, 'm');
  char buffer[512];
  usize n = format_fatal_line(buffer, "f.cpp", 12, 3, message.c_str());
  // The count leaves out the terminator, which takes the last of the 512 bytes.
  EXPECT_EQ(n, 511u);
  EXPECT_EQ(buffer[511], '\0');
  std::string head = "zelkor: FATAL: panicked at f.cpp:12:3:\n";
  // The head is 39 bytes, which leaves 472 of the 600 letters. The cut also takes the closing
  // "\r\n".
  std::string expected = head + std::string(511 - head.size(), 'm');
  EXPECT_EQ(std::string(buffer), expected);

  log_fatal("f.cpp", 12, 3, message.c_str());
  EXPECT_EQ(fake_host::take_debug_lines(), std::vector<std::string>{expected});
  EXPECT_EQ(read_all(path_), expected);
}

TEST(LogFatalDeathTest, FatalLogsThenAborts) {
  fake_host::install();
  EXPECT_DEATH(fatal("broken rule"), "");
}

// The host's abort as the fatal paths reach it: it shows what reached the
// debugger before it was called, then ends the process with its own code.
constexpr int HOST_ABORT_EXIT = 86;
void ZK_WINAPI reporting_abort() {
  // A death test matches its pattern against the child's stderr, so the captured debugger lines
  // have to be copied there.
  for (const std::string& line : fake_host::take_debug_lines()) fprintf(stderr, "%s", line.c_str());
  // _exit doesn't flush stdio, so the output is pushed out first.
  fflush(stderr);
  _exit(HOST_ABORT_EXIT);
}
// The link's entries point to a cell that holds the function, not to the function itself, so each
// replacement needs a variable that outlives the call.
HostAbortFn g_reporting_abort_cell = reporting_abort;
void* ZK_WINAPI no_memory(u64) { return nullptr; }
void* ZK_WINAPI no_memory_realloc(void*, u64) { return nullptr; }
HostAllocFn g_no_memory_cell = no_memory;
HostReallocFn g_no_memory_realloc_cell = no_memory_realloc;

TEST(LogFatalDeathTest, BrokenRulesAndExhaustedMemoryLogTheFatalLineThenCallTheHostsAbort) {
  struct Case {
    const char* label;
    void (*run)();
    // Used as a regular expression, hence the escaped dots and the open line and column numbers,
    // which let the sources shift without breaking the test.
    const char* line;  // what must have reached the debugger before the abort
  } cases[] = {
      {"alloc returns null",
       [] {
         ZELKOR_LINK.alloc = &g_no_memory_cell;
         (void)mem_alloc(64);
       },
       "zelkor: FATAL: panicked at [^\n]*mem\\.cpp:[0-9]+:[0-9]+:\nout of memory\r\n"},
      {"realloc returns null",
       [] {
         // Allocated while the host's allocator still works, so that the realloc is the call that
         // fails.
         void* block = mem_alloc(16);
         ZELKOR_LINK.realloc = &g_no_memory_realloc_cell;
         (void)mem_realloc(block, 1 << 20);
       },
       "zelkor: FATAL: panicked at [^\n]*mem\\.cpp:[0-9]+:[0-9]+:\nout of memory\r\n"},
      {"an index out of range",
       [] {
         Vec<int> v;
         v.push(1);
         (void)v[1];
       },
       "zelkor: FATAL: panicked at [^\n]*vec\\.h:[0-9]+:[0-9]+:\nindex out of range\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The case runs in a child process, so the changed link never reaches the other tests. A fatal
    // path that returned would exit with 0 instead of 86 and fail the check.
    EXPECT_EXIT(
        {
          fake_host::install();
          ZELKOR_LINK.abort = &g_reporting_abort_cell;
          c.run();
          fprintf(stderr, "returned from a fatal path\n");
          _exit(0);
        },
        testing::ExitedWithCode(HOST_ABORT_EXIT), c.line);
  }
}

}  // namespace
