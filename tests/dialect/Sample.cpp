// The bodies of the builders that Sample.ops declares with `builder` statements; the rest of the
// family is generated. docs/op-definitions.md shows these two bodies as they stand here.
#include "korax/SampleOps.h"

namespace vyra::KORAX {

// The clamped sum of x and y, of x's type: the body sets what the state needs.
void KxSampleAddOp::build(vyra::OpBuilder &builder, vyra::OperationState &state, vyra::Value x,
                          vyra::Value y) {
  state.addOperand(x);
  state.addOperand(y);
  state.addType(x.getType());
  state.getOrAddProperties<Properties>().clamp =
      builder.getIntegerAttr(builder.getIntegerType(1), 1);
}

// x added to itself, unclamped: the body forwards to a generated build.
void KxSampleAddOp::build(vyra::OpBuilder &builder, vyra::OperationState &state, vyra::Value x) {
  build(builder, state, x.getType(), x, x, false);
}

} // namespace vyra::KORAX
