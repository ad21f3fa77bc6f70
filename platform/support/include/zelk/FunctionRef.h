// A non-owning, nullable reference to a callable.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace zelk {

// Erases a callable's type into its address, held as an integer, and a function that casts the
// address back and calls it. The callable is not copied, so it must outlive every call made
// through the reference.
template <typename Fn> class function_ref;

template <typename Ret, typename... Params> class function_ref<Ret(Params...)> {
public:
  function_ref() = default;
  function_ref(std::nullptr_t) {}

  // Excluding function_ref itself leaves copies to the copy constructor; otherwise copying a
  // non-const one would refer to that object.
  template <typename Callable, typename = std::enable_if_t<
                                   !std::is_same_v<std::remove_cvref_t<Callable>, function_ref> &&
                                   std::is_invocable_r_v<Ret, Callable &, Params...>>>
  function_ref(Callable &&callable)
      : callback_(&callFn<std::remove_reference_t<Callable>>),
        callable_(reinterpret_cast<intptr_t>(&callable)) {}

  // Must not be called when null: callback_ is not tested here.
  Ret operator()(Params... params) const {
    return callback_(callable_, std::forward<Params>(params)...);
  }
  explicit operator bool() const { return callback_ != nullptr; }

private:
  template <typename Callable> static Ret callFn(intptr_t callable, Params... params) {
    return (*reinterpret_cast<Callable *>(callable))(std::forward<Params>(params)...);
  }
  Ret (*callback_)(intptr_t, Params...) = nullptr;
  intptr_t callable_ = 0;
};

} // namespace zelk
