// Portable kernels, the CRC table, the store kernel of the paths that store
// in pieces, and the choice of path.
#include "src/encode/kernels.h"

#include "src/encode/kernels_x86.h"
#include "zelkor-rt/base/mem.h"

namespace zelkor {

// [SECTION] CRC-32 table (reflected, polynomial 0xEDB88320), built at compile
// time so no code runs at load.
namespace {

struct CrcTable {
  u32 entry[256];
  constexpr CrcTable() : entry() {
    for (u32 i = 0; i < 256; ++i) {
      u32 c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      entry[i] = c;
    }
  }
};

constexpr CrcTable CRC_TABLE{};

}  // namespace

u32 crc32_table_raw(u32 reg, const u8* data, usize size) {
  for (usize i = 0; i < size; ++i) reg = CRC_TABLE.entry[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

u32 crc32_table_update(u32 crc, const u8* data, usize size) {
  return ~crc32_table_raw(~crc, data, size);
}

// [SECTION] Adler-32
// 5,552 bytes is the longest run after which s2 still fits 32 bits before
// the modulus is taken.
u32 adler32_portable(u32 adler, const u8* data, usize size) {
  constexpr u32 MOD = 65521;
  constexpr usize RUN = 5552;
  u32 s1 = adler & 0xFFFF;
  u32 s2 = adler >> 16;
  while (size > 0) {
    usize n = size < RUN ? size : RUN;
    size -= n;
    while (n--) {
      s1 += *data++;
      s2 += s1;
    }
    s1 %= MOD;
    s2 %= MOD;
  }
  return (s2 << 16) | s1;
}

// [SECTION] Storing in pieces
// Pieces of 8 KiB: large enough that reducing the checksums once a piece
// costs little, small enough to stay in the first-level cache with the
// pixels they came from.
constexpr usize PIECE_BYTES = 8192;

Checksums crc_adler_store_in_pieces(Checksums running, u8* dst, usize size, ByteSource source,
                                    Stores stores, const PieceKernels& kernels) {
  if (stores == Stores::cached || kernels.copy_streamed == nullptr) {
    for (usize at = 0; at < size; at += PIECE_BYTES) {
      const usize n = size - at < PIECE_BYTES ? size - at : PIECE_BYTES;
      source.fill(source.context, dst + at, n);
      running = kernels.checksums(running, dst + at, n);
    }
    return running;
  }
  u8 piece[PIECE_BYTES];
  for (usize at = 0; at < size; at += PIECE_BYTES) {
    const usize n = size - at < PIECE_BYTES ? size - at : PIECE_BYTES;
    source.fill(source.context, piece, n);
    running = kernels.checksums(running, piece, n);
    kernels.copy_streamed(dst + at, piece, n);
  }
  return running;
}

namespace {

Checksums checksums_portable(Checksums running, const u8* data, usize size) {
  return {crc32_table_update(running.crc, data, size), adler32_portable(running.adler, data, size)};
}

constexpr PieceKernels PORTABLE_PIECES = {checksums_portable, nullptr};

}  // namespace

Checksums crc_adler_store_portable(Checksums running, u8* dst, usize size, ByteSource source,
                                   Stores stores) {
  return crc_adler_store_in_pieces(running, dst, size, source, stores, PORTABLE_PIECES);
}

// [SECTION] Pixel reordering
namespace {

void rgb_from_bgrx_portable(u8* dst, const u8* src, usize pixels) {
  for (usize i = 0; i < pixels; ++i, dst += 3, src += 4) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

void bgr_from_bgrx_portable(u8* dst, const u8* src, usize pixels) {
  for (usize i = 0; i < pixels; ++i, dst += 3, src += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

// [SECTION] Paths
constexpr EncodeKernels PORTABLE_KERNELS = {rgb_from_bgrx_portable, bgr_from_bgrx_portable,
                                            crc32_table_update, adler32_portable,
                                            crc_adler_store_portable};
#if defined(__x86_64__)
constexpr EncodeKernels SSSE3_KERNELS = {x86::rgb_from_bgrx_ssse3, x86::bgr_from_bgrx_ssse3,
                                         x86::crc32_pclmul, x86::adler32_ssse3,
                                         x86::crc_adler_store_ssse3};
constexpr EncodeKernels AVX2_KERNELS = {x86::rgb_from_bgrx_avx2, x86::bgr_from_bgrx_avx2,
                                        x86::crc32_pclmul, x86::adler32_avx2,
                                        x86::crc_adler_store_avx2};
constexpr EncodeKernels AVX2_VPCLMUL_KERNELS = {x86::rgb_from_bgrx_avx2, x86::bgr_from_bgrx_avx2,
                                                x86::crc32_vpclmul, x86::adler32_avx2,
                                                x86::crc_adler_store_vpclmul};
constexpr EncodeKernels AVX512_KERNELS = {x86::rgb_from_bgrx_avx512, x86::bgr_from_bgrx_avx512,
                                          x86::crc32_avx512, x86::adler32_avx512,
                                          x86::crc_adler_store_avx512};
#endif

// Supported paths as a mask of (1 << path), with bit 0 set once detected.
// A plain byte, constant-initialised: detection may run twice on a race and
// gives the same answer both times.
u8 g_path_mask = 0;

u32 path_mask() {
  u8 mask = __atomic_load_n(&g_path_mask, __ATOMIC_RELAXED);
  if (mask == 0) {
    u32 found = 1u | (1u << u32(EncodePath::portable));
#if defined(__x86_64__)
    found |= x86::supported_path_mask();
#endif
    mask = u8(found);
    __atomic_store_n(&g_path_mask, mask, __ATOMIC_RELAXED);
  }
  return mask;
}

// last_level_cache_bytes() in KiB, 0 until detected; like the path mask,
// detection may run twice on a race and gives the same answer both times.
u32 g_cache_kib = 0;

}  // namespace

void finish_streamed_stores() {
#if defined(__x86_64__)
  x86::store_fence();
#endif
}

u64 last_level_cache_bytes() {
  u32 kib = __atomic_load_n(&g_cache_kib, __ATOMIC_RELAXED);
  if (kib == 0) {
    u64 bytes = 0;
#if defined(__x86_64__)
    bytes = x86::last_level_cache_bytes();
#endif
    if (bytes < 1024) bytes = u64(8) << 20;  // a processor that describes no cache
    kib = bytes >> 10 < U32_MAX ? u32(bytes >> 10) : U32_MAX;
    __atomic_store_n(&g_cache_kib, kib, __ATOMIC_RELAXED);
  }
  return u64(kib) << 10;
}

bool encode_path_supported(EncodePath path) { return (path_mask() >> u32(path)) & 1; }

EncodePath encode_path_best() {
  EncodePath best = EncodePath::portable;
  for (EncodePath path : ENCODE_PATHS)
    if (encode_path_supported(path)) best = path;
  return best;
}

const EncodeKernels& encode_kernels(EncodePath path) {
  ZK_CHECK(encode_path_supported(path), "encoder path not supported here");
  switch (path) {
#if defined(__x86_64__)
    case EncodePath::ssse3:
      return SSSE3_KERNELS;
    case EncodePath::avx2:
      return AVX2_KERNELS;
    case EncodePath::avx2_vpclmul:
      return AVX2_VPCLMUL_KERNELS;
    case EncodePath::avx512:
      return AVX512_KERNELS;
#endif
    default:
      return PORTABLE_KERNELS;
  }
}

const char* encode_path_name(EncodePath path) {
  switch (path) {
    case EncodePath::portable:
      return "portable";
    case EncodePath::ssse3:
      return "ssse3";
    case EncodePath::avx2:
      return "avx2";
    case EncodePath::avx2_vpclmul:
      return "avx2_vpclmul";
    case EncodePath::avx512:
      return "avx512";
  }
  return "unknown";
}

u32 crc32_update(u32 crc, const u8* data, usize size) {
  return encode_kernels(encode_path_best()).crc32(crc, data, size);
}

u32 adler32_update(u32 adler, const u8* data, usize size) {
  return encode_kernels(encode_path_best()).adler32(adler, data, size);
}

}  // namespace zelkor
