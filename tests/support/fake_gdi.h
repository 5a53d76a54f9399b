// The user32, gdi32 and kernel functions of the screen capture for native programs:
// they answer from the state below, check their arguments the way Windows
// would rely on them, count the objects still alive and record the calls
// that show which copy ways were tried. Built as in-memory modules a test
// lists in its process (or hands out from a fake LoadLibraryExW).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fake_modules.h"

namespace fake_gdi {

// What one way's copy leaves in its bitmap.
enum class Copy {
  Pattern,  // the window's pattern (never one flat colour beyond 1 x 1)
  Flat,     // every pixel the flat colour
  Fail      // BitBlt or PrintWindow answers 0
};

struct Bgr {
  zelkor::u8 b, g, r;
  bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};
// The pattern at (x, y); the fourth byte of a delivered pixel is 0xEE.
Bgr pattern_pixel(zelkor::u32 x, zelkor::u32 y);

struct State {
  void* foreground = reinterpret_cast<void*>(0x6a60);  // null: no foreground window
  zelkor::u32 window_process = 4242;   // GetWindowThreadProcessId's process of the window
  zelkor::u32 current_process = 4242;  // GetCurrentProcessId
  zelkor::i32 left = 0, top = 0, right = 64, bottom = 48;  // GetClientRect's answer
  zelkor::i32 screen_x = 200, screen_y = 100;              // the client corner on the screen
  Copy screen = Copy::Pattern;  // BitBlt from the screen
  Copy print = Copy::Pattern;   // PrintWindow
  Copy window = Copy::Pattern;  // BitBlt from the window
  Bgr flat = {10, 20, 30};
  // Functions that answer with failure: "GetWindowThreadProcessId" (0, the
  // process id not written), "GetClientRect", "ClientToScreen", "GetDC",
  // "CreateCompatibleDC", "CreateCompatibleBitmap", "GetDIBits".
  std::set<std::string> failing;

  // Calls that show the ways: "GetForegroundWindow", "GetClientRect",
  // "ClientToScreen", "GetDC(screen)", "GetDC(window)", "BitBlt(screen 200,100)",
  // "BitBlt(window 0,0)", "PrintWindow", "GetDIBits".
  std::vector<std::string> calls;
  int device_contexts = 0;  // from GetDC, not yet released
  int memory_contexts = 0;  // from CreateCompatibleDC, not yet deleted
  int bitmaps = 0;          // from CreateCompatibleBitmap, not yet deleted
  std::vector<std::string> problems;  // arguments Windows would not accept
};
// Reset by every Modules constructor.
State& state();

// The capture's exported names, user32's, gdi32's, then those of both
// kernel modules.
extern const char* const USER32_FUNCTIONS[7];
extern const char* const GDI32_FUNCTIONS[7];
extern const char* const KERNEL_FUNCTIONS[1];

// "USER32.dll", "GDI32.dll", "KernelBase.dll" and "KERNEL32.DLL" with every
// capture function except `missing`.
class Modules {
 public:
  explicit Modules(const std::set<std::string>& missing = {});
  const fake_modules::Module& user32() const { return *user32_; }
  const fake_modules::Module& gdi32() const { return *gdi32_; }
  const fake_modules::Module& kernelbase() const { return *kernelbase_; }
  const fake_modules::Module& kernel32() const { return *kernel32_; }

 private:
  std::unique_ptr<fake_modules::Module> user32_, gdi32_, kernelbase_, kernel32_;
};

}  // namespace fake_gdi
