// SharedCell<T>: one object shared by counted reference between callers that
// run one at a time (a mod's actions, hooks, tasks and menu callbacks),
// borrowed by one of them at a time. Everything runs on the home thread, so
// the counts are plain; an overlapping exclusive use is a broken rule and
// fatal.
#pragma once

#include <utility>

#include "zelkor-rt/base/mem.h"

namespace zelkor {

template <typename T>
class SharedCell {
  struct Box {
    template <typename... Args>
    explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
    u32 references = 1;
    u32 shared_borrows = 0;
    bool exclusive = false;
  };

 public:
  class Borrow {
   public:
    explicit Borrow(Box* box) : box_(box) {}
    Borrow(Borrow&& other) noexcept : box_(other.box_) { other.box_ = nullptr; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    ~Borrow() {
      if (box_) box_->exclusive = false;
    }
    T& operator*() const { return box_->value; }
    T* operator->() const { return &box_->value; }

   private:
    Box* box_;
  };

  class SharedBorrow {
   public:
    explicit SharedBorrow(Box* box) : box_(box) {}
    SharedBorrow(SharedBorrow&& other) noexcept : box_(other.box_) { other.box_ = nullptr; }
    SharedBorrow(const SharedBorrow&) = delete;
    SharedBorrow& operator=(const SharedBorrow&) = delete;
    ~SharedBorrow() {
      if (box_) --box_->shared_borrows;
    }
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }

   private:
    Box* box_;
  };

  template <typename... Args>
  static SharedCell make(Args&&... args) {
    return SharedCell(alloc_object<Box>(std::forward<Args>(args)...));
  }

  SharedCell(const SharedCell& other) : box_(other.box_) {
    if (box_) ++box_->references;
  }
  SharedCell(SharedCell&& other) noexcept : box_(other.box_) { other.box_ = nullptr; }
  SharedCell& operator=(SharedCell other) noexcept {
    std::swap(box_, other.box_);
    return *this;
  }
  ~SharedCell() { release(); }

  // Exclusive use for the duration of one call; fatal while any other
  // borrow is alive.
  Borrow borrow() const {
    ZK_CHECK(box_, "mod state used after release");
    if (box_->exclusive || box_->shared_borrows) fatal("mod state borrowed twice at the same time");
    box_->exclusive = true;
    return Borrow(box_);
  }
  // Read-only use; several may overlap, never with an exclusive one.
  SharedBorrow borrow_shared() const {
    ZK_CHECK(box_, "mod state used after release");
    if (box_->exclusive) fatal("mod state borrowed twice at the same time");
    ++box_->shared_borrows;
    return SharedBorrow(box_);
  }

  u32 reference_count() const { return box_ ? box_->references : 0; }

 private:
  explicit SharedCell(Box* box) : box_(box) {}
  void release() {
    if (!box_) return;
    if (--box_->references == 0) {
      ZK_CHECK(!box_->exclusive && !box_->shared_borrows, "mod state freed while borrowed");
      free_object(box_);
    }
    box_ = nullptr;
  }

  Box* box_ = nullptr;
};

}  // namespace zelkor
