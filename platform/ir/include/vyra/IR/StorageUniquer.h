// Uniquing of type and attribute storage: one object per distinct key, per kind.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "vyra/IR/TypeID.h"
#include "zelk/Allocator.h"
#include "zelk/ErrorHandling.h"
#include "zelk/FunctionRef.h"

namespace vyra {

// Memory for uniqued storage objects; lives as long as the context and is never freed piecemeal.
class StorageAllocator {
public:
  StorageAllocator() = default;
  StorageAllocator(const StorageAllocator &) = delete;
  StorageAllocator &operator=(const StorageAllocator &) = delete;
  ~StorageAllocator() {
    for (size_t i = destructors_.size(); i-- > 0;)
      destructors_[i].second(destructors_[i].first);
  }

  void *allocate(size_t size, size_t align) { return alloc_.Allocate(size, align); }
  template <typename T> T *allocate() { return alloc_.Allocate<T>(); }
  zelk::StringRef copyInto(zelk::StringRef s) {
    if (s.empty())
      return zelk::StringRef();
    char *p = alloc_.Allocate<char>(s.size() + 1);
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return zelk::StringRef(p, s.size());
  }
  template <typename T> zelk::ArrayRef<T> copyInto(zelk::ArrayRef<T> a) {
    if (a.empty())
      return zelk::ArrayRef<T>();
    T *p = alloc_.Allocate<T>(a.size());
    for (size_t i = 0; i < a.size(); ++i)
      ::new (p + i) T(a[i]);
    return zelk::ArrayRef<T>(p, a.size());
  }
  // Runs `fn(object)` when the allocator goes away, newest first: for storage objects with
  // members that own memory of their own (such as a wide APInt).
  void addDestructor(void *object, void (*fn)(void *)) { destructors_.emplace_back(object, fn); }
  size_t getBytesAllocated() const { return alloc_.getBytesAllocated(); }

private:
  zelk::BumpPtrAllocator alloc_;
  std::vector<std::pair<void *, void (*)(void *)>> destructors_;
};

class StorageUniquer {
public:
  // Base of every uniqued storage object.
  class BaseStorage {};
  using StorageAllocator = vyra::StorageAllocator;

  StorageUniquer();
  ~StorageUniquer();
  StorageUniquer(const StorageUniquer &) = delete;
  StorageUniquer &operator=(const StorageUniquer &) = delete;

  // Registers a kind whose objects are keyed by parameters. `initFn`, when given, runs on each
  // new object (it is optional; callers of `get` may pass their own).
  void registerParametricStorageTypeImpl(TypeID id, zelk::function_ref<void(BaseStorage *)> initFn);
  template <typename Storage> void registerParametricStorageType(TypeID id) {
    registerParametricStorageTypeImpl(id, nullptr);
  }
  bool isParametricStorageInitialized(TypeID id) const;

  // Gets or creates the object of kind `id` for the key `Storage::KeyTy(args...)`.
  // `Storage` provides: `KeyTy`, `static size_t hashKey(const KeyTy&)`,
  // `bool operator==(const KeyTy&) const` and
  // `static Storage *construct(StorageAllocator&, const KeyTy&)`.
  template <typename Storage, typename... Args>
  Storage *get(zelk::function_ref<void(Storage *)> initFn, TypeID id, Args &&...args) {
    typename Storage::KeyTy key(std::forward<Args>(args)...);
    size_t hash = Storage::hashKey(key);
    auto isEqual = [&key](const BaseStorage *s) { return static_cast<const Storage &>(*s) == key; };
    auto ctor = [&](StorageAllocator &alloc) -> BaseStorage * {
      Storage *s = Storage::construct(alloc, key);
      if (initFn)
        initFn(s);
      return s;
    };
    return static_cast<Storage *>(getParametricStorageTypeImpl(id, hash, isEqual, ctor));
  }

  BaseStorage *
  getParametricStorageTypeImpl(TypeID id, size_t hash,
                               zelk::function_ref<bool(const BaseStorage *)> isEqual,
                               zelk::function_ref<BaseStorage *(StorageAllocator &)> ctorFn);

  // Makes room for `n` more objects of kind `id` (a registered kind) at once.
  void reserve(TypeID id, size_t n);

  StorageAllocator &getAllocator();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vyra
