#include "zelkor-rt/sys/per_load.h"

#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/sys/entry.h"
#include "zelkor-rt/sys/host.h"

#if !defined(_WIN32)
// The linker's bounds of the ZK_PER_LOAD section.
extern "C" char __start_zk_per_load[] __attribute__((weak));
extern "C" char __stop_zk_per_load[] __attribute__((weak));
#endif

namespace zelkor {

void start_fresh_load_for_tests() {
  // The queue's storage lives as long as the process; its names go.
  if (host_link_present()) reset_queue_for_tests();
#if !defined(_WIN32)
  if (__start_zk_per_load != nullptr && __stop_zk_per_load != nullptr)
    mem_set(__start_zk_per_load, 0, usize(__stop_zk_per_load - __start_zk_per_load));
#endif
}

}  // namespace zelkor
