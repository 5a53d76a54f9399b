// A start on the harness's moved build (tools/harness/game_image.h), side by
// side: the first start, which searches the game image's code (some 80 MiB)
// for every place and writes game_places.txt, and a start with that file,
// which only checks what it remembers. Each iteration runs both; the
// counters give their times (ms) and first_over_remembered, the ratio of
// the two in the same run. Figures are reported, never judged.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/game_places.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

void ZK_WINAPI nothing() {}

double ms_of(void (*run)()) {
  auto begin = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void one_start() {
  fake_host::fresh_load();
  game_places_start("zelkor-bench");
  fake_host::take_debug_lines();
}

void BM_GamePlacesFirstSearchAndRememberedStart(benchmark::State& state) {
  fake_host::install();
  std::string dir = (fs::temp_directory_path() / "zk-bench-places-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string exe = dir + "/GTA6.exe";
  fake_host::set_module_file_name(std::u16string(exe.begin(), exe.end()));
  fake_host::set_time_ms(1000);
  {
    fake_game::Image image;
    image.build(zk_harness::GameBuild::Moved, reinterpret_cast<const void*>(nothing));
    for (const auto& cell : game::BUILTIN_IMPORT_CELLS)
      for (const char* name : {"GetFileAttributesW", "CreateDirectoryW", "DeleteFileW", "MoveFileExW"})
        if (std::string(cell.function()) == name)
          image.put<u64>(zk_harness::build_offset(zk_harness::GameBuild::Moved, cell.offset),
                         u64(fake_files::function(name)));
    std::string file = dir + "/mods/zelkor-bench/game_places.txt";
    double first = 0, remembered = 0;
    for (auto _ : state) {
      fs::remove(file);
      first += ms_of(one_start);
      if (!fs::exists(file) || game_place_address(game::MOVIE_STORE) == 0) {
        state.SkipWithError("the first start found nothing to keep");
        break;
      }
      remembered += ms_of(one_start);
      if (game_place_address(game::MOVIE_STORE) == 0) {
        state.SkipWithError("the remembered start lost a place");
        break;
      }
    }
    double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["first_ms"] = first / n;
    state.counters["remembered_ms"] = remembered / n;
    state.counters["first_over_remembered"] = remembered > 0 ? first / remembered : 0;
  }
  fake_host::install();
  fake_host::fresh_load();
  fs::remove_all(dir);
}
BENCHMARK(BM_GamePlacesFirstSearchAndRememberedStart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
