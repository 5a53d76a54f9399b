// The encoder kernels: every x86 path against the portable one and against
// bit-at-a-time reference checksums, over lengths that hit each loop's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "src/encode/kernels.h"
#include "tests/native/image_fixtures.h"

using namespace zelkor;

namespace {

std::vector<EncodePath> supported_paths() {
  std::vector<EncodePath> paths;
  for (EncodePath path : ENCODE_PATHS)
    if (encode_path_supported(path)) paths.push_back(path);
  return paths;
}

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
  zelkor::CapturedImage image = fixtures::noise_image(uint32_t((size + 3) / 4), 1, seed);
  return std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + size);
}

// Lengths around every vector width and fold step (16, 32, 64, 128, 256),
// the Adler-32 runs (5,552 bytes; 16 KB vector runs) and a stored block.
std::vector<size_t> edge_lengths() {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t base : {511, 1024, 4096, 5552, 11104, 16384, 32768, 65535, 65536, 100000})
    for (size_t d : {0, 1, 2, 15, 16, 17, 31, 33})
      lengths.push_back(base + d);
  return lengths;
}

}  // namespace

TEST(EncodeKernels, PortableIsAlwaysThereAndBestIsSupported) {
  EXPECT_TRUE(encode_path_supported(EncodePath::portable));
  EXPECT_TRUE(encode_path_supported(encode_path_best()));
  for (EncodePath path : supported_paths()) EXPECT_STRNE(encode_path_name(path), "unknown");
}

TEST(EncodeKernels, ChecksumsOfTheStandardCheckTexts) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  const uint8_t wiki[] = {'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'};
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    const EncodeKernels& k = encode_kernels(path);
    EXPECT_EQ(k.crc32(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(k.adler32(1, wiki, 9), 0x11E60398u);
    EXPECT_EQ(k.crc32(0, digits, 0), 0u);
    EXPECT_EQ(k.adler32(1, digits, 0), 1u);
  }
}

TEST(EncodeKernels, ChecksumsMatchTheReferenceAtEveryLengthAndOffset) {
  const std::vector<uint8_t> data = noise(100000 + 64, 7);
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    const EncodeKernels& k = encode_kernels(path);
    for (size_t n : edge_lengths()) {
      const size_t offset = n % 7;  // unaligned starts too
      const uint8_t* p = data.data() + offset;
      ASSERT_EQ(k.crc32(0, p, n), fixtures::crc32_bitwise(p, n)) << "length " << n;
      ASSERT_EQ(k.adler32(1, p, n), fixtures::adler32_simple(p, n)) << "length " << n;
    }
  }
}

TEST(EncodeKernels, ChecksumsFedInPiecesEqualTheWhole) {
  const std::vector<uint8_t> data = noise(70000, 11);
  const uint32_t crc_whole = fixtures::crc32_bitwise(data.data(), data.size());
  const uint32_t adler_whole = fixtures::adler32_simple(data.data(), data.size());
  const std::vector<std::vector<size_t>> cuts = {
      {1, 1, 1}, {63, 64, 65}, {127, 129, 255, 257}, {5552, 5553}, {11521, 11521, 11521}, {65535}};
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    const EncodeKernels& k = encode_kernels(path);
    for (const std::vector<size_t>& pieces : cuts) {
      uint32_t crc = 0, adler = 1;
      size_t at = 0;
      for (size_t i = 0; at < data.size(); ++i) {
        size_t n = std::min(pieces[i % pieces.size()], data.size() - at);
        crc = k.crc32(crc, data.data() + at, n);
        adler = k.adler32(adler, data.data() + at, n);
        at += n;
      }
      EXPECT_EQ(crc, crc_whole);
      EXPECT_EQ(adler, adler_whole);
    }
  }
}

// All 0xFF is the worst case for the Adler-32 lane sums.
TEST(EncodeKernels, AdlerOfLongRunsOfFF) {
  const std::vector<uint8_t> ones(200000, 0xFF);
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    for (size_t n : {size_t(5552), size_t(16384), size_t(16416), size_t(200000)})
      EXPECT_EQ(encode_kernels(path).adler32(1, ones.data(), n),
                fixtures::adler32_simple(ones.data(), n));
  }
}

TEST(EncodeKernels, ReorderingWritesExactlyThreeBytesPerPixel) {
  const std::vector<uint8_t> src = noise(4 * 1000, 3);
  const EncodeKernels& portable = encode_kernels(EncodePath::portable);
  std::vector<size_t> counts;
  for (size_t n = 0; n <= 80; ++n) counts.push_back(n);
  for (size_t n : {255, 256, 257, 999, 1000}) counts.push_back(n);
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    const EncodeKernels& k = encode_kernels(path);
    for (size_t n : counts) {
      for (int order = 0; order < 2; ++order) {
        auto run = order == 0 ? k.rgb_from_bgrx : k.bgr_from_bgrx;
        auto reference = order == 0 ? portable.rgb_from_bgrx : portable.bgr_from_bgrx;
        // 40 guard bytes after the output must stay untouched.
        std::vector<uint8_t> got(3 * n + 40, 0xA5), want(3 * n + 40, 0xA5);
        run(got.data(), src.data(), n);
        reference(want.data(), src.data(), n);
        ASSERT_EQ(got, want) << "pixels " << n << " order " << order;
      }
    }
  }
}

TEST(EncodeKernels, PortableReorderTakesTheRightBytes) {
  const uint8_t src[8] = {10, 20, 30, 255, 1, 2, 3, 4};
  uint8_t rgb[6], bgr[6];
  encode_kernels(EncodePath::portable).rgb_from_bgrx(rgb, src, 2);
  encode_kernels(EncodePath::portable).bgr_from_bgrx(bgr, src, 2);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{30, 20, 10, 3, 2, 1}));
  EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 6), (std::vector<uint8_t>{10, 20, 30, 1, 2, 3}));
}

namespace {

// A source handing out the bytes of `data` in order; it fails the test when
// asked for more than there is.
struct RecordingSource {
  const std::vector<uint8_t>* data;
  size_t given = 0;
  static void fill(void* context, uint8_t* out, size_t size) {
    auto& self = *static_cast<RecordingSource*>(context);
    ASSERT_LE(self.given + size, self.data->size()) << "asked past the data";
    if (size > 0) std::memcpy(out, self.data->data() + self.given, size);
    self.given += size;
  }
  ByteSource source() { return {fill, this}; }
};

}  // namespace

// The store kernels put exactly the source's bytes at dst, at any alignment,
// through the caches or streamed, and give the checksums of those bytes.
// The sizes reach past the ring and the pieces of the staged paths, and the
// offsets put dst at every distance before a 64-byte line.
TEST(EncodeKernels, StoreKernelsStoreTheSourceAndItsChecksums) {
  const std::vector<uint8_t> data = noise(70000, 13);
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 70; ++n) sizes.push_back(n);
  for (size_t base : {127, 255, 511, 575, 1536, 3072, 4096, 8192, 11521, 65535})
    for (size_t d : {0, 1, 2, 63, 64, 65, 129})
      sizes.push_back(base + d);
  constexpr size_t GUARD = 80;
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    const EncodeKernels& k = encode_kernels(path);
    for (Stores stores : {Stores::cached, Stores::streamed}) {
      SCOPED_TRACE(stores == Stores::streamed ? "streamed" : "cached");
      for (size_t n : sizes) {
        const size_t offset = (n * 7) % 64;
        std::vector<uint8_t> source_bytes(data.begin(), data.begin() + n);
        // The block is 64-aligned in memory, so `offset` is dst's place in its
        // line; at least GUARD bytes on either side must stay untouched.
        std::vector<uint8_t> space(n + 2 * GUARD + 128, 0xA5);
        uint8_t* const after_guard = space.data() + GUARD;
        uint8_t* const block =
            after_guard + (64 - reinterpret_cast<uintptr_t>(after_guard) % 64) % 64;
        uint8_t* const dst = block + offset;
        RecordingSource recording{&source_bytes};
        const Checksums got =
            k.crc_adler_store({0xDEADBEEF, 0x00020003}, dst, n, recording.source(), stores);
        finish_streamed_stores();
        ASSERT_EQ(recording.given, n) << "size " << n;
        ASSERT_TRUE(std::equal(dst, dst + n, source_bytes.begin())) << "size " << n;
        for (const uint8_t* p = space.data(); p < dst; ++p) ASSERT_EQ(*p, 0xA5) << "size " << n;
        for (const uint8_t* p = dst + n; p < space.data() + space.size(); ++p)
          ASSERT_EQ(*p, 0xA5) << "size " << n;
        ASSERT_EQ(got.crc, fixtures::crc32_bitwise(source_bytes.data(), n, 0xDEADBEEF))
            << "size " << n;
        ASSERT_EQ(got.adler, fixtures::adler32_simple(source_bytes.data(), n, 0x00020003))
            << "size " << n;
      }
    }
  }
}

// All 0xFF through the store kernels: the Adler-32 lanes carried from one
// staged piece to the next must not overflow over a whole stored block.
TEST(EncodeKernels, StoreKernelsAdlerOfALongRunOfFF) {
  const std::vector<uint8_t> ones(65535, 0xFF);
  std::vector<uint8_t> out(ones.size());
  for (EncodePath path : supported_paths()) {
    SCOPED_TRACE(encode_path_name(path));
    RecordingSource recording{&ones};
    const Checksums got =
        encode_kernels(path).crc_adler_store({0, 1}, out.data(), ones.size(), recording.source(),
                                             Stores::cached);
    EXPECT_EQ(got.adler, fixtures::adler32_simple(ones.data(), ones.size()));
    EXPECT_EQ(got.crc, fixtures::crc32_bitwise(ones.data(), ones.size()));
    EXPECT_EQ(out, ones);
  }
}
