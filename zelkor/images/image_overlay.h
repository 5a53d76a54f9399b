// The image overlay: pictures a mod shows at a place and size on the screen,
// drawn by a copy of the menu movie of their own (its image layer, under the
// menu). A mod changes the set through the overlay in its context
// (`c.shared.images`); once a frame the runtime hands the whole set to the
// movie when it changed since the last call (zelkor/menu/image_drawing.h).
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor/images/image_picture.h"

namespace zelkor {

// Pictures shown at once, over every id.
constexpr u32 IMAGE_MAX_SHOWN = 4;

class ImageOverlay {
 public:
  // Shows `picture` under the mod's `id` at `place`: a new id is drawn above
  // the pictures shown before it, a shown id is replaced where it is in that
  // order. Nothing changes (and nothing is sent) when the id already shows
  // the same picture at the same place. Refused, with nothing changed, for a
  // place outside the limits, a picture that is empty or does not fit them
  // (picture_of makes one that does), or a fifth picture.
  Status show(u32 id, const ImagePlace& place, const ImagePicture& picture);
  // Takes the id's picture away (nothing when it shows none).
  void hide(u32 id);
  void hide_all();

  bool shows(u32 id) const;
  usize count() const { return shown_.size(); }
  // Changes with every change of what is shown.
  u64 generation() const { return generation_; }
  // The text of zelkor_images for what is shown now ("" for nothing).
  void write_text(String& out) const;

 private:
  struct Shown {
    u32 id;
    ImagePlace place;
    ImagePicture picture;
  };
  Shown* find(u32 id);
  Vec<Shown> shown_;  // in drawing order
  u64 generation_ = 0;
};

}  // namespace zelkor
