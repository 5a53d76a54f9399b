/*
 * Resets per-load state in native test builds by walking the release functions between two linker
 * bounds, then zeroing the statics' section; on Windows nothing is compiled here.
 */
#include "zelkor-rt/base/per_load.h"

#include "zelkor-rt/base/mem.h"

#if !defined(_WIN32)

// The linker's bounds of the two sections.
extern "C" char __start_zk_per_load[] __attribute__((weak));
extern "C" char __stop_zk_per_load[] __attribute__((weak));
extern "C" zelkor::PerLoadRelease __start_zk_per_load_release[] __attribute__((weak));
extern "C" zelkor::PerLoadRelease __stop_zk_per_load_release[] __attribute__((weak));

namespace zelkor {

void start_fresh_load_for_tests() {
  // The weak bounds are null when no object file contributes to the section, and the step is
  // skipped.
  if (__start_zk_per_load_release != nullptr && __stop_zk_per_load_release != nullptr)
    for (PerLoadRelease* release = __start_zk_per_load_release;
         release != __stop_zk_per_load_release; ++release)
      (*release)();
  if (__start_zk_per_load != nullptr && __stop_zk_per_load != nullptr)
    mem_set(__start_zk_per_load, 0, usize(__stop_zk_per_load - __start_zk_per_load));
}

}  // namespace zelkor

#endif
