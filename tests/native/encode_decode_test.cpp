// The encoders' files read back by decoders we did not write: libpng reads
// every PNG, and a Python script using only struct every BMP, and the pixels
// are compared with the source picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "tests/native/image_fixtures.h"

using namespace zelkor;

#ifndef ZK_SOURCE_DIR
#error "the unit tests need ZK_SOURCE_DIR (set by cmake/native.cmake)"
#endif

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper; the test itself runs on
// with the failure recorded.
void write_file(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  ASSERT_TRUE(out.good()) << path;
}

// The PNG as libpng decodes it into B, G, R rows top-down, or a failure
// with libpng's message.
::testing::AssertionResult libpng_gives(const Vec<uint8_t>& file, const CapturedImage& source) {
  png_image image;
  // libpng's simplified API wants the struct zeroed and the version set before the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  if (image.width != source.width || image.height != source.height) {
    // Leaving between begin and finish has to release what libpng holds; a failed begin or a
    // finished read has done so itself.
    png_image_free(&image);
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height;
  }
  // At this point the format still describes the file: exactly RGB means 8-bit channels, no alpha
  // and no palette.
  if (image.format != PNG_FORMAT_RGB) {
    png_image_free(&image);
    return ::testing::AssertionFailure() << "not 8-bit RGB: format " << image.format;
  }
  // Asks libpng to convert, so that channel c lines up with byte c of the source. It must precede
  // PNG_IMAGE_SIZE, which depends on the format.
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return ::testing::AssertionFailure() << "libpng: " << image.message;
  // Steps of 3 against 4: the last channel of pixel 2 compares pixels[8] with source.pixels[10].
  // The source's fourth byte is never compared.
  for (size_t i = 0, n = size_t(source.width) * source.height; i < n; ++i)
    for (size_t c = 0; c < 3; ++c)
      if (pixels[i * 3 + c] != source.pixels[i * 4 + c])
        return ::testing::AssertionFailure() << "pixel " << i << " differs";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(EncodeDecode, LibpngAndPythonDecodeEveryFileToTheSourcePixels) {
  if (std::system("python3 -c 'import struct' >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "python3 is needed for this test";
  std::string pattern = (std::filesystem::temp_directory_path() / "zk-encode-XXXXXX").string();
  // mkdtemp writes the real name over the X's in the string, so the path is made from it only
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder(pattern);

  // Widths 1, 3 and 4 give BMP rows with and without padding. A row of 21845 pixels is 65535
  // bytes, and PNG's filter byte makes it 65536, one more than a stored deflate block can hold.
  std::vector<std::pair<uint32_t, uint32_t>> sizes = {
      {1, 1}, {3, 2}, {4, 2}, {21845, 1}, {21845, 2}, {28, 800}, {10, 2200}, {1560, 50}, {1920, 1080}};
  // A fixed seed, so a failing size comes back on the next run.
  std::mt19937 random(20250314);
  for (int i = 0; i < 24; ++i)
    sizes.push_back({uint32_t(random() % 70 + 1), uint32_t(random() % 70 + 1)});

  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto [w, h] = sizes[i];
    CapturedImage image = fixtures::noise_image(w, h, uint32_t(i + 1));
    Opt<Vec<uint8_t>> png = encode_png(image);
    Opt<Vec<uint8_t>> bmp = encode_bmp(image);
    ASSERT_TRUE(png.has() && bmp.has()) << w << "x" << h;
    EXPECT_TRUE(libpng_gives(*png, image)) << w << "x" << h;
    // The .bgrx file is bare pixels without a header, so the name carries the size.
    const std::string stem =
        "picture" + std::to_string(i) + "_" + std::to_string(w) + "x" + std::to_string(h);
    write_file(folder / (stem + ".bgrx"), image.pixels.data(), image.pixels.size());
    write_file(folder / (stem + ".bmp"), bmp->data(), bmp->size());
  }

  const std::string command = std::string("python3 \"") + ZK_SOURCE_DIR +
                              "/tests/tools/decode_bmp.py\" \"" + folder.string() + "\"";
  // EXPECT rather than ASSERT, so the folder is still removed after a failed decode.
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove_all(folder);
}
