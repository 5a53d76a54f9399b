/*
 * Keeps the list of pictures on show, one entry per id, and writes it out as records. show() and
 * hide() raise generation_ only when the list really changes, so an unchanged number means
 * write_text() would give the same text. A replaced picture keeps its position and a new one goes
 * last, which is also the order of the records.
 */
#include "zelkor/images/image_overlay.h"

namespace zelkor {

ImageOverlay::Shown* ImageOverlay::find(u32 id) {
  for (Shown& s : shown_)
    if (s.id == id) return &s;
  return nullptr;
}

bool ImageOverlay::shows(u32 id) const {
  for (const Shown& s : shown_)
    if (s.id == id) return true;
  return false;
}

Status ImageOverlay::show(u32 id, const ImagePlace& place, const ImagePicture& picture) {
  if (!place.fits()) return Error::invalid_argument("the place is outside the stage's limits");
  if (!picture.fits()) return Error::invalid_argument("the picture is empty or larger than the movie takes");
  Shown* same = find(id);
  if (same) {
    if (same->place == place && same->picture == picture) return Status::ok();
    same->place = place;
    same->picture = picture;
  } else {
    // The limit applies to new ids only; a picture already shown can still be changed when the
    // list is full.
    if (shown_.size() >= IMAGE_MAX_SHOWN) return Error::refused("four pictures are shown already");
    shown_.push(Shown{id, place, picture});
  }
  ++generation_;
  return Status::ok();
}

void ImageOverlay::hide(u32 id) {
  usize before = shown_.size();
  shown_.remove_if([id](const Shown& s) { return s.id == id; });
  if (shown_.size() != before) ++generation_;
}

void ImageOverlay::hide_all() {
  if (shown_.empty()) return;
  shown_.clear();
  ++generation_;
}

void ImageOverlay::write_text(String& out) const {
  out.clear();
  for (const Shown& s : shown_) append_image_record(out, s.place, s.picture);
}

}  // namespace zelkor
