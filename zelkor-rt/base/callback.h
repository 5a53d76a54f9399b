// Callback<R(Args...)>: a function to call later, held by value in a few
// words with no allocation, no destructor and no run-time support. It holds
// any of:
//
//   a plain function              Callback<Status(ActionContext&)>(greet)
//   a function and a context      Callback<Status(ActionContext&)>::bind(count_press, &counter)
//                                 (the function takes the context pointer first)
//   a small lambda                [counter](ActionContext& c) { ... }
//
// A lambda must be trivially copyable (captures of pointers, numbers, plain
// structs; no String or Vec) and fit in CALLBACK_CAPACITY bytes: a copy of
// the callback is a copy of its bytes, and nothing runs when it goes away.
// State that lives on belongs behind a captured pointer, freed by the mod
// (an unload hook, for instance). Calling an empty callback is fatal.
#pragma once

#include <type_traits>
#include <utility>

#include "zelkor-rt/base/mem.h"

namespace zelkor {

constexpr usize CALLBACK_CAPACITY = 24;  // bytes of a held lambda: three pointers

template <typename Signature>
class Callback;

template <typename R, typename... Args>
class Callback<R(Args...)> {
  // Whatever can be called with Args and gives something R is made of,
  // except a Callback itself (that is a copy).
  template <typename F>
  using Accepts = std::enable_if_t<
      !std::is_same_v<std::decay_t<F>, Callback> &&
      std::is_convertible_v<std::invoke_result_t<std::decay_t<F>&, Args...>, R>>;

 public:
  Callback() = default;

  template <typename F, typename = Accepts<F>>
  Callback(F function) {  // NOLINT: implicit, so a lambda or a function is passed as is
    using Held = std::decay_t<F>;
    static_assert(__is_trivially_copyable(Held),
                  "a callback holds a trivially copyable function: capture pointers, not objects");
    static_assert(sizeof(Held) <= CALLBACK_CAPACITY, "a callback holds at most three pointers of captures");
    static_assert(alignof(Held) <= alignof(void*), "a callback's captures align to a pointer at most");
    new (static_cast<void*>(storage_)) Held(function);
    invoke_ = [](void* storage, Args... args) -> R {
      return (*static_cast<Held*>(storage))(static_cast<Args&&>(args)...);
    };
  }

  // A function that takes a context pointer before the arguments.
  template <typename Context>
  static Callback bind(R (*function)(Context*, Args...), Context* context) {
    return Callback([function, context](Args... args) -> R {
      return function(context, static_cast<Args&&>(args)...);
    });
  }

  explicit operator bool() const { return invoke_ != nullptr; }

  R operator()(Args... args) const {
    ZK_CHECK(invoke_ != nullptr, "an empty callback was called");
    return invoke_(storage_, static_cast<Args&&>(args)...);
  }

 private:
  alignas(void*) mutable unsigned char storage_[CALLBACK_CAPACITY] = {};
  R (*invoke_)(void* storage, Args... args) = nullptr;
};

}  // namespace zelkor
