#include "zelkor-rt/engine/camera.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {

namespace {

constexpr i32 ROTATION_ORDER = 2;     // the order the game's own scripts pass
constexpr i32 LOS_FLAGS = 1 | 16;     // the world and its objects, not peds or vehicles
constexpr i32 LOS_OPTIONS = 7;        // ignore glass, see-through and no-collision surfaces
constexpr i32 SHAPE_TEST_READY = 2;   // GET_SHAPE_TEST_RESULT's "result is there"
constexpr u32 POOL_INDEX_BITS = 0x1FFFF;

Vec3 vector_of(const NativeResults& r) { return {r.as_f32(0), r.as_f32(1), r.as_f32(2)}; }

bool game_there() { return game_pointer_ok(game_base()); }

}  // namespace

Opt<CameraPose> game_camera() {
  if (!game_there()) return none;
  CameraPose pose;
  pose.position = vector_of(call_no_args(game::GET_FINAL_RENDERED_CAM_COORD, 1));
  Command rot;
  rot.push_int(ROTATION_ORDER);
  pose.rotation = vector_of(call(game::GET_FINAL_RENDERED_CAM_ROT, rot, 1));
  pose.fov = call_no_args(game::GET_FINAL_RENDERED_CAM_FOV, 1).as_f32();
  return pose;
}

u64 game_timer_ms() {
  if (!game_there()) return 0;
  return call_no_args(game::GET_GAME_TIMER, 1).as_u32();
}

Opt<Vec3> ped_position(i32 handle) {
  if (handle <= 0 || !game_there()) return none;
  u64 cell = game_place_address(game::ENTITY_POOLS[0]);
  if (cell == 0) return none;
  u64 descriptor = load_game<u64>(cell);
  if (!game_pointer_ok(descriptor)) return none;
  const auto* pool = reinterpret_cast<const game::PoolDescriptor*>(descriptor);
  u64 items = pool->items;
  u64 flags_words = reinterpret_cast<u64>(pool->flags);
  i32 count = pool->item_count < game::POOL_MAX_ITEMS ? pool->item_count : game::POOL_MAX_ITEMS;
  u32 index = u32(handle) & POOL_INDEX_BITS;
  if (!game_pointer_ok(items) || !game_pointer_ok(flags_words) || pool->item_size < game::PED_MIN_SIZE ||
      i64(index) >= i64(count))
    return none;
  // The handle's generation bits must still be the item's: a ped that died
  // and whose item was reused is another ped.
  u32 flags = reinterpret_cast<const u32*>(flags_words)[index];
  if ((flags & pool->mask) != pool->mask ||
      (flags & game::POOL_HANDLE_FLAG_BITS) != (u32(handle) & game::POOL_HANDLE_FLAG_BITS))
    return none;
  u64 ped = items + u64(index) * pool->item_size;
  if (!game_memory_readable(ped, game::PED_MIN_SIZE)) return none;
  return Vec3{load_game<f32>(ped + game::PED_POSITION), load_game<f32>(ped + game::PED_POSITION + 4),
              load_game<f32>(ped + game::PED_POSITION + 8)};
}

Opt<i32> player_ped_handle() {
  u64 cell = game_place_address(game::PLAYER_POINTER);
  if (cell == 0) return none;
  u64 player = follow_game_pointer(cell);
  if (player == 0) return none;
  u64 ped = follow_game_pointer(player + game::PLAYER_PED);
  if (ped == 0) return none;
  return entity_handle(0, ped);
}

bool line_of_sight_clear(Vec3 from, Vec3 to, i32 ignore) {
  if (!game_there()) return true;
  Command probe;
  probe.push_f32(from.x).push_f32(from.y).push_f32(from.z);
  probe.push_f32(to.x).push_f32(to.y).push_f32(to.z);
  probe.push_int(LOS_FLAGS).push_handle(ignore).push_int(LOS_OPTIONS);
  i32 handle = call(game::START_SHAPE_TEST_LOS_PROBE_SYNC, probe, 1).as_int();
  i32 hit = 0;
  alignas(16) f32 end[4] = {};
  alignas(16) f32 normal[4] = {};
  i32 entity = 0;
  Command result;
  result.push_handle(handle);
  result.push_u64(reinterpret_cast<u64>(&hit)).push_u64(reinterpret_cast<u64>(end));
  result.push_u64(reinterpret_cast<u64>(normal)).push_u64(reinterpret_cast<u64>(&entity));
  i32 status = call(game::GET_SHAPE_TEST_RESULT, result, 1).as_int();
  return status != SHAPE_TEST_READY || hit == 0;
}

}  // namespace zelkor
