// harness.exe: loads a mod DLL the way a mod loader does, plays the game
// around it and runs a scenario file (see the README, "The harness").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/harness/harness.h"
#include "tools/harness/scenario.h"

using namespace zk_harness;

namespace {

const char USAGE[] =
    "usage: harness.exe --dll FILE [--dll FILE...] [--scenario FILE] [options]\n"
    "  --dll FILE            a mod to load; given again, one more mod (all driven by the same frames)\n"
    "  --game-dir DIR        the game folder (created; default: a fresh folder under %TEMP%)\n"
    "  --no-copy             load the DLL itself, not a fresh copy\n"
    "  --window WxH          open the game window before the scenario\n"
    "  --config FILE         text for the embedded settings of the mod named last by --dll\n"
    "  --game-table [VER]    hand over a game table (version VER, default 1)\n"
    "  --mod-slot N          the link record's mod_slot (index | count << 16)\n"
    "  --timestamp N         the game timestamp (default the supported build)\n"
    "  --empty-image         a game image holding nothing\n"
    "  --no-link             fill the link record but leave host_ready 0 (link absent)\n"
    "  --real-clock          the real performance counter instead of the scenario clock\n"
    "  --frame-ms N          scenario time per frame (default 16)\n"
    "  --echo                print every debugger line as it comes\n"
    "  --summary             print notices, sounds, natives and the game folder's files at the end\n"
    "  --warm-up             open and close a window, then exit (no DLL)\n"
    "Without --scenario: 10 frames, then zelkor_unload.\n";

bool read_text(const std::wstring& path, std::string& out) {
  if (!Harness::file_exists(path)) return false;
  out = Harness::read_file(path);
  return true;
}

void print_summary(Harness& h) {
  std::printf("harness: game folder: %s\n", narrow(h.game_dir()).c_str());
  std::printf("harness: notices shown:\n");
  for (const auto& n : h.notices()) {
    if (n.kind == NoticeKind::Show) std::printf("  show \"%s\"\n", n.text.c_str());
    else if (n.kind == NoticeKind::ShowFor) std::printf("  show for %.1f s \"%s\"\n", double(n.seconds), n.text.c_str());
    else std::printf("  clear (%u)\n", n.clear_arg);
  }
  std::printf("harness: sounds played:\n");
  for (const auto& s : h.sounds()) {
    const char* name = s.sound_hash == zelkor::game::FRONTEND_SOUND_SUCCESS ? " (success)"
                       : s.sound_hash == zelkor::game::FRONTEND_SOUND_ERROR ? " (error)" : "";
    std::printf("  set 0x%08X sound 0x%08X%s\n", s.set_hash, s.sound_hash, name);
  }
  std::printf("harness: natives called:\n");
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& call : h.native_calls()) {
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == call.name; });
    if (it == counts.end()) counts.emplace_back(call.name, 1);
    else ++it->second;
  }
  for (const auto& c : counts) std::printf("  %s x%d\n", c.first.c_str(), c.second);
  std::printf("harness: files in the game folder:\n");
  for (const auto& f : list_game_files(h.game_dir()))
    std::printf("  %10llu  %s\n", static_cast<unsigned long long>(f.second), f.first.c_str());
  std::printf("harness: frames run: %llu, with registers not passed through: %llu\n",
              static_cast<unsigned long long>(h.frame_count()), static_cast<unsigned long long>(h.bad_frames()));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  install_crash_filter();
  setvbuf(stdout, nullptr, _IONBF, 0);
  Options options;
  std::wstring scenario_path;
  int window_w = 0, window_h = 0;
  bool summary = false;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    auto next = [&](std::wstring& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::wstring v;
    if (a == L"--dll" && next(v)) {
      if (options.dll.empty()) options.dll = v;
      else options.more_mods.push_back(ModSpec{v, std::string()});
    }
    else if (a == L"--scenario" && next(v)) scenario_path = v;
    else if (a == L"--game-dir" && next(v)) options.game_dir = v;
    else if (a == L"--no-copy") options.fresh_copy = false;
    else if (a == L"--window" && next(v)) {
      if (swscanf(v.c_str(), L"%dx%d", &window_w, &window_h) != 2 || window_w <= 0 || window_h <= 0) {
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
      }
    } else if (a == L"--config" && next(v)) {
      std::string& config = options.more_mods.empty() ? options.embedded_config
                                                      : options.more_mods.back().embedded_config;
      if (!read_text(v, config)) {
        std::fprintf(stderr, "harness: cannot read %s\n", narrow(v).c_str());
        return EXIT_USAGE;
      }
    } else if (a == L"--game-table") {
      options.game_table = true;
      if (i + 1 < argc && argv[i + 1][0] != L'-') options.game_table_version = u32(wcstoul(argv[++i], nullptr, 0));
    } else if (a == L"--mod-slot" && next(v)) options.mod_slot = u32(wcstoul(v.c_str(), nullptr, 0));
    else if (a == L"--timestamp" && next(v)) options.game_timestamp = u32(wcstoul(v.c_str(), nullptr, 0));
    else if (a == L"--empty-image") options.image = ImageKind::Empty;
    else if (a == L"--no-link") options.host_ready = false;
    else if (a == L"--real-clock") options.clock = ClockMode::Real;
    else if (a == L"--frame-ms" && next(v)) options.frame_ms = wcstoull(v.c_str(), nullptr, 0);
    else if (a == L"--echo") options.echo_debug = true;
    else if (a == L"--summary") summary = true;
    else if (a == L"--warm-up") {
      // Starts the display side of Wine once (the first window costs seconds).
      GameWindow window;
      bool ok = window.open(64, 64);
      window.close();
      return ok ? EXIT_OK : EXIT_USAGE;
    }
    else {
      std::fputs(USAGE, stderr);
      return EXIT_USAGE;
    }
  }
  if (options.dll.empty()) {
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
  }
  std::string scenario_text = "frames 10\nunload\n";
  if (!scenario_path.empty() && !read_text(scenario_path, scenario_text)) {
    std::fprintf(stderr, "harness: cannot read %s\n", narrow(scenario_path).c_str());
    return EXIT_USAGE;
  }

  Harness harness;
  if (!harness.load(options)) {
    std::fprintf(stderr, "harness: %s\n", harness.error().c_str());
    return EXIT_USAGE;
  }
  std::printf("harness: loaded %s, game folder %s\n", narrow(options.dll).c_str(),
              narrow(harness.game_dir()).c_str());
  if (!harness.has_entry_points())
    std::printf("harness: the DLL lacks some entry points; calls of them do nothing\n");
  release_test_keys();
  GameWindow window;
  if (window_w > 0 && !window.open(window_w, window_h)) {
    std::fprintf(stderr, "harness: cannot open the game window\n");
    return EXIT_USAGE;
  }
  Scenario scenario(harness, window);
  bool understood = scenario.run_text(scenario_text, scenario_path.empty() ? "(default)" : narrow(scenario_path));
  release_test_keys();
  if (summary) print_summary(harness);
  if (!understood) {
    std::fprintf(stderr, "harness: %s\n", scenario.error().c_str());
    return EXIT_USAGE;
  }
  int failures = scenario.failures() + (harness.bad_frames() ? 1 : 0);
  if (harness.bad_frames())
    std::printf("harness: FAILED: %llu frames did not pass the registers through\n",
                static_cast<unsigned long long>(harness.bad_frames()));
  std::printf("harness: done, %d failed expectations\n", failures);
  return failures ? EXIT_EXPECT_FAILED : EXIT_OK;
}
