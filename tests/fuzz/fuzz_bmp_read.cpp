// Any bytes as a BMP file read back for the pictures beside the menu: a
// file that is taken gives a view whose every row lies inside the bytes
// (each pixel is read; the sanitizers catch a read outside), and its
// reduction to the overlay's grid fits the movie's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/encode/bmp_read.h"
#include "tests/support/fake_host.h"

using namespace zelkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fake_host::install();
  Opt<PixelsView> view = bmp_pixels(Str(reinterpret_cast<const char*>(data), size));
  if (!view) return 0;
  const u8* begin = data;
  const u8* end = data + size;
  u32 sum = 0;
  for (u32 y = 0; y < view->height; ++y) {
    const u8* row = view->data + i64(y) * view->stride;
    if (row < begin || row + u64(view->width) * 3 > end) abort();
    for (u32 x = 0; x < view->width * 3; ++x) sum += row[x];
  }
  ImagePicture picture = picture_of(*view);
  if (!picture.fits()) abort();
  return int(sum & 0);
}
