// The two buffer out-of-bounds module-flag attributes.
//
// Each holds one `BufferOOBMode` and answers the ZELK module-flag interface with its flag's
// key, the merge behaviour 7 and the `BufferOOBModeAttr` of the same mode, so that a client
// lowering a module can turn it into a module flag without knowing this dialect. Text form
// after the mnemonic: "<", the mode's keyword, ">".
#pragma once

#include "korax/KORAXEnums.h"
#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/ZELK/ModuleFlagAttrInterface.h"
#include "zelk/Hashing.h"

namespace vyra::KORAX {

namespace detail {

/// Storage of a module-flag attribute: the 32-bit mode, uniqued by it.
struct OOBModeModuleFlagAttrStorage : public vyra::AttributeStorage {
  using KeyTy = uint32_t;

  explicit OOBModeModuleFlagAttrStorage(uint32_t value) : value(value) {}

  bool operator==(const KeyTy &key) const { return key == value; }
  static size_t hashKey(const KeyTy &key) { return zelk::hash_combine(key); }
  static OOBModeModuleFlagAttrStorage *construct(vyra::StorageAllocator &allocator,
                                                 const KeyTy &key) {
    return new (allocator.allocate<OOBModeModuleFlagAttrStorage>())
        OOBModeModuleFlagAttrStorage(key);
  }

  uint32_t value;
};

// Both classes have the same storage layout; each registers it under its own identifier.
using BufferOOBModeModuleFlagAttrStorage = OOBModeModuleFlagAttrStorage;
using TBufferOOBModeModuleFlagAttrStorage = OOBModeModuleFlagAttrStorage;

} // namespace detail

/// Shared shape of the two module-flag attributes. `ConcreteT` gives `name`, `mnemonic` and
/// `moduleFlagKey`.
template <typename ConcreteT>
class OOBModeModuleFlagAttrBase
    : public vyra::Attribute::AttrBase<ConcreteT, vyra::Attribute,
                                       detail::OOBModeModuleFlagAttrStorage,
                                       vyra::ZELK::ModuleFlagAttrInterface::Trait> {
  using BaseT =
      vyra::Attribute::AttrBase<ConcreteT, vyra::Attribute, detail::OOBModeModuleFlagAttrStorage,
                                vyra::ZELK::ModuleFlagAttrInterface::Trait>;

public:
  using BaseT::BaseT;

  /// The uniqued attribute of `mode`; any 32-bit value is stored unchanged.
  static ConcreteT get(vyra::VYRAContext *context, BufferOOBMode mode) {
    return BaseT::get(context, static_cast<uint32_t>(mode));
  }
  BufferOOBMode getValue() const { return static_cast<BufferOOBMode>(this->getImpl()->value); }

  /// Reads "<", the mode, ">"; null after reporting an error. The type is ignored.
  static vyra::Attribute parse(vyra::AsmParser &parser, vyra::Type type);
  /// Writes "<", the mode's keyword, ">".
  void print(vyra::AsmPrinter &printer) const;

  /// The ZELK module-flag interface.
  vyra::ZELK::ModuleFlagBehavior getModuleFlagBehavior() const {
    return vyra::ZELK::ModuleFlagBehavior::Max;
  }
  vyra::StringAttr getModuleFlagKey() const {
    return vyra::StringAttr::get(this->getContext(), ConcreteT::moduleFlagKey);
  }
  vyra::Attribute getModuleFlagValue() const;
};

/// The module flag "korax.buffer.oob.mode".
class BufferOOBModeModuleFlagAttr : public OOBModeModuleFlagAttrBase<BufferOOBModeModuleFlagAttr> {
public:
  using OOBModeModuleFlagAttrBase::OOBModeModuleFlagAttrBase;
  static constexpr zelk::StringRef mnemonic = "buffer_oob_mode_flag";
  static constexpr zelk::StringRef name = "korax.buffer_oob_mode_flag";
  static constexpr zelk::StringRef moduleFlagKey = "korax.buffer.oob.mode";
};

/// The module flag "korax.tbuffer.oob.mode".
class TBufferOOBModeModuleFlagAttr
    : public OOBModeModuleFlagAttrBase<TBufferOOBModeModuleFlagAttr> {
public:
  using OOBModeModuleFlagAttrBase::OOBModeModuleFlagAttrBase;
  static constexpr zelk::StringRef mnemonic = "tbuffer_oob_mode_flag";
  static constexpr zelk::StringRef name = "korax.tbuffer_oob_mode_flag";
  static constexpr zelk::StringRef moduleFlagKey = "korax.tbuffer.oob.mode";
};

extern template class OOBModeModuleFlagAttrBase<BufferOOBModeModuleFlagAttr>;
extern template class OOBModeModuleFlagAttrBase<TBufferOOBModeModuleFlagAttr>;

} // namespace vyra::KORAX
