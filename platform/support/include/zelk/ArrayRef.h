// Non-owning views of contiguous sequences.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "zelk/SmallVector.h"

namespace zelk {

// Holds a pointer and an element count and copies no element, so a view must not be used after its
// storage is gone or after the vector it was made from reallocates. The container constructors
// convert implicitly, so a function taking an ArrayRef accepts those containers directly. Element
// access and slicing check no bounds; the caller keeps them in range. MutableArrayRef adds no
// state of its own: it stores the same const view and casts the constness away on access.
template <typename T> class ArrayRef {
public:
  using value_type = T;
  using iterator = const T *;
  using const_iterator = const T *;
  using size_type = size_t;

  constexpr ArrayRef() = default;
  constexpr ArrayRef(const T &one) : data_(&one), size_(1) {}
  constexpr ArrayRef(const T *data, size_t n) : data_(data), size_(n) {}
  constexpr ArrayRef(const T *first, const T *last) : data_(first), size_(last - first) {}
  ArrayRef(const std::vector<T> &v) : data_(v.data()), size_(v.size()) {}
  ArrayRef(const SmallVectorImpl<T> &v) : data_(v.data()), size_(v.size()) {}
  template <size_t N> constexpr ArrayRef(const std::array<T, N> &a) : data_(a.data()), size_(N) {}
  template <size_t N> constexpr ArrayRef(const T (&a)[N]) : data_(a), size_(N) {}
  // The list lives until the end of the full expression, as long as a view made from it is used.
  constexpr ArrayRef(const std::initializer_list<T> &il)
      : data_(il.size() == 0 ? nullptr : std::data(il)), size_(il.size()) {}

  constexpr const T *data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T *begin() const { return data_; }
  constexpr const T *end() const { return data_ + size_; }
  constexpr const T &operator[](size_t i) const { return data_[i]; }
  constexpr const T &front() const { return data_[0]; }
  constexpr const T &back() const { return data_[size_ - 1]; }
  // Takes a start and a length, not an end: slice(2, 3) of five elements views elements 2 to 4.
  // Needs start + n <= size().
  constexpr ArrayRef slice(size_t start, size_t n) const { return ArrayRef(data_ + start, n); }
  // Needs n <= size(): the count is unsigned, so dropping 3 of 2 elements would wrap it to a huge
  // size.
  constexpr ArrayRef drop_front(size_t n = 1) const { return slice(n, size_ - n); }
  constexpr ArrayRef drop_back(size_t n = 1) const { return slice(0, size_ - n); }
  // Clamps, unlike the drops: take_front(5) of three elements gives all three.
  constexpr ArrayRef take_front(size_t n = 1) const { return slice(0, n < size_ ? n : size_); }
  bool equals(ArrayRef o) const {
    if (size_ != o.size_)
      return false;
    for (size_t i = 0; i < size_; ++i)
      if (!(data_[i] == o.data_[i]))
        return false;
    return true;
  }
  std::vector<T> vec() const { return std::vector<T>(begin(), end()); }

private:
  const T *data_ = nullptr;
  size_t size_ = 0;
};

template <typename T> bool operator==(ArrayRef<T> a, ArrayRef<T> b) { return a.equals(b); }
template <typename T> bool operator!=(ArrayRef<T> a, ArrayRef<T> b) { return !a.equals(b); }

template <typename T> class MutableArrayRef : public ArrayRef<T> {
public:
  constexpr MutableArrayRef() = default;
  constexpr MutableArrayRef(T &one) : ArrayRef<T>(one) {}
  constexpr MutableArrayRef(T *data, size_t n) : ArrayRef<T>(data, n) {}
  MutableArrayRef(std::vector<T> &v) : ArrayRef<T>(v) {}
  MutableArrayRef(SmallVectorImpl<T> &v) : ArrayRef<T>(v) {}
  template <size_t N> constexpr MutableArrayRef(T (&a)[N]) : ArrayRef<T>(a) {}

  // The base keeps a const pointer, but the constructors above take only mutable elements, so the
  // cast restores the access the caller already had.
  T *data() const { return const_cast<T *>(ArrayRef<T>::data()); }
  T *begin() const { return data(); }
  T *end() const { return data() + this->size(); }
  T &operator[](size_t i) const { return data()[i]; }
  T &front() const { return data()[0]; }
  T &back() const { return data()[this->size() - 1]; }
  // Redeclared so that the result stays mutable; drop_back and take_front come from the base and
  // give a read-only ArrayRef.
  MutableArrayRef slice(size_t start, size_t n) const { return MutableArrayRef(data() + start, n); }
  MutableArrayRef drop_front(size_t n = 1) const { return slice(n, this->size() - n); }
};

} // namespace zelk
