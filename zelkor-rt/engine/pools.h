// The game's entity pools as the entity events scan them: one flags word per
// item, a mask that marks a valid item, and the handle an item's flags give
// (entity_handle, natives.h, follows the same rule for one address).
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/vec.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

// One pool's flags as the game keeps them now.
struct PoolView {
  const u32* flags;  // one word per item
  u32 count;         // items, at most POOL_MAX_ITEMS
  u32 mask;          // an item is valid when its flags hold every bit of it
};

// The view of pool `kind` (0..4): its descriptor and flags words pass the
// game pointer check and the flags can be read; none otherwise.
Opt<PoolView> game_pool_view(u32 kind);

// What a scan remembers of an item: its handle with POOL_SEEN_VALID set, or
// 0 for an item that held no entity.
constexpr u32 POOL_SEEN_VALID = 0x80000000u;

inline u32 pool_item_word(const PoolView& view, u32 index) {
  u32 flags = view.flags[index];
  if ((flags & view.mask) != view.mask) return 0;
  return POOL_SEEN_VALID | (flags & game::POOL_HANDLE_FLAG_BITS) | index;
}

// One item whose word changed since it was seen.
struct PoolChange {
  u32 index;
  u32 was;  // the words (POOL_SEEN_VALID | handle, or 0)
  u32 now;
};

// Compares the items [begin, end) with `seen` (one word per item), writes
// the new words there and appends each change to `out` when `report` (a
// first look only learns what is there).
void pool_scan(const PoolView& view, u32 begin, u32 end, u32* seen, bool report, Vec<PoolChange>& out);

}  // namespace zelkor
