// The FeedEnv of the running mod: the framework's file operations, the player
// and clock read from the game, the game's notice box and the log. The screen
// capture and the front-end sounds belong to the mod's screenshot side and
// are handed in as functions.
#pragma once

#include "src/feed/feed_env.h"

namespace zelkor {

// capture_scaled of the screen capture: BMP bytes at most max_width wide.
using CaptureBmpFn = Opt<Vec<u8>> (*)(u32 max_width);
// The front-end success (true) or error (false) sound.
using UiSoundFn = void (*)(bool success);

class GameFeedEnv final : public FeedEnv {
 public:
  // Either function may be null: no picture, no sound.
  GameFeedEnv(CaptureBmpFn capture, UiSoundFn sound) : capture_(capture), sound_(sound) {}

  bool create_folders(Str path) override;
  bool path_exists(Str path) override;
  Opt<Vec<u8>> read_file(Str path, usize limit) override;
  bool write_file_atomic(Str path, Str bytes) override;
  void delete_file(Str path) override;
  Opt<Vec<u8>> capture_scaled_bmp(u32 max_width) override;
  PlayerReading read_player() override;
  i32 clock_hours() override;
  i32 clock_minutes() override;
  void play_sound(bool success) override;
  void show_notice(Str text) override;
  void show_timed(Str text, u32 ms) override;
  void clear_notice() override;
  void log(Str line) override;

 private:
  CaptureBmpFn capture_;
  UiSoundFn sound_;
};

}  // namespace zelkor
