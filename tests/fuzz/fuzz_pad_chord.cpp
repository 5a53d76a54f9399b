// Any text: a chord that parses prints to text that parses back to the same
// mask; any mask prints without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "zelkor-rt/keys.h"

using namespace zelkor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str text(reinterpret_cast<const char*>(data), size);
  ChordResult parsed = parse_pad_chord(text);
  if (parsed.ok) {
    // Only the fourteen named buttons, and at least two of them.
    if ((parsed.mask & 0xF3FF) != parsed.mask || __builtin_popcount(parsed.mask) < 2) abort();
    ChordResult back = parse_pad_chord(format_pad_chord(parsed.mask));
    if (!back.ok || back.mask != parsed.mask) abort();
  } else if (u8(parsed.error) > 3) {
    abort();
  }
  if (size >= 2) format_pad_chord(u16(data[0] | (data[1] << 8)));
  return 0;
}
