// Scenario lines of the game window: opening and closing it, its size,
// what it shows and the cover over it.
#include "tools/harness/scenario/section.h"

namespace zk_harness {

namespace {

// Puts the error text beside the attempt, so that "window open" can return the result directly.
bool open_window(Scenario& s, int width, int height) {
  if (s.window().open(width, height)) return true;
  return s.fail("cannot open the game window");
}

// The rows other than "window open" call this before they look at their words, so without a window
// the error names that cause and not a bad word.
bool window_needed(Scenario& s) {
  if (s.window().hwnd()) return true;
  return s.fail("no game window (window open first)");
}

// No words (the default colour), or three: B G R.
bool parse_bgr(const Words& w, size_t at, Bgr& out) {
  // The output is left alone here, so the caller's initial colour is the default. The index says
  // where the colour begins: 0 for "window paint flat", 1 for "window cover", whose first word is
  // on or off.
  if (w.size() == at) return true;
  u64 b, g, r;
  if (w.size() != at + 3 || !parse_u64(w[at], b) || !parse_u64(w[at + 1], g) || !parse_u64(w[at + 2], r) ||
      b > 255 || g > 255 || r > 255)
    return false;
  // Written only after all three values have passed the 0 to 255 test, so a bad line never leaves
  // half a colour behind.
  out = Bgr{u8(b), u8(g), u8(r)};
  return true;
}

}  // namespace

std::vector<ScenarioCommand> window_commands() {
  return {
    {"window open", "[W H]",
     "opens the game window (default 1280x720); when it is open already, a size given "
     "resizes it, with a note",
     [](Scenario& s, const Words& a) {
       u64 width = 1280, height = 720;
       // Zero is refused for either side; with no words the defaults stand.
       if (a.size() == 2 && (!parse_u64(a[0], width) || !parse_u64(a[1], height) || !width || !height))
         return false;
       // Only a window that does not exist yet gets the default size.
       if (!s.window().hwnd()) return open_window(s, int(width), int(height));
       // An open window without a size on the line keeps its current size and does not go back to
       // 1280x720.
       if (a.empty()) return true;
       // Read before the resize, as the note below needs the old size.
       int was_w = s.window().client_width(), was_h = s.window().client_height();
       // The size is already right, so there is neither a resize nor a note.
       if (was_w == int(width) && was_h == int(height)) return true;
       s.window().resize(int(width), int(height));
       s.note("the game window was open at " + std::to_string(was_w) + "x" + std::to_string(was_h) +
              "; the later size wins: " + std::to_string(width) + "x" + std::to_string(height));
       return true;
     }},
    {"window show", "", "shows, restores and brings the game window to the front",
     [](Scenario& s, const Words&) { return window_needed(s) && (s.window().show(), true); }},
    {"window minimize", "", "minimises the game window",
     [](Scenario& s, const Words&) { return window_needed(s) && (s.window().minimize(), true); }},
    {"window hide", "", "hides the game window",
     [](Scenario& s, const Words&) { return window_needed(s) && (s.window().hide(), true); }},
    {"window close", "", "closes the game window",
     [](Scenario& s, const Words&) { return window_needed(s) && (s.window().close(), true); }},
    {"window resize", "W H", "gives the game window this client size",
     [](Scenario& s, const Words& a) {
       u64 width = 0, height = 0;
       // Comes before the parsing, so that a missing window is the error reported.
       if (!window_needed(s)) return false;
       if (!parse_u64(a[0], width) || !parse_u64(a[1], height)) return false;
       s.window().resize(int(width), int(height));
       return true;
     }},
    {"window print-client", "on|off", "whether WM_PRINTCLIENT is answered (off: PrintWindow gives flat black)",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!window_needed(s)) return false;
       if (!on_off(a[0], flag)) return false;
       s.window().answer_print_client(flag);
       return true;
     }},
    {"window paint pattern", "", "the window shows its known pattern",
     [](Scenario& s, const Words&) {
       // The comma drops the result of set_paint() and yields true; with no window the && stops
       // before the call and the line fails.
       return window_needed(s) && (s.window().set_paint(Paint::Pattern), true);
     }},
    {"window paint flat", "[B G R]", "the window shows one colour (default black)",
     [](Scenario& s, const Words& a) {
       // Black, unless parse_bgr() finds three values to replace it.
       Bgr colour{0, 0, 0};
       if (!window_needed(s)) return false;
       if (!parse_bgr(a, 0, colour)) return false;
       s.window().set_paint(Paint::Flat, colour);
       return true;
     }},
    {"window cover", "on|off [B G R]", "a flat window over the game that screen copies see and window copies do not",
     [](Scenario& s, const Words& a) {
       Bgr colour{0, 0, 0};
       bool flag = false;
       if (!window_needed(s)) return false;
       // The colour is optional for "off" too, and a malformed one fails the line before the cover
       // changes.
       if (!on_off(a[0], flag) || !parse_bgr(a, 1, colour)) return false;
       s.window().cover(flag, colour);
       return true;
     }},
  };
}

}  // namespace zk_harness
