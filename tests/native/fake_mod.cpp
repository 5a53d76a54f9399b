/*
 * Hands the runtime the mod definition a test last set, or an empty mod while the pointer is null.
 * Only the pointer is stored, so a definition must outlive its use here.
 */
#include "tests/support/fake_mod.h"

#include <atomic>

namespace fake_mod {
namespace {

void declare_nothing(zelkor::Registrar&) {}

const zelkor::ModDefinition EMPTY_MOD = {
    {"zelkor-fake-mod", "0.0.1", "Zelkor Community", "A mod that declares nothing."},
    0,
    declare_nothing,
};

std::atomic<const zelkor::ModDefinition*> g_definition{nullptr};

}  // namespace

void set_definition(const zelkor::ModDefinition* definition) { g_definition = definition; }

}  // namespace fake_mod

const zelkor::ModDefinition& zelkor::zelkor_mod_definition() {
  const ModDefinition* d = fake_mod::g_definition.load();
  return d ? *d : fake_mod::EMPTY_MOD;
}
