// Alias-scope and TBAA attributes: storage, accessors and their stripped text forms.
#include "vyra/ZELK/AliasAnalysisAttrs.h"

#include <tuple>

#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace vyra::ZELK::detail {

// Storage keyed by a tuple of attribute handles and plain values.
template <typename... Fields> struct TupleAttrStorage : public AttributeStorage {
  using KeyTy = std::tuple<Fields...>;
  // The key is copied whole into the storage. That suffices here because the fields are attribute
  // handles and plain values, none of which points into the caller's memory.
  explicit TupleAttrStorage(const KeyTy &key) : key(key) {}
  static size_t hashKey(const KeyTy &key) {
    // Folds all fields of the tuple, in order, into one hash. Equality compares the same fields,
    // so equal keys always hash alike, which uniquing depends on. A field added to the tuple
    // enters both without further edits.
    return std::apply([](const auto &...f) { return zelk::hash_combine(f...); }, key);
  }
  bool operator==(const KeyTy &other) const { return key == other; }
  KeyTy key;
};

// Key order is id, then description; the description is null when none was given. The accessors
// pick fields by position, so reordering the tuple silently swaps the two strings, which have the
// same type.
struct AliasScopeDomainAttrStorage : TupleAttrStorage<StringAttr, StringAttr> {
  using TupleAttrStorage::TupleAttrStorage;
  static AliasScopeDomainAttrStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    // Placement new into memory from the storage allocator. Nothing here deletes the object; its
    // memory belongs to that allocator.
    return new (alloc.allocate<AliasScopeDomainAttrStorage>()) AliasScopeDomainAttrStorage(key);
  }
};

// Key order is id, domain, description. The domain is part of the key, so equal ids in two
// different domains give two different scopes.
struct AliasScopeAttrStorage : TupleAttrStorage<StringAttr, AliasScopeDomainAttr, StringAttr> {
  using TupleAttrStorage::TupleAttrStorage;
  static AliasScopeAttrStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    return new (alloc.allocate<AliasScopeAttrStorage>()) AliasScopeAttrStorage(key);
  }
};

struct TBAARootAttrStorage : TupleAttrStorage<StringAttr> {
  using TupleAttrStorage::TupleAttrStorage;
  static TBAARootAttrStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    return new (alloc.allocate<TBAARootAttrStorage>()) TBAARootAttrStorage(key);
  }
};

// Key order is base type, access type, offset, constant flag. Two tags that differ only in the
// flag are distinct attributes.
struct TBAATagAttrStorage
    : TupleAttrStorage<TBAATypeDescriptorAttr, TBAATypeDescriptorAttr, uint64_t, bool> {
  using TupleAttrStorage::TupleAttrStorage;
  static TBAATagAttrStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    return new (alloc.allocate<TBAATagAttrStorage>()) TBAATagAttrStorage(key);
  }
};

// Written out instead of using the tuple storage because the member list is an array reference:
// the lookup key may borrow the caller's array, while the stored object needs its own copy.
struct TBAATypeDescriptorAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<StringAttr, zelk::ArrayRef<TBAAMember>>;
  TBAATypeDescriptorAttrStorage(StringAttr id, zelk::ArrayRef<TBAAMember> members)
      : id(id), members(members) {}
  static size_t hashKey(const KeyTy &key) {
    zelk::hash_code h = zelk::hash_value(key.first);
    // Each member's node and offset are mixed in by turn, so the order of members matters to the
    // hash, as it does to the comparison below.
    for (const TBAAMember &m : key.second)
      h = zelk::hash_combine(h, m.typeDesc, m.offset);
    return h;
  }
  // Compares the members element by element, not by array address, so a lookup with a temporary
  // array finds the descriptor stored earlier.
  bool operator==(const KeyTy &key) const { return id == key.first && members == key.second; }
  static TBAATypeDescriptorAttrStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    // The copy is essential: the parser, for one, passes a local vector that is gone once it
    // returns. Storing key.second directly would leave the members dangling.
    return new (alloc.allocate<TBAATypeDescriptorAttrStorage>())
        TBAATypeDescriptorAttrStorage(key.first, alloc.copyInto(key.second));
  }
  StringAttr id;
  zelk::ArrayRef<TBAAMember> members;
};

} // namespace vyra::ZELK::detail

namespace {
// Reads a quoted string into an interned string attribute.
zelk::ParseResult parseStringAttr(AsmParser &parser, StringAttr &result) {
  std::string text;
  if (parser.parseString(&text))
    return zelk::failure();
  // Interning makes equal text yield the same handle, so the storages can compare and hash strings
  // as handles.
  result = StringAttr::get(parser.getContext(), text);
  return zelk::success();
}

// Reads `, "text"` when a comma comes next; leaves `result` null otherwise.
zelk::ParseResult parseOptionalDescription(AsmParser &parser, StringAttr &result) {
  // A missing comma is success, not an error, and leaves the result untouched. Once a comma has
  // been consumed, a string must follow. Callers therefore use this only where nothing else may
  // come after a comma.
  if (failed(parser.parseOptionalComma()))
    return zelk::success();
  return parseStringAttr(parser, result);
}
} // namespace

//===----------------------------------------------------------------------===//
// AliasScopeDomainAttr
//===----------------------------------------------------------------------===//

AliasScopeDomainAttr AliasScopeDomainAttr::get(VYRAContext *ctx, StringAttr id,
                                               StringAttr description) {
  return Base::get(ctx, id, description);
}
StringAttr AliasScopeDomainAttr::getId() const { return std::get<0>(getImpl()->key); }
StringAttr AliasScopeDomainAttr::getDescription() const { return std::get<1>(getImpl()->key); }

// `<` "id" [`,` "description"] `>`
Attribute AliasScopeDomainAttr::parse(AsmParser &parser, Type) {
  StringAttr id, description;
  // Each parser call converts to true on failure, so the chain stops at the first error and the
  // null attribute reports it to the caller. The order of the calls is the grammar.
  if (parser.parseLess() || parseStringAttr(parser, id) ||
      parseOptionalDescription(parser, description) || parser.parseGreater())
    return Attribute();
  return get(parser.getContext(), id, description);
}

void AliasScopeDomainAttr::print(AsmPrinter &printer) const {
  printer.getStream() << '<';
  // A null id is written as an empty quoted string, since the syntax requires an id in this
  // position.
  printer.printString(getId() ? getId().getValue() : zelk::StringRef());
  // The test is for null, not for empty text: a present but empty description is still printed
  // after its comma, and so stays distinct from an absent one.
  if (StringAttr description = getDescription()) {
    printer.getStream() << ", ";
    printer.printString(description.getValue());
  }
  printer.getStream() << '>';
}

//===----------------------------------------------------------------------===//
// AliasScopeAttr
//===----------------------------------------------------------------------===//

AliasScopeAttr AliasScopeAttr::get(VYRAContext *ctx, StringAttr id, AliasScopeDomainAttr domain,
                                   StringAttr description) {
  return Base::get(ctx, id, domain, description);
}
StringAttr AliasScopeAttr::getId() const { return std::get<0>(getImpl()->key); }
AliasScopeDomainAttr AliasScopeAttr::getDomain() const { return std::get<1>(getImpl()->key); }
StringAttr AliasScopeAttr::getDescription() const { return std::get<2>(getImpl()->key); }

// `<` "id" `,` DOMAIN [`,` "description"] `>`
Attribute AliasScopeAttr::parse(AsmParser &parser, Type) {
  StringAttr id, description;
  AliasScopeDomainAttr domain;
  // The first comma is mandatory because the domain is. Only the comma after the domain is
  // optional, and it introduces the description.
  if (parser.parseLess() || parseStringAttr(parser, id) || parser.parseComma() ||
      parser.parseAttribute(domain) || parseOptionalDescription(parser, description) ||
      parser.parseGreater())
    return Attribute();
  return get(parser.getContext(), id, domain, description);
}

void AliasScopeAttr::print(AsmPrinter &printer) const {
  printer.getStream() << '<';
  printer.printString(getId() ? getId().getValue() : zelk::StringRef());
  printer.getStream() << ", ";
  printer.printAttribute(getDomain());
  if (StringAttr description = getDescription()) {
    printer.getStream() << ", ";
    printer.printString(description.getValue());
  }
  printer.getStream() << '>';
}

//===----------------------------------------------------------------------===//
// TBAARootAttr
//===----------------------------------------------------------------------===//

TBAARootAttr TBAARootAttr::get(VYRAContext *ctx, StringAttr id) { return Base::get(ctx, id); }
StringAttr TBAARootAttr::getId() const { return std::get<0>(getImpl()->key); }

// `<` "id" `>`
Attribute TBAARootAttr::parse(AsmParser &parser, Type) {
  StringAttr id;
  if (parser.parseLess() || parseStringAttr(parser, id) || parser.parseGreater())
    return Attribute();
  return get(parser.getContext(), id);
}

void TBAARootAttr::print(AsmPrinter &printer) const {
  printer.getStream() << '<';
  printer.printString(getId() ? getId().getValue() : zelk::StringRef());
  printer.getStream() << '>';
}

//===----------------------------------------------------------------------===//
// TBAATypeDescriptorAttr
//===----------------------------------------------------------------------===//

TBAATypeDescriptorAttr TBAATypeDescriptorAttr::get(VYRAContext *ctx, StringAttr id,
                                                   zelk::ArrayRef<TBAAMember> members) {
  return Base::get(ctx, id, members);
}
StringAttr TBAATypeDescriptorAttr::getId() const { return getImpl()->id; }
// The returned view points into the attribute's own storage, not into the array once passed to
// get.
zelk::ArrayRef<TBAAMember> TBAATypeDescriptorAttr::getMembers() const { return getImpl()->members; }

// `<` "id" (`,` `(` NODE `,` OFFSET `)`)* `>`
Attribute TBAATypeDescriptorAttr::parse(AsmParser &parser, Type) {
  StringAttr id;
  if (parser.parseLess() || parseStringAttr(parser, id))
    return Attribute();
  zelk::SmallVector<TBAAMember, 4> members;
  // Each comma starts one more member, so `<"a">` gives an empty list and `<"a", (NODE, 0), (NODE,
  // 8)>` gives two members with offsets 0 and 8, kept in written order.
  while (succeeded(parser.parseOptionalComma())) {
    TBAAMember member;
    if (parser.parseLParen())
      return Attribute();
    // Taken before the node is read, so that the error below points at the node's start instead of
    // the text after it.
    SMLoc nodeLoc = parser.getCurrentLocation();
    if (parser.parseAttribute(member.typeDesc))
      return Attribute();
    // A member's node may be either of two kinds, a root or another descriptor, so the kind is
    // checked here after parsing.
    if (!vyra::isa<TBAARootAttr, TBAATypeDescriptorAttr>(member.typeDesc)) {
      parser.emitError(nodeLoc, "expected a TBAA root or type descriptor, but found ")
          << member.typeDesc;
      return Attribute();
    }
    if (parser.parseComma() || parser.parseInteger(member.offset) || parser.parseRParen())
      return Attribute();
    members.push_back(member);
  }
  if (parser.parseGreater())
    return Attribute();
  return get(parser.getContext(), id, members);
}

void TBAATypeDescriptorAttr::print(AsmPrinter &printer) const {
  zelk::raw_ostream &os = printer.getStream();
  os << '<';
  printer.printString(getId() ? getId().getValue() : zelk::StringRef());
  for (const TBAAMember &member : getMembers()) {
    os << ", (";
    printer.printAttribute(member.typeDesc);
    // The offset is written as a plain decimal, the form parseInteger reads back.
    os << ", " << member.offset << ')';
  }
  os << '>';
}

//===----------------------------------------------------------------------===//
// TBAATagAttr
//===----------------------------------------------------------------------===//

TBAATagAttr TBAATagAttr::get(VYRAContext *ctx, TBAATypeDescriptorAttr baseType,
                             TBAATypeDescriptorAttr accessType, uint64_t offset, bool constant) {
  return Base::get(ctx, baseType, accessType, offset, constant);
}
TBAATypeDescriptorAttr TBAATagAttr::getBaseType() const { return std::get<0>(getImpl()->key); }
TBAATypeDescriptorAttr TBAATagAttr::getAccessType() const { return std::get<1>(getImpl()->key); }
uint64_t TBAATagAttr::getOffset() const { return std::get<2>(getImpl()->key); }
bool TBAATagAttr::getConstant() const { return std::get<3>(getImpl()->key); }

// `<` BASE `,` ACCESS `,` OFFSET [`,` `constant`] `>`
Attribute TBAATagAttr::parse(AsmParser &parser, Type) {
  TBAATypeDescriptorAttr baseType, accessType;
  uint64_t offset = 0;
  if (parser.parseLess() || parser.parseAttribute(baseType) || parser.parseComma() ||
      parser.parseAttribute(accessType) || parser.parseComma() || parser.parseInteger(offset))
    return Attribute();
  // The flag is false unless spelled out: `<BASE, ACCESS, 8>` gives false and `<BASE, ACCESS, 8,
  // constant>` gives true. A comma followed by anything but that keyword is an error.
  bool constant = false;
  if (succeeded(parser.parseOptionalComma())) {
    if (parser.parseKeyword("constant"))
      return Attribute();
    constant = true;
  }
  if (parser.parseGreater())
    return Attribute();
  return get(parser.getContext(), baseType, accessType, offset, constant);
}

void TBAATagAttr::print(AsmPrinter &printer) const {
  zelk::raw_ostream &os = printer.getStream();
  os << '<';
  printer.printAttribute(getBaseType());
  os << ", ";
  printer.printAttribute(getAccessType());
  os << ", " << getOffset();
  // Written only when true, matching the parser's default, so a false flag leaves no trace in the
  // text.
  if (getConstant())
    os << ", constant";
  os << '>';
}
