// The uniquing of file-line-column locations: a table per file indexed by line, in place of the
// storage uniquer's hash table. Parsers and readers make one new location per operation, in
// increasing line order; a slot per line finds it without hashing or a probe into a large table.
#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "vyra/IR/StorageUniquer.h"

namespace vyra::detail {

class FileLineColLocTable {
public:
  // The slot of (file, line, col): null until the location is made, then its storage. The
  // table's own memory comes from `alloc`, which outlives it.
  void *&slot(const void *file, unsigned line, unsigned col, StorageAllocator &alloc) {
    if (file != lastFile_) {
      lastFile_ = file;
      lastTable_ = &files_[file];
    }
    return lastTable_->slot(line, col, alloc);
  }
  // The kind description of the locations, found once per context.
  const void *kind = nullptr;

private:
  struct Node {
    Node *next; // the next column of the same line
    unsigned col;
    void *storage;
  };
  struct FileTable {
    // The first node of each line, in pages of kPageLines lines made when first used, so that
    // the table grows without copying. The dense part holds at most 16 lines per location of
    // the file (plus a few thousand), so that stray huge line numbers (from a hostile file) go
    // to `sparse` instead of growing it; a line once there stays there.
    static constexpr unsigned kPageBits = 10;
    static constexpr unsigned kPageLines = 1u << kPageBits;
    std::vector<Node **> pages;
    std::unordered_map<unsigned, Node *> sparse;
    size_t count = 0;

    Node **head(unsigned line, StorageAllocator &alloc) {
      if (!sparse.empty()) {
        auto it = sparse.find(line);
        if (it != sparse.end())
          return &it->second;
      }
      size_t page = line >> kPageBits;
      if (page >= pages.size()) {
        if (line >= 16 * (count + 256))
          return &sparse[line];
        pages.resize(page + 1, nullptr);
      }
      if (!pages[page]) {
        void *mem = alloc.allocate(kPageLines * sizeof(Node *), alignof(Node *));
        pages[page] = static_cast<Node **>(std::memset(mem, 0, kPageLines * sizeof(Node *)));
      }
      return &pages[page][line & (kPageLines - 1)];
    }

    void *&slot(unsigned line, unsigned col, StorageAllocator &alloc) {
      Node **first = head(line, alloc);
      for (Node *n = *first; n; n = n->next)
        if (n->col == col)
          return n->storage;
      ++count;
      Node *n = new (alloc.allocate(sizeof(Node), alignof(Node))) Node{*first, col, nullptr};
      *first = n;
      return n->storage;
    }
  };

  std::unordered_map<const void *, FileTable> files_;
  const void *lastFile_ = nullptr;
  FileTable *lastTable_ = nullptr;
};

} // namespace vyra::detail
