// Whether code at an address may be called, as the memory query describes
// its region. An address another binary hands over (a peer mod's entry
// function in its bus slot) is checked this way before every call: a slot
// whose mod has gone, or bytes that never held an address, end in a refusal
// the caller logs instead of a fault in the game process.
#pragma once

#include "zelkor-rt/sys/resolver.h"

namespace zelkor {

// Committed, executable (execute-only, or with read, write or copy-on-write
// access) and not a guard page.
bool region_callable(const MemoryRegion& region);

// The memory query's region for `address` is callable; an address the query
// does not know (unmapped, or no query without the host link) is not.
bool code_callable(u64 address);

}  // namespace zelkor
