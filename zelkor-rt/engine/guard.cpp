#include "zelkor-rt/engine/guard.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/resolver.h"
#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {
namespace {

enum GuardState : u8 { NOT_CHECKED = 0, MATCHES = 1, OFF = 2 };

// Gone: another build lacks the place (its start-up report said so);
// NotKnown: another build whose places are not known yet.
enum class CodeCheck { Matches, Differs, Unreadable, Gone, NotKnown };

// The first `length` code bytes of the place the profile has at `offset`
// against `code`.
CodeCheck check_code(u32 offset, const u8* code, usize length) {
  u64 base = game_base();
  if (!game_pointer_ok(base)) return CodeCheck::Unreadable;
  u64 address = game_place_address(offset);
  if (address == 0) return game_place_gone(offset) ? CodeCheck::Gone : CodeCheck::NotKnown;
  // Code that is present has its first eight bytes readable; longer code
  // needs the rest of its span too.
  if (!game_code_present(address)) return CodeCheck::Unreadable;
  if (length > 8 && !game_memory_readable(address, length)) return CodeCheck::Unreadable;
  return mem_equal(reinterpret_cast<const void*>(address), code, length) ? CodeCheck::Matches
                                                                         : CodeCheck::Differs;
}

CodeCheck check_code(const game::GuardedFunction& function) {
  return check_code(function.offset, function.code, sizeof(function.code));
}

}  // namespace

bool game_code_matches(const game::GuardedFunction& function) {
  return check_code(function) == CodeCheck::Matches;
}

bool game_code_matches(u32 offset, const u8* code, usize length) {
  return check_code(offset, code, length) == CodeCheck::Matches;
}

u64 guarded_address(const game::GuardedFunction& function) { return game_place_address(function.offset); }

bool game_guard_check(GameGuard& guard, Str feature, const game::GuardedFunction* const* functions,
                      usize count) {
  if (guard.state == MATCHES) return true;
  if (guard.state == OFF) return false;
  for (usize i = 0; i < count; ++i) {
    const game::GuardedFunction& function = *functions[i];
    CodeCheck check = check_code(function);
    if (check == CodeCheck::Matches) continue;
    // Asked again once the places are known.
    if (check == CodeCheck::NotKnown) return false;
    guard.state = OFF;
    // The start-up report named the feature off already.
    if (check == CodeCheck::Gone) return false;
    String line = cat("game: ", function.name, " at +0x");
    // Where this build keeps it (the profile's offset on the supported build).
    u64 address = guarded_address(function);
    append_hex(line, address != 0 ? address - game_base() : function.offset);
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

// [SECTION] Memory checks

namespace {
constexpr u32 READABLE = win::PAGE_READONLY | win::PAGE_READWRITE | win::PAGE_WRITECOPY |
                         win::PAGE_EXECUTE_READ | win::PAGE_EXECUTE_READWRITE |
                         win::PAGE_EXECUTE_WRITECOPY;
constexpr u32 EXECUTABLE_AND_READABLE =
    win::PAGE_EXECUTE_READ | win::PAGE_EXECUTE_READWRITE | win::PAGE_EXECUTE_WRITECOPY;

Opt<MemoryRegion> region_of(u64 address, usize size) {
  if (address < 0x10000 || address + size < address || address + size > 0x7FFFFFFF0000ull)
    return none;
  // The query itself is found through cells inside the game image.
  if (!game_pointer_ok(game_base())) return none;
  Opt<MemoryRegion> region = query_memory(address);
  if (!region || !region->committed || (region->protection & win::PAGE_GUARD)) return none;
  if (address < region->base || address + size > region->base + region->size) return none;
  return region;
}
}  // namespace

bool game_code_present(u64 address) {
  Opt<MemoryRegion> region = region_of(address, 8);
  if (!region || !(region->protection & EXECUTABLE_AND_READABLE)) return false;
  const u8* code = reinterpret_cast<const u8*>(address);
  for (usize i = 0; i < 8; ++i)
    if (code[i] != 0) return true;
  return false;
}

bool game_memory_readable(u64 address, usize size) {
  Opt<MemoryRegion> region = region_of(address, size);
  return region && (region->protection & READABLE);
}

u64 follow_game_pointer(u64 cell) {
  if (!game_memory_readable(cell, 8)) return 0;
  u64 pointer = load_game<u64>(cell);
  return game_pointer_ok(pointer) ? pointer : 0;
}

}  // namespace zelkor
