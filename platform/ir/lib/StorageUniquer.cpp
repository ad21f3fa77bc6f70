// The storage uniquer: per kind, an open-addressing table of the storage objects made so far,
// keyed by the full hash of their parameters.
#include "vyra/IR/StorageUniquer.h"

#include <memory>
#include <vector>

#include "TypeIDMap.h"

namespace vyra {

namespace {
// The objects of one kind. Objects with equal hashes are told apart by the kind's key
// comparison; an empty slot has a null object. The table stays at most half full: most gets
// of a read or parse make new objects, and a miss probes few slots at that load.
class KindTable {
public:
  StorageUniquer::BaseStorage *
  getOrCreate(size_t hash, zelk::function_ref<bool(const StorageUniquer::BaseStorage *)> isEqual,
              zelk::function_ref<StorageUniquer::BaseStorage *(StorageAllocator &)> ctorFn,
              StorageAllocator &allocator) {
    if (!slots_.empty()) {
      size_t mask = slots_.size() - 1;
      for (size_t i = mix(hash) & mask; slots_[i].object; i = (i + 1) & mask)
        if (slots_[i].hash == hash && isEqual(slots_[i].object))
          return slots_[i].object;
    }
    // Construct before inserting: a constructor may itself unique objects of this kind.
    StorageUniquer::BaseStorage *made = ctorFn(allocator);
    if ((size_ + 1) * 2 > slots_.size())
      grow();
    size_t mask = slots_.size() - 1;
    size_t i = mix(hash) & mask;
    while (slots_[i].object)
      i = (i + 1) & mask;
    slots_[i] = Slot{hash, made};
    ++size_;
    return made;
  }

  // Makes room for `n` more objects without growing step by step.
  void reserve(size_t n) {
    while ((size_ + n) * 2 > slots_.size())
      grow();
  }

private:
  struct Slot {
    size_t hash = 0;
    StorageUniquer::BaseStorage *object = nullptr;
  };
  static size_t mix(size_t h) { return (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL >> 7; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot());
    size_t mask = slots_.size() - 1;
    for (const Slot &s : old) {
      if (!s.object)
        continue;
      size_t i = mix(s.hash) & mask;
      while (slots_[i].object)
        i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
};
} // namespace

struct StorageUniquer::Impl {
  StorageAllocator allocator;
  detail::TypeIDMap<std::unique_ptr<KindTable>> kinds;
};

StorageUniquer::StorageUniquer() : impl_(std::make_unique<Impl>()) {}
StorageUniquer::~StorageUniquer() = default;

void StorageUniquer::registerParametricStorageTypeImpl(
    TypeID id, zelk::function_ref<void(BaseStorage *)> initFn) {
  // A function_ref does not own its callable, so it cannot be kept past this call; the
  // per-object initialisation is the one handed to `get`.
  (void)initFn;
  bool inserted;
  std::unique_ptr<KindTable> &table = impl_->kinds.insert(id, inserted);
  if (!table)
    table = std::make_unique<KindTable>();
}

bool StorageUniquer::isParametricStorageInitialized(TypeID id) const {
  return impl_->kinds.find(id) != nullptr;
}

StorageUniquer::BaseStorage *StorageUniquer::getParametricStorageTypeImpl(
    TypeID id, size_t hash, zelk::function_ref<bool(const BaseStorage *)> isEqual,
    zelk::function_ref<BaseStorage *(StorageAllocator &)> ctorFn) {
  std::unique_ptr<KindTable> *table = impl_->kinds.find(id);
  if (!table)
    zelk::report_fatal_error("storage requested for a type or attribute kind that is not "
                             "registered in this context (its dialect is not loaded)",
                             false);
  return (*table)->getOrCreate(hash, isEqual, ctorFn, impl_->allocator);
}

void StorageUniquer::reserve(TypeID id, size_t n) {
  if (std::unique_ptr<KindTable> *table = impl_->kinds.find(id))
    (*table)->reserve(n);
}

StorageAllocator &StorageUniquer::getAllocator() { return impl_->allocator; }

} // namespace vyra
