// The PNG encoder: exact bytes of small files, the stored-block layout at its
// edges, sizes, refusals, and the same bytes on every kernel path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/encode/png.h"
#include "tests/native/image_fixtures.h"

using namespace zelkor;
using fixtures::be32;

namespace {

struct StoredBlock {
  bool final;
  uint32_t size;
};

// Reads a PNG the way a decoder restricted to stored blocks would, checking
// every field, length and checksum; fills the stored blocks it met and
// returns the raw image data (empty after a failed check).
std::vector<uint8_t> read_png(const std::vector<uint8_t>& file, uint32_t width, uint32_t height,
                              std::vector<StoredBlock>* blocks_out = nullptr) {
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_GE(file.size(), 57u);
  if (file.size() < 57) return {};
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
            std::vector<uint8_t>(signature, signature + 8));
  EXPECT_EQ(be32(&file[8]), 13u);
  EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "IHDR");
  EXPECT_EQ(be32(&file[16]), width);
  EXPECT_EQ(be32(&file[20]), height);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 24, file.begin() + 29),
            (std::vector<uint8_t>{8, 2, 0, 0, 0}));
  EXPECT_EQ(be32(&file[29]), fixtures::crc32_bitwise(&file[12], 17));
  const uint32_t idat = be32(&file[33]);
  EXPECT_EQ(std::string(file.begin() + 37, file.begin() + 41), "IDAT");
  EXPECT_EQ(file.size(), 57u + idat);
  if (file.size() != 57u + idat) return {};
  EXPECT_EQ(file[41], 0x78);
  EXPECT_EQ(file[42], 0x01);
  EXPECT_EQ((file[41] * 256 + file[42]) % 31, 0);  // zlib header check bits
  std::vector<uint8_t> raw;
  std::vector<StoredBlock> blocks;
  size_t at = 43;
  const size_t end = 41 + idat - 4;  // the Adler-32 follows the blocks
  bool final = false;
  while (!final) {
    if (at + 5 > end) {
      ADD_FAILURE() << "blocks run past the IDAT data";
      return {};
    }
    EXPECT_LE(file[at], 1);
    final = file[at] == 1;
    const uint16_t len = fixtures::le16(&file[at + 1]);
    const uint16_t nlen = fixtures::le16(&file[at + 3]);
    EXPECT_EQ(uint16_t(~len), nlen);
    at += 5;
    if (at + len > end) {
      ADD_FAILURE() << "block runs past the IDAT data";
      return {};
    }
    raw.insert(raw.end(), file.begin() + at, file.begin() + at + len);
    blocks.push_back({final, len});
    at += len;
  }
  EXPECT_EQ(at, end);
  EXPECT_EQ(be32(&file[end]), fixtures::adler32_simple(raw.data(), raw.size()));
  EXPECT_EQ(be32(&file[end + 4]), fixtures::crc32_bitwise(&file[37], 4 + idat));
  const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(std::vector<uint8_t>(file.end() - 12, file.end()),
            std::vector<uint8_t>(iend, iend + 12));
  if (blocks_out) *blocks_out = blocks;
  return raw;
}

// Filter byte 0, then R, G, B of each pixel, per row.
std::vector<uint8_t> expected_raw(const CapturedImage& image) {
  std::vector<uint8_t> raw;
  const uint8_t* p = image.pixels.data();
  for (uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < image.width; ++x, p += 4) {
      raw.push_back(p[2]);
      raw.push_back(p[1]);
      raw.push_back(p[0]);
    }
  }
  return raw;
}

std::vector<uint8_t> encode(const CapturedImage& image, EncodePath path) {
  Opt<Vec<uint8_t>> file = encode_png_with(image, path);
  EXPECT_TRUE(file.has());
  return file ? fixtures::bytes_of(*file) : std::vector<uint8_t>();
}

std::vector<uint8_t> encode(const CapturedImage& image, EncodePath path, Stores stores) {
  Opt<Vec<uint8_t>> file = encode_png_with(image, path, stores);
  EXPECT_TRUE(file.has());
  return file ? fixtures::bytes_of(*file) : std::vector<uint8_t>();
}

}  // namespace

TEST(Png, OnePixelFileByteForByte) {
  CapturedImage image;
  image.width = image.height = 1;
  for (uint8_t b : {10, 20, 30, 255}) image.pixels.push(b);
  std::vector<uint8_t> want = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,  //
                               0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0};
  uint32_t ihdr_crc = fixtures::crc32_bitwise(&want[12], 17);
  for (int shift = 24; shift >= 0; shift -= 8) want.push_back(uint8_t(ihdr_crc >> shift));
  const size_t idat_type = want.size() + 4;
  // L = 2 + 5 + 4 + 4: zlib header, one final stored block of the 4 raw bytes, Adler-32
  // (s1 = 1 + 0 + 30 + 20 + 10 = 61, s2 = 1 + 31 + 51 + 61 = 144).
  for (uint8_t b : std::initializer_list<uint8_t>{0, 0, 0, 15, 'I', 'D', 'A', 'T', 0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF,
                    0x00, 0x1E, 0x14, 0x0A, 0x00, 0x90, 0x00, 0x3D})
    want.push_back(b);
  uint32_t idat_crc = fixtures::crc32_bitwise(&want[idat_type], want.size() - idat_type);
  for (int shift = 24; shift >= 0; shift -= 8) want.push_back(uint8_t(idat_crc >> shift));
  for (uint8_t b : std::initializer_list<uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}) want.push_back(b);
  ASSERT_EQ(want.size(), 72u);
  for (EncodePath path : ENCODE_PATHS) {
    if (!encode_path_supported(path)) continue;
    SCOPED_TRACE(encode_path_name(path));
    EXPECT_EQ(encode(image, path), want);
  }
  EXPECT_EQ(fixtures::adler32_simple(&want[48], 4), 0x0090003Du);
}

TEST(Png, RowOf65536RawBytesMakesTwoBlocks) {
  // 1 + 3 * 21,845 = 65,536: the first block is full and not final, the
  // second holds the last byte alone.
  CapturedImage image = fixtures::noise_image(21845, 1);
  std::vector<uint8_t> file = encode(image, encode_path_best());
  std::vector<StoredBlock> blocks;
  std::vector<uint8_t> raw = read_png(file, 21845, 1, &blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_FALSE(blocks[0].final);
  EXPECT_EQ(blocks[0].size, 65535u);
  EXPECT_TRUE(blocks[1].final);
  EXPECT_EQ(blocks[1].size, 1u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 43, file.begin() + 48),
            (std::vector<uint8_t>{0, 0xFF, 0xFF, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 43 + 5 + 65535, file.begin() + 43 + 10 + 65535),
            (std::vector<uint8_t>{1, 1, 0, 0xFE, 0xFF}));
  EXPECT_EQ(raw, expected_raw(image));
}

TEST(Png, FullHdSizesAndBlocks) {
  Opt<PngLayout> layout = png_layout(1920, 1080);
  ASSERT_TRUE(layout.has());
  EXPECT_EQ(layout->raw_size, 6221880u);
  EXPECT_EQ(layout->blocks, 95u);
  EXPECT_EQ(layout->idat_size, 6222361u);
  EXPECT_EQ(layout->file_size, 6222418u);

  CapturedImage image = fixtures::noise_image(1920, 1080, 5);
  std::vector<uint8_t> file = encode(image, encode_path_best());
  EXPECT_EQ(file.size(), 6222418u);
  std::vector<StoredBlock> blocks;
  std::vector<uint8_t> raw = read_png(file, 1920, 1080, &blocks);
  ASSERT_EQ(blocks.size(), 95u);
  for (size_t i = 0; i < 94; ++i) {
    EXPECT_EQ(blocks[i].size, 65535u);
    EXPECT_FALSE(blocks[i].final);
  }
  EXPECT_EQ(blocks[94].size, 61590u);
  EXPECT_TRUE(blocks[94].final);
  EXPECT_TRUE(raw == expected_raw(image));
}

TEST(Png, RawDataIsExactlyOneBlockWhenItFills65535) {
  // 85 raw bytes a row (width 28) times 771 rows is 65,535: one final block,
  // with no empty block after it.
  CapturedImage image = fixtures::noise_image(28, 771);
  std::vector<StoredBlock> blocks;
  std::vector<uint8_t> raw = read_png(encode(image, encode_path_best()), 28, 771, &blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].final);
  EXPECT_EQ(blocks[0].size, 65535u);
  EXPECT_EQ(raw, expected_raw(image));
}

// Every path, through the caches or streamed, gives the bytes of the
// portable path. The sizes put block boundaries on a filter byte, right
// after one, inside pixels at both offsets, and several inside one row.
TEST(Png, EveryPathGivesThePortableBytes) {
  struct Size {
    uint32_t width, height;
  };
  const std::vector<Size> sizes = {
      {1, 1},    {2, 1},     {3, 3},    {4, 2},   {5, 7},    {6, 1},     {7, 9},      {8, 8},
      {10, 2200}, {11, 3},   {12, 5},   {13, 13}, {15, 4},   {16, 16},   {17, 2},     {28, 800},
      {31, 31},  {32, 1},    {33, 65},  {35, 2},  {36, 36},  {100, 700}, {427, 160},  {428, 60},
      {1456, 20}, {1560, 50}, {1920, 40}, {21845, 3}, {21846, 2}, {50000, 2}, {65536, 1}, {1, 70000}};
  // Where the block boundaries fall inside a row: before the filter byte,
  // right after it, before a pixel, after its first channel, after its second.
  bool seen[5] = {false, false, false, false, false};
  for (const Size& size : sizes) {
    const uint64_t row = 1 + 3ull * size.width;
    const uint64_t raw = row * size.height;
    for (uint64_t b = 65535; b < raw; b += 65535) {
      const uint64_t at = b % row;
      if (at == 0) seen[0] = true;
      else if (at == 1) seen[1] = true;
      else seen[2 + (at - 1) % 3] = true;
    }
  }
  for (bool s : seen) EXPECT_TRUE(s);

  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    CapturedImage image = fixtures::noise_image(size.width, size.height, size.width ^ size.height);
    std::vector<uint8_t> portable = encode(image, EncodePath::portable);
    ASSERT_EQ(read_png(portable, size.width, size.height), expected_raw(image));
    for (EncodePath path : ENCODE_PATHS) {
      if (!encode_path_supported(path)) continue;
      SCOPED_TRACE(encode_path_name(path));
      ASSERT_TRUE(encode(image, path) == portable);
      ASSERT_TRUE(encode(image, path, Stores::cached) == portable);
      ASSERT_TRUE(encode(image, path, Stores::streamed) == portable);
    }
  }
}

TEST(Png, FilesLargerThanTheLastLevelCacheAreStreamed) {
  struct Case {
    uint64_t file_bytes, cache_bytes;
    Stores want;
  };
  const Case cases[] = {
      {72, 8 << 20, Stores::cached},
      {8 << 20, 8 << 20, Stores::cached},
      {(8 << 20) + 1, 8 << 20, Stores::streamed},
      {6222418, 8 << 20, Stores::cached},     // 1920x1080
      {24887323, 32 << 20, Stores::cached},   // 3840x2160
      {24887323, 16 << 20, Stores::streamed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(png_stores_for(c.file_bytes, c.cache_bytes), c.want)
        << c.file_bytes << " bytes beside a cache of " << c.cache_bytes;
}

TEST(Png, IgnoresPixelBytesPastTheImage) {
  CapturedImage image = fixtures::noise_image(5, 5);
  std::vector<uint8_t> exact = encode(image, encode_path_best());
  image.pixels.push(1);
  image.pixels.push(2);
  EXPECT_EQ(encode(image, encode_path_best()), exact);
}

namespace {

// L for width x height computed without any overflow, or -1 past 2^64.
__int128 idat_size_wide(uint64_t width, uint64_t height) {
  __int128 raw = __int128(height) * (1 + 3 * __int128(width));
  __int128 blocks = (raw + 65534) / 65535;
  return 2 + 5 * blocks + raw + 4;
}

}  // namespace

TEST(Png, RefusesEmptyShortAndOversizedPictures) {
  for (auto [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 0}, {0, 0}}) {
    CapturedImage image;
    image.width = w;
    image.height = h;
    EXPECT_FALSE(encode_png(image).has()) << w << "x" << h;
    EXPECT_FALSE(png_layout(w, h).has());
  }
  CapturedImage short_image = fixtures::noise_image(4, 4);
  short_image.pixels.pop();
  EXPECT_FALSE(encode_png(short_image).has());

  EXPECT_FALSE(png_layout(1u << 31, 1u << 31).has());  // width * height = 2^62
  EXPECT_FALSE(png_layout(U32_MAX, U32_MAX).has());
  EXPECT_FALSE(png_layout(U32_MAX, 1).has());          // R alone passes 2^32

  // The tallest one-pixel-wide picture whose IDAT chunk still fits 32 bits.
  uint64_t lo = 1, hi = U32_MAX;
  while (lo < hi) {
    uint64_t mid = (lo + hi + 1) / 2;
    if (idat_size_wide(1, mid) + 4 <= __int128(U32_MAX)) lo = mid;
    else hi = mid - 1;
  }
  Opt<PngLayout> edge = png_layout(1, uint32_t(lo));
  ASSERT_TRUE(edge.has());
  EXPECT_EQ(__int128(edge->idat_size), idat_size_wide(1, lo));
  EXPECT_EQ(edge->file_size, edge->idat_size + 57);
  EXPECT_FALSE(png_layout(1, uint32_t(lo + 1)).has());
}
