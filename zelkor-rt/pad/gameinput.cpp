// GameInput: GameInputCreate as the game's import table bound it (ordinal 1
// of gameinput.dll), else from a loaded GameInput.dll; then the current
// gamepad reading of any device, mapped to the XInput layout.
#include "zelkor-rt/base/once.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/pad/pad_abi.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/sys/pe_image.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

namespace {

using namespace pad_abi;

ZK_PER_LOAD u8 g_gameinput_state;  // base/once.h: resolved once per load
ZK_PER_LOAD GameInput* g_gameinput;
ZK_PER_LOAD GameInputStatus g_status;  // written by the resolving thread before it publishes


// Copies `sizeof(T)` bytes after one memory query, so `address` need not be aligned. On false
// `out` is left unset, which is why the callers test the result before they use the value.
template <typename T>
bool read_at(u64 address, T& out) {
  if (!game_memory_readable(address, sizeof(T))) return false;
  mem_copy(&out, reinterpret_cast<const void*>(address), sizeof(T));
  return true;
}

// Compares without regard to ASCII case. The loop runs one step past `wanted` to demand the NUL
// there, so a longer name that merely begins with `wanted` does not match.
bool name_is(u64 address, Str wanted) {
  for (usize i = 0; i <= wanted.size(); ++i) {
    u8 c;
    if (!read_at(address + i, c)) return false;
    if (i == wanted.size()) return c == 0;
    if (c >= 0x80 || ascii_lower(char(c)) != ascii_lower(wanted[i])) return false;
  }
  return false;
}

// The address the game's import of gameinput.dll ordinal 1 was bound to.
void* imported_create() {
  // Walks the PE headers of the loaded game image: "MZ" at the base, the header offset at 0x3C,
  // then "PE\0\0". The optional header starts 24 bytes on (4 of signature, 20 of file header), and
  // its magic 0x20B marks the 64-bit layout that the offsets below rely on.
  u64 base = game_base();
  if (!game_pointer_ok(base)) return nullptr;
  u16 mz;
  u32 pe_offset, signature;
  if (!read_at(base, mz) || mz != 0x5A4D || !read_at(base + 0x3C, pe_offset)) return nullptr;
  u64 pe = base + pe_offset;
  u16 magic;
  if (!read_at(pe, signature) || signature != 0x00004550 || !read_at(pe + 24, magic) ||
      magic != 0x20B)
    return nullptr;
  u32 import_rva, import_size;
  // The import directory is data directory 1 of the 64-bit optional header.
  if (!read_at(pe + 24 + 112 + 8, import_rva) || !read_at(pe + 24 + 112 + 12, import_size) ||
      import_rva == 0)
    return nullptr;
  for (u32 i = 0; i < PE_IMPORT_DESCRIPTORS_MAX; ++i) {
    PeImportDescriptor d;
    if (!read_at(base + import_rva + u64(i) * sizeof(PeImportDescriptor), d)) return nullptr;
    // An empty descriptor ends the import table.
    if (d.name == 0 && d.first_thunk == 0) return nullptr;
    if (!name_is(base + d.name, GAMEINPUT_IMPORT_DLL)) continue;
    // The loader overwrites the first_thunk slots with bound addresses, so the ordinals are looked
    // up in original_first_thunk when there is one. Both tables run in step: entry `k` of one
    // describes slot `k` of the other.
    u32 names = d.original_first_thunk ? d.original_first_thunk : d.first_thunk;
    for (u32 k = 0; k < PE_IMPORT_THUNKS_MAX; ++k) {
      u64 entry, bound;
      // A zero entry ends this descriptor's imports only; the outer loop goes on, as another
      // descriptor may name the same library.
      if (!read_at(base + names + u64(k) * 8, entry) || entry == 0) break;
      if ((entry & PE_IMPORT_BY_ORDINAL) && u16(entry) == GAMEINPUT_CREATE_ORDINAL) {
        if (!read_at(base + d.first_thunk + u64(k) * 8, bound) || bound == 0) return nullptr;
        return reinterpret_cast<void*>(bound);
      }
    }
  }
  return nullptr;
}

// Success is reported as NoReading, meaning the interface exists but has given no reading yet; the
// build_once call in read_gameinput tests for exactly that value.
GameInputStatus resolve() {
  void* create = imported_create();
  if (!create) {
    if (const GameInputFunctions* loaded = gameinput_functions())
      create = reinterpret_cast<void*>(loaded->GameInputCreate);
  }
  if (!create) return GameInputStatus::NoCreate;
  GameInput* input = nullptr;
  i32 result = reinterpret_cast<GameInputCreateFn>(create)(&input);
  if (result < 0 || !input) return GameInputStatus::CreateFailed;
  g_gameinput = input;
  return GameInputStatus::NoReading;
}

u16 xinput_buttons(u32 b) {
  u16 out = 0;
  for (const GameInputButton& button : GAMEINPUT_BUTTONS)
    if (b & button.gameinput) out = u16(out | button.xinput);
  return out;
}

}  // namespace

GameInputStatus gameinput_status() {
  u8 state = __atomic_load_n(&g_gameinput_state, __ATOMIC_ACQUIRE);
  // While the state is one of these two, g_status may not have been written yet, so it is not
  // read.
  if (state == ONCE_NOT_TRIED || state == ONCE_BUILDING) return GameInputStatus::Untried;
  return g_status;
}

void read_gameinput(PadState& out, GameInputStatus& status) {
  if (!build_once(g_gameinput_state, [] {
        g_status = resolve();
        return g_status == GameInputStatus::NoReading;
      })) {
    status = g_status;
    return;
  }
  // Set before the call so that both early returns below report NoReading; they also leave `out`
  // untouched.
  status = GameInputStatus::NoReading;
  g_status = status;
  GameInputReading* reading = nullptr;
  i32 result =
      g_gameinput->vtbl->get_current_reading(g_gameinput, GAMEINPUT_KIND_GAMEPAD, nullptr, &reading);
  if (result < 0 || !reading) return;
  GameInputGamepadState state{};
  bool has = reading->vtbl->get_gamepad_state(reading, &state);
  // Released before `has` is tested, so the reading is given back on both paths; `state` is a
  // local copy and stays valid.
  reading->vtbl->release(reading);
  if (!has) return;
  status = GameInputStatus::Reading;
  g_status = status;
  // Overwrites `out`'s fields where read_game_pad merges into them, so anything `out` held before
  // is lost.
  out.buttons = xinput_buttons(state.buttons);
  out.stick_x = scale_axis(state.left_x);
  out.stick_y = scale_axis(state.left_y);
  out.left_trigger = scale_trigger(state.left_trigger);
  out.right_trigger = scale_trigger(state.right_trigger);
  out.present = true;
}

}  // namespace zelkor
