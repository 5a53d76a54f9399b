#include "zelkor/images/image_picture.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

// [SECTION] Pictures
bool ImagePicture::fits() const {
  return columns >= 1 && rows >= 1 && columns <= IMAGE_MAX_SIDE && rows <= IMAGE_MAX_SIDE &&
         columns * rows <= IMAGE_MAX_CELLS && rgb.size() == usize(columns) * rows * 3;
}

namespace {

// The long side first: the largest `along` (at most the long side and the
// movie's side) whose side across, in proportion, keeps the cells within
// the limit. The side across is never longer than `along`, so the side
// limit holds for both.
ImageGrid grid_along(u32 long_side, u32 short_side) {
  u32 along = long_side < IMAGE_MAX_SIDE ? long_side : IMAGE_MAX_SIDE;
  for (; along > 1; --along) {
    u64 across = (u64(short_side) * along + long_side / 2) / long_side;
    if (across < 1) across = 1;
    if (along * across <= IMAGE_MAX_CELLS) return {along, u32(across)};
  }
  return {1, 1};
}

}  // namespace

ImageGrid image_grid(u32 width, u32 height) {
  if (width == 0 || height == 0) return {0, 0};
  if (width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE && u64(width) * height <= IMAGE_MAX_CELLS)
    return {width, height};
  if (width >= height) return grid_along(width, height);
  ImageGrid g = grid_along(height, width);
  return {g.rows, g.columns};
}

ImagePicture picture_of(const PixelsView& pixels) {
  ImagePicture out;
  ImageGrid grid = image_grid(pixels.width, pixels.height);
  if (!pixels.data || grid.columns == 0) return out;
  out.columns = grid.columns;
  out.rows = grid.rows;
  out.rgb.resize(usize(grid.columns) * grid.rows * 3);
  const usize step = pixels.order == PixelOrder::Bgrx ? 4 : 3;
  const bool rgb_order = pixels.order == PixelOrder::Rgb;
  // Where each output column starts in the source (the last entry is the
  // width); every range holds at least one pixel, since the grid is never
  // wider than the picture.
  Vec<u32> x_start;
  x_start.resize(grid.columns + 1);
  for (u32 c = 0; c <= grid.columns; ++c) x_start[c] = u32(u64(c) * pixels.width / grid.columns);
  Vec<u64> sums;
  sums.resize(usize(grid.columns) * 3);
  for (u32 r = 0; r < grid.rows; ++r) {
    u32 y0 = u32(u64(r) * pixels.height / grid.rows);
    u32 y1 = u32(u64(r + 1) * pixels.height / grid.rows);
    for (u64& s : sums) s = 0;
    for (u32 y = y0; y < y1; ++y) {
      const u8* row = pixels.data + i64(y) * pixels.stride;
      for (u32 c = 0; c < grid.columns; ++c) {
        u64* sum = &sums[usize(c) * 3];
        for (u32 x = x_start[c]; x < x_start[c + 1]; ++x) {
          const u8* p = row + usize(x) * step;
          sum[0] += rgb_order ? p[0] : p[2];
          sum[1] += p[1];
          sum[2] += rgb_order ? p[2] : p[0];
        }
      }
    }
    for (u32 c = 0; c < grid.columns; ++c) {
      u64 count = u64(x_start[c + 1] - x_start[c]) * (y1 - y0);
      for (u32 k = 0; k < 3; ++k)
        out.rgb[(usize(r) * grid.columns + c) * 3 + k] = u8((sums[usize(c) * 3 + k] + count / 2) / count);
    }
  }
  return out;
}

// [SECTION] The movie's text
bool ImagePlace::fits() const {
  auto within = [](i32 v) { return v >= -IMAGE_PLACE_LIMIT && v <= IMAGE_PLACE_LIMIT; };
  return within(x) && within(y) && width >= 1 && height >= 1 && width <= IMAGE_PLACE_LIMIT &&
         height <= IMAGE_PLACE_LIMIT;
}

void append_image_record(String& out, const ImagePlace& place, const ImagePicture& picture) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  if (!out.empty()) out.push('\n');
  out.reserve(out.size() + 48 + picture.rgb.size() * 2);
  const i64 numbers[] = {place.x, place.y, place.width, place.height, picture.columns, picture.rows};
  for (i64 n : numbers) {
    append_i64(out, n);
    out.push(' ');
  }
  for (u8 b : picture.rgb) {
    out.push(HEX[b >> 4]);
    out.push(HEX[b & 15]);
  }
}

}  // namespace zelkor
