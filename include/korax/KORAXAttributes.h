// The attributes of the korax dialect.
//
// This header declares the enumeration attributes: each wraps one enumeration of
// KORAXEnums.h so that operations can carry it, and answers the ZELK integer-attribute
// interface with the value as a signless integer attribute. It also includes the two
// module-flag attributes and the target attribute, so that clients need only this header.
//
// An enumeration attribute stores any bit pattern of its underlying width, also one outside
// the enumeration's cases; such a value prints as text that does not parse back, and the
// operations' attribute constraints refuse it at verification.
#pragma once

#include <type_traits>

#include "korax/KORAXEnums.h"
#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/ZELK/IntrinsicIntegerAttrInterface.h"
#include "zelk/Hashing.h"

namespace vyra::KORAX {

namespace detail {

/// Storage of an enumeration attribute: exactly the value in its underlying width, uniqued by
/// that value.
template <typename E> struct EnumAttrStorage : public vyra::AttributeStorage {
  using Underlying = typename EnumTraits<E>::Underlying;
  using KeyTy = Underlying;

  explicit EnumAttrStorage(Underlying value) : value(value) {}

  bool operator==(const KeyTy &key) const { return key == value; }
  static size_t hashKey(const KeyTy &key) {
    return zelk::xxh3_64bits(
        zelk::ArrayRef<uint8_t>(reinterpret_cast<const uint8_t *>(&key), sizeof(key)));
  }
  static EnumAttrStorage *construct(vyra::StorageAllocator &allocator, const KeyTy &key) {
    return new (allocator.allocate<EnumAttrStorage>()) EnumAttrStorage(key);
  }

  Underlying value;
};

/// A list of attribute classes, as the dialect registers them.
template <typename... AttrT> struct AttrList {};

/// Reads the text form of an enumeration value at the parser's position: for a plain
/// enumeration one keyword or quoted string, for a bit set bare keywords joined by "|". Reports
/// "expected keyword for ..." or "expected one of [...] for ..., got: ..." on failure.
template <KORAXEnum E> zelk::FailureOr<E> parseEnumField(vyra::AsmParser &parser);

/// Whether an enumeration value has a text form that parses back: a case of a plain
/// enumeration, or a bit-set value within the valid bits.
template <KORAXEnum E> bool hasKeyword(E value) {
  return symbolizeEnum<E>(static_cast<typename EnumTraits<E>::Underlying>(value)).has_value();
}

} // namespace detail

/// Shared shape of the enumeration attribute classes. `ConcreteT` gives its registered name
/// (`name`, "korax." and the mnemonic), its `mnemonic` and whether its text form stands in
/// angle brackets (`angled`).
template <typename ConcreteT, KORAXEnum E>
class EnumAttrBase
    : public vyra::Attribute::AttrBase<ConcreteT, vyra::Attribute, detail::EnumAttrStorage<E>,
                                       vyra::ZELK::IntrinsicIntegerAttrInterface::Trait> {
  using BaseT = vyra::Attribute::AttrBase<ConcreteT, vyra::Attribute, detail::EnumAttrStorage<E>,
                                          vyra::ZELK::IntrinsicIntegerAttrInterface::Trait>;

public:
  using BaseT::BaseT;
  using ValueType = E;
  using Underlying = typename EnumTraits<E>::Underlying;
  /// Width of the integer form: that of the underlying integer.
  static constexpr unsigned kIntegerWidth = sizeof(Underlying) * 8;

  /// The uniqued attribute of `value` in `context`; any bit pattern is stored.
  static ConcreteT get(vyra::VYRAContext *context, E value) {
    return BaseT::get(context, static_cast<Underlying>(value));
  }
  E getValue() const { return static_cast<E>(this->getImpl()->value); }

  /// The value as a signless integer attribute of the underlying width, bit for bit.
  vyra::IntegerAttr getIntegerAttr() const;

  /// Reads the value's text form (in angle brackets for an `angled` class); null after
  /// reporting an error. The type is ignored.
  static vyra::Attribute parse(vyra::AsmParser &parser, vyra::Type type);
  /// Writes the value's text form and nothing else.
  void print(vyra::AsmPrinter &printer) const;
};

// The enumeration attribute classes and their list `detail::EnumAttrs`, written by korax-opgen
// from the rows of lib/dialect/Vocabulary.ops.
#include "korax/KORAXAttributes.h.inc"

} // namespace vyra::KORAX

namespace vyra {

/// The field parser of every korax enumeration (the enumeration as both template arguments).
/// It works on any parser derived from `vyra::AsmParser`, the operation parser included.
template <KORAX::KORAXEnum E> struct FieldParser<E, E> {
  template <typename ParserT> static zelk::FailureOr<E> parse(ParserT &parser) {
    static_assert(std::is_base_of_v<AsmParser, ParserT>, "a framework parser is needed");
    return KORAX::detail::parseEnumField<E>(parser);
  }
};

} // namespace vyra

#include "korax/KORAXModuleFlagAttrs.h"
#include "korax/KORAXTargetAttr.h"
