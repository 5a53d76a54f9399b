/*
 * Changes the player's character through a table of game functions (`seams`), in two ways.
 * Invincibility and the weapon-slot limit are kept settings: a setter applies and records them,
 * and `upkeep` sets them again on a living character and carries them over to a new one. Teleports
 * and outfits may take several frames, so a call stores a pending record, tries to finish it at
 * once and leaves the rest to `upkeep`. Seating and drawing a weapon are done within the call.
 * `undo_all` takes back the kept settings and an unfinished teleport.
 */
#include "zelkor/player_utilities.h"

#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"

namespace zelkor {

// The initialisers are matched by position, so their order must follow the fields of
// PlayerGameSeams.
PlayerGameSeams default_player_game_seams() {
  return PlayerGameSeams{game_player_utility_available,
                         game_player_ped_with_handle,
                         game_ped_position,
                         game_ped_dead,
                         game_set_invincible,
                         game_set_weapon_slots,
                         game_place_ped,
                         game_ground_below,
                         game_nearest_vehicle,
                         game_free_seat,
                         game_seat_ped,
                         game_name_hash,
                         game_draw_weapon,
                         game_request_outfit,
                         game_outfit_loaded};
}

// Two decimals per coordinate, for log lines: 1, 2.5, -3 gives "(1.00, 2.50, -3.00)".
String position_text(WorldPosition at) {
  String out("(");
  append_fixed(out, at.x, 2);
  out.append(", ");
  append_fixed(out, at.y, 2);
  out.append(", ");
  append_fixed(out, at.z, 2);
  out.append(")");
  return out;
}

Status PlayerUtilities::available(PlayerUtility utility) const {
  if (!seams.available(utility)) return Error::unsupported(player_utility_name(utility));
  return Status::ok();
}

// Turns a missing character into a NotInGame error, for changes that need one now. The kept
// settings ask the seam directly instead, because they can be recorded without a character.
Result<PlayerPed> PlayerUtilities::ped() const {
  Opt<PlayerPed> ped = seams.player_ped();
  if (!ped) return Error(ErrorKind::NotInGame);
  return *ped;
}

// [SECTION] Kept settings ---------------------------------------------------------

Status PlayerUtilities::set_invincible(bool on) {
  if (Status ok = available(PlayerUtility::Invincibility); !ok) return ok;
  // Repeating the current state succeeds without a game call or a log line.
  if (on == invincible_) return Status::ok();
  Opt<PlayerPed> ped = seams.player_ped();
  if (ped) {
    // A failed game call returns before `invincible_` changes, so the record stays as it was.
    // Without a character the setting is just recorded, and `upkeep` applies it to the next one.
    Result<bool> set = seams.set_invincible(*ped, on);
    if (!set) return set.error();
  }
  invincible_ = on;
  // Noting the character here keeps the next `upkeep` from taking it for a new one. An earlier
  // character already noted is left in place, so that `upkeep` still sees the change.
  if (on && ped && !applied_to_) applied_to_ = *ped;
  log_line(on ? "player: invincibility on" : "player: invincibility off");
  return Status::ok();
}

Status PlayerUtilities::set_weapon_slot_limit(Opt<u32> slots) {
  if (Status ok = available(PlayerUtility::WeaponSlots); !ok) return ok;
  // None means off; a limit of 0 is refused rather than read as off.
  if (slots && *slots == 0) return Error::invalid_argument("a weapon-slot limit of 0");
  if (!slots && !slots_) return Status::ok();
  Opt<PlayerPed> ped = seams.player_ped();
  if (ped) {
    // Off: the character gets back the limit it had before this mod's.
    u32 wanted = slots ? *slots : (replaced_slots_ ? *replaced_slots_ : 0);
    Result<u32> replaced = seams.set_weapon_slots(*ped, wanted);
    if (!replaced) return replaced.error();
    // Recorded just on the step from off to on. With a game limit of 4, setting 8 records 4; going
    // on to 12 gets 8 back, which is this mod's own and is not recorded; turning the limit off
    // then restores 4.
    if (slots && !slots_) replaced_slots_ = *replaced;
    if (!applied_to_) applied_to_ = *ped;
  }
  slots_ = slots;
  if (!slots) replaced_slots_.reset();
  log_line(slots ? cat("player: weapon-slot limit ", u64_text(*slots)) : String("player: weapon-slot limit off"));
  return Status::ok();
}

// Every frame: the game has no read of either setting, and setting one
// answers what it was, so setting is the check. Another mod (or the game)
// that changed it is mended within the frame.
void PlayerUtilities::apply_kept(const PlayerPed& ped, bool new_ped) {
  if (invincible_) {
    Result<bool> set = seams.set_invincible(ped, true);
    if (!set) log_line(cat("player: invincibility not applied: ", set.error().log_text()));
  }
  if (slots_) {
    // With our limit at 8, an answer of 8 means nothing changed. An answer of 6 means someone set
    // 6 in between: 8 is back in force, and turning the limit off will now give 6.
    Result<u32> replaced = seams.set_weapon_slots(ped, *slots_);
    if (!replaced) log_line(cat("player: weapon-slot limit not applied: ", replaced.error().log_text()));
    // A limit not ours was set since the last frame (the game's, or what
    // another mod gave back when it let go): the undo gives back that one.
    else if (new_ped || *replaced != *slots_) replaced_slots_ = *replaced;
  }
}

// [SECTION] One-off changes ----------------------------------------------------------

Status PlayerUtilities::teleport(WorldPosition to, u64 now_ms) {
  if (Status ok = available(PlayerUtility::Teleport); !ok) return ok;
  Result<PlayerPed> p = ped();
  if (!p) return p.error();
  Opt<WorldPosition> from = seams.position(*p);
  if (!from) return Error(ErrorKind::NotInGame);
  // A pending teleport's start stays where the player came from.
  WorldPosition start = teleport_ ? teleport_->from : *from;
  // `teleport_` is replaced after this succeeds, so a refused move leaves an earlier pending
  // teleport as it was.
  if (Status placed = seams.place(*p, to); !placed) return placed;
  teleport_ = PendingTeleport{to, start, now_ms};
  finish_teleport(*p, now_ms);
  return Status::ok();
}

// Needs `teleport_` to be set. Without ground it returns with the teleport still pending, and
// `upkeep` tries again next time; a failed ground query counts as no ground yet.
void PlayerUtilities::finish_teleport(const PlayerPed& ped, u64 now_ms) {
  const PendingTeleport& t = *teleport_;
  // The probe starts above the target, so ground somewhat higher than the requested z is found
  // too.
  Result<Opt<f32>> ground = seams.ground_below(t.to.x, t.to.y, t.to.z + TELEPORT_PROBE_ABOVE);
  if (ground && ground->has()) {
    WorldPosition at{t.to.x, t.to.y, **ground};
    Status placed = seams.place(ped, at);
    if (placed) log_line(cat("player: teleported to ", position_text(at)));
    else log_line(cat("player: teleport to ", position_text(at), " failed: ", placed.error().log_text()));
    // Cleared even when the final placement failed, so that is not tried again.
    teleport_.reset();
    return;
  }
  if (now_ms - t.since_ms < TELEPORT_GIVE_UP_MS) return;
  (void)seams.place(ped, t.from);
  log_line(cat("player: teleport to ", position_text(t.to), " given up: no ground below within ",
               u64_text(TELEPORT_GIVE_UP_MS), " ms; back at ", position_text(t.from)));
  // `t` refers into `teleport_`, so the reset has to follow its last use in the log line.
  teleport_.reset();
}

Status PlayerUtilities::seat_in_vehicle(i32 vehicle) {
  if (Status ok = available(PlayerUtility::Seating); !ok) return ok;
  Result<PlayerPed> p = ped();
  if (!p) return p.error();
  Result<i32> seat = seams.free_seat(vehicle);
  if (!seat) return seat.error();
  if (Status seated = seams.seat(*p, vehicle, *seat); !seated) return seated;
  log_line(cat("player: seated in vehicle ", i64_text(vehicle), ", seat ", i64_text(*seat)));
  return Status::ok();
}

Status PlayerUtilities::seat_in_nearest_vehicle() {
  if (Status ok = available(PlayerUtility::Seating); !ok) return ok;
  Result<PlayerPed> p = ped();
  if (!p) return p.error();
  Opt<WorldPosition> at = seams.position(*p);
  if (!at) return Error(ErrorKind::NotInGame);
  Result<i32> vehicle = seams.nearest_vehicle(*at, SEAT_RADIUS);
  if (!vehicle) return vehicle.error();
  // Picks the vehicle only; the free seat is chosen there.
  return seat_in_vehicle(*vehicle);
}

Status PlayerUtilities::draw_weapon(Str name) {
  if (Status ok = available(PlayerUtility::Weapon); !ok) return ok;
  if (name.empty()) return Error::invalid_argument("an empty weapon name");
  Result<PlayerPed> p = ped();
  if (!p) return p.error();
  Result<u32> hash = seams.name_hash(name);
  if (!hash) return hash.error();
  if (Status drawn = seams.draw_weapon(*p, *hash); !drawn) return drawn;
  log_line(cat("player: drew `", name, "`"));
  return Status::ok();
}

Status PlayerUtilities::request_outfit(Str name, u64 now_ms) {
  if (Status ok = available(PlayerUtility::Outfit); !ok) return ok;
  if (name.empty()) return Error::invalid_argument("an empty outfit name");
  Result<PlayerPed> p = ped();
  if (!p) return p.error();
  Result<u32> hash = seams.name_hash(name);
  if (!hash) return hash.error();
  Result<i32> request = seams.request_outfit(*p, *hash);
  if (!request) return request.error();
  // Replaces an outfit still pending, which is then no longer waited for.
  outfit_ = PendingOutfit{String(name), *request, now_ms};
  finish_outfit(now_ms);
  return Status::ok();
}

void PlayerUtilities::finish_outfit(u64 now_ms) {
  const PendingOutfit& o = *outfit_;
  // Loading is checked before the time, so an outfit that is ready right at the limit still counts
  // as on.
  if (seams.outfit_loaded(o.request)) {
    log_line(cat("player: outfit `", o.name, "` on"));
    outfit_.reset();
  } else if (now_ms - o.since_ms >= OUTFIT_GIVE_UP_MS) {
    log_line(cat("player: outfit `", o.name, "` did not load within ", u64_text(OUTFIT_GIVE_UP_MS),
                 " ms; given up"));
    outfit_.reset();
  }
}

// [SECTION] Upkeep and undo ---------------------------------------------------------

void PlayerUtilities::upkeep(u64 now_ms) {
  if (!keeps_anything() && !teleport_ && !outfit_) return;
  Opt<PlayerPed> ped = seams.player_ped();
  // Comes before the check for a character because it needs none; an outfit can finish or time out
  // during a loading screen.
  if (outfit_) finish_outfit(now_ms);
  if (!ped) {
    // The character is gone (a loading screen): kept settings go onto the
    // next one; a teleport without a player is given up at its time.
    applied_to_.reset();
    if (teleport_ && now_ms - teleport_->since_ms >= TELEPORT_GIVE_UP_MS) {
      log_line(cat("player: teleport to ", position_text(teleport_->to), " given up: the player is gone"));
      teleport_.reset();
    }
    return;
  }
  if (teleport_) finish_teleport(*ped, now_ms);
  if (!keeps_anything()) return;
  bool dead = seams.dead(*ped);
  // True for the one pass where the character goes from dead to alive, so the respawn is logged
  // once.
  bool respawned = was_dead_ && !dead;
  was_dead_ = dead;
  // A dead character is left alone: the game gives the respawned one its
  // defaults, and that one gets the kept settings.
  if (dead) return;
  bool new_ped = !applied_to_ || *applied_to_ != *ped;
  if (new_ped && applied_to_.has()) log_line("player: kept settings applied to the new character");
  else if (respawned) log_line("player: kept settings applied again after the respawn");
  apply_kept(*ped, new_ped);
  applied_to_ = *ped;
}

void PlayerUtilities::undo_all() {
  // Going through the setters gives the game back its own values. The records are cleared below
  // even if a setter failed, so a later `upkeep` does not apply them again.
  if (invincible_) (void)set_invincible(false);
  if (slots_) (void)set_weapon_slot_limit(none);
  invincible_ = false;
  slots_.reset();
  if (teleport_) {
    // Not finished: the player goes back where the teleport started.
    if (Opt<PlayerPed> ped = seams.player_ped()) (void)seams.place(*ped, teleport_->from);
    log_line(cat("player: teleport to ", position_text(teleport_->to), " given up: unloading"));
    teleport_.reset();
  }
  outfit_.reset();
}

}  // namespace zelkor
