/*
 * Checks a BMP's headers and size, then describes its pixels as a view into the same bytes, so
 * those bytes must outlive the view.
 */
#include "src/encode/bmp_read.h"

namespace zelkor {

namespace {

u32 le32(Str b, usize at) {
  return u32(u8(b[at])) | u32(u8(b[at + 1])) << 8 | u32(u8(b[at + 2])) << 16 | u32(u8(b[at + 3])) << 24;
}
u32 le16(Str b, usize at) { return u32(u8(b[at])) | u32(u8(b[at + 1])) << 8; }

}  // namespace

Opt<PixelsView> bmp_pixels(Str bytes) {
  constexpr usize FILE_HEADER = 14;
  constexpr usize INFO_HEADER = 40;
  if (bytes.size() < FILE_HEADER + INFO_HEADER || bytes[0] != 'B' || bytes[1] != 'M') return none;
  u32 offset = le32(bytes, 10);
  u32 info_size = le32(bytes, 14);
  i32 width = i32(le32(bytes, 18));
  i32 height = i32(le32(bytes, 22));
  if (info_size < INFO_HEADER || le16(bytes, 26) != 1 || le16(bytes, 28) != 24 || le32(bytes, 30) != 0)
    return none;
  if (offset < FILE_HEADER + info_size) return none;
  bool top_down = height < 0;
  // Read as 64-bit: -2^31 has no 32-bit opposite.
  u64 rows = top_down ? u64(-i64(height)) : u64(height);
  if (width <= 0 || rows == 0 || u64(width) > BMP_READ_MAX_SIDE || rows > BMP_READ_MAX_SIDE) return none;
  // Width 5 gives 15 bytes, rounded up to 16.
  u64 stride = (u64(width) * 3 + 3) / 4 * 4;
  // The offset test comes first so the subtraction cannot wrap; dividing avoids multiplying rows
  // by stride.
  if (offset > bytes.size() || (bytes.size() - offset) / stride < rows) return none;
  const u8* first = bytes.bytes() + offset;
  PixelsView view;
  view.width = u32(width);
  view.height = u32(rows);
  view.order = PixelOrder::Bgr;
  // Bottom-up files store the top row last, so the view starts there and a negative stride walks
  // back through the file.
  view.data = top_down ? first : first + (rows - 1) * stride;
  view.stride = top_down ? i64(stride) : -i64(stride);
  return view;
}

}  // namespace zelkor
