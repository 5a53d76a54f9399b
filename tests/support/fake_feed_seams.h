// A FeedEnv for native tests: files in a map (or on disk under a real folder),
// a capture of a chosen size, a player and clock to set, and every sound,
// notice and log line recorded in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/feed/feed_env.h"

namespace fake_feed {

inline std::string text(zelkor::Str s) { return std::string(s.data(), s.size()); }

struct Capture {
  bool ok = true;
  unsigned width = 1920, height = 1080;
};

class Env : public zelkor::FeedEnv {
 public:
  // Files by path; folders as a set of paths.
  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
  bool folders_fail = false;
  bool writes_fail = false;
  std::map<std::string, bool> locked;  // there, but cannot be opened
  std::vector<std::string> writes;   // every path written, in order
  std::vector<std::string> deletes;  // every path deleted, in order
  std::vector<unsigned> capture_widths;  // maximum width asked for, per capture

  Capture capture;
  zelkor::PlayerReading player;
  int hours = 12, minutes = 0;

  std::vector<std::string> events;  // "sound ok", "sound error", "notice {t}", "timed {ms} {t}", "clear"
  std::vector<std::string> log_lines;

  bool create_folders(zelkor::Str path) override {
    if (folders_fail) return false;
    folders.push_back(text(path));
    return true;
  }
  bool path_exists(zelkor::Str path) override {
    std::string p = text(path);
    if (files.count(p)) return true;
    for (auto& f : folders)
      if (f == p) return true;
    return false;
  }
  zelkor::Opt<zelkor::Vec<zelkor::u8>> read_file(zelkor::Str path, zelkor::usize limit) override {
    auto it = files.find(text(path));
    if (it == files.end() || locked.count(text(path))) return zelkor::none;
    zelkor::Vec<zelkor::u8> bytes;
    for (zelkor::usize i = 0; i < it->second.size() && i < limit; ++i)
      bytes.push(zelkor::u8(it->second[i]));
    return bytes;
  }
  bool write_file_atomic(zelkor::Str path, zelkor::Str bytes) override {
    writes.push_back(text(path));
    if (writes_fail) return false;
    files[text(path)] = text(bytes);
    return true;
  }
  void delete_file(zelkor::Str path) override {
    deletes.push_back(text(path));
    files.erase(text(path));
  }
  zelkor::Opt<zelkor::Vec<zelkor::u8>> capture_scaled_bmp(zelkor::u32 max_width) override {
    capture_widths.push_back(max_width);
    if (!capture.ok) return zelkor::none;
    unsigned w = capture.width, h = capture.height;
    if (max_width < w) {
      h = max_width * h / w;
      if (h == 0) h = 1;
      w = max_width;
    }
    // Stands in for the BMP: the size is what tests look at.
    std::string tag = "BMP " + std::to_string(w) + "x" + std::to_string(h);
    zelkor::Vec<zelkor::u8> bytes;
    for (char c : tag) bytes.push(zelkor::u8(c));
    return bytes;
  }
  zelkor::PlayerReading read_player() override { return player; }
  zelkor::i32 clock_hours() override { return hours; }
  zelkor::i32 clock_minutes() override { return minutes; }
  void play_sound(bool success) override { events.push_back(success ? "sound ok" : "sound error"); }
  void show_notice(zelkor::Str t) override { events.push_back("notice " + text(t)); }
  void show_timed(zelkor::Str t, zelkor::u32 ms) override {
    events.push_back("timed " + std::to_string(ms) + " " + text(t));
  }
  void clear_notice() override { events.push_back("clear"); }
  void log(zelkor::Str line) override { log_lines.push_back(text(line)); }

  int count_writes(const std::string& suffix) const {
    int n = 0;
    for (auto& w : writes)
      if (w.size() >= suffix.size() && w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0)
        ++n;
    return n;
  }
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.rfind("notice ", 0) == 0) out.push_back(e.substr(7));
    return out;
  }
};

}  // namespace fake_feed
