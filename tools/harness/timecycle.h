// The fake game's timecycle: the memory-file naming, the data-file loader
// with its accept, load and unload, the string hash and the modifier table
// at the places of game_profile.h ("Timecycle modifiers and data files"),
// and the three timecycle natives. It behaves as the game does where a mod
// can tell: a loaded file defines the modifiers its XML text names (a
// malformed file defines none), a modifier is set only when the table has
// it, and the game can set modifiers of its own (weather, interiors) over
// the mod's. Everything it is asked is recorded.
#pragma once

#include <string>
#include <vector>

#include "tools/harness/options.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zk_harness {

struct TimecycleState {
  std::string modifier;            // the active modifier; empty: none
  f32 strength = 0;                // its strength
  std::vector<std::string> calls;  // "SET name", "STRENGTH 1.000", "CLEAR", "game SET name"
  u32 files_held = 0;              // entries the game holds now
  u32 loads = 0;                   // entries loaded since the image was built
  u32 unloads = 0;                 // entries handed back
  std::vector<std::string> defined;   // modifiers of the files held, in load order
  std::vector<std::string> problems;  // what a real game would choke on (a misaligned entry, ...)
  std::string last_path;              // the last memory-file path the loader was offered
  std::string last_file;              // the bytes of the last file loaded, read where the mod keeps them
};

// Installed with the other game services of a full image.
void install_timecycle(u8* image);
void remove_timecycle();
// Answers the timecycle natives (called for every native; other hashes are
// left alone).
void timecycle_native(u64 hash, zelkor::game::NativeCallFrame* frame);

// Control and state (tests and scenario lines).
TimecycleState timecycle_state();
void timecycle_accept(bool on);                      // the loader accepts memory-file paths (default on)
void timecycle_hide(const std::string& modifier);    // files loaded from now on lack it
void timecycle_replace(const std::string& modifier);  // the game sets its own modifier
// One line: "modifier zelkor_ndv_both at 1.000, 1 file held (1 loaded, 0 handed back)".
std::string timecycle_summary();

// For the scenario lines: the bytes of the last file loaded written to
// `path`; whether `modifier` (empty: none) is active, at `strength` when
// one is given.
bool timecycle_save_file(const std::wstring& path);
bool timecycle_modifier_is(const std::string& modifier, const f32* strength);

}  // namespace zk_harness
