// A bump allocator: many small allocations freed all at once.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zelk/ArrayRef.h"
#include "zelk/StringRef.h"

namespace zelk {

class BumpPtrAllocator {
public:
  BumpPtrAllocator() = default;
  BumpPtrAllocator(const BumpPtrAllocator &) = delete;
  BumpPtrAllocator &operator=(const BumpPtrAllocator &) = delete;
  ~BumpPtrAllocator() {
    for (void *slab : slabs_)
      std::free(slab);
  }

  void *Allocate(size_t size, size_t align) {
    uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
    if (cur_ == nullptr || p + size > reinterpret_cast<uintptr_t>(end_)) {
      size_t slab = size + align > kSlabSize ? size + align : kSlabSize;
      char *mem = static_cast<char *>(std::malloc(slab));
      if (!mem)
        std::abort();
      slabs_.push_back(mem);
      cur_ = mem;
      end_ = mem + slab;
      p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
    }
    cur_ = reinterpret_cast<char *>(p + size);
    bytes_ += size;
    return reinterpret_cast<void *>(p);
  }
  template <typename T> T *Allocate(size_t n = 1) {
    return static_cast<T *>(Allocate(sizeof(T) * n, alignof(T)));
  }
  size_t getBytesAllocated() const { return bytes_; }

private:
  static constexpr size_t kSlabSize = 4096;
  std::vector<void *> slabs_;
  char *cur_ = nullptr;
  char *end_ = nullptr;
  size_t bytes_ = 0;
};

} // namespace zelk
