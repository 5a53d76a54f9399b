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
  avx512 = 5,        // checksums on 512-bit registers (AVX-512 F and BW, VPCLMULQDQ)
};

constexpr EncodePath ENCODE_PATHS[] = {EncodePath::portable, EncodePath::ssse3,
                                       EncodePath::avx2, EncodePath::avx2_vpclmul,
                                       EncodePath::avx512};

// Both running checksums of one piece of data.
struct Checksums {
  u32 crc;    // CRC-32, 0 to start
  u32 adler;  // Adler-32, 1 to start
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
  // Both over the same bytes; where the path can, in one pass whose two
  // halves use different execution units and so cost about one.
  Checksums (*crc_adler)(Checksums running, const u8* data, usize size);
};

// Whether this processor and system can run `path` (portable: always).
bool encode_path_supported(EncodePath path);
// The fastest supported path; detected on first use.
EncodePath encode_path_best();
// The kernels of `path`; asking for an unsupported path is fatal.
const EncodeKernels& encode_kernels(EncodePath path);
const char* encode_path_name(EncodePath path);

// The checksums on the fastest path.
u32 crc32_update(u32 crc, const u8* data, usize size);
u32 adler32_update(u32 adler, const u8* data, usize size);

}  // namespace zelkor
