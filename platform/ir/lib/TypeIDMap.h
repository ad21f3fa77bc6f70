// A small open-addressing map keyed by type identifiers, for the lookups on every uniqued get.
#pragma once

#include <cstdint>
#include <vector>

#include "vyra/IR/TypeID.h"

namespace vyra::detail {

template <typename V> class TypeIDMap {
public:
  V *find(TypeID id) {
    if (slots_.empty())
      return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(id) & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (s.id == id)
        return &s.value;
      if (!s.id)
        return nullptr;
    }
  }
  const V *find(TypeID id) const { return const_cast<TypeIDMap *>(this)->find(id); }
  // Returns the value of `id`, default-constructed when new; `inserted` tells which.
  V &insert(TypeID id, bool &inserted) {
    if ((size_ + 1) * 2 > slots_.size())
      grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = hashOf(id) & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (s.id == id) {
        inserted = false;
        return s.value;
      }
      if (!s.id) {
        s.id = id;
        ++size_;
        inserted = true;
        return s.value;
      }
    }
  }
  size_t size() const { return size_; }
  template <typename FnT> void forEach(FnT &&fn) {
    for (Slot &s : slots_)
      if (s.id)
        fn(s.id, s.value);
  }

private:
  struct Slot {
    TypeID id;
    V value{};
  };
  static size_t hashOf(TypeID id) {
    uintptr_t p = reinterpret_cast<uintptr_t>(id.getAsOpaquePointer());
    return static_cast<size_t>((p >> 3) * 0x9E3779B97F4A7C15ULL >> 16);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(old.empty() ? 64 : old.size() * 2);
    size_ = 0;
    for (Slot &s : old)
      if (s.id) {
        bool inserted;
        insert(s.id, inserted) = std::move(s.value);
      }
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

} // namespace vyra::detail
