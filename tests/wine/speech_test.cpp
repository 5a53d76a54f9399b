// Speech lines with the real DLLs under Wine: two and three copies of the
// test mod in one harness process on the real bus. A line said by one mod
// is drawn by the host's speech movie ("zelkor_speech_{slot value}", scene
// of request id slot value + 512); when the host unloads, its movie leaves
// the game's UI and the next mod draws the lines still showing, sent again
// by the mods that said them; the [speech] settings change what is drawn.
// The calls with a bubble and a subtitle are kept as JSON
// (movie-player/speech_calls.json beside wine_tests.exe) for the player
// test, which draws them in the real movie.
#include <algorithm>
#include <cstdio>

#include "tests/wine/wine_support.h"

using namespace zk_harness;
using wine_tests::has_line;
using wine_tests::messages;
using wine_tests::testmod;

namespace {

constexpr u32 SCENE_BASE = 0x5A4C4B52;
const char* const SPEECH_ON = "[mod]\nspeech = true\n";

class Speech : public testing::Test {
 protected:
  void SetUp() override { bus_release_regions(); }
  void TearDown() override {
    if (HasFailure())
      for (const MovieRootCall& c : harness.game().movie_calls()) std::printf("  call %s\n", movie_call_text(c).c_str());
  }

  // Test mods a, b, c (as many as `configs`), each with its embedded settings.
  void load(std::vector<std::string> configs) {
    const wchar_t* variants[] = {L"", L"_b", L"_c"};
    Options o;
    o.dll = testmod(variants[0]);
    o.embedded_config = configs[0];
    for (size_t i = 1; i < configs.size(); ++i) o.more_mods.push_back(ModSpec{testmod(variants[i]), configs[i]});
    ASSERT_TRUE(harness.load(o)) << harness.error();
    harness.game().set_player(true);
    harness.frames(3);
  }
  void say(size_t mod, const char* action) {
    ASSERT_TRUE(harness.host().select_mod(mod));
    ASSERT_EQ(harness.host().queue_action(action), 0);
  }
  std::vector<std::string> log_of(size_t mod) { return messages(harness.host().debug_lines_of(mod)); }
  // The speech calls of the movie loaded under `movie`.
  std::vector<MovieRootCall> speech_calls(const std::string& movie) {
    std::vector<MovieRootCall> out;
    for (const MovieRootCall& c : harness.game().movie_calls())
      if (c.movie == movie && c.function == "zelkor_speech") out.push_back(c);
    return out;
  }
  std::string last_items(const std::string& movie) {
    std::vector<MovieRootCall> calls = speech_calls(movie);
    return calls.empty() ? "(none)" : calls.back().args.at(1).text;
  }
  bool loaded(const std::string& name) {
    for (const MovieLoadRecord& r : harness.game().movie_loads())
      if (r.name == name && r.header_problem.empty()) return true;
    return false;
  }

  Harness harness;
};

}  // namespace

TEST_F(Speech, ALineOfOneModIsDrawnByTheHostsMovie) {
  load({SPEECH_ON, SPEECH_ON});
  say(1, "say_ambient");
  harness.frames(4);
  const std::string host_movie = "zelkor_speech_131072";  // mod 1 of 2: slot value 2 << 16
  ASSERT_TRUE(loaded(host_movie));
  EXPECT_FALSE(loaded("zelkor_speech_131073")) << "only the host loads its movie";
  std::vector<u32> scenes = harness.game().movie_scenes();
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), SCENE_BASE + 512), scenes.end());
  std::string items = last_items(host_movie);
  EXPECT_EQ(items.rfind("s\t", 0), 0u) << items;
  EXPECT_NE(items.find("\tzelkor-testmod-b: ambient line"), std::string::npos) << items;
  EXPECT_EQ(speech_calls(host_movie).back().outcome, "done");
  EXPECT_TRUE(has_line(log_of(0), "speech: this mod draws the speech lines of every mod"));
  EXPECT_TRUE(has_line(log_of(1), "speech: zelkor-testmod draws the speech lines of every mod"));
  EXPECT_FALSE(has_line(log_of(0), "speech: the movie didn't take the update"));

  // Nothing changes: the movie is not called again.
  size_t calls = speech_calls(host_movie).size();
  harness.frames(20);
  EXPECT_EQ(speech_calls(host_movie).size(), calls);
}

TEST_F(Speech, WhenTheHostUnloadsTheNextModDrawsTheLinesStillShowing) {
  load({SPEECH_ON, SPEECH_ON, SPEECH_ON});
  say(1, "say_ambient");
  say(2, "say_ambient");
  harness.frames(4);
  const std::string first = "zelkor_speech_196608", second = "zelkor_speech_196609";
  std::string items = last_items(first);
  ASSERT_NE(items.find("zelkor-testmod-b: ambient line"), std::string::npos) << items;
  ASSERT_NE(items.find("zelkor-testmod-c: ambient line"), std::string::npos) << items;

  ASSERT_TRUE(harness.host().select_mod(0));
  ASSERT_EQ(harness.host().unload(), 0);
  std::vector<u32> scenes = harness.game().movie_scenes();
  EXPECT_EQ(std::find(scenes.begin(), scenes.end(), SCENE_BASE + 512), scenes.end())
      << "the host's speech movie left the game's UI";
  harness.frames(80);  // the exports list is read again within a second
  ASSERT_TRUE(loaded(second));
  items = last_items(second);
  EXPECT_NE(items.find("zelkor-testmod-b: ambient line"), std::string::npos) << items;
  EXPECT_NE(items.find("zelkor-testmod-c: ambient line"), std::string::npos) << "sent again by c: " << items;
  EXPECT_TRUE(has_line(log_of(1), "speech: this mod draws the speech lines of every mod"));
  EXPECT_TRUE(has_line(log_of(2), "speech: zelkor-testmod-b draws the speech lines of every mod"));

  // The lines run out after 6 s: the movie is cleared.
  harness.frames(400);
  EXPECT_EQ(last_items(second), "");
}

TEST_F(Speech, BubblesOverAPedInSightSubtitlesOtherwiseAndTheSpeechSettings) {
  load({SPEECH_ON, std::string(SPEECH_ON) + "[speech]\nmode = \"Subtitles\"\nsize = 2.0\n"});
  // The camera at the origin looking along +y, 90 degrees up and down; the
  // ped's head (1 m above its position) 10 m straight ahead: the stage's centre.
  harness.game().set_camera(0, 0, 0, 0, 0, 0, 90);
  ASSERT_EQ(harness.game().set_ped_position(3, 0, 10, -1), 0x260003u);
  say(0, "say_ped");
  harness.frames(3);
  const std::string movie = "zelkor_speech_131072";
  std::string items = last_items(movie);
  EXPECT_EQ(items.rfind("b\t", 0), 0u) << items;
  EXPECT_NE(items.find("\t960\t540\tzelkor-testmod: a ped speaks"), std::string::npos) << items;
  std::vector<MovieRootCall> kept = speech_calls(movie);

  // Behind a wall: a subtitle.
  harness.game().set_line_of_sight_blocked(true);
  harness.frames(2);
  items = last_items(movie);
  EXPECT_EQ(items.rfind("s\t", 0), 0u) << items;
  harness.game().set_line_of_sight_blocked(false);
  harness.frames(2);
  EXPECT_EQ(last_items(movie).rfind("b\t", 0), 0u);
  std::vector<MovieRootCall> more = speech_calls(movie);
  kept.insert(kept.end(), more.begin() + kept.size(), more.end());

  // The mod with `speech.mode` Subtitles and size 2 hosts when it is alone.
  ASSERT_EQ(harness.host().unload(), 0);
  say(1, "say_ped");
  harness.frames(80);
  const std::string movie_b = "zelkor_speech_131073";
  std::vector<MovieRootCall> calls_b = speech_calls(movie_b);
  ASSERT_FALSE(calls_b.empty());
  EXPECT_EQ(movie_call_text(calls_b.back()).rfind("zelkor_speech(44, 's\\t", 0), 0u) << movie_call_text(calls_b.back());

  CreateDirectoryW((exe_dir() + L"\\movie-player").c_str(), nullptr);
  wine_tests::write_text(exe_dir() + L"\\movie-player\\speech_calls.json", movie_calls_json(kept));
}

TEST_F(Speech, SpeechOffDrawsNothing) {
  load({std::string(SPEECH_ON) + "[speech]\nenabled = false\n"});
  say(0, "say_ambient");
  harness.frames(5);
  EXPECT_TRUE(speech_calls("zelkor_speech").empty());
  for (const MovieLoadRecord& r : harness.game().movie_loads()) EXPECT_NE(r.name.rfind("zelkor_speech", 0), 0u);
}
