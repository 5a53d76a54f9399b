#include "zelkor-rt/engine/natives.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/resolver.h"

namespace zelkor {

u64 game_base() {
  LinkRecord* link = host_link();
  return link ? link->game_base : 0;
}

namespace {

using game::NATIVE_COUNT;
// Per native of the table: 0 not checked, 1 its handler is there, 2 it is not.
ZK_PER_LOAD u8 g_native_state[NATIVE_COUNT];

// A handler is called only where code can be: not zero-filled memory (an
// image that holds nothing must not be jumped into) and, when the memory
// query answers, memory that may be executed. Handler places are fixed
// places of the game's own image, which the loader maps whole, so their
// first bytes can be read even without the query. The answer is kept per
// native; one line tells of a missing one. On another build the handler is
// the one the native registration gave (checked by its first bytes there);
// the start-up report named those it has not.
bool handler_present(const game::NativeInfo& native) {
  u8* state = nullptr;
  for (u32 i = 0; i < NATIVE_COUNT; ++i)
    if (game::ALL_NATIVES[i]->hash == native.hash) state = &g_native_state[i];
  if (state && *state) return *state == 1;
  if (!supported_game_build()) {
    if (!game_places_known()) return false;
    bool present = native_handler_address(native) != 0;
    if (state) *state = present ? 1 : 2;
    return present;
  }
  u64 base = game_base();
  bool present = false;
  if (game_pointer_ok(base) && native.handler + 8 <= game::IMAGE_SIZE) {
    u64 address = base + native.handler;
    if (query_memory(address))
      present = game_code_present(address);
    else
      present = !mem_equal(reinterpret_cast<const void*>(address), "\0\0\0\0\0\0\0\0", 8);
  }
  if (state) {
    *state = present ? 1 : 2;
    if (!present) {
      String line = cat("game: native ", native.name, " has no code at +0x");
      append_hex(line, native.handler);
      line.append("; its calls answer 0");
      log_line(line);
    }
  }
  return present;
}

}  // namespace

NativeResults call(const game::NativeInfo& native, const Command& command, u32 result_count) {
  NativeResults results;
  mem_set(results.slots, 0, sizeof(results.slots));
  if (!handler_present(native)) return results;
  // The handler may write into its argument slots; the caller's block stays
  // as it was.
  Command arguments = command;
  game::NativeCallFrame frame;
  frame.arguments = const_cast<u64*>(arguments.slots());
  frame.results = results.slots;
  frame.argument_count = u32(arguments.count());
  frame.result_count = result_count;
  auto handler = reinterpret_cast<game::NativeHandlerFn>(native_handler_address(native));
  handler(&frame);
  return results;
}

bool native_present(const game::NativeInfo& native) { return handler_present(native); }

NativeResults call_no_args(const game::NativeInfo& native, u32 result_count) {
  return call(native, Command(), result_count);
}

bool game_pointer_ok(u64 address) {
  return address >= 0x10000 && address < 0x7FFFFFFF0000ull && (address & 7) == 0;
}

Opt<PoolDescriptorView> game_pool_descriptor(u32 kind) {
  if (kind >= game::POOL_KIND_COUNT) return none;
  u64 base = game_base();
  if (!game_pointer_ok(base)) return none;
  u64 cell = game_place_address(game::ENTITY_POOLS[kind]);
  if (cell == 0) return none;
  u64 descriptor = *reinterpret_cast<const u64*>(cell);
  if (!game_pointer_ok(descriptor)) return none;
  const auto* pool = reinterpret_cast<const game::PoolDescriptor*>(descriptor);
  u64 items = pool->items;
  u32 size = pool->item_size;
  i32 count = pool->item_count;
  if (!game_pointer_ok(items) || size == 0 || count <= 0) return none;
  if (count > game::POOL_MAX_ITEMS) count = game::POOL_MAX_ITEMS;
  u64 flags_words = reinterpret_cast<u64>(pool->flags);
  if (!game_pointer_ok(flags_words)) return none;
  return PoolDescriptorView{items, size, u32(count), reinterpret_cast<const u32*>(flags_words), pool->mask};
}

Opt<i32> entity_handle(u32 kind, u64 address) {
  Opt<PoolDescriptorView> pool = game_pool_descriptor(kind);
  if (!pool || address < pool->items) return none;
  u64 offset = address - pool->items;
  if (offset % pool->item_size != 0) return none;
  u64 index = offset / pool->item_size;
  if (index >= pool->count) return none;
  u32 flags = pool->flags[index];
  if ((flags & pool->mask) != pool->mask) return none;
  return i32((flags & game::POOL_HANDLE_FLAG_BITS) | u32(index));
}

}  // namespace zelkor
