// Source locations: a file, line and column, or unknown. Locations are attributes.
#pragma once

#include "vyra/IR/Attributes.h"

namespace vyra {

namespace detail {
struct FileLineColLocStorage;
struct UnknownLocStorage;
} // namespace detail

class LocationAttr : public Attribute {
public:
  using Attribute::Attribute;
  LocationAttr() = default;
  LocationAttr(Attribute a) : Attribute(classof(a) ? a.getImpl() : nullptr) {}
  static bool classof(Attribute a);
};

class FileLineColLoc
    : public Attribute::AttrBase<FileLineColLoc, LocationAttr, detail::FileLineColLocStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.file_line_loc";
  static FileLineColLoc get(VYRAContext *ctx, zelk::StringRef file, unsigned line, unsigned col);
  // With the file name already interned: the fast form for parsers and readers.
  static FileLineColLoc get(StringAttr file, unsigned line, unsigned col);
  zelk::StringRef getFilename() const;
  StringAttr getFilenameAttr() const;
  unsigned getLine() const;
  unsigned getColumn() const;
};

class UnknownLoc : public Attribute::AttrBase<UnknownLoc, LocationAttr, detail::UnknownLocStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.unknown_loc";
  static UnknownLoc get(VYRAContext *ctx);
};

// A location handle; never null once made by the context.
class Location {
public:
  Location(LocationAttr loc) : impl_(loc) {}
  Location(FileLineColLoc loc) : impl_(loc) {}
  Location(UnknownLoc loc) : impl_(loc) {}
  LocationAttr operator->() const { return impl_; }
  operator LocationAttr() const { return impl_; }
  VYRAContext *getContext() const { return impl_.getContext(); }
  bool operator==(const Location &o) const { return impl_ == o.impl_; }
  bool operator!=(const Location &o) const { return impl_ != o.impl_; }
  const void *getAsOpaquePointer() const { return impl_.getAsOpaquePointer(); }
  // "FILE:LINE:COL", or "<unknown>".
  void print(zelk::raw_ostream &os) const;

private:
  LocationAttr impl_;
};

} // namespace vyra
