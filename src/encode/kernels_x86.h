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
void rgb_from_bgrx_avx512(u8* dst, const u8* src, usize pixels);
void bgr_from_bgrx_avx512(u8* dst, const u8* src, usize pixels);

u32 adler32_ssse3(u32 adler, const u8* data, usize size);
u32 adler32_avx2(u32 adler, const u8* data, usize size);

u32 crc32_pclmul(u32 crc, const u8* data, usize size);
u32 crc32_vpclmul(u32 crc, const u8* data, usize size);

Checksums crc_adler_store_ssse3(Checksums running, u8* dst, usize size, ByteSource source,
                                Stores stores);
Checksums crc_adler_store_avx2(Checksums running, u8* dst, usize size, ByteSource source,
                               Stores stores);
Checksums crc_adler_store_vpclmul(Checksums running, u8* dst, usize size, ByteSource source,
                                  Stores stores);

u32 crc32_avx512(u32 crc, const u8* data, usize size);
u32 adler32_avx512(u32 adler, const u8* data, usize size);
Checksums crc_adler_store_avx512(Checksums running, u8* dst, usize size, ByteSource source,
                                 Stores stores);

void store_fence();  // orders the non-temporal stores before later ones

// What CPUID and XGETBV report, as a mask of (1 << EncodePath value).
u32 supported_path_mask();
// The size of the last-level cache CPUID describes, 0 when it describes none.
u64 last_level_cache_bytes();

}  // namespace x86

// Shared with the x86 kernels for short pieces and tails.
u32 crc32_table_update(u32 crc, const u8* data, usize size);
u32 crc32_table_raw(u32 reg, const u8* data, usize size);  // register in, register out
u32 adler32_portable(u32 adler, const u8* data, usize size);
Checksums crc_adler_store_portable(Checksums running, u8* dst, usize size, ByteSource source,
                                   Stores stores);

// A store kernel for paths whose checksums reduce their lanes on every call:
// the source fills pieces of a few KiB, each checksummed while it is in the
// first-level cache; through the caches the pieces are filled in dst itself,
// streamed they are filled in a buffer and copied with copy_streamed.
struct PieceKernels {
  Checksums (*checksums)(Checksums running, const u8* data, usize size);
  void (*copy_streamed)(u8* dst, const u8* src, usize size);  // null: always through the caches
};
Checksums crc_adler_store_in_pieces(Checksums running, u8* dst, usize size, ByteSource source,
                                    Stores stores, const PieceKernels& kernels);

}  // namespace zelkor
