// XInput: the first of its libraries already loaded in the process, else the
// first LoadLibraryW can load, each asked for XInputGetState.
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/pad/pad_abi.h"
#include "zelkor-rt/pad/pad_sources.h"
#include "zelkor-rt/win32.h"

namespace zelkor {

namespace {

u8 g_xinput_state;  // ResolveState
pad_abi::XInputGetStateFn g_get_state;

pad_abi::LoadLibraryWFn find_load_library() {
  constexpr const char* MODULES[] = {"kernelbase.dll", "kernel32.dll"};
  for (const char* module : MODULES) {
    void* base = find_module(module);
    if (!base) continue;
    if (void* fn = find_export(base, "LoadLibraryW"))
      return reinterpret_cast<pad_abi::LoadLibraryWFn>(fn);
  }
  return nullptr;
}

pad_abi::XInputGetStateFn resolve() {
  for (const char* name : pad_abi::XINPUT_DLLS) {
    if (void* base = find_module(name))
      if (void* fn = find_export(base, "XInputGetState"))
        return reinterpret_cast<pad_abi::XInputGetStateFn>(fn);
  }
  pad_abi::LoadLibraryWFn load = find_load_library();
  if (!load) return nullptr;
  for (const char* name : pad_abi::XINPUT_DLLS) {
    WString path = to_wide_z(name);
    void* base = load(path.data());
    if (!base) continue;
    if (void* fn = find_export(base, "XInputGetState"))
      return reinterpret_cast<pad_abi::XInputGetStateFn>(fn);
  }
  return nullptr;
}

}  // namespace

bool resolve_begin(u8& state) {
  for (;;) {
    u8 now = __atomic_load_n(&state, __ATOMIC_ACQUIRE);
    if (now == RESOLVE_READY || now == RESOLVE_FAILED) return false;
    if (now == RESOLVE_UNTRIED) {
      u8 expected = RESOLVE_UNTRIED;
      if (__atomic_compare_exchange_n(&state, &expected, u8(RESOLVE_BUSY), false, __ATOMIC_ACQUIRE,
                                      __ATOMIC_ACQUIRE))
        return true;
      continue;
    }
    __builtin_ia32_pause();
  }
}

void resolve_publish(u8& state, bool ready) {
  __atomic_store_n(&state, u8(ready ? RESOLVE_READY : RESOLVE_FAILED), __ATOMIC_RELEASE);
}

void read_xinput(PadState& out) {
  if (resolve_begin(g_xinput_state)) {
    g_get_state = resolve();
    resolve_publish(g_xinput_state, g_get_state != nullptr);
  }
  if (__atomic_load_n(&g_xinput_state, __ATOMIC_ACQUIRE) != RESOLVE_READY) return;
  for (u32 user = 0; user < pad_abi::XINPUT_USERS; ++user) {
    pad_abi::XInputState state{};
    if (g_get_state(user, &state) != pad_abi::XINPUT_SUCCESS) continue;
    const pad_abi::XInputGamepad& g = state.gamepad;
    PadState one{g.buttons, g.thumb_lx, g.thumb_ly, g.left_trigger, g.right_trigger, true};
    merge_pad_state(out, one);
  }
}

}  // namespace zelkor
