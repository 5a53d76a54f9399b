// The stack probe on a stack of our own: it touches every page of the frame
// it is asked for, from the caller's stack pointer down, and no page below;
// and it hands every register back unchanged.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "zelkor-rt/base/types.h"

using namespace zelkor;

extern "C" void ___chkstk_ms();

namespace {

constexpr usize PAGE = 4096;
constexpr usize STACK_PAGES = 16;

struct After {
  u64 rax, rcx, rdx, r8, r9, r10, r11;
};

// Calls the probe with rsp at `top` and known values in the scratch registers.
After probe_on(u8* top, u64 size) {
  After after;
  After* out = &after;
  __asm__ volatile(
      "mov %%rsp, %%r12\n"
      "mov %[top], %%rsp\n"
      "mov %[size], %%rax\n"
      "mov $0x1111, %%ecx\n mov $0x2222, %%edx\n mov $0x3333, %%r8d\n"
      "mov $0x4444, %%r9d\n mov $0x5555, %%r10d\n mov $0x6666, %%r11d\n"
      "call ___chkstk_ms\n"
      "mov %%r12, %%rsp\n"
      "mov %%rax, 0(%[out])\n mov %%rcx, 8(%[out])\n mov %%rdx, 16(%[out])\n"
      "mov %%r8, 24(%[out])\n mov %%r9, 32(%[out])\n mov %%r10, 40(%[out])\n"
      "mov %%r11, 48(%[out])\n"
      :
      : [top] "r"(top), [size] "r"(size), [out] "r"(out)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "memory", "cc");
  return after;
}

TEST(StackProbe, TouchesEveryPageOfTheFrameAndKeepsRegisters) {
  struct Case {
    u64 size;
    usize pages_touched;  // counted down from the top, the return address's page included
  } cases[] = {
      {0, 1}, {100, 1}, {PAGE - 8, 1}, {PAGE, 1}, {PAGE + 1, 2}, {5 * PAGE + 100, 6},
      {12 * PAGE, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    void* region = mmap(nullptr, STACK_PAGES * PAGE, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    u8* base = static_cast<u8*>(region);
    After after = probe_on(base + STACK_PAGES * PAGE, c.size);
    EXPECT_EQ(after.rax, c.size);
    EXPECT_EQ(after.rcx, 0x1111u);
    EXPECT_EQ(after.rdx, 0x2222u);
    EXPECT_EQ(after.r8, 0x3333u);
    EXPECT_EQ(after.r9, 0x4444u);
    EXPECT_EQ(after.r10, 0x5555u);
    EXPECT_EQ(after.r11, 0x6666u);
    unsigned char resident[STACK_PAGES];
    ASSERT_EQ(mincore(region, STACK_PAGES * PAGE, resident), 0);
    for (usize page = 0; page < STACK_PAGES; ++page) {
      bool expected = page >= STACK_PAGES - c.pages_touched;
      EXPECT_EQ(bool(resident[page] & 1), expected) << "page " << page;
    }
    munmap(region, STACK_PAGES * PAGE);
  }
}

}  // namespace
