// Drawing the image overlay through its own copy of the menu movie
// ("zelkor_images_{slot value}", request id slot value + 256; the movie's
// image layer is under its menu view, which stays hidden). The movie is
// loaded when the first picture is to be shown and called with
// zelkor_images, one text holding every picture, only when the overlay
// changed since the last call; it stays loaded until the library unloads.
//
// Log lines: "images: movie loaded", "images: on screen", "images: can't be
// shown: {why}" (with the movie store's step texts) and "images: the movie
// didn't take the update".
#pragma once

#include "zelkor-rt/ui/movie_store.h"
#include "zelkor/images/image_overlay.h"

namespace zelkor {

// What the drawing reads and calls; tests put fakes in place.
struct ImageMovieSeams {
  MovieStoreSeams store;
  MovieBytes movie;
  u32 (*mod_slot)();  // the link record's slot value
};
// The game's movie store, the embedded movie, the host link's slot value.
ImageMovieSeams default_image_movie_seams();

// The drawing's state between frames.
struct ImageMovie {
  Opt<MovieHandle> handle;     // absent until loaded
  bool sent_any = false;       // `sent` is the generation the movie shows
  u64 sent = 0;
  // The game was not up yet for the movie: tried again once the overlay
  // changes from this generation.
  Opt<u64> waiting_since;
  bool not_up_told = false;      // that line is logged once
  bool cannot_be_shown = false;  // a failure that holds for the library's life
  String text;                   // the last text built, its buffer reused
};

struct ImageDrawing {
  ImageMovieSeams seams = default_image_movie_seams();
  ImageMovie movie;
};

// Once a frame, after the mod's callbacks of the frame.
void draw_images(ImageDrawing& drawing, const ImageOverlay& overlay);

// The movie leaves the game's UI (the library unloads).
void remove_images(ImageDrawing& drawing);

}  // namespace zelkor
