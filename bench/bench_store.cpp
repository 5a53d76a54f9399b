// Reading a store file of many distinct keys (up to 262,144 lines, a file of
// about 7 MiB). The read is one pass over the lines with a key index, so its
// time grows with the number of lines: the fitted complexity printed as
// BM_StoreRead_BigO is N (or N lg N as the caches fill), never the N^2 of a
// scan of every earlier key per line, and time_per_line (seconds) stays within
// a small factor from the smallest file to the largest.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/fake_host.h"
#include "zelkor/storage.h"

using namespace zelkor;

namespace {

std::string store_text(int lines) {
  std::string text = "# Zelkor store 1\n";
  for (int i = 0; i < lines; ++i) text += "pictavo.key_" + std::to_string(i) + "\ttrue\n";
  return text;
}

void BM_StoreRead(benchmark::State& state) {
  fake_host::install();
  int lines = int(state.range(0));
  std::string text = store_text(lines);
  for (auto _ : state) {
    Vec<StoreEntry> entries;
    benchmark::DoNotOptimize(parse_store_text(Str(text.data(), text.size()), entries));
    if (entries.size() != usize(lines)) state.SkipWithError("keys lost");
  }
  state.SetComplexityN(lines);
  state.counters["time_per_line"] = benchmark::Counter(
      double(lines) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreRead)->RangeMultiplier(8)->Range(512, 262144)->Complexity();

}  // namespace

BENCHMARK_MAIN();
