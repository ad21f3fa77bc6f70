// The ZELK dialect's types: pointers in a numbered address space and structs of member types.
#pragma once

#include "vyra/IR/BuiltinTypes.h"

namespace vyra {
class AsmParser;
class AsmPrinter;
} // namespace vyra

namespace vyra::ZELK {

namespace detail {
struct ZELKPointerTypeStorage;
struct ZELKStructTypeStorage;
} // namespace detail

// An opaque pointer into address space N (0 by default).
// Text: `!zelk.ptr` (space 0), `!zelk.ptr<3>`; the stripped form is `<3>`.
class ZELKPointerType
    : public Type::TypeBase<ZELKPointerType, Type, detail::ZELKPointerTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.ptr";

  static ZELKPointerType get(VYRAContext *ctx, unsigned addressSpace = 0);
  unsigned getAddressSpace() const;

  // Reads the stripped form `<N>` (the `<` is required).
  static Type parse(AsmParser &parser);
  // Writes `<N>`; writes nothing for address space 0, whose only form is the full `!zelk.ptr`.
  void print(AsmPrinter &printer) const;
};

// A struct of member types, literal (identified by its body) or identified by a name. Packed
// structs have no padding between members. An identified struct is uniqued by its name together
// with its body and packing; recursive bodies are not supported.
// Text: `!zelk.struct<(i32, f32)>`, `!zelk.struct<packed (i32, i32)>`,
// `!zelk.struct<"name", (i32)>`, `!zelk.struct<"name", packed ()>`; the stripped form is the
// part from `<` on.
class ZELKStructType : public Type::TypeBase<ZELKStructType, Type, detail::ZELKStructTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.struct";

  static ZELKStructType getLiteral(VYRAContext *ctx, zelk::ArrayRef<Type> body,
                                   bool isPacked = false);
  static ZELKStructType get(VYRAContext *ctx, zelk::ArrayRef<Type> body, bool isPacked = false) {
    return getLiteral(ctx, body, isPacked);
  }
  // `name` must not be empty.
  static ZELKStructType getIdentified(VYRAContext *ctx, zelk::StringRef name,
                                      zelk::ArrayRef<Type> body, bool isPacked = false);

  // The member types, in order.
  zelk::ArrayRef<Type> getBody() const;
  bool isPacked() const;
  bool isIdentified() const;
  // The name of an identified struct; empty for a literal one.
  zelk::StringRef getName() const;

  static Type parse(AsmParser &parser);
  void print(AsmPrinter &printer) const;
};

} // namespace vyra::ZELK
