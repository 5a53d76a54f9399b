// The mod's settings file as the mod writes it, for a Wine test to compare
// with a file the mod's menu wrote: the record is loaded from the game
// folder's settings file, changed by a few "mod." lines and saved with the
// mod's own save, inside the harness's host. No mod is declared.
#include "src/state/mod_settings.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/mod.h"

using namespace zelkor;

namespace {
const ModDefinition PROBE_MOD = {{"settings-probe", "0.0.0", "tests", "no mod"}, 0, nullptr};
}  // namespace

const ModDefinition& zelkor::zelkor_mod_definition() { return PROBE_MOD; }

extern "C" {

// The link pointer is normally stored by the first entry call.
void probe_attach() { host_store_link(&ZELKOR_LINK); }

// `changes`: settings-file lines ("[mod]\nscreenshots = false\n") applied
// over the record the settings file gives, then saved.
void probe_save_settings(const char* changes) {
  ModSettings settings;
  if (Opt<Config> config = load_mod_settings()) apply_mod_settings(*config, settings);
  apply_mod_settings(parse_config(Str(changes)), settings);
  save_mod_settings(settings);
}

}  // extern "C"
