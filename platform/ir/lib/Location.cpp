// Locations: file, line and column, or unknown.
#include "vyra/IR/Location.h"

#include <tuple>

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {
namespace detail {

// Keyed by the interned file name, so a lookup hashes a pointer and two numbers.
struct FileLineColLocStorage : public AttributeStorage {
  using KeyTy = std::tuple<const void *, unsigned, unsigned>;
  FileLineColLocStorage(StringAttr f, unsigned l, unsigned c) : file(f), line(l), col(c) {}
  static size_t hashKey(const KeyTy &k) {
    return zelk::hash_combine(std::get<0>(k), std::get<1>(k), std::get<2>(k));
  }
  bool operator==(const KeyTy &k) const {
    return std::get<0>(k) == file.getAsOpaquePointer() && std::get<1>(k) == line &&
           std::get<2>(k) == col;
  }
  static FileLineColLocStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<FileLineColLocStorage>()) FileLineColLocStorage(
        StringAttr(Attribute::getFromOpaquePointer(std::get<0>(k))), std::get<1>(k),
        std::get<2>(k));
  }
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
  return Base::get(file.getContext(), file.getAsOpaquePointer(), line, col);
}
zelk::StringRef FileLineColLoc::getFilename() const { return getImpl()->file.getValue(); }
StringAttr FileLineColLoc::getFilenameAttr() const { return getImpl()->file; }
unsigned FileLineColLoc::getLine() const { return getImpl()->line; }
unsigned FileLineColLoc::getColumn() const { return getImpl()->col; }

UnknownLoc UnknownLoc::get(VYRAContext *ctx) { return Base::get(ctx); }

} // namespace vyra
