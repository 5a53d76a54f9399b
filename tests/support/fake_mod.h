// The mod definition of the native unit tests (tests/native/fake_mod.cpp). A mod DLL defines
// zelkor_mod_definition() once; native tests have no mod of their own, so
// this one answers with whatever definition a test put in place (by default
// a mod that declares nothing).
#pragma once

#include "zelkor/mod.h"

namespace fake_mod {

// Null restores the default empty mod "zelkor-fake-mod".
void set_definition(const zelkor::ModDefinition* definition);

}  // namespace fake_mod
