// The [speech] settings as the framework reads them (framework_settings.h)
// and the speech lines use them: kept in this folder so that the speech
// code needs nothing from the runtime above it.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

enum class SpeechMode : u8 { Auto, Bubble, Subtitle };

struct SpeechSettings {
  bool enabled = true;
  bool ambient = true;
  SpeechMode mode = SpeechMode::Auto;
  f64 size = 1.0;       // 0.5 to 2.0
  f64 secs = 0.0;       // 0 to 30
  f64 distance = 25.0;  // 2 to 100
};

}  // namespace zelkor
