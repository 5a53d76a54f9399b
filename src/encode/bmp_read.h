// Reading back a 24-bit BMP of the kind encode_bmp writes (the feed's
// photos and Reel frames), for pictures shown beside the menu. The file comes
// from the disk, so every field is checked before a pixel is read.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor/images/image_picture.h"

namespace zelkor {

// Files with a side above this are refused.
constexpr u32 BMP_READ_MAX_SIDE = 16384;

// The pixels of `bytes`, read in place (the view points into `bytes`): a
// "BM" file with an info header of at least 40 bytes, one plane, 24 bits a
// pixel, no compression, rows bottom-up (a positive height) or top-down (a
// negative one), each padded to a multiple of 4, all inside the file. None
// for anything else.
Opt<PixelsView> bmp_pixels(Str bytes);

}  // namespace zelkor
