// Elementary functions the library needs, without a C runtime.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

constexpr f64 PI = 3.14159265358979323846;

// atan2 in 32-bit floats (correctly rounded in practice): the angle of the
// point (x, y) in [-pi, pi], with the C library's answers for zeros,
// infinities and NaN.
f32 atan2_f32(f32 y, f32 x);

// sin and cos of x radians in doubles, within a few units in the last place
// for |x| up to about 1e6 (camera angles and the like, not huge arguments).
struct SinCos {
  f64 sin;
  f64 cos;
};
SinCos sin_cos(f64 x);
// sqrt for x >= 0 (the instruction; NaN for negative x).
f64 sqrt_f64(f64 x);

}  // namespace zelkor
