// Completing the mod's settings file (done twice per start, on the game
// thread) for a [keys] section of many keys, up to a 64 KiB file of 5,950
// keys (the most the reader takes). Every step is one pass with a key index,
// so the time grows with the number of keys: the fitted complexity printed
// as BM_CompleteSettings_BigO is N (or N lg N as the caches fill), never the
// N^2 of looking each key up among all the others, and time_per_key
// (seconds) stays within a small factor from the smallest file to the
// largest.
#include <benchmark/benchmark.h>

#include <string>

#include "src/state/mod_settings.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/files.h"

using namespace zelkor;

namespace {

// "[keys]" and `keys` lines "ke{n}=F{n % 12 + 1}"; with 5,950 of them a
// comment pads the file to 64 KiB.
constexpr int KEYS_OF_64_KIB = 5950;
std::string keys_file(int keys) {
  std::string text = "[keys]\n";
  for (int i = 0; i < keys; ++i)
    text += "ke" + std::to_string(i) + "=F" + std::to_string(i % 12 + 1) + "\n";
  if (keys == KEYS_OF_64_KIB) text += "#" + std::string(READ_LIMIT_SETTINGS - text.size() - 2, '-') + "\n";
  return text;
}

void BM_CompleteSettings(benchmark::State& state) {
  fake_host::install();
  int keys = int(state.range(0));
  std::string text = keys_file(keys);
  if (text.size() > READ_LIMIT_SETTINGS) state.SkipWithError("more than the reader takes");
  for (auto _ : state) {
    CompletedSettings done = complete_mod_settings(Str(text.data(), text.size()), none, none);
    benchmark::DoNotOptimize(done.text.data());
    if (done.config.entries.size() < usize(keys)) state.SkipWithError("keys lost");
  }
  state.SetComplexityN(keys);
  state.SetLabel(std::to_string(text.size()) + " bytes");
  state.counters["time_per_key"] = benchmark::Counter(
      double(keys) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompleteSettings)->RangeMultiplier(4)->Range(92, 5888)->Arg(KEYS_OF_64_KIB)->Complexity();

}  // namespace

BENCHMARK_MAIN();
