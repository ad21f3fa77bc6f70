// Locations: file, line and column, or unknown.
#include "vyra/IR/Location.h"

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/VYRAContext.h"

#include "LocationTable.h"

namespace vyra {
namespace detail {

// Made and found through the context's FileLineColLocTable, not the storage uniquer.
struct FileLineColLocStorage : public AttributeStorage {
  FileLineColLocStorage(StringAttr f, unsigned l, unsigned c) : file(f), line(l), col(c) {}
  StringAttr file;
  unsigned line;
  unsigned col;
};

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
FileLineColLoc FileLineColLoc::get(StringAttr file, unsigned line, unsigned col) {
  VYRAContext *ctx = file.getContext();
  detail::FileLineColLocTable &table = ctx->getFileLineColLocTable();
  StorageAllocator &alloc = ctx->getAttributeUniquer().getAllocator();
  void *&slot = table.slot(file.getAsOpaquePointer(), line, col, alloc);
  if (!slot) {
    if (!table.kind)
      table.kind = &AbstractAttribute::lookup(getTypeID(), ctx);
    const auto &abs = *static_cast<const AbstractAttribute *>(table.kind);
    auto *s = new (alloc.allocate<detail::FileLineColLocStorage>())
        detail::FileLineColLocStorage(file, line, col);
    s->initializeAbstractAttribute(abs);
    slot = s;
  }
  return FileLineColLoc(static_cast<detail::FileLineColLocStorage *>(slot));
}
zelk::StringRef FileLineColLoc::getFilename() const { return getImpl()->file.getValue(); }
StringAttr FileLineColLoc::getFilenameAttr() const { return getImpl()->file; }
unsigned FileLineColLoc::getLine() const { return getImpl()->line; }
unsigned FileLineColLoc::getColumn() const { return getImpl()->col; }

UnknownLoc UnknownLoc::get(VYRAContext *ctx) { return Base::get(ctx); }

} // namespace vyra
