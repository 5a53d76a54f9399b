// The runtime's side of the lifecycle seam: what the entry points call.
#include "zelkor-rt/sys/host.h"
#include "zelkor/i18n/translations.h"
#include "zelkor/runtime/runtime.h"

namespace zelkor {

Runtime* runtime_start(StartMode mode, u32 thread_id) {
  return start_runtime(zelkor_mod_definition(), mode, thread_id);
}

// Does nothing on null, which is what start_runtime returns without a host link or when `enabled`
// is false.
void runtime_tick(Runtime* runtime, u64 now_ms) {
  if (runtime) frame_tick(*runtime, now_ms, host_thread_id());
}

bool runtime_has_action(Runtime* runtime, Str name) {
  return runtime && runtime->registry.find(name).has();
}

void runtime_shutdown(Runtime* runtime, u64 now_ms) {
  if (runtime) shutdown_runtime(*runtime, now_ms);
}

// The runtime's destructor frees its menus too, and all of that happens before the translations
// are released.
void runtime_release(Runtime* runtime) {
  free_object(runtime);
  release_translations();
}

CommandReply runtime_call_command(Runtime* runtime, Str name, const Vec<BusValue>& args) {
  if (!runtime) return CommandReply{};
  u64 now = clock_ms();
  // The clock is read once, so both times in the context are equal.
  ActionContext context{runtime->shared, now, now};
  return runtime->commands.call(name, context, args);
}

}  // namespace zelkor
