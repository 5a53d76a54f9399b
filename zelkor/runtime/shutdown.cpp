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

  // Menus closed and their movies removed, then the image overlay's and
  // the speech lines: the speech movie leaves the game's UI, and the host
  // takes off the lines of a copy that does not host (a host that goes
  // leaves them to the next one, to whom the other mods send them again).
  menus_shutdown(*rt.menus, rt.shared, now_ms);
  rt.shared.images.hide_all();
  remove_images(rt.images);
  rt.speech.shutdown(rt.bus);

  // What this mod keeps applied to the player is undone (invincibility, the
  // weapon-slot limit, a teleport still waiting for the ground).
  rt.shared.player.undo_all();

  // The notice box is emptied so that nothing of this copy stays on screen.
  // This mod's button prompts live on the bus and leave with its exports.
  notice_clear();

  // Exports, button prompts and held keys freed; the slot keeps its id and
  // generation, so a fresh copy takes it back.
  rt.bus.leave();

  log_line("unloaded");
  // The file goes with this copy; a fatal line from here on reaches the
  // debugger only.
  log_close();
}

}  // namespace zelkor
