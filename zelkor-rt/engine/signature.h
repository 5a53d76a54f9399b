// Signatures: code bytes with wildcards by which a build shows where it keeps
// a place of the game profile (text form in engine/game_profile.h, "Places
// and their signatures"), and the search for them in a span of memory. The
// search is one pass for any number of signatures: it looks for each
// signature's first fixed byte (eight bytes at a time while at most four
// different ones are wanted) and compares the whole signature there.
//
// Nothing here reads game memory by itself: callers hand over spans they
// checked, so the search is tested on plain buffers.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zelkor {

constexpr u8 NO_DISPLACEMENT = 0xFF;

struct Signature {
  u8 bytes[game::SIGNATURE_MAX];  // the byte wanted where fixed[i] is 1
  u8 fixed[game::SIGNATURE_MAX];  // 1: must match; 0: any byte
  u8 length;                      // bytes the signature spans
  u8 displacement;                // where the 32-bit displacement begins, or NO_DISPLACEMENT
  u8 anchor;                      // the first fixed byte
};

// Reads the text form; false with `why` set ("unexpected `x` at 7", "no
// bytes", "more than 64 bytes", "fewer than 4 fixed bytes", "`<` without
// `>`", "the displacement is not 4 bytes", ...).
bool parse_signature(Str text, Signature& out, String& why);

// Whether the signature matches the `length` bytes at `at`.
bool signature_matches(const Signature& signature, const u8* at);

// Where a match at `match` (the address of `at`) leads: the displacement's
// target, or the match itself.
u64 signature_target(const Signature& signature, u64 match, const u8* at);

// Matches of one signature: the first MATCHES_KEPT addresses, and how many
// there were in all.
constexpr u32 MATCHES_KEPT = 16;
struct SignatureMatches {
  u64 at[MATCHES_KEPT];
  u32 count;
};

// A readable span of memory: `bytes` is the memory at `address`.
struct ScanSpan {
  const u8* bytes;
  usize size;
  u64 address;
};

// Adds to matches[i] every match of signatures[i] that begins at a span
// offset in [from, to) and lies wholly inside the span. Returns the bytes
// looked at (to - from, clipped to the span).
usize find_signatures(const ScanSpan& span, usize from, usize to, const Signature* const* signatures,
                      SignatureMatches* matches, usize count);

}  // namespace zelkor
