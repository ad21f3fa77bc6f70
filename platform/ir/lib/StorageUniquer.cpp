// The storage uniquer: per kind, a hash table from key hashes to the storage objects made so far.
#include "vyra/IR/StorageUniquer.h"

#include <unordered_map>

#include "zelk/SmallVector.h"

namespace vyra {

namespace {
// The objects of one kind. Objects with equal hashes share a bucket and are told apart by the
// kind's key comparison.
struct KindTable {
  std::unordered_map<size_t, zelk::SmallVector<StorageUniquer::BaseStorage *, 1>> buckets;
};
} // namespace

struct StorageUniquer::Impl {
  StorageAllocator allocator;
  std::unordered_map<TypeID, KindTable> kinds;
};

StorageUniquer::StorageUniquer() : impl_(std::make_unique<Impl>()) {}
StorageUniquer::~StorageUniquer() = default;

void StorageUniquer::registerParametricStorageTypeImpl(
    TypeID id, zelk::function_ref<void(BaseStorage *)> initFn) {
  // A function_ref does not own its callable, so it cannot be kept past this call; the
  // per-object initialisation is the one handed to `get`.
  (void)initFn;
  impl_->kinds.try_emplace(id);
}

bool StorageUniquer::isParametricStorageInitialized(TypeID id) const {
  return impl_->kinds.count(id) != 0;
}

StorageUniquer::BaseStorage *StorageUniquer::getParametricStorageTypeImpl(
    TypeID id, size_t hash, zelk::function_ref<bool(const BaseStorage *)> isEqual,
    zelk::function_ref<BaseStorage *(StorageAllocator &)> ctorFn) {
  auto kind = impl_->kinds.find(id);
  if (kind == impl_->kinds.end())
    zelk::report_fatal_error("storage requested for a type or attribute kind that is not "
                             "registered in this context (its dialect is not loaded)",
                             false);
  auto &bucket = kind->second.buckets[hash];
  for (BaseStorage *s : bucket)
    if (isEqual(s))
      return s;
  BaseStorage *made = ctorFn(impl_->allocator);
  bucket.push_back(made);
  return made;
}

StorageAllocator &StorageUniquer::getAllocator() { return impl_->allocator; }

} // namespace vyra
