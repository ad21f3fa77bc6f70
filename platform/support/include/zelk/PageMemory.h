// Memory in whole pages straight from the operating system, for owners of large blocks (slab
// allocators, file buffers). A block of at least half of `kHugePageSize` is rounded up to whole
// huge pages, aligned to them and marked for transparent huge pages where the system offers
// them, so that touching it the first time costs one page fault per 2 MiB instead of one per
// 4 KiB page. Under the address
// sanitizer the blocks come from malloc, so that its checks and the leak checker see them.
#pragma once

#include <cstddef>
#include <utility>

namespace zelk {

inline constexpr size_t kHugePageSize = size_t(2) << 20;

// A block of at least `bytes` bytes (not zeroed), or null when the system has no memory left.
void *allocatePages(size_t bytes);
// Gives back a block from `allocatePages` with the same `bytes`.
void freePages(void *block, size_t bytes);
// The bytes of the blocks from `allocatePages` held by the whole process now (whole pages as
// mapped). Memory figures add it to malloc's, since these blocks bypass malloc.
size_t pageBytesInUse();

// Slabs for allocators that grow: 16-byte aligned, from malloc while small, from
// `allocatePages` (in huge pages) from kHugePageSize on. Null when the system has no memory left.
void *allocateSlab(size_t bytes);
void freeSlab(void *slab, size_t bytes);
// The size of the slab to make after one of `bytes`: twice as large up to 256 KiB, then huge
// pages. A small owner stays small; one that has grown past about half a megabyte gets the rest
// of its memory at one page fault per 2 MiB.
inline size_t nextSlabSize(size_t bytes) {
  return bytes >= kHugePageSize / 8 ? kHugePageSize : 2 * bytes;
}

// Owns one block from `allocatePages`.
class PageBlock {
public:
  PageBlock() = default;
  explicit PageBlock(size_t bytes) : data_(allocatePages(bytes)), size_(data_ ? bytes : 0) {}
  PageBlock(PageBlock &&other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PageBlock &operator=(PageBlock &&other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  PageBlock(const PageBlock &) = delete;
  PageBlock &operator=(const PageBlock &) = delete;
  ~PageBlock() {
    if (data_)
      freePages(data_, size_);
  }

  char *data() const { return static_cast<char *>(data_); }
  size_t size() const { return size_; }

private:
  void *data_ = nullptr;
  size_t size_ = 0;
};

} // namespace zelk
