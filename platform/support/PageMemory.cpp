#include "zelk/PageMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include "zelk/Sanitizers.h"

namespace zelk {

namespace {
size_t pageSize() {
  static const size_t size = [] {
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<size_t>(n) : size_t(4096);
  }();
  return size;
}
size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
std::atomic<size_t> pageBytes{0};
// The bytes mapped for a block of `bytes`: whole pages, whole huge pages for a large block.
size_t mappedSize(size_t bytes) {
  return bytes >= kHugePageSize / 2 ? roundUp(bytes, kHugePageSize) : roundUp(bytes, pageSize());
}
} // namespace

size_t pageBytesInUse() { return pageBytes.load(std::memory_order_relaxed); }

void *allocateSlab(size_t bytes) {
  return bytes >= kHugePageSize ? allocatePages(bytes) : std::aligned_alloc(16, roundUp(bytes, 16));
}

void freeSlab(void *slab, size_t bytes) {
  if (bytes >= kHugePageSize)
    freePages(slab, bytes);
  else
    std::free(slab);
}

#ifdef ZELK_ADDRESS_SANITIZER

void *allocatePages(size_t bytes) { return std::aligned_alloc(pageSize(), mappedSize(bytes)); }
void freePages(void *block, size_t) { std::free(block); }
// These blocks come from malloc here, so malloc's figures hold them already.

#else

void *allocatePages(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX / 2)
    return nullptr;
  size_t size = mappedSize(bytes);
  if (size < kHugePageSize) {
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      return nullptr;
    pageBytes.fetch_add(size, std::memory_order_relaxed);
    return p;
  }
  // Map a huge page more than needed, then unmap the ends that lie outside the aligned block.
  size_t span = size + kHugePageSize;
  void *p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = roundUp(start, kHugePageSize);
  if (aligned > start)
    ::munmap(p, aligned - start);
  if (uintptr_t tail = start + span - (aligned + size))
    ::munmap(reinterpret_cast<void *>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the block works in small pages.
  ::madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
#endif
  pageBytes.fetch_add(size, std::memory_order_relaxed);
  return reinterpret_cast<void *>(aligned);
}

void freePages(void *block, size_t bytes) {
  if (!block)
    return;
  ::munmap(block, mappedSize(bytes));
  pageBytes.fetch_sub(mappedSize(bytes), std::memory_order_relaxed);
}

#endif

} // namespace zelk
