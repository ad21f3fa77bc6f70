// The enumerations of the korax dialect: their cases, keywords and summaries, and the
// conversions between values, keyword text and integers.
//
// An enumeration is plain (each case is one value) or a bit set: a value combines flags, 0 is the
// case "none", the text form is "none" or keywords joined by "|", and a fixed mask
// (`EnumTraits<E>::validBits`, the union of the cases) says which bits may be set.
//
// Every enumeration `E` has the named conversions `stringifyE`, `symbolizeE(zelk::StringRef)`
// and `symbolizeE(<underlying integer>)`. Code that is generic over the enumerations uses
// `EnumTraits<E>`, `stringifyEnum`, `symbolizeEnum<E>` and `getEnumKeywordList<E>` instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zelk/ArrayRef.h"
#include "zelk/StringRef.h"

namespace vyra::KORAX {

/// How a case takes part in the text form of its enumeration.
enum class EnumCaseKind : uint8_t {
  /// A case of a plain enumeration.
  Value,
  /// The zero case "none" of a bit set.
  None,
  /// A bit-set case tested on its own bit.
  Bit,
  /// A bit-set case tested as a whole, printed before all bit cases.
  Group,
};

/// One row of an enumeration's case table.
struct EnumCase {
  zelk::StringRef keyword;
  uint32_t value;
  EnumCaseKind kind;
};

/// Facts about one enumeration, specialized for each one. Each specialization
/// has `Underlying` (the integer type), `isBitSet`, `summary` (the text that messages quote),
/// `cases()` (the case table in declaration order) and, for bit sets, `validBits`.
template <typename E> struct EnumTraits {};

// The enumerations, written by korax-opgen from the rows of lib/dialect/Vocabulary.ops.
#include "korax/KORAXEnums.h.inc"

//===----------------------------------------------------------------------===//
// Generic access
//===----------------------------------------------------------------------===//

/// One of the enumerations of this header.
template <typename E>
concept KORAXEnum = requires {
  typename EnumTraits<E>::Underlying;
};
template <typename E>
concept PlainEnum = KORAXEnum<E> && !EnumTraits<E>::isBitSet;
template <typename E>
concept BitSetEnum = KORAXEnum<E> && EnumTraits<E>::isBitSet;

namespace detail {
// The conversions shared by all enumerations, over a case table and the value widened to
// 32 bits.
zelk::StringRef stringifyPlain(zelk::ArrayRef<EnumCase> cases, uint32_t value);
std::optional<uint32_t> symbolizePlain(zelk::ArrayRef<EnumCase> cases, zelk::StringRef text);
std::optional<uint32_t> symbolizePlain(zelk::ArrayRef<EnumCase> cases, uint32_t value);
std::string stringifyBitSet(zelk::ArrayRef<EnumCase> cases, uint32_t value);
std::optional<uint32_t> symbolizeBitSet(zelk::ArrayRef<EnumCase> cases, zelk::StringRef text);
std::string joinKeywords(zelk::ArrayRef<EnumCase> cases);
} // namespace detail

/// The keyword of a plain value, or empty text for a value without a case.
template <PlainEnum E> zelk::StringRef stringifyEnum(E value) {
  return detail::stringifyPlain(EnumTraits<E>::cases(), static_cast<uint32_t>(value));
}

/// "none" for 0; otherwise the group cases that are wholly set (latest declared first, each
/// clearing its bits), then the remaining bit cases in declaration order, joined by "|".
/// Bits without a case are dropped.
template <BitSetEnum E> std::string stringifyEnum(E value) {
  return detail::stringifyBitSet(EnumTraits<E>::cases(), static_cast<uint32_t>(value));
}

/// A plain value from its exact keyword; a bit set from "none" or from keywords of bit and
/// group cases joined by "|", each piece trimmed of whitespace.
template <KORAXEnum E> std::optional<E> symbolizeEnum(zelk::StringRef text) {
  std::optional<uint32_t> value;
  if constexpr (EnumTraits<E>::isBitSet)
    value = detail::symbolizeBitSet(EnumTraits<E>::cases(), text);
  else
    value = detail::symbolizePlain(EnumTraits<E>::cases(), text);
  if (!value)
    return std::nullopt;
  return static_cast<E>(*value);
}

/// A plain value that is one of the cases; a bit set that sets only valid bits.
template <KORAXEnum E> std::optional<E> symbolizeEnum(typename EnumTraits<E>::Underlying value) {
  if constexpr (EnumTraits<E>::isBitSet) {
    if (value & ~EnumTraits<E>::validBits)
      return std::nullopt;
    return static_cast<E>(value);
  } else {
    std::optional<uint32_t> known = detail::symbolizePlain(EnumTraits<E>::cases(), value);
    if (!known)
      return std::nullopt;
    return static_cast<E>(*known);
  }
}

/// All keywords in declaration order separated by ", ", as parser messages list them.
template <KORAXEnum E> zelk::StringRef getEnumKeywordList() {
  static const std::string list = detail::joinKeywords(EnumTraits<E>::cases());
  return list;
}

//===----------------------------------------------------------------------===//
// Bit-set operators
//===----------------------------------------------------------------------===//

template <BitSetEnum E> constexpr E operator|(E lhs, E rhs) {
  using U = typename EnumTraits<E>::Underlying;
  return static_cast<E>(static_cast<U>(static_cast<U>(lhs) | static_cast<U>(rhs)));
}

template <BitSetEnum E> constexpr E operator&(E lhs, E rhs) {
  using U = typename EnumTraits<E>::Underlying;
  return static_cast<E>(static_cast<U>(static_cast<U>(lhs) & static_cast<U>(rhs)));
}

template <BitSetEnum E> constexpr E operator^(E lhs, E rhs) {
  using U = typename EnumTraits<E>::Underlying;
  return static_cast<E>(static_cast<U>(static_cast<U>(lhs) ^ static_cast<U>(rhs)));
}

/// The complement within the valid bits.
template <BitSetEnum E> constexpr E operator~(E value) {
  using U = typename EnumTraits<E>::Underlying;
  return static_cast<E>(static_cast<U>(~static_cast<U>(value) & EnumTraits<E>::validBits));
}

/// True when every bit of `bits` is set in `value`.
template <BitSetEnum E> constexpr bool bitEnumContainsAll(E value, E bits) {
  return (value & bits) == bits;
}

/// True when some bit of `bits` is set in `value`.
template <BitSetEnum E> constexpr bool bitEnumContainsAny(E value, E bits) {
  using U = typename EnumTraits<E>::Underlying;
  return static_cast<U>(value & bits) != 0;
}

} // namespace vyra::KORAX
