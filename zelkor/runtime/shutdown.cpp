// What zelkor_unload runs while the runtime was Running: the lifecycle state
// is already Stopped, and no step can stop the ones after it.
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/log.h"
#include "zelkor/runtime/runtime.h"

namespace zelkor {

void shutdown_runtime(Runtime& rt, u64 now_ms) {
  log_line("unloading: a hot-reload host stops this copy of the mod");
  rt.shared.unloading = true;
  rt.shared.now_ms = now_ms;

  rt.shared.scheduler.run_unload_hooks(rt.shared, now_ms);

  // The tick saves the store a second after its last change, but no tick
  // comes after this: a change of the last second (or of an unload hook)
  // would be lost to the next copy of the mod.
  if (rt.shared.store.dirty) (void)store_save(rt.shared.store);

  // Menus closed and their movies removed.
  menus_shutdown(*rt.menus);

  // The mod's button prompts go with the menus; the notice box is emptied
  // so that nothing of this copy stays on screen.
  notice_clear();

  // The slot keeps its id and generation: a fresh copy takes it back.
  rt.bus.leave();

  log_line("unloaded");
}

}  // namespace zelkor
