// 24-bit BMP: the classic 54-byte headers, rows bottom-up, each padded with
// zero bytes to a multiple of 4.
#pragma once

#include "src/encode/captured_image.h"
#include "src/encode/kernels.h"
#include "zelkor-rt/base/opt.h"

namespace zelkor {

struct BmpLayout {
  u64 stride;       // 3 * width rounded up to a multiple of 4
  u64 pixel_bytes;  // S = stride * height
  u64 file_size;    // 54 + S
};

constexpr u32 BMP_HEADERS_SIZE = 54;

// None when a side is 0, width * height reaches 2^62 or the file size does
// not fit its 32-bit field.
Opt<BmpLayout> bmp_layout(u32 width, u32 height);

// The BMP file of the picture, or none (refused by bmp_layout, or fewer than
// width * height * 4 pixel bytes).
Opt<Vec<u8>> encode_bmp(const CapturedImage& image);
Opt<Vec<u8>> encode_bmp_with(const CapturedImage& image, EncodePath path);

}  // namespace zelkor
