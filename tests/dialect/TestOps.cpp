// The test operation classes, generated from TestOps.ops, and their dialect.
#include "TestOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "TestOps.cpp.inc"

namespace vyra::KORAX {

void KxOptionalOp::build(vyra::OpBuilder &, vyra::OperationState &state, vyra::Type res) {
  state.addType(res);
}

KxTestDialect::KxTestDialect(vyra::VYRAContext *context)
    : vyra::Dialect(getDialectNamespace(), context, vyra::TypeID::get<KxTestDialect>()) {
  addOperations<
#include "KORAXOpsRegistry.inc"
      >();
}

} // namespace vyra::KORAX
