#include "src/mod/mod_start.h"

#include "src/clean_frame/clean_frame.h"
#include "src/feed/posting.h"
#include "src/menu/mod_menu.h"
#include "src/mod/mod_actions.h"
#include "src/mod/mod_feed.h"
#include "src/mod_log.h"
#include "src/screenshot/paths.h"
#include "src/screenshot/screenshot_names.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/log.h"

namespace zelkor {
namespace {

constexpr const char* OLD_SCREENSHOT_DLL = "mods\\zelkor_screenshot_mod.dll";
constexpr const char* OLD_CLEAN_FRAME_DLL = "mods\\zelkor_no_dof_vignette.dll";

bool present_in_any_candidate(Str relative) {
  for (const String& folder : game_folder_candidates())
    if (path_exists(Str(normalize_path(join_path(folder, relative))))) return true;
  return false;
}

Str flag(bool on) { return on ? "true" : "false"; }

class StartHook final : public Hook {
 public:
  explicit StartHook(ModStateRef state) : state_(static_cast<ModStateRef&&>(state)) {}
  Status run(HookContext& context) override {
    {
      auto state = state_.borrow();
      mod_start(*state, context.shared, context.now_ms);
      // The clean frame, when on; its re-apply task keeps a reference.
      apply_clean_frame(*state, state_, context.shared, context.now_ms);
    }
    // The feed's task holds its own reference to the state.
    schedule_feed_task(state_, context.shared, context.now_ms);
    return Status::ok();
  }

 private:
  ModStateRef state_;
};

class StopHook final : public Hook {
 public:
  explicit StopHook(ModStateRef state) : state_(static_cast<ModStateRef&&>(state)) {}
  Status run(HookContext& context) override {
    auto state = state_.borrow();
    mod_stop(*state, context.shared, context.now_ms);
    return Status::ok();
  }

 private:
  ModStateRef state_;
};

// The framework's settings for this mod, as far as the record and the
// hotkeys read them.
Config framework_mod_settings(Registrar& registrar) {
  Config config;
  for (const ModKey& key : MOD_KEYS)
    if (Opt<String> value = registrar.setting(key.name))
      config_set(config, cat("mod.", key.name), *value);
  for (const ModActionInfo& action : MOD_ACTIONS)
    if (Opt<String> value = registrar.binding(action.name))
      config_set(config, cat("keys.", action.name), *value);
  return config;
}

// The settings file's values over the record's defaults, and the labels.
void take_settings_file(ModState& state, const Config& config) {
  ModSettings settings;
  apply_mod_settings(config, settings);
  state.settings = static_cast<ModSettings&&>(settings);
  state.hotkey_labels = hotkey_labels(&config);
}

void notice_older_mods(ModState& state) {
  state.old_screenshot_mod = present_in_any_candidate(OLD_SCREENSHOT_DLL);
  state.old_clean_frame_mod = present_in_any_candidate(OLD_CLEAN_FRAME_DLL);
}

}  // namespace

void declare_mod(Registrar& registrar) {
  ModStateRef state = ModStateRef::make();
  Config framework = framework_mod_settings(registrar);
  // The first of the two loads of a start: it tells the file's problems.
  Opt<Config> mod_config = load_mod_settings(&framework, &state.borrow()->settings_load);
  {
    auto s = state.borrow();
    apply_mod_settings(framework, s->settings, true);
    s->hotkey_labels = hotkey_labels(nullptr);
    // The start hook waits for the game's player, but the hotkeys work from
    // the first frame (a screenshot of the main menu): until the start, the
    // actions already follow the settings file and keep away from the older
    // mods' features. The start reads both again.
    if (mod_config) take_settings_file(*s, *mod_config);
    notice_older_mods(*s);
  }
  register_mod_actions(registrar, mod_config ? &*mod_config : nullptr, state);
  registrar.add_menu(make_mod_menu(state));
  registrar.on_start(alloc_object<StartHook>(state));
  registrar.on_unload(alloc_object<StopHook>(state));
}

void read_store_values(ModState& state, Shared& shared) {
  read_feed_options(state.feed.options, shared);
}

String start_line(const ModState& state, u32 posts) {
  const ModSettings& s = state.settings;
  String line = cat(MOD_LOG.prefix, " v", MOD_VERSION, ": started (pictavo=", flag(s.pictavo),
                    " posts=");
  append_u64(line, posts);
  line.append(cat(", screenshots=", flag(s.screenshots), " dir='", expand_env_path(s.output_dir),
                  "' format=", image_format_name(s.format), ", clean_frame=", flag(s.clean_frame),
                  " ", clean_frame_mode_name(s.clean_frame_mode), ")"));
  return line;
}

void mod_start(ModState& state, Shared& shared, u64 now_ms) {
  // The settings file (normally complete by now: served from the first load).
  if (Opt<Config> config = load_mod_settings(nullptr, &state.settings_load))
    take_settings_file(state, *config);
  // The two older mods this one replaces.
  notice_older_mods(state);
  // The game folder and the store's feed options.
  state.game_folder = choose_game_folder();
  read_store_values(state, shared);
  // The feed from its folder, then saved at once when the gallery page is on.
  state.feed.game_folder = state.game_folder;
  feed_start(state.feed, default_feed_seams());
  u32 posts = u32(state.feed.posts.size());
  // The older mods keep their features until they are removed.
  if (state.old_screenshot_mod)
    MOD_LOG.line("the old Screenshot Mod is installed; screenshots stay with it until it is "
                 "removed");
  if (state.old_clean_frame_mod)
    MOD_LOG.line("the old No DoF & Vignette mod is installed; Clean frame stays idle until it "
                 "is removed");
  // What is in effect.
  log_line(start_line(state, posts));
  // The clean frame and the feed's task are started by the start hook,
  // which holds the reference to the state that their tasks keep.
  (void)now_ms;
}

void mod_stop(ModState& state, Shared& shared, u64 now_ms) {
  // A Reel still recording is posted, the notice cleared and the feed saved.
  feed_on_unload(state.feed, default_feed_seams(), now_ms);
  // The clean frame: its task stopped, the modifier cleared and the file
  // handed back to the game.
  release_clean_frame(state, shared);
  log_line(cat(MOD_LOG.prefix, " v", MOD_VERSION, ": unloaded"));
}

}  // namespace zelkor
