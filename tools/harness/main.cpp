// harness.exe: loads a mod DLL the way a mod loader does, plays the game
// around it and runs a scenario file (see the README, "The harness").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/harness/command_line.h"
#include "tools/harness/harness.h"
#include "tools/harness/scenario.h"
#include "tools/harness/timecycle.h"

using namespace zk_harness;

namespace {

// Runs after the scenario and before wmain reports a scenario error, so the records are printed
// for a scenario that run_text rejects too.
void print_summary(Harness& h) {
  std::printf("harness: game folder: %s\n", narrow(h.host().game_dir()).c_str());
  std::printf("harness: notices shown:\n");
  for (const auto& n : h.game().notices()) {
    if (n.kind == NoticeKind::Show) std::printf("  show \"%s\"\n", n.text.c_str());
    else if (n.kind == NoticeKind::ShowFor) std::printf("  show for %.1f s \"%s\"\n", double(n.seconds), n.text.c_str());
    else std::printf("  clear (%u)\n", n.clear_arg);
  }
  std::printf("harness: sounds played:\n");
  for (const auto& s : h.game().sounds()) {
    // The label is an addition for the two known sounds; the hashes are printed either way, so an
    // unlisted sound can still be identified.
    const char* name = s.sound_hash == zelkor::game::FRONTEND_SOUND_SUCCESS ? " (success)"
                       : s.sound_hash == zelkor::game::FRONTEND_SOUND_ERROR ? " (error)" : "";
    std::printf("  set 0x%08X sound 0x%08X%s\n", s.set_hash, s.sound_hash, name);
  }
  std::printf("harness: natives called:\n");
  // A vector rather than a map keeps the names in order of their first call: calls A, B, A print
  // as A x2 and then B x1.
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& call : h.game().native_calls()) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == call.name; });
    if (it == counts.end()) counts.emplace_back(call.name, 1);
    else ++it->second;
  }
  for (const auto& c : counts) std::printf("  %s x%d\n", c.first.c_str(), c.second);
  if (h.game().image_kind() == ImageKind::Full)
    std::printf("harness: timecycle: %s\n", timecycle_summary().c_str());
  std::printf("harness: files in the game folder:\n");
  for (const auto& f : list_game_files(h.host().game_dir()))
    std::printf("  %10llu  %s\n", static_cast<unsigned long long>(f.second), f.first.c_str());
  std::printf("harness: frames run: %llu, with registers not passed through: %llu\n",
              static_cast<unsigned long long>(h.frame_count()), static_cast<unsigned long long>(h.bad_frames()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  install_crash_filter();
  // Without buffering, each line is out before the next step runs, so the output up to that point
  // survives if the mod ends the process abnormally.
  setvbuf(stdout, nullptr, _IONBF, 0);
  CommandLine line;
  std::string why;
  if (!parse_command_line(argc, argv, line, why)) {
    std::fprintf(stderr, "harness: %s\n\n%s", why.c_str(), usage_text().c_str());
    return EXIT_USAGE;
  }
  if (line.help) {
    std::fputs(usage_text().c_str(), stdout);
    return EXIT_OK;
  }
  // Returns before any mod DLL or scenario is touched; the exit code tells only whether a window
  // could be opened.
  if (line.warm_up) {
    // Starts the display side of Wine once (the first window costs seconds).
    GameWindow window;
    bool ok = window.open(64, 64);
    window.close();
    return ok ? EXIT_OK : EXIT_USAGE;
  }
  for (const std::string& note : line.notes) std::printf("harness: note: %s\n", note.c_str());
  const Options& options = line.options;
  const std::wstring& scenario_path = line.scenario_path;
  // Used when no scenario path is given: ten frames, then the mod's unload.
  std::string scenario_text = "frames 10\nunload\n";
  if (!scenario_path.empty()) {
    if (!file_exists(scenario_path)) {
      std::fprintf(stderr, "harness: cannot read %s\n", narrow(scenario_path).c_str());
      return EXIT_USAGE;
    }
    scenario_text = read_file(scenario_path);
  }

  // Declared before window and scenario, so it is destroyed after them; scenario is built on both
  // and must go first.
  Harness harness;
  if (!harness.load(options)) {
    std::fprintf(stderr, "harness: %s\n", harness.error().c_str());
    return EXIT_USAGE;
  }
  std::printf("harness: loaded %s, game folder %s\n", narrow(options.dll).c_str(),
              narrow(harness.host().game_dir()).c_str());
  if (!harness.host().has_entry_points())
    std::printf("harness: the DLL lacks some entry points; calls of them do nothing\n");
  release_test_keys();
  GameWindow window;
  // A width of 0 means no window is opened, and the window object is still handed to the scenario
  // in its closed state.
  if (line.window_width > 0 && !window.open(line.window_width, line.window_height)) {
    std::fprintf(stderr, "harness: cannot open the game window\n");
    return EXIT_USAGE;
  }
  Scenario scenario(harness, window);
  bool understood = scenario.run_text(scenario_text, scenario_path.empty() ? "(default)" : narrow(scenario_path));
  // Stands ahead of the returns below so that keys are also released when the scenario was not
  // understood.
  release_test_keys();
  if (line.summary) print_summary(harness);
  if (!understood) {
    std::fprintf(stderr, "harness: %s\n", scenario.error().c_str());
    return EXIT_USAGE;
  }
  // All bad frames together add one failure: 2 failed expectations and 5 bad frames give 3. A run
  // whose expectations all hold therefore still fails if a single frame did not pass the registers
  // through.
  int failures = scenario.failures() + (harness.bad_frames() ? 1 : 0);
  if (harness.bad_frames())
    std::printf("harness: FAILED: %llu frames did not pass the registers through\n",
                static_cast<unsigned long long>(harness.bad_frames()));
  std::printf("harness: done, %d failed expectations\n", failures);
  return failures ? EXIT_EXPECT_FAILED : EXIT_OK;
}
