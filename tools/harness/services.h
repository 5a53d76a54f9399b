// State the host cells and the fake game services share with the parts of
// the harness (Host, FakeGame, Input). Everything here is process-wide: the
// cells are plain functions.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tools/harness/fake_game.h"
#include "tools/harness/options.h"

namespace zk_harness {

struct Services {
  // Host side.
  static std::mutex mutex;
  static std::vector<std::string> debug_lines;
  static std::vector<size_t> debug_mods;  // the mod each line came from
  static std::atomic<bool> echo_debug;
  static std::atomic<u64> time_us;        // scenario clock
  static std::atomic<bool> real_clock;
  static std::atomic<int> write_mode;     // WriteMode
  static std::atomic<u32> write_only;     // 0: every write; n: only the n-th from now
  static std::atomic<u32> writes_seen;    // writes since the mode was set
  static std::atomic<u32> aborts;
  static std::atomic<long long> live_blocks;  // blocks of the host's allocator not freed yet
  static std::atomic<long long> live_bytes;   // their sizes
  static std::atomic<u32> controls_held;      // frames the player's controls stay disabled
  static std::wstring game_exe;           // what GetModuleFileNameW(NULL) reports

  // Game side (guarded by mutex).
  static std::vector<NativeCall> natives;
  static std::vector<NoticeCall> notices;
  static std::vector<SoundPlay> sounds;
  static std::vector<ControlsCall> controls;

  static void reset();
  static void fill_cells();  // resolves the host functions (once)
};

// Builds and tears down the game services inside an image of the build.
bool install_game_services(u8* image, GameBuild build);
void remove_game_services();
// The build of the image the services run in, and where it keeps what the
// supported build keeps at `profile_offset` (game_image.h).
GameBuild installed_game_build();
inline u32 at_build(u32 profile_offset) { return build_offset(installed_game_build(), profile_offset); }
// The controllers and control routines of the game (controllers.cpp).
void install_controllers(u8* image);
void remove_controllers();
// The key-state buffer's churn (keyboard.cpp), ended with the image.
void remove_key_churn(u8* image);
// Writes a guarded profile place: its eight code bytes, then a jump to
// `target` (inside the image being built).
void write_guarded_thunk(const zelkor::game::GuardedFunction& function, void* target);
// The game-language part of them (game_language.cpp).
void install_game_language(u8* image);
void remove_game_language();

// The thunk every function place of the fake game starts with: the eight
// code bytes, then a jump to `target` (fake_game.cpp).
void write_game_thunk(u32 offset, const u8 (&code)[8], void* target);
// The player's state and the natives that read it (player.cpp), part of the
// game services. player_native answers a native of the player for the
// handles it knows, under Services::mutex; false for any other native.
void install_player(u8* image);
// The fake game's string hash (STRING_HASH; timecycle.cpp): one-at-a-time
// over the lower-cased text.
u32 game_string_hash(const char* text);
void remove_player();
bool player_native(u64 hash, const std::vector<u64>& args, std::vector<u64>& results);
// Pool items and the player's ped (fake_game.cpp) as player.cpp reaches them.
u8* pool_item(u32 kind, u32 index);
u32* pool_flags(u32 kind, u32 index);
u32 pool_items(u32 kind);
u8* player_ped_item();
// The movie store (movie_store.cpp), part of the game services.
void install_movie_store(u8* image);
void remove_movie_store();

}  // namespace zk_harness
