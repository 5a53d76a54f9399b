// The speech lines drawn through the speech movie: loaded into the game's
// movie store as "zelkor_speech_{slot value}" (request id slot value + 512)
// the first time there is something to show, attached, and called with
// root.zelkor_speech only when the scene differs from the one it shows.
// The items text is one line per item, joined by line feeds:
//   "b\t{x}\t{y}\t{w}\t{h}\t{anchor x}\t{anchor y}\t{line}..."  a bubble
//   "s\t{x}\t{y}\t{w}\t{h}\t{line}..."                          a subtitle
// in stage units, then the text's wrapped lines (layout.h), one field each,
// every tab, line feed and carriage return of a text replaced by a space.
#pragma once

#include "zelkor-rt/ui/movie_store.h"
#include "zelkor-rt/ui/speech_movie.h"
#include "zelkor/speech/layout.h"

namespace zelkor {

String speech_movie_name(u32 mod_slot);
u32 speech_request_id(u32 mod_slot);
String speech_items_text(const SpeechScene& scene);

struct SpeechMovieSeams {
  MovieStoreSeams store;
  MovieBytes movie;
  u32 (*mod_slot)();
};
SpeechMovieSeams default_speech_movie_seams();

class SpeechMovie {
 public:
  // Shows `scene` unless it is what the movie shows already; `scene`'s
  // texts are copied when it is shown.
  void show(SpeechMovieSeams& seams, const SpeechScene& scene, u64 now_ms);
  // The movie leaves the game's UI (unload, or this mod stopped hosting).
  void remove(SpeechMovieSeams& seams);
  bool loaded() const { return bool(handle_); }
  // The movie shows at least one line.
  bool showing() const { return shows_any_ && !shown_.items.empty(); }
  // Root calls made, for tests and benchmarks.
  u64 calls() const { return calls_; }

 private:
  Opt<MovieHandle> handle_;
  bool cannot_show_ = false;
  u64 retry_ms_ = 0;       // a store not up yet is tried again from then
  bool shows_any_ = false;
  SpeechScene shown_;      // what the movie shows (texts in shown_texts_)
  Vec<String> shown_texts_;
  u64 calls_ = 0;
};

}  // namespace zelkor
