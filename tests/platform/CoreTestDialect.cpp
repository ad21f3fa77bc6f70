/*
 * Gives the ctest operations their property handling and checks, defines the two test dialects,
 * and builds loose operations for the tests. One table links each inherent attribute name of
 * PropOp to its record member, and access by name and the conversion to a dictionary both go
 * through it. Loading a dialect runs its constructor, which registers the operations or decides
 * whether to load the other dialect.
 */
#include "CoreTestDialect.h"

namespace coretest {

static const testutil::PropFields kPropOpFields{
    testutil::PropField{"alpha", &PropOp::Properties::alpha},
    testutil::PropField{"beta", &PropOp::Properties::beta}};

std::optional<Attribute> PropOp::getInherentAttr(VYRAContext *, const Properties &p,
                                                 zelk::StringRef name) {
  return kPropOpFields.get(p, name);
}

void PropOp::setInherentAttr(Properties &p, zelk::StringRef name, Attribute value) {
  kPropOpFields.set(p, name, value);
}

void PropOp::populateInherentAttrs(VYRAContext *, const Properties &p, NamedAttrList &attrs) {
  kPropOpFields.populate(p, attrs);
}

// Replaces the whole record: a name the dictionary lacks becomes null and no default is filled in,
// so a dictionary with only alpha clears beta. A null or non-dictionary attribute leaves the
// record untouched, and the callback may be empty.
zelk::LogicalResult PropOp::setPropertiesFromAttr(Properties &p, Attribute attr,
                                                  zelk::function_ref<InFlightDiagnostic()> err) {
  DictionaryAttr dict = dyn_cast_or_null<DictionaryAttr>(attr);
  if (!dict) {
    if (err)
      err() << "expected a dictionary of properties";
    return zelk::failure();
  }
  p.alpha = dict.get("alpha");
  p.beta = dict.get("beta");
  return zelk::success();
}

Attribute PropOp::getPropertiesAsAttr(VYRAContext *ctx, const Properties &p) {
  NamedAttrList list;
  populateInherentAttrs(ctx, p, list);
  return list.getDictionary(ctx);
}

// Fills beta only when it is absent, so a given value survives. A missing alpha gets no default
// and is left for verifyInvariantsImpl to report.
void PropOp::populateDefaultProperties(const OperationName &name, Properties &p) {
  if (!p.beta)
    p.beta = IntegerAttr::get(IntegerType::get(name.getContext(), 32), 7);
}

zelk::LogicalResult PropOp::verifyInvariantsImpl() {
  if (!getOperation()->getPropertiesStorage().as<Properties>()->alpha)
    return emitOpError("requires attribute 'alpha'");
  return zelk::success();
}

zelk::LogicalResult CosOp::verifyInvariantsImpl() {
  Type t = getOperation()->getOperand(0).getType();
  if (!t.isF32())
    return emitOpError("operand #0 must be f32, but got ") << t;
  return zelk::success();
}

CoreTestDialect::CoreTestDialect(VYRAContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<CoreTestDialect>()) {
  sawItselfLoading = ctx->isDialectLoading(getDialectNamespace());
  // This order is the registration order, which the context tests check by index.
  addOperations<PropOp, CosOp, PureOp, ReadOp, IsolatedOp>();
}

zelk::LogicalResult CoreTestDialect::verifyOperationAttribute(Operation *op, NamedAttribute attr) {
  if (attr.getNameStr() == "ctest.bad")
    return op->emitError("'ctest.bad' is not allowed");
  return zelk::success();
}

LoaderDialect::LoaderDialect(VYRAContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<LoaderDialect>()) {
  if (!ctx->isDialectLoading(CoreTestDialect::getDialectNamespace())) {
    ctx->getOrLoadDialect<CoreTestDialect>();
    loadedCoreTest = true;
  }
}

// The operation is not inserted in a block, so the caller must insert or destroy it. Each
// requested region gets one empty block.
Operation *makeOp(VYRAContext *ctx, zelk::StringRef name, zelk::ArrayRef<Value> operands,
                  zelk::ArrayRef<Type> results, unsigned numRegions) {
  OperationState state(UnknownLoc::get(ctx), name);
  state.addOperands(ValueRange(operands));
  state.addTypes(TypeRange(results));
  for (unsigned i = 0; i < numRegions; ++i)
    state.addRegion()->emplaceBlock();
  return Operation::create(state);
}

} // namespace coretest
