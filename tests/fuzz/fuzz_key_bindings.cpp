// Any text: a binding that parses prints, one hotkey at a time and as a
// list, to text that parses back to the same hotkeys; it parses as the same
// text given twice in a list does (a text of one piece, and a key alone,
// take shorter paths than a list's walk); and the key-name lookup finds what
// a walk of every name and alias finds.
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

namespace {

Opt<u8> find_key_code_by_walk(Str name) {
  for (usize i = 0; i < KEY_COUNT; ++i) {
    const KeyName& k = KEY_NAMES[i];
    if (name.eq_ignore_case(k.name) || (k.alias && name.eq_ignore_case(k.alias))) return u8(i);
  }
  return none;
}

bool same_outcome(const BindingsResult& a, const BindingsResult& b) {
  if (a.ok != b.ok) return false;
  return a.ok ? a.hotkeys == b.hotkeys : a.error == b.error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str text(reinterpret_cast<const char*>(data), size);
  Opt<u8> code = find_key_code(text), walked = find_key_code_by_walk(text);
  if (code.has() != walked.has() || (code && *code != *walked)) abort();
  Str t = text.trim();
  if (!t.eq_ignore_case("none") && !t.eq_ignore_case("unbound")) {
    String twice = cat(text, ",", text);
    if (!same_outcome(parse_key_bindings(text), parse_key_bindings(twice))) abort();
  }

  BindingsResult parsed = parse_key_bindings(text);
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
