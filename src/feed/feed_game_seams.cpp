// The game-backed FeedSeams of the running mod.
#include "src/feed/feed_seams.h"

#include "src/screenshot/capture.h"
#include "src/screenshot/paths.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/engine/sound.h"
#include "zelkor-rt/log.h"

namespace zelkor {
namespace {

bool game_create_folders(void*, Str path) { return create_folders(path); }

bool game_path_exists(void*, Str path) { return path_exists(path); }

// Copies the text byte for byte, so an empty file becomes a present but empty Vec. load_feed
// relies on that difference: empty bytes need no keeping aside, while an absent result makes it
// ask path_exists.
Vec<u8> bytes_of(const String& text) {
  Vec<u8> bytes;
  bytes.resize(text.size());
  if (text.size() != 0) mem_copy(bytes.data(), text.data(), text.size());
  return bytes;
}

// The error inside the Result is dropped here. A caller that must tell a missing file from a
// locked one has to call path_exists as well, as load_feed and keep_unreadable_file do.
Opt<Vec<u8>> game_read_file(void*, Str path, usize limit) {
  Result<String> text = read_file(path, limit);
  if (!text) return none;
  return bytes_of(*text);
}

Opt<Vec<u8>> game_restore_from_temporary(void*, Str path, usize limit, bool (*complete)(Str),
                                         bool replace) {
  Opt<String> text = restore_from_temporary(path, limit, complete, replace);
  if (!text) return none;
  return bytes_of(*text);
}

// Reduces the result to success or failure; keep_unreadable_file needs it to decide whether
// feed.json may be overwritten.
bool game_write_file_atomic(void*, Str path, Str bytes) {
  return write_file_atomic(path, bytes).is_ok();
}

void game_delete_file(void*, Str path) { delete_file(path); }

Opt<Vec<u8>> game_capture_scaled_bmp(void*, u32 max_width) { return capture_scaled(max_width); }

PlayerReading game_read_player(void*) { return read_player_from_game(); }

// The suffix keeps this wrapper's name apart from game_clock_hours(), which the body calls without
// arguments.
i32 game_clock_hours_of(void*) { return game_clock_hours(); }

i32 game_clock_minutes_of(void*) { return game_clock_minutes(); }

void game_play_sound(void*, bool success) {
  play_frontend_sound(success ? FrontendSound::Success : FrontendSound::Error);
}

void game_show_notice(void*, Str text) { notice_show(text); }

void game_show_timed(void*, Str text, u32 ms) { notice_show_for(text, ms); }

void game_clear_notice(void*) { notice_clear(); }

void game_log(void*, Str line) { log_line(line); }

}  // namespace

// FeedSeams has no default member values, so a function added to it must also be assigned here, or
// the pointer is indeterminate when the feed calls it.
FeedSeams default_feed_seams() {
  FeedSeams seams;
  // Null will do because none of the functions above reads its context.
  seams.context = nullptr;
  seams.create_folders = game_create_folders;
  seams.path_exists = game_path_exists;
  seams.read_file = game_read_file;
  seams.write_file_atomic = game_write_file_atomic;
  seams.delete_file = game_delete_file;
  seams.restore_from_temporary = game_restore_from_temporary;
  seams.capture_scaled_bmp = game_capture_scaled_bmp;
  seams.read_player = game_read_player;
  seams.clock_hours = game_clock_hours_of;
  seams.clock_minutes = game_clock_minutes_of;
  seams.play_sound = game_play_sound;
  seams.show_notice = game_show_notice;
  seams.show_timed = game_show_timed;
  seams.clear_notice = game_clear_notice;
  seams.log = game_log;
  return seams;
}

}  // namespace zelkor
