// Scenario lines of the game's timecycle (tools/harness/timecycle.h).
#include "tools/harness/scenario/section.h"

#include <cstdio>

#include "tools/harness/timecycle.h"

namespace zk_harness {

std::vector<ScenarioCommand> timecycle_commands() {
  return {
    {"timecycle accept", "on|off", "the game's data-file loader accepts memory-file paths, or refuses them",
     [](Scenario&, const Words& a) {
       bool on = false;
       // A word other than "on" or "off" fails before the loader's setting changes.
       if (!on_off(a[0], on)) return false;
       timecycle_accept(on);
       return true;
     }},
    {"timecycle hide", "NAME", "files loaded from now on lack the modifier NAME",
     [](Scenario&, const Words& a) { return timecycle_hide(a[0]), true; }},
    {"timecycle replace", "NAME", "the game sets a modifier of its own (weather, an interior)",
     [](Scenario&, const Words& a) { return timecycle_replace(a[0]), true; }},
    {"timecycle show", "", "prints the active modifier and the files the game holds",
     [](Scenario&, const Words&) {
       // The summary is a temporary string that lives until printf returns, so its c_str() is
       // valid for the call.
       std::printf("harness:   timecycle: %s\n", timecycle_summary().c_str());
       return true;
     }},
    {"timecycle save-file", "PATH", "writes the last modifier file the game loaded under the game folder",
     [](Scenario& s, const Words& a) {
       // The slashes are converted first, because game_path() is given a Windows path.
       if (timecycle_save_file(s.harness().host().game_path(backslashes(a[0])))) return true;
       return s.fail("cannot write " + a[0]);
     }},
  };
}

}  // namespace zk_harness
