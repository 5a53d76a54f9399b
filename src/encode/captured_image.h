// The picture the encoders take: the game window's pixels as the screen
// capture delivers them.
#pragma once

#include "zelkor-rt/base/opt.h"  // what the encoders of a picture give back
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// Pixels as GDI delivers them for a 32-bit top-down DIB: rows from top to
// bottom, each pixel B, G, R, X (X is whatever GDI left there; never used).
struct CapturedImage {
  u32 width = 0;
  u32 height = 0;
  Vec<u8> pixels;  // width * height * 4 bytes
};

}  // namespace zelkor
