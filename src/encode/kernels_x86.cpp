// x86 kernels for the encoders. Each function carries the target attribute
// of its instruction set, so the file builds with the library's baseline
// flags and the path is chosen at run time (kernels.cpp). Intrinsics only:
// nothing here may call into a runtime library.
//
// Index
//   [SECTION] Pixel reordering
//   [SECTION] Copies
//   [SECTION] Adler-32
//   [SECTION] CRC-32 by carry-less multiplication
//   [SECTION] Both checksums in one pass
//   [SECTION] 512-bit checksums
//   [SECTION] Storing in steps
//   [SECTION] Detection
#if defined(__x86_64__)

#include "src/encode/kernels_x86.h"

#include <cpuid.h>
// GCC 12 warns inside its own AVX-512 headers about the deliberately
// undefined vectors some intrinsics start from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "src/encode/kernels.h"
#include "zelkor-rt/base/mem.h"

#define ZK_TARGET_SSSE3 __attribute__((target("ssse3")))
#define ZK_TARGET_AVX2 __attribute__((target("avx2")))
#define ZK_TARGET_PCLMUL __attribute__((target("ssse3,pclmul")))
#define ZK_TARGET_VPCLMUL __attribute__((target("avx2,pclmul,vpclmulqdq")))
#define ZK_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx2,pclmul,vpclmulqdq")))

namespace zelkor {
namespace x86 {

namespace {

// [SECTION] Pixel reordering
// A 16-byte shuffle turns 4 source pixels into 12 output bytes and 4 bytes of
// junk; the junk lands where the next pixels go and is overwritten, so each
// loop stops while the junk would still fall past the end of dst.

template <bool Rgb>
void reorder_tail(u8* dst, const u8* src, usize pixels) {
  for (usize i = 0; i < pixels; ++i, dst += 3, src += 4) {
    dst[0] = src[Rgb ? 2 : 0];
    dst[1] = src[1];
    dst[2] = src[Rgb ? 0 : 2];
  }
}

template <bool Rgb>
ZK_TARGET_SSSE3 __m128i reorder_mask128() {
  return Rgb ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
             : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
}

template <bool Rgb>
ZK_TARGET_SSSE3 void reorder_ssse3(u8* dst, const u8* src, usize pixels) {
  const __m128i mask = reorder_mask128<Rgb>();
  usize i = 0;
  // The last 16-byte store of a step starts at pixel i + 12 and needs
  // 16 bytes of room: 3 * (pixels - i - 12) >= 16.
  for (; pixels - i >= 18; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(a, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i + 12), _mm_shuffle_epi8(b, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i + 24), _mm_shuffle_epi8(c, mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i + 36), _mm_shuffle_epi8(d, mask));
  }
  for (; pixels - i >= 6; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(a, mask));
  }
  reorder_tail<Rgb>(dst + 3 * i, src + 4 * i, pixels - i);
}

// The 256-bit shuffle works per 128-bit lane; a dword permute then closes the
// gap between the lanes' 12-byte results, leaving 24 bytes and 8 of junk.
ZK_TARGET_AVX2 inline void reorder_step_avx2(u8* dst, const u8* src, __m256i mask,
                                             __m256i gather) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, mask), gather);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
}

template <bool Rgb>
ZK_TARGET_AVX2 void reorder_avx2(u8* dst, const u8* src, usize pixels) {
  const __m128i mask128 = reorder_mask128<Rgb>();
  const __m256i mask = _mm256_broadcastsi128_si256(mask128);
  const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  usize i = 0;
  // A 32-byte store at pixel j needs 3 * (pixels - j) >= 32, pixels - j >= 11.
  for (; pixels - i >= 35; i += 32) {
    reorder_step_avx2(dst + 3 * i, src + 4 * i, mask, gather);
    reorder_step_avx2(dst + 3 * i + 24, src + 4 * i + 32, mask, gather);
    reorder_step_avx2(dst + 3 * i + 48, src + 4 * i + 64, mask, gather);
    reorder_step_avx2(dst + 3 * i + 72, src + 4 * i + 96, mask, gather);
  }
  for (; pixels - i >= 11; i += 8) reorder_step_avx2(dst + 3 * i, src + 4 * i, mask, gather);
  for (; pixels - i >= 6; i += 4) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(a, mask128));
  }
  reorder_tail<Rgb>(dst + 3 * i, src + 4 * i, pixels - i);
}

// 512 bits: the same shuffle in all four lanes leaves 12 bytes at the start
// of each. Sixty-four pixels at a time, two-register dword permutes pack four
// such results into three full 64-byte stores; a step of 16 pixels packs its
// own four with one permute, 48 bytes and 16 of junk. The last pixels go
// through masked loads and stores, which touch no byte outside the mask.
ZK_TARGET_AVX512 inline __m512i reorder_step_avx512(__m512i v, __m512i mask, __m512i gather) {
  return _mm512_permutexvar_epi32(gather, _mm512_shuffle_epi8(v, mask));
}

ZK_TARGET_AVX512 inline __mmask64 first_bytes(usize n) {  // n <= 64
  return n >= 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
}

template <bool Rgb>
ZK_TARGET_AVX512 void reorder_avx512(u8* dst, const u8* src, usize pixels) {
  const __m512i mask = _mm512_broadcast_i32x4(reorder_mask128<Rgb>());
  const __m512i gather = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
  // Dwords of the shuffled a, b, c, d (16 to 31: the second register) that
  // make the three stores: a's 12 and b's first 4, b's last 8 and c's first
  // 8, c's last 4 and d's 12.
  const __m512i pack_ab = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20);
  const __m512i pack_bc =
      _mm512_setr_epi32(5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25);
  const __m512i pack_cd =
      _mm512_setr_epi32(10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30);
  usize i = 0;
  for (; pixels - i >= 64; i += 64) {
    const __m512i a = _mm512_shuffle_epi8(_mm512_loadu_si512(src + 4 * i), mask);
    const __m512i b = _mm512_shuffle_epi8(_mm512_loadu_si512(src + 4 * i + 64), mask);
    const __m512i c = _mm512_shuffle_epi8(_mm512_loadu_si512(src + 4 * i + 128), mask);
    const __m512i d = _mm512_shuffle_epi8(_mm512_loadu_si512(src + 4 * i + 192), mask);
    _mm512_storeu_si512(dst + 3 * i, _mm512_permutex2var_epi32(a, pack_ab, b));
    _mm512_storeu_si512(dst + 3 * i + 64, _mm512_permutex2var_epi32(b, pack_bc, c));
    _mm512_storeu_si512(dst + 3 * i + 128, _mm512_permutex2var_epi32(c, pack_cd, d));
  }
  // A 64-byte store at pixel j needs 3 * (pixels - j) >= 64, pixels - j >= 22.
  for (; pixels - i >= 22; i += 16) {
    const __m512i v = _mm512_loadu_si512(src + 4 * i);
    _mm512_storeu_si512(dst + 3 * i, reorder_step_avx512(v, mask, gather));
  }
  for (; i < pixels; i += 16) {
    const usize n = pixels - i < 16 ? pixels - i : 16;
    const __m512i v = _mm512_maskz_loadu_epi8(first_bytes(4 * n), src + 4 * i);
    _mm512_mask_storeu_epi8(dst + 3 * i, first_bytes(3 * n), reorder_step_avx512(v, mask, gather));
  }
}

// [SECTION] Copies
// Streamed output: through the caches up to a 64-byte line of dst, then
// whole lines with non-temporal stores, then the rest through the caches
// again (a line only partly written with non-temporal stores would cost a
// read of the line after all).

// Bytes from dst up to the next 64-byte line (0 on a line).
inline usize bytes_to_line(u8* dst) { return usize(-reinterpret_cast<uintptr_t>(dst)) & 63; }

ZK_TARGET_SSSE3 void copy_streamed128(u8* dst, const u8* src, usize size) {
  const usize head = size < 64 ? size : bytes_to_line(dst);
  mem_copy(dst, src, head);
  dst += head;
  src += head;
  size -= head;
  for (; size >= 64; dst += 64, src += 64, size -= 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), d);
  }
  mem_copy(dst, src, size);
}

// [SECTION] Adler-32
// Over a run of n blocks of W bytes starting from (s1, s2):
//   s1' = s1 + sum of all bytes
//   s2' = s2 + W * n * s1 + W * (sum over blocks of the byte sum before it)
//         + sum over blocks of (W - i) * byte i
// The vector lanes hold the three sums; runs are short enough that no lane
// passes 32 bits (a lane of the running s1 sum stays below 2,040 * n^2 / 2).
constexpr u32 ADLER_MOD = 65521;

inline u64 sum_lanes(const u32* lanes, int count) {
  u64 total = 0;
  for (int i = 0; i < count; ++i) total += lanes[i];
  return total;
}

// Sums of the 32-bit lanes, widened so none is lost.
ZK_TARGET_SSSE3 inline u64 sum_lanes128(__m128i v) {
  u32 lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
  return sum_lanes(lanes, 4);
}

ZK_TARGET_AVX2 inline u64 sum_lanes256(__m256i v) {
  u32 lanes[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), v);
  return sum_lanes(lanes, 8);
}

// Adds a run of `run_bytes` in blocks of `block_bytes` to (s1, s2) from its
// lane sums: all its bytes, the byte sums before each block, and the bytes
// weighted by their distance from the end of their block.
inline void adler_add_run(u64& s1, u64& s2, u64 run_bytes, u64 block_bytes, u64 bytes,
                          u64 before_blocks, u64 weighted) {
  s2 += run_bytes * s1 + block_bytes * before_blocks + weighted;
  s1 += bytes;
  s1 %= ADLER_MOD;
  s2 %= ADLER_MOD;
}

}  // namespace

ZK_TARGET_SSSE3 u32 adler32_ssse3(u32 adler, const u8* data, usize size) {
  constexpr usize RUN_BLOCKS = 1024;  // of 16 bytes
  u64 s1 = adler & 0xFFFF;
  u64 s2 = adler >> 16;
  const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  while (size >= 16) {
    usize blocks = size / 16;
    if (blocks > RUN_BLOCKS) blocks = RUN_BLOCKS;
    size -= blocks * 16;
    __m128i v1 = zero, vprefix = zero, v2 = zero;
    for (usize b = 0; b < blocks; ++b, data += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      vprefix = _mm_add_epi32(vprefix, v1);
      v1 = _mm_add_epi32(v1, _mm_sad_epu8(v, zero));
      v2 = _mm_add_epi32(v2, _mm_madd_epi16(_mm_maddubs_epi16(v, weights), ones));
    }
    adler_add_run(s1, s2, 16 * blocks, 16, sum_lanes128(v1), sum_lanes128(vprefix),
                  sum_lanes128(v2));
  }
  return adler32_portable(u32((s2 << 16) | s1), data, size);
}

ZK_TARGET_AVX2 u32 adler32_avx2(u32 adler, const u8* data, usize size) {
  constexpr usize RUN_BLOCKS = 512;  // of 32 bytes
  u64 s1 = adler & 0xFFFF;
  u64 s2 = adler >> 16;
  const __m256i weights =
      _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                       14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (size >= 32) {
    usize blocks = size / 32;
    if (blocks > RUN_BLOCKS) blocks = RUN_BLOCKS;
    size -= blocks * 32;
    __m256i v1 = zero, vprefix = zero, v2 = zero;
    for (usize b = 0; b < blocks; ++b, data += 32) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
      vprefix = _mm256_add_epi32(vprefix, v1);
      v1 = _mm256_add_epi32(v1, _mm256_sad_epu8(v, zero));
      v2 = _mm256_add_epi32(v2, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    adler_add_run(s1, s2, 32 * blocks, 32, sum_lanes256(v1), sum_lanes256(vprefix),
                  sum_lanes256(v2));
  }
  return adler32_ssse3(u32((s2 << 16) | s1), data, size);
}

void rgb_from_bgrx_ssse3(u8* dst, const u8* src, usize pixels) {
  reorder_ssse3<true>(dst, src, pixels);
}
void bgr_from_bgrx_ssse3(u8* dst, const u8* src, usize pixels) {
  reorder_ssse3<false>(dst, src, pixels);
}
void rgb_from_bgrx_avx2(u8* dst, const u8* src, usize pixels) {
  reorder_avx2<true>(dst, src, pixels);
}
void bgr_from_bgrx_avx2(u8* dst, const u8* src, usize pixels) {
  reorder_avx2<false>(dst, src, pixels);
}
void rgb_from_bgrx_avx512(u8* dst, const u8* src, usize pixels) {
  reorder_avx512<true>(dst, src, pixels);
}
void bgr_from_bgrx_avx512(u8* dst, const u8* src, usize pixels) {
  reorder_avx512<false>(dst, src, pixels);
}

// [SECTION] CRC-32 by carry-less multiplication
// The message is a polynomial over GF(2), first byte's bit 0 highest. A
// 128-bit piece X followed by D bits is replaced by X * x^D folded onto the
// piece D bits later: its low 64 bits (the higher powers) times
// x^(D+31) mod P and its high 64 bits times x^(D-33) mod P, both bit-reversed
// as 32-bit values, keep the remainder mod P unchanged. What is left after
// folding (16 bytes, then the tail) goes through the table.
namespace {

struct FoldConstants {
  u64 low;   // for the low 64 bits of the piece
  u64 high;  // for the high 64 bits
};
constexpr FoldConstants FOLD_128 = {0xAE689191, 0xCCAA009E};
constexpr FoldConstants FOLD_256 = {0xF1DA05AA, 0x81256527};
constexpr FoldConstants FOLD_512 = {0x8F352D95, 0x1D9513D7};
constexpr FoldConstants FOLD_1024 = {0x33FFF533, 0x910EEEC1};
constexpr FoldConstants FOLD_2048 = {0xCE3371CB, 0xE95C1271};

ZK_TARGET_PCLMUL inline __m128i fold_constants128(FoldConstants k) {
  return _mm_set_epi64x(i64(k.high), i64(k.low));
}

ZK_TARGET_PCLMUL inline __m128i fold128(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                                     _mm_clmulepi64_si128(x, k, 0x11)),
                       next);
}

ZK_TARGET_PCLMUL inline __m128i load128(const u8* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Folds the rest 16 bytes at a time into x, then finishes with the table.
ZK_TARGET_PCLMUL u32 crc32_finish(__m128i x, const u8* data, usize size) {
  const __m128i k128 = fold_constants128(FOLD_128);
  for (; size >= 16; data += 16, size -= 16) x = fold128(x, k128, load128(data));
  u8 rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
  u32 reg = crc32_table_raw(0, rest, 16);
  return ~crc32_table_raw(reg, data, size);
}

}  // namespace

ZK_TARGET_PCLMUL u32 crc32_pclmul(u32 crc, const u8* data, usize size) {
  if (size < 64) return crc32_table_update(crc, data, size);
  const __m128i k512 = fold_constants128(FOLD_512);
  const __m128i k128 = fold_constants128(FOLD_128);
  // The running register enters as the first 32 bits of the message.
  __m128i x0 = _mm_xor_si128(load128(data), _mm_cvtsi32_si128(i32(~crc)));
  __m128i x1 = load128(data + 16);
  __m128i x2 = load128(data + 32);
  __m128i x3 = load128(data + 48);
  data += 64;
  size -= 64;
  for (; size >= 64; data += 64, size -= 64) {
    x0 = fold128(x0, k512, load128(data));
    x1 = fold128(x1, k512, load128(data + 16));
    x2 = fold128(x2, k512, load128(data + 32));
    x3 = fold128(x3, k512, load128(data + 48));
  }
  x1 = fold128(x0, k128, x1);
  x2 = fold128(x1, k128, x2);
  x3 = fold128(x2, k128, x3);
  return crc32_finish(x3, data, size);
}

namespace {

ZK_TARGET_VPCLMUL inline __m256i fold_constants256(FoldConstants k) {
  return _mm256_set_epi64x(i64(k.high), i64(k.low), i64(k.high), i64(k.low));
}

ZK_TARGET_VPCLMUL inline __m256i fold256(__m256i x, __m256i k, __m256i next) {
  return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                                           _mm256_clmulepi64_epi128(x, k, 0x11)),
                          next);
}

ZK_TARGET_VPCLMUL inline __m256i load256(const u8* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Folds one 256-bit accumulator and the rest of the data to a CRC.
ZK_TARGET_VPCLMUL inline u32 crc_finish256(__m256i y, const u8* data, usize size) {
  const __m256i k256 = fold_constants256(FOLD_256);
  for (; size >= 32; data += 32, size -= 32) y = fold256(y, k256, load256(data));
  __m128i x = fold128(_mm256_castsi256_si128(y), fold_constants128(FOLD_128),
                      _mm256_extracti128_si256(y, 1));
  return crc32_finish(x, data, size);
}

// Folds four accumulators (y0 earliest) and the rest of the data to a CRC.
ZK_TARGET_VPCLMUL inline u32 crc_finish256(__m256i y0, __m256i y1, __m256i y2, __m256i y3,
                                           const u8* data, usize size) {
  const __m256i k256 = fold_constants256(FOLD_256);
  y1 = fold256(y0, k256, y1);
  y2 = fold256(y1, k256, y2);
  y3 = fold256(y2, k256, y3);
  return crc_finish256(y3, data, size);
}

}  // namespace

// Four 256-bit accumulators: eight 128-bit pieces, each folded 1,024 bits on.
ZK_TARGET_VPCLMUL u32 crc32_vpclmul(u32 crc, const u8* data, usize size) {
  if (size < 256) return crc32_pclmul(crc, data, size);
  const __m256i k1024 = fold_constants256(FOLD_1024);
  __m256i y0 = _mm256_xor_si256(load256(data), _mm256_setr_epi32(i32(~crc), 0, 0, 0, 0, 0, 0, 0));
  __m256i y1 = load256(data + 32);
  __m256i y2 = load256(data + 64);
  __m256i y3 = load256(data + 96);
  data += 128;
  size -= 128;
  for (; size >= 128; data += 128, size -= 128) {
    y0 = fold256(y0, k1024, load256(data));
    y1 = fold256(y1, k1024, load256(data + 32));
    y2 = fold256(y2, k1024, load256(data + 64));
    y3 = fold256(y3, k1024, load256(data + 96));
  }
  return crc_finish256(y0, y1, y2, y3, data, size);
}

// [SECTION] Both checksums in one pass
// The widest paths feed each step of a piece to the CRC accumulators, the
// Adler-32 lane sums and, streamed, the stores at once: the CRC's carry-less
// multiplies and the Adler sums mostly use different units, so the pair
// costs less than the two one after the other. A step is four blocks; within
// a step, with block sums a, b, c, d and v1 the byte sum before it, the sum
// over blocks of "the byte sum before the block" grows by
// 4 * v1 + 3a + 2b + c. The lanes live in a small struct between pieces, so
// a piece costs a load and a store of them, and the reduction to the two
// checksums happens once for each stored block.
// The SSSE3 and AVX2 paths run the CRC and the Adler-32 one after the other
// over each piece (and, streamed, then copy it).

namespace {

ZK_TARGET_PCLMUL Checksums checksums_ssse3(Checksums running, const u8* data, usize size) {
  return {crc32_pclmul(running.crc, data, size), adler32_ssse3(running.adler, data, size)};
}

ZK_TARGET_AVX2 Checksums checksums_avx2(Checksums running, const u8* data, usize size) {
  return {crc32_pclmul(running.crc, data, size), adler32_avx2(running.adler, data, size)};
}

constexpr PieceKernels SSSE3_PIECES = {checksums_ssse3, copy_streamed128};
constexpr PieceKernels AVX2_PIECES = {checksums_avx2, copy_streamed128};

// Steps of 128 bytes: four 256-bit accumulators of two 128-bit pieces fold
// 1,024 bits on; Adler-32 blocks of 32 bytes.
struct Lanes256 {
  static constexpr usize STEP = 128;
  static constexpr usize RUN_STEPS = 128;  // 512 Adler blocks, as in adler32_avx2
  u8 crc[4 * 32];   // the CRC accumulators, earliest first
  u8 sums[3 * 32];  // this run's Adler-32 lanes: bytes, byte sums before each block, weighted bytes
  u64 s1, s2;       // Adler-32 before this run
  usize run_steps;  // steps in this run
  bool started;     // whether the accumulators hold data yet (else crc holds the register)

  ZK_TARGET_VPCLMUL void start(Checksums running) {
    const __m256i zero = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(crc),
                        _mm256_setr_epi32(i32(~running.crc), 0, 0, 0, 0, 0, 0, 0));
    for (usize i = 1; i < 4; ++i)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(crc + 32 * i), zero);
    for (usize i = 0; i < 3; ++i)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 32 * i), zero);
    s1 = running.adler & 0xFFFF;
    s2 = running.adler >> 16;
    run_steps = 0;
    started = false;
  }

  // Steps over src; with Copy they also go to dst with non-temporal stores
  // (dst on a 64-byte line), without it they are already there.
  template <bool Copy>
  ZK_TARGET_VPCLMUL void steps(u8* dst, const u8* src, usize count) {
    const __m256i k1024 = fold_constants256(FOLD_1024);
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                         14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i y0 = load256(crc), y1 = load256(crc + 32), y2 = load256(crc + 64),
            y3 = load256(crc + 96);
    __m256i v1 = load256(sums), vprefix = load256(sums + 32), v2 = load256(sums + 64);
    // Locals: the stores through dst could alias the members, which would
    // then be reloaded every step.
    bool have_data = started;
    usize run = run_steps;
    u64 sum1 = s1, sum2 = s2;
    for (; count > 0; --count, src += STEP, dst += STEP) {
      const __m256i a = load256(src);
      const __m256i b = load256(src + 32);
      const __m256i c = load256(src + 64);
      const __m256i d = load256(src + 96);
      if (Copy) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst), a);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 32), b);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 64), c);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + 96), d);
      }
      if (have_data) {
        y0 = fold256(y0, k1024, a);
        y1 = fold256(y1, k1024, b);
        y2 = fold256(y2, k1024, c);
        y3 = fold256(y3, k1024, d);
      } else {  // the first step starts the accumulators
        y0 = _mm256_xor_si256(y0, a);
        y1 = b;
        y2 = c;
        y3 = d;
        have_data = true;
      }
      const __m256i sa = _mm256_sad_epu8(a, zero);
      const __m256i sab = _mm256_add_epi32(sa, _mm256_sad_epu8(b, zero));
      const __m256i sabc = _mm256_add_epi32(sab, _mm256_sad_epu8(c, zero));
      const __m256i sabcd = _mm256_add_epi32(sabc, _mm256_sad_epu8(d, zero));
      vprefix = _mm256_add_epi32(
          vprefix, _mm256_add_epi32(_mm256_slli_epi32(v1, 2),
                                    _mm256_add_epi32(sa, _mm256_add_epi32(sab, sabc))));
      v1 = _mm256_add_epi32(v1, sabcd);
      const __m256i wab =
          _mm256_add_epi16(_mm256_maddubs_epi16(a, weights), _mm256_maddubs_epi16(b, weights));
      const __m256i wcd =
          _mm256_add_epi16(_mm256_maddubs_epi16(c, weights), _mm256_maddubs_epi16(d, weights));
      v2 = _mm256_add_epi32(v2, _mm256_add_epi32(_mm256_madd_epi16(wab, ones),
                                                 _mm256_madd_epi16(wcd, ones)));
      if (++run == RUN_STEPS) {
        adler_add_run(sum1, sum2, STEP * RUN_STEPS, 32, sum_lanes256(v1), sum_lanes256(vprefix),
                      sum_lanes256(v2));
        v1 = vprefix = v2 = zero;
        run = 0;
      }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(crc), y0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(crc + 32), y1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(crc + 64), y2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(crc + 96), y3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), v1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 32), vprefix);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 64), v2);
    started = have_data;
    run_steps = run;
    s1 = sum1;
    s2 = sum2;
  }

  // The last bytes (fewer than a step) after at least one step; with Copy
  // they go to dst through the caches.
  template <bool Copy>
  ZK_TARGET_VPCLMUL Checksums finish(u8* dst, const u8* src, usize size) {
    adler_add_run(s1, s2, STEP * run_steps, 32, sum_lanes256(load256(sums)),
                  sum_lanes256(load256(sums + 32)), sum_lanes256(load256(sums + 64)));
    if (Copy) mem_copy(dst, src, size);
    const u32 adler = adler32_avx2(u32((s2 << 16) | s1), src, size);
    return {crc_finish256(load256(crc), load256(crc + 32), load256(crc + 64), load256(crc + 96),
                          src, size),
            adler};
  }

  // A short piece on its own.
  static ZK_TARGET_VPCLMUL Checksums checksums(Checksums running, const u8* data, usize size) {
    return {crc32_vpclmul(running.crc, data, size), adler32_avx2(running.adler, data, size)};
  }
};

}  // namespace

Checksums crc_adler_store_ssse3(Checksums running, u8* dst, usize size, ByteSource source,
                                Stores stores) {
  return crc_adler_store_in_pieces(running, dst, size, source, stores, SSSE3_PIECES);
}

Checksums crc_adler_store_avx2(Checksums running, u8* dst, usize size, ByteSource source,
                               Stores stores) {
  return crc_adler_store_in_pieces(running, dst, size, source, stores, AVX2_PIECES);
}

// [SECTION] 512-bit checksums
// The same folding and sums on 512-bit registers: four accumulators of four
// 128-bit pieces fold 2,048 bits on; Adler-32 blocks are 64 bytes (weights
// 64 to 1 keep a byte pair's product sum below 2^15, so each block widens
// on its own).
namespace {

ZK_TARGET_AVX512 inline __m512i fold_constants512(FoldConstants k) {
  return _mm512_set_epi64(i64(k.high), i64(k.low), i64(k.high), i64(k.low), i64(k.high),
                          i64(k.low), i64(k.high), i64(k.low));
}

ZK_TARGET_AVX512 inline __m512i fold512(__m512i x, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), next, 0x96);
}

ZK_TARGET_AVX512 inline __m512i load512(const u8* p) { return _mm512_loadu_si512(p); }

ZK_TARGET_AVX512 inline __m512i crc_register512(u32 crc) {
  return _mm512_inserti32x4(_mm512_setzero_si512(), _mm_cvtsi32_si128(i32(~crc)), 0);
}

// Folds four accumulators (z0 earliest) and the rest of the data to a CRC.
ZK_TARGET_AVX512 u32 crc_finish512(__m512i z0, __m512i z1, __m512i z2, __m512i z3,
                                   const u8* data, usize size) {
  const __m512i k512 = fold_constants512(FOLD_512);
  z1 = fold512(z0, k512, z1);
  z2 = fold512(z1, k512, z2);
  z3 = fold512(z2, k512, z3);
  for (; size >= 64; data += 64, size -= 64) z3 = fold512(z3, k512, load512(data));
  __m256i y = fold256(_mm512_castsi512_si256(z3), fold_constants256(FOLD_256),
                      _mm512_extracti64x4_epi64(z3, 1));
  return crc_finish256(y, data, size);
}

ZK_TARGET_AVX512 inline __m512i adler_weights512() {
  static constexpr i8 WEIGHTS[64] = {
      64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43,
      42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21,
      20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
  return _mm512_loadu_si512(WEIGHTS);
}

// Sums of the sixteen 32-bit lanes, widened so none is lost.
ZK_TARGET_AVX512 inline u64 sum_lanes512(__m512i v) {
  u32 lanes[16];
  _mm512_storeu_si512(lanes, v);
  return sum_lanes(lanes, 16);
}

}  // namespace

ZK_TARGET_AVX512 u32 crc32_avx512(u32 crc, const u8* data, usize size) {
  if (size < 512) return crc32_vpclmul(crc, data, size);
  const __m512i k2048 = fold_constants512(FOLD_2048);
  __m512i z0 = _mm512_xor_si512(load512(data), crc_register512(crc));
  __m512i z1 = load512(data + 64);
  __m512i z2 = load512(data + 128);
  __m512i z3 = load512(data + 192);
  data += 256;
  size -= 256;
  for (; size >= 256; data += 256, size -= 256) {
    z0 = fold512(z0, k2048, load512(data));
    z1 = fold512(z1, k2048, load512(data + 64));
    z2 = fold512(z2, k2048, load512(data + 128));
    z3 = fold512(z3, k2048, load512(data + 192));
  }
  return crc_finish512(z0, z1, z2, z3, data, size);
}

ZK_TARGET_AVX512 u32 adler32_avx512(u32 adler, const u8* data, usize size) {
  constexpr usize RUN_BLOCKS = 256;  // of 64 bytes
  u64 s1 = adler & 0xFFFF;
  u64 s2 = adler >> 16;
  const __m512i weights = adler_weights512();
  const __m512i ones = _mm512_set1_epi16(1);
  const __m512i zero = _mm512_setzero_si512();
  while (size >= 64) {
    usize blocks = size / 64;
    if (blocks > RUN_BLOCKS) blocks = RUN_BLOCKS;
    size -= blocks * 64;
    __m512i v1 = zero, vprefix = zero, v2 = zero;
    for (usize b = 0; b < blocks; ++b, data += 64) {
      __m512i v = load512(data);
      vprefix = _mm512_add_epi32(vprefix, v1);
      v1 = _mm512_add_epi32(v1, _mm512_sad_epu8(v, zero));
      v2 = _mm512_add_epi32(v2, _mm512_madd_epi16(_mm512_maddubs_epi16(v, weights), ones));
    }
    adler_add_run(s1, s2, 64 * blocks, 64, sum_lanes512(v1), sum_lanes512(vprefix),
                  sum_lanes512(v2));
  }
  return adler32_avx2(u32((s2 << 16) | s1), data, size);
}

namespace {

// Steps of 256 bytes: four 512-bit accumulators of four 128-bit pieces fold
// 2,048 bits on; Adler-32 blocks of 64 bytes.
struct Lanes512 {
  static constexpr usize STEP = 256;
  static constexpr usize RUN_STEPS = 64;  // 256 Adler blocks, as in adler32_avx512
  u8 crc[4 * 64];   // the CRC accumulators, earliest first
  u8 sums[3 * 64];  // this run's Adler-32 lanes: bytes, byte sums before each block, weighted bytes
  u64 s1, s2;       // Adler-32 before this run
  usize run_steps;  // steps in this run
  bool started;     // whether the accumulators hold data yet (else crc holds the register)

  ZK_TARGET_AVX512 void start(Checksums running) {
    const __m512i zero = _mm512_setzero_si512();
    _mm512_storeu_si512(crc, crc_register512(running.crc));
    for (usize i = 1; i < 4; ++i) _mm512_storeu_si512(crc + 64 * i, zero);
    for (usize i = 0; i < 3; ++i) _mm512_storeu_si512(sums + 64 * i, zero);
    s1 = running.adler & 0xFFFF;
    s2 = running.adler >> 16;
    run_steps = 0;
    started = false;
  }

  // Steps over src; with Copy they also go to dst with non-temporal stores
  // (dst on a 64-byte line), without it they are already there.
  template <bool Copy>
  ZK_TARGET_AVX512 void steps(u8* dst, const u8* src, usize count) {
    const __m512i k2048 = fold_constants512(FOLD_2048);
    const __m512i weights = adler_weights512();
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i zero = _mm512_setzero_si512();
    __m512i z0 = load512(crc), z1 = load512(crc + 64), z2 = load512(crc + 128),
            z3 = load512(crc + 192);
    __m512i v1 = load512(sums), vprefix = load512(sums + 64), v2 = load512(sums + 128);
    // Locals: the stores through dst could alias the members, which would
    // then be reloaded every step.
    bool have_data = started;
    usize run = run_steps;
    u64 sum1 = s1, sum2 = s2;
    for (; count > 0; --count, src += STEP, dst += STEP) {
      const __m512i a = load512(src);
      const __m512i b = load512(src + 64);
      const __m512i c = load512(src + 128);
      const __m512i d = load512(src + 192);
      if (Copy) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst), a);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 64), b);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 128), c);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + 192), d);
      }
      if (have_data) {
        z0 = fold512(z0, k2048, a);
        z1 = fold512(z1, k2048, b);
        z2 = fold512(z2, k2048, c);
        z3 = fold512(z3, k2048, d);
      } else {  // the first step starts the accumulators
        z0 = _mm512_xor_si512(z0, a);
        z1 = b;
        z2 = c;
        z3 = d;
        have_data = true;
      }
      const __m512i sa = _mm512_sad_epu8(a, zero);
      const __m512i sab = _mm512_add_epi32(sa, _mm512_sad_epu8(b, zero));
      const __m512i sabc = _mm512_add_epi32(sab, _mm512_sad_epu8(c, zero));
      const __m512i sabcd = _mm512_add_epi32(sabc, _mm512_sad_epu8(d, zero));
      vprefix = _mm512_add_epi32(
          vprefix, _mm512_add_epi32(_mm512_slli_epi32(v1, 2),
                                    _mm512_add_epi32(sa, _mm512_add_epi32(sab, sabc))));
      v1 = _mm512_add_epi32(v1, sabcd);
      const __m512i wa = _mm512_madd_epi16(_mm512_maddubs_epi16(a, weights), ones);
      const __m512i wb = _mm512_madd_epi16(_mm512_maddubs_epi16(b, weights), ones);
      const __m512i wc = _mm512_madd_epi16(_mm512_maddubs_epi16(c, weights), ones);
      const __m512i wd = _mm512_madd_epi16(_mm512_maddubs_epi16(d, weights), ones);
      v2 = _mm512_add_epi32(
          v2, _mm512_add_epi32(_mm512_add_epi32(wa, wb), _mm512_add_epi32(wc, wd)));
      if (++run == RUN_STEPS) {
        adler_add_run(sum1, sum2, STEP * RUN_STEPS, 64, sum_lanes512(v1), sum_lanes512(vprefix),
                      sum_lanes512(v2));
        v1 = vprefix = v2 = zero;
        run = 0;
      }
    }
    _mm512_storeu_si512(crc, z0);
    _mm512_storeu_si512(crc + 64, z1);
    _mm512_storeu_si512(crc + 128, z2);
    _mm512_storeu_si512(crc + 192, z3);
    _mm512_storeu_si512(sums, v1);
    _mm512_storeu_si512(sums + 64, vprefix);
    _mm512_storeu_si512(sums + 128, v2);
    started = have_data;
    run_steps = run;
    s1 = sum1;
    s2 = sum2;
  }

  // The last bytes (fewer than a step) after at least one step; with Copy
  // they go to dst through the caches.
  template <bool Copy>
  ZK_TARGET_AVX512 Checksums finish(u8* dst, const u8* src, usize size) {
    adler_add_run(s1, s2, STEP * run_steps, 64, sum_lanes512(load512(sums)),
                  sum_lanes512(load512(sums + 64)), sum_lanes512(load512(sums + 128)));
    if (Copy) mem_copy(dst, src, size);
    const u32 adler = adler32_avx2(u32((s2 << 16) | s1), src, size);
    return {crc_finish512(load512(crc), load512(crc + 64), load512(crc + 128), load512(crc + 192),
                          src, size),
            adler};
  }

  // A short piece on its own.
  static ZK_TARGET_AVX512 Checksums checksums(Checksums running, const u8* data, usize size) {
    return {crc32_avx512(running.crc, data, size), adler32_avx512(running.adler, data, size)};
  }
};

// [SECTION] Storing in steps
// Through the caches, the source fills dst itself a piece at a time and the
// lanes step over each piece while it is still in the first-level cache.
// Streamed, the source fills a ring buffer in the first-level cache instead,
// and the steps copy it to dst with non-temporal stores; ring offset 0 is a
// 64-byte line of dst, so they write whole lines, and steps never wrap (the
// ring holds a whole number of them).
// Either way the lanes step over the piece before the one just filled: a
// load right after the stores that wrote its bytes would wait for them to
// reach the cache (they do not line up with the load, so none can hand it
// its data), and one piece later they are there.
constexpr usize RING_BYTES = 4096;
constexpr usize PIECE_BYTES = 1536;

// Fills bytes [from, from + size) of the data at staging + from, or in ring
// order when staging is the ring.
inline void fill_staging(ByteSource source, u8* staging, bool ring, usize from, usize size) {
  if (size == 0) return;
  const usize at = ring ? from % RING_BYTES : from;
  const usize first = !ring || size < RING_BYTES - at ? size : RING_BYTES - at;
  source.fill(source.context, staging + at, first);
  if (size > first) source.fill(source.context, staging, size - first);
}

// At least one step. Streamed: staging is the ring, dst starts a line.
template <class Lanes, bool Streamed>
Checksums store_staged(Checksums running, u8* dst, usize size, ByteSource source, u8* staging) {
  constexpr usize STEP = Lanes::STEP;
  static_assert(RING_BYTES % STEP == 0 && RING_BYTES % 64 == 0, "steps must tile the ring");
  static_assert(2 * PIECE_BYTES + STEP <= RING_BYTES, "the ring holds two pieces and a step");
  const usize ring_size = Streamed ? RING_BYTES : size;  // where staged byte i sits: i % ring_size
  Lanes lanes;
  lanes.start(running);
  const usize whole = size - size % STEP;  // bytes that go through the steps
  usize filled = 0;                        // bytes the source has written
  usize stepped = 0;
  while (stepped < whole) {
    const usize before = filled;
    const usize want = size - filled < PIECE_BYTES ? size - filled : PIECE_BYTES;
    fill_staging(source, staging, Streamed, filled, want);
    filled += want;
    // Once everything is filled nothing comes after the last piece to wait for.
    const usize ready = filled == size ? whole : before - before % STEP;
    while (stepped < ready) {
      const usize at = stepped % ring_size;
      const usize n = ready - stepped < ring_size - at ? ready - stepped : ring_size - at;
      lanes.template steps<Streamed>(dst + stepped, staging + at, n / STEP);
      stepped += n;
    }
  }
  return lanes.template finish<Streamed>(dst + stepped, staging + stepped % ring_size,
                                         size - stepped);
}

template <class Lanes>
Checksums store_in_steps(Checksums running, u8* dst, usize size, ByteSource source,
                         Stores stores) {
  if (size < 2 * Lanes::STEP + 64) {  // too short for the lanes to pay off
    if (size > 0) source.fill(source.context, dst, size);
    return Lanes::checksums(running, dst, size);
  }
  if (stores == Stores::cached) return store_staged<Lanes, false>(running, dst, size, source, dst);
  u8 space[RING_BYTES + 63];
  u8* const ring = space + bytes_to_line(space);
  // Through the caches up to the first whole line of dst.
  const usize head = bytes_to_line(dst);
  if (head > 0) {
    source.fill(source.context, dst, head);
    running = Lanes::checksums(running, dst, head);
  }
  return store_staged<Lanes, true>(running, dst + head, size - head, source, ring);
}

}  // namespace

Checksums crc_adler_store_vpclmul(Checksums running, u8* dst, usize size, ByteSource source,
                                  Stores stores) {
  return store_in_steps<Lanes256>(running, dst, size, source, stores);
}

Checksums crc_adler_store_avx512(Checksums running, u8* dst, usize size, ByteSource source,
                                 Stores stores) {
  return store_in_steps<Lanes512>(running, dst, size, source, stores);
}

// [SECTION] Detection
// CPUID says what the processor has; XGETBV says whether the system saves
// the 256-bit registers across thread switches (without that, AVX code would
// see its registers clobbered).
u32 supported_path_mask() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  const bool ssse3 = c & (1u << 9);
  const bool pclmul = c & (1u << 1);
  const bool osxsave = c & (1u << 27);
  const bool avx = c & (1u << 28);
  if (!ssse3 || !pclmul) return 0;
  u32 mask = 1u << u32(EncodePath::ssse3);
  if (!osxsave || !avx) return mask;
  u32 xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return mask;  // SSE and AVX state both enabled
  if (__get_cpuid_max(0, nullptr) < 7) return mask;
  __cpuid_count(7, 0, a, b, c, d);
  if (!(b & (1u << 5))) return mask;  // AVX2
  mask |= 1u << u32(EncodePath::avx2);
  const bool vpclmul = c & (1u << 10);
  if (!vpclmul) return mask;
  mask |= 1u << u32(EncodePath::avx2_vpclmul);
  // AVX-512 needs the opmask and both halves of the upper registers saved.
  const bool avx512 = (b & (1u << 16)) && (b & (1u << 30));  // F and BW
  if (avx512 && (xcr0_low & 0xE6) == 0xE6) mask |= 1u << u32(EncodePath::avx512);
  return mask;
}

// The caches a deterministic-parameters leaf describes (leaf 4 on some
// makers' processors, 0x8000001D on others): one subleaf per cache until
// type 0; the size is ways * partitions * line size * sets, each stored
// minus one. The largest data or unified cache is the last level.
namespace {

u64 largest_described_cache(unsigned leaf) {
  u64 largest = 0;
  for (unsigned index = 0; index < 16; ++index) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, index, a, b, c, d);
    const unsigned type = a & 31;  // 1 data, 2 instruction, 3 unified
    if (type == 0) break;
    if (type == 2) continue;
    const u64 size =
        u64((b >> 22) + 1) * (((b >> 12) & 0x3FF) + 1) * ((b & 0xFFF) + 1) * (u64(c) + 1);
    if (size > largest) largest = size;
  }
  return largest;
}

}  // namespace

u64 last_level_cache_bytes() {
  if (__get_cpuid_max(0, nullptr) >= 4) {
    const u64 size = largest_described_cache(4);
    if (size != 0) return size;
  }
  const unsigned extended = __get_cpuid_max(0x80000000, nullptr);
  if (extended >= 0x8000001D) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0x80000001, a, b, c, d);
    if (c & (1u << 22)) return largest_described_cache(0x8000001D);  // topology extensions
  }
  return 0;
}

void store_fence() { _mm_sfence(); }

}  // namespace x86
}  // namespace zelkor

#endif  // __x86_64__
