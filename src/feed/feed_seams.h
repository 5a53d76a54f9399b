// What the feed needs from the world around it: files, the screen capture,
// the game's player and clock, sounds, the notice box and the log. The mod
// hands the game-backed implementation (feed_game_env.h) to the feed's
// operations; tests hand a recording fake.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// The player's character as far as it could be read.
struct PlayerReading {
  bool has_character = false;  // the local player's ped exists
  bool has_model = false;
  u64 model = 0;               // 64-bit model identifier
  bool has_position = false;
  f32 x = 0, y = 0, z = 0;
  bool has_facing = false;
  f32 facing_x = 0, facing_y = 0;  // direction the character faces
};

class FeedEnv {
 public:
  virtual ~FeedEnv() = default;

  // Files (UTF-8 paths).
  virtual bool create_folders(Str path) = 0;
  virtual bool path_exists(Str path) = 0;
  virtual Opt<Vec<u8>> read_file(Str path, usize limit) = 0;
  virtual bool write_file_atomic(Str path, Str bytes) = 0;
  virtual void delete_file(Str path) = 0;

  // The game window scaled to at most max_width pixels, as 24-bit BMP bytes.
  virtual Opt<Vec<u8>> capture_scaled_bmp(u32 max_width) = 0;

  // The game.
  virtual PlayerReading read_player() = 0;
  virtual i32 clock_hours() = 0;    // GET_CLOCK_HOURS
  virtual i32 clock_minutes() = 0;  // GET_CLOCK_MINUTES

  // The player-facing side.
  virtual void play_sound(bool success) = 0;       // front-end success or error sound
  virtual void show_notice(Str text) = 0;          // on-screen notice
  virtual void show_timed(Str text, u32 ms) = 0;   // timed on-screen text
  virtual void clear_notice() = 0;
  virtual void log(Str line) = 0;
};

}  // namespace zelkor
