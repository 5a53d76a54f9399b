// Any text: the reader never crashes, and what config_to_text writes reads
// back with no errors to the same (name, value) lists, section by section.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Config config = parse_config(Str(reinterpret_cast<const char*>(data), size));
  for (const ConfigEntry& e : config.entries)
    if (!e.key.view().contains('.') || !is_valid_config_name(e.key)) abort();
  for (usize i = 1; i < config.errors.size(); ++i)
    if (config.errors[i].line <= config.errors[i - 1].line) abort();

  std::string broken = round_trips::settings_text(config);
  if (!broken.empty()) {
    std::fprintf(stderr, "settings round trip: %s\n", broken.c_str());
    abort();
  }
  return 0;
}
