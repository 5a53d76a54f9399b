// The encoders' files read back by an independent decoder: a Python script
// using only zlib and struct decodes every PNG and BMP written here and
// compares the pixels with the source picture.
#include <gtest/gtest.h>

#include <cstdlib>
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

void write_file(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace

TEST(EncodeDecode, PythonDecodesEveryFileToTheSourcePixels) {
  if (std::system("python3 -c 'import zlib, struct' >/dev/null 2>&1") != 0)
    GTEST_FAIL() << "python3 with zlib is needed for this test";
  std::string pattern = (std::filesystem::temp_directory_path() / "zk-encode-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder(pattern);

  std::vector<std::pair<uint32_t, uint32_t>> sizes = {
      {1, 1}, {3, 2}, {4, 2}, {21845, 1}, {21845, 2}, {28, 800}, {10, 2200}, {1560, 50}, {1920, 1080}};
  std::mt19937 random(20250314);
  for (int i = 0; i < 24; ++i)
    sizes.push_back({uint32_t(random() % 70 + 1), uint32_t(random() % 70 + 1)});

  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto [w, h] = sizes[i];
    CapturedImage image = fixtures::noise_image(w, h, uint32_t(i + 1));
    Opt<Vec<uint8_t>> png = encode_png(image);
    Opt<Vec<uint8_t>> bmp = encode_bmp(image);
    ASSERT_TRUE(png.has() && bmp.has()) << w << "x" << h;
    const std::string stem =
        "picture" + std::to_string(i) + "_" + std::to_string(w) + "x" + std::to_string(h);
    write_file(folder / (stem + ".bgrx"), image.pixels.data(), image.pixels.size());
    write_file(folder / (stem + ".png"), png->data(), png->size());
    write_file(folder / (stem + ".bmp"), bmp->data(), bmp->size());
  }

  const std::string command = std::string("python3 \"") + ZK_SOURCE_DIR +
                              "/tests/tools/decode_png.py\" \"" + folder.string() + "\"";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::filesystem::remove_all(folder);
}
