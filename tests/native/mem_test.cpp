// The base layer's memory and fatal errors through the hooks it is handed:
// what reaches the allocator, what a fatal error reports and how it ends, and
// objects made and unmade with alloc_object and free_object.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/mem.h"

using namespace zelkor;

namespace {

// [SECTION] Allocator hooks ----------------------------------------------------------

struct AllocatorCalls {
  std::vector<std::string> calls;  // "alloc 1", "realloc 1", "free"
  bool out_of_memory = false;
};
// Global because the hooks are plain function pointers and have no argument to carry state.
AllocatorCalls g_calls;

void* test_alloc(usize size) {
  g_calls.calls.push_back("alloc " + std::to_string(size));
  // The call is recorded even when it is made to fail, so a refused request still appears in the
  // list.
  return g_calls.out_of_memory ? nullptr : std::malloc(size);
}
void* test_realloc(void* block, usize size) {
  g_calls.calls.push_back("realloc " + std::to_string(size));
  return g_calls.out_of_memory ? nullptr : std::realloc(block, size);
}
void test_free(void* block) {
  // Recorded without looking at the pointer, so a null handed to the hook would show up as an
  // extra "free".
  g_calls.calls.push_back("free");
  std::free(block);
}

class AllocatorHooksTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clears the calls and the out_of_memory flag that an earlier test may have left.
    g_calls = AllocatorCalls();
    set_allocator_hooks({test_alloc, test_realloc, test_free});
  }
  // The host's allocator again, as the link's arrival sets it.
  void TearDown() override { fake_host::fresh_load(); }
};

// A request for zero bytes reaches the hook as one byte. This matters most for realloc, where the
// C library may treat size zero as a free and return null, which would look like running out of
// memory.
TEST_F(AllocatorHooksTest, MemoryComesFromTheHooksSet) {
  struct Case {
    const char* label;
    void (*run)();
    std::vector<std::string> calls;
  } cases[] = {
      {"a zero-byte block is one byte", [] { mem_free(mem_alloc(0)); }, {"alloc 1", "free"}},
      {"sizes pass unchanged", [] { mem_free(mem_alloc(48)); }, {"alloc 48", "free"}},
      {"realloc to zero asks for one byte",
       [] { mem_free(mem_realloc(mem_alloc(8), 0)); },
       {"alloc 8", "realloc 1", "free"}},
      {"null is not handed to free", [] { mem_free(nullptr); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_calls.calls.clear();
    c.run();
    EXPECT_EQ(g_calls.calls, c.calls);
  }
}

TEST_F(AllocatorHooksTest, ObjectsAreMadeWithTheirArgumentsAndUnmadeOnce) {
  // Static because a local class can't use its function's automatic variables. It keeps its value
  // if the test runs again in the same process, hence the reset below.
  static int destroyed;
  struct Pair {
    Pair(int a, std::string b) : first(a), second(static_cast<std::string&&>(b)) {}
    ~Pair() { ++destroyed; }
    int first;
    std::string second;
  };
  destroyed = 0;
  Pair* pair = alloc_object<Pair>(7, std::string("seven"));
  EXPECT_EQ(pair->first, 7);
  EXPECT_EQ(pair->second, "seven");
  free_object(pair);
  // Null runs no destructor and makes no call to the free hook; the count of 1 and the single
  // "free" below confirm both.
  free_object<Pair>(nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(g_calls.calls, (std::vector<std::string>{"alloc " + std::to_string(sizeof(Pair)),
                                                     "free"}));

  struct Counter {
    int value;  // value-initialised without arguments
  };
  Counter* counter = alloc_object<Counter>();
  // The hook's malloc doesn't clear memory, so the zero has to come from value-initialisation.
  EXPECT_EQ(counter->value, 0);
  free_object(counter);
}

// [SECTION] Fatal hooks ------------------------------------------------------------------

constexpr int ABORT_EXIT = 86;
void report_to_stderr(const char* line, usize length) {
  // The length is printed so the pattern can check it too. For the first test it is 59: 48 bytes
  // up to the last colon, a line break, 8 for "the rule" and 2 for "\r\n".
  std::fprintf(stderr, "[%zu] %s", length, line);
  std::fflush(stderr);
}
void exit_as_abort() { _exit(ABORT_EXIT); }
void abort_that_returns() {}

TEST(FatalHooksDeathTest, TheLineIsReportedThenTheAbortEndsTheProcess) {
  EXPECT_EXIT(
      {
        set_fatal_hooks({report_to_stderr, exit_as_abort});
        fatal("the rule", "zelkor-rt/x.cpp", 12, 3);
      },
      testing::ExitedWithCode(ABORT_EXIT),
      "\\[59\\] zelkor: FATAL: panicked at zelkor-rt/x\\.cpp:12:3:\nthe rule\r\n");
}

// fatal() must not return to its caller, whatever the hooks do. With no abort hook, or one that
// comes back, the process ends on an illegal-instruction signal.
TEST(FatalHooksDeathTest, WithoutAnAbortOrWithOneThatReturnsItTraps) {
  struct Case {
    const char* label;
    FatalHooks hooks;
  } cases[] = {
      {"no hooks at all", {nullptr, nullptr}},
      {"a report but no abort", {report_to_stderr, nullptr}},
      {"an abort that returns", {report_to_stderr, abort_that_returns}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FatalHooks hooks = c.hooks;
    EXPECT_EXIT(
        {
          set_fatal_hooks(hooks);
          fatal("the rule");
        },
        testing::KilledBySignal(SIGILL), "");
  }
}

// A missing allocator is reported as a fatal error with its own message instead of a call through
// a null pointer. The fatal hooks are set before the request so that the report has somewhere to
// go.
TEST(FatalHooksDeathTest, MemoryWithoutAnAllocatorIsFatal) {
  EXPECT_EXIT(
      {
        set_allocator_hooks({nullptr, nullptr, nullptr});
        set_fatal_hooks({report_to_stderr, exit_as_abort});
        (void)mem_alloc(16);
      },
      testing::ExitedWithCode(ABORT_EXIT),
      "mem\\.cpp:[0-9]+:[0-9]+:\nmemory asked for before the allocator is set\r\n");
}

TEST(FatalHooksDeathTest, AnAllocatorOutOfMemoryIsFatal) {
  // The flag is set inside the child process, so g_calls in the parent keeps its value for later
  // tests.
  EXPECT_EXIT(
      {
        g_calls.out_of_memory = true;
        set_allocator_hooks({test_alloc, test_realloc, test_free});
        set_fatal_hooks({report_to_stderr, exit_as_abort});
        (void)mem_alloc(16);
      },
      testing::ExitedWithCode(ABORT_EXIT), "mem\\.cpp:[0-9]+:[0-9]+:\nout of memory\r\n");
}

// [SECTION] The fatal line -----------------------------------------------------------------

TEST(FatalLine, FileLineColumnAndMessage) {
  // A null file prints as "?" and a null message as nothing, with the line end still there. The
  // largest u32 checks that line numbers print as unsigned.
  struct Case {
    const char* file;
    u32 line;
    u32 column;
    const char* message;
    const char* expected;
  } cases[] = {
      {"a.cpp", 1, 2, "m", "zelkor: FATAL: panicked at a.cpp:1:2:\nm\r\n"},
      {"zelkor-rt/base/vec.h", 4294967295u, 0, "index out of range",
       "zelkor: FATAL: panicked at zelkor-rt/base/vec.h:4294967295:0:\nindex out of range\r\n"},
      {nullptr, 10, 20, nullptr, "zelkor: FATAL: panicked at ?:10:20:\n\r\n"},
  };
  for (const Case& c : cases) {
    char buffer[FATAL_LINE_CAPACITY];
    usize n = format_fatal_line(buffer, c.file, c.line, c.column, c.message);
    EXPECT_EQ(std::string(buffer), c.expected);
    // The returned length excludes the terminator, so it equals the length of the text.
    EXPECT_EQ(n, std::string(c.expected).size());
  }
}

}  // namespace
