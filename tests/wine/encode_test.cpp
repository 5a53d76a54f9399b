// The image encoders of the Windows build: every kernel path the processor
// and Wine offer, run inside the probe DLL (built exactly as the mod is), gives
// the bytes of the portable path, and those bytes carry correct checksums.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

// Entry points of the loaded probe DLL, filled by name in SetUp, so they hold only while that
// module stays loaded. A positive result from encode is the number of bytes written to out; a
// refused picture gives -1.
struct Probe {
  void (*attach)();
  uint32_t (*paths)();
  uint32_t (*best)();
  long long (*encode)(uint32_t format, uint32_t path, uint32_t width, uint32_t height,
                      const uint8_t* pixels, uint64_t pixel_bytes, uint8_t* out,
                      uint64_t capacity);
};

// F is deduced from the slot, so each export gets the signature declared in Probe. ASSERT_NE
// leaves only this function, which has to return void for it.
template <typename F>
void bind(HMODULE module, F& slot, const char* name) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  ASSERT_NE(reinterpret_cast<void*>(slot), nullptr) << name;
}

// Path numbers are also bit positions in the mask from probe.paths(): path 1 is bit value 2.
constexpr uint32_t PORTABLE = 1;  // EncodePath::portable
constexpr uint32_t PNG = 0, BMP = 1;

// Repeatable pixels: the same seed gives the same bytes. Each byte is the top of the 64-bit state,
// because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> noise(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint8_t& b : pixels) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    b = uint8_t(state >> 56);
  }
  return pixels;
}

uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = ~0u;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

uint32_t be32(const uint8_t* p) {
  // The casts come first because a byte of 0x80 or more shifted left by 24 would not fit a signed
  // int. Bytes 00 00 01 02 give 258.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class Encode : public testing::Test {
 protected:
  void SetUp() override {
    Options options;
    options.dll = exe_dir() + L"\\zelkor_encode_probe.dll";
    ASSERT_TRUE(harness.load(options)) << harness.error();
    HMODULE m = harness.host().module();
    bind(m, probe.attach, "probe_attach");
    bind(m, probe.paths, "probe_encode_paths");
    bind(m, probe.best, "probe_encode_best");
    bind(m, probe.encode, "probe_encode");
    probe.attach();
  }

  std::vector<uint8_t> encode(uint32_t format, uint32_t path, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& pixels) {
    // The extra 1 MiB matters for narrow pictures: a PNG row one pixel wide takes 3 colour bytes
    // and a filter byte, already the full 4 bytes per pixel, before headers.
    std::vector<uint8_t> out(size_t(width) * height * 4 + (1 << 20));
    long long n = probe.encode(format, path, width, height, pixels.data(), pixels.size(),
                               out.data(), out.size());
    EXPECT_GT(n, 0) << "format " << format << " path " << path;
    // A failed call returns an empty vector; a negative count must not reach size_t, where it
    // would become huge.
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
  }

  Harness harness;
  Probe probe{};
};

TEST_F(Encode, TheBestPathIsOneThatRunsHere) {
  const uint32_t mask = probe.paths();
  EXPECT_TRUE(mask & (1u << PORTABLE));
  EXPECT_TRUE(mask & (1u << probe.best()));
  std::printf("encoder paths here: mask 0x%x, best %u\n", mask, probe.best());
}

// Sizes that put stored-block boundaries on a filter byte, right after it and
// inside pixels, rows with several boundaries, and the vector loops' edges.
TEST_F(Encode, EveryPathGivesThePortableBytes) {
  struct Size {
    uint32_t width, height;
  };
  // A PNG row is 3 * width + 1 bytes and a stored block holds at most 65535. Width 28 gives
  // 85-byte rows, so row 771 starts a new block; width 1560 gives 4681, so row 14's filter byte
  // ends one.
  const Size sizes[] = {{1, 1},     {3, 3},     {5, 7},      {10, 2200},  {17, 2},
                        {28, 800},  {33, 65},   {1560, 50},  {1920, 1080}, {21845, 3},
                        {21846, 2}, {50000, 2}, {1, 70000}};
  const uint32_t mask = probe.paths();
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::vector<uint8_t> pixels = noise(size.width, size.height, size.width + size.height);
    for (uint32_t format : {PNG, BMP}) {
      const std::vector<uint8_t> portable =
          encode(format, PORTABLE, size.width, size.height, pixels);
      ASSERT_FALSE(portable.empty());
      // The mask has 32 bits, so 31 is the last valid shift. Paths without a bit are skipped, as
      // they cannot run here.
      for (uint32_t path = PORTABLE + 1; path < 32; ++path) {
        if (!(mask & (1u << path))) continue;
        ASSERT_TRUE(encode(format, path, size.width, size.height, pixels) == portable)
            << "format " << format << " path " << path;
      }
    }
  }
}

TEST_F(Encode, PngChunksCarryTheirCrc) {
  const std::vector<uint8_t> pixels = noise(1920, 1080, 3);
  const std::vector<uint8_t> file = encode(PNG, probe.best(), 1920, 1080, pixels);
  // 1080 rows of 5761 bytes make 6221880; 95 stored blocks add 475, the zlib header and checksum
  // 6, the signature and chunk framing 57.
  ASSERT_EQ(file.size(), 6222418u);
  size_t at = 8;
  int chunks = 0;
  while (at + 12 <= file.size()) {
    const uint32_t length = be32(&file[at]);
    ASSERT_LE(at + 12 + length, file.size());
    // The CRC covers the type and data, not the length field, hence the start at +4.
    EXPECT_EQ(be32(&file[at + 8 + length]), crc32(&file[at + 4], 4 + length))
        << std::string(file.begin() + at + 4, file.begin() + at + 8);
    at += 12 + length;
    ++chunks;
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(chunks, 3);  // IHDR, IDAT, IEND
}

TEST_F(Encode, ShortAndEmptyPicturesAreRefused) {
  std::vector<uint8_t> pixels = noise(4, 4, 1);
  std::vector<uint8_t> out(4096);
  for (uint32_t format : {PNG, BMP}) {
    // 4x4 needs 64 bytes and gets 63. The probe is called directly because the fixture's encode
    // expects success.
    EXPECT_EQ(probe.encode(format, probe.best(), 4, 4, pixels.data(), pixels.size() - 1,
                           out.data(), out.size()),
              -1);
    EXPECT_EQ(probe.encode(format, probe.best(), 0, 4, pixels.data(), pixels.size(), out.data(),
                           out.size()),
              -1);
  }
}

}  // namespace
