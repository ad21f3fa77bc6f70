// Arithmetic on sizes and counts that come from input, where a wrapped result would be taken
// for a small, valid one.
#pragma once

namespace zelk {

// Sets `result` to a * b and gives true when the exact product fits T; otherwise gives false,
// with `result` the product wrapped to T (defined behaviour for signed types too).
template <typename T> [[nodiscard]] inline bool checkedMul(T a, T b, T &result) {
  return !__builtin_mul_overflow(a, b, &result);
}

} // namespace zelk
