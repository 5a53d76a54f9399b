// The scenario runner behind harness.exe --scenario.
#include "tools/harness/scenario.h"

#include "tools/harness/timecycle.h"
#include "zelkor/registry.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace zk_harness {

namespace {

bool parse_u64(const std::string& text, u64& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoull(text.c_str(), &end, 0);
  return end && *end == 0 && text[0] != '-';
}

bool parse_i64(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 0);
  return end && *end == 0;
}

bool parse_f32(const std::string& text, f32& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return end && *end == 0;
}

bool on_off(const std::string& text, bool& out) {
  if (text == "on") return out = true, true;
  if (text == "off") return out = false, true;
  return false;
}

std::wstring backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return widen(path);
}

bool parse_bgr(const std::vector<std::string>& w, size_t at, Bgr& out) {
  if (w.size() == at) return true;
  u64 b, g, r;
  if (w.size() != at + 3 || !parse_u64(w[at], b) || !parse_u64(w[at + 1], g) || !parse_u64(w[at + 2], r) ||
      b > 255 || g > 255 || r > 255)
    return false;
  out = Bgr{u8(b), u8(g), u8(r)};
  return true;
}

bool notice_shown(const Harness& harness, const std::string& part) {
  for (const auto& text : harness.notice_texts())
    if (text.find(part) != std::string::npos) return true;
  return false;
}

bool game_file_found(const Harness& harness, const std::string& relative) {
  std::wstring pattern = harness.game_path(backslashes(relative));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

}  // namespace

bool Scenario::split(const std::string& line, Words& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          word.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        } else {
          word.push_back(d);
        }
      }
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
    }
    words.push_back(word);
  }
  return true;
}

// [SECTION] The table of commands ---------------------------------------------------------
// One row per command. A row's run gets the words after its name, counted
// against its args; returning false without an error says "NAME takes ARGS".
// New commands go here (and into the README's scenario table).
// Controller buttons by name: XInput bits, and GameInput's own bits.
struct PadButtonName {
  const char* name;
  u16 xinput;
  u32 gameinput;
};
constexpr PadButtonName PAD_BUTTON_NAMES[] = {
    {"A", 0x1000, 0x0004},     {"B", 0x2000, 0x0008},      {"X", 0x4000, 0x0010},
    {"Y", 0x8000, 0x0020},     {"LB", 0x0100, 0x0400},     {"RB", 0x0200, 0x0800},
    {"L3", 0x0040, 0x1000},    {"R3", 0x0080, 0x2000},     {"View", 0x0020, 0x0002},
    {"Menu", 0x0010, 0x0001},  {"Up", 0x0001, 0x0040},     {"Down", 0x0002, 0x0080},
    {"Left", 0x0004, 0x0100},  {"Right", 0x0008, 0x0200},
};

const PadButtonName* pad_button(const std::string& name) {
  for (const PadButtonName& b : PAD_BUTTON_NAMES)
    if (_stricmp(b.name, name.c_str()) == 0) return &b;
  return nullptr;
}

// The buttons named from `first` on (all: every button); false on an unknown name.
bool pad_buttons(Scenario& s, std::string& error, const Words& a, size_t first, u16& xinput,
                 u32& gameinput) {
  xinput = 0;
  gameinput = 0;
  for (size_t i = first; i < a.size(); ++i) {
    if (a[i] == "all") {
      xinput = 0xFFFF;
      gameinput = 0xFFFFFFFF;
      continue;
    }
    const PadButtonName* b = pad_button(a[i]);
    if (!b) {
      error = "unknown button " + a[i] + " (A B X Y LB RB L3 R3 View Menu Up Down Left Right)";
      return false;
    }
    xinput = u16(xinput | b->xinput);
    gameinput |= b->gameinput;
  }
  return true;
}

bool parse_slot(const std::string& text, u64 limit, u64& out) { return parse_u64(text, out) && out < limit; }

bool parse_axis(const std::string& text, int16_t& out) {
  long long v = 0;
  if (!parse_i64(text, v) || v < -32767 || v > 32767) return false;
  out = int16_t(v);
  return true;
}

struct ScenarioCommands {
  static const std::vector<ScenarioCommand> rows;

  // The pad commands: change one XInput slot, then hand it to the fake library.
  template <typename Change>
  static bool xinput(Scenario& s, const Words& a, Change change) {
    u64 user = 0;
    if (!parse_slot(a[0], 4, user)) return false;
    if (!Harness::fake_xinput_loaded()) {
      s.error_ = "the fake XInput library is not loaded";
      return false;
    }
    FakePad& pad = s.pads_[user];
    if (!change(pad)) return false;
    Harness::set_xinput_pad(u32(user), pad);
    return true;
  }
  template <typename Change>
  static bool game_pad(Scenario& s, const Words& a, Change change) {
    u64 slot = 0;
    if (!parse_slot(a[0], 5, slot)) return false;
    GamePadSetting& pad = s.game_pads_[slot];
    if (!change(pad)) return false;
    s.harness_.set_game_pad(u32(slot), pad);
    return true;
  }
  static void gameinput_update(Scenario& s) {
    s.harness_.set_gameinput_pad(s.gameinput_buttons_, s.gameinput_x_, s.gameinput_y_);
  }

  static bool window_needed(Scenario& s) {
    if (s.window_.hwnd()) return true;
    s.error_ = "no game window (window open first)";
    return false;
  }
  static bool expect_found(Scenario& s, bool wanted, bool found, const std::string& what) {
    s.expect(wanted == found, what);
    return true;
  }
  // A file under the game folder, with its parent folders.
  static bool write_game_file(Scenario& s, const std::string& relative, const std::string& text) {
    std::wstring path = s.harness_.game_path(backslashes(relative));
    size_t cut = path.find_last_of(L'\\');
    if (cut != std::wstring::npos) {
      // The parent folders, one by one.
      for (size_t at = s.harness_.game_dir().size() + 1; at <= cut; ++at)
        if (path[at] == L'\\') CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      s.error_ = "cannot write " + relative;
      return false;
    }
    DWORD done = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &done, nullptr);
    CloseHandle(h);
    return true;
  }
  // Root calls whose text (movie_call_text) contains `part`.
  static size_t movie_calls_with(const Scenario& s, const std::string& part) {
    size_t n = 0;
    for (const MovieRootCall& c : s.harness_.movie_calls())
      if (movie_call_text(c).find(part) != std::string::npos) ++n;
    return n;
  }
};

const std::vector<ScenarioCommand> ScenarioCommands::rows = {
    // [SECTION] Time
    {"frames", "N", "runs N frames (each moves the clock by --frame-ms)",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       s.harness_.frames(int(n));
       return true;
     }},
    {"wait", "MS", "runs frames until MS ms of the mod's clock have passed",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       u64 until = s.harness_.time_ms() + n;
       do s.harness_.frame();
       while (s.harness_.time_ms() < until);
       return true;
     }},
    {"advance", "MS", "moves the scenario clock without a frame",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       s.harness_.advance_ms(n);
       return true;
     }},
    {"sleep", "MS", "waits real time",
     [](Scenario&, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       Sleep(DWORD(n));
       return true;
     }},
    // [SECTION] Keys and entry points
    {"press", "KEY [FRAMES]",
     "holds a key or combination for FRAMES frames (default 3, at least 2), then keeps it up "
     "until a next press counts",
     [](Scenario& s, const Words& a) {
       std::vector<u8> keys;
       if (!s.parse_combo(a[0], keys)) return false;
       u64 hold = 3;
       if (a.size() == 2 && (!parse_u64(a[1], hold) || hold < 2)) {
         s.error_ = "a key is held at least 2 frames";
         return false;
       }
       s.press(keys, int(hold));
       return true;
     }},
    {"hold", "KEY", "puts a key down (and leaves it down)",
     [](Scenario& s, const Words& a) {
       u8 vk = 0;
       if (!s.parse_key(a[0], vk)) return false;
       s.key(vk, true);
       return true;
     }},
    {"release", "KEY", "lets a key up",
     [](Scenario& s, const Words& a) {
       u8 vk = 0;
       if (!s.parse_key(a[0], vk)) return false;
       s.key(vk, false);
       return true;
     }},
    {"queue", "NAME [CODE]", "zelkor_queue_action from another thread; with CODE, expects that result",
     [](Scenario& s, const Words& a) {
       long long code = 0;
       if (a.size() == 2 && !parse_i64(a[1], code)) return false;
       i32 got = s.harness_.queue_action_from_thread(a[0]);
       std::printf("harness:   zelkor_queue_action(%s) = %d\n", a[0].c_str(), got);
       if (a.size() == 2) s.expect(got == code, "queue " + a[0] + " returns " + a[1]);
       return true;
     }},
    {"early-init", "", "calls zelkor_early_init",
     [](Scenario& s, const Words&) {
       s.harness_.early_init();
       return true;
     }},
    {"early-init-all", "", "calls zelkor_early_init of every mod at once, each on its own thread",
     [](Scenario& s, const Words&) {
       s.harness_.early_init_all_at_once();
       return true;
     }},
    {"mod", "N", "the mod (0 first, in --dll order) that later queue, early-init, unload and reload call",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       if (s.harness_.select_mod(size_t(n))) return true;
       s.error_ = "no mod " + a[0];
       return false;
     }},
    {"unload", "[CODE]", "calls zelkor_unload; with CODE, expects that result",
     [](Scenario& s, const Words& a) {
       long long code = 0;
       if (a.size() == 1 && !parse_i64(a[0], code)) return false;
       i32 got = s.harness_.unload();
       std::printf("harness:   zelkor_unload() = %d\n", got);
       if (a.size() == 1) s.expect(got == code, "unload returns " + a[0]);
       return true;
     }},
    {"reload", "[N]",
     "unloads, unmaps, maps a fresh copy of the DLL (same game, same folder) and runs two frames "
     "(its start-up and first tick); N times (default 1), then prints what the host's allocator holds",
     [](Scenario& s, const Words& a) {
       u64 times = 1;
       if (a.size() == 1 && (!parse_u64(a[0], times) || times == 0)) return false;
       for (u64 i = 0; i < times; ++i) {
         if (!s.harness_.reload()) {
           s.error_ = s.harness_.error();
           return false;
         }
         s.harness_.frames(2);
       }
       // What the host's allocator holds after the reloads: a line to compare
       // between two reload lines of a scenario.
       std::printf("harness:   reloaded %llu time(s); the host's allocator holds %lld block(s), %lld byte(s)\n",
                   (unsigned long long)times, Harness::live_blocks(), Harness::live_bytes());
       return true;
     }},
    // [SECTION] The game window
    {"window open", "[W H]",
     "opens the game window (default 1280x720); when it is open already, a size given "
     "resizes it, with a note",
     [](Scenario& s, const Words& a) {
       u64 width = 1280, height = 720;
       if (a.size() == 2 && (!parse_u64(a[0], width) || !parse_u64(a[1], height) || !width || !height))
         return false;
       if (!s.window_.hwnd()) return s.open_window(int(width), int(height));
       if (a.empty()) return true;
       int was_w = s.window_.client_width(), was_h = s.window_.client_height();
       if (was_w == int(width) && was_h == int(height)) return true;
       s.window_.resize(int(width), int(height));
       s.note("the game window was open at " + std::to_string(was_w) + "x" + std::to_string(was_h) +
              "; the later size wins: " + std::to_string(width) + "x" + std::to_string(height));
       return true;
     }},
    {"window show", "", "shows, restores and brings the game window to the front",
     [](Scenario& s, const Words&) { return ScenarioCommands::window_needed(s) && (s.window_.show(), true); }},
    {"window minimize", "", "minimises the game window",
     [](Scenario& s, const Words&) { return ScenarioCommands::window_needed(s) && (s.window_.minimize(), true); }},
    {"window hide", "", "hides the game window",
     [](Scenario& s, const Words&) { return ScenarioCommands::window_needed(s) && (s.window_.hide(), true); }},
    {"window close", "", "closes the game window",
     [](Scenario& s, const Words&) { return ScenarioCommands::window_needed(s) && (s.window_.close(), true); }},
    {"window resize", "W H", "gives the game window this client size",
     [](Scenario& s, const Words& a) {
       u64 width = 0, height = 0;
       if (!ScenarioCommands::window_needed(s)) return false;
       if (!parse_u64(a[0], width) || !parse_u64(a[1], height)) return false;
       s.window_.resize(int(width), int(height));
       return true;
     }},
    {"window print-client", "on|off", "whether WM_PRINTCLIENT is answered (off: PrintWindow gives flat black)",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!ScenarioCommands::window_needed(s)) return false;
       if (!on_off(a[0], flag)) return false;
       s.window_.answer_print_client(flag);
       return true;
     }},
    {"window paint pattern", "", "the window shows its known pattern",
     [](Scenario& s, const Words&) {
       return ScenarioCommands::window_needed(s) && (s.window_.set_paint(Paint::Pattern), true);
     }},
    {"window paint flat", "[B G R]", "the window shows one colour (default black)",
     [](Scenario& s, const Words& a) {
       Bgr colour{0, 0, 0};
       if (!ScenarioCommands::window_needed(s)) return false;
       if (!parse_bgr(a, 0, colour)) return false;
       s.window_.set_paint(Paint::Flat, colour);
       return true;
     }},
    {"window cover", "on|off [B G R]", "a flat window over the game that screen copies see and window copies do not",
     [](Scenario& s, const Words& a) {
       Bgr colour{0, 0, 0};
       bool flag = false;
       if (!ScenarioCommands::window_needed(s)) return false;
       if (!on_off(a[0], flag) || !parse_bgr(a, 1, colour)) return false;
       s.window_.cover(flag, colour);
       return true;
     }},
    // [SECTION] The fake game
    {"notice-box", "on|off", "the game's notice box exists or not",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness_.set_notice_box(flag);
       return true;
     }},
    {"player", "on|off", "the player exists or not",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness_.set_player(flag);
       return true;
     }},
    {"player-model", "jason|lucia|N", "the player ped's model",
     [](Scenario& s, const Words& a) {
       u64 model = 0;
       if (a[0] == "jason") model = zelkor::game::MODEL_JASON;
       else if (a[0] == "lucia") model = zelkor::game::MODEL_LUCIA;
       else if (!parse_u64(a[0], model)) return false;
       s.harness_.ped().model = model;
       s.harness_.write_ped();
       return true;
     }},
    {"player-position", "X Y Z", "the player ped's position",
     [](Scenario& s, const Words& a) {
       PedState p = s.harness_.ped();
       if (!parse_f32(a[0], p.x) || !parse_f32(a[1], p.y) || !parse_f32(a[2], p.z)) return false;
       s.harness_.ped() = p;
       s.harness_.write_ped();
       return true;
     }},
    {"player-facing", "FX FY", "the player ped's forward direction",
     [](Scenario& s, const Words& a) {
       PedState p = s.harness_.ped();
       if (!parse_f32(a[0], p.forward_x) || !parse_f32(a[1], p.forward_y)) return false;
       s.harness_.ped() = p;
       s.harness_.write_ped();
       return true;
     }},
    {"game-languages", "on|off", "the game's language table is there or not",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness_.set_game_language_table(flag);
       return true;
     }},
    {"game-languages set", "CODES", "the table holds these languages of the catalogue, in order (en,de,fr)",
     [](Scenario& s, const Words& a) {
       std::vector<std::string> codes;
       std::istringstream in(a[0]);
       for (std::string code; std::getline(in, code, ',');) codes.push_back(code);
       return s.harness_.set_game_languages(codes);
     }},
    {"game-language-offered", "CODE on|off", "whether this edition offers the language by itself",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       return on_off(a[1], flag) && s.harness_.set_game_language_offered(a[0], flag);
     }},
    {"game-language", "CODE", "the language the game runs in",
     [](Scenario& s, const Words& a) { return s.harness_.set_game_language(a[0]); }},
    {"game-settings", "busy|idle", "the game's settings object is changing something, or idle",
     [](Scenario& s, const Words& a) {
       if (a[0] != "busy" && a[0] != "idle") return false;
       s.harness_.set_game_settings_busy(a[0] == "busy");
       return true;
     }},
    {"game-code language", "differs|matches",
     "one code byte of the language functions differs from the profile (the build check fails)",
     [](Scenario& s, const Words& a) {
       if (a[0] != "differs" && a[0] != "matches") return false;
       s.harness_.set_language_code_differs(a[0] == "differs");
       return true;
     }},
    {"key-churn", "on|off",
     "every read of the game's key-state counter sees a new value (the n-th copy holds only the key 'A' + n)",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness_.set_key_counter_churn(flag);
       return true;
     }},
    {"clock-time", "H M [S]", "what GET_CLOCK_HOURS, _MINUTES and _SECONDS return",
     [](Scenario& s, const Words& a) {
       u64 h = 0, m = 0, sec = 0;
       if (!parse_u64(a[0], h) || !parse_u64(a[1], m) || (a.size() == 3 && !parse_u64(a[2], sec))) return false;
       s.harness_.set_clock_time(u32(h), u32(m), u32(sec));
       return true;
     }},
    // [SECTION] Controllers
    {"pad hold", "USER BUTTON [BUTTON] [BUTTON] [BUTTON]",
     "XInput user 0-3 is connected and holds the buttons (A B X Y LB RB L3 R3 View Menu Up Down Left Right)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::xinput(s, a, [&](FakePad& pad) {
         u16 bits = 0;
         u32 unused = 0;
         if (!pad_buttons(s, s.error_, a, 1, bits, unused)) return false;
         pad.connected = true;
         pad.buttons = u16(pad.buttons | bits);
         return true;
       });
     }},
    {"pad release", "USER BUTTON|all [BUTTON] [BUTTON] [BUTTON]", "XInput user 0-3 lets the buttons go",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::xinput(s, a, [&](FakePad& pad) {
         u16 bits = 0;
         u32 unused = 0;
         if (!pad_buttons(s, s.error_, a, 1, bits, unused)) return false;
         pad.buttons = u16(pad.buttons & ~bits);
         return true;
       });
     }},
    {"pad stick", "USER X Y", "XInput user 0-3's left stick (-32767 .. 32767, up and right positive)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::xinput(s, a, [&](FakePad& pad) {
         if (!parse_axis(a[1], pad.stick_x) || !parse_axis(a[2], pad.stick_y)) return false;
         pad.connected = true;
         return true;
       });
     }},
    {"pad trigger", "USER LEFT RIGHT", "XInput user 0-3's triggers (0 .. 255)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::xinput(s, a, [&](FakePad& pad) {
         u64 l = 0, r = 0;
         if (!parse_u64(a[1], l) || !parse_u64(a[2], r) || l > 255 || r > 255) return false;
         pad.left_trigger = u8(l), pad.right_trigger = u8(r);
         pad.connected = true;
         return true;
       });
     }},
    {"pad connect", "USER on|off", "XInput user 0-3 is connected or not (off also lets everything go)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::xinput(s, a, [&](FakePad& pad) {
         bool on = false;
         if (!on_off(a[1], on)) return false;
         if (on) pad.connected = true;
         else pad = FakePad{};
         return true;
       });
     }},
    {"gameinput", "absent|create-fails|no-reading|reading",
     "how far GameInput gets (absent, as under Wine, by default); read once per load of the mod",
     [](Scenario& s, const Words& a) {
       if (a[0] == "absent") s.harness_.set_gameinput(GameInputMode::Absent);
       else if (a[0] == "create-fails") s.harness_.set_gameinput(GameInputMode::CreateFails);
       else if (a[0] == "no-reading") s.harness_.set_gameinput(GameInputMode::NoReading);
       else if (a[0] == "reading") s.harness_.set_gameinput(GameInputMode::Reading);
       else return false;
       return true;
     }},
    {"gameinput hold", "BUTTON [BUTTON] [BUTTON] [BUTTON]", "GameInput's gamepad holds the buttons",
     [](Scenario& s, const Words& a) {
       u16 unused = 0;
       u32 bits = 0;
       if (!pad_buttons(s, s.error_, a, 0, unused, bits)) return false;
       s.gameinput_buttons_ |= bits;
       ScenarioCommands::gameinput_update(s);
       return true;
     }},
    {"gameinput release", "BUTTON|all [BUTTON] [BUTTON] [BUTTON]", "GameInput's gamepad lets the buttons go",
     [](Scenario& s, const Words& a) {
       u16 unused = 0;
       u32 bits = 0;
       if (!pad_buttons(s, s.error_, a, 0, unused, bits)) return false;
       s.gameinput_buttons_ &= ~bits;
       ScenarioCommands::gameinput_update(s);
       return true;
     }},
    {"gameinput stick", "X Y", "GameInput's left stick (-1 .. 1, up and right positive)",
     [](Scenario& s, const Words& a) {
       if (!parse_f32(a[0], s.gameinput_x_) || !parse_f32(a[1], s.gameinput_y_)) return false;
       ScenarioCommands::gameinput_update(s);
       return true;
     }},
    {"game-pad hold", "SLOT BUTTON [BUTTON] [BUTTON] [BUTTON]",
     "the game's pad object in slot 0-4 is there, connected, and holds the buttons",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::game_pad(s, a, [&](GamePadSetting& pad) {
         u16 bits = 0;
         u32 unused = 0;
         if (!pad_buttons(s, s.error_, a, 1, bits, unused)) return false;
         pad.present = true;
         pad.buttons = u16(pad.buttons | game_pad_bits(bits));
         return true;
       });
     }},
    {"game-pad release", "SLOT BUTTON|all [BUTTON] [BUTTON] [BUTTON]", "the game's pad in slot 0-4 lets the buttons go",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::game_pad(s, a, [&](GamePadSetting& pad) {
         u16 bits = 0;
         u32 unused = 0;
         if (!pad_buttons(s, s.error_, a, 1, bits, unused)) return false;
         pad.buttons = u16(pad.buttons & ~game_pad_bits(bits));
         return true;
       });
     }},
    {"game-pad stick", "SLOT X Y", "the game's pad in slot 0-4: left stick (-1 .. 1, up and right positive)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::game_pad(s, a, [&](GamePadSetting& pad) {
         f32 x = 0, y = 0;
         if (!parse_f32(a[1], x) || !parse_f32(a[2], y)) return false;
         pad.present = true;
         pad.stick_x = x;
         pad.stick_y = -y;  // the game keeps down positive
         return true;
       });
     }},
    {"game-pad slot", "SLOT on|off|disconnected|wrong-type",
     "the game's pad slot 0-4 holds a connected pad, nothing, a disconnected pad or another object",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::game_pad(s, a, [&](GamePadSetting& pad) {
         if (a[1] == "off") pad = GamePadSetting{};
         else if (a[1] == "on") pad.present = true, pad.connected = true, pad.type = zelkor::game::GAME_PAD_TYPE;
         else if (a[1] == "disconnected") pad.present = true, pad.connected = false;
         else if (a[1] == "wrong-type") pad.present = true, pad.type = zelkor::game::GAME_PAD_TYPE + 1;
         else return false;
         return true;
       });
     }},
    // [SECTION] Files and the environment
    {"write-mode", "normal|fail|short [N]",
     "WriteFile works, fails, or writes half; with N, only the N-th write from now does",
     [](Scenario& s, const Words& a) {
       u64 only = 0;
       if (a.size() == 2 && (!parse_u64(a[1], only) || only == 0 || only > 0xFFFFFFFFu)) return false;
       if (a[0] == "normal") s.harness_.set_write_mode(WriteMode::Normal);
       else if (a[0] == "fail") s.harness_.set_write_mode(WriteMode::Fail, u32(only));
       else if (a[0] == "short") s.harness_.set_write_mode(WriteMode::Short, u32(only));
       else return false;
       return true;
     }},
    {"env", "NAME [VALUE]", "sets (or clears) an environment variable",
     [](Scenario&, const Words& a) {
       std::wstring name = widen(a[0]);
       std::wstring value = a.size() == 2 ? widen(a[1]) : std::wstring();
       SetEnvironmentVariableW(name.c_str(), a.size() == 2 ? value.c_str() : nullptr);
       return true;
     }},
    {"write-file", "PATH \"TEXT\"", "writes a file under the game folder (settings, for example)",
     [](Scenario& s, const Words& a) { return ScenarioCommands::write_game_file(s, a[0], a[1]); }},
    // [SECTION] The movie store
    {"movie-store", "STEP ok|not-ready|fail|no-memory",
     "how a step of the game's movie store answers: store, ui, slots, loader, load, slot, instance "
     "and scene (ok|fail; scene also no-memory), ready (ok|not-ready), attach (ok|not-ready|no-memory), "
     "call (ok|not-ready|fail)",
     [](Scenario& s, const Words& a) {
       MovieAnswer answer;
       for (const MovieStepInfo& step : movie_steps()) {
         if (a[0] != step.name) continue;
         if (parse_movie_answer(a[1], answer) && s.harness_.set_movie_answer(step.step, answer)) return true;
         s.error_ = std::string("the step ") + step.name + " answers " + step.answers;
         return false;
       }
       s.error_ = "unknown movie store step " + a[0];
       return false;
     }},
    {"movie-view", "W H", "the game has one more movie view of this size (at start: one of 1920x1080)",
     [](Scenario& s, const Words& a) {
       u64 width = 0, height = 0;
       if (!parse_u64(a[0], width) || !parse_u64(a[1], height) || width > 0xFFFFFFFF || height > 0xFFFFFFFF)
         return false;
       if (s.harness_.add_movie_view(u32(width), u32(height))) return true;
       s.error_ = "the movie store has no room for another view";
       return false;
     }},
    {"movie-views none", "", "the game has no movie views",
     [](Scenario& s, const Words&) {
       s.harness_.clear_movie_views();
       return true;
     }},
    {"movie-scene-taken", "ID", "the movie store holds scene ID for someone else",
     [](Scenario& s, const Words& a) {
       u64 id = 0;
       if (!parse_u64(a[0], id) || id > 0xFFFFFFFF) return false;
       s.harness_.take_movie_scene(u32(id));
       return true;
     }},
    {"movie-calls-save", "PATH", "writes every root call so far as JSON to a file under the game folder",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::write_game_file(s, a[0], movie_calls_json(s.harness_.movie_calls()));
     }},
    // [SECTION] The game's timecycle
    {"timecycle accept", "on|off", "the game's data-file loader accepts memory-file paths, or refuses them",
     [](Scenario&, const Words& a) {
       bool on = false;
       if (!on_off(a[0], on)) return false;
       timecycle_accept(on);
       return true;
     }},
    {"timecycle hide", "NAME", "files loaded from now on lack the modifier NAME",
     [](Scenario&, const Words& a) { return timecycle_hide(a[0]), true; }},
    {"timecycle replace", "NAME", "the game sets a modifier of its own (weather, an interior)",
     [](Scenario&, const Words& a) { return timecycle_replace(a[0]), true; }},
    {"timecycle show", "", "prints the active modifier and the files the game holds",
     [](Scenario&, const Words&) {
       std::printf("harness:   timecycle: %s\n", timecycle_summary().c_str());
       return true;
     }},
    {"timecycle save-file", "PATH", "writes the last modifier file the game loaded under the game folder",
     [](Scenario& s, const Words& a) {
       if (timecycle_save_file(s.harness_.game_path(backslashes(a[0])))) return true;
       s.error_ = "cannot write " + a[0];
       return false;
     }},
    // [SECTION] Expectations
    {"expect-log", "\"TEXT\"", "some debugger line contains TEXT",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, true, s.harness_.debug_contains(a[0]), "log has \"" + a[0] + "\"");
     }},
    {"expect-no-log", "\"TEXT\"", "no debugger line contains TEXT",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, false, s.harness_.debug_contains(a[0]), "log lacks \"" + a[0] + "\"");
     }},
    {"expect-notice", "\"TEXT\"", "some notice shown contains TEXT",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, true, notice_shown(s.harness_, a[0]),
                                             "notice shown: \"" + a[0] + "\"");
     }},
    {"expect-no-notice", "\"TEXT\"", "no notice shown contains TEXT",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, false, notice_shown(s.harness_, a[0]), "no notice: \"" + a[0] + "\"");
     }},
    {"expect-sound", "success|error|HASH", "a front-end sound of the set was played",
     [](Scenario& s, const Words& a) {
       u64 hash = 0;
       if (a[0] == "success") hash = zelkor::game::FRONTEND_SOUND_SUCCESS;
       else if (a[0] == "error") hash = zelkor::game::FRONTEND_SOUND_ERROR;
       else if (!parse_u64(a[0], hash)) return false;
       bool found = false;
       for (const auto& played : s.harness_.sounds())
         if (played.sound_hash == hash && played.set_hash == zelkor::game::FRONTEND_SOUND_SET) found = true;
       return ScenarioCommands::expect_found(s, true, found, "sound played: " + a[0]);
     }},
    {"expect-file", "PATH", "a file under the game folder exists (* allowed in the last part)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, true, game_file_found(s.harness_, a[0]), "file exists: " + a[0]);
     }},
    {"expect-no-file", "PATH", "no such file under the game folder (* allowed in the last part)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, false, game_file_found(s.harness_, a[0]), "no file: " + a[0]);
     }},
    {"expect-native", "NAME [COUNT]", "the native was called (COUNT times)",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (a.size() == 2 && !parse_u64(a[1], want)) return false;
       size_t calls = s.harness_.native_calls(a[0]).size();
       s.expect(a.size() == 2 ? calls == want : calls > 0,
                "native " + a[0] + " called " + (a.size() == 2 ? a[1] + " times" : std::string("at least once")) +
                    " (" + std::to_string(calls) + ")");
       return true;
     }},
    {"expect-game-language", "CODE", "the game runs in that language",
     [](Scenario& s, const Words& a) {
       std::string now = s.harness_.game_language();
       s.expect(now == a[0], "the game runs in " + a[0] + " (" + now + ")");
       return true;
     }},
    {"expect-movie-loaded", "NAME [SCENE_ID]",
     "the movie store's loader took a movie with a sound header under NAME (with SCENE_ID: in that scene)",
     [](Scenario& s, const Words& a) {
       u64 id = 0;
       if (a.size() == 2 && !parse_u64(a[1], id)) return false;
       bool found = false;
       for (const MovieLoadRecord& load : s.harness_.movie_loads())
         if (load.name == a[0] && load.accepted && (a.size() == 1 || load.scene_id == id)) found = true;
       return ScenarioCommands::expect_found(s, true, found,
                                             "movie loaded as " + a[0] + (a.size() == 2 ? " in scene " + a[1] : ""));
     }},
    {"expect-movie-call", "\"TEXT\"",
     "some root call so far contains TEXT, written as zelkor_set('Title', null, '1/3', ...)",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, true, ScenarioCommands::movie_calls_with(s, a[0]) > 0,
                                             "root call " + a[0]);
     }},
    {"expect-no-movie-call", "\"TEXT\"", "no root call so far contains TEXT",
     [](Scenario& s, const Words& a) {
       return ScenarioCommands::expect_found(s, false, ScenarioCommands::movie_calls_with(s, a[0]) > 0,
                                             "no root call " + a[0]);
     }},
    {"expect-last-movie-call", "\"TEXT\"", "the latest root call contains TEXT",
     [](Scenario& s, const Words& a) {
       std::vector<MovieRootCall> calls = s.harness_.movie_calls();
       std::string last = calls.empty() ? std::string("(none)") : movie_call_text(calls.back());
       s.expect(last.find(a[0]) != std::string::npos, "last root call " + a[0] + " (" + last + ")");
       return true;
     }},
    {"expect-movie-calls", "N [\"TEXT\"]", "exactly N root calls so far (containing TEXT)",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (!parse_u64(a[0], want)) return false;
       size_t got = ScenarioCommands::movie_calls_with(s, a.size() == 2 ? a[1] : std::string());
       s.expect(got == want, a[0] + " root call(s)" + (a.size() == 2 ? " with " + a[1] : std::string()) + " (" +
                                 std::to_string(got) + ")");
       return true;
     }},
    {"expect-modifier", "NAME|none [STRENGTH]", "the game's active timecycle modifier (at that strength)",
     [](Scenario& s, const Words& a) {
       f32 strength = 0;
       if (a.size() == 2 && (a[0] == "none" || !parse_f32(a[1], strength))) return false;
       bool ok = timecycle_modifier_is(a[0] == "none" ? std::string() : a[0], a.size() == 2 ? &strength : nullptr);
       s.expect(ok, "modifier " + a[0] + (a.size() == 2 ? " at " + a[1] : "") + " (" + timecycle_summary() + ")");
       return true;
     }},
    {"expect-timecycle-files", "HELD [LOADED]",
     "the game holds HELD modifier files now (and has loaded LOADED in all)",
     [](Scenario& s, const Words& a) {
       u64 held = 0, loaded = 0;
       if (!parse_u64(a[0], held) || (a.size() == 2 && !parse_u64(a[1], loaded))) return false;
       TimecycleState state = timecycle_state();
       bool ok = state.files_held == held && (a.size() == 1 || state.loads == loaded);
       s.expect(ok, "timecycle files held " + a[0] + (a.size() == 2 ? ", loaded " + a[1] : "") + " (" +
                        timecycle_summary() + ")");
       return true;
     }},
    {"expect-clean", "",
     "the fake game holds nothing of the mods: no movie scene, modifier or modifier file, no "
     "notice on screen, the player's controls not held",
     [](Scenario& s, const Words&) {
       std::vector<std::string> left = s.harness_.game_leftovers();
       std::string what = "nothing left in the game";
       for (size_t i = 0; i < left.size(); ++i) what += (i == 0 ? " (left: " : ", ") + left[i];
       s.expect(left.empty(), left.empty() ? what : what + ")");
       return true;
     }},
    {"expect-frames-ok", "", "every frame so far passed the registers through",
     [](Scenario& s, const Words&) {
       s.expect(s.harness_.bad_frames() == 0, "every frame passed the registers through");
       return true;
     }},
    // [SECTION] The cross-mod bus
    {"bus-create", "N", "reserves bus address N (0 to 3) and writes a bus header there, as a creating mod would",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n) || n >= zelkor::BUS_ADDRESS_COUNT) return false;
       if (bus_create_region(u32(n))) return true;
       s.error_ = "cannot reserve the bus address " + a[0];
       return false;
     }},
    {"bus-foreign", "N MAGIC", "reserves bus address N with eight other magic bytes at its start",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n) || n >= zelkor::BUS_ADDRESS_COUNT) return false;
       if (bus_foreign_region(u32(n), a[1])) return true;
       s.error_ = "cannot reserve the bus address " + a[0];
       return false;
     }},
    {"bus-slot", "ID GENERATION [SEEN]", "a slot for a mod that is not loaded, last seen at SEEN ms (default now)",
     [](Scenario& s, const Words& a) {
       u64 generation = 0, seen = s.harness_.time_ms();
       if (!parse_u64(a[1], generation) || (a.size() == 3 && !parse_u64(a[2], seen))) return false;
       if (bus_write_slot(a[0], u32(generation), seen)) return true;
       s.error_ = "no bus slot for " + a[0];
       return false;
     }},
    {"bus-fill-slots", "", "every free slot taken by a made-up mod",
     [](Scenario& s, const Words&) {
       std::printf("harness:   %u slot(s) filled\n", bus_fill_slots(s.harness_.time_ms()));
       return true;
     }},
    {"bus-post", "SENDER NAME PAYLOAD [COUNT]",
     "posts COUNT events (default 1) as another mod would; SENDER is a mod id on the bus or #N",
     [](Scenario& s, const Words& a) {
       u64 sender = 0, count = 1;
       if (a[0][0] == '#') {
         if (!parse_u64(a[0].substr(1), sender) || sender > 0xFFFF) return false;
       } else {
         int slot = bus_slot_of(a[0]);
         if (slot < 0) return s.error_ = "no bus slot for " + a[0], false;
         sender = u64(slot) + 1;
       }
       if (a.size() == 4 && !parse_u64(a[3], count)) return false;
       if (bus_post(u16(sender), a[1], a[2], u32(count))) return true;
       s.error_ = "no bus";
       return false;
     }},
    {"bus-call", "ID KIND NAME [VALUES] [CODE] [REPLY] [CAPACITY]",
     "calls a mod's entry function through its slot with VALUES (\"int:5 num:1.5 bool:1 text:T "
     "vec:X,Y,Z raw:HEX\", - for none); with CODE and REPLY, expects them",
     [](Scenario& s, const Words& a) {
       long long kind = 0, code = 0;
       u64 capacity = 4096;
       if (!parse_i64(a[1], kind)) return false;
       if (a.size() >= 5 && !parse_i64(a[4], code)) return false;
       if (a.size() == 7 && !parse_u64(a[6], capacity)) return false;
       Words values;
       std::string why;
       if (a.size() >= 4 && a[3] != "-" && !Scenario::split(a[3], values, why)) return false;
       std::string args, reply;
       if (!bus_encode_words(values, args))
         return s.error_ = "bad bus value (int:N num:X bool:0|1 text:T vec:X,Y,Z raw:HEX)", false;
       i32 got = bus_call(a[0], i32(kind), a[2], args, reply, capacity);
       std::string shown = got == -3 ? reply : bus_describe_values(reply);
       std::printf("harness:   %s entry(%lld, %s) = %d, reply \"%s\"\n", a[0].c_str(), kind, a[2].c_str(),
                   got, shown.c_str());
       if (a.size() >= 5) s.expect(got == code, "bus call " + a[2] + " of " + a[0] + " returns " + a[4]);
       if (a.size() >= 6 && a[5] != "-") s.expect(shown == a[5], "reply is \"" + a[5] + "\"");
       return true;
     }},
    {"expect-bus-slot", "ID GENERATION", "the mod's bus slot has that generation",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (!parse_u64(a[1], want)) return false;
       int slot = bus_slot_of(a[0]);
       u32 generation = slot < 0 ? 0 : bus_region()->slots[slot].generation;
       s.expect(slot >= 0 && generation == want,
                "bus slot of " + a[0] + " has generation " + a[1] + " (" + std::to_string(generation) + ")");
       return true;
     }},
    {"expect-bus-export", "ID NAME VALUE", "the mod publishes NAME on the bus with that value",
     [](Scenario& s, const Words& a) {
       int slot = bus_slot_of(a[0]);
       zelkor::BusRegion* r = bus_region();
       std::string found = "(none)";
       for (u32 i = 0; r && slot >= 0 && i < zelkor::BUS_EXPORTS; ++i) {
         const zelkor::BusExport& e = r->exports[i];
         if (e.owner != slot + 1 || std::string(e.name, strnlen(e.name, sizeof e.name)) != a[1]) continue;
         found = std::string(e.value, strnlen(e.value, sizeof e.value));
       }
       s.expect(found == a[2], "bus export " + a[1] + " of " + a[0] + " is \"" + a[2] + "\" (\"" + found +
                                   "\", " + std::to_string(found.size()) + " bytes)");
       return true;
     }},
    {"print", "\"TEXT\"", "prints TEXT",
     [](Scenario&, const Words& a) {
       std::printf("harness: %s\n", a[0].c_str());
       return true;
     }},
};

const std::vector<ScenarioCommand>& scenario_commands() { return ScenarioCommands::rows; }

void argument_counts(const ScenarioCommand& command, size_t& least, size_t& most) {
  least = most = 0;
  bool optional = false;
  std::istringstream in(command.args);
  std::string word;
  while (in >> word) {
    if (word.front() == '[') optional = true;
    ++most;
    if (!optional) ++least;
    if (word.back() == ']') optional = false;
  }
}

// [SECTION] Running lines --------------------------------------------------------------------
bool Scenario::run_text(const std::string& text, const std::string& source_name) {
  source_ = source_name;
  std::istringstream in(text);
  std::string line;
  line_number_ = 0;
  while (std::getline(in, line)) {
    ++line_number_;
    if (!run_line(line)) return false;
  }
  return true;
}

bool Scenario::run_line(const std::string& line) {
  Words words;
  std::string why;
  if (!split(line, words, why)) {
    error_ = source_ + ":" + std::to_string(line_number_) + ": " + why;
    return false;
  }
  if (words.empty()) return true;
  std::printf("harness: > %s\n", line.c_str());
  std::fflush(stdout);
  if (!command(words)) {
    if (error_.empty()) error_ = "cannot understand this line";
    error_ = source_ + ":" + std::to_string(line_number_) + ": " + error_ + ": " + line;
    return false;
  }
  return true;
}

bool Scenario::command(const Words& w) {
  // The row with the longest name whose words begin the line.
  const ScenarioCommand* found = nullptr;
  size_t name_words = 0;
  for (const ScenarioCommand& row : scenario_commands()) {
    Words name;
    std::string why;
    split(row.name, name, why);
    if (name.size() <= name_words || name.size() > w.size()) continue;
    if (std::equal(name.begin(), name.end(), w.begin())) {
      found = &row;
      name_words = name.size();
    }
  }
  if (!found) return false;
  Words args(w.begin() + long(name_words), w.end());
  size_t least = 0, most = 0;
  argument_counts(*found, least, most);
  std::string usage = std::string(found->name) + (most ? std::string(" takes ") + found->args : " takes no arguments");
  if (args.size() < least || args.size() > most) {
    error_ = usage;
    return false;
  }
  if (found->run(*this, args)) return true;
  if (error_.empty()) error_ = usage;
  return false;
}

void Scenario::expect(bool ok, const std::string& what) {
  if (ok) {
    std::printf("harness:   ok: %s\n", what.c_str());
  } else {
    ++failures_;
    std::printf("harness:   FAILED: %s (%s:%d)\n", what.c_str(), source_.c_str(), line_number_);
  }
  std::fflush(stdout);
}

void Scenario::note(const std::string& text) {
  std::printf("harness:   note: %s (%s:%d)\n", text.c_str(), source_.c_str(), line_number_);
  std::fflush(stdout);
}

bool Scenario::open_window(int width, int height) {
  if (window_.open(width, height)) return true;
  error_ = "cannot open the game window";
  return false;
}

// [SECTION] Keys -------------------------------------------------------------------------------
bool Scenario::parse_key(const std::string& name, u8& vk) {
  vk = vk_by_name(name);
  if (vk) return true;
  error_ = "unknown key " + (name.empty() ? std::string("(empty)") : name);
  return false;
}

bool Scenario::parse_combo(const std::string& combo, std::vector<u8>& keys) {
  keys.clear();
  size_t start = 0;
  for (;;) {
    size_t plus = combo.find('+', start);
    u8 vk = 0;
    if (!parse_key(combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start), vk))
      return false;
    keys.push_back(vk);
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

void Scenario::key(u8 vk, bool down) {
  // The mod reads the keyboard with GetAsyncKeyState while the game window is
  // in the foreground, else from the game's own key-state buffer.
  if (window_.hwnd() && GetForegroundWindow() == window_.hwnd())
    send_key(vk, down);
  else
    harness_.set_game_key(vk, down);
}

void Scenario::press(const std::vector<u8>& keys, int hold_frames) {
  for (u8 vk : keys) key(vk, true);
  harness_.frames(hold_frames);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) key(*it, false);
  // The mod records the release at the next frame and ignores a new press
  // within PRESS_BOUNCE_MS of it: frames run until that window is over, so
  // that two presses in a row are two presses.
  harness_.frame();
  const u64 released_at = harness_.time_ms();
  int frames_up = 1;
  while (frames_up < 2 || harness_.time_ms() - released_at < zelkor::PRESS_BOUNCE_MS) {
    harness_.frame();
    ++frames_up;
  }
}

std::vector<std::pair<std::string, u64>> list_game_files(const std::wstring& root) {
  std::vector<std::pair<std::string, u64>> out;
  std::function<void(const std::wstring&)> walk = [&](const std::wstring& relative) {
    std::wstring dir = relative.empty() ? root : root + L"\\" + relative;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring rel = relative.empty() ? name : relative + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (rel != L"harness-dlls") walk(rel);
      } else {
        out.emplace_back(narrow(rel), (u64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
      }
    } while (FindNextFileW(h, &data));
    FindClose(h);
  };
  walk(L"");
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zk_harness
