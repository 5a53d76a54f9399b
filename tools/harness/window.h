// The game window: a top-level window painted with a known pattern (or one
// flat colour), on the thread that creates it (pumped by Harness::frame and
// by pump()), and the other program of a "player switched away" test.
#pragma once

#include <windows.h>

#include "tools/harness/options.h"

namespace zk_harness {

struct Bgr {
  u8 b, g, r;
  bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
  bool operator!=(const Bgr& o) const { return !(*this == o); }
};
// The pattern at client pixel (x, y): never flat over any 2x1 area.
inline Bgr pattern_pixel(u32 x, u32 y) {
  return Bgr{u8((x * 3 + y) & 0xFF), u8((y * 5 + x / 2) & 0xFF), u8((x ^ y) & 0xFF)};
}

enum class Paint { Pattern, Flat };

class GameWindow {
 public:
  GameWindow() = default;
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Creates the window with this client size at the screen position and
  // shows it in the foreground.
  bool open(int width, int height, int x = 40, int y = 40);
  void close();
  HWND hwnd() const { return hwnd_; }
  void show();       // shown, restored and in the foreground
  void minimize();
  void hide();
  void resize(int width, int height);  // client size
  // Whether the window procedure answers WM_PRINTCLIENT (PrintWindow then
  // copies the pattern; otherwise PrintWindow gives flat black).
  void answer_print_client(bool on) { answer_print_client_ = on; }
  // Pattern (default) or one flat colour for every way of copying.
  void set_paint(Paint paint, Bgr flat = Bgr{0, 0, 0});
  // A flat window laid over the game window that never takes the
  // foreground: screen copies see it, window copies see the game.
  void cover(bool on, Bgr colour = Bgr{0, 0, 0});
  int client_width() const;
  int client_height() const;
  static void pump();

  bool answer_print_client_flag() const { return answer_print_client_; }
  Paint paint() const { return paint_; }
  Bgr flat_colour() const { return flat_; }

 private:
  HWND hwnd_ = nullptr;
  HWND cover_ = nullptr;
  bool answer_print_client_ = true;
  Paint paint_ = Paint::Pattern;
  Bgr flat_{0, 0, 0};
  Bgr cover_colour_{0, 0, 0};
  friend LRESULT CALLBACK game_window_proc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK cover_window_proc(HWND, UINT, WPARAM, LPARAM);
};

// Paints the window's current look into a device context at (0, 0).
void paint_game_window(const GameWindow& window, HDC dc, int width, int height);

// The other program of a "player switched away" test: run in a second process
// (the test or benchmark program started again with an argument of its own),
// it opens one plain 320x240 window at (x, y), takes the foreground and
// pumps messages until that process is ended. Returns the process's exit code.
int run_other_program_window(int x, int y);

}  // namespace zk_harness
