// x86 kernels for the encoders. Each function carries the target attribute
// of its instruction set, so the file builds with the library's baseline
// flags and the path is chosen at run time (kernels.cpp). Intrinsics only:
// nothing here may call into a runtime library.
//
// Index
//   [SECTION] Pixel reordering
//   [SECTION] Adler-32
//   [SECTION] CRC-32 by carry-less multiplication
//   [SECTION] Both checksums in one pass
//   [SECTION] 512-bit checksums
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
// 128 bytes a step: four 256-bit loads feed the four CRC accumulators and
// four Adler-32 blocks of 32 bytes. The CRC's carry-less multiplies and the
// Adler sums run on different units, so the pair costs about one of them.
// Within a step, with block sums a, b, c, d and v1 the byte sum before it,
// the sum over blocks of "the byte sum before the block" grows by
// 4 * v1 + 3a + 2b + c. Two byte-weighted products still fit 16 bits
// (2 * 16,065), so they are added before widening.

ZK_TARGET_PCLMUL Checksums crc_adler_ssse3(Checksums running, const u8* data, usize size) {
  return {crc32_pclmul(running.crc, data, size), adler32_ssse3(running.adler, data, size)};
}

ZK_TARGET_AVX2 Checksums crc_adler_avx2(Checksums running, const u8* data, usize size) {
  return {crc32_pclmul(running.crc, data, size), adler32_avx2(running.adler, data, size)};
}

ZK_TARGET_VPCLMUL Checksums crc_adler_vpclmul(Checksums running, const u8* data, usize size) {
  if (size < 256) {
    return {crc32_vpclmul(running.crc, data, size), adler32_avx2(running.adler, data, size)};
  }
  constexpr usize RUN_STEPS = 128;  // 16 KB: 512 Adler blocks, as in adler32_avx2
  const __m256i k1024 = fold_constants256(FOLD_1024);
  const __m256i weights =
      _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                       14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  u64 s1 = running.adler & 0xFFFF;
  u64 s2 = running.adler >> 16;

  __m256i y0 = _mm256_setr_epi32(i32(~running.crc), 0, 0, 0, 0, 0, 0, 0);
  __m256i y1 = zero, y2 = zero, y3 = zero;
  bool first = true;
  while (size >= 128) {
    usize steps = size / 128;
    if (steps > RUN_STEPS) steps = RUN_STEPS;
    size -= steps * 128;
    __m256i v1 = zero, vprefix = zero, v2 = zero;
    for (usize step = 0; step < steps; ++step, data += 128) {
      const __m256i a = load256(data);
      const __m256i b = load256(data + 32);
      const __m256i c = load256(data + 64);
      const __m256i d = load256(data + 96);
      if (first) {  // the first 128 bytes start the accumulators
        y0 = _mm256_xor_si256(y0, a);
        y1 = b;
        y2 = c;
        y3 = d;
        first = false;
      } else {
        y0 = fold256(y0, k1024, a);
        y1 = fold256(y1, k1024, b);
        y2 = fold256(y2, k1024, c);
        y3 = fold256(y3, k1024, d);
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
    }
    adler_add_run(s1, s2, 128 * steps, 32, sum_lanes256(v1), sum_lanes256(vprefix),
                  sum_lanes256(v2));
  }
  const u32 adler = adler32_avx2(u32((s2 << 16) | s1), data, size);
  return {crc_finish256(y0, y1, y2, y3, data, size), adler};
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

ZK_TARGET_AVX512 Checksums crc_adler_avx512(Checksums running, const u8* data, usize size) {
  if (size < 512) {
    return {crc32_vpclmul(running.crc, data, size), adler32_avx2(running.adler, data, size)};
  }
  constexpr usize RUN_STEPS = 64;  // of 256 bytes: 256 Adler blocks, as in adler32_avx512
  const __m512i k2048 = fold_constants512(FOLD_2048);
  const __m512i weights = adler_weights512();
  const __m512i ones = _mm512_set1_epi16(1);
  const __m512i zero = _mm512_setzero_si512();
  u64 s1 = running.adler & 0xFFFF;
  u64 s2 = running.adler >> 16;
  __m512i z0 = crc_register512(running.crc), z1 = zero, z2 = zero, z3 = zero;
  bool first = true;
  while (size >= 256) {
    usize steps = size / 256;
    if (steps > RUN_STEPS) steps = RUN_STEPS;
    size -= steps * 256;
    __m512i v1 = zero, vprefix = zero, v2 = zero;
    for (usize step = 0; step < steps; ++step, data += 256) {
      const __m512i a = load512(data);
      const __m512i b = load512(data + 64);
      const __m512i c = load512(data + 128);
      const __m512i d = load512(data + 192);
      if (first) {
        z0 = _mm512_xor_si512(z0, a);
        z1 = b;
        z2 = c;
        z3 = d;
        first = false;
      } else {
        z0 = fold512(z0, k2048, a);
        z1 = fold512(z1, k2048, b);
        z2 = fold512(z2, k2048, c);
        z3 = fold512(z3, k2048, d);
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
      v2 = _mm512_add_epi32(v2, _mm512_add_epi32(_mm512_add_epi32(wa, wb), _mm512_add_epi32(wc, wd)));
    }
    adler_add_run(s1, s2, 256 * steps, 64, sum_lanes512(v1), sum_lanes512(vprefix),
                  sum_lanes512(v2));
  }
  const u32 adler = adler32_avx2(u32((s2 << 16) | s1), data, size);
  return {crc_finish512(z0, z1, z2, z3, data, size), adler};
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

}  // namespace x86
}  // namespace zelkor

#endif  // __x86_64__
