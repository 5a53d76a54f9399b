// A mod DLL with no mod in it: the framework built exactly as for a mod, plus
// exports that let a Wine test call the Windows lookup, the keyboard and the
// file operations directly, inside the harness's host and fake game.
#include "src/screenshot/paths.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/sys/win32.h"
#include "zelkor/mod.h"

using namespace zelkor;

namespace {

const ModDefinition PROBE_MOD = {{"win32-probe", "0.0.0", "tests", "no mod"}, 0, nullptr};

// Copies text into a caller's buffer (NUL-terminated, cut to fit); returns
// the full length.
i32 give(Str text, char* out, u32 capacity) {
  if (capacity > 0) {
    usize n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    mem_copy(out, text.data(), n);
    out[n] = 0;
  }
  return i32(text.size());
}

}  // namespace

const ModDefinition& zelkor::zelkor_mod_definition() { return PROBE_MOD; }

extern "C" {

// The link pointer is normally stored by the first entry call; the probe's
// calls need it without starting a runtime.
void probe_attach() { host_store_link(&ZELKOR_LINK); }

void* probe_find_module(const char* name) { return find_module(name); }

void* probe_find_export(const void* base, const char* name) {
  return find_export(base, name);
}

const void* probe_windows_table() { return windows_table(); }

u32 probe_table_builds() { return windows_group_builds(WinGroup::System); }

i32 probe_game_is_foreground() { return game_is_foreground(); }

void probe_snapshot(u8* out) {
  KeySnapshot keys = snapshot();
  mem_copy(out, keys.keys, 256);
}

// The hotkey packed as ctrl | shift << 8 | alt << 16 | key << 24, tested
// against a fresh snapshot.
i32 probe_hotkey_matches(u32 packed) {
  Hotkey hotkey{u8(packed), u8(packed >> 8), u8(packed >> 16), u8(packed >> 24)};
  return hotkey_matches(snapshot(), hotkey);
}

i32 probe_path_exists(const char* path) { return path_exists(path); }

i32 probe_create_folders(const char* path) { return create_folders(path); }

// The bytes read (copied up to capacity), or -1 when absent.
i64 probe_read_file(const char* path, u64 limit, void* out, u64 capacity) {
  Result<String> bytes = read_file(Str(path), usize(limit));
  if (!bytes) return -1;
  mem_copy(out, bytes->data(), bytes->size() < capacity ? bytes->size() : capacity);
  return i64(bytes->size());
}

i32 probe_write_file_atomic(const char* path, const void* bytes, u64 size) {
  return write_file_atomic(Str(path), bytes, usize(size)).is_ok();
}

// game_folder as UTF-8; its length.
i32 probe_game_folder(char* out, u32 capacity) {
  String folder = executable_folder();
  return give(folder, out, capacity);
}

// The value's length, or -1 when absent.
i32 probe_env_var(const char* name, char* out, u32 capacity) {
  Opt<String> value = env_var(name);
  return value ? give(*value, out, capacity) : -1;
}

// With env null: ZELKOR_GAME_DIR read through env_var. -1 when no folder.
i32 probe_choose_game_folder_from(const char* env, const char* exe,
                                                         char* out, u32 capacity) {
  Opt<String> env_value = env ? Opt<String>(String(env)) : env_var("ZELKOR_GAME_DIR");
  Opt<String> chosen = choose_game_folder_from(env_value, exe);
  return chosen ? give(*chosen, out, capacity) : -1;
}

}  // extern "C"
