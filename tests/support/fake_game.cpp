/*
 * Maps an image-sized block of memory, publishes it as the link's game_base and writes jump stubs,
 * import cells and whole game builds into it. Two memory queries can be placed: one reports the
 * image up to a movable end, the other always reports the whole image. Both keep their bounds in
 * globals, because the library calls them as plain functions. Lookups are remembered, so a fresh
 * load goes with a change of the query cells.
 */
#include "tests/support/fake_game.h"

#include <sys/mman.h>

#include <cstdlib>

#include "tests/support/fake_host.h"
#include "zelkor-rt/sys/link.h"

using namespace zelkor;

namespace fake_game {

namespace {
u64 g_query_image = 0;
u64 g_readable_end = 0;

u64 ZK_WINAPI readable_query(void*, const void* address, Region* out, u64 size) {
  if (size < sizeof(Region)) return 0;
  *out = {};
  u64 at = u64(address);
  // The end is exclusive: with the image at 0x10000000 and the end at 0x10002000, the last
  // readable byte is 0x10001FFF and the size is 0x2000.
  bool inside = at >= g_query_image && at < g_readable_end;
  out->base = inside ? g_query_image : at;
  out->size = inside ? g_readable_end - g_query_image : 0x1000;
  out->state = inside ? 0x1000 : 0x10000;  // MEM_COMMIT or MEM_FREE
  out->protect = inside ? 0x40 : 0x01;     // PAGE_EXECUTE_READWRITE or PAGE_NOACCESS
  return sizeof(Region);
}
}  // namespace

void answer_memory_queries(Image& image) {
  g_query_image = image.address(0);
  // This also undoes an earlier set_readable_end, since the end is back at the image's end.
  g_readable_end = image.address(game::IMAGE_SIZE);
  image.place_import("VirtualQueryEx", reinterpret_cast<void*>(readable_query));
  image.place_import("GetCurrentProcess", reinterpret_cast<void*>(current_process));
}

void set_readable_end(u64 address) { g_readable_end = address; }
u64 readable_end() { return g_readable_end; }

Image::Image() {
  // The pages must be executable because the stubs run inside the image; without a swap
  // reservation only touched pages cost memory.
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
  // The eight bytes from index 2 are the slot for the target's address. The jump goes through rax,
  // which holds no argument in the Windows calling convention, so the target receives the caller's
  // arguments unchanged.
  u8 stub[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
  u64 address = u64(target);
  std::memcpy(stub + 2, &address, 8);
  std::memcpy(base_ + offset, stub, sizeof(stub));
}

void Image::place_guarded(const game::GuardedFunction& function, const void* target) {
  std::memcpy(base_ + function.offset, function.code, 8);
  // With the 12-byte stub behind the eight code bytes, 20 bytes from the function's offset are
  // overwritten. A call enters at the code bytes and runs them before the jump.
  place_function(function.offset + 8, target);
}

namespace {
u64 g_whole_image_base = 0;
// The address asked about is ignored. For one outside the image the answer is still the image's
// region, which does not contain that address.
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

void Image::build(zk_harness::GameBuild build, const void* target) {
  using namespace zk_harness;
  write_image_headers(base_, build);
  for (const game::GamePlace& place : game::PLACES)
    if (place.kind == game::PlaceKind::Function)
      write_function(base_, build, place.offset, place.code, place.code_length, target);
  for (const game::NativeInfo* native : game::ALL_NATIVES) write_native(base_, build, *native, target);
  write_data_references(base_, build);
  write_native_registration(base_, build);
  ZELKOR_LINK.game_timestamp = game_build_timestamp(build);
  g_whole_image_base = u64(base_);
  fake_host::fresh_load();
  // Cells are written where this build keeps them, not at the profile's own offset, and each cell
  // but the two query cells becomes null.
  for (const game::BuiltinImportCell& cell : game::BUILTIN_IMPORT_CELLS) {
    const void* fn = nullptr;
    if (cell.slot == IMPORT_VirtualQueryEx) fn = reinterpret_cast<const void*>(whole_image_query);
    if (cell.slot == IMPORT_GetCurrentProcess) fn = reinterpret_cast<const void*>(current_process);
    put<u64>(build_offset(build, cell.offset), u64(fn));
  }
}

void Image::place_import(const char* function, const void* target) {
  for (const game::BuiltinImportCell& cell : game::BUILTIN_IMPORT_CELLS) {
    if (std::strcmp(cell.function(), function) == 0) {
      put<u64>(cell.offset, u64(target));
      return;
    }
  }
  // A name without a cell ends the program, so a misspelt one cannot pass unnoticed.
  std::abort();
}

}  // namespace fake_game
