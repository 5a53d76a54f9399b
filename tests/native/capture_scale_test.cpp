// The scaling step of a scaled capture: nearest neighbour down to a width,
// height in proportion, whole pixels copied.
#include <gtest/gtest.h>

#include "src/screenshot/capture.h"

using namespace zelkor;

namespace {

// Pixel (x, y) holds x and y in its first bytes, so any copy shows its source.
CapturedImage numbered(u32 width, u32 height) {
  CapturedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(usize(width) * height * 4, 0);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      u8* p = &image.pixels[(usize(y) * width + x) * 4];
      p[0] = u8(x);
      p[1] = u8(x >> 8);
      p[2] = u8(y);
      p[3] = u8(y >> 8);
    }
  return image;
}

u32 source_x(const CapturedImage& image, u32 x, u32 y) {
  const u8* p = &image.pixels[(usize(y) * image.width + x) * 4];
  return p[0] | (u32(p[1]) << 8);
}
u32 source_y(const CapturedImage& image, u32 x, u32 y) {
  const u8* p = &image.pixels[(usize(y) * image.width + x) * 4];
  return p[2] | (u32(p[3]) << 8);
}

}  // namespace

TEST(CaptureScale, SizesInProportion) {
  struct Case {
    u32 width, height, max_width, out_width, out_height;
  } cases[] = {
      {3840, 2160, 1280, 1280, 720}, {1000, 500, 1280, 1000, 500}, {1280, 720, 1280, 1280, 720},
      {1920, 1080, 640, 640, 360},   {5000, 2, 640, 640, 1},       {7, 3, 2, 2, 1},
  };
  for (const Case& c : cases) {
    Opt<CapturedImage> out = scale_to_width(numbered(c.width, c.height), c.max_width);
    ASSERT_TRUE(out.has());
    EXPECT_EQ(out->width, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(out->height, c.out_height) << c.width << "x" << c.height;
    EXPECT_EQ(out->pixels.size(), usize(c.out_width) * c.out_height * 4);
  }
}

TEST(CaptureScale, NearestNeighbourRowsAndColumns) {
  Opt<CapturedImage> out = scale_to_width(numbered(10, 6), 4);  // to 4x2
  ASSERT_TRUE(out.has());
  ASSERT_EQ(out->height, 2u);
  const u32 columns[] = {0, 2, 5, 7};  // floor(j * 10 / 4)
  const u32 rows[] = {0, 3};           // floor(i * 6 / 2)
  for (u32 i = 0; i < 2; ++i)
    for (u32 j = 0; j < 4; ++j) {
      EXPECT_EQ(source_x(*out, j, i), columns[j]);
      EXPECT_EQ(source_y(*out, j, i), rows[i]);
    }
  // Unchanged when no wider: every pixel where it was.
  CapturedImage same = numbered(3, 2);
  Opt<CapturedImage> kept = scale_to_width(same, 3);
  ASSERT_TRUE(kept.has());
  EXPECT_EQ(kept->pixels, numbered(3, 2).pixels);
}

TEST(CaptureScale, EmptyOrShortPicturesFail) {
  EXPECT_FALSE(scale_to_width(numbered(0, 5), 4).has());
  EXPECT_FALSE(scale_to_width(numbered(5, 0), 4).has());
  CapturedImage short_one = numbered(4, 4);
  short_one.pixels.resize(4 * 4 * 4 - 1);
  EXPECT_FALSE(scale_to_width(short_one, 2).has());
}
