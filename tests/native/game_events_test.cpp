// Game events natively: the detection rule (which change gives which event,
// once), what a frame reads and learns, handlers by name and "*" in
// registration order with their failure line, events other mods posted as
// "game:{name}", and posting through the bus writer with its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor/game_events.h"
#include "zelkor/runtime/runtime.h"
#include "zelkor/shared.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

// An event as the tests compare it: "name(v1,v2)".
std::string text_of(Str name, const Vec<BusValue>& values) {
  // Joins the values with commas and no space, so two values read as `waved(1,2)` and no values as
  // `waved()`. The expected texts below follow the same form.
  std::string out = str(name) + "(";
  for (usize i = 0; i < values.size(); ++i) {
    if (i) out += ",";
    // Integers are the one kind spelled out. A value with another tag turns into "?", so it can't
    // be mistaken for an expected number.
    out += values[i].tag == BusValueTag::Int ? std::to_string(values[i].integer) : "?";
  }
  return out + ")";
}

// Runs the rule directly on two states, with no handlers, bus or frame in between. The texts keep
// the order in which the rule put the events out, so comparing the vectors checks the order as
// well.
std::vector<std::string> detected(const PlayerState& before, const PlayerState& now) {
  Vec<DetectedEvent> out;
  detect_game_events(before, now, out);
  std::vector<std::string> texts;
  for (const DetectedEvent& e : out) texts.push_back(text_of(e.name, e.values));
  return texts;
}

// The baseline that the cases change. Its numbers come back in the expected texts: ped 0x200002 is
// the 2097154 in `player_died` and `player_respawned`, and model 7 is the old model in
// `character_changed(7,9)`.
PlayerState standing() {
  PlayerState s;
  s.present = true;
  s.ped = 0x200002;
  s.model = 7;
  s.weapon = game::WEAPON_UNARMED;
  return s;
}

const i64 UNARMED = i64(game::WEAPON_UNARMED);
const std::string UNARMED_TEXT = std::to_string(UNARMED);

// [SECTION] Detection rule ----------------------------------------------------------------

TEST(GameEventRule, EachChangeGivesItsEventsOnce) {
  // `before` and `now` each edit their own copy of standing(), so nothing set by the first carries
  // over to the second. That is why an empty `now` means back to normal: in "respawns" the old
  // state has death_state 2 and the new one is a plain living player.
  struct Case {
    const char* what;
    void (*before)(PlayerState&);
    void (*now)(PlayerState&);
    // The complete list in order. An extra event fails the case just as a missing one does.
    std::vector<std::string> events;
  } cases[] = {
      {"nothing changed", [](PlayerState&) {}, [](PlayerState&) {}, {}},
      {"model switch", [](PlayerState&) {}, [](PlayerState& s) { s.model = 9; }, {"character_changed(7,9)"}},
      {"dies", [](PlayerState&) {}, [](PlayerState& s) { s.death_state = 1; }, {"player_died(2097154,1)"}},
      {"dying to dead is no new death", [](PlayerState& s) { s.death_state = 1; },
       [](PlayerState& s) { s.death_state = 2; }, {}},
      {"respawns", [](PlayerState& s) { s.death_state = 2; }, [](PlayerState&) {}, {"player_respawned(2097154)"}},
      {"enters an interior", [](PlayerState&) {}, [](PlayerState& s) { s.interior = 40; },
       {"interior_entered(40)"}},
      {"leaves it", [](PlayerState& s) { s.interior = 40; }, [](PlayerState&) {}, {"interior_left(40)"}},
      {"one interior to another", [](PlayerState& s) { s.interior = 40; },
       [](PlayerState& s) { s.interior = 41; }, {"interior_left(40)", "interior_entered(41)"}},
      {"gets in as driver", [](PlayerState&) {},
       [](PlayerState& s) {
         // The event carries the vehicle and then the seat: 0x40001 is 262145, and -1 is the
         // driver's seat. A change of seat in the same vehicle is told as leaving and entering, so
         // handlers need no third kind of event.
         s.vehicle = 0x40001;
         s.seat = -1;
       },
       {"vehicle_entered(262145,-1)"}},
      {"gets out", [](PlayerState& s) { s.vehicle = 0x40001, s.seat = 1; }, [](PlayerState&) {},
       {"vehicle_left(262145,1)"}},
      {"changes seat", [](PlayerState& s) { s.vehicle = 0x40001, s.seat = -1; },
       [](PlayerState& s) { s.vehicle = 0x40001, s.seat = 0; },
       {"vehicle_left(262145,-1)", "vehicle_entered(262145,0)"}},
      {"one vehicle to another", [](PlayerState& s) { s.vehicle = 0x40001, s.seat = 0; },
       [](PlayerState& s) { s.vehicle = 0x40003, s.seat = 0; },
       {"vehicle_left(262145,0)", "vehicle_entered(262147,0)"}},
      {"draws a gun", [](PlayerState&) {},
       [](PlayerState& s) {
         // weapon and armed are separate fields, so drawing a gun gives two events, the weapon
         // change first. 0x1B06D571 is 453432689 in the texts. Going from one gun to another
         // leaves armed as it was and gives `weapon_changed` alone.
         s.weapon = 0x1B06D571;
         s.armed = true;
       },
       {"weapon_changed(" + UNARMED_TEXT + ",453432689)", "armed(453432689)"}},
      {"puts it away", [](PlayerState& s) { s.weapon = 0x1B06D571, s.armed = true; }, [](PlayerState&) {},
       {"weapon_changed(453432689," + UNARMED_TEXT + ")", "unarmed(" + UNARMED_TEXT + ")"}},
      {"one gun to another", [](PlayerState& s) { s.weapon = 1, s.armed = true; },
       [](PlayerState& s) { s.weapon = 2, s.armed = true; }, {"weapon_changed(1,2)"}},
      {"everything at once, in the rule's order",
       [](PlayerState& s) { s.weapon = 1, s.armed = true, s.vehicle = 5, s.seat = -1; },
       [](PlayerState& s) { s.model = 8, s.death_state = 2, s.interior = 3, s.weapon = 2, s.armed = false; },
       {"character_changed(7,8)", "player_died(2097154,2)", "interior_entered(3)", "vehicle_left(5,-1)",
        "weapon_changed(1,2)", "unarmed(2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerState before = standing(), now = standing();
    c.before(before);
    c.now(now);
    EXPECT_EQ(detected(before, now), c.events);
    // The same reading again gives nothing: each change is told once.
    EXPECT_EQ(detected(now, now), std::vector<std::string>{});
  }
}

// [SECTION] Frames and handlers -------------------------------------------------------------

std::vector<PlayerState> g_readings;  // what the next frames read, in order
// Index of the next reading to hand out. Set it back to 0 whenever g_readings is replaced, or the
// new script starts in the middle.
usize g_read = 0;
PlayerState g_last_given;  // what the last read was handed

// Takes the place of the reader that looks at the game. Once the script is used up it repeats the
// last reading, which gives no further changes. g_readings must hold at least one entry, because
// back() on an empty vector is undefined.
PlayerState scripted_read(const PlayerState& last) {
  g_last_given = last;
  return g_read < g_readings.size() ? g_readings[g_read++] : g_readings.back();
}

// One list shared by all the recorders of a test, so the order between different handlers can be
// compared and not just what each one got.
struct Seen {
  std::vector<std::string> events;
};

// Builds a handler that writes `tag:name(values)` and, for an event with a sender, `@sender`
// behind it. It keeps the pointer to `seen`, so that object must live for as long as the handler
// can be called.
GameEventFn recorder(Seen* seen, const char* tag) {
  return [seen, tag](HookContext&, const GameEvent& e) -> Status {
    std::string sender = e.sender.empty() ? "" : "@" + str(e.sender);
    seen->events.push_back(std::string(tag) + ":" + text_of(e.name, e.values) + sender);
    // The event is noted before the failure is returned, so a failing handler still shows up in
    // the list next to its log line.
    if (e.name == "fail") return Error::failed("on purpose");
    return Status::ok();
  };
}

class GameEventFrames : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    g_readings.clear();
    g_read = 0;
    // From here on a frame gets its player from the script, so these tests need no game memory
    // behind the reader.
    events_.read = scripted_read;
    (void)take_log();
  }
  // Runs one frame per reading, all with the same context time. events_ keeps what it learned
  // between calls, so only the first reading of a test's first call is the one that is learned
  // without events.
  void frames(std::vector<PlayerState> readings) {
    g_readings = readings;
    g_read = 0;
    HookContext context{shared_, 1000};
    for (usize i = 0; i < readings.size(); ++i) events_.frame(context);
  }
  // The same recorder serves for a single name and for "*". The tag tells in seen_ which
  // registration was called.
  void add(Str name, const char* tag) { events_.add(name, alloc_object<GameEventOfFn>(recorder(&seen_, tag))); }

  Shared shared_;
  GameEvents events_;
  Seen seen_;
};

TEST_F(GameEventFrames, TheFirstReadingLearnsAndAFrameWithoutAPlayerChangesNothing) {
  add("interior_entered", "a");
  PlayerState inside = standing();
  inside.interior = 5;
  PlayerState gone;  // no player: a loading screen
  PlayerState elsewhere = standing();
  elsewhere.interior = 6;
  // Six frames: the first learns interior 5, the second sees no change, the two without a player
  // are passed over, the fifth finds interior 6 and the sixth is quiet again. Only
  // `interior_entered` has a handler, so the `interior_left(5)` that the rule gives for such a
  // move is not recorded. The sixth read is handed the fifth reading, hence the 6 checked at the
  // end.
  frames({inside, inside, gone, gone, elsewhere, elsewhere});
  // The start inside interior 5 is no event; the move to 6 across frames
  // without a player is one.
  EXPECT_EQ(seen_.events, std::vector<std::string>{"a:interior_entered(6)"});
  // Each read is handed the last reading with a player.
  EXPECT_EQ(g_last_given.interior, 6);
}

TEST_F(GameEventFrames, HandlersByNameAndEveryEventInRegistrationOrderWithTheFailureLine) {
  add("weapon_changed", "first");
  add("*", "every");
  add("weapon_changed", "second");
  add("armed", "armed");
  PlayerState drawn = standing();
  drawn.weapon = 3;
  drawn.armed = true;
  // standing() is learned, then drawn differs in weapon and armed, which makes two events in a
  // single frame.
  frames({standing(), drawn});
  // Each event goes through all its handlers before the next event starts. "*" has no special
  // place: it was added second, so it comes between the two `weapon_changed` handlers, and ahead
  // of the `armed` handler that was added last.
  EXPECT_EQ(seen_.events, (std::vector<std::string>{"first:weapon_changed(" + UNARMED_TEXT + ",3)",
                                                     "every:weapon_changed(" + UNARMED_TEXT + ",3)",
                                                     "second:weapon_changed(" + UNARMED_TEXT + ",3)",
                                                     "every:armed(3)", "armed:armed(3)"}));
  Vec<BusValue> none;
  HookContext context{shared_, 1000};
  // Delivered by hand, without a frame. No handler is registered for `fail`, so just the "*"
  // recorder gets it and there is one failure line, not several.
  events_.deliver(context, GameEvent{"fail", Str(), none});
  EXPECT_EQ(take_log(), std::vector<std::string>{"game event `fail` handler failed: failed: on purpose"});
}

TEST_F(GameEventFrames, PostedEventsOfOtherModsReachTheHandlersByTheirNameAfterTheColon) {
  add("waved", "h");
  add("*", "all");
  String payload;
  Vec<BusValue> values;
  values.push(BusValue::of_int(12));
  // A real encoded payload holding the integer 12. The good cases use it, so `waved(12)` shows
  // that the values were decoded on the way to the handler.
  encode_bus_values(values, payload);
  HookContext context{shared_, 1000};
  struct Case {
    const char* sender;
    const char* name;
    // A std::string with an explicit length, because encoded values are raw bytes that may include
    // zeros.
    std::string payload;
  } cases[] = {
      {"zelkor-other", "game:waved", std::string(payload.data(), payload.size())},
      {"zelkor-self", "game:waved", std::string(payload.data(), payload.size())},  // this mod's own post
      {"zelkor-other", "speech:waved", ""},                                        // not a game event
      {"zelkor-other", "waved", ""},
      {"zelkor-other", "game:waved", "\x09garbage"},                                // not bus values
      {"zelkor-other", "game:fail", ""},
  };
  // The last argument is the id of the receiving mod. The second case has the same id as its
  // sender and is dropped, although its name and payload are as good as those of the first.
  for (const Case& c : cases)
    events_.deliver_posted(context,
                           BusEventView{c.sender, c.name, Str(c.payload.data(), c.payload.size())},
                           "zelkor-self");
  // Of the six cases three arrive. The payload that can't be decoded does not stop its event:
  // `waved` is still delivered, with no values. Handlers must therefore check how many values they
  // got before they index them.
  EXPECT_EQ(seen_.events, (std::vector<std::string>{"h:waved(12)@zelkor-other", "all:waved(12)@zelkor-other",
                                                     "h:waved()@zelkor-other", "all:waved()@zelkor-other",
                                                     "all:fail()@zelkor-other"}));
  // A posted event that fails in a handler logs the same line as one found by a frame; the sender
  // is not part of it.
  EXPECT_EQ(take_log(), std::vector<std::string>{"game event `fail` handler failed: failed: on purpose"});
}

// [SECTION] Posting -------------------------------------------------------------------------

// A fresh load on the bus for each test.
class GamePosting : public testing::Test {
 protected:
  // Members are set up before a constructor's body runs, so this also drops lines logged while
  // world_ was being built.
  GamePosting() { (void)take_log(); }
  // Joins with no offers. The entry address is just a number that is not null, with no function
  // behind it, so nothing in these tests may call it.
  bool join(BusMember& m, const char* id) {
    return m.join(BusIdentity{id, "1", reinterpret_cast<BusEntryFn>(0x1234)}, Vec<BusOffer>(), 100000);
  }
  fake_bus::World world_{100000};
};

TEST_F(GamePosting, AGameEventTravelsAsGameColonNameWithItsValuesAndEachRefusalHasItsError) {
  BusMember poster, reader;
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  Vec<BusValue> values;
  values.push(BusValue::of_int(5));
  // One integer and one text, so the comparison after decoding covers two kinds of value and their
  // order.
  values.push(BusValue::of_text("hi"));
  EXPECT_TRUE(post_game_event(poster, "waved", values));
  BusEventBatch batch = reader.take_events();
  ASSERT_EQ(batch.events.size(), 1u);
  EXPECT_EQ(str(batch.events[0].name), "game:waved");
  Opt<Vec<BusValue>> back = decode_bus_values(batch.events[0].payload);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == values);

  // Starts at 1 because the post above already used one of the frame's BUS_POSTS_PER_FRAME. The
  // loop uses up the rest, and the next post is the first one too many.
  for (u32 i = 1; i < BUS_POSTS_PER_FRAME; ++i) ASSERT_TRUE(post_game_event(poster, "waved", values));
  Status limit = post_game_event(poster, "waved", values);
  ASSERT_FALSE(limit);
  EXPECT_EQ(str(limit.error().log_text()), "failed: this mod posted as many events as a frame allows");
  // A new frame gives the poster its allowance back. Without it the mod would still be at its
  // limit, and the refusal below could not be told apart from that one.
  poster.new_frame();
  Vec<BusValue> big;
  // 446 letters plus 3 bytes of encoding make 449, a single byte over the limit of 448.
  big.push(BusValue::of_text(std::string(446, 't').c_str()));  // 449 bytes encoded
  Status too_long = post_game_event(poster, "waved", big);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(str(too_long.error().log_text()), "invalid argument: the payload is longer than 448 bytes");
  // Never joined, so there is no bus to post to. The Shared further down takes the path a handler
  // would use and must give the same error text.
  BusMember alone;
  Status nobody = post_game_event(alone, "waved", values);
  ASSERT_FALSE(nobody);
  EXPECT_EQ(str(nobody.error().log_text()), "failed: this mod is not on the bus");
  Shared without_bus;
  EXPECT_EQ(str(without_bus.post_game_event("waved", values).error().log_text()),
            "failed: this mod is not on the bus");
}

}  // namespace

// [SECTION] In the tick ---------------------------------------------------------------------

namespace {

std::vector<std::string> g_order;  // what the periphery mod's handlers saw, in order
std::vector<u32> g_pool_two;       // pool 2 of the game, as the entity scan reads it

// The view points straight into g_pool_two, so it is good only until that vector grows or is
// assigned anew. Other pools, and an empty pool 2, count as not there.
Opt<PoolView> pool_two(u32 pool) {
  if (pool != 2 || g_pool_two.empty()) return none;
  return PoolView{g_pool_two.data(), u32(g_pool_two.size()), 1};
}

// The handlers of all kinds write into the one g_order, which makes the order between bus, game
// and entity events visible.
void declare_periphery(Registrar& r) {
  r.on_bus_event([](HookContext&, const BusEventView& e) {
    g_order.push_back("bus " + str(e.name) + " from " + str(e.sender));
    return Status::ok();
  });
  r.on_game_event("*", [](HookContext& c, const GameEvent& e) {
    g_order.push_back("game " + text_of(e.name, e.values) + (e.sender.empty() ? "" : " from " + str(e.sender)));
    // A handler passes what it saw on to the other mods.
    if (e.name == "weapon_changed") {
      Vec<BusValue> values;
      // `weapon_changed` carries the old weapon and then the new one, so index 1 is the weapon now
      // held, 9 in the test below.
      values.push(BusValue::of_int(e.values[1].integer));
      // The post's status becomes the handler's own, so a refused post counts as a failure of this
      // handler.
      return c.shared.post_game_event("saw_weapon", values);
    }
    return Status::ok();
  });
  r.on_entity_created(2, [](HookContext&, const EntityEvent& e) {
    g_order.push_back("created " + std::to_string(e.pool) + ":" + std::to_string(e.handle));
    return Status::ok();
  });
  // There is no pool 7. This registration is here to be refused, and the test looks for its line
  // in the start log.
  r.on_entity_created(7, [](HookContext&, const EntityEvent&) { return Status::ok(); });
}

const ModDefinition PERIPHERY_MOD = {{"zelkor-periphery", "1", "Zelkor Community", "events"}, 0, declare_periphery};

TEST_F(GamePosting, TheTickHandsOnBusEventsThenGameEventsThenEntitiesAndAPostReachesOnlyTheOthers) {
  const char settings[] = "log_file = false\n";
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
  // The size less 1 leaves out the text's closing zero. The whole area was zeroed just before, so
  // what follows the setting is empty.
  mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
  BusMember other;
  ASSERT_TRUE(join(other, "zelkor-other"));
  Runtime* rt = start_runtime(PERIPHERY_MOD, StartMode::FirstCall, 1);
  ASSERT_NE(rt, nullptr);
  std::vector<std::string> start = take_log();
  EXPECT_NE(std::find(start.begin(), start.end(),
                      "config: entity created handler for pool 7 refused: the pools are 0 to 4"),
            start.end());
  // These three replacements keep the tick away from the keyboard and the game: no key is down,
  // the player comes from g_readings and pool 2 from g_pool_two.
  rt->seams.input.read_keys = [](const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; };
  rt->game_events.read = scripted_read;
  rt->entity_events.view = pool_two;
  PlayerState drawn = standing();
  drawn.weapon = 9;
  // One reading per tick: the first is learned, the second changes the weapon, the third repeats
  // it and so gives nothing.
  g_readings = {standing(), drawn, drawn};
  g_read = 0;
  g_pool_two = {0, 0};
  g_order.clear();
  u64 now = 200000;
  frame_tick(*rt, now += 16, 1);  // learns the player and the pool
  EXPECT_EQ(g_order, std::vector<std::string>{});

  // Slot 1 goes from 0 to (3 << 17) | 1, which is 393217, and the scan reports it as a newly
  // created entity. The first tick had to see the slot empty for this to count as new.
  g_pool_two[1] = (3u << 17) | 1;
  Vec<BusValue> one;
  one.push(BusValue::of_int(1));
  ASSERT_TRUE(post_game_event(other, "hello", one));
  frame_tick(*rt, now += 16, 1);
  // The plain bus handler gets `game:hello` ahead of the "*" game handler. `saw_weapon` is missing
  // here because it is posted during this tick, after the bus events were handed on; it comes with
  // the next one.
  EXPECT_EQ(g_order, (std::vector<std::string>{"bus game:hello from zelkor-other", "game hello(1) from zelkor-other",
                                               "game weapon_changed(" + UNARMED_TEXT + ",9)",
                                               "created 2:" + std::to_string((3 << 17) | 1)}));
  // The other mod reads the post; this mod's own game handlers do not get
  // it back (its plain bus handler sees every event on the bus).
  BusEventBatch batch = other.take_events();
  // `hello` was posted before the tick and `saw_weapon` during it, so the mod's post is at index
  // 1.
  ASSERT_EQ(batch.events.size(), 2u);
  EXPECT_EQ(str(batch.events[1].name), "game:saw_weapon");
  EXPECT_EQ(str(batch.events[1].sender), "zelkor-periphery");
  g_order.clear();
  // Player and pool are unchanged, so the mod's own post is all that is left. It reaches the bus
  // handler, and no `game saw_weapon` line follows.
  frame_tick(*rt, now += 16, 1);
  EXPECT_EQ(g_order, std::vector<std::string>{"bus game:saw_weapon from zelkor-periphery"});
  shutdown_runtime(*rt, now);
  free_object(rt);
  // The embedded config is global. Zeroing it again keeps `log_file = false` from reaching a later
  // test.
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
}

}  // namespace
