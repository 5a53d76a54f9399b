// Scenario lines of time: frames, the scenario clock and real time.
#include "tools/harness/scenario/section.h"

namespace zk_harness {

// These rows let time pass in a scenario. frames and wait run whole frames, advance moves only the
// host's clock, and sleep blocks the calling thread in real time.
std::vector<ScenarioCommand> clock_commands() {
  return {
    {"frames", "N", "runs N frames (each moves the clock by --frame-ms)",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       s.harness().frames(int(n));
       return true;
     }},
    {"wait", "MS", "runs frames until MS ms of the mod's clock have passed",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       u64 until = s.harness().host().time_ms() + n;
       // At least one frame runs, even for "wait 0". The wait ends on a whole frame: if each frame
       // adds 16 ms, "wait 40" stops after three, at 48 ms.
       do s.harness().frame();
       while (s.harness().host().time_ms() < until);
       return true;
     }},
    {"advance", "MS", "moves the scenario clock without a frame",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       s.harness().host().advance_ms(n);
       return true;
     }},
    {"sleep", "MS", "waits real time",
     [](Scenario&, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n)) return false;
       Sleep(DWORD(n));
       return true;
     }},
  };
}

}  // namespace zk_harness
