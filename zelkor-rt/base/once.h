// One-byte build states: something looked up or made once per load of the
// library, from any thread, and read only when complete. One thread builds;
// a thread that finds it being built waits (pause instruction) until it is
// ready or known unavailable, which it then stays.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

constexpr u8 ONCE_NOT_TRIED = 0;
constexpr u8 ONCE_BUILDING = 1;
constexpr u8 ONCE_READY = 2;
constexpr u8 ONCE_UNAVAILABLE = 3;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Runs `build` (returning whether it succeeded) once for `state` and tells
// whether the thing is ready.
template <typename Build>
bool build_once(u8& state, Build build) {
  for (;;) {
    u8 now = __atomic_load_n(&state, __ATOMIC_ACQUIRE);
    if (now == ONCE_READY) return true;
    if (now == ONCE_UNAVAILABLE) return false;
    if (now == ONCE_NOT_TRIED) {
      u8 expected = ONCE_NOT_TRIED;
      if (__atomic_compare_exchange_n(&state, &expected, ONCE_BUILDING, false, __ATOMIC_ACQ_REL,
                                      __ATOMIC_ACQUIRE)) {
        bool ok = build();
        __atomic_store_n(&state, ok ? ONCE_READY : ONCE_UNAVAILABLE, __ATOMIC_RELEASE);
        return ok;
      }
      continue;
    }
    cpu_pause();  // another thread is building it
  }
}

// The state's answer without building: true only once it is ready.
inline bool once_ready(const u8& state) {
  return __atomic_load_n(&state, __ATOMIC_ACQUIRE) == ONCE_READY;
}

}  // namespace zelkor
