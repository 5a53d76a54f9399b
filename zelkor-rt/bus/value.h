// Bus values: the argument and reply items of a mod's entry function, each a
// one-byte tag and its payload. The bytes come from another mod, so decoding
// never reads past the given length and refuses anything malformed.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

enum class BusValueTag : u8 {
  Int = 1,     // 8-byte signed integer
  Number = 2,  // 8-byte number, copied unchanged (the two mods' shared reading)
  Bool = 3,    // 1 byte, non-zero is true
  Text = 4,    // 2-byte length, then that many bytes of UTF-8
  Vector = 5,  // three 4-byte floats
};

constexpr usize BUS_TEXT_MAX = 65535;

struct BusValue {
  BusValueTag tag = BusValueTag::Int;
  i64 integer = 0;
  u64 number_bits = 0;  // the 8 bytes of a Number as they came
  bool boolean = false;
  String text;
  f32 vector[3] = {0, 0, 0};

  static BusValue of_int(i64 value);
  static BusValue of_number(f64 value);
  static BusValue of_bool(bool value);
  static BusValue of_text(Str value);  // cut to 65535 bytes at a character boundary
  static BusValue of_vector(f32 x, f32 y, f32 z);
  f64 number() const;

  bool operator==(const BusValue& other) const;
};

// Appends the encoded items.
void encode_bus_values(const Vec<BusValue>& values, String& out);
// The items of `bytes`, or nothing when a tag is unknown, a payload is short
// or a text is not UTF-8.
Opt<Vec<BusValue>> decode_bus_values(Str bytes);

// The longest prefix of `text` of at most `max` bytes that ends on a
// character boundary.
Str cut_at_char(Str text, usize max);

}  // namespace zelkor
