// The C++ runtime pieces the compiler may call in the DLL, which links no C
// or C++ runtime: global operator new and delete in every form GCC emits, on
// the host's allocator, and the slot of pure virtual functions. Native builds
// use their own runtime.
#include "zelkor-rt/base/mem.h"

#if defined(ZK_DLL_BUILD)

namespace {

using zelkor::u8;
using zelkor::usize;

// The host's blocks are aligned for any ordinary object; 16 bytes suffices.
constexpr usize HOST_ALIGNMENT = 16;

// Over-aligned blocks: allocate extra room, align inside it and keep the
// host's block address just below the aligned one.
void* alloc_aligned(usize size, usize alignment) {
  if (alignment <= HOST_ALIGNMENT) return zelkor::mem_alloc(size);
  ZK_CHECK(size < ~usize(0) - alignment - sizeof(void*), "allocation too large");
  u8* raw = static_cast<u8*>(zelkor::mem_alloc(size + alignment + sizeof(void*)));
  usize start = reinterpret_cast<usize>(raw) + sizeof(void*);
  u8* aligned = reinterpret_cast<u8*>((start + alignment - 1) & ~(alignment - 1));
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return aligned;
}

void free_aligned(void* block, usize alignment) {
  if (block == nullptr) return;
  if (alignment <= HOST_ALIGNMENT) {
    zelkor::mem_free(block);
  } else {
    zelkor::mem_free(static_cast<void**>(block)[-1]);
  }
}

}  // namespace

void* operator new(usize size) { return zelkor::mem_alloc(size); }
void* operator new[](usize size) { return zelkor::mem_alloc(size); }
// mem_alloc never returns null (running out of memory is fatal), so the
// nothrow forms are the same.
void* operator new(usize size, const std::nothrow_t&) noexcept { return zelkor::mem_alloc(size); }
void* operator new[](usize size, const std::nothrow_t&) noexcept {
  return zelkor::mem_alloc(size);
}
void* operator new(usize size, std::align_val_t a) { return alloc_aligned(size, usize(a)); }
void* operator new[](usize size, std::align_val_t a) { return alloc_aligned(size, usize(a)); }
void* operator new(usize size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return alloc_aligned(size, usize(a));
}
void* operator new[](usize size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return alloc_aligned(size, usize(a));
}

void operator delete(void* p) noexcept { zelkor::mem_free(p); }
void operator delete[](void* p) noexcept { zelkor::mem_free(p); }
void operator delete(void* p, usize) noexcept { zelkor::mem_free(p); }
void operator delete[](void* p, usize) noexcept { zelkor::mem_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { zelkor::mem_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { zelkor::mem_free(p); }
void operator delete(void* p, std::align_val_t a) noexcept { free_aligned(p, usize(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { free_aligned(p, usize(a)); }
void operator delete(void* p, usize, std::align_val_t a) noexcept { free_aligned(p, usize(a)); }
void operator delete[](void* p, usize, std::align_val_t a) noexcept { free_aligned(p, usize(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  free_aligned(p, usize(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  free_aligned(p, usize(a));
}

// Reached only through a call on a half-built or half-destroyed object.
extern "C" void __cxa_pure_virtual() { zelkor::fatal("pure virtual function called"); }

#endif  // ZK_DLL_BUILD
