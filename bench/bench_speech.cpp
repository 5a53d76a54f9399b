// The speech step of the tick natively, on the host of the lines with 16 on
// screen (eight bubbles over peds spread across the picture at different
// depths, eight subtitles), over a fake game and a fake movie store:
//   still   nothing moves: the lines are placed again each frame and the
//           movie is not called (movie_calls counts calls in those frames);
//   moving  the camera turns a little each frame: every frame one call;
// both again with long lines (about 390 bytes each, wrapped over the most
// lines a box holds and cut).
// Figures are times per frame, the median of seven runs of 20,000 frames;
// the goals table at the end compares them with what the step is built to.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "tests/support/fake_movie_store.h"
#include "zelkor/speech/speech.h"

using namespace zelkor;

namespace {

constexpr int FRAMES = 20000;
constexpr int RUNS = 7;
constexpr i32 PEDS = 8;

f32 g_yaw = 0;
u64 g_timer = 100000;

Opt<CameraPose> camera() {
  CameraPose c;
  c.fov = 60;
  c.rotation.z = g_yaw;
  return c;
}
u64 timer() { return g_timer; }
Opt<Vec3> ped_at(i32 handle) {
  i32 i = handle - 1;
  if (i < 0 || i >= PEDS) return none;
  // In a fan in front of the camera, 6 to 20 m away.
  return Vec3{f32(i - PEDS / 2) * 1.5f, 6.0f + 2.0f * f32(i), -0.5f};
}
Opt<i32> player() { return 1; }
bool sight(Vec3, Vec3, i32) { return true; }
u32 slot() { return 0; }
const u8 BYTES[] = {'G', 'F', 'X', 10, 8, 0, 0, 0};

struct World {
  zk_test::FakeMovieStore store;
  BusMember bus;  // not joined: this mod hosts its own lines
  Speech speech;
  SpeechSettings settings;
  Vec<SpeechRequest> said;
  u64 now = 100000;

  explicit World(bool long_lines) {
    speech.game_seams() = SpeechGameSeams{&camera, &timer, &ped_at, &player, &sight};
    speech.movie_seams() = SpeechMovieSeams{store, {BYTES, sizeof(BYTES)}, &slot};
    auto text = [long_lines](std::string line) {
      while (long_lines && line.size() < 380) line += " und die Donaudampfschifffahrt f\u00e4hrt weiter";
      return line;
    };
    for (i32 i = 0; i < PEDS; ++i)
      said.push(SpeechRequest{SpeakerKind::Ped, i + 1, text("Ped number " + std::to_string(i) + " has a word to say").c_str(),
                              60000});
    for (i32 i = 0; i < 8; ++i)
      said.push(SpeechRequest{SpeakerKind::Ambient, 0, text("An ambient line, number " + std::to_string(i)).c_str(), 60000});
    frame();
    (void)fake_host::take_debug_lines();
  }
  void frame() {
    // The game timer stands still (as while paused): the lines stay up for
    // every frame measured.
    now += 16;
    speech.frame(bus, "zelkor-bench", settings, said, now);
  }
};

struct Figure {
  double us_per_frame;
  u64 calls;
  usize items;
};

Figure measure(bool moving, bool long_lines) {
  World w(long_lines);
  std::vector<double> runs;
  u64 calls_before = w.speech.movie().calls();
  for (int r = 0; r < RUNS; ++r) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < FRAMES; ++f) {
      if (moving) g_yaw = f32((f % 200) - 100) * 0.01f;
      w.frame();
      if (w.store.calls.size() > 1000) w.store.calls.clear();
    }
    auto end = std::chrono::steady_clock::now();
    runs.push_back(std::chrono::duration<double, std::micro>(end - start).count() / FRAMES);
  }
  std::sort(runs.begin(), runs.end());
  g_yaw = 0;
  return Figure{runs[RUNS / 2], w.speech.movie().calls() - calls_before, w.speech.scene().items.size()};
}

}  // namespace

int main() {
  fake_host::install();
  Figure still = measure(false, false);
  Figure moving = measure(true, false);
  Figure long_still = measure(false, true);
  Figure long_moving = measure(true, true);
  const struct {
    const char* name;
    const Figure& figure;
  } shown[] = {{"still ", still}, {"moving", moving}, {"long still ", long_still}, {"long moving", long_moving}};
  for (const auto& f : shown)
    std::printf("bench_speech: %s %8.3f us/frame, %zu items on screen, %llu movie calls in %d frames\n", f.name,
                f.figure.us_per_frame, f.figure.items, static_cast<unsigned long long>(f.figure.calls), FRAMES * RUNS);

  struct Goal {
    const char* figure;
    const char* measure;
    double value;
    double bound;
  };
  const Goal goals[] = {
      {"speech step, 16 lines, still", "us a frame", still.us_per_frame, 20.0},
      {"speech step, 16 lines, moving", "us a frame", moving.us_per_frame, 20.0},
      {"speech step, 16 lines, still", "movie calls", double(still.calls), 0.0},
      {"speech step, 16 long lines, still", "us a frame", long_still.us_per_frame, 20.0},
      {"speech step, 16 long lines, moving", "us a frame", long_moving.us_per_frame, 20.0},
  };
  std::printf("# goals, measured in this run:\n");
  std::printf("#   %-36s %-12s %10s %9s  %s\n", "figure", "measure", "value", "goal", "met");
  for (const Goal& g : goals) {
    char value[32], goal[32];
    std::snprintf(value, sizeof value, "%.3f", g.value);
    std::snprintf(goal, sizeof goal, "<= %.0f", g.bound);
    std::printf("#   %-36s %-12s %10s %9s  %s\n", g.figure, g.measure, value, goal, g.value <= g.bound ? "yes" : "no");
  }
  std::fflush(stdout);
  return 0;
}
