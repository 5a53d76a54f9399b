// Pictures for the image overlay: a small grid of pixels, reduced from any
// picture a mod holds, and the text of the menu movie's zelkor_images root
// function that carries them (its format is the movie's, described in
// assets/menu_movie/ImageLayer.hx and docs/sdk-guide.md).
//
// [SECTION] Limits
// [SECTION] Pictures
// [SECTION] The movie's text
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// [SECTION] Limits ---------------------------------------------------------------
// The movie's own (ImageLayer.hx, MAX_SIDE and MAX_CELLS): a grid of at
// most 256 pixels a side and 9,216 pixels (128 x 72) in all. Each pixel is
// six characters of the text, so one picture stays under 56 KB of text.
constexpr u32 IMAGE_MAX_SIDE = 256;
constexpr u32 IMAGE_MAX_CELLS = 9216;
// Places on the 1920 x 1080 stage: corners within +-IMAGE_PLACE_LIMIT,
// sizes from 1 to IMAGE_PLACE_LIMIT (the movie reads up to six digits).
constexpr i32 IMAGE_PLACE_LIMIT = 10000;

// [SECTION] Pictures -------------------------------------------------------------
struct ImagePicture {
  u32 columns = 0;
  u32 rows = 0;
  Vec<u8> rgb;  // columns * rows * 3 bytes: R, G, B; rows from the top, each from the left

  bool empty() const { return columns == 0 || rows == 0; }
  // The grid is within the limits and rgb holds exactly its pixels.
  bool fits() const;
  bool operator==(const ImagePicture& o) const {
    return columns == o.columns && rows == o.rows && rgb == o.rgb;
  }
};

enum class PixelOrder : u8 {
  Rgb,   // 3 bytes a pixel: R, G, B
  Bgr,   // 3 bytes: B, G, R (a 24-bit BMP's rows)
  Bgrx,  // 4 bytes: B, G, R and one unused (a 32-bit screen capture)
};

// Pixels a mod holds, read in place. `data` points at the top row; `stride`
// is the step in bytes from one row to the one below, negative for rows
// stored from the bottom up (a BMP file: `data` is then its last row).
struct PixelsView {
  const u8* data = nullptr;
  u32 width = 0;
  u32 height = 0;
  i64 stride = 0;
  PixelOrder order = PixelOrder::Rgb;
};

// The grid a width x height picture gets: its own size when that is within
// the limits, else the largest grid of about the same shape that is (each
// side at least 1). {0, 0} for an empty picture.
struct ImageGrid {
  u32 columns;
  u32 rows;
};
ImageGrid image_grid(u32 width, u32 height);

// The picture on the grid of image_grid: each pixel the average of the
// source pixels it covers. Empty for a view without pixels.
ImagePicture picture_of(const PixelsView& pixels);

// [SECTION] The movie's text -----------------------------------------------------
// Where a picture is drawn, in units of the 1920 x 1080 stage (the menu's
// top-left corner is at 72, 72 and its right edge at 747).
struct ImagePlace {
  i32 x = 0;
  i32 y = 0;
  i32 width = 0;
  i32 height = 0;

  bool fits() const;  // within IMAGE_PLACE_LIMIT, sizes at least 1
  bool operator==(const ImagePlace& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// One record of the text, "{x} {y} {width} {height} {columns} {rows}
// {pixels}", appended to `out` (after a line feed when `out` is not empty).
void append_image_record(String& out, const ImagePlace& place, const ImagePicture& picture);

}  // namespace zelkor
