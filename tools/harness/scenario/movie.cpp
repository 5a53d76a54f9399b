// Scenario lines of the game's movie store: how each step answers, its
// views and scenes, and the root calls saved as JSON.
#include "tools/harness/scenario/section.h"

namespace zk_harness {

// Rows that steer the fake game's movie store from a scenario. Each handler parses its words,
// checks their range and passes them to the game object behind s.harness(). movie-calls-save goes
// the other way: it reads the root calls recorded so far and writes them out.
std::vector<ScenarioCommand> movie_commands() {
  return {
    {"movie-store", "STEP ok|not-ready|fail|no-memory",
     "how a step of the game's movie store answers: store, ui, slots, loader, load, slot, instance "
     "and scene (ok|fail; scene also no-memory), ready (ok|not-ready), attach (ok|not-ready|no-memory), "
     "call (ok|not-ready|fail)",
     [](Scenario& s, const Words& a) {
       MovieAnswer answer;
       for (const MovieStepInfo& step : movie_steps()) {
         if (a[0] != step.name) continue;
         // Two checks have to pass. The word must parse as an answer, and the game must accept
         // that answer for this step. If either says no, the error lists the answers this step
         // takes.
         if (parse_movie_answer(a[1], answer) && s.harness().game().set_movie_answer(step.step, answer)) return true;
         return s.fail(std::string("the step ") + step.name + " answers " + step.answers);
       }
       // Reached when no step of movie_steps() has this name, since a match returns from inside
       // the loop.
       return s.fail("unknown movie store step " + a[0]);
     }},
    {"movie-view", "W H", "the game has one more movie view of this size (at start: one of 1920x1080)",
     [](Scenario& s, const Words& a) {
       u64 width = 0, height = 0;
       // The range is checked while the values are still 64 bits wide: 4294967296 narrowed to u32
       // would become a width of 0.
       if (!parse_u64(a[0], width) || !parse_u64(a[1], height) || width > 0xFFFFFFFF || height > 0xFFFFFFFF)
         return false;
       if (s.harness().game().add_movie_view(u32(width), u32(height))) return true;
       return s.fail("the movie store has no room for another view");
     }},
    {"movie-views none", "", "the game has no movie views",
     [](Scenario& s, const Words&) {
       s.harness().game().clear_movie_views();
       return true;
     }},
    {"movie-scene-taken", "ID", "the movie store holds scene ID for someone else",
     [](Scenario& s, const Words& a) {
       u64 id = 0;
       // Same guard as for the view sizes: without it 0x100000001 would take scene 1.
       if (!parse_u64(a[0], id) || id > 0xFFFFFFFF) return false;
       s.harness().game().take_movie_scene(u32(id));
       return true;
     }},
    {"movie-calls-save", "PATH", "writes every root call so far as JSON to a file under the game folder",
     [](Scenario& s, const Words& a) {
       return write_game_file(s, a[0], movie_calls_json(s.harness().game().movie_calls()));
     }},
  };
}

}  // namespace zk_harness
