// The korax dialect object: construction, registration, the inliner interface and the check of
// the dialect's discardable attributes.

#include "korax/KORAXDialect.h"

#include "korax/KORAXAttributes.h"
#include "vyra/GPU/TargetAttrInterface.h"
#include "vyra/ZELK/ZELKDialect.h"

// The operation classes of every family and the registration list that names them, both written
// by korax-opgen from lib/ops/*.ops. KORAXOpsAll.h.inc also declares each class's registration
// extern: the family's own source instantiates it, so that this unit does not compile the
// registration of every class.
#include "korax/KORAXOpsAll.h.inc"

VYRA_DEFINE_EXPLICIT_TYPE_ID(vyra::KORAX::KORAXDialect)

namespace vyra::KORAX {

namespace {

/// Every operation of the dialect may be moved into any region being inlined into.
class KORAXInlinerInterface : public DialectInlinerInterface {
public:
  using DialectInlinerInterface::DialectInlinerInterface;

  bool isLegalToInline(Operation *, Region *, bool, IRMapping &) const override { return true; }
  using DialectInlinerInterface::isLegalToInline;
};

} // namespace

KORAXDialect::KORAXDialect(VYRAContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<KORAXDialect>()) {
  kernelAttrName_ = StringAttr::get(context, "korax.kernel");
  reqdWorkGroupSizeAttrName_ = StringAttr::get(context, "korax.reqd_work_group_size");
  flatWorkGroupSizeAttrName_ = StringAttr::get(context, "korax.flat_work_group_size");
  maxFlatWorkGroupSizeAttrName_ = StringAttr::get(context, "korax.max_flat_work_group_size");
  wavesPerEuAttrName_ = StringAttr::get(context, "korax.waves_per_eu");
  unsafeFpAtomicsAttrName_ = StringAttr::get(context, "korax.unsafe_fp_atomics");
  lastUseAttrName_ = StringAttr::get(context, "korax.last_use");
  noRemoteMemoryAttrName_ = StringAttr::get(context, "korax.no_remote_memory");
  noFineGrainedMemoryAttrName_ = StringAttr::get(context, "korax.no_fine_grained_memory");
  ignoreDenormalModeAttrName_ = StringAttr::get(context, "korax.ignore_denormal_mode");

  // The ZELK dialect may itself be loading korax; asking for it again would recurse.
  zelk::StringRef zelkNamespace = ZELK::ZELKDialect::getDialectNamespace();
  if (!context->isDialectLoading(zelkNamespace))
    (void)context->getOrLoadDialect(zelkNamespace, TypeID::get<ZELK::ZELKDialect>(),
                                    [context]() -> std::unique_ptr<Dialect> {
                                      return std::make_unique<ZELK::ZELKDialect>(context);
                                    });

  initialize();
}

KORAXDialect::~KORAXDialect() = default;

void KORAXDialect::initialize() {
  // One list of every operation class: the nine unary math classes first, then all others in
  // ASCII order of their class names.
  addOperations<
#include "KORAXOpsRegistry.inc"
      >();

  // The enumeration attributes of the vocabulary, then the hand-written ones.
  [this]<typename... EnumAttrT>(detail::AttrList<EnumAttrT...>) {
    addAttributes<EnumAttrT..., BufferOOBModeModuleFlagAttr, TBufferOOBModeModuleFlagAttr,
                  KORAXTargetAttr>();
  }(detail::EnumAttrs{});

  usePropertiesForAttributes_ = true;

  addInterface(std::make_unique<KORAXInlinerInterface>(this));

  // Another library attaches the implementation.
  declarePromisedInterface(TypeID::get<KORAXTargetAttr>(), TypeID::get<gpu::TargetAttrInterface>());
}

zelk::LogicalResult KORAXDialect::verifyOperationAttribute(Operation *op, NamedAttribute attr) {
  if (attr.getName() != kernelAttrName_)
    return zelk::success();
  if (isa<ZELK::ZELKFuncOp>(op))
    return zelk::success();
  return op->emitError() << "'" << kernelAttrName_.getValue()
                         << "' attribute attached to unexpected op";
}

} // namespace vyra::KORAX
