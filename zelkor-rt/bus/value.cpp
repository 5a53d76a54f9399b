/*
 * Converts lists of tagged values to and from the byte string that event payloads and
 * entry-function calls carry. Each value is one tag byte followed by its data, with integers and
 * float bits little-endian. No count is stored: the list ends where the bytes end. Decoding is all
 * or nothing, so one malformed value rejects the whole list.
 */
#include "zelkor-rt/bus/value.h"

#include "zelkor-rt/base/utf.h"

namespace zelkor {

namespace {

void put_le(String& out, u64 value, u32 bytes) {
  // Lowest byte first, whatever the machine's order: 0x1234 in 2 bytes becomes 34 12. `bytes` may
  // not exceed 8, the width of the shifted value.
  for (u32 i = 0; i < bytes; ++i) out.push(char(u8(value >> (8 * i))));
}

u64 get_le(const u8* bytes, u32 count) {
  u64 value = 0;
  for (u32 i = count; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

u32 f32_bits(f32 value) {
  u32 bits;
  mem_copy(&bits, &value, 4);
  return bits;
}

f32 bits_f32(u32 bits) {
  f32 value;
  mem_copy(&value, &bits, 4);
  return value;
}

}  // namespace

// With max 2, the bytes 61 C3 A9 ("aé") are cut to 61: the byte at index 2 is a continuation byte,
// so the cut steps back to C3 and drops the whole character.
Str cut_at_char(Str text, usize max) {
  if (text.size() <= max) return text;
  usize n = max;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (u8(text.data()[n]) & 0xC0) == 0x80) --n;
  return text.prefix(n);
}

BusValue BusValue::of_int(i64 value) {
  BusValue v;
  v.tag = BusValueTag::Int;
  v.integer = value;
  return v;
}

BusValue BusValue::of_number(f64 value) {
  BusValue v;
  v.tag = BusValueTag::Number;
  // Kept as raw bits, so every double, NaN payloads and negative zero included, passes through
  // encoding unchanged.
  mem_copy(&v.number_bits, &value, 8);
  return v;
}

BusValue BusValue::of_bool(bool value) {
  BusValue v;
  v.tag = BusValueTag::Bool;
  v.boolean = value;
  return v;
}

BusValue BusValue::of_text(Str value) {
  BusValue v;
  v.tag = BusValueTag::Text;
  v.text = String(cut_at_char(value, BUS_TEXT_MAX));
  return v;
}

BusValue BusValue::of_vector(f32 x, f32 y, f32 z) {
  BusValue v;
  v.tag = BusValueTag::Vector;
  v.vector[0] = x;
  v.vector[1] = y;
  v.vector[2] = z;
  return v;
}

f64 BusValue::number() const {
  f64 value;
  mem_copy(&value, &number_bits, 8);
  return value;
}

bool BusValue::operator==(const BusValue& o) const {
  if (tag != o.tag) return false;
  switch (tag) {
    case BusValueTag::Int: return integer == o.integer;
    // Comparing bits makes a NaN equal to an identical NaN, while 0.0 and -0.0 differ. Vectors
    // follow the same rule below.
    case BusValueTag::Number: return number_bits == o.number_bits;
    case BusValueTag::Bool: return boolean == o.boolean;
    case BusValueTag::Text: return text == o.text;
    case BusValueTag::Vector:
      return f32_bits(vector[0]) == f32_bits(o.vector[0]) &&
             f32_bits(vector[1]) == f32_bits(o.vector[1]) &&
             f32_bits(vector[2]) == f32_bits(o.vector[2]);
  }
  return false;
}

// Appends to `out` without clearing it; an empty list adds nothing.
void encode_bus_values(const Vec<BusValue>& values, String& out) {
  for (const BusValue& v : values) {
    out.push(char(u8(v.tag)));
    switch (v.tag) {
      case BusValueTag::Int: put_le(out, u64(v.integer), 8); break;
      case BusValueTag::Number: put_le(out, v.number_bits, 8); break;
      case BusValueTag::Bool: out.push(v.boolean ? 1 : 0); break;
      case BusValueTag::Text: {
        // Cut again here because `text` can be set without of_text, as the decoder does. The
        // length written is that of the cut text: "hi" gives the tag, 02 00, 68 69.
        Str text = cut_at_char(v.text, BUS_TEXT_MAX);
        put_le(out, text.size(), 2);
        out.append(text);
        break;
      }
      case BusValueTag::Vector:
        for (f32 f : v.vector) put_le(out, f32_bits(f), 4);
        break;
    }
  }
}

Opt<Vec<BusValue>> decode_bus_values(Str bytes) {
  Vec<BusValue> values;
  const u8* p = bytes.bytes();
  usize left = bytes.size();
  // Hands out the next n bytes and moves past them, or returns null and moves nothing when fewer
  // are left. Every read goes through it, so a length found in the data cannot lead past the end.
  auto take = [&](usize n) -> const u8* {
    if (left < n) return nullptr;
    const u8* at = p;
    p += n;
    left -= n;
    return at;
  };
  while (left > 0) {
    // The loop condition guarantees one byte, so this take cannot return null.
    u8 tag = *take(1);
    const u8* at = nullptr;
    BusValue v;
    switch (tag) {
      case u8(BusValueTag::Int):
        if (!(at = take(8))) return none;
        v = BusValue::of_int(i64(get_le(at, 8)));
        break;
      case u8(BusValueTag::Number):
        if (!(at = take(8))) return none;
        v.tag = BusValueTag::Number;
        v.number_bits = get_le(at, 8);
        break;
      case u8(BusValueTag::Bool):
        if (!(at = take(1))) return none;
        // Any nonzero byte reads as true, and is written back as 1 if encoded again.
        v = BusValue::of_bool(*at != 0);
        break;
      case u8(BusValueTag::Text): {
        if (!(at = take(2))) return none;
        usize length = usize(get_le(at, 2));
        // A zero length still gives a non-null pointer, even at the very end, so an empty text is
        // accepted.
        const u8* text = take(length);
        if (!text) return none;
        Str s(reinterpret_cast<const char*>(text), length);
        if (!utf8_valid(s)) return none;
        v.tag = BusValueTag::Text;
        v.text = String(s);
        break;
      }
      case u8(BusValueTag::Vector):
        if (!(at = take(12))) return none;
        v = BusValue::of_vector(bits_f32(u32(get_le(at, 4))), bits_f32(u32(get_le(at + 4, 4))),
                                bits_f32(u32(get_le(at + 8, 4))));
        break;
      default:
        // The data length of an unknown tag is unknown too, so there is no way to skip to the next
        // value.
        return none;
    }
    values.push(static_cast<BusValue&&>(v));
  }
  return values;
}

}  // namespace zelkor
