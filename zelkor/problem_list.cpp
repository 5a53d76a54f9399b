/*
 * Collects start-up problem texts beside the source each came from and turns them into log lines.
 * push and clear change two parallel lists together, so one index names the same problem in both.
 * log_lines leaves the lists as they are and cuts short what a settings source may log, but not
 * what the mod's own code reports.
 */
#include "zelkor/problem_list.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor/typed_settings.h"

namespace zelkor {

Str problem_source_name(ProblemSource source) {
  switch (source) {
    case ProblemSource::Embedded: return EMBEDDED_SETTINGS_NAME;
    case ProblemSource::FrameworkFile: return FRAMEWORK_SETTINGS_FILE;
    case ProblemSource::SavedFile: return MOD_SETTINGS_FILE;
    case ProblemSource::Mod:
    case ProblemSource::COUNT: break;
  }
  return Str();
}

ProblemSource problem_source_of(u8 origin) {
  return origin < u8(ProblemSource::COUNT) ? ProblemSource(origin) : ProblemSource::Mod;
}

void ProblemList::push(String text, ProblemSource source) {
  texts_.push(static_cast<String&&>(text));
  sources_.push(source);
}

void ProblemList::clear() {
  texts_.clear();
  sources_.clear();
}

String more_problems_text(u64 more) { return cat("\u2026 and ", u64_text(more), " more problem(s)"); }

Vec<String> ProblemList::log_lines() const {
  u64 seen[usize(ProblemSource::COUNT)] = {};
  Vec<String> lines;
  for (usize i = 0; i < texts_.size(); ++i) {
    ProblemSource source = sources_[i];
    // Skipped problems are still counted: with 25 from one source, 20 are logged and the count of
    // 25 gives "5 more" below. Mod is not counted at all.
    if (source != ProblemSource::Mod && ++seen[usize(source)] > PROBLEM_LINES_PER_SOURCE) continue;
    lines.push(cat("config: ", texts_[i]));
  }
  for (usize s = 0; s < usize(ProblemSource::COUNT); ++s)
    if (seen[s] > PROBLEM_LINES_PER_SOURCE)
      lines.push(cat("config: ", more_problems_text(seen[s] - PROBLEM_LINES_PER_SOURCE), " in ",
                     problem_source_name(ProblemSource(s))));
  return lines;
}

}  // namespace zelkor
