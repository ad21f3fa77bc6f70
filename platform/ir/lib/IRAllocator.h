// Memory for operations and block arguments: size classes of 16 bytes carved from slabs (growing
// up to huge pages) and recycled through free lists, so a small operation costs no malloc header of
// its own. Everything is released with the context. Under AddressSanitizer every request goes to
// malloc, so that misuse is still caught exactly.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "zelk/ErrorHandling.h"
#include "zelk/PageMemory.h"
#include "zelk/Sanitizers.h"

namespace vyra::detail {

class IRAllocator {
public:
  IRAllocator() = default;
  IRAllocator(const IRAllocator &) = delete;
  IRAllocator &operator=(const IRAllocator &) = delete;
  ~IRAllocator() {
    for (const Slab &slab : slabs_)
      zelk::freeSlab(slab.data, slab.bytes);
  }

  // 16-byte aligned memory of at least `bytes`.
  void *allocate(size_t bytes) {
    size_t cls = classOf(bytes);
    if (kPassthrough || cls >= kClasses)
      return checked(std::aligned_alloc(16, cls * 16 + 16));
    if (FreeNode *node = free_[cls]) {
      free_[cls] = node->next;
      return node;
    }
    size_t size = (cls + 1) * 16;
    if (static_cast<size_t>(end_ - cur_) < size)
      newSlab();
    void *p = cur_;
    cur_ += size;
    return p;
  }
  // Gives back memory from `allocate` with the same `bytes`.
  void deallocate(void *p, size_t bytes) {
    size_t cls = classOf(bytes);
    if (kPassthrough || cls >= kClasses) {
      std::free(p);
      return;
    }
    FreeNode *node = static_cast<FreeNode *>(p);
    node->next = free_[cls];
    free_[cls] = node;
  }

private:
  struct FreeNode {
    FreeNode *next;
  };
#ifdef ZELK_ADDRESS_SANITIZER
  static constexpr bool kPassthrough = true;
#else
  static constexpr bool kPassthrough = false;
#endif
  struct Slab {
    void *data;
    size_t bytes;
  };
  static constexpr size_t kClasses = 64; // up to 1 KiB
  static constexpr size_t kFirstSlabSize = 64 * 1024;
  // Class c holds blocks of (c + 1) * 16 bytes.
  static size_t classOf(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / 16; }
  static void *checked(void *p) {
    if (!p)
      zelk::report_fatal_error("out of memory", false);
    return p;
  }

  // Slabs grow from 64 KiB to huge pages (zelk::nextSlabSize): a small context stays small, and
  // the bulk of a large module costs one page fault per 2 MiB.
  void newSlab() {
    size_t bytes = nextSlabSize_;
    cur_ = static_cast<char *>(checked(zelk::allocateSlab(bytes)));
    end_ = cur_ + bytes;
    slabs_.push_back({cur_, bytes});
    nextSlabSize_ = zelk::nextSlabSize(bytes);
  }

  FreeNode *free_[kClasses] = {};
  char *cur_ = nullptr;
  char *end_ = nullptr;
  size_t nextSlabSize_ = kFirstSlabSize;
  std::vector<Slab> slabs_;
};

} // namespace vyra::detail
