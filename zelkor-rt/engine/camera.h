// What the speech lines read of the game each frame: the rendered camera,
// the game timer, where a ped stands and whether a straight line between two
// points is clear. Natives through the profile's table; the ped's position
// from its pool item (the player's layout, engine/player.h).
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/types.h"

namespace zelkor {

struct Vec3 {
  f32 x = 0, y = 0, z = 0;
};

// The camera the game rendered last: position, rotation in degrees (pitch,
// roll, yaw) and vertical field of view in degrees.
struct CameraPose {
  Vec3 position;
  Vec3 rotation;
  f32 fov = 50;
};

// None without a game image.
Opt<CameraPose> game_camera();
// GET_GAME_TIMER: the game's own clock in ms (it stops while the game is
// paused); 0 without a game image.
u64 game_timer_ms();
// The world position of the ped with this script handle (entity pool 0), or
// none when the handle names no live ped.
Opt<Vec3> ped_position(i32 handle);
// The local player's ped's handle, or none without a player.
Opt<i32> player_ped_handle();
// Whether the line from `from` to `to` hits nothing but `ignore` (a ped's
// handle, 0 for none). A probe without a result counts as clear.
bool line_of_sight_clear(Vec3 from, Vec3 to, i32 ignore);

}  // namespace zelkor
