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

// Long lines in several languages from three mods, over three peds standing
// side by side 10 m ahead (their bubbles would take one place) and as
// ambient lines: every box is as big as the lines the movie draws in it,
// the bubbles are stacked apart, and what does not fit ends in "…". The
// calls are kept (movie-player/speech_long_calls.json) for the player test,
// which checks every text inside its box on the screen.
TEST_F(Speech, LongLinesInManyLanguagesAreWrappedIntoBoxesApart) {
  struct Speaker {
    u32 ped;
    const char* bubble;
    const char* ambient;
  };
  const Speaker speakers[] = {
      {3,
       "WARUM LIEGT DIE DONAUDAMPFSCHIFFFAHRTSGESELLSCHAFTSKAPIT\xc3\x84NSM\xc3\x9cTZE AUF DEM "
       "K\xc3\x9c" "CHENTISCH?",
       "Lentokonesuihkuturbiinimoottoriapumekaanikkoaliupseerioppilas kertoi p\xc3\xa4\xc3\xa4kaupunkiseudun "
       "joukkoliikennesuunnittelijoille, ett\xc3\xa4 HELSINGIN RAUTATIEASEMALLA ON TAAS MYRSKYVAROITUS "
       "JA KAIKKI JUNAT OVAT MY\xc3\x96H\xc3\x84SS\xc3\x84 KOKO ILLAN."},
      {4,
       "\xd0\xa8\xd0\x98\xd0\xa0\xd0\x9e\xd0\x9a\xd0\x90\xd0\xaf \xd0\xad\xd0\x9b\xd0\x95\xd0\x9a\xd0\xa2"
       "\xd0\xa0\xd0\x98\xd0\xa4\xd0\x98\xd0\x9a\xd0\x90\xd0\xa6\xd0\x98\xd0\xaf \xd0\xae\xd0\x96\xd0\x9d"
       "\xd0\xab\xd0\xa5 \xd0\x93\xd0\xa3\xd0\x91\xd0\x95\xd0\xa0\xd0\x9d\xd0\x98\xd0\x99 \xd0\x94\xd0\x90"
       "\xd0\xa1\xd0\xa2 \xd0\x9c\xd0\x9e\xd0\xa9\xd0\x9d\xd0\xab\xd0\x99 \xd0\xa2\xd0\x9e\xd0\x9b\xd0\xa7"
       "\xd0\x9e\xd0\x9a \xd0\x9f\xd0\x9e\xd0\x94\xd0\xaa\xd0\x81\xd0\x9c\xd0\xa3 \xd0\xa1\xd0\x95\xd0\x9b"
       "\xd0\xac\xd0\xa1\xd0\x9a\xd0\x9e\xd0\x93\xd0\x9e \xd0\xa5\xd0\x9e\xd0\x97\xd0\xaf\xd0\x99\xd0\xa1"
       "\xd0\xa2\xd0\x92\xd0\x90",
       "\xd0\xa1\xd1\x8a\xd0\xb5\xd1\x88\xd1\x8c \xd0\xb6\xd0\xb5 \xd0\xb5\xd1\x89\xd1\x91 \xd1\x8d\xd1\x82"
       "\xd0\xb8\xd1\x85 \xd0\xbc\xd1\x8f\xd0\xb3\xd0\xba\xd0\xb8\xd1\x85 \xd1\x84\xd1\x80\xd0\xb0\xd0\xbd"
       "\xd1\x86\xd1\x83\xd0\xb7\xd1\x81\xd0\xba\xd0\xb8\xd1\x85 \xd0\xb1\xd1\x83\xd0\xbb\xd0\xbe\xd0\xba, "
       "\xd0\xb4\xd0\xb0 \xd0\xb2\xd1\x8b\xd0\xbf\xd0\xb5\xd0\xb9 \xd0\xb6\xd0\xb5 \xd1\x87\xd0\xb0\xd1\x8e: "
       "\xd0\x92\xd0\xa1\xd0\x81 \xd0\x9f\xd0\x9e\xd0\x9a\xd0\x90 \xd0\xa2\xd0\x98\xd0\xa5\xd0\x9e, "
       "\xd0\x9d\xd0\x9e \xd0\x92\xd0\xa1\xd0\x81 \xd0\x9f\xd0\x9e\xd0\x9a\xd0\x90 \xd0\xa2\xd0\x98\xd0\xa5\xd0\x9e, "
       "\xd0\x9d\xd0\x9e \xd0\x92\xd0\xa1\xd0\x81 \xd0\x9f\xd0\x9e\xd0\x9a\xd0\x90 \xd0\xa2\xd0\x98\xd0\xa5\xd0\x9e, "
       "\xd0\xa8\xd0\x98\xd0\xa0\xd0\x9e\xd0\x9a\xd0\x90\xd0\xaf \xd0\xad\xd0\x9b\xd0\x95\xd0\x9a\xd0\xa2"
       "\xd0\xa0\xd0\x98\xd0\xa4\xd0\x98\xd0\x9a\xd0\x90\xd0\xa6\xd0\x98\xd0\xaf"},
      {6,
       "\xce\x93\xce\x91\xce\x9b\xce\x91\xce\x9e\xce\x99\xce\x91\xce\xa3 \xce\xa9\xce\x9c\xce\x95\xce\x93"
       "\xce\x91 \xce\xa8\xce\xa5\xce\xa7\xce\x9f\xce\xa6\xce\x98\xce\x9f\xce\xa1\xce\x91 \xce\x92\xce\x94"
       "\xce\x95\xce\x9b\xce\xa5\xce\x93\xce\x9c\xce\x99\xce\x91 \xce\x9e\xce\x95\xce\xa3\xce\x9a\xce\x95"
       "\xce\xa0\xce\x91\xce\x96\xce\xa9 \xce\xa4\xce\x97\xce\x9d \xce\xa8\xce\xa5\xce\xa7\xce\x97 \xce\x9c"
       "\xce\x9f\xce\xa5 \xce\x9a\xce\x91\xce\x99 \xce\x9e\xce\x91\xce\x9d\xce\x91 \xce\x9e\xce\x95\xce\xa3"
       "\xce\x9a\xce\x95\xce\xa0\xce\x91\xce\x96\xce\xa9",
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
       "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
  };
  // The harness's ped i has the handle ((0x10 + i) << 17) | i; its ped 5
  // is not a valid one.
  auto handle = [](u32 ped) { return ((0x10 + ped) << 17) | ped; };
  std::vector<std::string> configs;
  for (const Speaker& s : speakers)
    configs.push_back(std::string(SPEECH_ON) + "speech_ped = \"" + std::to_string(handle(s.ped)) +
                      "\"\nspeech_text = \"" + s.bubble + "\"\nspeech_ambient_text = \"" + s.ambient + "\"\n");
  load(configs);
  harness.game().set_camera(0, 0, 0, 0, 0, 0, 90);
  for (u32 i = 0; i < 3; ++i)
    ASSERT_EQ(harness.game().set_ped_position(speakers[i].ped, -0.3f + 0.3f * f32(i), 10, -1),
              handle(speakers[i].ped));
  for (size_t mod = 0; mod < 3; ++mod) {
    say(mod, "say_ped");
    say(mod, "say_ambient");
  }
  harness.frames(10);
  const std::string movie = "zelkor_speech_196608";
  std::vector<MovieRootCall> calls = speech_calls(movie);
  ASSERT_FALSE(calls.empty());
  std::string items = calls.back().args.at(1).text;
  struct Box {
    int x, y, w, h;
  };
  std::vector<Box> bubbles;
  size_t subtitles = 0, cut = 0;
  for (size_t at = 0; at <= items.size();) {
    size_t end = std::min(items.find('\n', at), items.size());
    std::string line = items.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> f;
    for (size_t p = 0; p <= line.size();) {
      size_t tab = std::min(line.find('\t', p), line.size());
      f.push_back(line.substr(p, tab - p));
      p = tab + 1;
    }
    size_t first_line = f[0] == "b" ? 7 : 5;
    ASSERT_GT(f.size(), first_line + 1) << "drawn on more than one line: " << line;
    if (f.back().size() >= 3 && f.back().compare(f.back().size() - 3, 3, "\xe2\x80\xa6") == 0) ++cut;
    if (f[0] == "b") bubbles.push_back(Box{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])});
    if (f[0] == "s") ++subtitles;
  }
  EXPECT_EQ(bubbles.size(), 3u) << items;
  EXPECT_EQ(subtitles, 3u) << items;
  EXPECT_GE(cut, 1u) << "the line of W is too long for three subtitle lines: " << items;
  for (size_t i = 0; i < bubbles.size(); ++i)
    for (size_t j = i + 1; j < bubbles.size(); ++j) {
      const Box &a = bubbles[i], &b = bubbles[j];
      EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) << i << " and " << j;
    }
  CreateDirectoryW((exe_dir() + L"\\movie-player").c_str(), nullptr);
  wine_tests::write_text(exe_dir() + L"\\movie-player\\speech_long_calls.json",
                         movie_calls_json(std::vector<MovieRootCall>{calls.back()}));
}
