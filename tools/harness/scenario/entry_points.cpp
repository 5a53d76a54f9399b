// Scenario lines of the mod's entry points: queued actions, early start,
// the mod they act on, unloading and reloading.
#include "tools/harness/scenario/section.h"

#include <cstdio>

namespace zk_harness {

// These rows call the mod's exported entry points through the Host, and reload the mod through the
// Harness. Where a row takes CODE, the result is printed in any case but compared only when CODE
// is given. The mod line chooses the target for the lines after it, so its place in the scenario
// matters.
std::vector<ScenarioCommand> entry_point_commands() {
  return {
    {"queue", "NAME [CODE]", "zelkor_queue_action from another thread; with CODE, expects that result",
     [](Scenario& s, const Words& a) {
       long long code = 0;
       // CODE is parsed before the call, so a line with a bad number stops the run without having
       // queued anything.
       if (a.size() == 2 && !parse_i64(a[1], code)) return false;
       i32 got = s.harness().host().queue_action_from_thread(a[0]);
       std::printf("harness:   zelkor_queue_action(%s) = %d\n", a[0].c_str(), got);
       if (a.size() == 2) s.expect(got == code, "queue " + a[0] + " returns " + a[1]);
       return true;
     }},
    {"early-init", "", "calls zelkor_early_init",
     [](Scenario& s, const Words&) {
       s.harness().host().early_init();
       return true;
     }},
    {"early-init-all", "", "calls zelkor_early_init of every mod at once, each on its own thread",
     [](Scenario& s, const Words&) {
       s.harness().host().early_init_all_at_once();
       return true;
     }},
    {"mod", "N", "the mod (0 first, in --dll order) that later queue, early-init, unload and reload call",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       // The choice is kept in the Host, not here. A number that select_mod refuses ends the run,
       // so later lines do not go on to act on the wrong mod.
       if (s.harness().host().select_mod(size_t(n))) return true;
       return s.fail("no mod " + a[0]);
     }},
    {"unload", "[CODE]", "calls zelkor_unload; with CODE, expects that result",
     [](Scenario& s, const Words& a) {
       long long code = 0;
       // As with queue, a bad CODE is found before the mod is unloaded.
       if (a.size() == 1 && !parse_i64(a[0], code)) return false;
       i32 got = s.harness().host().unload();
       std::printf("harness:   zelkor_unload() = %d\n", got);
       if (a.size() == 1) s.expect(got == code, "unload returns " + a[0]);
       return true;
     }},
    {"reload", "[N]",
     "unloads, unmaps, maps a fresh copy of the DLL (same game, same folder) and runs two frames "
     "(its start-up and first tick); N times (default 1), then prints what the host's allocator holds",
     [](Scenario& s, const Words& a) {
       u64 times = 1;
       // Zero is refused because the loop would then do nothing and still print a line about
       // reloads.
       if (a.size() == 1 && (!parse_u64(a[0], times) || times == 0)) return false;
       for (u64 i = 0; i < times; ++i) {
         // A failed reload ends the run at once with the harness's own reason, and the remaining
         // rounds are not tried.
         if (!s.harness().reload()) return s.fail(s.harness().error());
         // The frames belong inside the loop: each fresh copy gets to start and tick before the
         // next round unloads it, so N rounds test N full lives of the mod.
         s.harness().frames(2);
       }
       // What the host's allocator holds after the reloads: a line to compare
       // between two reload lines of a scenario.
       std::printf("harness:   reloaded %llu time(s); the host's allocator holds %lld block(s), %lld byte(s)\n",
                   (unsigned long long)times, Host::live_blocks(), Host::live_bytes());
       return true;
     }},
  };
}

}  // namespace zk_harness
