// A mod DLL with no mod in it: the framework and the image encoders built
// exactly as for a mod, plus exports that let a Wine test run every encoder
// path of the Windows build and compare their bytes.
#include "src/encode/bmp.h"
#include "src/encode/png.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/mod.h"

using namespace zelkor;

namespace {

const ModDefinition PROBE_MOD = {{"encode-probe", "0.0.0", "tests", "no mod"}, 0, nullptr};

}  // namespace

const ModDefinition& zelkor::zelkor_mod_definition() { return PROBE_MOD; }

extern "C" {

// The link pointer is normally stored by the first entry call; the probe's
// calls need it (for memory) without starting a runtime.
void probe_attach() { host_store_link(&ZELKOR_LINK); }

// The paths this processor and system run, as a mask of (1 << path).
u32 probe_encode_paths() {
  u32 mask = 0;
  for (EncodePath path : ENCODE_PATHS)
    if (encode_path_supported(path)) mask |= 1u << u32(path);
  return mask;
}

u32 probe_encode_best() { return u32(encode_path_best()); }

// Encodes width x height B, G, R, X pixels as PNG (format 0) or BMP (1) on
// `path` into out; returns the file size, or -1 on refusal or when it does
// not fit `capacity`.
i64 probe_encode(u32 format, u32 path, u32 width, u32 height, const u8* pixels, u64 pixel_bytes,
                 u8* out, u64 capacity) {
  if (!encode_path_supported(EncodePath(path))) return -1;
  CapturedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize_uninit(usize(pixel_bytes));
  mem_copy(image.pixels.data(), pixels, usize(pixel_bytes));
  Opt<Vec<u8>> file = format == 0 ? encode_png_with(image, EncodePath(path))
                                  : encode_bmp_with(image, EncodePath(path));
  if (!file || file->size() > capacity) return -1;
  mem_copy(out, file->data(), file->size());
  return i64(file->size());
}

}  // extern "C"
