// An index of positions by text key, for the readers that must look each
// key up among all the earlier ones: a scan per key would make a file of
// many keys cost the square of its length. Open addressing over position + 1
// (0: empty), kept at most half full. The keys stay with the caller: every
// call gets `key_of(position)`, the key stored at a position.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

class TextIndex {
 public:
  // The position added under `key`, or absent.
  template <typename KeyOf>
  Opt<u32> find(Str key, const KeyOf& key_of) const {
    if (slots_.empty()) return none;
    u32 slot = slots_[slot_of(key, key_of)];
    if (slot == 0) return none;
    return slot - 1;
  }

  // Adds `key` at `position`; the key must not be in the index yet.
  template <typename KeyOf>
  void add(Str key, u32 position, const KeyOf& key_of) {
    if (2 * (count_ + 1) > slots_.size()) grow(key_of);
    slots_[slot_of(key, key_of)] = position + 1;
    ++count_;
  }

  usize size() const { return count_; }

 private:
  static u64 hash(Str key) {
    u64 h = 0xcbf29ce484222325ull;  // FNV-1a
    for (char c : key) h = (h ^ u8(c)) * 0x100000001b3ull;
    return h;
  }

  // The slot holding `key`, or the empty slot where it belongs.
  template <typename KeyOf>
  usize slot_of(Str key, const KeyOf& key_of) const {
    usize mask = slots_.size() - 1;
    for (usize i = usize(hash(key)) & mask;; i = (i + 1) & mask)
      if (slots_[i] == 0 || Str(key_of(slots_[i] - 1)) == key) return i;
  }

  template <typename KeyOf>
  void grow(const KeyOf& key_of) {
    Vec<u32> old = static_cast<Vec<u32>&&>(slots_);
    usize size = 16;
    while (size < 4 * (count_ + 1)) size *= 2;
    slots_ = Vec<u32>();
    slots_.resize(size, 0);
    for (u32 slot : old)
      if (slot != 0) slots_[slot_of(key_of(slot - 1), key_of)] = slot;
  }

  Vec<u32> slots_;
  usize count_ = 0;
};

}  // namespace zelkor
