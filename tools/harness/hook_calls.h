// The records shared with hook_stub.S; their layout is fixed there, and
// checked here against the offsets the stub uses.
#pragma once

#include "tools/harness/host.h"
#include "zelkor-rt/base/layout_check.h"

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
ZK_CHECK_SIZE(HookRecord, 152);
ZK_CHECK_OFFSET(HookRecord, xmm, 40);
ZK_CHECK_OFFSET(HookRecord, stack5, 104);
ZK_CHECK_OFFSET(HookRecord, rsp_seen, 120);
ZK_CHECK_OFFSET(HookRecord, rsp_expected, 128);
ZK_CHECK_OFFSET(HookRecord, callee_saved_diff, 136);
ZK_CHECK_OFFSET(HookRecord, result, 144);

struct HookCallBlock {
  HookRegs regs;
  HookRecord* record;
};
ZK_CHECK_SIZE(HookRegs, 112);
ZK_CHECK_OFFSET(HookRegs, xmm, 32);
ZK_CHECK_OFFSET(HookRegs, stack5, 96);
ZK_CHECK_OFFSET(HookCallBlock, record, 112);

}  // namespace zk_harness

extern "C" {
extern zk_harness::HookRecord zk_hook_records[zk_harness::HOOK_RECORD_COUNT];
extern zk_harness::u64 zk_hook_bad_records;
zk_harness::u64 zk_call_hook_stub(void* hook, const zk_harness::HookCallBlock* block);
void zk_fake_game_handler();
}
