// Completing the mod's settings file (done once per start, on the game
// thread) for a [keys] section of many keys, up to a 64 KiB file of 5,950
// keys (the most the reader takes), beside the settings reader's own cost
// for the same texts (BM_ReadSettings: parse_config alone); the two loads of
// a start with that file on disk, the second served from the first and, as
// before, completing it again (BM_LoadsOfAStart); and the key-name lookup
// every binding goes through, by the compiler's sorted table and by the scan
// of the 86 names it replaced, side by side.
//
// Every step of the completion is one pass with a key index, so the time
// grows with the number of keys: the fitted complexity printed as
// BM_CompleteSettings_BigO is N (or N lg N as the caches fill), never the
// N^2 of looking each key up among all the others, and time_per_key
// (seconds) stays within a small factor from the smallest file to the
// largest. over_reading is the completion's time over the reader's for the
// same text, measured in alternating rounds.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/state/mod_settings.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/keys.h"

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

void per_key(benchmark::State& state, int keys) {
  state.counters["time_per_key"] = benchmark::Counter(
      double(keys) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CompleteSettings(benchmark::State& state) {
  fake_host::install();
  int keys = int(state.range(0));
  std::string text = keys_file(keys);
  if (text.size() > READ_LIMIT_SETTINGS) state.SkipWithError("more than the reader takes");
  std::vector<double> ratio;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    CompletedSettings done = complete_mod_settings(Str(text.data(), text.size()), none, none);
    double complete = seconds_since(t0);
    benchmark::DoNotOptimize(done.text.data());
    if (done.config.entries.size() < usize(keys)) state.SkipWithError("keys lost");
    state.PauseTiming();
    t0 = std::chrono::steady_clock::now();
    Config read = parse_config(Str(text.data(), text.size()));
    double reading = seconds_since(t0);
    benchmark::DoNotOptimize(read.entries.data());
    if (reading > 0) ratio.push_back(complete / reading);
    state.ResumeTiming();
  }
  state.SetComplexityN(keys);
  state.SetLabel(std::to_string(text.size()) + " bytes");
  per_key(state, keys);
  std::sort(ratio.begin(), ratio.end());
  state.counters["over_reading"] = ratio.empty() ? 0 : ratio[ratio.size() / 2];
}
BENCHMARK(BM_CompleteSettings)->RangeMultiplier(4)->Range(92, 5888)->Arg(KEYS_OF_64_KIB)->Complexity();

// The reader alone: what any use of the file costs at the least.
void BM_ReadSettings(benchmark::State& state) {
  fake_host::install();
  int keys = int(state.range(0));
  std::string text = keys_file(keys);
  for (auto _ : state) {
    Config config = parse_config(Str(text.data(), text.size()));
    benchmark::DoNotOptimize(config.entries.data());
    if (config.entries.size() != usize(keys)) state.SkipWithError("keys lost");
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
  per_key(state, keys);
}
BENCHMARK(BM_ReadSettings)->Arg(KEYS_OF_64_KIB);

// A game folder with a mods folder, its files through the fake host.
struct GameFolder {
  fake_game::Image image;
  std::filesystem::path root, settings;

  GameFolder() {
    fake_host::install();
    ZELKOR_LINK.game_base = image.address(0);
    fake_files::place(image);
    fake_host::fresh_load();
    std::string pattern = (std::filesystem::temp_directory_path() / "zk-bench-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    std::filesystem::create_directories(root / "game" / "mods");
    std::string exe = (root / "game" / "GTA6.exe").string();
    fake_host::set_module_file_name(std::u16string(exe.begin(), exe.end()));
    settings = root / "game" / "mods" / "zelkor_better_pictavo.toml";
  }
  ~GameFolder() {
    std::filesystem::remove_all(root);
    ZELKOR_LINK.game_base = 0;
    fake_host::fresh_load();
  }
  void write(const std::string& text) const { std::ofstream(settings, std::ios::binary) << text; }
};

// The start's two loads of the 64 KiB file (its completed text would be too
// long to be read back, so it is never written and both loads find it as
// it was): served = the second from the first's memo, as_before = both
// completing it.
void BM_LoadsOfAStart(benchmark::State& state) {
  const bool served = state.range(0) == 1;
  GameFolder folder;
  std::string text = keys_file(KEYS_OF_64_KIB);
  folder.write(text);
  for (auto _ : state) {
    SettingsLoadMemo memo;
    Opt<Config> first = load_mod_settings(nullptr, served ? &memo : nullptr);
    Opt<Config> second = load_mod_settings(nullptr, served ? &memo : nullptr);
    if (!first || !second || first->entries.size() != second->entries.size())
      state.SkipWithError("the two loads differ");
    state.PauseTiming();
    (void)fake_host::take_debug_lines();
    state.ResumeTiming();
  }
  state.SetLabel(served ? "the second served from the first" : "both completing the file, as before");
}
BENCHMARK(BM_LoadsOfAStart)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The key-name lookup as it was: every name and alias in table order.
Opt<u8> find_key_code_by_scan(Str name) {
  for (usize i = 0; i < KEY_COUNT; ++i) {
    const KeyName& k = KEY_NAMES[i];
    if (name.eq_ignore_case(k.name) || (k.alias && name.eq_ignore_case(k.alias)))
      return Opt<u8>(u8(i));
  }
  return none;
}

// Every name and alias in lower case, and as many that are no key.
std::vector<std::string> lookup_names() {
  std::vector<std::string> names;
  for (const KeyName& k : KEY_NAMES) {
    for (const char* text : {k.name, k.alias}) {
      if (!text) continue;
      std::string lower;
      for (const char* p = text; *p; ++p) lower += ascii_lower(*p);
      names.push_back(lower);
      names.push_back(lower + "x");
    }
  }
  return names;
}

template <Opt<u8> (*FIND)(Str)>
void BM_FindKeyCode(benchmark::State& state) {
  std::vector<std::string> names = lookup_names();
  u32 found = 0;
  for (auto _ : state) {
    for (const std::string& name : names) found += FIND(Str(name.data(), name.size())).has();
    benchmark::DoNotOptimize(found);
  }
  if (found != names.size() / 2 * state.iterations()) state.SkipWithError("a lookup went wrong");
  state.counters["per_lookup"] = benchmark::Counter(
      double(names.size()) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindKeyCode<find_key_code>)->Name("BM_FindKeyCode/table");
BENCHMARK(BM_FindKeyCode<find_key_code_by_scan>)->Name("BM_FindKeyCode/scan_as_before");

}  // namespace

BENCHMARK_MAIN();
