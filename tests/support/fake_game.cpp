#include "tests/support/fake_game.h"

#include <sys/mman.h>

#include <cstdlib>

#include "tests/support/fake_host.h"
#include "zelkor-rt/sys/link.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;

namespace fake_game {

Image::Image() {
  void* p = mmap(nullptr, game::IMAGE_SIZE, PROT_READ | PROT_WRITE | PROT_EXEC,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<u8*>(p);
  ZELKOR_LINK.game_base = u64(base_);
}

Image::~Image() {
  ZELKOR_LINK.game_base = 0;
  munmap(base_, game::IMAGE_SIZE);
}

void Image::place_function(u64 offset, const void* target) {
  u8 stub[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
  u64 address = u64(target);
  std::memcpy(stub + 2, &address, 8);
  std::memcpy(base_ + offset, stub, sizeof(stub));
}

void Image::place_guarded(const game::GuardedFunction& function, const void* target) {
  std::memcpy(base_ + function.offset, function.code, 8);
  place_function(function.offset + 8, target);
}

namespace {
u64 g_whole_image_base = 0;
u64 ZK_WINAPI whole_image_query(void*, const void*, Region* out, u64 size) {
  if (size < sizeof(Region)) return 0;
  *out = {};
  out->base = g_whole_image_base;
  out->size = game::IMAGE_SIZE;
  out->state = 0x1000;   // MEM_COMMIT
  out->protect = 0x40;   // PAGE_EXECUTE_READWRITE
  return sizeof(Region);
}
}  // namespace

void Image::answer_memory_queries() {
  g_whole_image_base = u64(base_);
  fake_host::fresh_load();  // the memory query is looked up again
  place_import("VirtualQueryEx", reinterpret_cast<const void*>(whole_image_query));
  place_import("GetCurrentProcess", reinterpret_cast<const void*>(current_process));
}

void Image::place_import(const char* function, const void* target) {
  for (const game::BuiltinImportCell& cell : game::BUILTIN_IMPORT_CELLS) {
    if (std::strcmp(cell.function(), function) == 0) {
      put<u64>(cell.offset, u64(target));
      return;
    }
  }
  std::abort();
}

}  // namespace fake_game
