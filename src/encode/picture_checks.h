// The checks both encoders make before they size or fill a file.
#pragma once

#include "src/encode/captured_image.h"

namespace zelkor {

// No empty side, and width * height below 2^62, so the small multiples of it
// each layout computes stay within 64 bits.
inline bool sides_encodable(u32 width, u32 height) {
  return width != 0 && height != 0 && u64(width) * height < (u64(1) << 62);
}

// Whether the buffer holds all width * height pixels of 4 bytes the encoders
// read (a shorter one is refused, never read past).
inline bool pixels_complete(const CapturedImage& image) {
  return image.pixels.size() / 4 >= u64(image.width) * image.height;
}

}  // namespace zelkor
