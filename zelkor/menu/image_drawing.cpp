#include "zelkor/menu/image_drawing.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/ui/menu_movie.h"
#include "zelkor/menu/menu_drawing.h"

namespace zelkor {

namespace {

u32 link_mod_slot() {
  LinkRecord* link = host_link();
  return link ? link->mod_slot : 0;
}

void cannot_be_shown(ImageMovie& m, Str why) {
  log_line(cat("images: can't be shown: ", why));
  m.cannot_be_shown = true;
}

void sent(ImageMovie& m, u64 generation) {
  m.sent_any = true;
  m.sent = generation;
}

}  // namespace

ImageMovieSeams default_image_movie_seams() {
  return ImageMovieSeams{default_movie_store_seams(), menu_movie_bytes(), &link_mod_slot};
}

void draw_images(ImageDrawing& drawing, const ImageOverlay& overlay) {
  ImageMovie& m = drawing.movie;
  u64 generation = overlay.generation();
  if (m.cannot_be_shown || (m.sent_any && m.sent == generation)) return;
  if (m.waiting_since && *m.waiting_since == generation) return;
  m.waiting_since = none;

  if (!m.handle) {
    // Nothing to show and nothing shown: no movie is needed yet.
    if (overlay.count() == 0) return sent(m, generation);
    u32 slot = drawing.seams.mod_slot();
    MovieLoad load = load_movie(drawing.seams.store, image_movie_name(slot), image_request_id(slot),
                                drawing.seams.movie);
    if (!load.handle) {
      if (!load.not_up_yet) return cannot_be_shown(m, load.why);
      // Said once: a Reel changes the overlay every 400 ms.
      if (!m.not_up_told) log_line(cat("images: can't be shown: ", load.why));
      m.not_up_told = true;
      m.waiting_since = generation;
      return;
    }
    log_line("images: movie loaded");
    m.handle = static_cast<MovieHandle&&>(*load.handle);
  }
  if (!m.handle->attached) {
    // A movie never attached shows nothing: taking everything away asks
    // nothing of it.
    if (overlay.count() == 0) return sent(m, generation);
    Str why;
    MovieAttach attached = attach_movie(drawing.seams.store, *m.handle, why);
    if (attached == MovieAttach::NotReady) return;
    if (attached == MovieAttach::Failed) return cannot_be_shown(m, why);
    log_line("images: on screen");
  }
  overlay.write_text(m.text);
  MovieArgs args;
  args.text(m.text);
  MovieCall outcome = call_movie(drawing.seams.store, *m.handle, MENU_MOVIE_IMAGES, args);
  // Not ready: the next frame tries again. A refused update is not sent
  // again until the overlay changes.
  if (outcome == MovieCall::NotReady) return;
  if (outcome == MovieCall::Failed) log_line("images: the movie didn't take the update");
  sent(m, generation);
}

void remove_images(ImageDrawing& drawing) {
  ImageMovie& m = drawing.movie;
  if (m.handle) remove_movie(drawing.seams.store, *m.handle);
  m.handle = none;
  m.sent_any = false;
}

}  // namespace zelkor
