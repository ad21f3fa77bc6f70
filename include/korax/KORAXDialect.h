// The korax dialect: GPU device operations and intrinsics.
//
// A context constructs the dialect once, when a client first asks for "korax". The constructor
// is the library's whole start-up: it creates the dialect's ten attribute names, makes sure the
// ZELK dialect is loaded, and registers every operation class, the fifteen attribute classes,
// the inliner interface and the promise of the GPU target-attribute interface.
#pragma once

#include "vyra/IR/Dialect.h"
#include "vyra/IR/OpImplementation.h"

namespace vyra::KORAX {

class KORAXDialect : public vyra::Dialect {
public:
  explicit KORAXDialect(vyra::VYRAContext *context);
  ~KORAXDialect() override;

  static constexpr zelk::StringRef getDialectNamespace() { return "korax"; }

  /// The dialect's attribute names, created once per context. Only "korax.kernel" is checked
  /// by the dialect (it belongs on ZELK functions); the others are kept for clients.
  vyra::StringAttr getKernelAttrName() const { return kernelAttrName_; }
  vyra::StringAttr getReqdWorkGroupSizeAttrName() const { return reqdWorkGroupSizeAttrName_; }
  vyra::StringAttr getFlatWorkGroupSizeAttrName() const { return flatWorkGroupSizeAttrName_; }
  vyra::StringAttr getMaxFlatWorkGroupSizeAttrName() const { return maxFlatWorkGroupSizeAttrName_; }
  vyra::StringAttr getWavesPerEuAttrName() const { return wavesPerEuAttrName_; }
  vyra::StringAttr getUnsafeFpAtomicsAttrName() const { return unsafeFpAtomicsAttrName_; }
  vyra::StringAttr getLastUseAttrName() const { return lastUseAttrName_; }
  vyra::StringAttr getNoRemoteMemoryAttrName() const { return noRemoteMemoryAttrName_; }
  vyra::StringAttr getNoFineGrainedMemoryAttrName() const { return noFineGrainedMemoryAttrName_; }
  vyra::StringAttr getIgnoreDenormalModeAttrName() const { return ignoreDenormalModeAttrName_; }

  /// The text form of the dialect's fifteen attributes, dispatched on the mnemonic.
  vyra::Attribute parseAttribute(vyra::DialectAsmParser &parser, vyra::Type type) const override;
  void printAttribute(vyra::Attribute attr, vyra::DialectAsmPrinter &printer) const override;

  /// "korax.kernel" is accepted only on ZELK functions; every other name passes.
  zelk::LogicalResult verifyOperationAttribute(vyra::Operation *op,
                                               vyra::NamedAttribute attr) override;

private:
  void initialize();

  vyra::StringAttr kernelAttrName_;
  vyra::StringAttr reqdWorkGroupSizeAttrName_;
  vyra::StringAttr flatWorkGroupSizeAttrName_;
  vyra::StringAttr maxFlatWorkGroupSizeAttrName_;
  vyra::StringAttr wavesPerEuAttrName_;
  vyra::StringAttr unsafeFpAtomicsAttrName_;
  vyra::StringAttr lastUseAttrName_;
  vyra::StringAttr noRemoteMemoryAttrName_;
  vyra::StringAttr noFineGrainedMemoryAttrName_;
  vyra::StringAttr ignoreDenormalModeAttrName_;
};

} // namespace vyra::KORAX

VYRA_DECLARE_EXPLICIT_TYPE_ID(vyra::KORAX::KORAXDialect)
