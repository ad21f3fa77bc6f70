// A small dialect ("ctest") for the IR core's own tests: one op with a two-attribute properties
// record and a default, trait-checked ops, pure and effectful ops, an isolated region op, and a
// dialect whose constructor loads "ctest" unless it is reported as loading.
#pragma once

#include "vyra/IR/Builders.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/SideEffectInterfaces.h"
#include "vyra/IR/VYRAContext.h"

#include "TestOpSupport.h"

namespace coretest {

using namespace vyra;
using testutil::NoInherentAttrs;

// "ctest.prop": two operands, one result; inherent attributes "alpha" (required) and "beta"
// (default: i32 7).
class PropOp : public Op<PropOp, OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::ZeroSuccessors,
                         OpTrait::NOperands<2>::Impl, OpTrait::OpInvariants> {
public:
  using Op::Op;
  struct Properties {
    Attribute alpha;
    Attribute beta;
    bool operator==(const Properties &o) const { return alpha == o.alpha && beta == o.beta; }
  };
  static zelk::StringRef getOperationName() { return "ctest.prop"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() {
    static const zelk::StringRef names[] = {"alpha", "beta"};
    return names;
  }
  VYRA_TEST_PROPERTIES_HOOKS
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
  static zelk::hash_code computePropertiesHash(const Properties &p) {
    return zelk::hash_combine(p.alpha, p.beta);
  }
  static void populateDefaultProperties(const OperationName &name, Properties &p);
  zelk::LogicalResult verifyInvariantsImpl();
  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

// "ctest.cos": no regions, one result, one f32 operand.
class CosOp : public Op<CosOp, OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::ZeroSuccessors,
                        OpTrait::OneOperand, OpTrait::OpInvariants>,
              public NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "ctest.cos"; }
  zelk::LogicalResult verifyInvariantsImpl();
  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

// "ctest.pure": speculatable, no memory effects. "ctest.read": reads memory.
class PureOp : public Op<PureOp, OpTrait::ZeroRegions, OpTrait::ZeroSuccessors,
                         ConditionallySpeculatable::Trait, OpTrait::AlwaysSpeculatableImplTrait,
                         MemoryEffectOpInterface::Trait>,
               public NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "ctest.pure"; }
  void getEffects(zelk::SmallVectorImpl<MemoryEffects::EffectInstance> &) {}
  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

class ReadOp : public Op<ReadOp, OpTrait::ZeroRegions, ConditionallySpeculatable::Trait,
                         OpTrait::AlwaysSpeculatableImplTrait, MemoryEffectOpInterface::Trait>,
               public NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "ctest.read"; }
  void getEffects(zelk::SmallVectorImpl<MemoryEffects::EffectInstance> &effects) {
    effects.push_back(MemoryEffects::EffectInstance(MemoryEffects::Read::get()));
  }
  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

// "ctest.isolated": one region, isolated from values defined above it.
class IsolatedOp
    : public Op<IsolatedOp, OpTrait::OneRegion, OpTrait::ZeroResults, OpTrait::ZeroSuccessors,
                OpTrait::ZeroOperands, OpTrait::IsolatedFromAbove>,
      public NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "ctest.isolated"; }
  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

// Refuses the discardable attribute "ctest.bad"; accepts every other "ctest." attribute.
class CoreTestDialect : public Dialect {
public:
  explicit CoreTestDialect(VYRAContext *ctx);
  static constexpr zelk::StringRef getDialectNamespace() { return "ctest"; }
  zelk::LogicalResult verifyOperationAttribute(Operation *op, NamedAttribute attr) override;
  // What isDialectLoading("ctest") said while this dialect was being constructed.
  bool sawItselfLoading = false;
};

// "cload": its constructor loads "ctest" only when the context does not report it as loading.
class LoaderDialect : public Dialect {
public:
  explicit LoaderDialect(VYRAContext *ctx);
  static constexpr zelk::StringRef getDialectNamespace() { return "cload"; }
  bool loadedCoreTest = false;
};

// A helper that builds one op from a state with the given pieces.
Operation *makeOp(VYRAContext *ctx, zelk::StringRef name, zelk::ArrayRef<Value> operands = {},
                  zelk::ArrayRef<Type> results = {}, unsigned numRegions = 0);

} // namespace coretest
