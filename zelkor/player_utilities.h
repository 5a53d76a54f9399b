// The player utilities a mod turns on for the local player: invincibility and
// a weapon-slot limit kept applied (set again every frame, so a new
// character, a respawn, or another mod letting go of its own is mended
// within the frame), a teleport that waits for the
// ground below, seating in a vehicle's free seat, drawing a weapon and an
// outfit request. The tick's player upkeep (its first step on the home
// thread) keeps them applied and finishes what is pending; turning one off,
// and the unload, undo only this mod's own changes through the same game
// functions. A finished teleport, seating or drawn weapon stays as it is.
//
// The game functions are our profile's (zelkor-rt/engine/player_functions.h);
// a game build where one differs answers Unsupported for its utility.
#pragma once

#include "zelkor-rt/engine/player_functions.h"

namespace zelkor {

constexpr u64 TELEPORT_GIVE_UP_MS = 5000;  // a teleport without ground below is given up then
constexpr f32 TELEPORT_PROBE_ABOVE = 100;  // the ground is looked for from this far above the target
constexpr u64 OUTFIT_GIVE_UP_MS = 10000;   // an outfit that has not loaded by then is given up
constexpr f32 SEAT_RADIUS = 10;            // `seat` looks for a vehicle this near (m)

// What the utilities ask of the game; the defaults are the game's
// (engine/player_functions.h), tests put fakes in place.
struct PlayerGameSeams {
  bool (*available)(PlayerUtility utility);
  Opt<PlayerPed> (*player_ped)();
  Opt<WorldPosition> (*position)(const PlayerPed& ped);
  bool (*dead)(const PlayerPed& ped);
  Result<bool> (*set_invincible)(const PlayerPed& ped, bool on);
  Result<u32> (*set_weapon_slots)(const PlayerPed& ped, u32 slots);
  Status (*place)(const PlayerPed& ped, WorldPosition at);
  Result<Opt<f32>> (*ground_below)(f32 x, f32 y, f32 from_z);
  Result<i32> (*nearest_vehicle)(WorldPosition near, f32 radius);
  Result<i32> (*free_seat)(i32 vehicle);
  Status (*seat)(const PlayerPed& ped, i32 vehicle, i32 seat);
  Result<u32> (*name_hash)(Str name);
  Status (*draw_weapon)(const PlayerPed& ped, u32 weapon_hash);
  Result<i32> (*request_outfit)(const PlayerPed& ped, u32 outfit_hash);
  bool (*outfit_loaded)(i32 request);
};
PlayerGameSeams default_player_game_seams();

class PlayerUtilities {
 public:
  // Kept applied while on. Without a player yet, the wish is kept and applied
  // once there is one; a build without the function answers Unsupported.
  Status set_invincible(bool on);
  // At most `slots` weapons (1 or more); none turns the limit off and gives
  // the character back the limit the game had.
  Status set_weapon_slot_limit(Opt<u32> slots);
  // The player stands at (x, y, z) at once, and on the ground below it once
  // the game has loaded it (the upkeep looks every frame). Without ground
  // after TELEPORT_GIVE_UP_MS the player goes back where they were and the
  // log says so. A new teleport replaces a pending one.
  Status teleport(WorldPosition to, u64 now_ms);
  // The first free seat of the vehicle (by handle), the driver's first; the
  // second form takes the nearest vehicle within SEAT_RADIUS.
  Status seat_in_vehicle(i32 vehicle);
  Status seat_in_nearest_vehicle();
  // The weapon of that name (the game's weapon name) into the player's hands.
  Status draw_weapon(Str name);
  // The outfit of that name is asked for; the upkeep says when it is on.
  Status request_outfit(Str name, u64 now_ms);

  // The tick's player upkeep.
  void upkeep(u64 now_ms);
  // The unload: whatever this mod keeps applied is undone.
  void undo_all();

  bool invincible() const { return invincible_; }
  Opt<u32> weapon_slot_limit() const { return slots_; }
  bool teleport_pending() const { return teleport_.has(); }
  bool outfit_pending() const { return outfit_.has(); }

  PlayerGameSeams seams = default_player_game_seams();

 private:
  struct PendingTeleport {
    WorldPosition to;
    WorldPosition from;
    u64 since_ms;
  };
  struct PendingOutfit {
    String name;
    i32 request;
    u64 since_ms;
  };

  Status available(PlayerUtility utility) const;
  Result<PlayerPed> ped() const;
  bool keeps_anything() const { return invincible_ || slots_.has(); }
  // The kept settings onto `ped`, every frame; `new_ped` when it is not the
  // one they were applied to last (its own limit is remembered for the undo).
  void apply_kept(const PlayerPed& ped, bool new_ped);
  void finish_teleport(const PlayerPed& ped, u64 now_ms);
  void finish_outfit(u64 now_ms);

  bool invincible_ = false;
  Opt<u32> slots_;
  Opt<u32> replaced_slots_;  // the limit the game had on the ped the limit went onto
  Opt<PlayerPed> applied_to_;  // the ped the kept settings went onto last
  bool was_dead_ = false;
  Opt<PendingTeleport> teleport_;
  Opt<PendingOutfit> outfit_;
};

// "(1.00, 2.50, -3.00)".
String position_text(WorldPosition at);

}  // namespace zelkor
