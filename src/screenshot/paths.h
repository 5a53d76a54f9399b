// The mod's path utilities (UTF-8 in, UTF-8 out) on top of the framework's
// file operations, and the rule that picks the game folder in which the
// `mods` folder lies.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// Trims blanks, strips double quotes at either end (a pasted path), turns
// every / into \ and drops trailing \ while more than three bytes remain
// (C:\ keeps its backslash; C:\Games\ becomes C:\Games).
String normalize_path(Str text);

// folder \ name, with the name's leading separators dropped and no doubled
// separator; an empty folder gives the name.
String join_path(Str folder, Str name);

// Creates every missing folder along the path; true when the whole path
// exists afterwards. A leading \ or \\ (a rooted or network path) stays the
// start of the chain.
bool create_folders(Str path);

// The file's text when it can be read (first 65,536 bytes) and is UTF-8.
Opt<String> read_text_file(Str path);

// Folder of the game's executable with its trailing separator, as UTF-8
// (a lone surrogate becomes '?'); empty when unknown.
String executable_folder();

// Where to look for the older mods' files: the parent of the executable
// folder when it holds mods\zelkor_better_pictavo.dll, then the executable
// folder itself. Empty when the executable folder is unknown.
Vec<String> game_folder_candidates();

// The cleaned candidates for the game folder, in order: the value of
// ZELKOR_GAME_DIR (when given), then the executable folder; normalised,
// hot-reload copy folders (".zelkor-rt-*") replaced by their parent, empty
// ones and repeats dropped.
Vec<String> game_dir_candidates(const Opt<String>& env_value, Str exe_folder);

// The first candidate with a `mods` subfolder, else the first that exists,
// else the first; absent without candidates.
Opt<String> choose_game_folder_from(const Opt<String>& env_value, Str exe_folder);

// choose_game_folder_from with ZELKOR_GAME_DIR and the executable folder.
Opt<String> choose_game_folder();

}  // namespace zelkor
