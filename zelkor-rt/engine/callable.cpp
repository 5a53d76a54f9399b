/*
 * Judges whether an address can be called from its region's state and protection bits, taking an
 * unknown address as not callable.
 */
#include "zelkor-rt/engine/callable.h"

#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {

namespace {
constexpr u32 PAGE_EXECUTE_ANY = win::PAGE_EXECUTE | win::PAGE_EXECUTE_READ |
                                 win::PAGE_EXECUTE_READWRITE | win::PAGE_EXECUTE_WRITECOPY;
}  // namespace

bool region_callable(const MemoryRegion& region) {
  // PAGE_GUARD is combined with an access bit, so the execute test alone would accept a guarded
  // page.
  return region.committed && (region.protection & win::PAGE_GUARD) == 0 &&
         (region.protection & PAGE_EXECUTE_ANY) != 0;
}

bool code_callable(u64 address) {
  Opt<MemoryRegion> region = query_memory(address);
  return region && region_callable(*region);
}

}  // namespace zelkor
