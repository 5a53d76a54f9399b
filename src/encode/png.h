// PNG without compression: 8-bit RGB, no interlace, filter 0 on every row,
// the rows wrapped in stored deflate blocks inside one IDAT chunk.
#pragma once

#include "src/encode/kernels.h"
#include "src/encode/captured_image.h"

namespace zelkor {

// Sizes of the PNG of a width x height picture.
struct PngLayout {
  u64 raw_size;   // R: height * (1 + 3 * width), filter bytes included
  u64 blocks;     // stored blocks of at most 65,535 raw bytes
  u64 idat_size;  // L: zlib header, block headers, raw data, Adler-32
  u64 file_size;  // 57 + L
};

constexpr u64 STORED_BLOCK_MAX = 65535;

// None when a side is 0, width * height reaches 2^62, a size overflows or the
// IDAT chunk (L + 4 with its type) would not fit its 32-bit length.
Opt<PngLayout> png_layout(u32 width, u32 height);

// How a file of file_bytes is written beside a last-level cache of
// cache_bytes: streamed when it is larger (it could not stay there, and each
// of its lines would first be read from memory only to be overwritten);
// through the caches otherwise, where the rows are reordered straight into
// the file and checksummed there, which costs fewer instructions, and where
// whoever writes the file out next finds it.
Stores png_stores_for(u64 file_bytes, u64 cache_bytes);

// The PNG file of the picture, or none (a picture refused by png_layout, or
// fewer than width * height * 4 pixel bytes).
Opt<Vec<u8>> encode_png(const CapturedImage& image);
// The same on a chosen kernel path (tests and benchmarks compare them), with
// the stores png_stores_for picks or the ones given; every choice gives the
// same bytes.
Opt<Vec<u8>> encode_png_with(const CapturedImage& image, EncodePath path);
Opt<Vec<u8>> encode_png_with(const CapturedImage& image, EncodePath path, Stores stores);

}  // namespace zelkor
