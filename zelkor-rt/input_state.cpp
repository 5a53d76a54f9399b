/*
 * Holds a swallow deadline and a time-stamped button word, both judged against the time the caller
 * passes in.
 */
#include "zelkor-rt/input_state.h"

#include "zelkor-rt/base/per_load.h"

namespace zelkor {

namespace {

ZK_PER_LOAD SharedInputState g_input_state;  // zero-initialised; one per mapping of the library

}  // namespace

SharedInputState& shared_input_state() { return g_input_state; }

void raise_swallow_deadline(u64 until_ms) {
  if (until_ms > g_input_state.swallow_until_ms) g_input_state.swallow_until_ms = until_ms;
}

// The deadline itself is already free: with 500 stored, 499 is swallowed and 500 is not.
bool input_swallowed(u64 now_ms) { return now_ms < g_input_state.swallow_until_ms; }

void set_pad_word(u64 now_ms, u16 buttons) {
  g_input_state.pad_word = (now_ms << 16) | buttons;
}

Opt<u16> pad_word_buttons(u64 now_ms) {
  u64 word = g_input_state.pad_word;
  if (word == 0) return none;
  u64 at_ms = word >> 16;
  // A stamp later than now_ms counts as fresh; without the first test the unsigned subtraction
  // would wrap and drop it.
  if (now_ms > at_ms && now_ms - at_ms > PAD_WORD_MAX_AGE_MS) return none;
  return u16(word & 0xFFFF);
}

}  // namespace zelkor
