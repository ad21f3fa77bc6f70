// The builtin dialect: the builtin kinds and the module operation.
#include "vyra/IR/BuiltinDialect.h"

#include "vyra/IR/VYRAContext.h"

namespace vyra {

BuiltinDialect::BuiltinDialect(VYRAContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<BuiltinDialect>()) {
  // BFloat16Type and BoolAttr are not listed, since their classof tests show them to be FloatType
  // and IntegerAttr under a condition, not kinds of their own.
  addTypes<IntegerType, FloatType, IndexType, NoneType, VectorType, RankedTensorType,
           FunctionType>();
  addAttributes<StringAttr, IntegerAttr, FloatAttr, UnitAttr, ArrayAttr, DictionaryAttr, TypeAttr,
                FileLineColLoc, UnknownLoc>();
  addOperations<ModuleOp>();
}

ModuleOp ModuleOp::create(Location loc) {
  OperationState state(loc, getOperationName());
  // The region gets its block before the operation is created, so a new module already has an
  // empty body.
  state.addRegion()->emplaceBlock();
  return ModuleOp(Operation::create(state));
}

} // namespace vyra
