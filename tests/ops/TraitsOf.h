// The trait list of an operation class, to compare with the list a family promises.
#pragma once

#include <type_traits>

#include "vyra/IR/OpDefinition.h"

namespace korax_test {

// TraitsOf<typename C::Op>::are<T1, T2, ...>(): whether C's traits are exactly T1, T2, ... in
// this order.
template <typename Base> struct TraitsOf;
template <typename C, template <typename> class... Ts> struct TraitsOf<vyra::Op<C, Ts...>> {
  template <template <typename> class... Expected> static constexpr bool are() {
    if constexpr (sizeof...(Ts) != sizeof...(Expected))
      return false;
    else
      return (std::is_same_v<Ts<C>, Expected<C>> && ...);
  }
};

} // namespace korax_test
