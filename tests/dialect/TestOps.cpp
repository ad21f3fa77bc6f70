// The test operations' hand-written builder and their dialect; the classes are generated from
// TestOps.ops.
#include "TestOps.h"

// The classes of every test family, which the registration list names.
#include "korax/KORAXOpsAll.h.inc"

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
