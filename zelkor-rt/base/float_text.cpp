// Exact float <-> decimal text with a small fixed-size big integer.
//
// [SECTION] Big integer
// [SECTION] Writing
// [SECTION] Reading
#include "zelkor-rt/base/float_text.h"

namespace zelkor {
namespace {

// [SECTION] Big integer ------------------------------------------------------
// Unsigned, little-endian 32-bit limbs, as many as the format's reader needs
// (the formats' LIMBS in the reading section).
template <u32 LIMBS>
struct Big {
  u32 limb[LIMBS];
  u32 size;  // limbs in use; the top one is non-zero (0 for the value 0)

  void set(u64 value) {
    size = 0;
    while (value != 0) {
      limb[size++] = u32(value);
      value >>= 32;
    }
  }
  bool is_zero() const { return size == 0; }
  void mul_add(u32 factor, u32 addend) {
    u64 carry = addend;
    for (u32 i = 0; i < size; ++i) {
      u64 v = u64(limb[i]) * factor + carry;
      limb[i] = u32(v);
      carry = v >> 32;
    }
    if (carry != 0) {
      ZK_CHECK(size < LIMBS, "number too large");
      limb[size++] = u32(carry);
    }
  }
  void shl(u32 bits) {
    if (size == 0) return;
    u32 words = bits / 32, rest = bits % 32;
    ZK_CHECK(size + words + 1 <= LIMBS, "number too large");
    if (rest != 0) {
      limb[size] = 0;
      for (u32 i = size; i > 0; --i) limb[i] = (limb[i] << rest) | (limb[i - 1] >> (32 - rest));
      limb[0] <<= rest;
      ++size;
    }
    if (words != 0) {
      for (u32 i = size; i > 0; --i) limb[i - 1 + words] = limb[i - 1];
      for (u32 i = 0; i < words; ++i) limb[i] = 0;
      size += words;
    }
    trim();
  }
  void trim() {
    while (size > 0 && limb[size - 1] == 0) --size;
  }
  u32 bit_length() const {
    if (size == 0) return 0;
    return (size - 1) * 32 + (32 - u32(__builtin_clz(limb[size - 1])));
  }
  // Divides in place by a small divisor; returns the remainder.
  u32 div_small(u32 divisor) {
    u64 rem = 0;
    for (u32 i = size; i > 0; --i) {
      u64 cur = (rem << 32) | limb[i - 1];
      limb[i - 1] = u32(cur / divisor);
      rem = cur % divisor;
    }
    trim();
    return u32(rem);
  }
};

template <u32 L>
int compare(const Big<L>& a, const Big<L>& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (u32 i = a.size; i > 0; --i)
    if (a.limb[i - 1] != b.limb[i - 1]) return a.limb[i - 1] < b.limb[i - 1] ? -1 : 1;
  return 0;
}

// a -= b, with a >= b.
template <u32 L>
void subtract(Big<L>& a, const Big<L>& b) {
  i64 borrow = 0;
  for (u32 i = 0; i < a.size; ++i) {
    i64 v = i64(a.limb[i]) - borrow - (i < b.size ? i64(b.limb[i]) : 0);
    borrow = v < 0 ? 1 : 0;
    a.limb[i] = u32(v + (borrow << 32));
  }
  a.trim();
}

// num / den for a quotient below 2^BITS; num becomes the remainder.
template <u32 BITS, u32 L>
u64 divide_small_quotient(Big<L>& num, const Big<L>& den) {
  u64 q = 0;
  Big<L> shifted;
  for (u32 j = BITS; j-- > 0;) {
    shifted = den;
    shifted.shl(j);
    if (compare(num, shifted) >= 0) {
      subtract(num, shifted);
      q |= u64(1) << j;
    }
  }
  return q;
}

u32 float_bits(f32 value) {
  u32 bits;
  __builtin_memcpy(&bits, &value, 4);
  return bits;
}

}  // namespace

// [SECTION] Writing ------------------------------------------------------------

// Q below holds at most 2^(128 + 20).
constexpr u32 F32_WRITE_LIMBS = 48;

void append_fixed(String& out, f32 value, u32 decimals) {
  ZK_CHECK(decimals <= 6, "too many decimals");
  u32 bits = float_bits(value);
  u32 exponent_field = (bits >> 23) & 0xFF;
  u32 fraction = bits & 0x7FFFFF;
  // The sign bit decides, also for -0: the text then reads back to a float
  // that is written the same way again.
  bool negative = (bits >> 31) != 0;
  if (exponent_field == 0xFF) {  // infinity or NaN: a word here would break the file
    negative = false;
    exponent_field = 0;
    fraction = 0;
  }
  // value = m * 2^e exactly.
  u64 m = exponent_field == 0 ? fraction : (fraction | 0x800000u);
  i32 e = exponent_field == 0 ? -149 : i32(exponent_field) - 150;
  u64 scale = 1;
  for (u32 i = 0; i < decimals; ++i) scale *= 10;

  // Q = round(|value| * 10^decimals), ties to even.
  Big<F32_WRITE_LIMBS> q;
  if (e >= 0) {
    q.set(m * scale);
    q.shl(u32(e));
  } else {
    u64 n = m * scale;  // below 2^44
    u32 shift = u32(-e);
    u64 whole = 0;
    if (shift < 64) {
      whole = n >> shift;
      u64 rest = n & ((u64(1) << shift) - 1);
      u64 half = u64(1) << (shift - 1);
      if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    }  // else n < 2^44 is below half a unit: 0
    q.set(whole);
  }

  // Decimal digits of Q, least significant first, nine at a time.
  char digits[64];
  u32 count = 0;
  while (!q.is_zero()) {
    u32 chunk = q.div_small(1000000000u);
    for (u32 i = 0; i < 9; ++i) {
      digits[count++] = char('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  if (count == 0) digits[count++] = '0';
  while (count < decimals + 1) digits[count++] = '0';

  if (negative) out.push('-');
  for (u32 i = count; i > 0; --i) {
    if (i == decimals && decimals != 0) out.push('.');
    out.push(digits[i - 1]);
  }
}

// [SECTION] Reading --------------------------------------------------------------

namespace {

// The binary formats the reader rounds to.
struct F32Format {
  using Float = f32;
  using Bits = u32;
  static constexpr u32 MANTISSA = 24;      // significand bits, the hidden one included
  static constexpr i32 MIN_B = -149;       // exponent of the smallest subnormal
  static constexpr i32 FIELD_BIAS = 150;   // exponent field = b + FIELD_BIAS
  static constexpr i32 MAX_FIELD = 254;
  static constexpr u32 KEEP = 120;         // significant digits kept
  static constexpr i64 MAX_DECIMAL = 39;   // 0.d * 10^40 and above: beyond the range
  static constexpr i64 MIN_DECIMAL = -45;  // below 0.1 * 10^-45: under half the smallest
  // 1,536 bits hold every value the reader builds: at most 121 significant
  // digits (about 403 bits) scaled by at most 10^167 or 2^(149 + 26).
  static constexpr u32 LIMBS = 48;
};
struct F64Format {
  using Float = f64;
  using Bits = u64;
  static constexpr u32 MANTISSA = 53;
  static constexpr i32 MIN_B = -1074;
  static constexpr i32 FIELD_BIAS = 1075;
  static constexpr i32 MAX_FIELD = 2046;
  static constexpr u32 KEEP = 800;
  static constexpr i64 MAX_DECIMAL = 309;
  static constexpr i64 MIN_DECIMAL = -324;
  // 4,096 bits: at most 801 significant digits (about 2,661 bits) scaled by
  // at most 10^1,125 (3,738 bits) or 2^(1,074 + 56).
  static constexpr u32 LIMBS = 128;
};

template <typename Format>
typename Format::Float bits_value(typename Format::Bits bits) {
  typename Format::Float value;
  __builtin_memcpy(&value, &bits, sizeof value);
  return value;
}

// With `setting_form`, also a leading "+" and no digit before the point
// when one follows it (".5").
template <typename Format>
Opt<typename Format::Float> parse_exact(Str token, bool setting_form) {
  using Float = typename Format::Float;
  using Bits = typename Format::Bits;
  using BigNumber = Big<Format::LIMBS>;
  constexpr u32 MANTISSA = Format::MANTISSA;
  constexpr u32 KEEP = Format::KEEP;

  usize i = 0, n = token.size();
  bool negative = false;
  if (i < n && (token[i] == '-' || (setting_form && token[i] == '+'))) {
    negative = token[i] == '-';
    ++i;
  }
  // Significant digits (leading zeros dropped), at most KEEP of them.
  char sig[KEEP + 1];
  u32 sig_count = 0;
  bool dropped_nonzero = false;  // a non-zero digit beyond KEEP
  i64 dropped = 0;               // digits beyond KEEP before the point
  i64 point_shift = 0;           // kept digits after the point
  usize int_start = i;
  for (; i < n && is_ascii_digit(token[i]); ++i) {
    char c = token[i];
    if (sig_count == 0 && c == '0') continue;
    if (sig_count < KEEP) {
      sig[sig_count++] = c;
    } else {
      ++dropped;
      if (c != '0') dropped_nonzero = true;
    }
  }
  bool bare_point = setting_form && i + 1 < n && token[i] == '.' && is_ascii_digit(token[i + 1]);
  if (i == int_start && !bare_point) return none;
  if (i < n && token[i] == '.') {
    ++i;
    for (; i < n && is_ascii_digit(token[i]); ++i) {
      char c = token[i];
      if (sig_count == 0 && c == '0') {
        ++point_shift;
        continue;
      }
      if (sig_count < KEEP) {
        sig[sig_count++] = c;
        ++point_shift;
      } else if (c != '0') {
        dropped_nonzero = true;
      }
    }
  }
  i64 exp10 = 0;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) {
      exp_negative = token[i] == '-';
      ++i;
    }
    usize exp_start = i;
    // Capped far beyond the digits any token holds, so a long run of zeros
    // after the point still meets the exponent that undoes it.
    constexpr i64 EXP_CAP = 1000000000000000;  // 10^15
    for (; i < n && is_ascii_digit(token[i]); ++i)
      if (exp10 < EXP_CAP) exp10 = exp10 * 10 + (token[i] - '0');
    if (i == exp_start) return none;
    if (exp_negative) exp10 = -exp10;
  }
  if (i != n) return none;

  Float zero = negative ? -Float(0) : Float(0);
  if (sig_count == 0) return zero;
  // value = 0.sig * 10^decimal_exponent
  i64 decimal_exponent = i64(sig_count) + dropped - point_shift + exp10;
  if (decimal_exponent > Format::MAX_DECIMAL) return none;   // beyond the range
  if (decimal_exponent < Format::MIN_DECIMAL) return zero;  // under half the smallest
  i64 scale10 = exp10 + dropped - point_shift;  // value = sig * 10^scale10
  if (dropped_nonzero) {
    // Any digit after the kept ones puts the value strictly between two
    // KEEP-digit numbers; a halfway point between floats never lies there.
    sig[sig_count++] = '1';
    --scale10;
  }

  BigNumber num, den;
  num.set(0);
  for (u32 k = 0; k < sig_count; ++k) {
    if (num.is_zero()) num.set(u64(sig[k] - '0'));
    else num.mul_add(10, u32(sig[k] - '0'));
  }
  den.set(1);
  for (i64 k = 0; k < (scale10 < 0 ? -scale10 : scale10); ++k) {
    if (scale10 < 0) den.mul_add(10, 0);
    else num.mul_add(10, 0);
  }

  // value = q * 2^b with 2^(MANTISSA - 1) <= q < 2^MANTISSA, or b = MIN_B
  // for the smallest floats.
  i32 b = i32(num.bit_length()) - i32(den.bit_length()) - i32(MANTISSA);
  if (b < Format::MIN_B) b = Format::MIN_B;
  u64 q = 0;
  BigNumber rem, divisor;
  for (;;) {
    rem = num;
    divisor = den;
    if (b >= 0) divisor.shl(u32(b));
    else rem.shl(u32(-b));
    q = divide_small_quotient<MANTISSA + 3>(rem, divisor);
    if (q >= (u64(1) << MANTISSA)) {
      ++b;
      continue;
    }
    if (q < (u64(1) << (MANTISSA - 1)) && b > Format::MIN_B) {
      --b;
      continue;
    }
    break;
  }
  rem.shl(1);
  int half = compare(rem, divisor);
  if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
  if (q == (u64(1) << MANTISSA)) {
    q >>= 1;
    ++b;
  }
  if (q == 0) return zero;
  Bits bits;
  if (q < (u64(1) << (MANTISSA - 1))) {
    bits = Bits(q);  // subnormal
  } else {
    i32 field = b + Format::FIELD_BIAS;
    if (field > Format::MAX_FIELD) return none;
    bits = (Bits(field) << (MANTISSA - 1)) | (Bits(q) & ((Bits(1) << (MANTISSA - 1)) - 1));
  }
  if (negative) bits |= Bits(1) << (sizeof(Bits) * 8 - 1);
  return bits_value<Format>(bits);
}

}  // namespace

Opt<f32> parse_f32(Str token) { return parse_exact<F32Format>(token, false); }

Opt<f64> parse_f64(Str token) { return parse_exact<F64Format>(token, false); }

Opt<f64> parse_setting_number(Str text) { return parse_exact<F64Format>(text, true); }

}  // namespace zelkor
