// One idle frame tick natively on the fake host: four bound actions, nothing
// pressed or queued, a timer pending but not due, the store clean. The
// keyboard is read from the fake game's key-state buffer, as the DLL does
// while the game is not the foreground window.
//
// BM_IdleTick reports keyboard_share, the part of the tick spent reading the
// keyboard, and tick_without_keyboard_ns; BM_IdleTickNoKeyboard and
// BM_KeyboardSnapshot measure the two parts on their own. The target is an
// idle tick under 2 us without the keyboard read.
//
// BM_IdleTickOnBus is the same tick with this mod joined to the cross-mod bus
// and two other mods running there (the heartbeat, the held-key check and the
// event head looked at under the bus lock, no events), keyboard excluded.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/support/fake_bus.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;

namespace {

class Nothing final : public Action {
 public:
  Status run(ActionContext&) override { return Status::ok(); }
};

class Later final : public Timer {
 public:
  TimerNext fire(HookContext&, u64 now_ms) override { return TimerNext::at(now_ms + 200); }
};

void declare(Registrar& r) {
  const u8 keys[] = {6, 77, 78, 79};  // Pause, F7, F8, F9
  const char* names[] = {"take_screenshot", "snap_photo", "record_reel", "clean_frame"};
  for (int i = 0; i < 4; ++i) {
    Vec<Hotkey> hotkeys;
    hotkeys.push(Hotkey{0, 0, 0, keys[i]});
    r.register_action(names[i], hotkeys, alloc_object<Nothing>());
  }
}

const ModDefinition BENCH_MOD = {{"zelkor-bench", "1", "Zelkor Community", "bench"}, 1, declare};

struct World {
  fake_game::Image* image = nullptr;
  Runtime* runtime = nullptr;
  u64 now = 100000;
};

World& world() {
  static World w;
  if (!w.runtime) {
    fake_host::install();
    fake_host::set_time_ms(w.now);
    w.image = new fake_game::Image();
    const char settings[] = "log_file = false\n";
    mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
    w.runtime = start_runtime(BENCH_MOD, StartMode::FirstCall, 1);
    w.runtime->shared.schedule(~u64(0) / 2, alloc_object<Later>());
    (void)fake_host::take_debug_lines();
  }
  return w;
}

u64 g_keyboard_ns = 0;
void (*g_real_keyboard)(KeySnapshot&) = nullptr;
void timed_keyboard(KeySnapshot& keys) {
  auto start = std::chrono::steady_clock::now();
  g_real_keyboard(keys);
  g_keyboard_ns += u64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count());
}
void no_keyboard(KeySnapshot&) {}

void BM_IdleTick(benchmark::State& state) {
  World& w = world();
  w.runtime->seams = default_runtime_seams();
  g_real_keyboard = w.runtime->seams.read_keyboard;
  w.runtime->seams.read_keyboard = timed_keyboard;
  g_keyboard_ns = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    w.now += 16;
    frame_tick(*w.runtime, w.now, 1);
  }
  double total_ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count());
  double iterations = double(state.iterations());
  state.counters["keyboard_share"] = total_ns > 0 ? double(g_keyboard_ns) / total_ns : 0;
  state.counters["tick_without_keyboard_ns"] = (total_ns - double(g_keyboard_ns)) / iterations;
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_IdleTick);

void BM_IdleTickNoKeyboard(benchmark::State& state) {
  World& w = world();
  w.runtime->seams = default_runtime_seams();
  w.runtime->seams.read_keyboard = no_keyboard;
  for (auto _ : state) {
    w.now += 16;
    frame_tick(*w.runtime, w.now, 1);
  }
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_IdleTickNoKeyboard);

void BM_KeyboardSnapshot(benchmark::State& state) {
  World& w = world();
  KeySnapshot keys;
  for (auto _ : state) {
    w.runtime->seams.read_keyboard(keys);
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_KeyboardSnapshot);

struct BusWorld {
  fake_bus::Memory* memory = nullptr;
  Runtime* runtime = nullptr;
  BusMember others[2];
};

BusWorld& bus_world() {
  static BusWorld b;
  if (!b.runtime) {
    World& w = world();
    b.memory = new fake_bus::Memory(*w.image);
    b.others[0].join(BusIdentity{"zelkor-other-one", "1", 0}, Vec<BusOffer>(), w.now);
    b.others[1].join(BusIdentity{"zelkor-other-two", "1", 0}, Vec<BusOffer>(), w.now);
    b.runtime = start_runtime(BENCH_MOD, StartMode::FirstCall, 1);
    b.runtime->shared.schedule(~u64(0) / 2, alloc_object<Later>());
    b.runtime->seams.read_keyboard = no_keyboard;
    (void)fake_host::take_debug_lines();
  }
  return b;
}

void BM_IdleTickOnBus(benchmark::State& state) {
  BusWorld& b = bus_world();
  World& w = world();
  if (!b.runtime->bus.joined()) {
    state.SkipWithError("the runtime did not join the bus");
    return;
  }
  for (auto _ : state) {
    w.now += 16;
    b.others[0].heartbeat(w.now);
    b.others[1].heartbeat(w.now);
    frame_tick(*b.runtime, w.now, 1);
  }
}
BENCHMARK(BM_IdleTickOnBus);

}  // namespace

BENCHMARK_MAIN();
