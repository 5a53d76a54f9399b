#include "zelkor-rt/base/math.h"

namespace zelkor {

namespace {

// atan(t) for t >= 0 in doubles: reduced to |t| <= tan(pi/8), then the series,
// whose terms fall by 0.17 each, to well below a double's precision.
f64 atan_nonneg(f64 t) {
  bool inverted = t > 1.0;
  if (inverted) t = 1.0 / t;
  f64 offset = 0.0;
  if (t > 0.41421356237309503) {
    offset = PI / 4;
    t = (t - 1.0) / (t + 1.0);
  }
  f64 t2 = t * t, term = t, sum = 0.0;
  for (u32 k = 0; k < 26; ++k) {
    f64 part = term / f64(2 * k + 1);
    sum += (k & 1) ? -part : part;
    term *= t2;
  }
  f64 result = offset + sum;
  return inverted ? PI / 2 - result : result;
}

bool sign_bit(f32 v) { return __builtin_signbit(v) != 0; }

}  // namespace

f32 atan2_f32(f32 y, f32 x) {
  if (y != y || x != x) return y + x;  // NaN in, NaN out
  bool y_neg = sign_bit(y), x_neg = sign_bit(x);
  f64 ay = y_neg ? -f64(y) : f64(y), ax = x_neg ? -f64(x) : f64(x);
  f64 angle;
  if (ay == 0.0) {
    angle = x_neg ? PI : 0.0;
  } else if (ax == 0.0) {
    angle = PI / 2;
  } else if (__builtin_isinf(ay) || __builtin_isinf(ax)) {
    if (__builtin_isinf(ay) && __builtin_isinf(ax)) angle = x_neg ? 3 * PI / 4 : PI / 4;
    else if (__builtin_isinf(ay)) angle = PI / 2;
    else angle = x_neg ? PI : 0.0;
  } else {
    angle = ay > ax ? PI / 2 - atan_nonneg(ax / ay) : atan_nonneg(ay / ax);
    if (x_neg) angle = PI - angle;
  }
  return f32(y_neg ? -angle : angle);
}

SinCos sin_cos(f64 x) {
  if (x != x || __builtin_isinf(x)) return {x - x, x - x};
  // x = q * pi/2 + r with |r| <= pi/4, the quarter q picking the pair.
  // Rounded through an integer: floor() would be a call into a C runtime.
  f64 scaled = x * (2.0 / PI);
  if (scaled > 9e15 || scaled < -9e15) return {0.0, 1.0};
  i64 whole = i64(scaled);
  if (f64(whole) > scaled) --whole;
  f64 q = f64(whole);
  if (scaled - q >= 0.5) q += 1.0;
  // pi/2 in two parts so that r stays exact for the arguments we take.
  f64 r = (x - q * 1.5707963267948966) - q * 6.123233995736766e-17;
  f64 r2 = r * r;
  // Both series' terms fall below a double's precision by the 11th.
  f64 s = 0.0, c = 0.0, ts = r, tc = 1.0;
  for (u32 k = 0; k < 11; ++k) {
    s += ts;
    c += tc;
    ts *= -r2 / f64((2 * k + 2) * (2 * k + 3));
    tc *= -r2 / f64((2 * k + 1) * (2 * k + 2));
  }
  i64 quarter = i64(q) & 3;  // two's complement: -1 & 3 is 3
  switch (quarter) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

// The instruction itself: __builtin_sqrt may call the C library's sqrt to set
// errno for a negative argument.
f64 sqrt_f64(f64 x) {
  f64 root;
  __asm__("sqrtsd %1, %0" : "=x"(root) : "x"(x));
  return root;
}

}  // namespace zelkor
