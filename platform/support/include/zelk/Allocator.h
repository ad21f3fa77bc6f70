// A bump allocator: many small allocations freed all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zelk/ArrayRef.h"
#include "zelk/PageMemory.h"
#include "zelk/StringRef.h"

namespace zelk {

class BumpPtrAllocator {
public:
  BumpPtrAllocator() = default;
  BumpPtrAllocator(const BumpPtrAllocator &) = delete;
  BumpPtrAllocator &operator=(const BumpPtrAllocator &) = delete;
  ~BumpPtrAllocator() {
    for (const Slab &slab : slabs_)
      freeSlab(slab.data, slab.bytes);
  }

  void *Allocate(size_t size, size_t align) {
    uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
    if (cur_ == nullptr || p + size > reinterpret_cast<uintptr_t>(end_)) {
      // An object larger than the next slab gets one of its own; the current slab goes on.
      if (size + align > nextSlabSize_) {
        char *mem = newSlab(size + align);
        bytes_ += size;
        return reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(mem) + align - 1) &
                                        ~(uintptr_t(align) - 1));
      }
      cur_ = newSlab(nextSlabSize_);
      end_ = cur_ + nextSlabSize_;
      nextSlabSize_ = nextSlabSize(nextSlabSize_);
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
  struct Slab {
    void *data;
    size_t bytes;
  };
  // Slabs grow from 4 KiB to huge pages (nextSlabSize), which hold the bulk of a large context.
  char *newSlab(size_t bytes) {
    void *mem = allocateSlab(bytes);
    if (!mem)
      std::abort();
    slabs_.push_back({mem, bytes});
    return static_cast<char *>(mem);
  }

  std::vector<Slab> slabs_;
  char *cur_ = nullptr;
  char *end_ = nullptr;
  size_t nextSlabSize_ = 4096;
  size_t bytes_ = 0;
};

} // namespace zelk
