// The scenario runner behind harness.exe --scenario.
#include "tools/harness/scenario.h"

#include <algorithm>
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

}  // namespace

bool Scenario::split(const std::string& line, std::vector<std::string>& words, std::string& error) {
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
  std::vector<std::string> words;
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

void Scenario::expect(bool ok, const std::string& what) {
  if (ok) {
    std::printf("harness:   ok: %s\n", what.c_str());
  } else {
    ++failures_;
    std::printf("harness:   FAILED: %s (%s:%d)\n", what.c_str(), source_.c_str(), line_number_);
  }
  std::fflush(stdout);
}

void Scenario::key(u8 vk, bool down) {
  // The mod reads the keyboard with GetAsyncKeyState while the game window is
  // in the foreground, else from the game's own key-state buffer.
  if (window_.hwnd() && GetForegroundWindow() == window_.hwnd())
    send_key(vk, down);
  else
    harness_.set_game_key(vk, down);
}

void Scenario::press(const std::string& combo, int hold_frames) {
  std::vector<u8> keys;
  size_t start = 0;
  while (start <= combo.size()) {
    size_t plus = combo.find('+', start);
    std::string part = combo.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    keys.push_back(vk_by_name(part));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  for (u8 vk : keys) key(vk, true);
  harness_.frames(hold_frames);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) key(*it, false);
  harness_.frames(2);
}

bool Scenario::window_command(const std::vector<std::string>& w) {
  if (w.size() < 2) return false;
  const std::string& what = w[1];
  u64 a = 0, b = 0;
  bool flag = false;
  if (what == "open") {
    u64 width = 1280, height = 720;
    if (w.size() == 4 && (!parse_u64(w[2], width) || !parse_u64(w[3], height))) return false;
    if (w.size() != 2 && w.size() != 4) return false;
    if (!window_.hwnd() && !window_.open(int(width), int(height))) {
      error_ = "cannot open the game window";
      return false;
    }
    return true;
  }
  if (!window_.hwnd()) {
    error_ = "no game window (window open first)";
    return false;
  }
  if (what == "show" && w.size() == 2) return window_.show(), true;
  if (what == "minimize" && w.size() == 2) return window_.minimize(), true;
  if (what == "hide" && w.size() == 2) return window_.hide(), true;
  if (what == "close" && w.size() == 2) return window_.close(), true;
  if (what == "resize" && w.size() == 4 && parse_u64(w[2], a) && parse_u64(w[3], b))
    return window_.resize(int(a), int(b)), true;
  if (what == "print-client" && w.size() == 3 && on_off(w[2], flag))
    return window_.answer_print_client(flag), true;
  if (what == "paint" && w.size() >= 3) {
    Bgr colour{0, 0, 0};
    if (w[2] == "pattern" && w.size() == 3) return window_.set_paint(Paint::Pattern), true;
    if (w[2] == "flat" && parse_bgr(w, 3, colour)) return window_.set_paint(Paint::Flat, colour), true;
    return false;
  }
  if (what == "cover" && w.size() >= 3 && on_off(w[2], flag)) {
    Bgr colour{0, 0, 0};
    if (!parse_bgr(w, 3, colour)) return false;
    return window_.cover(flag, colour), true;
  }
  return false;
}

bool Scenario::command(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  u64 n = 0;
  long long code = 0;
  bool flag = false;
  if (c == "frames" && w.size() == 2 && parse_u64(w[1], n)) return harness_.frames(int(n)), true;
  if (c == "wait" && w.size() == 2 && parse_u64(w[1], n)) {
    u64 until = harness_.time_ms() + n;
    do harness_.frame();
    while (harness_.time_ms() < until);
    return true;
  }
  if (c == "advance" && w.size() == 2 && parse_u64(w[1], n)) return harness_.advance_ms(n), true;
  if (c == "sleep" && w.size() == 2 && parse_u64(w[1], n)) return Sleep(DWORD(n)), true;
  if (c == "press" && (w.size() == 2 || w.size() == 3)) {
    u64 hold = 3;
    if (w.size() == 3 && (!parse_u64(w[2], hold) || hold < 2)) {
      error_ = "a key is held at least 2 frames";
      return false;
    }
    press(w[1], int(hold));
    return true;
  }
  if ((c == "hold" || c == "release") && w.size() == 2) {
    u8 vk = vk_by_name(w[1]);
    if (!vk) return error_ = "unknown key " + w[1], false;
    key(vk, c == "hold");
    return true;
  }
  if (c == "queue" && (w.size() == 2 || w.size() == 3)) {
    i32 got = harness_.queue_action_from_thread(w[1]);
    std::printf("harness:   zelkor_queue_action(%s) = %d\n", w[1].c_str(), got);
    if (w.size() == 3) {
      if (!parse_i64(w[2], code)) return false;
      expect(got == code, "queue " + w[1] + " returns " + w[2]);
    }
    return true;
  }
  if (c == "early-init" && w.size() == 1) return harness_.early_init(), true;
  if (c == "unload" && w.size() <= 2) {
    i32 got = harness_.unload();
    std::printf("harness:   zelkor_unload() = %d\n", got);
    if (w.size() == 2) {
      if (!parse_i64(w[1], code)) return false;
      expect(got == code, "unload returns " + w[1]);
    }
    return true;
  }
  if (c == "reload" && w.size() == 1) {
    if (!harness_.reload()) return error_ = harness_.error(), false;
    return true;
  }
  if (c == "window") return window_command(w);
  if (c == "notice-box" && w.size() == 2 && on_off(w[1], flag)) return harness_.set_notice_box(flag), true;
  if (c == "player" && w.size() == 2 && on_off(w[1], flag)) return harness_.set_player(flag), true;
  if (c == "player-model" && w.size() == 2) {
    u64 model = 0;
    if (w[1] == "jason") model = zelkor::game::MODEL_JASON;
    else if (w[1] == "lucia") model = zelkor::game::MODEL_LUCIA;
    else if (!parse_u64(w[1], model)) return false;
    harness_.ped().model = model;
    harness_.write_ped();
    return true;
  }
  if (c == "player-position" && w.size() == 4) {
    PedState& p = harness_.ped();
    if (!parse_f32(w[1], p.x) || !parse_f32(w[2], p.y) || !parse_f32(w[3], p.z)) return false;
    harness_.write_ped();
    return true;
  }
  if (c == "player-facing" && w.size() == 3) {
    PedState& p = harness_.ped();
    if (!parse_f32(w[1], p.forward_x) || !parse_f32(w[2], p.forward_y)) return false;
    harness_.write_ped();
    return true;
  }
  if (c == "game-languages" && w.size() == 2 && on_off(w[1], flag))
    return harness_.set_game_language_table(flag), true;
  if (c == "game-languages" && w.size() >= 2)
    return harness_.set_game_languages(std::vector<std::string>(w.begin() + 1, w.end()));
  if (c == "game-language-offered" && w.size() == 3 && on_off(w[2], flag))
    return harness_.set_game_language_offered(w[1], flag);
  if (c == "game-language" && w.size() == 2) return harness_.set_game_language(w[1]);
  if (c == "game-settings" && w.size() == 2 && (w[1] == "busy" || w[1] == "idle"))
    return harness_.set_game_settings_busy(w[1] == "busy"), true;
  if (c == "game-code" && w.size() == 3 && w[1] == "language" && (w[2] == "differs" || w[2] == "matches"))
    return harness_.set_language_code_differs(w[2] == "differs"), true;
  if (c == "expect-game-language" && w.size() == 2) {
    std::string now = harness_.game_language();
    expect(now == w[1], "the game runs in " + w[1] + " (" + now + ")");
    return true;
  }
  if (c == "key-churn" && w.size() == 2 && on_off(w[1], flag)) return harness_.set_key_counter_churn(flag), true;
  if (c == "clock-time" && (w.size() == 3 || w.size() == 4)) {
    u64 h = 0, m = 0, s = 0;
    if (!parse_u64(w[1], h) || !parse_u64(w[2], m) || (w.size() == 4 && !parse_u64(w[3], s))) return false;
    harness_.set_clock_time(u32(h), u32(m), u32(s));
    return true;
  }
  if (c == "write-mode" && w.size() == 2) {
    if (w[1] == "normal") return harness_.set_write_mode(WriteMode::Normal), true;
    if (w[1] == "fail") return harness_.set_write_mode(WriteMode::Fail), true;
    if (w[1] == "short") return harness_.set_write_mode(WriteMode::Short), true;
    return false;
  }
  if (c == "env" && (w.size() == 2 || w.size() == 3)) {
    std::wstring name = widen(w[1]);
    std::wstring value = w.size() == 3 ? widen(w[2]) : std::wstring();
    SetEnvironmentVariableW(name.c_str(), w.size() == 3 ? value.c_str() : nullptr);
    return true;
  }
  if (c == "write-file" && w.size() == 3) {
    std::wstring path = harness_.game_path(backslashes(w[1]));
    size_t cut = path.find_last_of(L'\\');
    if (cut != std::wstring::npos) {
      // Create the parent folders one by one.
      for (size_t at = harness_.game_dir().size() + 1; at <= cut; ++at)
        if (path[at] == L'\\') CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    }
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return error_ = "cannot write " + w[1], false;
    DWORD done = 0;
    WriteFile(h, w[2].data(), DWORD(w[2].size()), &done, nullptr);
    CloseHandle(h);
    return true;
  }
  if ((c == "expect-log" || c == "expect-no-log") && w.size() == 2) {
    bool found = harness_.debug_contains(w[1]);
    expect(c == "expect-log" ? found : !found, c == "expect-log" ? "log has \"" + w[1] + "\""
                                                                 : "log lacks \"" + w[1] + "\"");
    return true;
  }
  if ((c == "expect-notice" || c == "expect-no-notice") && w.size() == 2) {
    bool found = false;
    for (const auto& text : harness_.notice_texts())
      if (text.find(w[1]) != std::string::npos) found = true;
    expect(c == "expect-notice" ? found : !found,
           (c == "expect-notice" ? "notice shown: \"" : "no notice: \"") + w[1] + "\"");
    return true;
  }
  if (c == "expect-sound" && w.size() == 2) {
    u64 hash = 0;
    if (w[1] == "success") hash = zelkor::game::FRONTEND_SOUND_SUCCESS;
    else if (w[1] == "error") hash = zelkor::game::FRONTEND_SOUND_ERROR;
    else if (!parse_u64(w[1], hash)) return false;
    bool found = false;
    for (const auto& s : harness_.sounds())
      if (s.sound_hash == hash && s.set_hash == zelkor::game::FRONTEND_SOUND_SET) found = true;
    expect(found, "sound played: " + w[1]);
    return true;
  }
  if ((c == "expect-file" || c == "expect-no-file") && w.size() == 2) {
    std::wstring pattern = harness_.game_path(backslashes(w[1]));
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    bool found = h != INVALID_HANDLE_VALUE;
    if (found) FindClose(h);
    expect(c == "expect-file" ? found : !found, (c == "expect-file" ? "file exists: " : "no file: ") + w[1]);
    return true;
  }
  if (c == "expect-native" && (w.size() == 2 || w.size() == 3)) {
    size_t calls = harness_.native_calls(w[1]).size();
    u64 want = 0;
    if (w.size() == 3 && !parse_u64(w[2], want)) return false;
    expect(w.size() == 3 ? calls == want : calls > 0,
           "native " + w[1] + " called " + (w.size() == 3 ? w[2] + " times" : std::string("at least once")) +
               " (" + std::to_string(calls) + ")");
    return true;
  }
  if (c == "expect-frames-ok" && w.size() == 1) {
    expect(harness_.bad_frames() == 0, "every frame passed the registers through");
    return true;
  }
  if (c == "print" && w.size() == 2) {
    std::printf("harness: %s\n", w[1].c_str());
    return true;
  }
  return false;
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
