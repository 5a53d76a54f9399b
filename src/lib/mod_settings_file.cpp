// Loading and saving the settings file in every candidate game folder that
// has a mods folder.
#include "src/lib/mod_settings.h"
#include "src/platform/paths.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/log.h"

namespace zelkor {
namespace {

bool has_mods_folder(Str folder) { return path_exists(Str(join_path(folder, "mods"))); }

// Both loads of a start would fail the same way: the failure is told once.
bool g_write_failure_logged = false;

// The result points into the given text, so that String has to outlive it. An absent file stays
// none, which keeps it distinct from an empty one.
Opt<Str> view_of(const Opt<String>& text) {
  if (!text) return none;
  return Str(*text);
}

}  // namespace

// Each candidate folder with a mods folder is read, completed and, where needed, written, even
// after the result is known. With no such folder the result is none.
Opt<Config> load_mod_settings() {
  Opt<Config> result;
  for (const String& folder : game_folder_candidates()) {
    if (!has_mods_folder(folder)) continue;
    String path = join_path(folder, SETTINGS_FILE);
    Opt<String> text = read_text_file(path);
    Opt<String> old_screenshot = read_text_file(join_path(folder, OLD_SCREENSHOT_FILE));
    Opt<String> old_clean_frame = read_text_file(join_path(folder, OLD_CLEAN_FRAME_FILE));
    CompletedSettings done =
        complete_mod_settings(view_of(text), view_of(old_screenshot), view_of(old_clean_frame));
    // The carry-over is logged only once the write has succeeded and at least one of the old files
    // was read.
    if (done.write) {
      if (write_file_atomic(Str(path), Str(done.text))) {
        if (old_screenshot || old_clean_frame)
          log_line(cat("photo-screenshot: settings of the merged mods carried over into ",
                       SETTINGS_FILE));
      } else if (!g_write_failure_logged) {
        g_write_failure_logged = true;
        log_line(cat("photo-screenshot: could not write ", SETTINGS_FILE));
      }
    }
    // The first folder with a mods folder supplies the settings; later ones are still completed on
    // disk but do not replace them.
    if (!result) result = static_cast<Config&&>(done.config);
  }
  return result;
}

void reset_mod_settings_log_for_tests() { g_write_failure_logged = false; }

// Each folder's own file is parsed and the settings are appended to that, so the folders' files
// are not made copies of one another. Without a file to read, the text starts from an empty
// config.
void save_mod_settings(const ModSettings& settings) {
  for (const String& folder : game_folder_candidates()) {
    if (!has_mods_folder(folder)) continue;
    String path = join_path(folder, SETTINGS_FILE);
    Opt<String> text = read_text_file(path);
    Config config = parse_config(text ? Str(*text) : Str());
    config.errors.clear();
    append_mod_settings(config, settings);
    write_file_atomic(Str(path), Str(config_to_text(config)));
  }
}

}  // namespace zelkor
