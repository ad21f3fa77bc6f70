// The enumeration attributes: their field parsers, text forms and integer forms.

#include "korax/KORAXAttributes.h"

#include "AttrSupport.h"

namespace vyra::KORAX {

//===----------------------------------------------------------------------===//
// Field parsers
//===----------------------------------------------------------------------===//

namespace {

// A plain enumeration: one bare keyword or quoted string that must equal a keyword.
template <PlainEnum E> zelk::FailureOr<E> parsePlainField(AsmParser &parser) {
  SMLoc loc = parser.getCurrentLocation();
  std::string text;
  if (parser.parseOptionalKeywordOrString(&text)) {
    parser.emitError(loc, "expected keyword for ") << EnumTraits<E>::summary;
    return zelk::failure();
  }
  std::optional<E> value = symbolizeEnum<E>(text);
  if (!value) {
    parser.emitError(loc, "expected one of [")
        << getEnumKeywordList<E>() << "] for " << EnumTraits<E>::summary
        << ", got: " << quotedInput(text);
    return zelk::failure();
  }
  return *value;
}

// A bit set: bare keywords joined by "|"; "none" adds nothing, a group adds all its bits.
template <BitSetEnum E> zelk::FailureOr<E> parseBitSetField(AsmParser &parser) {
  using U = typename EnumTraits<E>::Underlying;
  U bits = 0;
  do {
    SMLoc loc = parser.getCurrentLocation();
    zelk::StringRef keyword;
    if (parser.parseOptionalKeyword(&keyword)) {
      parser.emitError(loc, "expected keyword for ") << EnumTraits<E>::summary;
      return zelk::failure();
    }
    std::optional<E> value = symbolizeEnum<E>(keyword);
    if (!value) {
      parser.emitError(loc, "expected one of [")
          << getEnumKeywordList<E>() << "] for " << EnumTraits<E>::summary
          << ", got: " << quotedInput(keyword);
      return zelk::failure();
    }
    bits = static_cast<U>(bits | static_cast<U>(*value));
  } while (succeeded(parser.parseOptionalVerticalBar()));
  return static_cast<E>(bits);
}

} // namespace

namespace detail {

template <KORAXEnum E> zelk::FailureOr<E> parseEnumField(AsmParser &parser) {
  if constexpr (EnumTraits<E>::isBitSet)
    return parseBitSetField<E>(parser);
  else
    return parsePlainField<E>(parser);
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Attribute members
//===----------------------------------------------------------------------===//

template <typename ConcreteT, KORAXEnum E>
IntegerAttr EnumAttrBase<ConcreteT, E>::getIntegerAttr() const {
  VYRAContext *context = this->getContext();
  // Zero-extended, so that the integer holds exactly the bit pattern of the value.
  zelk::APInt bits(kIntegerWidth, static_cast<uint64_t>(this->getImpl()->value));
  return IntegerAttr::get(IntegerType::get(context, kIntegerWidth), bits);
}

template <typename ConcreteT, KORAXEnum E>
Attribute EnumAttrBase<ConcreteT, E>::parse(AsmParser &parser, Type) {
  constexpr bool angled = ConcreteT::angled;
  if constexpr (angled)
    if (parser.parseLess())
      return {};
  zelk::FailureOr<E> value = FieldParser<E, E>::parse(parser);
  if (failed(value)) {
    emitValueParameterFailure(parser, zelk::getTypeName<ConcreteT>(), zelk::getTypeName<E>());
    return {};
  }
  if constexpr (angled)
    if (parser.parseGreater())
      return {};
  return get(parser.getContext(), *value);
}

template <typename ConcreteT, KORAXEnum E>
void EnumAttrBase<ConcreteT, E>::print(AsmPrinter &printer) const {
  zelk::raw_ostream &os = printer.getStream();
  E value = getValue();
  if constexpr (ConcreteT::angled)
    os << "<" << stringifyEnum(value) << ">";
  else
    os << stringifyEnum(value);
}

// The instantiations for every enumeration attribute.
#include "KORAXAttributes.cpp.inc"

} // namespace vyra::KORAX
