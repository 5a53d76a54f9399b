/*
 * Turns signature text into a byte pattern, finds where patterns occur in a span and works out the
 * address a match leads to. Parsing picks the anchor, and the search tests only offsets that hold
 * some pattern's anchor byte, stepping back from there to the start before comparing in full. A
 * range is judged by where a match starts, so adjoining slices of a span neither lose nor double a
 * match.
 */
#include "zelkor-rt/engine/signature.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/opt.h"

namespace zelkor {

namespace {

// [SECTION] Text form

Opt<u8> hex_digit(char c) {
  if (c >= '0' && c <= '9') return u8(c - '0');
  if (c >= 'a' && c <= 'f') return u8(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return u8(c - 'A' + 10);
  return none;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool fail(String& why, Str what, usize at) {
  why = String(what);
  if (at != NPOS) {
    why.append(" at character ");
    append_u64(why, u64(at) + 1);
  }
  return false;
}

// [SECTION] Search

using UnalignedU64 = u64 __attribute__((aligned(1), may_alias));

constexpr u64 ONES = 0x0101010101010101ull;
constexpr u64 HIGHS = 0x8080808080808080ull;

// Non-zero when some byte of `word` may equal `value` (exact for the lowest
// one; higher ones are checked one by one anyway).
inline u64 may_hold(u64 word, u8 value) {
  // A byte equal to `value` becomes 0 here, and subtracting 1 from it sets its high bit. The
  // borrow can also flag the byte above: for 0x48 the bytes 48 49 become 00 01, and both are
  // flagged.
  u64 t = word ^ (ONES * value);
  return (t - ONES) & ~t & HIGHS;
}

struct Search {
  const ScanSpan& span;
  usize from, to;
  const Signature* const* signatures;
  SignatureMatches* matches;
  usize count;

  // Signature i wants `value` at its anchor; a byte of that value at span
  // offset `at` may begin a match there.
  void try_at(usize at) {
    u8 value = span.bytes[at];
    for (usize i = 0; i < count; ++i) {
      const Signature& s = *signatures[i];
      // Offsets are unsigned, so an anchor byte too near the span's start must be dropped before
      // the subtraction wraps.
      if (s.bytes[s.anchor] != value || at < s.anchor) continue;
      usize start = at - s.anchor;
      if (start < from || start >= to || start + s.length > span.size) continue;
      if (!signature_matches(s, span.bytes + start)) continue;
      SignatureMatches& m = matches[i];
      if (m.count < MATCHES_KEPT) m.at[m.count] = span.address + start;
      // Counts past MATCHES_KEPT too, so a caller can tell that addresses were left out.
      ++m.count;
    }
  }
};

}  // namespace

bool parse_signature(Str text, Signature& out, String& why) {
  // Wildcards rely on this clearing: they only advance `length` and leave fixed[] at 0.
  mem_set(&out, 0, sizeof out);
  out.displacement = NO_DISPLACEMENT;
  usize length = 0, fixed = 0;
  usize open_at = NPOS;  // bytes before the `<`
  bool closed = false;
  usize i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (is_blank(c)) {
      ++i;
      continue;
    }
    if (c == '<') {
      if (open_at != NPOS) return fail(why, "a second `<`", i);
      open_at = length;
      ++i;
      continue;
    }
    if (c == '>') {
      if (open_at == NPOS || closed) return fail(why, "`>` without `<`", i);
      if (length - open_at != 4) return fail(why, "the displacement is not 4 bytes", i);
      closed = true;
      out.displacement = u8(open_at);
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || is_blank(text[i + 1]) || text[i + 1] == '<' || text[i + 1] == '>')
      return fail(why, "a byte is two hex digits or ??", i);
    char d = text[i + 1];
    if (i + 2 < text.size() && !is_blank(text[i + 2]) && text[i + 2] != '<' && text[i + 2] != '>')
      return fail(why, "bytes are written apart", i + 2);
    if (length == game::SIGNATURE_MAX) return fail(why, "more than 64 bytes", i);
    if (c == '?' && d == '?') {
      ++length;
    } else {
      // Half wildcards such as `4?` end here, since `?` is no hex digit.
      Opt<u8> high = hex_digit(c), low = hex_digit(d);
      if (!high) return fail(why, cat("unexpected `", Str(&c, 1), "`"), i);
      if (!low) return fail(why, cat("unexpected `", Str(&d, 1), "`"), i + 1);
      out.bytes[length] = u8(*high << 4 | *low);
      out.fixed[length] = 1;
      ++length;
      ++fixed;
    }
    i += 2;
  }
  if (open_at != NPOS && !closed) return fail(why, "`<` without `>`", NPOS);
  if (length == 0) return fail(why, "no bytes", NPOS);
  if (fixed < game::SIGNATURE_MIN_FIXED) return fail(why, "fewer than 4 fixed bytes", NPOS);
  // The minimum checked above ensures a fixed byte exists, so the anchor loop stops inside the
  // array.
  out.length = u8(length);
  while (!out.fixed[out.anchor]) ++out.anchor;
  return true;
}

bool signature_matches(const Signature& signature, const u8* at) {
  for (usize i = 0; i < signature.length; ++i)
    if (signature.fixed[i] && at[i] != signature.bytes[i]) return false;
  return true;
}

u64 signature_target(const Signature& signature, u64 match, const u8* at) {
  if (signature.displacement == NO_DISPLACEMENT) return match;
  u32 raw;
  mem_copy(&raw, at + signature.displacement, 4);
  // The displacement is signed and counts from the end of its own four bytes. With a match at
  // 0x1000, displacement at 3 and raw 0x20, the target is 0x1000 + 3 + 4 + 0x20 = 0x1027.
  return match + signature.displacement + 4 + u64(i64(i32(raw)));
}

// Counts in `matches` are added to, not reset, so they must be zeroed before the first slice.
usize find_signatures(const ScanSpan& span, usize from, usize to, const Signature* const* signatures,
                      SignatureMatches* matches, usize count) {
  if (to > span.size) to = span.size;
  if (from >= to || count == 0) return 0;
  bool wanted[256] = {};
  u8 values[4];
  usize value_count = 0;
  bool by_word = true;
  usize last_anchor = 0;
  for (usize i = 0; i < count; ++i) {
    const Signature& s = *signatures[i];
    u8 v = s.bytes[s.anchor];
    if (s.anchor > last_anchor) last_anchor = s.anchor;
    if (wanted[v]) continue;
    wanted[v] = true;
    if (value_count < 4) values[value_count++] = v;
    else by_word = false;
  }
  Search search{span, from, to, signatures, matches, count};
  // Anchors of matches beginning in [from, to).
  usize at = from;
  // A match that begins just before `to` has its anchor beyond it: with `to` 100 and a last anchor
  // of 2, offsets up to 101 are visited. try_at drops starts outside the range.
  usize end = to + last_anchor < span.size ? to + last_anchor : span.size;
  if (by_word) {
    // Only whole words before `end` are loaded; the byte loop below takes the rest, or everything
    // when more than four values are wanted.
    for (; at + 8 <= end; at += 8) {
      u64 word = *reinterpret_cast<const UnalignedU64*>(span.bytes + at);
      u64 hit = 0;
      for (usize v = 0; v < value_count; ++v) hit |= may_hold(word, values[v]);
      if (hit == 0) continue;
      for (usize b = 0; b < 8; ++b)
        if (wanted[span.bytes[at + b]]) search.try_at(at + b);
    }
  }
  for (; at < end; ++at)
    if (wanted[span.bytes[at]]) search.try_at(at);
  return to - from;
}

}  // namespace zelkor
