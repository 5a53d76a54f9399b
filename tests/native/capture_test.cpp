// The capture over a fake user32, gdi32 and kernelbase: the lookup of its
// functions (from the loaded modules or LoadLibraryExW, optional ones,
// remembered for the load), the foreground window's owner, the client-area
// limits, the ways skipped or failed, and every GDI object released. The
// real GDI's answers are the Wine tests' business.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/screenshot/capture.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_gdi.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"

using namespace zelkor;
using fake_gdi::Copy;

namespace {

// [SECTION] The fixture -------------------------------------------------------------------
class Capture : public testing::Test {
 protected:
  // The capture remembers its function lookup for the length of a load, so each test begins with a
  // fresh one; otherwise it would run on functions found for an earlier test.
  void SetUp() override {
    fake_host::install();
    fake_host::fresh_load();
  }
  // The module list goes first, then the load is renewed, so that a lookup made from this test's
  // modules cannot reach the next test.
  void TearDown() override {
    process_.reset();
    fake_host::fresh_load();
    fake_host::install();
  }

  // Lists the chosen modules as loaded (and only those); kernelbase.dll is
  // in every process.
  void list(const fake_gdi::Modules& modules, bool user32 = true, bool gdi32 = true) {
    // The assignment destroys the Process of an earlier call, so a test may call this again to
    // swap the modules. install() comes last, once the new list is filled.
    process_ = std::make_unique<fake_modules::Process>();
    process_->add(modules.kernelbase());
    if (user32) process_->add(modules.user32());
    if (gdi32) process_->add(modules.gdi32());
    process_->install();
    // Drops the debug lines gathered so far, because the tests compare everything
    // take_debug_lines() returns with what their own captures logged.
    fake_host::take_debug_lines();
  }

  // Null until list() or a test makes one. The fixture owns it, so the listed modules stay visible
  // between the captures of a test.
  std::unique_ptr<fake_modules::Process> process_;
};

::testing::AssertionResult is_pattern(const CapturedImage& image, u32 width, u32 height) {
  // The size checks come before the loop because the loop trusts them: it reads four bytes for
  // each expected pixel without looking at the end of the buffer. A 64x48 image has to hold
  // exactly 12,288 bytes.
  if (image.width != width || image.height != height)
    return ::testing::AssertionFailure() << image.width << "x" << image.height;
  if (image.pixels.size() != usize(width) * height * 4)
    return ::testing::AssertionFailure() << image.pixels.size() << " pixel bytes";
  // The pointer runs on from one row to the next without a jump, so rows must be packed tightly
  // and begin with the pattern's row 0.
  const u8* p = image.pixels.data();
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x, p += 4) {
      fake_gdi::Bgr want = fake_gdi::pattern_pixel(x, y);
      // Three of the four bytes are compared, in the order blue, green, red; the fourth is left
      // unchecked.
      if (!(fake_gdi::Bgr{p[0], p[1], p[2]} == want))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    }
  return ::testing::AssertionSuccess();
}

// Every DC and bitmap given back, and no call Windows would refuse.
::testing::AssertionResult all_released() {
  // A recorded problem is reported before the counts, since a refused call is the likelier reason
  // for a count that is off. The counts are what the fake still holds as given out, so zero means
  // that each object came back.
  const fake_gdi::State& s = fake_gdi::state();
  if (!s.problems.empty()) return ::testing::AssertionFailure() << s.problems[0];
  if (s.device_contexts || s.memory_contexts || s.bitmaps)
    return ::testing::AssertionFailure() << s.device_contexts << " DCs, " << s.memory_contexts
                                         << " memory DCs, " << s.bitmaps << " bitmaps left";
  return ::testing::AssertionSuccess();
}

// The calls that copy or read pixels, without the DC bookkeeping.
std::vector<std::string> copies() {
  // rfind with position 0 is a prefix test. "GetDC(screen)" is dropped while "GetDIBits" stays, as
  // the two names part at their fifth letter.
  std::vector<std::string> out;
  for (const std::string& call : fake_gdi::state().calls)
    if (call.rfind("GetDC", 0) != 0) out.push_back(call);
  return out;
}

// The start of the line logged for a successful capture. The way, the size and the first pixel
// follow it, which tells the tests which way delivered the picture.
const std::string CAPTURING = "zelkor: photo-screenshot: capturing with ";

// [SECTION] LoadLibraryExW through the game's import cell ---------------------------------
const fake_gdi::Modules* g_loadable = nullptr;
// Names in the order asked for. A name is noted before the answer is chosen, so a load that fails
// is counted too.
std::vector<std::string> g_loaded;

// Answers with the module bases of g_loadable, or null when that is not set, which plays a loader
// that finds nothing. The UTF-16 name is cut down to bytes, which is enough for the plain ASCII
// names compared here.
void* ZK_WINAPI fake_load_library(const u16* name, void* file, u32 flags) {
  std::string n;
  for (; *name; ++name) n.push_back(char(*name));
  // The conditional applies to "file || flags" as a whole. A call with either one set gets a
  // suffix, so it no longer equals the bare name the tests expect.
  g_loaded.push_back(file || flags ? n + " with a file or flags" : n);
  if (!g_loadable) return nullptr;
  if (n == "user32.dll") return g_loadable->user32().base();
  if (n == "gdi32.dll") return g_loadable->gdi32().base();
  return nullptr;
}

}  // namespace

// [SECTION] The function lookup -----------------------------------------------------------

TEST_F(Capture, AllFunctionsFromTheLoadedModules) {
  fake_gdi::Modules modules;
  list(modules);
  Opt<CapturedImage> image = capture_game_window();
  ASSERT_TRUE(image.has());
  EXPECT_TRUE(is_pattern(*image, 64, 48));
  // The complete list is compared, so it also proves that the search stops at the first good
  // picture: the screen copy works here, and neither PrintWindow nor the window copy follows.
  EXPECT_EQ(fake_gdi::state().calls,
            (std::vector<std::string>{"GetForegroundWindow", "GetClientRect", "ClientToScreen",
                                      "GetDC(screen)", "BitBlt(screen 200,100)", "GetDIBits"}));
  EXPECT_EQ(fake_host::take_debug_lines(),
            std::vector<std::string>{CAPTURING + "screen BitBlt (64x48, first pixel BGR 0,0,0)"});
  EXPECT_TRUE(all_released());
}

// Each case captures twice within one load and then compares the loader's log. With both modules
// unlisted the log must be user32.dll, gdi32.dll and not those two repeated, as the second capture
// reuses the first lookup. In the last case the loader fails, and that failure is remembered just
// the same.
TEST_F(Capture, ModulesNotLoadedAreLoadedWithLoadLibraryExW) {
  struct Case {
    bool user32_listed, gdi32_listed, loader_can;
    std::vector<std::string> loaded;
    bool captured;
  } cases[] = {
      {true, true, true, {}, true},
      {false, true, true, {"user32.dll"}, true},
      {true, false, true, {"gdi32.dll"}, true},
      {false, false, true, {"user32.dll", "gdi32.dll"}, true},
      {false, true, false, {"user32.dll"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user32_listed << c.gdi32_listed << c.loader_can);
    fake_host::fresh_load();
    fake_gdi::Modules modules;
    fake_game::Image image;
    image.place_import("LoadLibraryExW", reinterpret_cast<const void*>(fake_load_library));
    // Points at a local of this loop pass, which is why it is set again in each pass and cleared
    // after the loop.
    g_loadable = c.loader_can ? &modules : nullptr;
    g_loaded.clear();
    list(modules, c.user32_listed, c.gdi32_listed);
    Opt<CapturedImage> picture = capture_game_window();
    EXPECT_EQ(picture.has(), c.captured);
    if (picture) EXPECT_TRUE(is_pattern(*picture, 64, 48));
    // Tried once for the load, whatever the outcome.
    EXPECT_EQ(capture_game_window().has(), c.captured);
    EXPECT_EQ(g_loaded, c.loaded);
    EXPECT_TRUE(all_released());
  }
  g_loadable = nullptr;
}

TEST_F(Capture, WithoutTheLoadersCellUnlistedModulesAreMissing) {
  // No game image: LoadLibraryExW cannot be resolved.
  fake_gdi::Modules modules;
  // user32 is listed and gdi32 is not. Even GetForegroundWindow, which could be found, must not be
  // called, because the set is incomplete.
  list(modules, true, false);
  EXPECT_FALSE(capture_game_window().has());
  EXPECT_TRUE(fake_gdi::state().calls.empty());
}

TEST_F(Capture, ARequiredFunctionMissingFailsEveryCapture) {
  std::vector<std::string> required;
  for (const char* name : fake_gdi::USER32_FUNCTIONS) required.push_back(name);
  for (const char* name : fake_gdi::GDI32_FUNCTIONS) required.push_back(name);
  for (const char* name : fake_gdi::KERNEL_FUNCTIONS) required.push_back(name);
  for (const std::string& name : required) {
    // These two are optional: without them a capture skips a way instead of failing, which
    // OptionalFunctionsOnlySkipTheirWays covers.
    if (name == "PrintWindow" || name == "ClientToScreen") continue;
    SCOPED_TRACE(name);
    fake_host::fresh_load();
    // The set given to Modules names the functions to leave out, so each pass lacks exactly one.
    fake_gdi::Modules modules({name});
    list(modules);
    EXPECT_FALSE(capture_game_window().has());
    EXPECT_FALSE(capture_game_window().has());
    EXPECT_FALSE(capture_scaled(1280).has());
    EXPECT_TRUE(fake_gdi::state().calls.empty()) << "nothing of a half-found set is called";
    EXPECT_TRUE(fake_host::take_debug_lines().empty());
  }
}

TEST_F(Capture, GetCurrentProcessIdFromKernelbaseElseKernel32) {
  struct Case {
    bool kernelbase, kernel32, captured;
  } cases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kernelbase << c.kernel32);
    fake_host::fresh_load();
    fake_gdi::Modules modules;
    // Built by hand because list() adds kernelbase to every process. user32 and gdi32 are present
    // in all four cases, so the outcome depends on where GetCurrentProcessId can be found.
    process_ = std::make_unique<fake_modules::Process>();
    if (c.kernelbase) process_->add(modules.kernelbase());
    if (c.kernel32) process_->add(modules.kernel32());
    process_->add(modules.user32());
    process_->add(modules.gdi32());
    process_->install();
    EXPECT_EQ(capture_game_window().has(), c.captured);
    if (!c.captured) EXPECT_TRUE(fake_gdi::state().calls.empty());
    EXPECT_TRUE(all_released());
  }
}

TEST_F(Capture, TheLookupIsRememberedForTheWholeLoad) {
  // BitBlt is a required function, so this first lookup fails and the failure is what the load
  // remembers.
  fake_gdi::Modules broken({"BitBlt"});
  list(broken);
  EXPECT_FALSE(capture_game_window().has());
  // The whole set appearing later changes nothing for this load.
  fake_gdi::Modules whole;
  list(whole);
  EXPECT_FALSE(capture_game_window().has());
  EXPECT_TRUE(fake_gdi::state().calls.empty());

  // A fresh load finds them; from then on the modules' list is not read again.
  fake_host::fresh_load();
  ASSERT_TRUE(capture_game_window().has());
  // Takes the module list away while the modules themselves live on in the local above. The
  // functions already found stay callable, and a second lookup would find no list to read.
  process_.reset();
  EXPECT_TRUE(capture_game_window().has());
}

// The order of the ways is screen copy, PrintWindow, window copy. In the first case the screen
// copy succeeds and is read with GetDIBits, but its flat picture is rejected; PrintWindow is
// missing, so the window copy delivers. Without a screen position from ClientToScreen the screen
// copy is not tried at all.
TEST_F(Capture, OptionalFunctionsOnlySkipTheirWays) {
  struct Case {
    const char* name;
    std::set<std::string> missing, failing;
    Copy screen;
    std::vector<std::string> copies;
    std::string way;
  } cases[] = {
      {"no PrintWindow, flat screen", {"PrintWindow"}, {}, Copy::Flat,
       {"GetForegroundWindow", "GetClientRect", "ClientToScreen", "BitBlt(screen 200,100)",
        "GetDIBits", "BitBlt(window 0,0)", "GetDIBits"},
       "window BitBlt"},
      {"no ClientToScreen", {"ClientToScreen"}, {}, Copy::Pattern,
       {"GetForegroundWindow", "GetClientRect", "PrintWindow", "GetDIBits"},
       "PrintWindow (full content)"},
      {"ClientToScreen fails", {}, {"ClientToScreen"}, Copy::Pattern,
       {"GetForegroundWindow", "GetClientRect", "ClientToScreen", "PrintWindow", "GetDIBits"},
       "PrintWindow (full content)"},
      {"neither", {"PrintWindow", "ClientToScreen"}, {}, Copy::Pattern,
       {"GetForegroundWindow", "GetClientRect", "BitBlt(window 0,0)", "GetDIBits"},
       "window BitBlt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_host::fresh_load();
    fake_gdi::Modules modules(c.missing);
    fake_gdi::state().failing = c.failing;
    fake_gdi::state().screen = c.screen;
    list(modules);
    Opt<CapturedImage> image = capture_game_window();
    ASSERT_TRUE(image.has());
    EXPECT_TRUE(is_pattern(*image, 64, 48));
    EXPECT_EQ(copies(), c.copies);
    std::vector<std::string> lines = fake_host::take_debug_lines();
    ASSERT_FALSE(lines.empty());
    // Just the last line is pinned, so a rejected way may log something before it.
    EXPECT_EQ(lines.back(), CAPTURING + c.way + " (64x48, first pixel BGR 0,0,0)");
    EXPECT_TRUE(all_released());
  }
}

// [SECTION] The foreground window's owner ---------------------------------------------------

TEST_F(Capture, AWindowOfAnotherProcessIsNeverCaptured) {
  // After an alt-tab, or an action queued while another program is in front:
  // any copy would be that program's contents.
  struct Case {
    const char* name;
    u32 window_process;
    std::set<std::string> failing;
  } cases[] = {
      {"another process's window", 77, {}},
      {"the owner cannot be told", 4242, {"GetWindowThreadProcessId"}},
  };
  fake_gdi::Modules modules;
  list(modules);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_gdi::State& s = fake_gdi::state();
    s.calls.clear();
    s.window_process = c.window_process;
    s.failing = c.failing;
    EXPECT_FALSE(capture_game_window().has());
    EXPECT_FALSE(capture_scaled(1280).has());
    // One GetForegroundWindow for each of the two captures above. The fake does not list the owner
    // lookup, so what matters is that GetClientRect and the copies are absent.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"GetForegroundWindow", "GetForegroundWindow"}))
        << "no way is tried";
    EXPECT_TRUE(fake_host::take_debug_lines().empty());
  }
  // Asked again at every capture: the game's window back in front is captured.
  fake_gdi::state().window_process = fake_gdi::state().current_process;
  fake_gdi::state().failing.clear();
  Opt<CapturedImage> image = capture_game_window();
  ASSERT_TRUE(image.has());
  EXPECT_TRUE(is_pattern(*image, 64, 48));
  // And the other way round: our process's id changing is followed too.
  fake_gdi::state().current_process = 5000;
  // The window's owner is still the old id, so the two no longer match. This holds the capture to
  // asking for its own id each time rather than keeping it with the lookup.
  EXPECT_FALSE(capture_game_window().has());
  EXPECT_TRUE(all_released());
}

// [SECTION] Client-area limits ------------------------------------------------------------

TEST_F(Capture, ClientAreasOutsideTheLimitsAreRefusedWithoutTryingAWay) {
  struct Case {
    // Sizes are right minus left and bottom minus top: -100 to 300 and 50 to 250 give 400x200. The
    // extreme rows guard against 32-bit wrapping: in the last one the height is -4294967295, which
    // would wrap to 1 and pass for a valid size.
    i32 left, top, right, bottom;
    u32 width, height;  // 0: refused
  } cases[] = {
      {0, 0, 7680, 4320, 7680, 4320},
      {-100, 50, 300, 250, 400, 200},
      {0, 0, 7681, 4320, 0, 0},
      {0, 0, 7680, 4321, 0, 0},
      {0, 0, 2, 1, 2, 1},
      {0, 0, 0, 0, 0, 0},  // minimised
      {5, 5, 5, 400, 0, 0},
      {0, 0, 300, -1, 0, 0},
      {-2147483647 - 1, 0, 2147483647, 10, 0, 0},
      {0, 2147483647, 10, -2147483647 - 1, 0, 0},
  };
  fake_gdi::Modules modules;
  list(modules);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.right << "," << c.bottom);
    fake_gdi::State& s = fake_gdi::state();
    s.calls.clear();
    s.left = c.left, s.top = c.top, s.right = c.right, s.bottom = c.bottom;
    Opt<CapturedImage> image = capture_game_window();
    if (c.width == 0) {
      EXPECT_FALSE(image.has());
      // The refusal has to come straight after the rectangle is read, before ClientToScreen or a
      // device context is asked for.
      EXPECT_EQ(s.calls, (std::vector<std::string>{"GetForegroundWindow", "GetClientRect"}));
    } else {
      ASSERT_TRUE(image.has());
      EXPECT_TRUE(is_pattern(*image, c.width, c.height));
    }
  }
  EXPECT_TRUE(all_released());
}

TEST_F(Capture, NoForegroundWindowOrNoClientRectangle) {
  fake_gdi::Modules modules;
  list(modules);
  fake_gdi::state().foreground = nullptr;
  EXPECT_FALSE(capture_game_window().has());
  EXPECT_EQ(fake_gdi::state().calls, std::vector<std::string>{"GetForegroundWindow"});
  // Restores a non-null window so that the second half gets past the first check and stops at
  // GetClientRect instead.
  fake_gdi::state().foreground = reinterpret_cast<void*>(0x6a64);
  fake_gdi::state().calls.clear();
  fake_gdi::state().failing = {"GetClientRect"};
  EXPECT_FALSE(capture_game_window().has());
  EXPECT_EQ(fake_gdi::state().calls,
            (std::vector<std::string>{"GetForegroundWindow", "GetClientRect"}));
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

// [SECTION] Failing ways release what they took ---------------------------------------------

TEST_F(Capture, EveryObjectIsReleasedWhateverFails) {
  // The first four cases break a function that all three ways depend on, so no picture can come
  // out and the interest lies in the cleanup. The last one fails two copies and lets the window
  // copy succeed, so objects of failed ways and of a successful one are counted together.
  struct Case {
    const char* name;
    std::set<std::string> failing;
    Copy screen, print;
    bool captured;
  } cases[] = {
      {"GetDC", {"GetDC"}, Copy::Pattern, Copy::Pattern, false},
      {"CreateCompatibleDC", {"CreateCompatibleDC"}, Copy::Pattern, Copy::Pattern, false},
      {"CreateCompatibleBitmap", {"CreateCompatibleBitmap"}, Copy::Pattern, Copy::Pattern, false},
      {"GetDIBits", {"GetDIBits"}, Copy::Pattern, Copy::Pattern, false},
      {"the first two copies", {}, Copy::Fail, Copy::Fail, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_host::fresh_load();
    fake_gdi::Modules modules;
    fake_gdi::State& s = fake_gdi::state();
    s.failing = c.failing;
    s.screen = c.screen;
    s.print = c.print;
    list(modules);
    Opt<CapturedImage> image = capture_game_window();
    EXPECT_EQ(image.has(), c.captured);
    if (image) {
      EXPECT_TRUE(is_pattern(*image, 64, 48));
      EXPECT_EQ(fake_host::take_debug_lines(),
                std::vector<std::string>{CAPTURING + "window BitBlt (64x48, first pixel BGR 0,0,0)"});
    } else {
      EXPECT_TRUE(fake_host::take_debug_lines().empty());
    }
    EXPECT_TRUE(all_released());
  }
  // Every way failing its copy: nothing captured either.
  fake_host::fresh_load();
  fake_gdi::Modules modules;
  // Sets all three copies to fail while the GDI objects are still created, so each way gets as far
  // as its copy before it has to clean up.
  fake_gdi::state().screen = fake_gdi::state().print = fake_gdi::state().window = Copy::Fail;
  list(modules);
  EXPECT_FALSE(capture_game_window().has());
  EXPECT_TRUE(all_released());
}
