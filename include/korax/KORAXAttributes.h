// The attributes of the korax dialect.
//
// This header declares the twelve enumeration attributes: each wraps one enumeration of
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

using BufferOOBModeAttrStorage = EnumAttrStorage<BufferOOBMode>;
using MFMAPermBAttrStorage = EnumAttrStorage<MFMAPermB>;
using MFMANegModifierAttrStorage = EnumAttrStorage<MFMANegModifier>;
using MatrixFormatAttrStorage = EnumAttrStorage<MatrixFormat>;
using WMMAMatrixScaleAttrStorage = EnumAttrStorage<WMMAMatrixScale>;
using WMMAMatrixScaleFormatAttrStorage = EnumAttrStorage<WMMAMatrixScaleFormat>;
using WMMACModifierAttrStorage = EnumAttrStorage<WMMACModifier>;
using SchedGroupMaskAttrStorage = EnumAttrStorage<SchedGroupMask>;
using PreGfx12CachePolicyAttrStorage = EnumAttrStorage<PreGfx12CachePolicy>;
using Gfx942CachePolicyAttrStorage = EnumAttrStorage<Gfx942CachePolicy>;
using Gfx12CachePolicyAttrStorage = EnumAttrStorage<Gfx12CachePolicy>;
using Gfx12AtomicCachePolicyAttrStorage = EnumAttrStorage<Gfx12AtomicCachePolicy>;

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

/// Shared shape of the twelve enumeration attribute classes. `ConcreteT` gives its registered
/// name (`name`, "korax." and the mnemonic) and its `mnemonic`.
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

  /// Reads the value's text form (for `BufferOOBModeAttr` in angle brackets); null after
  /// reporting an error. The type is ignored.
  static vyra::Attribute parse(vyra::AsmParser &parser, vyra::Type type);
  /// Writes the value's text form and nothing else.
  void print(vyra::AsmPrinter &printer) const;
};

/// Buffer out-of-bounds mode; text form "<" keyword ">".
class BufferOOBModeAttr : public EnumAttrBase<BufferOOBModeAttr, BufferOOBMode> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "buffer_oob_mode";
  static constexpr zelk::StringRef name = "korax.buffer_oob_mode";
};

/// Permutation of the lanes storing B in an MFMA.
class MFMAPermBAttr : public EnumAttrBase<MFMAPermBAttr, MFMAPermB> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "mfma_perm_b";
  static constexpr zelk::StringRef name = "korax.mfma_perm_b";
};

/// Negation modifier bits of gfx94x double-precision MFMA.
class MFMANegModifierAttr : public EnumAttrBase<MFMANegModifierAttr, MFMANegModifier> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "mfma_neg_modifier";
  static constexpr zelk::StringRef name = "korax.mfma_neg_modifier";
};

/// Matrix operand format of scaled MFMA and WMMA.
class MatrixFormatAttr : public EnumAttrBase<MatrixFormatAttr, MatrixFormat> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "matrix_format";
  static constexpr zelk::StringRef name = "korax.matrix_format";
};

/// Matrix scale row selector.
class WMMAMatrixScaleAttr : public EnumAttrBase<WMMAMatrixScaleAttr, WMMAMatrixScale> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "wmma_matrix_scale";
  static constexpr zelk::StringRef name = "korax.wmma_matrix_scale";
};

/// Matrix scale exponent format.
class WMMAMatrixScaleFormatAttr
    : public EnumAttrBase<WMMAMatrixScaleFormatAttr, WMMAMatrixScaleFormat> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "wmma_matrix_scale_format";
  static constexpr zelk::StringRef name = "korax.wmma_matrix_scale_format";
};

/// WMMA C-operand modifier bits; its integer form is 16 bits wide.
class WMMACModifierAttr : public EnumAttrBase<WMMACModifierAttr, WMMACModifier> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "wmma_c_modifier";
  static constexpr zelk::StringRef name = "korax.wmma_c_modifier";
};

/// Instruction type mask of scheduling barriers.
class SchedGroupMaskAttr : public EnumAttrBase<SchedGroupMaskAttr, SchedGroupMask> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "sched_group_mask";
  static constexpr zelk::StringRef name = "korax.sched_group_mask";
};

/// Pre-gfx12 buffer cache policy bits.
class PreGfx12CachePolicyAttr : public EnumAttrBase<PreGfx12CachePolicyAttr, PreGfx12CachePolicy> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "pre_gfx12_cache_policy";
  static constexpr zelk::StringRef name = "korax.pre_gfx12_cache_policy";
};

/// gfx942 buffer cache policy bits.
class Gfx942CachePolicyAttr : public EnumAttrBase<Gfx942CachePolicyAttr, Gfx942CachePolicy> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "gfx942_cache_policy";
  static constexpr zelk::StringRef name = "korax.gfx942_cache_policy";
};

/// gfx12 cache policy bits.
class Gfx12CachePolicyAttr : public EnumAttrBase<Gfx12CachePolicyAttr, Gfx12CachePolicy> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "gfx12_cache_policy";
  static constexpr zelk::StringRef name = "korax.gfx12_cache_policy";
};

/// gfx12 atomic cache policy bits.
class Gfx12AtomicCachePolicyAttr
    : public EnumAttrBase<Gfx12AtomicCachePolicyAttr, Gfx12AtomicCachePolicy> {
public:
  using EnumAttrBase::EnumAttrBase;
  static constexpr zelk::StringRef mnemonic = "gfx12_atomic_cache_policy";
  static constexpr zelk::StringRef name = "korax.gfx12_atomic_cache_policy";
};

// The members of EnumAttrBase are defined once, in KORAXAttributes.cpp, for these classes.
extern template class EnumAttrBase<BufferOOBModeAttr, BufferOOBMode>;
extern template class EnumAttrBase<MFMAPermBAttr, MFMAPermB>;
extern template class EnumAttrBase<MFMANegModifierAttr, MFMANegModifier>;
extern template class EnumAttrBase<MatrixFormatAttr, MatrixFormat>;
extern template class EnumAttrBase<WMMAMatrixScaleAttr, WMMAMatrixScale>;
extern template class EnumAttrBase<WMMAMatrixScaleFormatAttr, WMMAMatrixScaleFormat>;
extern template class EnumAttrBase<WMMACModifierAttr, WMMACModifier>;
extern template class EnumAttrBase<SchedGroupMaskAttr, SchedGroupMask>;
extern template class EnumAttrBase<PreGfx12CachePolicyAttr, PreGfx12CachePolicy>;
extern template class EnumAttrBase<Gfx942CachePolicyAttr, Gfx942CachePolicy>;
extern template class EnumAttrBase<Gfx12CachePolicyAttr, Gfx12CachePolicy>;
extern template class EnumAttrBase<Gfx12AtomicCachePolicyAttr, Gfx12AtomicCachePolicy>;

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
