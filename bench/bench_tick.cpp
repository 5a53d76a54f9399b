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
// With the mod's menu open and nothing pressed, drawn through the menu
// movie's code over a fake movie store (tests/support/fake_movie_store.h):
// BM_MenuStepOpen is the menu step alone (input collection and the
// per-frame step with its drawing, the game's controls blocked by a
// stand-in that does nothing), BM_TickMenuOpenNoReads the whole tick
// without the keyboard and pad reads, beside BM_IdleTickNoKeyboard. The
// target is an open menu with nothing pressed within 1 us. Either fails
// with an error when the menu did not stay open.
//
// BM_IdleTickOnBus is the same tick with this mod joined to the cross-mod bus
// and two other mods running there (the heartbeat, the held-key check and the
// event head looked at under the bus lock, no events), keyboard excluded.
//
// BM_IdleTickProfile sets the idle tick with the timing profile off beside
// the same tick with it on, and times the profile's switched-off stretches
// alone: off, each stretch costs one flag test.
//
// BM_IdleTickKeepingPlayerSettings is the idle tick with the player
// utilities keeping invincibility and a weapon-slot limit (set again every
// frame) beside the same tick keeping nothing.
//
// BM_TickAfterAQueueFlood is the frame after another mod queued 20,000
// unknown action names over the bus (kind 3) since the last one: the queue
// holds 1,024 of them (accepted_names), the frame logs 20 and one line with
// the count of the rest (log_lines), and flood_tick_ns is that frame beside
// idle_tick_ns, an idle frame of the same run (flood_over_idle their ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/idle_mod.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;

namespace {

// A menu of twelve rows that does nothing with its events.
class BenchMenu final : public MenuCallbacks {
 public:
  Result<MenuPage> open(MenuContext&) override {
    Vec<MenuRow> rows;
    for (int i = 0; i < 12; ++i) rows.push(MenuRow::toggle("Row", i % 2 == 0).set_value("value"));
    return MenuPage::make(1, "Bench", static_cast<Vec<MenuRow>&&>(rows));
  }
  Status on_event(MenuContext&, const MenuEvent&, MenuStack&) override { return Status::ok(); }
};

void declare(Registrar& r) {
  r.add_menu(alloc_object<BenchMenu>());
  bench_idle::register_idle_actions(r);
}

const ModDefinition BENCH_MOD = {{"zelkor-bench", "1", "Zelkor Community", "bench"}, 1, declare};


struct World {
  fake_game::Image* image = nullptr;
  zk_test::FakeMovieStore* movies = nullptr;  // where the menus are drawn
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
    bench_idle::schedule_never(w.runtime->shared);
    w.movies = new zk_test::FakeMovieStore();
    w.runtime->menu_movie.store = *w.movies;
    (void)fake_host::take_debug_lines();
  }
  return w;
}

u64 g_keyboard_ns = 0;
void (*g_real_keyboard)(const KeySet&, bool, KeySnapshot&) = nullptr;
void timed_keyboard(const KeySet& wanted, bool game_in_front, KeySnapshot& keys) {
  auto start = std::chrono::steady_clock::now();
  g_real_keyboard(wanted, game_in_front, keys);
  g_keyboard_ns += u64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count());
}
void no_keyboard(const KeySet&, bool, KeySnapshot&) {}
void no_keys_held(const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; }
bool in_front() { return true; }

void BM_IdleTick(benchmark::State& state) {
  World& w = world();
  w.runtime->seams = default_runtime_seams();
  g_real_keyboard = w.runtime->seams.input.read_keys;
  w.runtime->seams.input.read_keys = timed_keyboard;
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
  w.runtime->seams.input.read_keys = no_keyboard;
  for (auto _ : state) {
    w.now += 16;
    frame_tick(*w.runtime, w.now, 1);
  }
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_IdleTickNoKeyboard);

void no_pad(const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = PadSnapshot{}; }
void no_block() {}

// The mod's menu opened with nothing held; the runtime's seams left as the
// benchmark sets them.
void open_bench_menu(World& w) {
  w.runtime->menus->seams.block_game_controls = no_block;
  InputSeams kept = w.runtime->seams.input;
  w.runtime->seams.input = InputSeams{in_front, no_keys_held, no_pad};
  if (!w.runtime->menus->any_open()) open_menu(*w.runtime->menus, 0, w.runtime->shared, w.now);
  w.runtime->seams.input = kept;
  (void)fake_host::take_debug_lines();
}
void close_bench_menu(World& w) {
  if (w.runtime->menus->any_open()) open_menu(*w.runtime->menus, 0, w.runtime->shared, w.now);
  w.now += 1000;  // past the blocking after it
  frame_tick(*w.runtime, w.now, 1);
  (void)fake_host::take_debug_lines();
}

void BM_MenuStepOpen(benchmark::State& state) {
  World& w = world();
  open_bench_menu(w);
  Menus& menus = *w.runtime->menus;
  KeySnapshot keys{};
  PadSnapshot pad{};
  for (auto _ : state) {
    w.now += 16;
    menus_collect_input(menus, keys, pad, w.now);
    menus_frame(menus, w.runtime->shared, w.now);
  }
  if (!menus.any_open()) state.SkipWithError("the menu closed");
  close_bench_menu(w);
}
BENCHMARK(BM_MenuStepOpen);

void BM_TickMenuOpenNoReads(benchmark::State& state) {
  World& w = world();
  w.runtime->seams = default_runtime_seams();
  w.runtime->seams.input.read_keys = no_keyboard;
  w.runtime->seams.input.read_pad = no_pad;
  open_bench_menu(w);
  for (auto _ : state) {
    w.now += 16;
    frame_tick(*w.runtime, w.now, 1);
  }
  if (!w.runtime->menus->any_open()) state.SkipWithError("the menu closed");
  close_bench_menu(w);
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_TickMenuOpenNoReads);

void BM_KeyboardSnapshot(benchmark::State& state) {
  World& w = world();
  KeySnapshot keys;
  for (auto _ : state) {
    w.runtime->seams.input.read_keys(KeySet::every_key(), false, keys);
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_KeyboardSnapshot);

// The timing profile's cost in the idle tick (keyboard and pad reads left
// out): rounds of ticks with the profile off and on, alternated, and the
// median of the per-round figures. off_ns and on_ns are a tick's time in
// each, on_over_off their ratio; stretches_off_ns is what the tick's three
// measured stretches (timers, speech, the report step) cost with the profile
// off, timed on their own beside the tick.
u64 elapsed_ns(std::chrono::steady_clock::time_point since) {
  return u64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::steady_clock::now() - since)
                 .count());
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The world with the keyboard and pad reads left out of its ticks.
World& world_without_reads() {
  World& w = world();
  w.runtime->seams = default_runtime_seams();
  w.runtime->seams.input.read_keys = no_keyboard;
  w.runtime->seams.input.read_pad = no_pad;
  return w;
}

// A tick's mean time over `n` ticks in a row.
double ticks_ns(World& w, int n) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) frame_tick(*w.runtime, w.now += 16, 1);
  return double(elapsed_ns(t0)) / n;
}

void BM_IdleTickProfile(benchmark::State& state) {
  World& w = world_without_reads();
  Profiler& profile = w.runtime->shared.profile;
  constexpr int TICKS = 2000;
  std::vector<double> off, on, ratio, stretches;
  for (auto _ : state) {
    profile.configure(false, 0);
    double off_ns = ticks_ns(w, TICKS);

    profile.configure(true, 1000);
    double on_ns = ticks_ns(w, TICKS);
    (void)fake_host::take_debug_lines();  // the reports

    profile.configure(false, 1000);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < TICKS; ++i) {
      ProfileMark timers = profile.start();
      profile.stop(timers, "timers");
      ProfileMark speech = profile.start();
      profile.stop(speech, "speech");
      profile.report(w.now);
      benchmark::ClobberMemory();
    }
    stretches.push_back(double(elapsed_ns(t0)) / TICKS);
    off.push_back(off_ns);
    on.push_back(on_ns);
    ratio.push_back(off_ns > 0 ? on_ns / off_ns : 0);
  }
  profile.configure(false, 0);
  state.counters["off_ns"] = median_of(off);
  state.counters["on_ns"] = median_of(on);
  state.counters["on_over_off"] = median_of(ratio);
  state.counters["stretches_off_ns"] = median_of(stretches);
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_IdleTickProfile)->Iterations(15);

void BM_TickAfterAQueueFlood(benchmark::State& state) {
  World& w = world();
  w.runtime->seams = default_runtime_seams();
  w.runtime->seams.input.read_keys = no_keyboard;
  w.runtime->seams.input.read_pad = no_pad;
  constexpr int FLOOD = 20000;
  constexpr int IDLE_TICKS = 200;
  std::vector<std::string> names;
  for (int i = 0; i < FLOOD; ++i) names.push_back("flood_" + std::to_string(i));
  std::vector<double> flood_ns, idle_ns;
  double accepted = 0, lines = 0;
  for (auto _ : state) {
    accepted = 0;
    for (const std::string& name : names)
      accepted += zelkor_bus_entry(BusEntryKind::QueueAction, name.data(), name.size(), nullptr, 0,
                                   nullptr, 0, nullptr) == BusEntryResult::Done;
    (void)fake_host::take_debug_lines();
    auto t0 = std::chrono::steady_clock::now();
    frame_tick(*w.runtime, w.now += 16, 1);
    flood_ns.push_back(double(elapsed_ns(t0)));
    lines = double(fake_host::take_debug_lines().size());
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < IDLE_TICKS; ++i) frame_tick(*w.runtime, w.now += 16, 1);
    idle_ns.push_back(double(elapsed_ns(t0)) / IDLE_TICKS);
  }
  double flood = median_of(flood_ns), idle = median_of(idle_ns);
  state.counters["accepted_names"] = accepted;
  state.counters["log_lines"] = lines;
  state.counters["flood_tick_ns"] = flood;
  state.counters["idle_tick_ns"] = idle;
  state.counters["flood_over_idle"] = idle > 0 ? flood / idle : 0;
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_TickAfterAQueueFlood)->Iterations(20);

// What keeping invincibility and a weapon-slot limit adds to the idle tick
// (keyboard and pad reads left out): the kept settings are set again every
// frame. The game's functions are stand-ins that only store what they are
// given (their own cost in the game is not known here); the player and its
// death state are read every frame either way. Rounds of ticks with nothing
// kept and with both kept, alternated; the medians of idle_ns, keeping_ns
// and keeping_over_idle_ns (their difference).
volatile u32 g_kept_value = 0;
PlayerGameSeams stand_in_player_seams() {
  PlayerGameSeams s = default_player_game_seams();
  s.available = [](PlayerUtility) { return true; };
  s.player_ped = []() -> Opt<PlayerPed> { return PlayerPed{0x10000, 0x20002}; };
  s.dead = [](const PlayerPed&) { return false; };
  s.set_invincible = [](const PlayerPed&, bool on) -> Result<bool> {
    bool was = g_kept_value & 1;
    g_kept_value = (g_kept_value & ~1u) | u32(on);
    return was;
  };
  s.set_weapon_slots = [](const PlayerPed&, u32 slots) -> Result<u32> {
    u32 was = g_kept_value >> 1;
    g_kept_value = (g_kept_value & 1u) | (slots << 1);
    return was;
  };
  return s;
}

void BM_IdleTickKeepingPlayerSettings(benchmark::State& state) {
  World& w = world_without_reads();
  PlayerUtilities& player = w.runtime->shared.player;
  player.seams = stand_in_player_seams();
  constexpr int TICKS = 2000;
  std::vector<double> idle, keeping, over;
  for (auto _ : state) {
    double idle_ns = ticks_ns(w, TICKS);
    if (!player.set_invincible(true) || !player.set_weapon_slot_limit(Opt<u32>(2u))) {
      state.SkipWithError("the stand-in player took no kept setting");
      break;
    }
    double keeping_ns = ticks_ns(w, TICKS);
    player.undo_all();
    (void)fake_host::take_debug_lines();

    idle.push_back(idle_ns);
    keeping.push_back(keeping_ns);
    over.push_back(keeping_ns - idle_ns);
  }
  player.seams = default_player_game_seams();
  state.counters["idle_ns"] = median_of(idle);
  state.counters["keeping_ns"] = median_of(keeping);
  state.counters["keeping_over_idle_ns"] = median_of(over);
  w.runtime->seams = default_runtime_seams();
}
BENCHMARK(BM_IdleTickKeepingPlayerSettings)->Iterations(15);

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
    bench_idle::schedule_never(b.runtime->shared);
    b.runtime->seams.input.read_keys = no_keyboard;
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

// The runtime's entry points come with the bus's (entry/exports.cpp), and they
// name the mod's definition, which a native program supplies.
const ModDefinition& zelkor::zelkor_mod_definition() { return BENCH_MOD; }

BENCHMARK_MAIN();
