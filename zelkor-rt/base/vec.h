// Vec<T>: a growable array from mem_alloc (size, capacity, pointer).
// Copies are deep; moves steal. Out-of-range indexing is fatal.
#pragma once

#include <utility>  // std::move, header-only

#include "zelkor-rt/base/mem.h"

namespace zelkor {

template <typename T>
class Vec {
 public:
  Vec() = default;
  Vec(const Vec& other) { append_all(other); }
  Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), cap_(other.cap_) {
    other.data_ = nullptr;
    other.size_ = other.cap_ = 0;
  }
  Vec& operator=(const Vec& other) {
    if (this != &other) {
      clear();
      append_all(other);
    }
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      size_ = other.size_;
      cap_ = other.cap_;
      other.data_ = nullptr;
      other.size_ = other.cap_ = 0;
    }
    return *this;
  }
  ~Vec() { release(); }

  usize size() const { return size_; }
  bool empty() const { return size_ == 0; }
  usize capacity() const { return cap_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  T& operator[](usize i) {
    ZK_CHECK(i < size_, "index out of range");
    return data_[i];
  }
  const T& operator[](usize i) const {
    ZK_CHECK(i < size_, "index out of range");
    return data_[i];
  }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void reserve(usize wanted) {
    if (wanted <= cap_) return;
    ZK_CHECK(wanted < (U64_MAX / 2) / sizeof(T), "allocation too large");
    T* fresh = static_cast<T*>(mem_alloc(wanted * sizeof(T)));
    if constexpr (TRIVIAL) {
      // Bytes of text and pixels: one copy, not one move per item.
      if (size_ > 0) mem_copy(fresh, data_, size_ * sizeof(T));
    } else {
      for (usize i = 0; i < size_; ++i) {
        new (&fresh[i]) T(std::move(data_[i]));
        data_[i].~T();
      }
    }
    mem_free(data_);
    data_ = fresh;
    cap_ = wanted;
  }

  void push(const T& value) {
    grow_for_one();
    new (&data_[size_]) T(value);
    ++size_;
  }
  void push(T&& value) {
    grow_for_one();
    new (&data_[size_]) T(std::move(value));
    ++size_;
  }
  template <typename... Args>
  T& emplace(Args&&... args) {
    grow_for_one();
    new (&data_[size_]) T(std::forward<Args>(args)...);
    return data_[size_++];
  }
  void pop() {
    ZK_CHECK(size_ > 0, "pop of an empty list");
    data_[--size_].~T();
  }
  T take_back() {
    ZK_CHECK(size_ > 0, "pop of an empty list");
    T value(std::move(data_[size_ - 1]));
    pop();
    return value;
  }

  // Inserts before index i (i == size appends).
  void insert(usize i, T value) {
    ZK_CHECK(i <= size_, "index out of range");
    push(std::move(value));
    for (usize k = size_ - 1; k > i; --k) swap_items(k, k - 1);
  }
  // Removes the item at i, keeping the order of the others.
  void remove_at(usize i) {
    ZK_CHECK(i < size_, "index out of range");
    for (usize k = i; k + 1 < size_; ++k) data_[k] = std::move(data_[k + 1]);
    pop();
  }
  // Removes the first n items, keeping the order of the others.
  void remove_front(usize n) {
    ZK_CHECK(n <= size_, "index out of range");
    if (n == 0) return;
    for (usize k = 0; k + n < size_; ++k) data_[k] = std::move(data_[k + n]);
    while (n--) pop();
  }
  void resize(usize n, const T& fill = T()) {
    while (size_ > n) pop();
    reserve(n);
    if constexpr (TRIVIAL) {
      for (; size_ < n; ++size_) data_[size_] = fill;
    } else {
      while (size_ < n) push(fill);
    }
  }
  void clear() {
    while (size_ > 0) data_[--size_].~T();
  }
  // Sets the size to n, leaving new items uninitialised: for large byte
  // buffers the caller fills completely right away (encoded images), where a
  // fill first would double the memory traffic. Trivial types only.
  void resize_uninit(usize n) {
    static_assert(__is_trivially_copyable(T), "uninitialised items must be trivial");
    reserve(n);
    size_ = n;
  }
  // Moves all items out, leaving this empty.
  Vec take() { return std::move(*this); }

  template <typename Pred>
  void remove_if(Pred pred) {
    usize kept = 0;
    for (usize i = 0; i < size_; ++i) {
      if (!pred(data_[i])) {
        if (kept != i) data_[kept] = std::move(data_[i]);
        ++kept;
      }
    }
    while (size_ > kept) pop();
  }
  template <typename Pred>
  bool any(Pred pred) const {
    for (usize i = 0; i < size_; ++i)
      if (pred(data_[i])) return true;
    return false;
  }
  bool contains(const T& value) const {
    for (usize i = 0; i < size_; ++i)
      if (data_[i] == value) return true;
    return false;
  }

  bool operator==(const Vec& other) const {
    if (size_ != other.size_) return false;
    for (usize i = 0; i < size_; ++i)
      if (!(data_[i] == other.data_[i])) return false;
    return true;
  }
  bool operator!=(const Vec& other) const { return !(*this == other); }

 private:
  static constexpr bool TRIVIAL = __is_trivially_copyable(T);

  void grow_for_one() {
    if (size_ == cap_) reserve(cap_ < 4 ? 4 : cap_ * 2);
  }
  void append_all(const Vec& other) {
    reserve(size_ + other.size_);
    if constexpr (TRIVIAL) {
      if (other.size_ > 0) mem_copy(data_ + size_, other.data_, other.size_ * sizeof(T));
      size_ += other.size_;
    } else {
      for (usize i = 0; i < other.size_; ++i) push(other.data_[i]);
    }
  }
  void swap_items(usize a, usize b) {
    T tmp(std::move(data_[a]));
    data_[a] = std::move(data_[b]);
    data_[b] = std::move(tmp);
  }
  void release() {
    clear();
    mem_free(data_);
    data_ = nullptr;
    cap_ = 0;
  }

  T* data_ = nullptr;
  usize size_ = 0;
  usize cap_ = 0;
};

// Insertion sort keeps equal items in order; lists here are small (timers,
// entries of a report). less(a, b) is a strict order.
template <typename T, typename Less>
void stable_sort(Vec<T>& items, Less less) {
  for (usize i = 1; i < items.size(); ++i) {
    usize k = i;
    while (k > 0 && less(items[k], items[k - 1])) {
      T tmp(std::move(items[k]));
      items[k] = std::move(items[k - 1]);
      items[k - 1] = std::move(tmp);
      --k;
    }
  }
}

}  // namespace zelkor
