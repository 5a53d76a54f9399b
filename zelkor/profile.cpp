/*
 * Adds timed samples to a table of named scopes and logs that table once per period. Samples enter
 * through record, directly or from stop_marked, which works out the elapsed time first.
 * report_step takes the whole table out, so a report covers the samples since the one before it.
 * Times stay whole microseconds until profile_ms_text writes them.
 */
#include "zelkor/profile.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

constexpr usize NAME_WIDTH = 28;

// Whether `whole` is `prefix` followed by `name`, without putting them together.
bool is_name(Str whole, Str prefix, Str name) {
  // The size test comes first, so the slice takes exactly the rest of `whole`. record can thus
  // find a known scope without building a string.
  return whole.size() == prefix.size() + name.size() && whole.starts_with(prefix) &&
         whole.slice(prefix.size()) == name;
}

// Characters, not bytes: a name of other scripts is padded as it is seen.
usize char_count(Str text) {
  usize count = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted: "é" is two bytes but one character.
  for (char c : text)
    if ((u8(c) & 0xC0) != 0x80) ++count;
  return count;
}

bool reported_before(const ProfileScope& a, const ProfileScope& b) {
  if (a.total_us != b.total_us) return a.total_us > b.total_us;
  return a.name.view().less_than(b.name.view());
}

}  // namespace

ProfileSeams default_profile_seams() { return ProfileSeams{clock_us}; }

void Profiler::configure(bool enabled, u64 period_ms) {
  enabled_ = enabled;
  period_ms_ = period_ms;
}

void Profiler::stop_marked(const ProfileMark& mark, Str prefix, Str name) {
  u64 now = seams.clock_us();
  record(prefix, name, now >= mark.start_us ? now - mark.start_us : 0);
}

void Profiler::record(Str prefix, Str name, u64 elapsed_us) {
  ProfileScope* scope = nullptr;
  for (ProfileScope& s : scopes_) {
    if (is_name(s.name, prefix, name)) {
      scope = &s;
      break;
    }
  }
  if (!scope) {
    ProfileScope fresh;
    fresh.name.reserve(prefix.size() + name.size());
    fresh.name.append(prefix).append(name);
    scopes_.push(static_cast<ProfileScope&&>(fresh));
    scope = &scopes_[scopes_.size() - 1];
  }
  scope->count += 1;
  scope->total_us += elapsed_us;
  // A fresh scope starts with the largest u64 as its minimum, so its first sample replaces it.
  if (elapsed_us < scope->min_us) scope->min_us = elapsed_us;
  if (elapsed_us > scope->max_us) scope->max_us = elapsed_us;
}

void Profiler::report_step(u64 now_ms) {
  // Zero means the period has not started. This first call logs nothing and leaves the samples in
  // the table for the first report.
  if (last_report_ms_ == 0) {
    last_report_ms_ = now_ms;
    return;
  }
  // A clock that went back counts as no time passed; the report then waits until the clock is a
  // full period past the last one.
  u64 since = now_ms >= last_report_ms_ ? now_ms - last_report_ms_ : 0;
  if (since < period_ms_) return;
  last_report_ms_ = now_ms;
  Vec<ProfileScope> table = scopes_.take();
  stable_sort(table, reported_before);
  log_line(cat("profile: ", u64_text(table.size()),
               " scope(s) (count, total, mean, min, max; ms)"));
  for (const ProfileScope& scope : table) log_line(cat("profile: ", profile_line(scope)));
}

// The remainder is padded to three digits, without which 45 us would read "0.45" instead of
// "0.045".
String profile_ms_text(u64 us) {
  String text;
  append_u64(text, us / 1000);
  text.push('.');
  append_u64_padded(text, us % 1000, 3);
  return text;
}

String profile_line(const ProfileScope& scope) {
  String line = String(scope.name.view());
  // A name longer than NAME_WIDTH is not cut; its columns move to the right.
  for (usize i = char_count(scope.name); i < NAME_WIDTH; ++i) line.push(' ');
  u64 mean = scope.count > 0 ? scope.total_us / scope.count : 0;
  line.push(' ');
  append_right(line, u64_text(scope.count), 6);
  line.push(' ');
  append_right(line, profile_ms_text(scope.total_us), 10);
  line.push(' ');
  append_right(line, profile_ms_text(mean), 9);
  line.push(' ');
  append_right(line, profile_ms_text(scope.min_us), 9);
  line.push(' ');
  append_right(line, profile_ms_text(scope.max_us), 9);
  return line;
}

}  // namespace zelkor
