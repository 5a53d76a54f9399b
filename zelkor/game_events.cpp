/*
 * Finds what changed about the player between two frames and passes it, like the events other mods
 * post, to the handlers registered by name. frame() keeps the last reading and gives
 * detect_game_events() the old and new states; deliver_posted() unpacks a bus event instead. Both
 * end in deliver(), which times each matching handler and goes on after a failure. Posting takes
 * the opposite way, from values to an encoded payload on the bus.
 */
#include "zelkor/game_events.h"

#include "zelkor-rt/log.h"
#include "zelkor/shared.h"

namespace zelkor {

namespace {

constexpr Str POSTED_PREFIX = "game:";

void found(Vec<DetectedEvent>& out, Str name, i64 first) {
  DetectedEvent event{name, Vec<BusValue>()};
  event.values.push(BusValue::of_int(first));
  out.push(static_cast<DetectedEvent&&>(event));
}

// Builds on the one-value form: the event just pushed is the last in the list, so the second value
// is appended there.
void found(Vec<DetectedEvent>& out, Str name, i64 first, i64 second) {
  found(out, name, first);
  out[out.size() - 1].values.push(BusValue::of_int(second));
}

bool alive(const PlayerState& s) { return s.death_state == 0; }

}  // namespace

void detect_game_events(const PlayerState& before, const PlayerState& now, Vec<DetectedEvent>& out) {
  if (before.model != now.model)
    found(out, GAME_EVENT_CHARACTER_CHANGED, i64(before.model), i64(now.model));
  if (alive(before) && !alive(now)) found(out, GAME_EVENT_PLAYER_DIED, now.ped, now.death_state);
  if (!alive(before) && alive(now)) found(out, GAME_EVENT_PLAYER_RESPAWNED, now.ped);
  // Interior 0 stands for being outside any: going from 0 to 7 gives only the entered event, 7 to
  // 9 gives left 7 and then entered 9.
  if (before.interior != now.interior) {
    if (before.interior != 0) found(out, GAME_EVENT_INTERIOR_LEFT, before.interior);
    if (now.interior != 0) found(out, GAME_EVENT_INTERIOR_ENTERED, now.interior);
  }
  // A seat counts only while the player is in a vehicle now. Moving from seat -1 to seat 0 of
  // vehicle 5 gives left (5, -1), then entered (5, 0); getting out gives only the left event.
  bool moved = before.vehicle != now.vehicle || (now.vehicle != 0 && before.seat != now.seat);
  if (moved) {
    if (before.vehicle != 0) found(out, GAME_EVENT_VEHICLE_LEFT, before.vehicle, before.seat);
    if (now.vehicle != 0) found(out, GAME_EVENT_VEHICLE_ENTERED, now.vehicle, now.seat);
  }
  if (before.weapon != now.weapon) found(out, GAME_EVENT_WEAPON_CHANGED, i64(before.weapon), i64(now.weapon));
  if (!before.armed && now.armed) found(out, GAME_EVENT_ARMED, i64(now.weapon));
  if (before.armed && !now.armed) found(out, GAME_EVENT_UNARMED, i64(now.weapon));
}

Status post_game_event(BusMember& bus, Str name, const Vec<BusValue>& values) {
  String payload;
  encode_bus_values(values, payload);
  BusPostResult result = bus.post_event(BUS_EVENT_GAME, name, payload);
  switch (result) {
    case BusPostResult::Posted: return Status::ok();
    case BusPostResult::BadName:
    case BusPostResult::TooLong: return Error::invalid_argument(bus_post_result_text(result));
    default: return Error::failed(bus_post_result_text(result));
  }
}

Status Shared::post_game_event(Str name, const Vec<BusValue>& values) {
  if (!bus) return Error::failed(bus_post_result_text(BusPostResult::Alone));
  // The qualified name is needed: inside this method the plain name finds the member, not the free
  // function.
  return zelkor::post_game_event(*bus, name, values);
}

GameEvents::~GameEvents() {
  for (Entry& entry : handlers_) free_object(entry.handler);
}

void GameEvents::frame(HookContext& context) {
  PlayerState now = read(last_);
  if (!now.present) return;
  bool compare = known_;
  PlayerState before = last_;
  // The new state is stored before any handler runs, so a change is handed out once even when a
  // handler fails, and the next frame compares with this reading.
  last_ = now;
  known_ = true;
  if (!compare) return;
  found_.clear();
  detect_game_events(before, now, found_);
  for (const DetectedEvent& event : found_) deliver(context, GameEvent{event.name, Str(), event.values});
}

void GameEvents::deliver(HookContext& context, const GameEvent& event) {
  Profiler& profile = context.shared.profile;
  for (const Entry& entry : handlers_) {
    if (entry.name != event.name && entry.name != Str(GAME_EVENT_ANY)) continue;
    ProfileMark mark = profile.start();
    Status status = entry.handler->on_game_event(context, event);
    profile.stop(mark, "event:", event.name);
    if (!status)
      log_line(cat("game event `", event.name, "` handler failed: ", status.error().log_text()));
  }
}

void GameEvents::deliver_posted(HookContext& context, const BusEventView& event, Str own_id) {
  // The sender check keeps a mod from getting its own posts back. The prefix is cut off before
  // matching, so "game:race" reaches handlers registered for "race".
  if (!event.name.starts_with(POSTED_PREFIX) || event.sender == own_id) return;
  Str name = event.name.slice(POSTED_PREFIX.size());
  Opt<Vec<BusValue>> values = decode_bus_values(event.payload);
  Vec<BusValue> none_decoded;
  deliver(context, GameEvent{name, event.sender, values ? *values : none_decoded});
}

}  // namespace zelkor
