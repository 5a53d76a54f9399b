// Entity events: entities created in and removed from the game's five pools,
// found by comparing each item's flags with what the last look saw. The
// scan is incremental: at most ENTITY_SCAN_ITEMS items a frame, taken in
// turn from the pools some handler asks for (the others are never read), so
// a full pass over five full pools (5 x 0x20000 items) takes 80 frames. The
// first pass over a pool learns what is there without events.
#pragma once

#include "zelkor-rt/engine/pools.h"
#include "zelkor/mod.h"

namespace zelkor {

constexpr u32 ENTITY_SCAN_ITEMS = 8192;  // pool items looked at in one frame
constexpr u32 ENTITY_FULL_PASS_FRAMES =
    game::POOL_KIND_COUNT * u32(game::POOL_MAX_ITEMS) / ENTITY_SCAN_ITEMS;

class EntityEvents {
 public:
  EntityEvents() = default;
  ~EntityEvents();
  EntityEvents(const EntityEvents&) = delete;
  EntityEvents& operator=(const EntityEvents&) = delete;

  // False (and the handler freed) for a pool that does not exist.
  bool add(bool created, u32 pool, EntityHandler* handler);
  bool empty() const { return handlers_.empty(); }
  bool scans(u32 pool) const { return pool < game::POOL_KIND_COUNT && pools_[pool].wanted; }

  // One frame of the scan. For each item that changed: the removed handlers
  // of its pool with the handle it had, then the created handlers with the
  // new one (an item reused by another entity gives both), each list in
  // registration order; failures are logged as "entity created handler
  // failed: {error}" and "entity removed handler failed: {error}". A pool
  // that cannot be read this frame is passed over; a pool that shrank
  // reports the entities past its new end as removed.
  void frame(HookContext& context);

  // How a pool is read (the game by default; tests and benchmarks put their own).
  Opt<PoolView> (*view)(u32 pool) = game_pool_view;

 private:
  struct Entry {
    bool created;
    u32 pool;
    EntityHandler* handler;  // owned
  };
  struct PoolScan {
    bool wanted = false;   // some handler asks for this pool
    bool learned = false;  // a first pass is done: changes are reported
    Vec<u32> seen;         // per item: POOL_SEEN_VALID | handle, or 0
  };
  // The handlers of one change; returns nothing, logs failures.
  void report(HookContext& context, u32 pool, const PoolChange& change);
  void call(HookContext& context, bool created, u32 pool, i32 handle);
  void shrink(HookContext& context, u32 pool, u32 count);

  Vec<Entry> handlers_;
  PoolScan pools_[game::POOL_KIND_COUNT];
  u32 pool_ = 0;  // where the scan stands: the pool and its next item
  u32 next_ = 0;
  Vec<PoolChange> changes_;  // kept to reuse its storage
};

}  // namespace zelkor
