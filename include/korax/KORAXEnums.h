// The twelve enumerations of the korax dialect: their cases, keywords and summaries, and the
// conversions between values, keyword text and integers.
//
// Five enumerations are plain (each case is one value). Seven are bit sets: a value combines
// flags, 0 is the case "none", the text form is "none" or keywords joined by "|", and a fixed
// mask (`EnumTraits<E>::validBits`) says which bits may be set.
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

/// Facts about one enumeration, specialized for each of the twelve below. Each specialization
/// has `Underlying` (the integer type), `isBitSet`, `summary` (the text that messages quote),
/// `cases()` (the case table in declaration order) and, for bit sets, `validBits`.
template <typename E> struct EnumTraits {};

//===----------------------------------------------------------------------===//
// Plain enumerations
//===----------------------------------------------------------------------===//

enum class BufferOOBMode : uint32_t {
  any = 0,
  relaxed = 1,
  strict = 2,
};

template <> struct EnumTraits<BufferOOBMode> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = false;
  static constexpr zelk::StringRef summary = "KORAX buffer out-of-bounds mode";
  static zelk::ArrayRef<EnumCase> cases();
};

zelk::StringRef stringifyBufferOOBMode(BufferOOBMode value);
std::optional<BufferOOBMode> symbolizeBufferOOBMode(zelk::StringRef text);
std::optional<BufferOOBMode> symbolizeBufferOOBMode(uint32_t value);

enum class MFMAPermB : uint32_t {
  none = 0,
  bcast_first_32 = 1,
  bcast_second_32 = 2,
  rotate_16_right = 3,
  bcast_first_16 = 4,
  bcast_second_16 = 5,
  bcast_third_16 = 6,
  bcast_fourth_16 = 7,
};

template <> struct EnumTraits<MFMAPermB> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = false;
  static constexpr zelk::StringRef summary = "permutations of the lanes storing B in an MFMA";
  static zelk::ArrayRef<EnumCase> cases();
};

zelk::StringRef stringifyMFMAPermB(MFMAPermB value);
std::optional<MFMAPermB> symbolizeMFMAPermB(zelk::StringRef text);
std::optional<MFMAPermB> symbolizeMFMAPermB(uint32_t value);

enum class MatrixFormat : uint32_t {
  fp8_e4m3 = 0,
  fp8_e5m2 = 1,
  fp6_e2m3 = 2,
  fp6_e3m2 = 3,
  fp4_e2m1 = 4,
};

template <> struct EnumTraits<MatrixFormat> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = false;
  static constexpr zelk::StringRef summary =
      "matrix operand formats selected by scaled MFMA/WMMA format fields";
  static zelk::ArrayRef<EnumCase> cases();
};

zelk::StringRef stringifyMatrixFormat(MatrixFormat value);
std::optional<MatrixFormat> symbolizeMatrixFormat(zelk::StringRef text);
std::optional<MatrixFormat> symbolizeMatrixFormat(uint32_t value);

enum class WMMAMatrixScale : uint32_t {
  row0 = 0,
  row1 = 1,
};

template <> struct EnumTraits<WMMAMatrixScale> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = false;
  static constexpr zelk::StringRef summary = "matrix scale row selector";
  static zelk::ArrayRef<EnumCase> cases();
};

zelk::StringRef stringifyWMMAMatrixScale(WMMAMatrixScale value);
std::optional<WMMAMatrixScale> symbolizeWMMAMatrixScale(zelk::StringRef text);
std::optional<WMMAMatrixScale> symbolizeWMMAMatrixScale(uint32_t value);

enum class WMMAMatrixScaleFormat : uint32_t {
  e8 = 0,
  e5m3 = 1,
  e4m3 = 2,
};

template <> struct EnumTraits<WMMAMatrixScaleFormat> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = false;
  static constexpr zelk::StringRef summary = "matrix scale exponent formats";
  static zelk::ArrayRef<EnumCase> cases();
};

zelk::StringRef stringifyWMMAMatrixScaleFormat(WMMAMatrixScaleFormat value);
std::optional<WMMAMatrixScaleFormat> symbolizeWMMAMatrixScaleFormat(zelk::StringRef text);
std::optional<WMMAMatrixScaleFormat> symbolizeWMMAMatrixScaleFormat(uint32_t value);

//===----------------------------------------------------------------------===//
// Bit sets
//===----------------------------------------------------------------------===//

enum class MFMANegModifier : uint32_t {
  none = 0,
  neg_a = 0x1,
  neg_b = 0x2,
  neg_c = 0x4,
};

template <> struct EnumTraits<MFMANegModifier> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = true;
  static constexpr uint32_t validBits = 0x7;
  static constexpr zelk::StringRef summary =
      "negation modifier bitfield for gfx94x double-precision MFMA";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifyMFMANegModifier(MFMANegModifier value);
std::optional<MFMANegModifier> symbolizeMFMANegModifier(zelk::StringRef text);
std::optional<MFMANegModifier> symbolizeMFMANegModifier(uint32_t value);

/// The only enumeration whose underlying integer is 16 bits wide.
enum class WMMACModifier : uint16_t {
  none = 0,
  neg = 0x1,
  abs = 0x2,
  neg_abs = 0x3,
};

template <> struct EnumTraits<WMMACModifier> {
  using Underlying = uint16_t;
  static constexpr bool isBitSet = true;
  static constexpr uint16_t validBits = 0x3;
  static constexpr zelk::StringRef summary = "WMMA C operand modifiers";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifyWMMACModifier(WMMACModifier value);
std::optional<WMMACModifier> symbolizeWMMACModifier(zelk::StringRef text);
std::optional<WMMACModifier> symbolizeWMMACModifier(uint16_t value);

enum class SchedGroupMask : uint32_t {
  none = 0,
  non_mem_non_sideeffect = 0x1,
  valu = 0x2,
  salu = 0x4,
  mfma_wmma = 0x8,
  all_vmem = 0x10,
  vmem_read = 0x20,
  vmem_write = 0x40,
  all_ds = 0x80,
  ds_read = 0x100,
  ds_write = 0x200,
  transcendental = 0x400,
  ldsdma = 0x800,
  all = 0xFFF,
};

template <> struct EnumTraits<SchedGroupMask> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = true;
  static constexpr uint32_t validBits = 0xFFF;
  static constexpr zelk::StringRef summary = "instruction type mask for scheduling barriers";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifySchedGroupMask(SchedGroupMask value);
std::optional<SchedGroupMask> symbolizeSchedGroupMask(zelk::StringRef text);
std::optional<SchedGroupMask> symbolizeSchedGroupMask(uint32_t value);

enum class PreGfx12CachePolicy : uint32_t {
  none = 0,
  glc = 0x1,
  slc = 0x2,
  dlc = 0x4,
  swz = 0x8,
  scc = 0x10,
  all = 0x17,
  volatile_ = 0x80000000,
};

template <> struct EnumTraits<PreGfx12CachePolicy> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = true;
  static constexpr uint32_t validBits = 0x8000001F;
  static constexpr zelk::StringRef summary = "pre-gfx12 buffer cache policy bits";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifyPreGfx12CachePolicy(PreGfx12CachePolicy value);
std::optional<PreGfx12CachePolicy> symbolizePreGfx12CachePolicy(zelk::StringRef text);
std::optional<PreGfx12CachePolicy> symbolizePreGfx12CachePolicy(uint32_t value);

/// The bit 0x4 has no case.
enum class Gfx942CachePolicy : uint32_t {
  none = 0,
  sc0 = 0x1,
  nt = 0x2,
  swz = 0x8,
  sc1 = 0x10,
  volatile_ = 0x80000000,
};

template <> struct EnumTraits<Gfx942CachePolicy> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = true;
  static constexpr uint32_t validBits = 0x8000001B;
  static constexpr zelk::StringRef summary = "gfx942 buffer cache policy bits";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifyGfx942CachePolicy(Gfx942CachePolicy value);
std::optional<Gfx942CachePolicy> symbolizeGfx942CachePolicy(zelk::StringRef text);
std::optional<Gfx942CachePolicy> symbolizeGfx942CachePolicy(uint32_t value);

/// Bits 0 to 2 hold a temporal hint numbered 1 to 7 (nt, ht, lu, nt_rt, rt_nt, nt_ht, nt_wb);
/// bits 3 and 4 hold a scope (scope_se, scope_dev, scope_sys).
enum class Gfx12CachePolicy : uint32_t {
  none = 0,
  nt = 0x1,
  ht = 0x2,
  lu = 0x3,
  nt_rt = 0x4,
  rt_nt = 0x5,
  nt_ht = 0x6,
  nt_wb = 0x7,
  scope_se = 0x8,
  scope_dev = 0x10,
  scope_sys = 0x18,
  nv = 0x20,
  swz = 0x40,
  scal = 0x800,
  volatile_ = 0x80000000,
};

template <> struct EnumTraits<Gfx12CachePolicy> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = true;
  static constexpr uint32_t validBits = 0x8000087F;
  static constexpr zelk::StringRef summary = "gfx12 cache policy bits";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifyGfx12CachePolicy(Gfx12CachePolicy value);
std::optional<Gfx12CachePolicy> symbolizeGfx12CachePolicy(zelk::StringRef text);
std::optional<Gfx12CachePolicy> symbolizeGfx12CachePolicy(uint32_t value);

enum class Gfx12AtomicCachePolicy : uint32_t {
  none = 0,
  return_ = 0x1,
  nt = 0x2,
  cascade = 0x4,
  scope_se = 0x8,
  scope_dev = 0x10,
  scope_sys = 0x18,
  nv = 0x20,
  volatile_ = 0x80000000,
};

template <> struct EnumTraits<Gfx12AtomicCachePolicy> {
  using Underlying = uint32_t;
  static constexpr bool isBitSet = true;
  static constexpr uint32_t validBits = 0x8000003F;
  static constexpr zelk::StringRef summary = "gfx12 atomic cache policy bits";
  static zelk::ArrayRef<EnumCase> cases();
};

std::string stringifyGfx12AtomicCachePolicy(Gfx12AtomicCachePolicy value);
std::optional<Gfx12AtomicCachePolicy> symbolizeGfx12AtomicCachePolicy(zelk::StringRef text);
std::optional<Gfx12AtomicCachePolicy> symbolizeGfx12AtomicCachePolicy(uint32_t value);

//===----------------------------------------------------------------------===//
// Generic access
//===----------------------------------------------------------------------===//

/// One of the twelve enumerations of this header.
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
