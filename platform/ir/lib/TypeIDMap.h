// Small open-addressing maps keyed by type identifiers (for the lookups on every uniqued get)
// and by names.
#pragma once

#include <cstdint>
#include <vector>

#include "vyra/IR/TypeID.h"
#include "zelk/Hashing.h"
#include "zelk/StringRef.h"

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
  // Makes room for `n` identifiers without growing again.
  void reserve(size_t n) {
    while ((n + 1) * 2 > slots_.size())
      grow();
  }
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

namespace vyra::detail {

// A small open-addressing map keyed by names whose text outlives the map (interned strings).
template <typename V> class NameMap {
public:
  V *find(zelk::StringRef name) {
    if (slots_.empty())
      return nullptr;
    uint64_t hash = zelk::xxh3_64bits(name);
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (!s.used)
        return nullptr;
      if (s.hash == hash && s.name == name)
        return &s.value;
    }
  }
  const V *find(zelk::StringRef name) const { return const_cast<NameMap *>(this)->find(name); }
  // Returns the value of `name`, default-constructed when new; `inserted` tells which.
  V &insert(zelk::StringRef name, bool &inserted) {
    if ((size_ + 1) * 2 > slots_.size())
      rehash(slots_.empty() ? 64 : slots_.size() * 2);
    uint64_t hash = zelk::xxh3_64bits(name);
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (!s.used) {
        s = Slot{hash, name, V{}, true};
        ++size_;
        inserted = true;
        return s.value;
      }
      if (s.hash == hash && s.name == name) {
        inserted = false;
        return s.value;
      }
    }
  }
  // Makes room for `n` names without growing again.
  void reserve(size_t n) {
    size_t want = 64;
    while (want < 2 * n)
      want *= 2;
    if (want > slots_.size())
      rehash(want);
  }

private:
  struct Slot {
    uint64_t hash = 0;
    zelk::StringRef name;
    V value{};
    bool used = false;
  };
  void rehash(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(size);
    size_t mask = size - 1;
    for (Slot &s : old) {
      if (!s.used)
        continue;
      size_t i = s.hash & mask;
      while (slots_[i].used)
        i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

} // namespace vyra::detail
