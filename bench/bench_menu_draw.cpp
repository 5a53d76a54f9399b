// The menu movie's per-frame cost natively over a fake movie store, on a
// page of 5,000 rows: BM_UnchangedFrame is an open menu while the player
// does nothing (one snapshot of the window and one comparison; the target is
// under 2 us), BM_SelectionMove a change of selection each frame (one
// snapshot, one comparison and one zelkor_set of at most ten rows).
// Each reports rows_sent, the rows the last call carried.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "tests/support/fake_host.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor/menu/menu_drawing.h"

using namespace zelkor;

namespace {

constexpr usize PAGE_ROWS = 5000;

u32 slot() { return 0; }
Str english() { return "en"; }
Str same(Str key) { return key; }
const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};

struct World {
  zk_test::FakeMovieStore store;
  MenuMovieSeams drawing{store, {BYTES, sizeof(BYTES)}, &slot, &english, &same};
  MenuHost host;

  World() {
    fake_host::install();
    Vec<MenuRow> rows;
    for (usize i = 0; i < PAGE_ROWS; ++i)
      rows.push(MenuRow::toggle(("Row number " + std::to_string(i)).c_str(), i % 2)
                    .set_description("What this row does, in one sentence."));
    push_page(host.stack, MenuPage::make(1, "A long page", static_cast<Vec<MenuRow>&&>(rows)));
    host.stack.back().selected = 2500;
    keep_selection_visible(host.stack.back());
    draw_menu(drawing, host);
    (void)fake_host::take_debug_lines();
  }
};

double rows_sent(const zk_test::FakeMovieStore& store) {
  if (store.calls.empty() || store.calls.back().args.size() < 4) return 0;
  const std::string& rows = store.calls.back().args[3].text;
  return rows.empty() ? 0 : double(1 + std::count(rows.begin(), rows.end(), '\n'));
}

void BM_UnchangedFrame(benchmark::State& state) {
  World w;
  size_t calls = w.store.calls.size();
  for (auto _ : state) draw_menu(w.drawing, w.host);
  if (w.store.calls.size() != calls) state.SkipWithError("an unchanged page was sent again");
  state.counters["rows_sent"] = rows_sent(w.store);
}
BENCHMARK(BM_UnchangedFrame);

void BM_SelectionMove(benchmark::State& state) {
  World w;
  MenuPage& page = w.host.stack.back();
  usize first = page.top;
  for (auto _ : state) {
    page.selected = page.selected + 1 < first + MENU_WINDOW_ROWS ? page.selected + 1 : first;
    draw_menu(w.drawing, w.host);
    if (w.store.calls.size() > 1000) w.store.calls.clear();
  }
  state.counters["rows_sent"] = rows_sent(w.store);
}
BENCHMARK(BM_SelectionMove);

}  // namespace

BENCHMARK_MAIN();
