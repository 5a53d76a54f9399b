// Loading and saving the settings file in every candidate game folder that
// has a mods folder.
#include "src/mod_log.h"
#include "src/screenshot/paths.h"
#include "src/state/mod_settings.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor/problem_list.h"

namespace zelkor {
namespace {

bool has_mods_folder(Str folder) { return path_exists(Str(join_path(folder, "mods"))); }

// Both loads of a start would fail the same way: each failure is told once.
ZK_PER_LOAD bool g_write_failure_logged;
ZK_PER_LOAD bool g_unusable_file_logged;
ZK_PER_LOAD bool g_too_long_logged;

// Requoting every value (k=1 becomes k = "1") makes a text longer: one past
// the read limit is never written, or the next start could not read it.
void tell_too_long() {
  if (g_too_long_logged) return;
  g_too_long_logged = true;
  MOD_LOG.line(SETTINGS_FILE, " would grow past ", u64_text(READ_LIMIT_SETTINGS),
               " bytes; it is left as it is");
}

Opt<Str> view_of(const Opt<String>& text) {
  if (!text) return none;
  return Str(*text);
}

// The settings file as the load sees it. A file that is there but cannot be
// taken as text (it cannot be opened, is not UTF-8 - an editor's UTF-16 or
// ANSI -, or is longer than is read of it) is the player's and is never
// written over: rewriting it from what could be read would lose it.
struct SettingsFileText {
  Opt<String> text;     // absent: missing or unusable
  bool usable = true;   // false: there, but not to be rewritten
};

// A temporary file the writer left: whole (it deletes or empties one it
// could not write whole), so text is all it must be. Its lines may be ones
// the reader refuses, as the player's file may hold them.
bool settings_text_readable(Str text) {
  return !text.empty() && text.size() <= READ_LIMIT_SETTINGS && utf8_valid(text);
}

SettingsFileText read_settings_file(Str path) {
  SettingsFileText file;
  Result<String> bytes = read_file(path, READ_LIMIT_SETTINGS + 1);
  if (!bytes) {
    file.usable = !path_exists(path);
  } else if (bytes->size() > READ_LIMIT_SETTINGS || !utf8_valid(bytes->view())) {
    file.usable = false;
  } else {
    file.text = static_cast<String&&>(*bytes);
  }
  if (!file.usable && !g_unusable_file_logged) {
    g_unusable_file_logged = true;
    MOD_LOG.line(SETTINGS_FILE, " cannot be read as text; it is left as it is");
  }
  // A write that could neither finish nor undo itself leaves the settings
  // whole beside the file, and the file empty or holding the first part of
  // them. The copy takes the place of a missing or empty file, and of one
  // whose every byte it begins with; a file that is the player's alone (not
  // text) stays as it is, and the settings are read from the copy.
  Opt<String> kept;
  if (file.text && !file.text->empty())
    kept = restore_cut_from_temporary(path, *file.text, READ_LIMIT_SETTINGS, settings_text_readable);
  else
    kept = restore_from_temporary(path, READ_LIMIT_SETTINGS, settings_text_readable, file.usable);
  if (kept) file.text = static_cast<String&&>(*kept);
  return file;
}

// The memo's entry for `folder` when its files are as the memo has them.
SettingsLoadMemo::Folder* unchanged(SettingsLoadMemo& memo, Str folder, const SettingsFileText& file,
                                    const Opt<String>& old_screenshot,
                                    const Opt<String>& old_clean_frame) {
  for (SettingsLoadMemo::Folder& known : memo.folders) {
    if (known.folder != folder) continue;
    bool same = known.usable == file.usable && known.settings == file.text &&
                known.old_screenshot == old_screenshot && known.old_clean_frame == old_clean_frame;
    return same ? &known : nullptr;
  }
  return nullptr;
}

}  // namespace

Opt<Config> load_mod_settings(const Config* framework, SettingsLoadMemo* memo) {
  const bool serve = memo && memo->filled;
  SettingsLoadMemo next;
  Opt<Config> result;
  for (const String& folder : game_folder_candidates()) {
    if (!has_mods_folder(folder)) continue;
    String path = join_path(folder, SETTINGS_FILE);
    SettingsFileText file = read_settings_file(path);
    Opt<String> old_screenshot = read_text_file(join_path(folder, OLD_SCREENSHOT_FILE));
    Opt<String> old_clean_frame = read_text_file(join_path(folder, OLD_CLEAN_FRAME_FILE));
    if (serve) {
      if (SettingsLoadMemo::Folder* known =
              unchanged(*memo, folder, file, old_screenshot, old_clean_frame)) {
        if (!result) result = static_cast<Config&&>(known->config);
        continue;
      }
    }
    CompletedSettings done = complete_mod_settings(view_of(file.text), view_of(old_screenshot),
                                                   view_of(old_clean_frame));
    bool on_disk = !done.write;  // the text in force is the file's
    bool settled = true;         // the file holds what the next load would leave there
    bool written = false;        // ... which is the new text
    if (done.too_long && file.usable) tell_too_long();
    if (done.write && file.usable) {
      if (write_file_atomic(Str(path), Str(done.text))) {
        on_disk = true;
        written = true;
        if (old_screenshot || old_clean_frame)
          MOD_LOG.line("settings of the merged mods carried over into ", SETTINGS_FILE);
      } else {
        settled = false;
        if (!g_write_failure_logged) {
          g_write_failure_logged = true;
          MOD_LOG.line("could not write ", SETTINGS_FILE);
        }
      }
    }
    if (memo && !serve && settled) {
      SettingsLoadMemo::Folder& known = next.folders.emplace();
      known.folder = folder;
      known.usable = file.usable;
      known.settings = written ? Opt<String>(String(done.text)) : file.text;
      known.old_screenshot = static_cast<Opt<String>&&>(old_screenshot);
      known.old_clean_frame = static_cast<Opt<String>&&>(old_clean_frame);
      known.config = done.config;
    }
    if (!result) {
      // Told against the file as the player finds it now, so that the line
      // numbers are the file's.
      if (framework && file.usable && file.text) {
        // A file of thousands of bad lines costs the log as many lines as
        // a flooded framework source does.
        Str shown = on_disk ? Str(done.text) : Str(*file.text);
        Vec<String> problems = settings_file_problems(shown, done.config, *framework);
        for (usize i = 0; i < problems.size() && i < PROBLEM_LINES_PER_SOURCE; ++i)
          MOD_LOG.line(SETTINGS_FILE, " ", problems[i]);
        if (problems.size() > PROBLEM_LINES_PER_SOURCE)
          MOD_LOG.line(SETTINGS_FILE, " ", more_problems_text(problems.size() - PROBLEM_LINES_PER_SOURCE));
      }
      result = static_cast<Config&&>(done.config);
    }
  }
  if (memo) {
    *memo = SettingsLoadMemo{};
    if (!serve) {
      *memo = static_cast<SettingsLoadMemo&&>(next);
      memo->filled = true;
    }
  }
  return result;
}

void save_mod_settings(const ModSettings& settings, const Config* exact) {
  for (const String& folder : game_folder_candidates()) {
    if (!has_mods_folder(folder)) continue;
    String path = join_path(folder, SETTINGS_FILE);
    SettingsFileText file = read_settings_file(path);
    if (!file.usable) continue;
    Opt<String> old_screenshot = read_text_file(join_path(folder, OLD_SCREENSHOT_FILE));
    Opt<String> old_clean_frame = read_text_file(join_path(folder, OLD_CLEAN_FRAME_FILE));
    CompletedSettings saved = saved_mod_settings(view_of(file.text), view_of(old_screenshot),
                                                 view_of(old_clean_frame), settings, exact);
    if (saved.too_long) {
      tell_too_long();
      continue;
    }
    if (saved.write) (void)write_file_atomic(Str(path), Str(saved.text));
  }
}

}  // namespace zelkor
