// Speech lines of every mod, drawn by one of them. Each copy exports
// "speech_host" with its hosting number (2 for copies that draw); the first
// alive mod with the highest number of at least 2 hosts, as the pad menu's
// host is chosen, decided again at most once a second. A mod's own lines go
// straight onto its board when it hosts, and to the host as "speech:line"
// bus events otherwise; when the host changes (it unloaded, or one with a
// higher number came), every mod sends its lines still showing again. The
// host draws its board each frame through the speech movie (render.h),
// placed by layout.h from the camera the game rendered. A mod with no line
// said, received or on screen asks nothing of the game or the bus.
#pragma once

#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/engine/camera.h"
#include "zelkor/speech/render.h"

namespace zelkor {

constexpr u64 SPEECH_HOSTING_NUMBER = 2;   // what this copy exports as "speech_host"
constexpr u64 SPEECH_HOSTING_MINIMUM = 2;  // copies exporting less draw nothing
constexpr u64 SPEECH_HOSTING_CHECK_MS = 1000;

// What the speech step reads of the game; tests and benchmarks put fakes in.
struct SpeechGameSeams {
  Opt<CameraPose> (*camera)();
  u64 (*timer_ms)();
  Opt<Vec3> (*ped_position)(i32 handle);
  Opt<i32> (*player_ped)();
  bool (*line_of_sight_clear)(Vec3 from, Vec3 to, i32 ignore);
};
SpeechGameSeams default_speech_game_seams();

// The mod that hosts, as a listing of every mod's exports shows it: none
// when no alive mod offers at least 2. The first among equals wins.
Opt<String> speech_host_of(const Vec<BusListing>& listing);

class Speech {
 public:
  Speech() : game_(default_speech_game_seams()), movie_seams_(default_speech_movie_seams()) {}
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // A line of another mod (bus events named "speech:..."); others are
  // ignored.
  void on_event(Str sender, Str name, Str payload);
  // The tick's speech step: the lines the mod said this tick (taken), the
  // hosting decision, and for the host the drawing.
  void frame(BusMember& bus, Str my_id, const SpeechSettings& settings, Vec<SpeechRequest>& said,
             u64 now_ms);
  // Unload: the movie leaves the game's UI; a mod that does not host asks
  // the host to take its lines off.
  void shutdown(BusMember& bus);

  bool hosts() const { return hosts_; }
  const SpeechBoard& board() const { return board_; }
  const SpeechScene& scene() const { return scene_; }
  const SpeechMovie& movie() const { return movie_; }
  SpeechGameSeams& game_seams() { return game_; }
  SpeechMovieSeams& movie_seams() { return movie_seams_; }

 private:
  // A line this mod said, kept until its time is up so that it can be sent
  // again to a new host.
  struct OwnLine {
    u64 id;
    SpeakerKind kind;
    i32 ped;
    String text;
    u64 until_ms;  // game timer
    bool delivered;  // the host has it
  };
  void decide(BusMember& bus, Str my_id, u64 now_ms);
  void deliver(BusMember& bus, Str my_id, u64 game_now);
  void draw(const SpeechSettings& settings, u64 game_now, u64 now_ms);
  Opt<Vec3> speaker_head(const SpeechLine& line) const;

  SpeechGameSeams game_;
  SpeechMovieSeams movie_seams_;
  Vec<OwnLine> mine_;
  u64 next_id_ = 1;
  u64 game_now_ = 0;  // the game timer at this frame's start
  // Hosting.
  bool decided_ = false;
  u64 decided_ms_ = 0;
  bool hosts_ = false;
  String host_id_;  // "" while none is known
  // Drawing (the host).
  SpeechBoard board_;
  SpeechMovie movie_;
  SpeechScene scene_;
  SpeechWrapCache wraps_;
  Vec<BubbleWish> wishes_;
  Vec<Str> subtitles_;
};

}  // namespace zelkor
