// The records shared with hook_stub.S; their layout is fixed there.
#pragma once

#include <cstddef>

#include "tools/harness/harness.h"

namespace zk_harness {

constexpr u64 HANDLER_MARKER = 0x5a4b48414e444c52;
constexpr int HOOK_RECORD_COUNT = 64;

struct HookRecord {
  u64 calls;
  u64 rcx, rdx, r8, r9;
  u64 xmm[4][2];
  u64 stack5, stack6;
  u64 rsp_seen;
  u64 rsp_expected;
  u64 callee_saved_diff;  // non-zero when a callee-saved register changed
  u64 result;
};
static_assert(sizeof(HookRecord) == 152, "hook record layout is fixed in hook_stub.S");
static_assert(offsetof(HookRecord, xmm) == 40, "xmm at 40");
static_assert(offsetof(HookRecord, stack5) == 104, "stack5 at 104");
static_assert(offsetof(HookRecord, rsp_expected) == 128, "rsp expected at 128");
static_assert(offsetof(HookRecord, result) == 144, "result at 144");

struct HookCallBlock {
  HookRegs regs;
  HookRecord* record;
};
static_assert(sizeof(HookRegs) == 112, "call block layout is fixed in hook_stub.S");
static_assert(offsetof(HookCallBlock, record) == 112, "record at 112");

}  // namespace zk_harness

extern "C" {
extern zk_harness::HookRecord zk_hook_records[zk_harness::HOOK_RECORD_COUNT];
extern zk_harness::u64 zk_hook_bad_records;
zk_harness::u64 zk_call_hook_stub(void* hook, const zk_harness::HookCallBlock* block);
void zk_fake_game_handler();
}
