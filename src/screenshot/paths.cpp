/*
 * Cleans and joins Windows paths, creates folder chains and works out which folder the game lives
 * in. Paths are normalised before they are taken apart, because the splitting code looks for
 * backslashes alone. choose_game_folder feeds the environment value and the executable's folder
 * through game_dir_candidates, then tests the cleaned results on disk; game_folder_candidates is a
 * separate search that starts from the executable's folder alone. No state is kept here between
 * calls.
 */
#include "src/screenshot/paths.h"

#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/engine/files.h"

namespace zelkor {

namespace {

constexpr Str HOT_RELOAD_FOLDER_PREFIX = ".zelkor-rt-";  // copies a hot-reload host makes
constexpr Str OWN_LIBRARY_IN_MODS = "mods\\zelkor_better_pictavo.dll";

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "X:" names a drive's current folder, not its root: make it "X:\".
void root_bare_drive(String& folder) {
  if (folder.size() == 2 && folder[1] == ':') folder.push('\\');
}

// The candidate with hot-reload copy folders at its end replaced by their
// parent; empty when nothing else is left.
String strip_hot_reload_folders(String candidate) {
  // Loops because copy folders can be nested: C:\Game\.zelkor-rt-1\.zelkor-rt-2 loses one level
  // per pass and ends as C:\Game.
  for (;;) {
    Str text = candidate.view();
    usize cut = text.rfind('\\');
    Str last = cut == NPOS ? text : text.slice(cut + 1);
    if (!last.starts_with_ignore_case(HOT_RELOAD_FOLDER_PREFIX)) return candidate;
    if (cut == NPOS) return String();
    candidate.truncate(cut);
    root_bare_drive(candidate);
  }
}

}  // namespace

String normalize_path(Str text) {
  Str t = text.trim();
  while (!t.empty() && t[0] == '"') t = t.slice(1);
  while (!t.empty() && t[t.size() - 1] == '"') t = t.prefix(t.size() - 1);
  String out;
  out.reserve(t.size());
  for (char c : t) out.push(c == '/' ? '\\' : c);
  while (out.size() > 3 && out[out.size() - 1] == '\\') out.truncate(out.size() - 1);
  return out;
}

String join_path(Str folder, Str name) {
  while (!name.empty() && is_separator(name[0])) name = name.slice(1);
  if (folder.empty()) return String(name);
  if (folder[folder.size() - 1] == '\\') return cat(folder, name);
  return cat(folder, "\\", name);
}

bool create_folders(Str path) {
  String target = normalize_path(path);
  if (target.empty()) return false;
  if (path_exists(target.view())) return true;
  // A rooted (\dir) or network (\\server\share) path keeps its leading
  // separators; dropping them would build the chain under the current folder.
  Str text = target.view();
  usize lead = 0;
  while (lead < text.size() && lead < 2 && text[lead] == '\\') ++lead;
  String prefix(text.prefix(lead));
  bool first = true;
  usize at = lead;
  while (at < text.size()) {
    usize end = text.find('\\', at);
    if (end == NPOS) end = text.size();
    Str piece = text.slice(at, end - at);
    at = end + 1;
    if (piece.empty()) continue;
    // C:\a\b is built up as C:\, C:\a, C:\a\b. The drive gets its backslash at once so that the
    // existence test below asks about the root.
    if (first && lead == 0 && piece[piece.size() - 1] == ':') {
      prefix = cat(piece, "\\");
    } else {
      if (!prefix.empty() && prefix[prefix.size() - 1] != '\\') prefix.push('\\');
      prefix.append(piece);
    }
    first = false;
    // A failure here does not stop the walk, since a leading part such as \\server may be
    // impossible to create while the folders below it are usable. The final existence test decides
    // the result.
    if (!path_exists(prefix.view())) (void)create_folder(prefix.view());
  }
  return path_exists(target.view());
}

Opt<String> read_text_file(Str path) {
  Result<String> bytes = read_file(path, READ_LIMIT_SETTINGS);
  if (!bytes || !utf8_valid(bytes->view())) return none;
  return static_cast<String&&>(*bytes);
}

String executable_folder() {
  WString folder = game_folder();
  return utf16_to_utf8(folder.data(), folder.size(), '?');
}

Vec<String> game_folder_candidates() {
  Vec<String> out;
  String exe = executable_folder();
  if (exe.empty()) return out;
  String normal = normalize_path(exe.view());
  usize cut = normal.view().rfind('\\');
  if (cut != NPOS) {
    String parent(normal.view().prefix(cut));
    root_bare_drive(parent);
    if (!parent.empty() && path_exists(join_path(parent.view(), OWN_LIBRARY_IN_MODS).view()))
      out.push(std::move(parent));
  }
  // Pushed as it came, with its trailing separator, which join_path does not double.
  out.push(std::move(exe));
  return out;
}

Vec<String> game_dir_candidates(const Opt<String>& env_value, Str exe_folder) {
  Vec<String> raw;
  if (env_value) raw.push(*env_value);
  raw.push(String(exe_folder));
  Vec<String> out;
  for (const String& given : raw) {
    String candidate = strip_hot_reload_folders(normalize_path(given.view()));
    // An environment value that is set but blank ends up empty and is dropped here, leaving the
    // executable's folder.
    if (candidate.empty() || out.contains(candidate)) continue;
    out.push(std::move(candidate));
  }
  return out;
}

Opt<String> choose_game_folder_from(const Opt<String>& env_value, Str exe_folder) {
  Vec<String> candidates = game_dir_candidates(env_value, exe_folder);
  if (candidates.empty()) return none;
  // Two full passes, so a later candidate with a mods folder beats an earlier one that merely
  // exists.
  for (const String& c : candidates)
    if (path_exists(join_path(c.view(), "mods").view())) return c;
  for (const String& c : candidates)
    if (path_exists(c.view())) return c;
  return candidates[0];
}

Opt<String> choose_game_folder() {
  String exe = executable_folder();
  return choose_game_folder_from(env_var("ZELKOR_GAME_DIR"), exe.view());
}

}  // namespace zelkor
