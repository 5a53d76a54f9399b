// Compile-time checks of binary layouts that another binary reads. A failing
// check names the real size, offset or alignment in the error: the compiler
// prints the template arguments of LayoutIs<actual, expected>.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

template <usize Actual, usize Expected>
struct LayoutIs {
  static_assert(Actual == Expected, "layout differs: LayoutIs<actual, expected>");
  static constexpr bool ok = true;
};

}  // namespace zelkor

#define ZK_CHECK_SIZE(Type, bytes) \
  static_assert(::zelkor::LayoutIs<sizeof(Type), (bytes)>::ok, #Type " size")
#define ZK_CHECK_OFFSET(Type, field, offset) \
  static_assert(::zelkor::LayoutIs<__builtin_offsetof(Type, field), (offset)>::ok, \
                #Type "::" #field " offset")
#define ZK_CHECK_ALIGN(Type, bytes) \
  static_assert(::zelkor::LayoutIs<alignof(Type), (bytes)>::ok, #Type " alignment")
