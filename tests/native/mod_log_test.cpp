// A mod's log lines: the prefix it declares once, then the parts, in the
// log's debugger copy and as text handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/mod_log.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor/mod_log.h"

using namespace zelkor;

namespace {

// Copies by length, so the comparison and a failure message work on a std::string.
std::string s(const String& text) { return std::string(text.data(), text.size()); }

constexpr ModLog HELLO_LOG{"hello"};

}  // namespace

// The prefix, its colon and the space come out even with no parts at all, as the "hello: " case
// shows. A number goes in through u64_text, which turns 3 into its digits.
TEST(ModLog, TextIsThePrefixAColonAndTheParts) {
  struct Case {
    String text;
    const char* expected;
  } cases[] = {
      {HELLO_LOG.text("goodbye"), "hello: goodbye"},
      {HELLO_LOG.text("started, ", u64_text(3), " greeting(s) so far"),
       "hello: started, 3 greeting(s) so far"},
      {HELLO_LOG.text(), "hello: "},
      {MOD_LOG.text("clean frame: ", Str("nothing found")),
       "photo-screenshot: clean frame: nothing found"},
  };
  for (const Case& c : cases) EXPECT_EQ(s(c.text), c.expected);
}

TEST(ModLog, LinesGoToTheLogBehindTheFrameworksPrefix) {
  fake_host::install();
  // Discards whatever was recorded before this point, so the comparison below sees just the two
  // lines logged here, in order.
  fake_host::take_debug_lines();
  HELLO_LOG.line("press ", "F8", " to say hello");
  MOD_LOG.line("saved ", Str("C:\\shots\\a.png"));
  EXPECT_EQ(fake_host::take_debug_lines(),
            (std::vector<std::string>{"zelkor: hello: press F8 to say hello",
                                      "zelkor: photo-screenshot: saved C:\\shots\\a.png"}));
}
