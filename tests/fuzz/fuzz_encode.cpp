// Any picture: the first four bytes give a width and a height (1 to 256 and
// 1 to 64; width 21,845 when the top bit of the first byte is set, so stored
// blocks split rows), the rest are pixels, repeated to fill the picture. Every
// encoder path, the PNG's streamed stores too, gives the portable path's
// bytes, and the PNG's stored blocks hold exactly the raw rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "tests/support/fake_host.h"

using namespace zelkor;

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// Walks the stored blocks after the zlib header and compares their bytes
// with the raw rows built from the picture.
void check_png_blocks(const Vec<u8>& file, const CapturedImage& image) {
  usize at = 43;
  u64 raw_at = 0;
  const u64 row = 1 + 3 * u64(image.width);
  bool final = false;
  while (!final) {
    check(at + 5 <= file.size());
    final = file[at] == 1;
    const u32 len = file[at + 1] | u32(file[at + 2]) << 8;
    check(((file[at + 3] | u32(file[at + 4]) << 8) ^ len) == 0xFFFF);
    at += 5;
    for (u32 i = 0; i < len; ++i, ++raw_at) {
      const u64 y = raw_at / row, in_row = raw_at % row;
      const u8 want = in_row == 0 ? 0
                                  : image.pixels[usize((y * image.width + (in_row - 1) / 3) * 4 +
                                                       2 - (in_row - 1) % 3)];
      check(file[at + i] == want);
    }
    at += len;
  }
  check(raw_at == row * image.height);
  check(at + 4 + 4 + 12 == file.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  CapturedImage image;
  image.width = (data[0] & 0x80) ? 21845 : 1 + (data[0] & 0x7F) + (data[1] & 1) * 128;
  image.height = 1 + data[2] % ((data[0] & 0x80) ? 3 : 64);
  const u8 seed = data[3];
  data += 4;
  size -= 4;
  const usize bytes = usize(image.width) * image.height * 4;
  image.pixels.resize_uninit(bytes);
  for (usize i = 0; i < bytes; ++i) image.pixels[i] = u8(data[i % size] + seed * (i / size));

  Opt<Vec<u8>> png = encode_png_with(image, EncodePath::portable);
  Opt<Vec<u8>> bmp = encode_bmp_with(image, EncodePath::portable);
  check(png.has() && bmp.has());
  check_png_blocks(*png, image);
  for (EncodePath path : ENCODE_PATHS) {
    if (!encode_path_supported(path)) continue;
    check(*encode_png_with(image, path, Stores::streamed) == *png);
    if (path == EncodePath::portable) continue;
    check(*encode_png_with(image, path) == *png);
    check(*encode_bmp_with(image, path) == *bmp);
  }
  return 0;
}
