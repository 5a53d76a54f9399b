// Any text: a binding that parses prints, one hotkey at a time and as a
// list, to text that parses back to the same hotkeys.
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
  BindingsResult parsed = parse_key_bindings(Str(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok) {
    if (!parsed.hotkeys.empty() || u8(parsed.error) > 2) abort();
    return 0;
  }
  for (usize i = 0; i < parsed.hotkeys.size(); ++i) {
    Hotkey hk = parsed.hotkeys[i];
    if (hk.key >= KEY_COUNT || hk.ctrl > 1 || hk.shift > 1 || hk.alt > 1) abort();
    for (usize j = 0; j < i; ++j)
      if (parsed.hotkeys[j] == hk) abort();
    BindingsResult one = parse_key_bindings(format_key_binding(hk));
    if (!one.ok || one.hotkeys.size() != 1 || one.hotkeys[0] != hk) abort();
    BindingKeys keys = binding_keys(hk);
    if (keys.count != 1 + hk.ctrl + hk.shift + hk.alt || keys.vk[0] != key_vk(hk.key)) abort();
  }
  BindingsResult all = parse_key_bindings(format_key_bindings(parsed.hotkeys));
  if (!all.ok || all.hotkeys != parsed.hotkeys) abort();
  return 0;
}
