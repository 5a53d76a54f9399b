// The mod's real menu, open on its main page, in the framework's menu step
// and drawn through the menu movie over a fake movie store; the feed's world
// is the tests' fake. BM_ModMenuIdleFrame is a frame with nothing pressed
// and nothing changed: the page's watch (a few counters), one snapshot of
// the window and one comparison, no build and no movie call (the target is
// under 1 us). BM_ModMenuStateChange changes what the page shows every frame
// (a screenshot counted, as its hotkey would): one build of the page and one
// zelkor_set a frame. Each reports movie_calls_per_frame.
#include <benchmark/benchmark.h>

#include "src/menu/mod_menu.h"
#include "tests/support/fake_feed_seams.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor/menu/menu_drawing.h"

using namespace zelkor;

namespace {

u32 slot() { return 0; }
Str english() { return "en"; }
Str same(Str key) { return key; }
const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};

bool held_nothing() { return true; }
void no_keys(const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; }
void no_pad(const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = PadSnapshot{}; }
const InputSeams NOTHING_HELD = {held_nothing, no_keys, no_pad};

void no_save(void*, const ModSettings&, const Config*) {}
bool folders_exist(void*, Str) { return true; }
void no_bind(void*, Shared&, u32, Str) {}
void no_screenshot(void*, ModState&) {}
void no_clean_frame(void*, ModState&, const ModStateRef&, Shared&, u64) {}

// The fake host is in place before any member allocates.
struct HostFirst {
  HostFirst() { fake_host::install(); }
};

struct World {
  HostFirst host_first;
  fake_feed::Env env;
  zk_test::FakeMovieStore store;
  MenuMovieSeams drawing{store, {BYTES, sizeof(BYTES)}, &slot, &english, &same};
  ModStateRef state = ModStateRef::make();
  Menus menus;
  Shared shared;
  u64 now = 100000;

  World() {
    env.player.has_character = true;
    env.player.has_model = true;
    {
      auto s = state.borrow();
      s->hotkey_labels = hotkey_labels(nullptr);
    }
    ModMenuSeams seams{};
    seams.context = nullptr;
    seams.feed = env;
    seams.save_settings = no_save;
    seams.create_folders = folders_exist;
    seams.bind_action = no_bind;
    seams.take_screenshot = no_screenshot;
    seams.apply_clean_frame = no_clean_frame;
    menus.input = &NOTHING_HELD;
    menus.seams.block_game_controls = [] {};
    menus.seams.show_notice = [](Str) { return false; };
    menus.drawer = movie_drawer_seams(drawing);
    menus.add_host(make_mod_menu(state, seams), "menu");
    open_menu(menus, 0, shared, now);
    frame();  // loaded, attached, shown
    (void)fake_host::take_debug_lines();
  }
  void frame() {
    now += 16;
    menus_collect_input(menus, KeySnapshot{}, PadSnapshot{}, now);
    menus_frame(menus, shared, now);
  }
};

void BM_ModMenuIdleFrame(benchmark::State& state) {
  World w;
  size_t calls = w.store.calls.size();
  u64 frames = 0;
  for (auto _ : state) {
    w.frame();
    ++frames;
  }
  if (!w.menus.any_open()) state.SkipWithError("the menu closed");
  if (w.store.calls.size() != calls) state.SkipWithError("an unchanged page was sent again");
  state.counters["movie_calls_per_frame"] = double(w.store.calls.size() - calls) / double(frames);
}
BENCHMARK(BM_ModMenuIdleFrame);

void BM_ModMenuStateChange(benchmark::State& state) {
  World w;
  size_t sent = 0;
  u64 frames = 0;
  for (auto _ : state) {
    {
      auto s = w.state.borrow();
      ++s->screenshots.saved_count;
    }
    size_t before = w.store.calls.size();
    w.frame();
    sent += w.store.calls.size() - before;
    ++frames;
    if (w.store.calls.size() > 1000) w.store.calls.clear();
  }
  if (!w.menus.any_open()) state.SkipWithError("the menu closed");
  state.counters["movie_calls_per_frame"] = double(sent) / double(frames);
}
BENCHMARK(BM_ModMenuStateChange);

}  // namespace

BENCHMARK_MAIN();
