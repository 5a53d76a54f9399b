// Start-up, tick and shutdown of the runtime (grows with the runtime work).
#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/lifecycle.h"

namespace zelkor {

struct Runtime {
  u32 home_thread;
};

Runtime* runtime_start(StartMode mode, u32 thread_id) {
  if (!host_link_present()) return nullptr;
  Runtime* runtime = alloc_object<Runtime>();
  runtime->home_thread = mode == StartMode::FirstCall ? thread_id : 0;
  return runtime;
}

void runtime_tick(Runtime* runtime, u64 now_ms) {
  (void)take_queued_actions();
  (void)runtime;
  (void)now_ms;
}

bool runtime_has_action(Runtime*, Str) { return false; }

void runtime_shutdown(Runtime*, u64) {}

}  // namespace zelkor
