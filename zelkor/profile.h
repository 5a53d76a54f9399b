// The timing profile: named stretches of the runtime's work (one action run,
// one command call from another mod, one event handler, the timer-and-event
// stretch and the speech stretch of a tick) counted and timed in
// microseconds, and a table of them written to the log once per period.
//
// Switched off (the default), a measured stretch costs one flag test: start()
// gives no mark, and a name with a variable part is never put together.
// Used only under the busy flag, so it needs no lock of its own.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

struct ProfileScope {
  String name;           // unique within the table
  u64 count = 0;         // samples
  u64 total_us = 0;      // sum of the samples
  u64 min_us = ~u64(0);  // smallest sample; the largest u64 until the first
  u64 max_us = 0;        // largest sample
};

// Where a measured stretch began; `on` is false when the profile is off.
struct ProfileMark {
  bool on = false;
  u64 start_us = 0;
};

// What the profile reads: the host's clock unless a test brings its own.
struct ProfileSeams {
  u64 (*clock_us)();  // microseconds
};
ProfileSeams default_profile_seams();

class Profiler {
 public:
  // The settings of the start-up.
  void configure(bool enabled, u64 period_ms);
  bool enabled() const { return enabled_; }

  ProfileMark start() const {
    if (!enabled_) return ProfileMark{};
    return ProfileMark{true, seams.clock_us()};
  }
  // One sample of the scope `prefix` + `name` since the mark (0 if the clock
  // went back); nothing without a mark.
  void stop(const ProfileMark& mark, Str prefix, Str name = Str()) {
    if (mark.on) stop_marked(mark, prefix, name);
  }
  // One sample of `elapsed_us` under the scope `prefix` + `name`.
  void record(Str prefix, Str name, u64 elapsed_us);

  // The report step of the tick: with a period set and samples in the table,
  // the first call only starts the clock; once a period has passed, the table
  // is taken out, sorted by total (largest first, then name) and logged.
  void report(u64 now_ms) {
    if (period_ms_ != 0 && !scopes_.empty()) report_step(now_ms);
  }

  const Vec<ProfileScope>& scopes() const { return scopes_; }

  ProfileSeams seams = default_profile_seams();

 private:
  void stop_marked(const ProfileMark& mark, Str prefix, Str name);
  void report_step(u64 now_ms);

  bool enabled_ = false;
  u64 period_ms_ = 0;      // 0: no report
  u64 last_report_ms_ = 0;  // 0 until the first report step with samples
  Vec<ProfileScope> scopes_;  // in the order names were first recorded
};

// t microseconds as milliseconds with three decimals: 1234567 is "1234.567".
String profile_ms_text(u64 us);
// One line of the report without its "profile: " subject.
String profile_line(const ProfileScope& scope);

}  // namespace zelkor
