// The start-up problems list: every problem text (logged as
// "config: {problem}") with the source it came from. A settings source that
// is flooded with problems (64 KiB of unknown keys) costs at most
// PROBLEM_LINES_PER_SOURCE lines and one line with the count of the rest;
// problems of the mod's own declaration are all logged.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// Where a problem comes from. The settings sources are also the origins the
// start-up gives each source's config entries (ConfigEntry::origin), so a
// problem of the merged settings names the source of the value it is about.
enum class ProblemSource : u8 {
  Mod = 0,        // the mod's declaration, its own code (and any entry of no source)
  Embedded = 1,   // the host's embedded settings text
  FrameworkFile,  // "zelkor.toml" in the game folder
  SavedFile,      // the mod's saved "settings.toml"
  COUNT
};

// The names the problem texts give the settings sources (the saved file's is
// MOD_SETTINGS_FILE, typed_settings.h).
constexpr Str EMBEDDED_SETTINGS_NAME = "embedded config";
constexpr Str FRAMEWORK_SETTINGS_FILE = "zelkor.toml";

constexpr u64 PROBLEM_LINES_PER_SOURCE = 20;

// "… and {n} more problem(s)": what stands for the problems of a source past
// the first PROBLEM_LINES_PER_SOURCE (a mod's own settings file says it too).
String more_problems_text(u64 more);

// "embedded config", "zelkor.toml", "settings.toml"; empty for Mod.
Str problem_source_name(ProblemSource source);
// The source a config entry's origin names (Mod for one it does not know).
ProblemSource problem_source_of(u8 origin);

class ProblemList {
 public:
  void push(String text, ProblemSource source = ProblemSource::Mod);

  usize size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }
  void clear();
  const String& operator[](usize i) const { return texts_[i]; }
  ProblemSource source(usize i) const { return sources_[i]; }
  const String* begin() const { return texts_.begin(); }
  const String* end() const { return texts_.end(); }

  // What the start-up logs, in the order collected: "config: {problem}" for
  // at most 20 problems of each settings source, then for each source that
  // had more, in source order, "config: … and {n} more problem(s) in {name}".
  Vec<String> log_lines() const;

 private:
  Vec<String> texts_;
  Vec<ProblemSource> sources_;
};

}  // namespace zelkor
