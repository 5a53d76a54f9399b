// Game access: native calls by handler offset, the game pointer check and
// entity handles. Every address is game_base plus an offset of the game
// profile (engine/game_profile.h) on the supported build, and the place found
// by its code on another (engine/game_places.h); natives run on the home
// thread only.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/engine/command.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

// The 8 result slots a handler leaves behind (zeroed before the call).
struct NativeResults {
  u64 slots[8];
  i32 as_int(u32 i = 0) const { return i32(u32(slots[i])); }
  u32 as_u32(u32 i = 0) const { return u32(slots[i]); }
  bool as_bool(u32 i = 0) const { return u32(slots[i]) != 0; }
  f32 as_f32(u32 i = 0) const {
    u32 bits = u32(slots[i]);
    f32 value;
    mem_copy(&value, &bits, 4);
    return value;
  }
};

// game_base of the link record, or 0 without a link.
u64 game_base();

// Calls the native's handler with a copy of the command; `result_count` is
// what the caller expects back (0, 1 or 2). A handler place without code
// (checked once per native, logged once) is not called: the results stay 0.
NativeResults call(const game::NativeInfo& native, const Command& command, u32 result_count);
NativeResults call_no_args(const game::NativeInfo& native, u32 result_count);
// Whether the native's handler place holds code (the same once-per-native
// check as call's), for callers that report a missing native themselves.
bool native_present(const game::NativeInfo& native);

// True for an address that may be followed: at least 0x10000, below
// 0x7FFFFFFF0000 and a multiple of 8.
bool game_pointer_ok(u64 address);

// The script handle of the entity at `address` in pool `kind` (0..4), or none
// when the address is not a live item of that pool.
Opt<i32> entity_handle(u32 kind, u64 address);

// Pool `kind`'s descriptor as far as it passes the checks: items, item size
// and count (capped at POOL_MAX_ITEMS) and the flags words, each pointer a
// game pointer; none otherwise.
struct PoolDescriptorView {
  u64 items;
  u32 item_size;
  u32 count;
  const u32* flags;
  u32 mask;
};
Opt<PoolDescriptorView> game_pool_descriptor(u32 kind);

}  // namespace zelkor
