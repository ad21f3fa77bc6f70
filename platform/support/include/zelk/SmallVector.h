// A vector with inline storage for its first N elements.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace zelk {

// The part of a small vector that does not depend on the inline size: functions take
// `SmallVectorImpl<T>&` so that callers choose their own inline capacity.
template <typename T> class SmallVectorImpl {
public:
  using value_type = T;
  using iterator = T *;
  using const_iterator = const T *;
  using size_type = size_t;
  using reference = T &;
  using const_reference = const T &;

  // A memberwise copy would point at the other vector's inline storage; SmallVector's copy
  // constructor appends the elements instead.
  SmallVectorImpl(const SmallVectorImpl &) = delete;

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T *data() { return begin_; }
  const T *data() const { return begin_; }
  iterator begin() { return begin_; }
  iterator end() { return begin_ + size_; }
  const_iterator begin() const { return begin_; }
  const_iterator end() const { return begin_ + size_; }
  std::reverse_iterator<iterator> rbegin() { return std::reverse_iterator<iterator>(end()); }
  std::reverse_iterator<iterator> rend() { return std::reverse_iterator<iterator>(begin()); }
  T &operator[](size_t i) { return begin_[i]; }
  const T &operator[](size_t i) const { return begin_[i]; }
  T &front() { return begin_[0]; }
  const T &front() const { return begin_[0]; }
  T &back() { return begin_[size_ - 1]; }
  const T &back() const { return begin_[size_ - 1]; }

  void reserve(size_t n) {
    if (n > capacity_)
      grow(n);
  }
  void push_back(const T &v) {
    if (size_ == capacity_) {
      T copy(v); // `v` may live inside this vector
      grow(size_ + 1);
      ::new (begin_ + size_) T(std::move(copy));
    } else {
      ::new (begin_ + size_) T(v);
    }
    ++size_;
  }
  void push_back(T &&v) {
    // When the vector is full, the value is taken out of `v` before grow, which destroys the old
    // elements and would leave a `v` from this vector dangling.
    if (size_ == capacity_) {
      T moved(std::move(v));
      grow(size_ + 1);
      ::new (begin_ + size_) T(std::move(moved));
    } else {
      ::new (begin_ + size_) T(std::move(v));
    }
    ++size_;
  }
  template <typename... Args> T &emplace_back(Args &&...args) {
    if (size_ == capacity_) {
      // Built before grow, since an argument may refer to an element that grow destroys.
      T made(std::forward<Args>(args)...);
      grow(size_ + 1);
      ::new (begin_ + size_) T(std::move(made));
    } else {
      ::new (begin_ + size_) T(std::forward<Args>(args)...);
    }
    return begin_[size_++];
  }
  void pop_back() { begin_[--size_].~T(); }
  T pop_back_val() {
    T v = std::move(back());
    pop_back();
    return v;
  }
  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }
  void resize(size_t n) {
    if (n < size_) {
      std::destroy(begin_ + n, end());
    } else {
      reserve(n);
      for (size_t i = size_; i < n; ++i)
        ::new (begin_ + i) T();
    }
    size_ = n;
  }
  void resize(size_t n, const T &v) {
    if (n < size_) {
      std::destroy(begin_ + n, end());
    } else {
      // `v` may be an element of this vector, which reserve destroys when it changes buffers.
      T copy(v);
      reserve(n);
      for (size_t i = size_; i < n; ++i)
        ::new (begin_ + i) T(copy);
    }
    size_ = n;
  }
  template <typename It> void append(It first, It last) {
    // Counting first lets one reserve cover the whole range, so the iterators must allow a second
    // walk. The range must not point into this vector if it has to grow, because growing destroys
    // the old elements.
    size_t n = static_cast<size_t>(std::distance(first, last));
    reserve(size_ + n);
    for (; first != last; ++first)
      ::new (begin_ + size_++) T(*first);
  }
  void append(std::initializer_list<T> il) { append(il.begin(), il.end()); }
  template <typename Range> void append(const Range &r) { append(std::begin(r), std::end(r)); }
  void append(size_t n, const T &v) {
    T copy(v);
    reserve(size_ + n);
    for (size_t i = 0; i < n; ++i)
      ::new (begin_ + size_++) T(copy);
  }
  template <typename It> void assign(It first, It last) {
    // The old elements go first, so the range must not come from this vector. The capacity is
    // kept.
    clear();
    append(first, last);
  }
  void assign(std::initializer_list<T> il) { assign(il.begin(), il.end()); }

  iterator insert(iterator pos, T v) {
    // Kept as an index, because push_back may change buffers and leave `pos` dangling.
    size_t idx = pos - begin_;
    push_back(std::move(v));
    // The new element sits last, and the rotation brings it to idx: inserting x at 1 into a b c
    // gives a b c x, then a x b c.
    std::rotate(begin_ + idx, end() - 1, end());
    return begin_ + idx;
  }
  template <typename It> iterator insert(iterator pos, It first, It last) {
    size_t idx = pos - begin_;
    size_t old = size_;
    append(first, last);
    std::rotate(begin_ + idx, begin_ + old, end());
    return begin_ + idx;
  }
  iterator erase(iterator pos) { return erase(pos, pos + 1); }
  iterator erase(iterator first, iterator last) {
    // The elements after the gap move down over it and the moved-from tail is destroyed: erasing b
    // c from a b c d e moves d e to positions 1 and 2, then destroys slots 3 and 4.
    iterator newEnd = std::move(last, end(), first);
    std::destroy(newEnd, end());
    size_ -= (last - first);
    return first;
  }

  SmallVectorImpl &operator=(const SmallVectorImpl &o) {
    if (this != &o)
      assign(o.begin(), o.end());
    return *this;
  }
  // A heap buffer changes hands by pointer, whatever the inline sizes of the two vectors. Inline
  // elements live inside the other object and have to be moved one by one. Either way `o` ends up
  // empty and usable.
  SmallVectorImpl &operator=(SmallVectorImpl &&o) {
    if (this == &o)
      return *this;
    if (!o.isInline()) {
      // Take over the other vector's heap buffer.
      clear();
      freeHeap();
      begin_ = o.begin_;
      size_ = o.size_;
      capacity_ = o.capacity_;
      // `o` must let go of the buffer, or both destructors would free it.
      o.resetToInline();
      return *this;
    }
    clear();
    reserve(o.size_);
    for (T &v : o)
      ::new (begin_ + size_++) T(std::move(v));
    o.clear();
    return *this;
  }

  bool operator==(const SmallVectorImpl &o) const {
    return size_ == o.size_ && std::equal(begin(), end(), o.begin());
  }
  bool operator!=(const SmallVectorImpl &o) const { return !(*this == o); }
  bool operator<(const SmallVectorImpl &o) const {
    return std::lexicographical_compare(begin(), end(), o.begin(), o.end());
  }

protected:
  SmallVectorImpl(T *inlineBuf, size_t inlineCap)
      : begin_(inlineBuf), size_(0), capacity_(inlineCap), inline_(inlineBuf),
        inlineCapacity_(inlineCap) {}
  ~SmallVectorImpl() {
    std::destroy(begin(), end());
    freeHeap();
  }

  bool isInline() const { return begin_ == inline_; }
  // Forgets the current buffer without destroying or freeing anything, so the caller must already
  // have taken it over.
  void resetToInline() {
    begin_ = inline_;
    size_ = 0;
    capacity_ = inlineCapacity_;
  }

private:
  void freeHeap() {
    if (!isInline())
      std::free(begin_);
  }
  // Moves the elements to a malloc buffer with room for at least minCap. Doubling plus one takes a
  // capacity of 4 to 9 and then 19, which keeps repeated push_back cheap; a larger request wins,
  // so reserve(100) from 4 gives 100. Pointers and iterators into the vector become invalid, and a
  // failed allocation ends the program.
  void grow(size_t minCap) {
    size_t newCap = std::max(minCap, capacity_ * 2 + 1);
    T *buf = static_cast<T *>(std::malloc(newCap * sizeof(T)));
    if (!buf)
      std::abort();
    for (size_t i = 0; i < size_; ++i) {
      ::new (buf + i) T(std::move(begin_[i]));
      begin_[i].~T();
    }
    // Must run before begin_ changes, since it frees what begin_ points to unless that is the
    // inline storage.
    freeHeap();
    begin_ = buf;
    capacity_ = newCap;
  }

  T *begin_;
  size_t size_;
  size_t capacity_;
  // Start of the derived object's inline storage, kept so that the base can recognise it and
  // return to it without knowing N.
  T *inline_;
  size_t inlineCapacity_;
};

template <typename T, unsigned N = 4> class SmallVector : public SmallVectorImpl<T> {
  // An array cannot have length zero, so an N of 0 still gets room for one element.
  static constexpr unsigned Cap = N == 0 ? 1 : N;

public:
  SmallVector() : SmallVectorImpl<T>(inlineBuf(), Cap) {}
  explicit SmallVector(size_t n, const T &v = T()) : SmallVector() { this->append(n, v); }
  SmallVector(std::initializer_list<T> il) : SmallVector() { this->append(il.begin(), il.end()); }
  // The iterator_category requirement rules out plain integers, so SmallVector<int>(3, 7) makes
  // three copies of 7 instead of reading 3 and 7 as a range.
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  SmallVector(It first, It last) : SmallVector() {
    this->append(first, last);
  }
  template <typename Range, typename = decltype(std::begin(std::declval<const Range &>()))>
  explicit SmallVector(const Range &r) : SmallVector() {
    this->append(std::begin(r), std::end(r));
  }
  SmallVector(const SmallVector &o) : SmallVector() { this->append(o.begin(), o.end()); }
  SmallVector(SmallVector &&o) : SmallVector() { SmallVectorImpl<T>::operator=(std::move(o)); }
  SmallVector(SmallVectorImpl<T> &&o) : SmallVector() {
    SmallVectorImpl<T>::operator=(std::move(o));
  }
  SmallVector &operator=(const SmallVector &o) {
    SmallVectorImpl<T>::operator=(o);
    return *this;
  }
  SmallVector &operator=(SmallVector &&o) {
    SmallVectorImpl<T>::operator=(std::move(o));
    return *this;
  }
  SmallVector &operator=(std::initializer_list<T> il) {
    this->assign(il);
    return *this;
  }

private:
  T *inlineBuf() { return reinterpret_cast<T *>(storage_); }
  // Raw bytes instead of T objects, so that unused slots hold no constructed elements.
  alignas(T) unsigned char storage_[sizeof(T) * Cap];
};

} // namespace zelk
