// The ZELK pointer and struct types: storage, accessors and their stripped text forms.
#include "vyra/ZELK/ZELKTypes.h"

#include <tuple>

#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace vyra::ZELK::detail {

// Defines a pointer type, described by its address space, and a struct type, described by name,
// members and two flags. The get functions turn such a description into a key; the context hands
// back the storage with an equal key or has construct make a new one. Because storage is shared,
// it is treated as fixed once made, and the accessors just read it. Both parse methods end in
// those same get functions, so a type read from text and one built in code are the same object.
struct ZELKPointerTypeStorage : public TypeStorage {
  using KeyTy = unsigned;
  explicit ZELKPointerTypeStorage(unsigned addressSpace) : addressSpace(addressSpace) {}
  static size_t hashKey(const KeyTy &key) { return zelk::hash_value(key); }
  bool operator==(const KeyTy &key) const { return addressSpace == key; }
  static ZELKPointerTypeStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    return new (alloc.allocate<ZELKPointerTypeStorage>()) ZELKPointerTypeStorage(key);
  }
  unsigned addressSpace;
};

// One storage serves literal and identified structs, told apart by the last flag. The body is part
// of the key even for a named struct, so the same name with two different bodies gives two
// distinct types.
struct ZELKStructTypeStorage : public TypeStorage {
  // (name, body, packed, identified)
  using KeyTy = std::tuple<zelk::StringRef, zelk::ArrayRef<Type>, bool, bool>;
  ZELKStructTypeStorage(zelk::StringRef name, zelk::ArrayRef<Type> body, bool packed,
                        bool identified)
      : name(name), body(body), packed(packed), identified(identified) {}
  static size_t hashKey(const KeyTy &key) {
    const auto &[name, body, packed, identified] = key;
    // Hashes the same four fields that operator== compares, as equal keys must have equal hashes.
    return zelk::hash_combine(zelk::hash_value(name),
                              zelk::hash_combine_range(body.begin(), body.end()), packed,
                              identified);
  }
  bool operator==(const KeyTy &key) const {
    const auto &[n, b, p, i] = key;
    return name == n && p == packed && i == identified && body == b;
  }
  static ZELKStructTypeStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    const auto &[name, body, packed, identified] = key;
    // The key's name and body point into the caller's memory, for instance the local string and
    // vector in parse, so both are copied before the storage keeps them.
    return new (alloc.allocate<ZELKStructTypeStorage>())
        ZELKStructTypeStorage(alloc.copyInto(name), alloc.copyInto(body), packed, identified);
  }
  zelk::StringRef name;
  zelk::ArrayRef<Type> body;
  bool packed;
  bool identified;
};

} // namespace vyra::ZELK::detail

//===----------------------------------------------------------------------===//
// ZELKPointerType
//===----------------------------------------------------------------------===//

ZELKPointerType ZELKPointerType::get(VYRAContext *ctx, unsigned addressSpace) {
  return Base::get(ctx, addressSpace);
}

unsigned ZELKPointerType::getAddressSpace() const { return getImpl()->addressSpace; }

// Demands the brackets even for address space 0, although print leaves them out in that case. The
// bare form is handled by the dialect's parseType.
Type ZELKPointerType::parse(AsmParser &parser) {
  unsigned addressSpace = 0;
  if (parser.parseLess() || parser.parseInteger(addressSpace) || parser.parseGreater())
    return Type();
  return get(parser.getContext(), addressSpace);
}

void ZELKPointerType::print(AsmPrinter &printer) const {
  if (getAddressSpace() != 0)
    printer.getStream() << '<' << getAddressSpace() << '>';
}

//===----------------------------------------------------------------------===//
// ZELKStructType
//===----------------------------------------------------------------------===//

ZELKStructType ZELKStructType::getLiteral(VYRAContext *ctx, zelk::ArrayRef<Type> body,
                                          bool isPacked) {
  return Base::get(ctx, zelk::StringRef(), body, isPacked, false);
}

ZELKStructType ZELKStructType::getIdentified(VYRAContext *ctx, zelk::StringRef name,
                                             zelk::ArrayRef<Type> body, bool isPacked) {
  // A mistake in calling code, so it ends the program. Text cannot get this far with an empty
  // name, because parse reports that first.
  if (name.empty())
    zelk::report_fatal_error("an identified ZELK struct needs a name", false);
  return Base::get(ctx, name, body, isPacked, true);
}

zelk::ArrayRef<Type> ZELKStructType::getBody() const { return getImpl()->body; }
bool ZELKStructType::isPacked() const { return getImpl()->packed; }
bool ZELKStructType::isIdentified() const { return getImpl()->identified; }
zelk::StringRef ZELKStructType::getName() const { return getImpl()->name; }

// `<` [STRING `,`] [`packed`] `(` [TYPE (`,` TYPE)*] `)` `>`
Type ZELKStructType::parse(AsmParser &parser) {
  if (parser.parseLess())
    return Type();
  std::string name;
  SMLoc nameLoc = parser.getCurrentLocation();
  // The presence of a string decides the kind of struct: `<"s", (i32)>` is identified and
  // `<(i32)>` is literal.
  bool identified = succeeded(parser.parseOptionalString(&name));
  if (identified) {
    if (name.empty()) {
      (void)parser.emitError(nameLoc, "the name of an identified ZELK struct must not be empty");
      return Type();
    }
    if (parser.parseComma())
      return Type();
  }
  SMLoc bodyLoc = parser.getCurrentLocation();
  // The keyword is recognised just to give a specific message in place of a complaint about a
  // missing parenthesis.
  if (succeeded(parser.parseOptionalKeyword("opaque"))) {
    (void)parser.emitError(bodyLoc, "opaque ZELK structs are not supported");
    return Type();
  }
  bool packed = succeeded(parser.parseOptionalKeyword("packed"));
  zelk::SmallVector<Type, 4> body;
  if (parser.parseLParen())
    return Type();
  // `()` is a valid, empty body. Once a member is expected, the loop needs a type after each
  // comma.
  if (failed(parser.parseOptionalRParen())) {
    do {
      Type member;
      if (parser.parseType(member))
        return Type();
      body.push_back(member);
    } while (succeeded(parser.parseOptionalComma()));
    if (parser.parseRParen())
      return Type();
  }
  if (parser.parseGreater())
    return Type();
  VYRAContext *ctx = parser.getContext();
  if (identified)
    return getIdentified(ctx, name, body, packed);
  return getLiteral(ctx, body, packed);
}

void ZELKStructType::print(AsmPrinter &printer) const {
  zelk::raw_ostream &os = printer.getStream();
  os << '<';
  if (isIdentified()) {
    // The name is quoted and followed by a comma, as parse reads it. A packed struct named `s`
    // prints as `<"s", packed (i32, f32)>`, and an empty literal one as `<()>`.
    printer.printString(getName());
    os << ", ";
  }
  if (isPacked())
    os << "packed ";
  os << '(';
  zelk::ArrayRef<Type> body = getBody();
  for (size_t i = 0; i < body.size(); ++i) {
    if (i)
      os << ", ";
    printer.printType(body[i]);
  }
  os << ")>";
}
