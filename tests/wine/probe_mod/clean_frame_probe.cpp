// The mod's clean frame built exactly as in the mod DLL, with exports that
// let a Wine test drive it the way the mod's menu does (a mode change while
// on, then an application), inside the harness's host and fake game. No mod
// is declared: the probe's own state stands in for the mod's.
#include "src/clean_frame/clean_frame.h"
#include "zelkor-rt/sys/host.h"

using namespace zelkor;

namespace {

const ModDefinition PROBE_MOD = {{"clean-frame-probe", "0.0.0", "tests", "no mod"}, 0, nullptr};

// Made at the first call (nothing runs constructors of globals here).
ModStateRef* g_state = nullptr;
Shared* g_shared = nullptr;

void make_state() {
  if (g_state) return;
  g_state = new (mem_alloc(sizeof(ModStateRef))) ModStateRef(ModStateRef::make());
  g_shared = alloc_object<Shared>();
}

}  // namespace

const ModDefinition& zelkor::zelkor_mod_definition() { return PROBE_MOD; }

extern "C" {

// The link pointer is normally stored by the first entry call.
void probe_attach() { host_store_link(&ZELKOR_LINK); }

// Sets the clean_frame setting and the mode (0 Both, 1 DofOnly, 2
// VignetteOnly), then applies, as the menu does after a change.
void probe_clean_frame_apply(i32 on, i32 mode, u64 now_ms) {
  make_state();
  auto state = g_state->borrow();
  state->settings.clean_frame = on != 0;
  state->settings.clean_frame_mode = CleanFrameMode(mode < 0 || mode > 2 ? 0 : mode);
  g_shared->now_ms = now_ms;
  apply_clean_frame(*state, *g_state, *g_shared, now_ms);
}

// Runs the timers due at now (the re-apply task).
void probe_clean_frame_timers(u64 now_ms) {
  make_state();
  g_shared->now_ms = now_ms;
  g_shared->scheduler.run_due(*g_shared, now_ms);
}

// What the mod's unload does for the clean frame.
void probe_clean_frame_release() {
  make_state();
  auto state = g_state->borrow();
  release_clean_frame(*state, *g_shared);
}

}  // extern "C"
