#include "src/clean_frame/clean_frame.h"

#include "src/clean_frame/clean_frame_file.h"
#include "src/mod_log.h"
#include "src/screenshot/screenshot.h"

namespace zelkor {
namespace {

bool clean_frame_wanted(const ModState& state) {
  return state.settings.clean_frame && !state.old_clean_frame_mod;
}

const char* current_modifier(const ModState& state) {
  return clean_frame_mode_info(state.settings.clean_frame_mode).modifier;
}

void log_error(const Error& error) {
  MOD_LOG.line("clean frame: ", error.log_text());
}

// Sets the current mode's modifier again while the clean frame is on: the
// game replaces modifiers of its own (weather, interiors). Its errors are
// not logged here: the application that started the task has logged them,
// and a failure every five seconds would fill the log.
class ReapplyTask final : public Timer {
 public:
  ReapplyTask(ModStateRef state, u64 due_ms) : state_(static_cast<ModStateRef&&>(state)), due_ms_(due_ms) {}
  TimerNext fire(HookContext&, u64 now_ms) override {
    auto state = state_.borrow();
    if (!clean_frame_wanted(*state)) {
      state->clean_frame.task = none;
      return TimerNext::done();
    }
    (void)set_timecycle_modifier(current_modifier(*state));
    // On the beat of the first due time; after a stall (no frames for a
    // while) once, five seconds on, rather than once per frame to catch up.
    due_ms_ += CLEAN_FRAME_REAPPLY_MS;
    if (due_ms_ <= now_ms) due_ms_ = now_ms + CLEAN_FRAME_REAPPLY_MS;
    return TimerNext::at(due_ms_);
  }

 private:
  ModStateRef state_;
  u64 due_ms_;
};

void stop_reapplying(CleanFrameState& clean_frame, Shared& shared) {
  if (!clean_frame.task) return;
  shared.cancel(*clean_frame.task);
  clean_frame.task = none;
}

// The registration (first time only) and the current mode's modifier.
Status set_clean_frame(ModState& state) {
  CleanFrameState& clean_frame = state.clean_frame;
  if (!clean_frame.file) {
    Str xml = clean_frame_xml();
    Result<ModifierFile> file = register_modifier_file(CLEAN_FRAME_FILE_NAME, xml.data(), xml.size());
    if (!file) return file.error();
    clean_frame.file = static_cast<ModifierFile&&>(file.value());
  }
  return set_timecycle_modifier(current_modifier(state));
}

}  // namespace

void apply_clean_frame(ModState& state, const ModStateRef& self, Shared& shared, u64 now_ms) {
  CleanFrameState& clean_frame = state.clean_frame;
  if (!clean_frame_wanted(state)) {
    stop_reapplying(clean_frame, shared);
    if (clean_frame.applied) {
      clear_timecycle_modifier();
      clean_frame.applied = false;
    }
    return;
  }
  if (Status set = set_clean_frame(state); !set) {
    log_error(set.error());
    return;
  }
  // The modifier is active from here on, so it is cleared later even when
  // the strength cannot be set.
  clean_frame.applied = true;
  if (Status strength = set_timecycle_modifier_strength(1.0f); !strength) log_error(strength.error());
  if (!clean_frame.task) {
    u64 due = now_ms + CLEAN_FRAME_REAPPLY_MS;
    clean_frame.task = shared.schedule(due, alloc_object<ReapplyTask>(self, due));
  }
}

void toggle_clean_frame(ModState& state, const ModStateRef& self, Shared& shared, u64 now_ms) {
  if (state.old_clean_frame_mod) return;
  ModSettings& settings = state.settings;
  settings.clean_frame = !settings.clean_frame;
  save_mod_settings(settings);
  apply_clean_frame(state, self, shared, now_ms);
  if (settings.clean_frame)
    show_toast(cat("Clean frame on: ", clean_frame_mode_info(settings.clean_frame_mode).label));
  else
    show_toast("Clean frame off: game default");
}

void release_clean_frame(ModState& state, Shared& shared) {
  CleanFrameState& clean_frame = state.clean_frame;
  stop_reapplying(clean_frame, shared);
  if (clean_frame.applied) {
    clear_timecycle_modifier();
    clean_frame.applied = false;
  }
  if (!clean_frame.file) return;
  if (!unregister_modifier_file(*clean_frame.file))
    MOD_LOG.line("clean frame: the game's data-file loader is gone; the modifier file stays "
                 "with the game");
  clean_frame.file = none;
}

}  // namespace zelkor
