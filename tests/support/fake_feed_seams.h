// FeedSeams for native tests: files in a map, a capture of a chosen size, a
// player and clock to set, and every sound, notice and log line recorded in
// order. An Env is the seams themselves (its context points at it), so it is
// handed to the feed's operations as it is; it is never copied.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/feed/feed_seams.h"

namespace fake_feed {

inline std::string text(zelkor::Str s) { return std::string(s.data(), s.size()); }

struct Capture {
  bool ok = true;
  unsigned width = 1920, height = 1080;
};

class Env : public zelkor::FeedSeams {
 public:
  Env();
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  static Env* of(void* context) { return static_cast<Env*>(context); }

  // Files by path; folders as a set of paths.
  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
  bool folders_fail = false;
  bool writes_fail = false;
  std::map<std::string, bool> locked;  // there, but cannot be opened
  std::vector<std::string> writes;   // every path written, in order
  std::vector<std::string> deletes;  // every path deleted, in order
  std::vector<std::string> reads;    // every path read, in order
  // Every temporary file taken back: "{temporary} over {path}" when moved
  // over it, "{temporary} for {path}" when only read.
  std::vector<std::string> restores;
  std::vector<unsigned> capture_widths;  // maximum width asked for, per capture

  Capture capture;
  zelkor::PlayerReading player;
  int hours = 12, minutes = 0;

  std::vector<std::string> events;  // "sound ok", "sound error", "notice {t}", "timed {ms} {t}", "clear"
  std::vector<std::string> log_lines;

  bool fake_create_folders(zelkor::Str path) {
    if (folders_fail) return false;
    folders.push_back(text(path));
    return true;
  }
  bool fake_path_exists(zelkor::Str path) {
    std::string p = text(path);
    if (files.count(p)) return true;
    for (auto& f : folders)
      if (f == p) return true;
    return false;
  }
  zelkor::Opt<zelkor::Vec<zelkor::u8>> fake_read_file(zelkor::Str path, zelkor::usize limit) {
    reads.push_back(text(path));
    auto it = files.find(text(path));
    if (it == files.end() || locked.count(text(path))) return zelkor::none;
    zelkor::Vec<zelkor::u8> bytes;
    for (zelkor::usize i = 0; i < it->second.size() && i < limit; ++i)
      bytes.push(zelkor::u8(it->second[i]));
    return bytes;
  }
  bool fake_write_file_atomic(zelkor::Str path, zelkor::Str bytes) {
    writes.push_back(text(path));
    if (writes_fail) return false;
    files[text(path)] = text(bytes);
    return true;
  }
  void fake_delete_file(zelkor::Str path) {
    deletes.push_back(text(path));
    files.erase(text(path));
  }
  // As restore_from_temporary: the first of the temporary names
  // write_file_atomic uses that holds bytes `complete` takes.
  zelkor::Opt<zelkor::Vec<zelkor::u8>> fake_restore_from_temporary(zelkor::Str path, zelkor::usize limit,
                                                               bool (*complete)(zelkor::Str),
                                                               bool replace) {
    for (const char* suffix : {".tmp", ".1.tmp", ".2.tmp"}) {
      std::string temporary = text(path) + suffix;
      auto it = files.find(temporary);
      if (it == files.end() || locked.count(temporary)) continue;
      std::string bytes = it->second;
      if (bytes.empty() || bytes.size() > limit || !complete(zelkor::Str(bytes.data(), bytes.size())))
        continue;
      if (replace) {
        files[text(path)] = bytes;
        files.erase(temporary);
      }
      restores.push_back(temporary + (replace ? " over " : " for ") + text(path));
      zelkor::Vec<zelkor::u8> out;
      for (char c : bytes) out.push(zelkor::u8(c));
      return out;
    }
    return zelkor::none;
  }
  zelkor::Opt<zelkor::Vec<zelkor::u8>> fake_capture_scaled_bmp(zelkor::u32 max_width) {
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
  zelkor::PlayerReading fake_read_player() { return player; }
  zelkor::i32 fake_clock_hours() { return hours; }
  zelkor::i32 fake_clock_minutes() { return minutes; }
  void fake_play_sound(bool success) { events.push_back(success ? "sound ok" : "sound error"); }
  void fake_show_notice(zelkor::Str t) { events.push_back("notice " + text(t)); }
  void fake_show_timed(zelkor::Str t, zelkor::u32 ms) {
    events.push_back("timed " + std::to_string(ms) + " " + text(t));
  }
  void fake_clear_notice() { events.push_back("clear"); }
  void fake_log(zelkor::Str line) { log_lines.push_back(text(line)); }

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

inline Env::Env() : zelkor::FeedSeams{} {
  using namespace zelkor;
  context = this;
  create_folders = [](void* c, Str path) { return of(c)->fake_create_folders(path); };
  path_exists = [](void* c, Str path) { return of(c)->fake_path_exists(path); };
  read_file = [](void* c, Str path, usize limit) { return of(c)->fake_read_file(path, limit); };
  write_file_atomic = [](void* c, Str path, Str bytes) {
    return of(c)->fake_write_file_atomic(path, bytes);
  };
  delete_file = [](void* c, Str path) { of(c)->fake_delete_file(path); };
  restore_from_temporary = [](void* c, Str path, usize limit, bool (*complete)(Str), bool replace) {
    return of(c)->fake_restore_from_temporary(path, limit, complete, replace);
  };
  capture_scaled_bmp = [](void* c, u32 max_width) {
    return of(c)->fake_capture_scaled_bmp(max_width);
  };
  read_player = [](void* c) { return of(c)->fake_read_player(); };
  clock_hours = [](void* c) { return of(c)->fake_clock_hours(); };
  clock_minutes = [](void* c) { return of(c)->fake_clock_minutes(); };
  play_sound = [](void* c, bool success) { of(c)->fake_play_sound(success); };
  show_notice = [](void* c, Str t) { of(c)->fake_show_notice(t); };
  show_timed = [](void* c, Str t, u32 ms) { of(c)->fake_show_timed(t, ms); };
  clear_notice = [](void* c) { of(c)->fake_clear_notice(); };
  log = [](void* c, Str line) { of(c)->fake_log(line); };
}

}  // namespace fake_feed
