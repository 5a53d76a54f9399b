/*
 * Hands a modifier file held in memory to the game's loader and switches modifiers on by name.
 * Registration has the game name the memory as a path, wraps that path in an entry and offers it
 * to the loader; a loaded entry stays allocated until unregistering gives it back. Setting a
 * modifier looks its hash up in the game's table before calling the native. Whatever uses guarded
 * functions passes the per-load guard first, while strength and clearing use natives alone.
 */
#include "zelkor-rt/engine/timecycle.h"

#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {
namespace {

constexpr usize FILE_NAME_MAX = 64;
constexpr usize PATH_MAX_BYTES = sizeof(game::DataFileEntry::path) - 1;  // 127

// Checked once per load; the natives are checked by the native layer.
ZK_PER_LOAD GameGuard g_timecycle_guard;
constexpr const game::GuardedFunction* TIMECYCLE_PLACES[] = {
    &game::MEMORY_FILE_NAME, &game::DATA_FILE_LOADER,  &game::DATA_FILE_ACCEPTS,
    &game::DATA_FILE_LOAD,   &game::DATA_FILE_UNLOAD,  &game::STRING_HASH,
    &game::TIMECYCLE_FIND_MODIFIER,
};

// Call only after timecycle_ready() succeeded: nothing here checks the guard.
template <typename Fn>
Fn place(const game::GuardedFunction& function) {
  return reinterpret_cast<Fn>(guarded_address(function));
}

// The game's data-file loader, or null (its pointer failed the check).
void* data_file_loader() {
  void* loader = place<game::DataFileLoaderFn>(game::DATA_FILE_LOADER)();
  return game_pointer_ok(u64(loader)) ? loader : nullptr;
}

// The game's modifier table, or null while the game has none.
void* modifier_table() {
  u64 cell = game_place_address(game::TIMECYCLE_MODIFIER_TABLE);
  if (cell == 0) return nullptr;
  // Read afresh on each call, so a table the game creates later is found.
  u64 table = *reinterpret_cast<const u64*>(cell);
  return game_pointer_ok(table) ? reinterpret_cast<void*>(table) : nullptr;
}

Status native_missing(const game::NativeInfo& native) { return Error::unsupported(native.name); }

// A fresh zeroed entry, 16-byte aligned inside its own allocation.
ModifierFile new_entry(Str path) {
  ModifierFile file;
  file.path = path;
  file.block = mem_alloc(sizeof(game::DataFileEntry) + alignof(game::DataFileEntry) - 1);
  // Rounds up to the alignment: with 16, a block at 0x1008 puts the entry at 0x1010. The extra 15
  // bytes allocated leave room for that shift.
  u64 aligned = (u64(file.block) + alignof(game::DataFileEntry) - 1) &
                ~u64(alignof(game::DataFileEntry) - 1);
  file.entry = new (reinterpret_cast<void*>(aligned)) game::DataFileEntry;
  fill_data_file_entry(*file.entry, path);
  return file;
}

void free_entry(ModifierFile& file) {
  // `entry` may lie past the start of the allocation, so `block` is what gets freed.
  mem_free(file.block);
  file.block = nullptr;
  file.entry = nullptr;
}

}  // namespace

Status timecycle_ready() {
  if (!game_guard_check(g_timecycle_guard, "clean frame", TIMECYCLE_PLACES))
    return Error::unsupported("the game's timecycle modifiers");
  return Status::ok();
}

void fill_data_file_entry(game::DataFileEntry& entry, Str path) {
  mem_set(&entry, 0, sizeof(entry));
  // A longer path is cut silently here; the byte left over stays 0 and ends the string.
  usize n = path.size() < PATH_MAX_BYTES ? path.size() : PATH_MAX_BYTES;
  mem_copy(entry.path, path.data(), n);
  entry.type = game::DATA_FILE_TIMECYCLE_MODIFIERS;
}

Result<ModifierFile> register_modifier_file(Str name, const void* bytes, usize size) {
  if (Status ready = timecycle_ready(); !ready) return ready.error();
  if (name.size() > FILE_NAME_MAX) return Error::invalid_argument("the name is at most 64 bytes");
  String name_z(name);  // NUL-terminated for the game

  char named[game::MEMORY_FILE_PATH_SIZE];
  mem_set(named, 0, sizeof(named));
  place<game::MemoryFileNameFn>(game::MEMORY_FILE_NAME)(named, sizeof(named), bytes, u32(size),
                                                        name_z.c_str());
  // Bounded by the buffer, so a name that fills it without a NUL isn't read past its end.
  usize length = 0;
  while (length < sizeof(named) && named[length] != '\0') ++length;
  Str path(named, length);
  if (!utf8_valid(path)) return Error::invalid_argument("the name isn't UTF-8");
  // Checked before the entry is built, as a cut path would name a different file to the loader.
  if (length > PATH_MAX_BYTES)
    return Error::invalid_argument("the path is at most 127 bytes, without NULs");

  ModifierFile file = new_entry(path);
  void* loader = data_file_loader();
  // The order matters: no loader means no call, and a path the loader doesn't accept is never
  // loaded.
  bool loaded = loader && place<game::DataFileAcceptsFn>(game::DATA_FILE_ACCEPTS)(loader, file.entry->path) &&
                place<game::DataFileLoadFn>(game::DATA_FILE_LOAD)(loader, file.entry);
  if (!loaded) {
    free_entry(file);
    return Error::not_found();
  }
  return file;
}

// ModifierFile has no destructor, so the owner must call this to release the entry.
bool unregister_modifier_file(ModifierFile& file) {
  // An empty file, or one already handed back, counts as done, so a repeated call is harmless.
  if (!file.entry) return true;
  if (!timecycle_ready()) return false;
  void* loader = data_file_loader();
  if (!loader) return false;
  place<game::DataFileUnloadFn>(game::DATA_FILE_UNLOAD)(loader, file.entry);
  free_entry(file);
  return true;
}

Status set_timecycle_modifier(const char* name) {
  if (Status ready = timecycle_ready(); !ready) return ready;
  void* table = modifier_table();
  if (!table) return Error::not_found();
  u32 hash = place<game::StringHashFn>(game::STRING_HASH)(name);
  // A negative result means the table lacks the hash; the native isn't called then.
  if (place<game::TimecycleFindModifierFn>(game::TIMECYCLE_FIND_MODIFIER)(table, hash) < 0)
    return Error::not_found();
  if (!native_present(game::SET_TIMECYCLE_MODIFIER))
    return native_missing(game::SET_TIMECYCLE_MODIFIER);
  Command command;
  command.push_u64(u64(name));
  call(game::SET_TIMECYCLE_MODIFIER, command, 0);
  return Status::ok();
}

Status set_timecycle_modifier_strength(f32 strength) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(strength >= 0.0f && strength <= 1.0f))
    return Error::invalid_argument("the strength lies in 0.0 to 1.0");
  if (!native_present(game::SET_TIMECYCLE_MODIFIER_STRENGTH))
    return native_missing(game::SET_TIMECYCLE_MODIFIER_STRENGTH);
  Command command;
  command.push_f32(strength);
  call(game::SET_TIMECYCLE_MODIFIER_STRENGTH, command, 0);
  return Status::ok();
}

void clear_timecycle_modifier() { call_no_args(game::CLEAR_TIMECYCLE_MODIFIER, 0); }

}  // namespace zelkor
