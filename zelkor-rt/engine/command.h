// Command: the argument block of one native call. 32 slots of 8 bytes and the
// number used; the native's handler reads them through the call frame.
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/mem.h"

namespace zelkor {

constexpr u32 COMMAND_SLOTS = 32;

class Command {
 public:
  // Integers, handles, hashes and booleans take one slot as a 32-bit value in
  // the low half (high half zero).
  Command& push_int(i32 value) { return push_slot(u64(u32(value))); }
  Command& push_u32(u32 value) { return push_slot(u64(value)); }
  Command& push_handle(i32 handle) { return push_int(handle); }
  Command& push_hash(u32 hash) { return push_u32(hash); }
  Command& push_bool(bool value) { return push_slot(value ? 1 : 0); }
  Command& push_u64(u64 value) { return push_slot(value); }
  Command& push_f32(f32 value) {
    u32 bits;
    mem_copy(&bits, &value, 4);
    return push_slot(u64(bits));
  }
  // Two-slot values: a 64-bit value followed by a 32-bit one, or 16 bytes
  // copied as they are (a vector the game reads in place).
  Command& push_pair(u64 first, u32 second) {
    reserve(2);
    slots_[count_++] = first;
    slots_[count_++] = u64(second);
    return *this;
  }
  Command& push_bytes16(const void* bytes) {
    reserve(2);
    mem_copy(&slots_[count_], bytes, 16);
    count_ += 2;
    return *this;
  }

  u64 count() const { return count_; }
  const u64* slots() const { return slots_; }
  u64 slot(u32 i) const {
    ZK_CHECK(i < count_, "index out of range");
    return slots_[i];
  }

 private:
  Command& push_slot(u64 value) {
    reserve(1);
    slots_[count_++] = value;
    return *this;
  }
  void reserve(u64 n) {
    if (count_ + n > COMMAND_SLOTS) fatal("too many command arguments");
  }

  u64 slots_[COMMAND_SLOTS] = {};
  u64 count_ = 0;
};
ZK_CHECK_SIZE(Command, 264);

}  // namespace zelkor
