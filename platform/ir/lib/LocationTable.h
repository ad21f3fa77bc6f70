// The uniquing of file-line-column locations: a table per file indexed by line, in place of the
// storage uniquer's hash table. Parsers and readers make one new location per operation, in
// increasing line order; a slot per line finds it without hashing or a probe into a large table.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/StorageUniquer.h"

namespace vyra::detail {

// Made and found through the context's FileLineColLocTable, not the storage uniquer.
struct FileLineColLocStorage : public AttributeStorage {
  FileLineColLocStorage(StringAttr f, unsigned l, unsigned c) : file(f), line(l), col(c) {}
  StringAttr file;
  unsigned line;
  unsigned col;
  // The next location of the same file and line (another column) in the table.
  FileLineColLocStorage *next = nullptr;
};

class FileLineColLocTable {
public:
  // The location (file, line, col), made on first use. `file` is the interned file name.
  FileLineColLocStorage *get(StringAttr file, unsigned line, unsigned col) {
    // The common case inline: the file of the previous location, a line of a page it has, no
    // stray lines.
    if (file.getAsOpaquePointer() == lastFile_ && lastTable_->sparse.empty()) {
      size_t page = line >> FileTable::kPageBits;
      if (page < lastTable_->pages.size() && lastTable_->pages[page]) {
        return find(&lastTable_->pages[page][line & (FileTable::kPageLines - 1)], file, line, col);
      }
    }
    return getElsewhere(file, line, col);
  }

private:
  struct FileTable {
    // The first location of each line, in pages of kPageLines lines made when first used, so
    // that the table grows without copying. The dense part holds at most 16 lines per location
    // of the file (plus a few thousand), so that stray huge line numbers (from a hostile file)
    // go to `sparse` instead of growing it; a line once there stays there.
    static constexpr unsigned kPageBits = 10;
    static constexpr unsigned kPageLines = 1u << kPageBits;
    std::vector<FileLineColLocStorage **> pages;
    std::unordered_map<unsigned, FileLineColLocStorage *> sparse;
    size_t count = 0;
    // The locations of lines past their first kListedColumns, by line (high half of the key)
    // and column (low half).
    std::unordered_map<uint64_t, FileLineColLocStorage *> wide;

    // Where the list of the line's locations starts; pages come from `alloc`.
    FileLineColLocStorage **head(unsigned line, StorageAllocator &alloc);
  };

  // A line's list holds its first kListedColumns locations; the columns of a line with more (a
  // whole function written on one line, or many block arguments) are found in `wide`, so that
  // the cost of a lookup stays bounded however many locations share the line.
  static constexpr unsigned kListedColumns = 16;

  // The location (file, line, col) from the list that starts at `link`, its line's slot in the
  // current file's table.
  FileLineColLocStorage *find(FileLineColLocStorage **link, StringAttr file, unsigned line,
                              unsigned col) {
    // The columns of one line in the order they were made.
    for (unsigned listed = 0; *link; link = &(*link)->next) {
      if ((*link)->col == col)
        return *link;
      if (++listed == kListedColumns)
        return getWide(file, line, col);
    }
    return add(link, file, line, col);
  }
  // find() past a full list: the location in the current file's `wide` table.
  FileLineColLocStorage *getWide(StringAttr file, unsigned line, unsigned col);
  // get() past its inline case: another file, a new page or stray lines.
  FileLineColLocStorage *getElsewhere(StringAttr file, unsigned line, unsigned col);
  // Makes the location and stores it at `link`, the end of its line's list: inline, as a
  // reader or parser makes a new location for nearly every operation.
  FileLineColLocStorage *add(FileLineColLocStorage **link, StringAttr file, unsigned line,
                             unsigned col) {
    FileLineColLocStorage *s = make(file, line, col);
    *link = s;
    return s;
  }
  FileLineColLocStorage *make(StringAttr file, unsigned line, unsigned col) {
    auto *s =
        new (allocator_->allocate<FileLineColLocStorage>()) FileLineColLocStorage(file, line, col);
    s->initializeAbstractAttribute(*kind_);
    ++lastTable_->count;
    return s;
  }

  std::unordered_map<const void *, FileTable> files_;
  const void *lastFile_ = nullptr;
  FileTable *lastTable_ = nullptr;
  // The kind description of the locations and the storage of the context that they (and the
  // table's pages) go in, which outlives the table; found on first use.
  const AbstractAttribute *kind_ = nullptr;
  StorageAllocator *allocator_ = nullptr;
};

} // namespace vyra::detail
