// The target attribute: the GPU that code is compiled for.
//
// Seven parameters, in this order (also the order of the storage, of the arguments below and
// of the printed text): `O` (optimization level, default 2), `triple` (default
// "korax-unknown-unknown"), `chip` (default "gfx900"), `features` (default empty), `abi` (default
// "600"), `flags` (a dictionary, absent by default) and `link` (an array of strings, absent by
// default).
//
// Building and parsing never check the values; `verify` offers the checks separately. The
// dialect promises the GPU target-attribute interface for this class; another library
// attaches its implementation.
#pragma once

#include <tuple>

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"
#include "zelk/Hashing.h"

namespace vyra::KORAX {

namespace detail {

/// The seven parameters; the strings are copies owned by the context.
struct KORAXTargetAttrStorage : public vyra::AttributeStorage {
  using KeyTy = std::tuple<int, zelk::StringRef, zelk::StringRef, zelk::StringRef, zelk::StringRef,
                           vyra::DictionaryAttr, vyra::ArrayAttr>;

  KORAXTargetAttrStorage(int O, zelk::StringRef triple, zelk::StringRef chip,
                         zelk::StringRef features, zelk::StringRef abi, vyra::DictionaryAttr flags,
                         vyra::ArrayAttr link)
      : O(O), triple(triple), chip(chip), features(features), abi(abi), flags(flags), link(link) {}

  KeyTy getAsKey() const { return KeyTy(O, triple, chip, features, abi, flags, link); }
  bool operator==(const KeyTy &key) const { return key == getAsKey(); }
  static size_t hashKey(const KeyTy &key);
  static KORAXTargetAttrStorage *construct(vyra::StorageAllocator &allocator, const KeyTy &key);

  int O;
  zelk::StringRef triple;
  zelk::StringRef chip;
  zelk::StringRef features;
  zelk::StringRef abi;
  vyra::DictionaryAttr flags;
  vyra::ArrayAttr link;
};

} // namespace detail

class KORAXTargetAttr : public vyra::Attribute::AttrBase<KORAXTargetAttr, vyra::Attribute,
                                                         detail::KORAXTargetAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef mnemonic = "target";
  static constexpr zelk::StringRef name = "korax.target";

  static constexpr int kDefaultO = 2;
  static constexpr zelk::StringRef kDefaultTriple = "korax-unknown-unknown";
  static constexpr zelk::StringRef kDefaultChip = "gfx900";
  static constexpr zelk::StringRef kDefaultFeatures = "";
  static constexpr zelk::StringRef kDefaultAbi = "600";

  /// The uniqued attribute of these values, unchecked. The strings are copied.
  static KORAXTargetAttr get(vyra::VYRAContext *context, int O = kDefaultO,
                             zelk::StringRef triple = kDefaultTriple,
                             zelk::StringRef chip = kDefaultChip,
                             zelk::StringRef features = kDefaultFeatures,
                             zelk::StringRef abi = kDefaultAbi, vyra::DictionaryAttr flags = {},
                             vyra::ArrayAttr link = {});
  /// The same as `get`: neither checks nor calls `emitError`, never null.
  static KORAXTargetAttr getChecked(zelk::function_ref<vyra::InFlightDiagnostic()> emitError,
                                    vyra::VYRAContext *context, int O = kDefaultO,
                                    zelk::StringRef triple = kDefaultTriple,
                                    zelk::StringRef chip = kDefaultChip,
                                    zelk::StringRef features = kDefaultFeatures,
                                    zelk::StringRef abi = kDefaultAbi,
                                    vyra::DictionaryAttr flags = {}, vyra::ArrayAttr link = {});

  /// The validity checks, in order: `O` in 0..3, non-empty triple, non-empty chip, `abi` one
  /// of "400", "500", "600", every `link` element a string. The first failure is reported
  /// through `emitError`; `features` and `flags` are not examined.
  static zelk::LogicalResult verify(zelk::function_ref<vyra::InFlightDiagnostic()> emitError, int O,
                                    zelk::StringRef triple, zelk::StringRef chip,
                                    zelk::StringRef features, zelk::StringRef abi,
                                    vyra::DictionaryAttr flags, vyra::ArrayAttr link);
  static zelk::LogicalResult
  verifyInvariants(zelk::function_ref<vyra::InFlightDiagnostic()> emitError, int O,
                   zelk::StringRef triple, zelk::StringRef chip, zelk::StringRef features,
                   zelk::StringRef abi, vyra::DictionaryAttr flags, vyra::ArrayAttr link);

  /// Text form after the mnemonic: nothing when every parameter is its default, else the
  /// non-default parameters in angle brackets. Parsing accepts them in any order.
  static vyra::Attribute parse(vyra::AsmParser &parser, vyra::Type type);
  void print(vyra::AsmPrinter &printer) const;

  int getO() const { return getImpl()->O; }
  zelk::StringRef getTriple() const { return getImpl()->triple; }
  zelk::StringRef getChip() const { return getImpl()->chip; }
  zelk::StringRef getFeatures() const { return getImpl()->features; }
  zelk::StringRef getAbi() const { return getImpl()->abi; }
  vyra::DictionaryAttr getFlags() const { return getImpl()->flags; }
  vyra::ArrayAttr getLink() const { return getImpl()->link; }

  /// Flag queries: a flag is present when `flags` has an entry of that name, whatever its value.
  bool hasFlag(zelk::StringRef flag) const;
  /// False only when "no_wave64" is present and "wave64" is not.
  bool hasWave64() const;
  bool hasFastMath() const;
  bool hasDaz() const;
  bool hasFiniteOnly() const;
  bool hasUnsafeMath() const;
  /// False only when "unsafe_sqrt" is present.
  bool hasCorrectSqrt() const;

  /// Sub-element hooks: `flags` then `link`, each only when present.
  static void walkImmediateSubElements(const vyra::AttributeStorage *storage,
                                       zelk::function_ref<void(vyra::Attribute)> walkAttr,
                                       zelk::function_ref<void(vyra::Type)> walkType);
  static vyra::Attribute replaceImmediateSubElements(vyra::Attribute attr,
                                                     zelk::ArrayRef<vyra::Attribute> attrs,
                                                     zelk::ArrayRef<vyra::Type> types);
};

} // namespace vyra::KORAX
