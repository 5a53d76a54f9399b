// Every Windows constant the library writes itself (sys/windows_constants.h)
// against the Windows headers' own value. The library's values are read
// before <windows.h> is included, whose macros carry the same names; the
// same rows are then expanded again to read the headers' values.
#include "zelkor-rt/sys/windows_constants.h"

namespace {

struct OurConstant {
  const char* name;
  unsigned long long value;
};
constexpr OurConstant OURS[] = {
#define ZK_OUR_ROW(type, name, value) {#name, zelkor::win::name},
    ZK_WINDOWS_CONSTANTS(ZK_OUR_ROW)
#undef ZK_OUR_ROW
};

}  // namespace

#include "tests/wine/wine_support.h"  // <windows.h> from here on

namespace {

constexpr unsigned long long THEIRS[] = {
#define ZK_THEIR_ROW(type, name, value) \
  static_cast<unsigned long long>(static_cast<zelkor::type>(name)),
    ZK_WINDOWS_CONSTANTS(ZK_THEIR_ROW)
#undef ZK_THEIR_ROW
};
static_assert(sizeof(OURS) / sizeof(OURS[0]) == sizeof(THEIRS) / sizeof(THEIRS[0]),
              "one value of the headers per row");

TEST(WindowsConstants, EveryRowHasTheWindowsHeadersValue) {
  for (size_t i = 0; i < sizeof(OURS) / sizeof(OURS[0]); ++i)
    EXPECT_EQ(OURS[i].value, THEIRS[i]) << OURS[i].name;
}

}  // namespace
