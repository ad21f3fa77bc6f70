// The builtin dialect: the builtin types and attributes, and the module operation that holds a
// file's top-level operations.
#pragma once

#include "vyra/IR/Dialect.h"

namespace vyra {

class BuiltinDialect : public Dialect {
public:
  explicit BuiltinDialect(VYRAContext *ctx);
  static constexpr zelk::StringRef getDialectNamespace() { return "builtin"; }
};

// The container of a file's top-level operations: one region with one block. Printed as its
// operations alone.
class ModuleOp
    : public Op<ModuleOp, OpTrait::OneRegion, OpTrait::ZeroResults, OpTrait::ZeroSuccessors,
                OpTrait::ZeroOperands, OpTrait::OpInvariants, OpTrait::IsolatedFromAbove> {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "builtin.module"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() { return {}; }
  static ModuleOp create(Location loc);
  Block *getBody() { return &getOperation()->getRegion(0).front(); }

  zelk::LogicalResult verifyInvariantsImpl() { return zelk::success(); }
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
};

} // namespace vyra
