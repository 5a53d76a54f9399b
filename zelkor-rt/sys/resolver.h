// Windows functions found through the game's own import cells, and the memory
// query built on them. The game table names the cells for any build; without
// one, the built-in cells of the supported build are used, and on any other
// build the cells the game image's import table names for these functions.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"

namespace zelkor {

// The address of the Windows function `name` (exact, case-sensitive), or
// nothing: link absent, name unknown, cell offset 0, not imported by the
// game (another build without a game table) or cell empty.
Opt<void*> resolve_system_function(Str name);

struct MemoryRegion {
  u64 base;         // start of the region holding the address
  u64 size;         // bytes from base
  u32 protection;   // PAGE_* flags
  bool committed;   // state MEM_COMMIT
};

// VirtualQueryEx on our own process. Unknown when the link is absent, the two
// functions could not be resolved (remembered: not retried), the call fails or
// its reply is too short to hold the protection.
Opt<MemoryRegion> query_memory(u64 address);

}  // namespace zelkor
