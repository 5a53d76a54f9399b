#include "src/mod/mod_actions.h"

#include "src/clean_frame/clean_frame.h"
#include "src/feed/posting.h"
#include "src/mod_log.h"
#include "src/screenshot/screenshot.h"
#include "zelkor-rt/keys.h"

namespace zelkor {
namespace {

using Handler = void (*)(ModActionCall& call);

// One action object per registered name; each holds its own reference to
// the state and borrows it for the duration of a run.
class ModAction final : public Action {
 public:
  ModAction(ModStateRef state, Handler handler) : state_(static_cast<ModStateRef&&>(state)), handler_(handler) {}
  Status run(ActionContext& context) override {
    auto state = state_.borrow();
    ModActionCall call{*state, state_, context.shared, context.now_ms};
    handler_(call);
    return Status::ok();  // failures are reported by the handler itself
  }

 private:
  ModStateRef state_;
  Handler handler_;
};

struct ActionSpec {
  ModActionIndex index;
  Handler handler;
};
// Registration order.
constexpr ActionSpec REGISTRATION_ORDER[] = {
    {TAKE_SCREENSHOT, run_take_screenshot},
    {SNAP_PHOTO, run_snap_photo},
    {RECORD_REEL, run_record_reel},
    {CLEAN_FRAME, run_clean_frame},
};

Vec<Hotkey> bindings_of(Str text) {
  BindingsResult parsed = parse_key_bindings(text);
  return parsed.ok ? static_cast<Vec<Hotkey>&&>(parsed.hotkeys) : Vec<Hotkey>();
}

}  // namespace

void register_mod_actions(Registrar& registrar, const Config* mod_config, const ModStateRef& state) {
  for (const ActionSpec& spec : REGISTRATION_ORDER) {
    const ModActionInfo& info = MOD_ACTIONS[spec.index];
    Str action(info.name);
    Opt<Str> file_value;  // F: the mod's settings file (the config outlives this loop)
    if (mod_config) file_value = config_get(*mod_config, cat("keys.", action));
    Opt<String> framework_value = registrar.binding(action);  // W
    auto* callback = alloc_object<ModAction>(state, spec.handler);

    BindingsResult file_bindings;
    file_bindings.ok = false;
    if (file_value) file_bindings = parse_key_bindings(*file_value);

    if (file_value && framework_value && file_bindings.ok &&
        !file_value->trim().eq_ignore_case(framework_value->view().trim())) {
      // The framework's settings still name an older hotkey for the action:
      // a second name keeps the file's hotkey in force.
      MOD_LOG.line("`", action, "` moved from ", framework_value->view().trim(), " to ",
                   file_value->trim(), " (the old default)");
      registrar.register_action(cat(action, "_moved"),
                                static_cast<Vec<Hotkey>&&>(file_bindings.hotkeys), callback);
    } else if (file_value && !framework_value && file_bindings.ok) {
      // Only the file names a hotkey: it is the default the registry starts from.
      registrar.register_action(action, static_cast<Vec<Hotkey>&&>(file_bindings.hotkeys),
                                callback);
    } else {
      registrar.register_action(action, bindings_of(info.default_hotkey), callback);
    }
  }
}

void run_take_screenshot(ModActionCall& call) {
  ModState& state = call.state;
  if (!state.settings.screenshots || state.old_screenshot_mod) return;
  take_screenshot_action(screenshot_options(state), state.screenshots);
}

void run_snap_photo(ModActionCall& call) {
  feed_snap_photo(call.state.feed, default_feed_seams(), call.state.settings.pictavo, call.now_ms);
}

void run_record_reel(ModActionCall& call) {
  feed_toggle_reel(call.state.feed, default_feed_seams(), call.state.settings.pictavo, call.now_ms);
}

void run_clean_frame(ModActionCall& call) {
  toggle_clean_frame(call.state, call.self, call.shared, call.now_ms);
}

}  // namespace zelkor
