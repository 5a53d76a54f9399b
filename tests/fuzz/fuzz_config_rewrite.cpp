// Any settings text and any values: the writer that keeps the player's lines
// never crashes, every value reads back, every other line is kept in order
// byte for byte, and a text that already holds the values is left as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "tests/support/round_trips.h"
#include "zelkor-rt/config.h"

using namespace zelkor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

// The input is split at its first NUL byte: the text, then settings lines
// whose entries are the values to write (escapes give values of any byte).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str input(reinterpret_cast<const char*>(data), size);
  usize nul = input.find('\0');
  Str text = nul == NPOS ? input : input.prefix(nul);
  Config values = nul == NPOS ? Config() : parse_config(input.slice(nul + 1));
  std::string broken = round_trips::settings_rewrite(text, values);
  if (!broken.empty()) {
    std::fprintf(stderr, "settings rewrite: %s\n", broken.c_str());
    abort();
  }
  return 0;
}
