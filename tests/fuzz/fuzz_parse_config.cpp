// Any text: the reader never crashes, and what config_to_text writes reads
// back with no errors to the same (name, value) lists, section by section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "zelkor-rt/config.h"

using namespace zelkor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

namespace {

// config_to_text drops CR from values; everything else survives.
String without_cr(Str value) {
  String out;
  for (char c : value)
    if (c != '\r') out.push(c);
  return out;
}

// The sections of a config, in first order (the part of a key before its first dot).
Vec<String> sections_of(const Config& config) {
  Vec<String> out;
  for (const ConfigEntry& e : config.entries) {
    Str key = e.key.view();
    usize dot = key.find('.');
    String section(dot == NPOS ? key : key.prefix(dot));
    if (!out.contains(section)) out.push(std::move(section));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Config config = parse_config(Str(reinterpret_cast<const char*>(data), size));
  for (const ConfigEntry& e : config.entries)
    if (!e.key.view().contains('.') || !is_valid_config_name(e.key)) abort();
  for (usize i = 1; i < config.errors.size(); ++i)
    if (config.errors[i].line <= config.errors[i - 1].line) abort();

  String text = config_to_text(config);
  Config back = parse_config(text);
  if (!back.errors.empty()) abort();

  for (const String& section : sections_of(config)) {
    Vec<SectionEntry> want = section_entries(config, section);
    want.remove_if([](const SectionEntry& e) { return e.name.view().contains('.'); });
    Vec<SectionEntry> got = section_entries(back, section);
    if (got.size() != want.size()) abort();
    for (usize i = 0; i < want.size(); ++i) {
      if (got[i].name != want[i].name) abort();
      if (got[i].value != without_cr(want[i].value)) abort();
    }
  }
  return 0;
}
