// The framework language as the start-up reports it. The translation tables
// decide the language from `zelkor.language`; until they are part of the
// runtime every choice is English, which is also what an unknown setting
// means.
#pragma once

#include "zelkor-rt/base/str.h"

namespace zelkor {

struct Config;
struct FrameworkSettings;

struct LanguageChoice {
  Str name;       // English name of the chosen language
  Str code;       // its code ("en")
  Str menu_name;  // English name of the language the menus use
};

LanguageChoice choose_language(const Config& settings, const FrameworkSettings& framework);

}  // namespace zelkor
