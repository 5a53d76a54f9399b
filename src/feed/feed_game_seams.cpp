#include "src/feed/feed_game_env.h"

#include "src/feed/player_reading.h"
#include "src/platform/paths.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/log.h"

namespace zelkor {

bool GameFeedEnv::create_folders(Str path) { return zelkor::create_folders(path); }

bool GameFeedEnv::path_exists(Str path) { return zelkor::path_exists(path); }

Opt<Vec<u8>> GameFeedEnv::read_file(Str path, usize limit) {
  Result<String> text = zelkor::read_file(path, limit);
  if (!text) return none;
  Vec<u8> bytes;
  bytes.resize(text->size());
  if (text->size() != 0) mem_copy(bytes.data(), text->data(), text->size());
  return bytes;
}

bool GameFeedEnv::write_file_atomic(Str path, Str bytes) {
  return zelkor::write_file_atomic(path, bytes).is_ok();
}

void GameFeedEnv::delete_file(Str path) { zelkor::delete_file(path); }

Opt<Vec<u8>> GameFeedEnv::capture_scaled_bmp(u32 max_width) {
  if (!capture_) return none;
  return capture_(max_width);
}

PlayerReading GameFeedEnv::read_player() { return read_player_from_game(); }

i32 GameFeedEnv::clock_hours() { return game_clock_hours(); }

i32 GameFeedEnv::clock_minutes() { return game_clock_minutes(); }

void GameFeedEnv::play_sound(bool success) {
  if (sound_) sound_(success);
}

void GameFeedEnv::show_notice(Str text) { notice_show(text); }

void GameFeedEnv::show_timed(Str text, u32 ms) { notice_show_for(text, ms); }

void GameFeedEnv::clear_notice() { notice_clear(); }

void GameFeedEnv::log(Str line) { log_line(line); }

}  // namespace zelkor
