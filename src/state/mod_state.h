// ModState: the mod's one state object per load of the library, shared by
// counted reference between the start and stop hooks, the action handlers,
// the menu and the scheduled tasks.
#pragma once

#include "src/feed/feed.h"
#include "src/screenshot/screenshot.h"
#include "src/state/mod_settings.h"
#include "zelkor-rt/base/shared_cell.h"
#include "zelkor-rt/engine/timecycle.h"

namespace zelkor {

constexpr const char* MOD_ID = "zelkor-better-pictavo";
constexpr const char* MOD_VERSION = "0.2.10";

// The clean frame's part of the state (src/clean_frame/clean_frame.h).
struct CleanFrameState {
  Opt<ModifierFile> file;  // registered at the first application, handed back at unload
  bool applied = false;    // a modifier the mod set is active
  Opt<u64> task;           // the re-apply task's timer id while it is scheduled
};

struct ModState {
  ModSettings settings;           // the user settings
  HotkeyLabels hotkey_labels;     // snap_photo, record_reel, take_screenshot, clean_frame
  bool old_screenshot_mod = false;   // the old Screenshot Mod's library is present
  bool old_clean_frame_mod = false;  // the old No DoF & Vignette mod's library is present
  Opt<String> game_folder;        // the folder that holds the mods folder

  // The photo feed: posts, the Reel being recorded and the options kept in
  // the store (feed.options).
  Feed feed;

  CleanFrameState clean_frame;

  // Screenshots saved since the library was loaded, and the last one.
  ScreenshotRecord screenshots;

  // What the declaration's load of the settings file leaves for the start's.
  SettingsLoadMemo settings_load;
};

using ModStateRef = SharedCell<ModState>;

// What a screenshot press asks for under the state's settings.
inline ScreenshotOptions screenshot_options(const ModState& state) {
  const ModSettings& s = state.settings;
  ScreenshotOptions options;
  options.output_dir = s.output_dir;
  options.prefix = s.prefix;
  options.format = s.format;
  options.shutter_sound = s.shutter_sound;
  options.toast_notifications = s.toast_notifications;
  options.old_mod_installed = state.old_screenshot_mod;
  return options;
}

}  // namespace zelkor
