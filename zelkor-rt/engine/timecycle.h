// The game's timecycle modifiers and data-file loader, as a mod's clean frame
// uses them: a modifier file handed over from memory and registered, then
// modifiers set, strengthened and cleared by name. Every game function here
// except the natives is a guarded profile place (engine/game_profile.h,
// "Timecycle modifiers and data files"): on a game build where their code
// differs they are never called and the operations answer Unsupported.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

// A file registered with the game's data-file loader. The entry belongs to
// the game until it is handed back; it lives inside `block`, aligned.
struct ModifierFile {
  ModifierFile() = default;
  ModifierFile(ModifierFile&&) = default;
  ModifierFile& operator=(ModifierFile&&) = default;
  ModifierFile(const ModifierFile&) = delete;  // one owner of the entry
  ModifierFile& operator=(const ModifierFile&) = delete;

  String path;                           // the memory-file path the game knows it by
  game::DataFileEntry* entry = nullptr;  // 16-byte aligned, inside block
  void* block = nullptr;                 // the allocation that holds the entry
};

// Checks the profile places once per load (one log line when they differ):
// Unsupported("the game's timecycle modifiers") when they are not there.
Status timecycle_ready();

// Registers `size` bytes at `bytes` (constant data: the game reads them in
// place) under the file name `name`. Errors: InvalidArgument for a name over
// 64 bytes or a path the game names wrongly, NotFound when the loader is
// missing or refuses the path or the entry.
Result<ModifierFile> register_modifier_file(Str name, const void* bytes, usize size);
// Hands the entry back to the game's unloader and frees it. False when the
// loader cannot be reached: the entry is then left allocated, since the game
// may still read it.
bool unregister_modifier_file(ModifierFile& file);

// Looks the modifier up by the game's hash of its name (NotFound when the
// game's table has no such modifier), then SET_TIMECYCLE_MODIFIER with it.
// `name` is NUL-terminated constant data.
Status set_timecycle_modifier(const char* name);
// SET_TIMECYCLE_MODIFIER_STRENGTH; the strength lies in 0.0 to 1.0.
Status set_timecycle_modifier_strength(f32 strength);
// CLEAR_TIMECYCLE_MODIFIER.
void clear_timecycle_modifier();

// The zeroed entry with the path at 0 and the modifier-file type at 144
// (the path is at most 127 bytes).
void fill_data_file_entry(game::DataFileEntry& entry, Str path);

}  // namespace zelkor
