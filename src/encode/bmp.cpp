// The BMP encoder: headers, then the rows from the bottom of the picture up,
// each reordered straight into the file and padded with zeros.
#include "src/encode/bmp.h"
#include "src/encode/picture_checks.h"

namespace zelkor {

namespace {

constexpr u32 PIXELS_PER_METRE = 2835;  // 72 DPI
// The file is filled a row at a time from its end back, and the processor's
// prefetchers only follow a stream after a few misses on it: asking for the
// first lines of the next row while this one is converted keeps its start
// from waiting on memory.
constexpr u64 PREFETCH_LINES = 16;

u8* put_le16(u8* out, u16 value) {
  out[0] = u8(value);
  out[1] = u8(value >> 8);
  return out + 2;
}

u8* put_le32(u8* out, u32 value) {
  out[0] = u8(value);
  out[1] = u8(value >> 8);
  out[2] = u8(value >> 16);
  out[3] = u8(value >> 24);
  return out + 4;
}

}  // namespace

Opt<BmpLayout> bmp_layout(u32 width, u32 height) {
  if (!sides_encodable(width, height)) return none;
  BmpLayout layout;
  layout.stride = (3 * u64(width) + 3) & ~u64(3);
  if (__builtin_mul_overflow(layout.stride, u64(height), &layout.pixel_bytes)) return none;
  if (layout.pixel_bytes > u64(U32_MAX) - BMP_HEADERS_SIZE) return none;
  layout.file_size = BMP_HEADERS_SIZE + layout.pixel_bytes;
  return layout;
}

Opt<Vec<u8>> encode_bmp(const CapturedImage& image) {
  return encode_bmp_with(image, encode_path_best());
}

Opt<Vec<u8>> encode_bmp_with(const CapturedImage& image, EncodePath path) {
  Opt<BmpLayout> found = bmp_layout(image.width, image.height);
  if (!found) return none;
  const BmpLayout layout = *found;
  const u64 width = image.width;
  if (!pixels_complete(image)) return none;
  const EncodeKernels& k = encode_kernels(path);

  Vec<u8> file;
  file.resize_uninit(usize(layout.file_size));
  u8* const start = file.data();
  u8* out = start;
  *out++ = 'B';
  *out++ = 'M';
  out = put_le32(out, u32(layout.file_size));
  out = put_le32(out, 0);                 // reserved
  out = put_le32(out, BMP_HEADERS_SIZE);  // pixel data offset
  out = put_le32(out, 40);                // BITMAPINFOHEADER
  out = put_le32(out, image.width);
  out = put_le32(out, image.height);      // positive: bottom-up rows
  out = put_le16(out, 1);                 // planes
  out = put_le16(out, 24);                // bits per pixel
  out = put_le32(out, 0);                 // BI_RGB
  out = put_le32(out, u32(layout.pixel_bytes));
  out = put_le32(out, PIXELS_PER_METRE);
  out = put_le32(out, PIXELS_PER_METRE);
  out = put_le32(out, 0);                 // colours used
  out = put_le32(out, 0);                 // important colours

  // The picture is read top-down, the order the memory prefetchers follow
  // best, so the file is filled from its last row back to its first.
  const u64 fill = layout.stride - 3 * width;
  const u8* src = image.pixels.data();
  for (u32 row = 0; row < image.height; ++row, src += width * 4) {
    u8* dst = out + u64(image.height - 1 - row) * layout.stride;
    if (row + 1 < image.height) {
      const u8* next = dst - layout.stride;
      for (u64 line = 0; line < PREFETCH_LINES && line * 64 < layout.stride; ++line)
        __builtin_prefetch(next + line * 64, 1, 3);
    }
    k.bgr_from_bgrx(dst, src, usize(width));
    for (u64 i = 0; i < fill; ++i) dst[3 * width + i] = 0;
  }
  out += layout.pixel_bytes;
  ZK_CHECK(out == start + layout.file_size, "BMP size differs from its layout");
  return file;
}

}  // namespace zelkor
