// Locations: file, line and column, or unknown.
#include "vyra/IR/Location.h"

#include <cstring>

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/VYRAContext.h"

#include "LocationTable.h"

namespace vyra {
namespace detail {

// The key is empty, all keys hash alike and compare equal, so the uniquer has just one such
// location to make and hand back.
struct UnknownLocStorage : public AttributeStorage {
  struct KeyTy {};
  static size_t hashKey(const KeyTy &) { return 0; }
  bool operator==(const KeyTy &) const { return true; }
  static UnknownLocStorage *construct(StorageAllocator &a, const KeyTy &) {
    return new (a.allocate<UnknownLocStorage>()) UnknownLocStorage();
  }
};

} // namespace detail

bool LocationAttr::classof(Attribute a) { return vyra::isa<FileLineColLoc, UnknownLoc>(a); }

FileLineColLoc FileLineColLoc::get(VYRAContext *ctx, zelk::StringRef file, unsigned line,
                                   unsigned col) {
  return get(StringAttr::get(ctx, file), line, col);
}
// Goes to the context's location table and not to the storage uniquer, so every file location has
// to be made this way for equal ones to share one storage.
FileLineColLoc FileLineColLoc::get(StringAttr file, unsigned line, unsigned col) {
  return FileLineColLoc(file.getContext()->getFileLineColLocTable().get(file, line, col));
}

namespace detail {

// Returns the address of the line's slot, creating its page or sparse entry if needed. A null slot
// means that the line has no location yet.
FileLineColLocStorage **FileLineColLocTable::FileTable::head(unsigned line,
                                                             StorageAllocator &alloc) {
  // Sparse lines are looked up first: the dense part may have grown over a line since it was put
  // there, and a second slot would make duplicates of its locations.
  if (!sparse.empty()) {
    auto it = sparse.find(line);
    if (it != sparse.end())
      return &it->second;
  }
  size_t page = line >> kPageBits;
  if (page >= pages.size()) {
    // With no locations yet, a line from 4096 up that lies past the existing pages goes to the
    // sparse map; with 1000 locations the bound is 16 * 1256 = 20096.
    if (line >= 16 * (count + 256))
      return &sparse[line];
    pages.resize(page + 1, nullptr);
  }
  if (!pages[page]) {
    // The page is zeroed because find() takes a null link as the end of a list. Growing the vector
    // moves only the page pointers, so slots keep their addresses.
    void *mem = alloc.allocate(kPageLines * sizeof(FileLineColLocStorage *),
                               alignof(FileLineColLocStorage *));
    pages[page] = static_cast<FileLineColLocStorage **>(
        std::memset(mem, 0, kPageLines * sizeof(FileLineColLocStorage *)));
  }
  return &pages[page][line & (kPageLines - 1)];
}

FileLineColLocStorage *FileLineColLocTable::getElsewhere(StringAttr file, unsigned line,
                                                         unsigned col) {
  if (!kind_) {
    VYRAContext *ctx = file.getContext();
    kind_ = &AbstractAttribute::lookup(FileLineColLoc::getTypeID(), ctx);
    allocator_ = &ctx->getAttributeUniquer().getAllocator();
  }
  // The current table must be set before find(), since getWide() and make() work on lastTable_.
  // The pointer survives later insertions because unordered_map does not move its elements.
  if (file.getAsOpaquePointer() != lastFile_) {
    lastFile_ = file.getAsOpaquePointer();
    lastTable_ = &files_[lastFile_];
  }
  return find(lastTable_->head(line, *allocator_), file, line, col);
}

FileLineColLocStorage *FileLineColLocTable::getWide(StringAttr file, unsigned line, unsigned col) {
  FileLineColLocStorage *&slot = lastTable_->wide[(uint64_t(line) << 32) | col];
  if (!slot)
    slot = make(file, line, col);
  return slot;
}

} // namespace detail

zelk::StringRef FileLineColLoc::getFilename() const { return getImpl()->file.getValue(); }
StringAttr FileLineColLoc::getFilenameAttr() const { return getImpl()->file; }
unsigned FileLineColLoc::getLine() const { return getImpl()->line; }
unsigned FileLineColLoc::getColumn() const { return getImpl()->col; }

UnknownLoc UnknownLoc::get(VYRAContext *ctx) { return Base::get(ctx); }

} // namespace vyra
