// Scenario lines of the keyboard: presses, by the framework's key names and
// Ctrl+Shift+F12 style combinations, through SendInput while the game
// window is in the foreground, else through the game's key-state buffer.
#include "tools/harness/scenario/section.h"

#include "zelkor/registry.h"

namespace zk_harness {

namespace {

// A key name; false with the error "unknown key NAME" set.
bool parse_key(Scenario& s, const std::string& name, u8& vk) {
  vk = vk_by_name(name);
  if (vk) return true;
  return s.fail("unknown key " + (name.empty() ? std::string("(empty)") : name));
}

bool parse_combo(Scenario& s, const std::string& combo, std::vector<u8>& keys) {
  keys.clear();
  size_t start = 0;
  for (;;) {
    size_t plus = combo.find('+', start);
    u8 vk = 0;
    if (!parse_key(s, combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start), vk))
      return false;
    keys.push_back(vk);
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

void key(Scenario& s, u8 vk, bool down) {
  // The mod reads the keyboard with GetAsyncKeyState while the game window is
  // in the foreground, else from the game's own key-state buffer.
  if (s.window().hwnd() && GetForegroundWindow() == s.window().hwnd())
    send_key(vk, down);
  else
    s.harness().input().set_game_key(vk, down);
}

void press(Scenario& s, const std::vector<u8>& keys, int hold_frames) {
  Harness& harness = s.harness();
  for (u8 vk : keys) key(s, vk, true);
  harness.frames(hold_frames);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) key(s, *it, false);
  // The mod records the release at the next frame and ignores a new press
  // within PRESS_BOUNCE_MS of it: frames run until that window is over, so
  // that two presses in a row are two presses.
  harness.frame();
  const u64 released_at = harness.host().time_ms();
  int frames_up = 1;
  while (frames_up < 2 || harness.host().time_ms() - released_at < zelkor::PRESS_BOUNCE_MS) {
    harness.frame();
    ++frames_up;
  }
}

}  // namespace

std::vector<ScenarioCommand> key_commands() {
  return {
    {"press", "KEY [FRAMES]",
     "holds a key or combination for FRAMES frames (default 3, at least 2), then keeps it up "
     "until a next press counts",
     [](Scenario& s, const Words& a) {
       std::vector<u8> keys;
       if (!parse_combo(s, a[0], keys)) return false;
       u64 hold = 3;
       if (a.size() == 2 && (!parse_u64(a[1], hold) || hold < 2))
         return s.fail("a key is held at least 2 frames");
       press(s, keys, int(hold));
       return true;
     }},
    {"hold", "KEY", "puts a key down (and leaves it down)",
     [](Scenario& s, const Words& a) {
       u8 vk = 0;
       if (!parse_key(s, a[0], vk)) return false;
       key(s, vk, true);
       return true;
     }},
    {"release", "KEY", "lets a key up",
     [](Scenario& s, const Words& a) {
       u8 vk = 0;
       if (!parse_key(s, a[0], vk)) return false;
       key(s, vk, false);
       return true;
     }},
  };
}

}  // namespace zk_harness
