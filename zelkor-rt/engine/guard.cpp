#include "zelkor-rt/engine/guard.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/log.h"

namespace zelkor {
namespace {

enum GuardState : u8 { NOT_CHECKED = 0, MATCHES = 1, OFF = 2 };

enum class CodeCheck { Matches, Differs, Unreadable };

CodeCheck check_code(const game::GuardedFunction& function) {
  u64 base = game_base();
  if (!game_pointer_ok(base)) return CodeCheck::Unreadable;
  u64 address = base + function.offset;
  if (!game_memory_readable(address, sizeof(function.code))) return CodeCheck::Unreadable;
  return mem_equal(reinterpret_cast<const void*>(address), function.code, sizeof(function.code))
             ? CodeCheck::Matches
             : CodeCheck::Differs;
}

}  // namespace

u64 guarded_address(const game::GuardedFunction& function) {
  return game_base() + function.offset;
}

bool game_guard_check(GameGuard& guard, Str feature, const game::GuardedFunction* const* functions,
                      usize count) {
  if (guard.state == MATCHES) return true;
  if (guard.state == OFF) return false;
  for (usize i = 0; i < count; ++i) {
    const game::GuardedFunction& function = *functions[i];
    CodeCheck check = check_code(function);
    if (check == CodeCheck::Matches) continue;
    guard.state = OFF;
    String line = cat("game: ", function.name, " at +0x");
    append_hex(line, function.offset);
    line.append(check == CodeCheck::Differs ? Str(" does not match this game build; ")
                                            : Str(" cannot be read; "));
    line.append(feature);
    line.append(" off");
    log_line(line);
    return false;
  }
  guard.state = MATCHES;
  return true;
}

}  // namespace zelkor

// [SECTION] Memory query
#include "zelkor-rt/sys/host.h"

namespace zelkor {
namespace {

// The 48-byte region record VirtualQueryEx fills.
struct MemoryRegion {
  u64 base;
  u64 allocation_base;
  u32 allocation_protect;
  u16 partition_id;
  u16 unused_18;
  u64 size;
  u32 state;
  u32 protect;
  u32 type;
  u32 unused_44;
};
static_assert(sizeof(MemoryRegion) == 48, "region record is 48 bytes");

using VirtualQueryExFn = u64(ZK_WINAPI*)(void* process, const void* address, MemoryRegion* out,
                                          u64 size);
using GetCurrentProcessFn = void*(ZK_WINAPI*)();

constexpr u32 MEM_COMMIT = 0x1000;
constexpr u32 PAGE_GUARD = 0x100;
constexpr u32 READABLE_PROTECTIONS = 0x02 | 0x04 | 0x08 | 0x20 | 0x40 | 0x80;

u64 import_cell_function(const char* name) {
  LinkRecord* link = host_link();
  if (!link || link->game_timestamp != SUPPORTED_GAME_TIMESTAMP) return 0;
  if (!game_pointer_ok(link->game_base)) return 0;
  for (const game::BuiltinImportCell& cell : game::BUILTIN_IMPORT_CELLS)
    if (Str(cell.function) == Str(name))
      return *reinterpret_cast<const u64*>(link->game_base + cell.offset);
  return 0;
}

}  // namespace

bool game_memory_readable(u64 address, usize size) {
  if (address < 0x10000 || address + size < address || address + size > 0x7FFFFFFF0000ull)
    return false;
  auto query = reinterpret_cast<VirtualQueryExFn>(import_cell_function("VirtualQueryEx"));
  auto current = reinterpret_cast<GetCurrentProcessFn>(import_cell_function("GetCurrentProcess"));
  if (!query || !current) return false;
  MemoryRegion region;
  mem_set(&region, 0, sizeof(region));
  if (query(current(), reinterpret_cast<const void*>(address), &region, sizeof(region)) < 40)
    return false;
  if (region.state != MEM_COMMIT) return false;
  if ((region.protect & PAGE_GUARD) || !(region.protect & READABLE_PROTECTIONS)) return false;
  return address >= region.base && address + size <= region.base + region.size;
}

}  // namespace zelkor
