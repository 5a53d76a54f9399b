/*
 * Reads the rendered camera, the clock, ped positions and line of sight from the game, keeping no
 * state between calls. Camera, timer and probe go through native calls, made only once game_there
 * accepts the game base. ped_position instead resolves a script handle through pool memory,
 * checking slot and generation before it touches the item.
 */
#include "zelkor-rt/engine/camera.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/player_functions.h"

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
  if (handle <= 0) return none;
  Opt<PoolDescriptorView> pool = game_pool_descriptor(0);
  // The low 17 bits select the pool slot: handle 0x20005 gives index 5.
  u32 index = u32(handle) & POOL_INDEX_BITS;
  // The bound is tested before flags + index is formed, and the readability test covers the 4
  // bytes loaded from there below.
  if (!pool || index >= pool->count || pool->item_size < game::PED_MIN_SIZE ||
      !game_memory_readable(reinterpret_cast<u64>(pool->flags + index), 4))
    return none;
  // The handle's generation bits must still be the item's: a ped that died
  // and whose item was reused is another ped.
  u32 flags = pool->flags[index];
  if ((flags & pool->mask) != pool->mask ||
      (flags & game::POOL_HANDLE_FLAG_BITS) != (u32(handle) & game::POOL_HANDLE_FLAG_BITS))
    return none;
  // Widening index first keeps the byte offset from wrapping at 32 bits.
  Opt<WorldPosition> at = game_ped_position(PlayerPed{pool->items + u64(index) * pool->item_size, handle});
  if (!at) return none;
  return Vec3{at->x, at->y, at->z};
}

Opt<i32> player_ped_handle() {
  Opt<PlayerPed> ped = game_player_ped_with_handle();
  if (!ped) return none;
  return ped->handle;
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
  // The native writes its results through these addresses, so the four locals must outlive the
  // call.
  result.push_u64(reinterpret_cast<u64>(&hit)).push_u64(reinterpret_cast<u64>(end));
  result.push_u64(reinterpret_cast<u64>(normal)).push_u64(reinterpret_cast<u64>(&entity));
  i32 status = call(game::GET_SHAPE_TEST_RESULT, result, 1).as_int();
  // Only a finished probe with a hit blocks the line: status 2 with hit 1 gives false, status 1
  // gives true whatever hit holds.
  return status != SHAPE_TEST_READY || hit == 0;
}

}  // namespace zelkor
