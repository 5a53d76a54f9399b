// The BMP encoder: headers field by field, strides and fill bytes, bottom-up
// rows, refusals, and the same bytes on every kernel path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/encode/bmp.h"
#include "tests/native/image_fixtures.h"

using namespace zelkor;
using fixtures::le16;
using fixtures::le32;

namespace {

// Returns an empty vector when the encoder refuses, so callers check the size before they index
// into the result.
std::vector<uint8_t> encode(const CapturedImage& image, EncodePath path) {
  Opt<Vec<uint8_t>> file = encode_bmp_with(image, path);
  EXPECT_TRUE(file.has());
  return file ? fixtures::bytes_of(*file) : std::vector<uint8_t>();
}

// Checks every header field and every pixel and fill byte against the image.
void check_bmp(const std::vector<uint8_t>& file, const CapturedImage& image) {
  const uint32_t w = image.width, h = image.height;
  // Rounds the row up to a multiple of 4: width 5 has 15 pixel bytes and a stride of 16.
  const uint32_t stride = (3 * w + 3) / 4 * 4;
  // ASSERT, because the reads below rely on this size. It leaves only this function; the calling
  // test runs on.
  ASSERT_EQ(file.size(), 54u + size_t(stride) * h);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(&file[2]), file.size());
  EXPECT_EQ(le32(&file[6]), 0u);
  EXPECT_EQ(le32(&file[10]), 54u);
  EXPECT_EQ(le32(&file[14]), 40u);
  EXPECT_EQ(le32(&file[18]), w);
  EXPECT_EQ(le32(&file[22]), h);
  EXPECT_EQ(le16(&file[26]), 1);
  EXPECT_EQ(le16(&file[28]), 24);
  EXPECT_EQ(le32(&file[30]), 0u);
  EXPECT_EQ(le32(&file[34]), stride * h);
  EXPECT_EQ(le32(&file[38]), 2835u);
  EXPECT_EQ(le32(&file[42]), 2835u);
  EXPECT_EQ(le32(&file[46]), 0u);
  EXPECT_EQ(le32(&file[50]), 0u);
  for (uint32_t stored = 0; stored < h; ++stored) {
    const uint8_t* row = &file[54 + size_t(stored) * stride];
    // Stored row 0 is the image's last row. Source pixels take 4 bytes and stored ones 3, so the
    // fourth source byte is never compared.
    const uint8_t* src = image.pixels.data() + size_t(h - 1 - stored) * w * 4;  // bottom-up
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(row[3 * x + c], src[4 * x + c]) << "row " << stored << " pixel " << x;
    for (uint32_t f = 3 * w; f < stride; ++f) ASSERT_EQ(row[f], 0) << "fill byte";
  }
}

}  // namespace

TEST(Bmp, OnePixelFile) {
  CapturedImage image;
  image.width = image.height = 1;
  for (uint8_t b : {10, 20, 30, 255}) image.pixels.push(b);
  std::vector<uint8_t> file = encode(image, encode_path_best());
  ASSERT_EQ(file.size(), 58u);
  // The last byte is row fill, not the pixel's fourth byte: that was 255 and must not be copied.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()),
            (std::vector<uint8_t>{0x0A, 0x14, 0x1E, 0x00}));
  check_bmp(file, image);
}

TEST(Bmp, StridesAndFillBytes) {
  struct Case {
    uint32_t width, stride;
  };
  // The widths cover every amount of fill: 1 byte for widths 1 and 5, 2 for width 2, 3 for widths
  // 3 and 7, none for width 4.
  for (Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{7, 24}}) {
    SCOPED_TRACE(c.width);
    Opt<BmpLayout> layout = bmp_layout(c.width, 3);
    ASSERT_TRUE(layout.has());
    EXPECT_EQ(layout->stride, c.stride);
    EXPECT_EQ(layout->pixel_bytes, 3u * c.stride);
    EXPECT_EQ(layout->file_size, 54u + 3u * c.stride);
    CapturedImage image = fixtures::noise_image(c.width, 3, c.width);
    check_bmp(encode(image, encode_path_best()), image);
  }
}

TEST(Bmp, RowsAreStoredBottomUp) {
  CapturedImage image;
  image.width = 1;
  image.height = 2;
  for (uint8_t b : {1, 2, 3, 0, 4, 5, 6, 0}) image.pixels.push(b);  // top row 1,2,3
  std::vector<uint8_t> file = encode(image, encode_path_best());
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()),
            (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(Bmp, EveryPathGivesThePortableBytes) {
  for (uint32_t w : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 12u, 16u, 31u, 32u, 33u, 35u, 36u,
                     100u, 1919u, 1920u, 3841u}) {
    // Heights vary from 2 to 6 with the width; 1919 gives 6.
    const uint32_t h = w % 5 + 2;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    CapturedImage image = fixtures::noise_image(w, h, w + 17);
    std::vector<uint8_t> portable = encode(image, EncodePath::portable);
    // The portable output is checked against the image first, because it then serves as the
    // reference for the other paths.
    check_bmp(portable, image);
    for (EncodePath path : ENCODE_PATHS) {
      // A path this machine cannot run is skipped, so a pass covers only the supported ones.
      if (path == EncodePath::portable || !encode_path_supported(path)) continue;
      SCOPED_TRACE(encode_path_name(path));
      // Comparing inside ASSERT_TRUE keeps a mismatch from printing both whole files.
      ASSERT_TRUE(encode(image, path) == portable);
    }
  }
}

TEST(Bmp, RefusesEmptyShortAndOversizedPictures) {
  for (auto [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 0}, {0, 0}}) {
    CapturedImage image;
    image.width = w;
    image.height = h;
    EXPECT_FALSE(encode_bmp(image).has());
    EXPECT_FALSE(bmp_layout(w, h).has());
  }
  CapturedImage short_image = fixtures::noise_image(3, 3);
  // The size still says 3x3, but the buffer is now one byte short of what that needs, and the
  // encoder must notice before reading it.
  short_image.pixels.pop();
  EXPECT_FALSE(encode_bmp(short_image).has());

  // Only the layout is asked for, so sizes no buffer could hold can be tried.
  EXPECT_FALSE(bmp_layout(1u << 31, 1u << 31).has());
  EXPECT_FALSE(bmp_layout(U32_MAX, U32_MAX).has());
  // Width 1: 4 bytes a row; the file size field holds at most 2^32 - 1.
  const uint32_t tallest = (U32_MAX - 54) / 4;
  // The tallest height is 1073741810, giving a file of 4294967294 bytes, one below the limit.
  // Another row adds 4 and no longer fits.
  Opt<BmpLayout> edge = bmp_layout(1, tallest);
  ASSERT_TRUE(edge.has());
  EXPECT_EQ(edge->file_size, 54ull + 4ull * tallest);
  EXPECT_FALSE(bmp_layout(1, tallest + 1).has());
  // Three bytes for each of these 1431655765 pixels come to exactly 2^32 - 1. Rounding up to a
  // multiple of 4 gives 2^32, which would wrap to 0 in 32-bit arithmetic and make the row look
  // empty.
  EXPECT_FALSE(bmp_layout(U32_MAX / 3, 2).has());
}
