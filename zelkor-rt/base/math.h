// Elementary functions the library needs, without a C runtime.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

constexpr f64 PI = 3.14159265358979323846;

// atan2 in 32-bit floats (correctly rounded in practice): the angle of the
// point (x, y) in [-pi, pi], with the C library's answers for zeros,
// infinities and NaN.
f32 atan2_f32(f32 y, f32 x);

}  // namespace zelkor
