// Arithmetic on sizes and counts that come from input, where a wrapped result would be taken
// for a small, valid one.
#pragma once

#include <limits>

namespace zelk {

// Sets `result` to a * b and gives true when the exact product fits T; otherwise gives false,
// with `result` the product wrapped to T (defined behaviour for signed types too).
template <typename T> [[nodiscard]] inline bool checkedMul(T a, T b, T &result) {
  return !__builtin_mul_overflow(a, b, &result);
}

// Appends the decimal digit `digit` (0 to 9) to the non-negative `value`: sets it to
// value * 10 + digit and gives true when that fits T, up to T's largest value exactly; otherwise
// gives false and leaves `value` as it was. Below a tenth of the largest value (every digit of
// an ordinary number) this is one comparison.
template <typename T> [[nodiscard]] inline bool appendDecimalDigit(T &value, unsigned digit) {
  constexpr T kMax = std::numeric_limits<T>::max();
  if (value >= kMax / 10 && (value > kMax / 10 || digit > unsigned(kMax % 10)))
    return false;
  value = static_cast<T>(value * 10 + static_cast<T>(digit));
  return true;
}

} // namespace zelk
