// HashIndex: finds the item of a given text key among the items of a Vec the
// caller keeps, in about one comparison instead of one per item. Open
// addressing over item position + 1 (0: empty), kept at most half full.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// FNV-1a over the bytes of `text`.
inline u64 fnv1a_64(Str text) {
  u64 h = 0xcbf29ce484222325ull;
  for (char c : text) h = (h ^ u8(c)) * 0x100000001b3ull;
  return h;
}

// `KeyOf` gives an item's key: Str KeyOf(const Item&).
template <typename Item, Str (*KeyOf)(const Item&)>
class HashIndex {
 public:
  // Indexes the items already there; their keys must differ.
  explicit HashIndex(const Vec<Item>& items) : items_(items) { grow(); }

  // Position of the item whose key is `key`, or NPOS.
  usize find(Str key) const {
    u32 slot = slots_[slot_of(key)];
    return slot == 0 ? NPOS : usize(slot - 1);
  }

  // Indexes the item just pushed onto the Vec (its key not indexed yet).
  void add_last() {
    if (2 * items_.size() > slots_.size()) {
      grow();
      return;
    }
    slots_[slot_of(KeyOf(items_[items_.size() - 1]))] = u32(items_.size());
  }

 private:
  // The slot holding `key`, or the empty slot where it belongs.
  usize slot_of(Str key) const {
    usize mask = slots_.size() - 1;
    for (usize i = usize(fnv1a_64(key)) & mask;; i = (i + 1) & mask)
      if (slots_[i] == 0 || KeyOf(items_[slots_[i] - 1]) == key) return i;
  }
  void grow() {
    usize size = 16;
    while (size < 4 * (items_.size() + 1)) size *= 2;
    slots_.clear();
    slots_.resize(size, 0);
    for (usize i = 0; i < items_.size(); ++i) slots_[slot_of(KeyOf(items_[i]))] = u32(i + 1);
  }

  const Vec<Item>& items_;
  Vec<u32> slots_;
};

}  // namespace zelkor
