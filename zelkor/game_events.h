// Game events: what the framework sees change about the player from one
// frame to the next, handed to the mod's handlers by name, and the game
// events mods pass to each other over the bus as "game:{name}". Detection
// and delivery run on the home thread in the tick's event step, after the
// events read from the bus; the player is read only while some handler is
// registered.
#pragma once

#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/engine/player_state.h"
#include "zelkor/mod.h"

namespace zelkor {

// The events the framework detects and their values (all Int bus values).
constexpr char GAME_EVENT_CHARACTER_CHANGED[] = "character_changed";  // old model, new model
constexpr char GAME_EVENT_PLAYER_DIED[] = "player_died";              // ped, death state (1 dying, 2 dead)
constexpr char GAME_EVENT_PLAYER_RESPAWNED[] = "player_respawned";    // ped
constexpr char GAME_EVENT_INTERIOR_LEFT[] = "interior_left";          // interior
constexpr char GAME_EVENT_INTERIOR_ENTERED[] = "interior_entered";    // interior
constexpr char GAME_EVENT_VEHICLE_LEFT[] = "vehicle_left";            // vehicle, seat (-1 the driver's)
constexpr char GAME_EVENT_VEHICLE_ENTERED[] = "vehicle_entered";      // vehicle, seat
constexpr char GAME_EVENT_WEAPON_CHANGED[] = "weapon_changed";        // old weapon hash, new weapon hash
constexpr char GAME_EVENT_ARMED[] = "armed";                          // weapon hash
constexpr char GAME_EVENT_UNARMED[] = "unarmed";                      // weapon hash (the one held now)
constexpr char GAME_EVENT_ANY[] = "*";                                // a handler of every game event

struct DetectedEvent {
  Str name;
  Vec<BusValue> values;
};

// The events between two readings of a present player, in this order:
// character, death, interior, vehicle, weapon, armed. A change gives its
// event once; a move from one interior or seat to another gives the left
// event, then the entered one.
void detect_game_events(const PlayerState& before, const PlayerState& now, Vec<DetectedEvent>& out);

// A game event to the other mods: posted on the bus as "game:{name}" with the
// values as its payload (the one event writer, BusMember::post_event). The
// error says why it was not: InvalidArgument for a name or payload that does
// not fit, Failed otherwise (alone, this frame's limit, a held bus lock).
Status post_game_event(BusMember& bus, Str name, const Vec<BusValue>& values);

class GameEvents {
 public:
  GameEvents() = default;
  ~GameEvents();
  GameEvents(const GameEvents&) = delete;
  GameEvents& operator=(const GameEvents&) = delete;

  void add(Str name, GameEventHandler* handler) { handlers_.push(Entry{String(name), handler}); }
  bool empty() const { return handlers_.empty(); }

  // One frame: reads the player and hands every change to the handlers. The
  // first reading with a player only learns the state; a frame without a
  // player changes nothing (the next one compares with the last player seen).
  void frame(HookContext& context);
  // Every handler of the event's name, and of "*", in registration order; a
  // failure is logged as "game event `{name}` handler failed: {error}".
  void deliver(HookContext& context, const GameEvent& event);
  // An event another mod posted: "game:{name}" from a sender other than
  // `own_id`, its payload decoded (no values when it is not bus values).
  // Other events are not game events and are left alone.
  void deliver_posted(HookContext& context, const BusEventView& event, Str own_id);

  // How the player is read (the game by default; tests put their own).
  PlayerState (*read)(const PlayerState& last) = read_player_state_from_game;

 private:
  struct Entry {
    String name;
    GameEventHandler* handler;  // owned
  };
  Vec<Entry> handlers_;
  PlayerState last_;
  bool known_ = false;
  Vec<DetectedEvent> found_;  // kept to reuse its storage
};

}  // namespace zelkor
