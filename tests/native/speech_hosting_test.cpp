// Speech lines between mods on a bus in ordinary memory: the host is the
// first alive mod with the highest "speech_host" number of at least 2; a
// line said by another mod reaches it as a "speech:line" event and is drawn
// by its movie; when the host unloads, the next one takes over and the
// others send their lines still showing again. The game is faked: a camera,
// the game timer, ped positions and the line of sight; the movie store
// records every call.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor/speech/speech.h"

using namespace zelkor;
using runtime_test::take_log;
using zk_test::FakeMovieStore;
using Lines = std::vector<std::string>;

namespace {

// [SECTION] The fake game
u64 g_timer = 50000;
bool g_sight_clear = true;
std::map<i32, Vec3> g_peds;
constexpr i32 PLAYER_PED = 0x100002;

Opt<CameraPose> camera() {
  CameraPose c;  // at the origin, level, looking along +y, 90 degrees up and down
  c.fov = 90;
  return c;
}
u64 timer() { return g_timer; }
Opt<Vec3> ped_at(i32 handle) {
  auto it = g_peds.find(handle);
  if (it == g_peds.end()) return none;
  return it->second;
}
Opt<i32> player() { return PLAYER_PED; }
bool sight(Vec3, Vec3, i32) { return g_sight_clear; }

u32 g_slot = 0;
u32 slot() { return g_slot; }
const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};

BusEntryFn entry_at(u64 address) { return reinterpret_cast<BusEntryFn>(address); }

// One mod of the family: its bus slot, its speech and the movie store its
// movie goes to.
struct Mod {
  std::string id;
  BusMember bus;
  Speech speech;
  FakeMovieStore store;
  Vec<SpeechRequest> said;
  SpeechSettings settings;

  explicit Mod(std::string name) : id(std::move(name)) {
    speech.game_seams() = SpeechGameSeams{&camera, &timer, &ped_at, &player, &sight};
    speech.movie_seams() = SpeechMovieSeams{store, {BYTES, sizeof(BYTES)}, &slot};
  }
  bool join(u64 now, const char* number = "2") {
    Vec<BusOffer> offers;
    offers.push(BusOffer{BusExportKind::Speech, String(BUS_EXPORT_SPEECH_HOST), String(number)});
    return bus.join(BusIdentity{Str(id.c_str()), "1.0", entry_at(0x1234)}, offers, now);
  }
  // One tick's bus and speech work: heartbeat, events, the speech step.
  void frame(u64 now) {
    bus.heartbeat(now);
    bus.new_frame();
    BusEventBatch batch = bus.take_events();
    for (const BusEventInfo& e : batch.events) speech.on_event(e.sender, e.name, e.payload);
    speech.frame(bus, Str(id.c_str()), settings, said, now);
  }
  void say_ambient(const char* text, u64 ms = 0) { said.push(SpeechRequest{SpeakerKind::Ambient, 0, text, ms}); }
  void say_ped(i32 ped, const char* text) { said.push(SpeechRequest{SpeakerKind::Ped, ped, text, 0}); }
  std::string last_call() const { return store.calls.empty() ? "" : store.calls.back().text(); }
};

class SpeechHosting : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    fake_host::set_time_ms(100000);
    fake_host::fresh_load();
    image_ = std::make_unique<fake_game::Image>();
    memory_ = std::make_unique<fake_bus::Memory>(*image_);
    g_timer = 50000;
    g_sight_clear = true;
    g_peds.clear();
    g_slot = 0;
    (void)take_log();
  }
  void TearDown() override {
    mods_.clear();
    memory_.reset();
    image_.reset();
    fake_host::fresh_load();
  }
  Mod& add(const char* id, const char* number = "2") {
    mods_.push_back(std::make_unique<Mod>(id));
    EXPECT_TRUE(mods_.back()->join(now_, number));
    return *mods_.back();
  }
  // Every mod's frame, in the order they joined, `frames` times, 16 ms each.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      now_ += 16;
      g_timer += 16;
      for (auto& m : mods_)
        if (m->bus.joined()) m->frame(now_);
    }
  }
  void unload(Mod& m) {
    m.speech.shutdown(m.bus);
    m.bus.leave();
  }

  std::unique_ptr<fake_game::Image> image_;
  std::unique_ptr<fake_bus::Memory> memory_;
  std::vector<std::unique_ptr<Mod>> mods_;
  u64 now_ = 100000;
};

}  // namespace

TEST(SpeechHostChoice, TheFirstAliveModWithTheHighestNumberOfAtLeastTwo) {
  auto listing = [](std::initializer_list<std::tuple<const char*, const char*, bool>> rows) {
    Vec<BusListing> out;
    for (const auto& [id, value, alive] : rows)
      out.push(BusListing{id, BUS_EXPORT_SPEECH_HOST, value, BusExportKind::Speech, alive});
    return out;
  };
  auto host = [](const Vec<BusListing>& l) {
    Opt<String> h = speech_host_of(l);
    return h ? std::string(h->data()) : std::string("none");
  };
  EXPECT_EQ(host(listing({{"a", "1", true}, {"b", "2", true}, {"c", "2", true}})), "b");
  EXPECT_EQ(host(listing({{"a", "2", true}, {"b", "3", true}, {"c", "3", true}})), "b");
  EXPECT_EQ(host(listing({{"a", "2", false}, {"b", "2", true}})), "b") << "a mod gone does not host";
  EXPECT_EQ(host(listing({{"a", "1", true}, {"b", "1", true}})), "none") << "copies of today draw nothing";
  EXPECT_EQ(host(listing({{"a", "x", true}, {"b", "-3", true}, {"c", "", true}})), "none");
  Vec<BusListing> other_kind = listing({{"a", "2", true}});
  other_kind[0].kind = BusExportKind::Pad;
  EXPECT_EQ(host(other_kind), "none");
}

TEST_F(SpeechHosting, ALineSaidByOneModIsDrawnByTheHost) {
  Mod& a = add("zelkor-alpha");
  Mod& b = add("zelkor-beta");
  (void)take_log();  // the joins' lines
  frames(1);
  EXPECT_TRUE(take_log().empty()) << "no line, no question to the bus";

  b.say_ambient("The rain is coming");
  frames(2);
  EXPECT_TRUE(a.speech.hosts());
  EXPECT_FALSE(b.speech.hosts());
  EXPECT_EQ(take_log(), (Lines{"speech: zelkor-alpha draws the speech lines of every mod",
                               "speech: this mod draws the speech lines of every mod"}))
      << "beta decides on its line; alpha once beta's event gave it a line to draw";
  EXPECT_TRUE(b.store.calls.empty()) << "only the host draws";
  ASSERT_EQ(a.store.loaded_names, Lines{"zelkor_speech_0"});
  EXPECT_EQ(a.store.created_scenes, std::vector<u32>{SCENE_ID_BASE + 512});
  EXPECT_NE(a.last_call().find("zelkor_speech(22, 's\\t"), std::string::npos) << a.last_call();
  EXPECT_NE(a.last_call().find("The rain is coming"), std::string::npos);

  // Nothing moves: no further call.
  size_t calls = a.store.calls.size();
  frames(10);
  EXPECT_EQ(a.store.calls.size(), calls);

  // The line runs out (2 s + 50 ms x 18 characters): the movie is cleared once.
  frames(200);
  EXPECT_EQ(a.store.calls.size(), calls + 1);
  EXPECT_EQ(a.last_call(), "zelkor_speech(22, '')");
}

TEST_F(SpeechHosting, ABubbleOverAPedInSightElseASubtitleAndTheSettingsApply) {
  Mod& a = add("zelkor-alpha");
  g_peds[0x200003] = Vec3{0, 10, -1};  // its head (1 m up) straight ahead, 10 m away
  frames(1);
  a.say_ped(0x200003, "Hey!");
  frames(1);
  EXPECT_NE(a.last_call().find("'b\\t"), std::string::npos) << a.last_call();
  EXPECT_NE(a.last_call().find("\\t960\\t540\\tHey!'"), std::string::npos) << "the tail at the projected head";

  // Behind a wall: a subtitle in auto mode, nothing in bubble mode.
  g_sight_clear = false;
  frames(1);
  EXPECT_NE(a.last_call().find("'s\\t"), std::string::npos) << a.last_call();
  a.settings.mode = SpeechMode::Bubble;
  frames(1);
  EXPECT_EQ(a.last_call(), "zelkor_speech(22, '')");
  g_sight_clear = true;
  frames(1);
  EXPECT_NE(a.last_call().find("'b\\t"), std::string::npos);

  // Farther than the distance: nothing.
  a.settings.distance = 9;
  frames(1);
  EXPECT_EQ(a.last_call(), "zelkor_speech(22, '')");
  a.settings.distance = 25;

  // Subtitles only, at twice the size.
  a.settings.mode = SpeechMode::Subtitle;
  a.settings.size = 2.0;
  frames(1);
  EXPECT_NE(a.last_call().find("zelkor_speech(44, 's\\t"), std::string::npos) << a.last_call();

  // Ambient lines off.
  a.settings.ambient = false;
  a.say_ambient("wind");
  frames(1);
  EXPECT_EQ(a.last_call().find("wind"), std::string::npos);

  // speech.secs: every line stays that long.
  a.settings.ambient = true;
  a.settings.secs = 0.5;
  a.say_ambient("short");
  frames(1);
  EXPECT_NE(a.last_call().find("short"), std::string::npos);
  frames(32);
  EXPECT_EQ(a.last_call().find("short"), std::string::npos) << "gone after 0.5 s";
}

TEST_F(SpeechHosting, AtMostSixteenLinesAndNothingWhenSpeechIsOff) {
  Mod& a = add("zelkor-alpha");
  frames(1);
  for (int i = 0; i < 20; ++i) a.say_ambient(("line " + std::to_string(i)).c_str(), 5000);
  frames(1);
  EXPECT_EQ(a.speech.board().lines().size(), 16u);
  EXPECT_EQ(a.speech.board().lines()[0].text.view(), Str("line 4"));

  Mod& off = add("zelkor-beta", "1");
  off.settings.enabled = false;
  off.say_ambient("never");
  frames(2);
  EXPECT_TRUE(off.store.calls.empty());
  EXPECT_EQ(a.last_call().find("never"), std::string::npos);
}

TEST_F(SpeechHosting, WhenTheHostUnloadsTheNextTakesOverAndLinesAreSentAgain) {
  Mod& a = add("zelkor-alpha");
  Mod& b = add("zelkor-beta");
  Mod& c = add("zelkor-gamma");
  frames(1);
  b.say_ambient("from beta", 8000);
  c.say_ambient("from gamma", 8000);
  a.say_ambient("from alpha", 8000);
  frames(2);
  ASSERT_TRUE(a.speech.hosts());
  EXPECT_NE(a.last_call().find("from beta"), std::string::npos) << a.last_call();
  EXPECT_NE(a.last_call().find("from gamma"), std::string::npos);
  EXPECT_NE(a.last_call().find("from alpha"), std::string::npos);

  unload(a);
  EXPECT_EQ(a.store.removed, std::vector<u32>{SCENE_ID_BASE + 512}) << "the host's movie left the game's UI";
  (void)take_log();
  frames(70);  // the exports list is read again within a second
  EXPECT_TRUE(b.speech.hosts());
  EXPECT_FALSE(c.speech.hosts());
  EXPECT_NE(b.last_call().find("from beta"), std::string::npos) << b.last_call();
  EXPECT_NE(b.last_call().find("from gamma"), std::string::npos) << "gamma sent its line again";
  EXPECT_EQ(b.last_call().find("from alpha"), std::string::npos) << "alpha's own line left with it";
  Lines log = take_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "speech: zelkor-beta draws the speech lines of every mod"), log.end());

  // A mod that does not host unloads: the host takes its lines off.
  unload(c);
  frames(1);
  EXPECT_EQ(b.last_call().find("from gamma"), std::string::npos) << b.last_call();
  EXPECT_NE(b.last_call().find("from beta"), std::string::npos);
}

TEST_F(SpeechHosting, AModWithAHigherNumberTakesOverAndGetsTheLinesStillShowing) {
  Mod& a = add("zelkor-alpha");
  Mod& b = add("zelkor-beta");
  frames(1);
  b.say_ambient("said before the new host came", 8000);
  frames(2);
  ASSERT_NE(a.last_call().find("said before"), std::string::npos);

  // A newer copy offers 3: it reads no event posted before it joined, so
  // the line reaches it only by being sent again.
  Mod& d = add("zelkor-delta", "3");
  frames(70);
  EXPECT_TRUE(d.speech.hosts());
  EXPECT_FALSE(a.speech.hosts());
  EXPECT_NE(d.last_call().find("said before the new host came"), std::string::npos) << d.last_call();
  EXPECT_EQ(a.store.removed, std::vector<u32>{SCENE_ID_BASE + 512}) << "the old host took its movie down";
}
