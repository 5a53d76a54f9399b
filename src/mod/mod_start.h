// What the mod does when the framework starts and stops it, and the
// declaration step that hands the framework its actions and hooks.
#pragma once

#include "src/state/mod_state.h"
#include "zelkor/mod.h"
#include "zelkor/shared.h"

namespace zelkor {

// The declaration step of the mod definition (src/mod/mod_entry.cpp).
void declare_mod(Registrar& registrar);

void mod_start(ModState& state, Shared& shared, u64 now_ms);
void mod_stop(ModState& state, Shared& shared, u64 now_ms);

// The store's feed options with their rules applied (absent or unreadable
// values leave the state's field alone).
void read_store_values(ModState& state, Shared& shared);

// "photo-screenshot v0.2.10: started (...)".
String start_line(const ModState& state, u32 posts);

}  // namespace zelkor
