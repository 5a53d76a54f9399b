/*
 * Checks that a pool's flags array can be read, then reports the items whose remembered word
 * differs; an item that changed several times between scans gives one change.
 */
#include "zelkor-rt/engine/pools.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {

Opt<PoolView> game_pool_view(u32 kind) {
  Opt<PoolDescriptorView> pool = game_pool_descriptor(kind);
  if (!pool) return none;
  // The scan reads every flags word: the whole array must be there.
  if (!game_memory_readable(reinterpret_cast<u64>(pool->flags), usize(pool->count) * 4)) return none;
  return PoolView{pool->flags, pool->count, pool->mask};
}

// `seen` is indexed by pool index, not from `begin`, so partial scans share one array.
void pool_scan(const PoolView& view, u32 begin, u32 end, u32* seen, bool report, Vec<PoolChange>& out) {
  if (end > view.count) end = view.count;
  for (u32 i = begin; i < end; ++i) {
    u32 now = pool_item_word(view, i);
    if (now == seen[i]) continue;
    if (report) out.push(PoolChange{i, seen[i], now});
    seen[i] = now;
  }
}

}  // namespace zelkor
