// What a harness is loaded with (Options), the number types every part of
// the harness uses, and the exit codes of harness.exe.
#pragma once

#include <string>
#include <vector>

#include "tools/harness/game_image.h"
#include "zelkor-rt/sys/link.h"

namespace zk_harness {

using zelkor::f32;
using zelkor::i16;
using zelkor::i32;
using zelkor::u16;
using zelkor::u32;
using zelkor::u64;
using zelkor::u8;

// Exit codes of harness.exe (and of any process the harness runs in).
constexpr int EXIT_OK = 0;
constexpr int EXIT_EXPECT_FAILED = 1;  // a scenario expectation did not hold
constexpr int EXIT_USAGE = 2;          // bad command line or scenario text
constexpr int EXIT_ABORT = 86;         // the mod called the host's abort
constexpr int EXIT_CRASH = 87;         // an unhandled exception ended the process

enum class ImageKind {
  Full,   // import cells and every game service in place
  Empty,  // an all-zero image of the same size: nothing answers
};

enum class ClockMode {
  Scenario,  // QueryPerformanceCounter reports the harness's own time (10 MHz)
  Real,      // the real counter and frequency
};

enum class WriteMode { Normal, Fail, Short };

// A further mod loaded beside the first, with its own embedded settings.
struct ModSpec {
  std::wstring dll;
  std::string embedded_config;
};

struct Options {
  std::wstring dll;                  // the mod DLL to load (mod 0)
  std::vector<ModSpec> more_mods;    // mods 1, 2, ...: mod_slot becomes index | count << 16
  bool fresh_copy = true;            // load a copy under a fresh name (fresh statics)
  std::wstring game_dir;             // created fresh; empty: a new folder under %TEMP%
  ImageKind image = ImageKind::Full;
  GameBuild game_build = GameBuild::Supported;  // where the full image keeps its places (game_image.h)
  ClockMode clock = ClockMode::Scenario;
  u64 start_ms = 1000;               // scenario clock at load
  u64 frame_ms = 16;                 // scenario time per frame
  u32 game_timestamp = zelkor::SUPPORTED_GAME_TIMESTAMP;  // use_game_build sets the build's own
  u32 mod_slot = 0;                  // low 16: index, high 16: count
  std::string embedded_config;       // copied into the link's text area (max 4096 bytes)
  bool game_table = false;           // hand over a game table
  u32 game_table_version = zelkor::GAME_TABLE_VERSION;
  char game_table_magic[8] = {'Z', 'L', 'K', 'R', 'G', 'T', 'B', '1'};
  bool echo_debug = false;           // echo each debugger line to stderr
  bool host_ready = true;            // false: fill the record but leave host_ready 0 (link absent)
  bool fake_xinput = true;           // load the fake XInput library first (fake_xinput\xinput1_4.dll)
};

// The game build and its timestamp (what --game-build does).
inline void use_game_build(Options& options, GameBuild build) {
  options.game_build = build;
  options.game_timestamp = game_build_timestamp(build);
}

}  // namespace zk_harness
