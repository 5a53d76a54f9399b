// Any "zelkor.toml" (decoded as the start-up decodes it) read for the
// framework's keys, the [speech] ones among them: every setting ends within
// its range whatever the text; a [speech] number given once is in force
// exactly when it reads within its range, and is otherwise reported as a bad
// value with its default kept; every problem text is UTF-8 and names the
// setting it is about; reading the same settings again gives the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config.h"
#include "zelkor/runtime/framework_settings.h"

using namespace zelkor;

namespace {

struct NumberKey {
  const char* key;
  f64 low, high, fallback;
  f64 SpeechSettings::*field;
};
const NumberKey NUMBERS[] = {
    {"speech.size", 0.5, 2.0, 1.0, &SpeechSettings::size},
    {"speech.secs", 0, 30, 0, &SpeechSettings::secs},
    {"speech.distance", 2, 100, 25, &SpeechSettings::distance},
};

bool same(const SpeechSettings& a, const SpeechSettings& b) {
  return a.enabled == b.enabled && a.ambient == b.ambient && a.mode == b.mode && a.size == b.size &&
         a.secs == b.secs && a.distance == b.distance;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text = utf8_lossy(Str(reinterpret_cast<const char*>(data), size));
  Config config = parse_config(text);
  FrameworkSettings settings;
  ProblemList problems;
  read_framework_settings(config, settings, problems);

  const SpeechSettings& s = settings.speech;
  if (u8(s.mode) > u8(SpeechMode::Subtitle)) abort();
  for (const NumberKey& n : NUMBERS) {
    f64 value = s.*n.field;
    if (!(value >= n.low && value <= n.high)) abort();
    const ConfigEntry* given = nullptr;
    usize count = 0;
    for (const ConfigEntry& e : config.entries)
      if (e.key == Str(n.key)) {
        given = &e;
        ++count;
      }
    if (count != 1) continue;
    Opt<f64> read = parse_setting_number(given->value.view().trim());
    bool taken = read && *read >= n.low && *read <= n.high;
    String bad = cat("bad value for `", n.key, "`: ", given->value);
    bool reported = false;
    for (const String& p : problems) reported = reported || p == bad;
    if (taken ? (value != *read || reported) : (value != n.fallback || !reported)) abort();
  }
  if (settings.model_wait_ms > 60000 || settings.pad_menu_hold_ms > 5000) abort();
  for (const String& p : problems) {
    if (!utf8_valid(p)) abort();
    if (!p.view().starts_with("unknown setting `") && !p.view().starts_with("bad value for `") &&
        !p.view().starts_with("unknown section `["))
      abort();
  }
  FrameworkSettings again;
  ProblemList problems_again;
  read_framework_settings(config, again, problems_again);
  if (!same(again.speech, settings.speech) || problems_again.size() != problems.size()) abort();
  return 0;
}
