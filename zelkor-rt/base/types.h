// Fixed-width integer names used everywhere in the framework and the mod.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace zelkor {

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t;
using i8 = int8_t;
using i16 = int16_t;
using i32 = int32_t;
using i64 = int64_t;
using usize = size_t;
using f32 = float;
using f64 = double;

constexpr u64 U64_MAX = ~u64(0);
constexpr u32 U32_MAX = ~u32(0);
constexpr i64 I64_MAX = i64(~u64(0) >> 1);
constexpr i64 I64_MIN = -I64_MAX - 1;

}  // namespace zelkor

// Calling convention of every function the host or Windows hands us. On the DLL
// build it is the default; the native test build uses it to call fake hosts
// written in C++ exactly as the DLL calls real ones.
#if defined(__GNUC__) && !defined(_WIN32)
#define ZK_WINAPI __attribute__((ms_abi))
#else
#define ZK_WINAPI
#endif
