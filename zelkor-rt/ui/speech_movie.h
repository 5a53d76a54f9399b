// The embedded speech movie: built from assets/speech_movie/ with the menu
// movie's fonts and glyph range, carried as constant data like the menu
// movie (zelkor-rt/ui/movie_data.S). Its interface is one root function.
#pragma once

#include "zelkor-rt/ui/menu_movie.h"

extern "C" const zelkor::u8 zk_speech_movie_bytes[];
extern "C" const zelkor::u8 zk_speech_movie_end[];

namespace zelkor {

// root.zelkor_speech(font, items): the font size in movie units and the
// items text (zelkor/speech/render.h); an empty text shows nothing. The
// movie's sources declare the same name (assets/speech_movie/SpeechRoot.hx).
constexpr const char* SPEECH_MOVIE_SHOW = "zelkor_speech";

inline MovieBytes speech_movie_bytes() {
  return {zk_speech_movie_bytes, usize(zk_speech_movie_end - zk_speech_movie_bytes)};
}

}  // namespace zelkor
