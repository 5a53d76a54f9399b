// Opt<T>: a value or nothing (the framework's "absent").
#pragma once

#include <utility>

#include "zelkor-rt/base/mem.h"

namespace zelkor {

struct None {};
constexpr None none{};

template <typename T>
class Opt {
 public:
  Opt() {}
  Opt(None) {}
  Opt(const T& value) : has_(true) { new (&value_) T(value); }
  Opt(T&& value) : has_(true) { new (&value_) T(std::move(value)); }
  Opt(const Opt& other) : has_(other.has_) {
    if (has_) new (&value_) T(other.value_);
  }
  // The source keeps has_ set and holds a moved-from T, which its own destructor still destroys.
  Opt(Opt&& other) noexcept : has_(other.has_) {
    if (has_) new (&value_) T(std::move(other.value_));
  }
  Opt& operator=(const Opt& other) {
    // Without this test, assigning an Opt to itself would destroy the value in reset() before
    // copying from it.
    if (this != &other) {
      reset();
      if (other.has_) {
        new (&value_) T(other.value_);
        has_ = true;
      }
    }
    return *this;
  }
  Opt& operator=(Opt&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.has_) {
        new (&value_) T(std::move(other.value_));
        has_ = true;
      }
    }
    return *this;
  }
  ~Opt() { reset(); }

  bool has() const { return has_; }
  explicit operator bool() const { return has_; }
  T& operator*() {
    ZK_CHECK(has_, "absent value used");
    return value_;
  }
  const T& operator*() const {
    ZK_CHECK(has_, "absent value used");
    return value_;
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }
  T value_or(T fallback) const { return has_ ? value_ : fallback; }
  void reset() {
    if (has_) value_.~T();
    has_ = false;
  }
  bool operator==(const Opt& other) const {
    // value_ is read only when both sides hold one; two absent Opts are equal.
    return has_ == other.has_ && (!has_ || value_ == other.value_);
  }

 private:
  bool has_ = false;
  // The union keeps T from being constructed with the Opt, so an absent one needs no default
  // constructor of T. value_ is alive exactly while has_ is true, and the constructors and reset()
  // must start and end its life by hand.
  union {
    T value_;
  };
};

}  // namespace zelkor
