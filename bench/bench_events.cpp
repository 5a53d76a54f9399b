// What game and entity events add to an idle frame tick, natively on the
// fake host: three runtimes of the same mod (four bound actions, a timer
// pending, nothing pressed; the keyboard and pad reads left out), one without
// event handlers (the idle tick as it was), one with game-event handlers and
// no entity handler, one with entity handlers on all five pools, each pool
// full (0x20000 items of test memory, after the first pass). The player is
// read through a stand-in for the game's natives that answers the same
// state every frame: the figure is the framework's own work, not the game's.
//
// Rounds alternate the three, 2,000 ticks each; every figure is the median
// of the per-round differences to the idle tick (game_events_over_idle_ns,
// entities_over_idle_ns), with idle_tick_ns itself and the frames of a full
// pass; bench/summary.py holds their goals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/idle_mod.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;

namespace {

constexpr int TICKS = 2000;

enum class Handlers { None, GameEvents, Entities };
Handlers g_declaring = Handlers::None;

Status ignore_game_event(HookContext&, const GameEvent&) { return Status::ok(); }
Status ignore_entity(HookContext&, const EntityEvent&) { return Status::ok(); }

void declare(Registrar& r) {
  bench_idle::register_idle_actions(r);
  if (g_declaring == Handlers::GameEvents) {
    r.on_game_event("*", ignore_game_event);
    r.on_game_event(GAME_EVENT_WEAPON_CHANGED, ignore_game_event);
    r.on_game_event(GAME_EVENT_VEHICLE_ENTERED, ignore_game_event);
    r.on_game_event(GAME_EVENT_PLAYER_DIED, ignore_game_event);
  }
  if (g_declaring == Handlers::Entities)
    for (u32 pool = 0; pool < game::POOL_KIND_COUNT; ++pool) {
      r.on_entity_created(pool, ignore_entity);
      r.on_entity_removed(pool, ignore_entity);
    }
}

const ModDefinition BENCH_MOD = {{"zelkor-bench-events", "1", "Zelkor Community", "bench"}, 0, declare};

// A seated, armed player inside an interior: every comparison has work.
PlayerState steady_player(const PlayerState&) {
  PlayerState s;
  s.present = true;
  s.ped = 0x240002;
  s.model = game::MODEL_JASON;
  s.interior = 12;
  s.weapon = 0x1B06D571;
  s.armed = true;
  s.vehicle = 0x620001;
  s.seat = game::SEAT_DRIVER;
  return s;
}

// Five full pools, every third item an entity.
std::vector<u32>* g_pools = nullptr;
Opt<PoolView> full_pool(u32 pool) {
  return PoolView{g_pools[pool].data(), u32(g_pools[pool].size()), 1};
}

void no_keyboard(const KeySet&, bool, KeySnapshot&) {}
void no_pad(const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = PadSnapshot{}; }

struct World {
  fake_game::Image* image = nullptr;
  Runtime* runtimes[3] = {};
  u64 now = 100000;
};

World& world() {
  static World w;
  if (w.runtimes[0]) return w;
  fake_host::install();
  fake_host::set_time_ms(w.now);
  w.image = new fake_game::Image();
  const char settings[] = "log_file = false\n";
  mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
  g_pools = new std::vector<u32>[game::POOL_KIND_COUNT];
  for (u32 pool = 0; pool < game::POOL_KIND_COUNT; ++pool) {
    g_pools[pool].resize(game::POOL_MAX_ITEMS);
    for (u32 i = 0; i < u32(game::POOL_MAX_ITEMS); ++i) g_pools[pool][i] = (i % 3 == 0) ? (0x5u << 17) | 1 : 0;
  }
  const Handlers kinds[] = {Handlers::None, Handlers::GameEvents, Handlers::Entities};
  for (int i = 0; i < 3; ++i) {
    g_declaring = kinds[i];
    Runtime* rt = start_runtime(BENCH_MOD, StartMode::FirstCall, 1);
    bench_idle::schedule_never(rt->shared);
    rt->seams.input.read_keys = no_keyboard;
    rt->seams.input.read_pad = no_pad;
    rt->game_events.read = steady_player;
    rt->entity_events.view = full_pool;
    w.runtimes[i] = rt;
  }
  // The entity scan's first pass learns the pools.
  for (u32 i = 0; i <= ENTITY_FULL_PASS_FRAMES; ++i) frame_tick(*w.runtimes[2], w.now += 16, 1);
  (void)fake_host::take_debug_lines();
  return w;
}

u64 elapsed_ns(std::chrono::steady_clock::time_point since) {
  return u64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since)
                 .count());
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double tick_ns(World& w, Runtime& rt) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < TICKS; ++i) frame_tick(rt, w.now += 16, 1);
  return double(elapsed_ns(t0)) / TICKS;
}

void BM_IdleTickWithEventHandlers(benchmark::State& state) {
  World& w = world();
  std::vector<double> idle, game_over, entity_over;
  for (auto _ : state) {
    double base = tick_ns(w, *w.runtimes[0]);
    double game_events = tick_ns(w, *w.runtimes[1]);
    double entities = tick_ns(w, *w.runtimes[2]);
    idle.push_back(base);
    game_over.push_back(game_events - base);
    entity_over.push_back(entities - base);
  }
  state.counters["idle_tick_ns"] = median_of(idle);
  state.counters["game_events_over_idle_ns"] = median_of(game_over);
  state.counters["entities_over_idle_ns"] = median_of(entity_over);
  state.counters["full_pass_frames"] = ENTITY_FULL_PASS_FRAMES;
  (void)fake_host::take_debug_lines();
}
BENCHMARK(BM_IdleTickWithEventHandlers)->Iterations(15);

}  // namespace

// The runtime's entry points name the mod's definition, which a native
// program supplies.
const ModDefinition& zelkor::zelkor_mod_definition() { return BENCH_MOD; }

BENCHMARK_MAIN();
