// The uniquing of file-line-column locations: a table per file indexed by line, in place of the
// storage uniquer's hash table. Parsers and readers make one new location per operation, in
// increasing line order; a slot per line finds it without hashing or a probe into a large table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vyra::detail {

class FileLineColLocTable {
public:
  // The slot of (file, line, col): null until the location is made, then its storage.
  void *&slot(const void *file, unsigned line, unsigned col) {
    if (file != lastFile_) {
      lastFile_ = file;
      lastTable_ = &files_[file];
    }
    return lastTable_->slot(line, col, nodes_);
  }
  // The kind description of the locations, found once per context.
  const void *kind = nullptr;

private:
  struct Node {
    unsigned col;
    uint32_t next; // index + 1 of the next column of the same line, 0 at the end
    void *storage;
  };
  struct FileTable {
    // Index + 1 of the first node of each line (0: none). The dense part holds at most 16
    // lines per location of the file (plus a few thousand), so that stray huge line numbers
    // (from a hostile file) go to `sparse` instead of growing it.
    std::vector<uint32_t> lines;
    std::unordered_map<unsigned, uint32_t> sparse;
    size_t count = 0;

    void *&slot(unsigned line, unsigned col, std::vector<Node> &nodes) {
      uint32_t *head;
      size_t bound = 16 * (count + 256);
      if (line < lines.size()) {
        head = &lines[line];
      } else if (line < bound) {
        lines.resize(std::min(std::max<size_t>(line + 1, 2 * lines.size()), bound), 0);
        head = &lines[line];
      } else {
        head = &sparse[line];
      }
      for (uint32_t i = *head; i; i = nodes[i - 1].next)
        if (nodes[i - 1].col == col)
          return nodes[i - 1].storage;
      ++count;
      nodes.push_back(Node{col, *head, nullptr});
      *head = static_cast<uint32_t>(nodes.size());
      return nodes.back().storage;
    }
  };

  std::vector<Node> nodes_;
  std::unordered_map<const void *, FileTable> files_;
  const void *lastFile_ = nullptr;
  FileTable *lastTable_ = nullptr;
};

} // namespace vyra::detail
