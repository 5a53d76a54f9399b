// What the feed needs from the world around it: files, the screen capture,
// the game's player and clock, sounds, the notice box and the log. The feed's
// operations take the seams as a parameter: the running mod hands them
// default_feed_seams() (the game-backed set), tests a recording fake whose
// `context` points at itself. Every function gets `context` first.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"
#include "zelkor-rt/engine/player.h"

namespace zelkor {

struct FeedSeams {
  void* context;

  // Files (UTF-8 paths).
  bool (*create_folders)(void* context, Str path);
  bool (*path_exists)(void* context, Str path);
  Opt<Vec<u8>> (*read_file)(void* context, Str path, usize limit);
  bool (*write_file_atomic)(void* context, Str path, Str bytes);
  void (*delete_file)(void* context, Str path);
  // restore_from_temporary (zelkor-rt/engine/files.h): the whole bytes a failed
  // write left beside `path`, taken over it when `replace` is set.
  Opt<Vec<u8>> (*restore_from_temporary)(void* context, Str path, usize limit,
                                         bool (*complete)(Str bytes), bool replace);

  // The game window scaled to at most max_width pixels, as 24-bit BMP bytes.
  Opt<Vec<u8>> (*capture_scaled_bmp)(void* context, u32 max_width);

  // The game.
  PlayerReading (*read_player)(void* context);
  i32 (*clock_hours)(void* context);    // GET_CLOCK_HOURS
  i32 (*clock_minutes)(void* context);  // GET_CLOCK_MINUTES

  // The player-facing side.
  void (*play_sound)(void* context, bool success);      // front-end success or error sound
  void (*show_notice)(void* context, Str text);         // on-screen notice
  void (*show_timed)(void* context, Str text, u32 ms);  // timed on-screen text
  void (*clear_notice)(void* context);
  void (*log)(void* context, Str line);
};

// The running mod's seams: the framework's file operations, the screen
// capture, the player and clock read from the game, the game's front-end
// sounds and notice box, and the log. Its context is unused (null).
FeedSeams default_feed_seams();

}  // namespace zelkor
