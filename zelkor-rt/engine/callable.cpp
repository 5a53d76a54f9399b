#include "zelkor-rt/engine/callable.h"

namespace zelkor {

namespace {
// PAGE_EXECUTE, PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_WRITECOPY.
constexpr u32 PAGE_EXECUTE_FLAGS = 0x10 | 0x20 | 0x40 | 0x80;
constexpr u32 PAGE_GUARD_FLAG = 0x100;
}  // namespace

bool region_callable(const MemoryRegion& region) {
  return region.committed && (region.protection & PAGE_GUARD_FLAG) == 0 &&
         (region.protection & PAGE_EXECUTE_FLAGS) != 0;
}

bool code_callable(u64 address) {
  Opt<MemoryRegion> region = query_memory(address);
  return region && region_callable(*region);
}

}  // namespace zelkor
