/*
 * Turns changes between two looks at the game's pools into calls to the registered handlers. add()
 * marks a pool as wanted; frame() walks the wanted pools from where the previous frame stopped and
 * gathers the differences from the pool's seen list in changes_. These go through report() to
 * call(), which times each handler and logs a failure without stopping the rest.
 */
#include "zelkor/entity_events.h"

#include "zelkor-rt/log.h"
#include "zelkor/shared.h"

namespace zelkor {

EntityEvents::~EntityEvents() {
  for (Entry& entry : handlers_) free_object(entry.handler);
}

bool EntityEvents::add(bool created, u32 pool, EntityHandler* handler) {
  if (pool >= game::POOL_KIND_COUNT) {
    free_object(handler);
    return false;
  }
  handlers_.push(Entry{created, pool, handler});
  // A handler that joins a pool already learned hears only of later changes, not of the entities
  // already there.
  pools_[pool].wanted = true;
  return true;
}

void EntityEvents::call(HookContext& context, bool created, u32 pool, i32 handle) {
  EntityEvent event{pool, handle};
  Profiler& profile = context.shared.profile;
  for (const Entry& entry : handlers_) {
    if (entry.created != created || entry.pool != pool) continue;
    ProfileMark mark = profile.start();
    Status status = entry.handler->on_entity(context, event);
    profile.stop(mark, "event:", created ? "entity_created" : "entity_removed");
    if (!status)
      log_line(cat("entity ", created ? "created" : "removed", " handler failed: ", status.error().log_text()));
  }
}

void EntityEvents::report(HookContext& context, u32 pool, const PoolChange& change) {
  // A stored 0 means no entity, so the valid bit keeps handle 0 apart from an empty item; it is
  // masked off before handlers get the handle.
  if (change.was != 0) call(context, false, pool, i32(change.was & ~POOL_SEEN_VALID));
  if (change.now != 0) call(context, true, pool, i32(change.now & ~POOL_SEEN_VALID));
}

void EntityEvents::shrink(HookContext& context, u32 pool, u32 count) {
  Vec<u32>& seen = pools_[pool].seen;
  for (u32 i = count; i < seen.size(); ++i)
    if (seen[i] != 0 && pools_[pool].learned) report(context, pool, PoolChange{i, seen[i], 0});
  seen.resize(count);
}

void EntityEvents::frame(HookContext& context) {
  u32 budget = ENTITY_SCAN_ITEMS;
  // Each pool is looked at most once a frame: small pools are passed over
  // whole, and the scan goes on from the next one in the next frame.
  for (u32 visit = 0; visit < game::POOL_KIND_COUNT && budget > 0; ++visit) {
    u32 pool = pool_;
    PoolScan& scan = pools_[pool];
    Opt<PoolView> pool_view = scan.wanted ? view(pool) : none;
    if (!pool_view) {
      pool_ = (pool_ + 1) % game::POOL_KIND_COUNT;
      next_ = 0;
      continue;
    }
    u32 count = pool_view->count;
    if (next_ == 0 && count < scan.seen.size()) shrink(context, pool, count);
    if (count > scan.seen.size()) scan.seen.resize(count, 0);
    if (next_ > count) next_ = count;  // shrank under the scan: this pass ends here
    // With 8192 items to spend, a pool of 5000 is finished and leaves 3192 for the next one. If
    // that has 10000 items, this frame stops at 3192 and the next frame reads the remaining 6808.
    u32 end = next_ + budget < count ? next_ + budget : count;
    changes_.clear();
    pool_scan(*pool_view, next_, end, scan.seen.data(), scan.learned, changes_);
    budget -= end - next_;
    next_ = end;
    for (const PoolChange& change : changes_) report(context, pool, change);
    if (next_ < count) break;  // the budget ends inside this pool
    scan.learned = true;
    pool_ = (pool_ + 1) % game::POOL_KIND_COUNT;
    next_ = 0;
  }
}

}  // namespace zelkor
