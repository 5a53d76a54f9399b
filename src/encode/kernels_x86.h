// The x86 kernels of kernels.h, each compiled for its own instruction set
// with target attributes (the rest of the library stays baseline x86-64).
// Only call one after encode_path_supported says its path runs here.
#pragma once

#include "src/encode/kernels.h"

namespace zelkor {
namespace x86 {

void rgb_from_bgrx_ssse3(u8* dst, const u8* src, usize pixels);
void bgr_from_bgrx_ssse3(u8* dst, const u8* src, usize pixels);
void rgb_from_bgrx_avx2(u8* dst, const u8* src, usize pixels);
void bgr_from_bgrx_avx2(u8* dst, const u8* src, usize pixels);

u32 adler32_ssse3(u32 adler, const u8* data, usize size);
u32 adler32_avx2(u32 adler, const u8* data, usize size);

u32 crc32_pclmul(u32 crc, const u8* data, usize size);
u32 crc32_vpclmul(u32 crc, const u8* data, usize size);

Checksums crc_adler_ssse3(Checksums running, const u8* data, usize size);
Checksums crc_adler_avx2(Checksums running, const u8* data, usize size);
Checksums crc_adler_vpclmul(Checksums running, const u8* data, usize size);

u32 crc32_avx512(u32 crc, const u8* data, usize size);
u32 adler32_avx512(u32 adler, const u8* data, usize size);
Checksums crc_adler_avx512(Checksums running, const u8* data, usize size);

// What CPUID and XGETBV report, as a mask of (1 << EncodePath value).
u32 supported_path_mask();

}  // namespace x86

// Shared with the x86 kernels for short pieces and tails.
u32 crc32_table_update(u32 crc, const u8* data, usize size);
u32 crc32_table_raw(u32 reg, const u8* data, usize size);  // register in, register out
u32 adler32_portable(u32 adler, const u8* data, usize size);
Checksums crc_adler_portable(Checksums running, const u8* data, usize size);

}  // namespace zelkor
