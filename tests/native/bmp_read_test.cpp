// Reading back the BMP files the encoder writes: every pixel of a written
// file in place, bottom-up and top-down rows, and the files refused field by
// field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/encode/bmp.h"
#include "src/encode/bmp_read.h"
#include "tests/native/image_fixtures.h"

using namespace zelkor;

namespace {

// A refused image fails the test through EXPECT and yields an empty string, since ASSERT cannot be
// used in a function that returns a value.
std::string bmp_file(const CapturedImage& image) {
  Opt<Vec<u8>> file = encode_bmp(image);
  EXPECT_TRUE(file.has());
  return file ? std::string(file->data(), file->data() + file->size()) : std::string();
}

// Overwrites four bytes in place, lowest byte first, as BMP fields are stored. The file must
// already reach at + 4.
void put32(std::string& file, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) file[at + i] = char(v >> (8 * i));
}

// The pixel (x, y) of the view, counted from the top-left, as R, G, B.
std::vector<u8> pixel(const PixelsView& v, u32 x, u32 y) {
  // The stride is negative for bottom-up files, where data points at the top row near the end of
  // the file. Casting y to i64 keeps the product signed.
  const u8* p = v.data + i64(y) * v.stride + x * 3;
  return {p[2], p[1], p[0]};
}

}  // namespace

TEST(BmpRead, AWrittenFileIsReadBackPixelForPixelFromTheTop) {
  // Rows of 3, 15 and 24 pixel bytes take 4, 16 and 24 in the file, so both padded and unpadded
  // rows are read.
  for (u32 width : {1u, 5u, 8u}) {
    CapturedImage image = fixtures::noise_image(width, 3, width);
    std::string file = bmp_file(image);
    Opt<PixelsView> view = bmp_pixels(Str(file.data(), file.size()));
    ASSERT_TRUE(view.has()) << width;
    EXPECT_EQ(view->width, width);
    EXPECT_EQ(view->height, 3u);
    EXPECT_EQ(view->order, PixelOrder::Bgr);
    // The cast comes before the minus because negating a u32 would wrap. Width 5 gives -16.
    EXPECT_EQ(view->stride, -i64((width * 3 + 3) / 4 * 4)) << "rows stored from the bottom";
    for (u32 y = 0; y < 3; ++y)
      for (u32 x = 0; x < width; ++x) {
        // The captured image has four bytes a pixel, blue first, with its top row first.
        const u8* bgrx = &image.pixels[(y * width + x) * 4];
        EXPECT_EQ(pixel(*view, x, y), (std::vector<u8>{bgrx[2], bgrx[1], bgrx[0]})) << x << "," << y;
      }
  }
}

TEST(BmpRead, ANegativeHeightMeansRowsFromTheTop) {
  CapturedImage image = fixtures::noise_image(2, 2, 9);
  std::string file = bmp_file(image);
  // The same rows in the other order, and the height negated.
  std::string rows = file.substr(54);
  // Two pixels take 6 bytes, padded to 8. The encoder stored the top row second, so swapping the
  // 8-byte halves puts it first.
  file = file.substr(0, 54) + rows.substr(8, 8) + rows.substr(0, 8);
  put32(file, 22, u32(-2));
  Opt<PixelsView> view = bmp_pixels(Str(file.data(), file.size()));
  ASSERT_TRUE(view.has());
  EXPECT_EQ(view->height, 2u);
  EXPECT_EQ(view->stride, 8);
  // Pixel (1, 0) starts at byte 4 of the image; its bytes 4, 5 and 6 are blue, green and red.
  EXPECT_EQ(pixel(*view, 1, 0), (std::vector<u8>{image.pixels[6], image.pixels[5], image.pixels[4]}));
}

TEST(BmpRead, FilesOfAnotherKindOrCutShortAreRefused) {
  // Three pixels take 9 bytes, padded to 12, so this file is 54 + 2 * 12 = 78 bytes. The case with
  // three rows would need 90.
  const std::string good = bmp_file(fixtures::noise_image(3, 2, 4));
  struct Case {
    const char* what;
    void (*spoil)(std::string&);
  };
  // Each entry spoils one thing in an otherwise good file, so a refusal points to that check. The
  // lowest height, -2^31, has no positive counterpart in 32 bits and cannot simply be negated.
  const Case cases[] = {
      {"empty", [](std::string& f) { f.clear(); }},
      {"headers cut", [](std::string& f) { f.resize(53); }},
      {"last row cut", [](std::string& f) { f.pop_back(); }},
      {"signature", [](std::string& f) { f[1] = 'A'; }},
      {"a small info header", [](std::string& f) { put32(f, 14, 12); }},
      {"two planes", [](std::string& f) { f[26] = 2; }},
      {"32 bits a pixel", [](std::string& f) { f[28] = 32; }},
      {"compressed", [](std::string& f) { put32(f, 30, 1); }},
      {"pixels inside the headers", [](std::string& f) { put32(f, 10, 40); }},
      {"pixels past the end", [](std::string& f) { put32(f, 10, 0xFFFFFFF0u); }},
      {"no width", [](std::string& f) { put32(f, 18, 0); }},
      {"a negative width", [](std::string& f) { put32(f, 18, u32(-3)); }},
      {"no height", [](std::string& f) { put32(f, 22, 0); }},
      {"the lowest height", [](std::string& f) { put32(f, 22, 0x80000000u); }},
      {"wider than the limit", [](std::string& f) { put32(f, 18, BMP_READ_MAX_SIDE + 1); }},
      {"more rows than the file", [](std::string& f) { put32(f, 22, 3); }},
  };
  // The unspoiled file must be accepted first, or the refusals below would prove nothing.
  ASSERT_TRUE(bmp_pixels(Str(good.data(), good.size())).has());
  for (const Case& c : cases) {
    std::string file = good;
    c.spoil(file);
    EXPECT_FALSE(bmp_pixels(Str(file.data(), file.size())).has()) << c.what;
  }
}
