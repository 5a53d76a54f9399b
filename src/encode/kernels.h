// The inner loops of the image encoders: pixel reordering, CRC-32 and
// Adler-32, each in a portable form and in x86 forms picked at run time from
// what the processor and the operating system enable. Every form gives the
// same bytes; the encoders only get faster.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

enum class EncodePath : u8 {
  portable = 1,      // byte loops and the 256-entry CRC table
  ssse3 = 2,         // SSSE3 shuffles and Adler-32, CRC-32 folded with PCLMULQDQ
  avx2 = 3,          // AVX2 shuffles and Adler-32, CRC-32 folded with PCLMULQDQ
  avx2_vpclmul = 4,  // as avx2, CRC-32 folded 256 bits a step with VPCLMULQDQ
  avx512 = 5,        // shuffles and checksums on 512-bit registers (AVX-512 F and BW, VPCLMULQDQ)
};

constexpr EncodePath ENCODE_PATHS[] = {EncodePath::portable, EncodePath::ssse3,
                                       EncodePath::avx2, EncodePath::avx2_vpclmul,
                                       EncodePath::avx512};

// How a kernel writes its output: through the caches, or with non-temporal
// stores that go to memory without first reading each line and without
// pushing the picture being read out of the caches. Streamed output is only
// certain to be visible to other threads after finish_streamed_stores().
enum class Stores : u8 {
  cached = 0,
  streamed = 1,
};

// Both running checksums of one piece of data.
struct Checksums {
  u32 crc;    // CRC-32, 0 to start
  u32 adler;  // Adler-32, 1 to start
};

// Where the bytes a kernel stores come from: each call of fill writes the
// next `size` bytes of the data at `out`, in order, the sizes adding up to
// what the kernel was asked to store.
struct ByteSource {
  void (*fill)(void* context, u8* out, usize size);
  void* context;
};

struct EncodeKernels {
  // 3 bytes per pixel into dst (exactly pixels * 3 bytes written) from
  // B, G, R, X source pixels: R, G, B for PNG rows, B, G, R for BMP rows.
  void (*rgb_from_bgrx)(u8* dst, const u8* src, usize pixels);
  void (*bgr_from_bgrx)(u8* dst, const u8* src, usize pixels);
  // Running checksums: CRC-32 starts from 0, Adler-32 from 1; feeding a
  // message in pieces gives the same value as feeding it whole.
  u32 (*crc32)(u32 crc, const u8* data, usize size);
  u32 (*adler32)(u32 adler, const u8* data, usize size);
  // Stores `size` bytes from `source` at dst and adds them to both
  // checksums. The source writes a piece of a few KiB at a time, and each
  // piece is checksummed while it is in the first-level cache, so the pixels
  // the source reads and the stores of the file keep memory busy together.
  // Through the caches the source writes dst itself; with Stores::streamed it
  // writes a staging buffer, and the whole 64-byte lines of dst are written
  // from it with non-temporal stores (the portable path, which has no vector
  // stores, always writes through the caches). On the AVX2 + VPCLMULQDQ and
  // AVX-512 paths one pass over each piece feeds the CRC folds, the Adler-32
  // sums and the streamed stores, and the checksums' vector lanes are
  // reduced once, at the end.
  Checksums (*crc_adler_store)(Checksums running, u8* dst, usize size, ByteSource source,
                               Stores stores);
};

// Whether this processor and system can run `path` (portable: always).
bool encode_path_supported(EncodePath path);
// The fastest supported path; detected on first use.
EncodePath encode_path_best();
// The kernels of `path`; asking for an unsupported path is fatal.
const EncodeKernels& encode_kernels(EncodePath path);
const char* encode_path_name(EncodePath path);

// Orders the non-temporal stores made so far before every later store (a
// store fence), so the output can be handed to another thread.
void finish_streamed_stores();

// Size in bytes of the largest cache of this processor (the last level), as
// CPUID describes it; 8 MiB when it describes none. Detected on first use.
u64 last_level_cache_bytes();

// The checksums on the fastest path.
u32 crc32_update(u32 crc, const u8* data, usize size);
u32 adler32_update(u32 adler, const u8* data, usize size);

}  // namespace zelkor
