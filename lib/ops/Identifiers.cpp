// The identifiers' builder that takes only the result type, which Identifiers.ops declares with
// a `builder` statement; the rest of the family is generated.
#include "korax/IdentifiersOps.h"

namespace vyra::KORAX {

// The result type alone: no range, so the state gets no properties record.
#define KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(Class)                                                \
  void Class::build(vyra::OpBuilder &, vyra::OperationState &state, vyra::Type res) {              \
    state.addType(res);                                                                            \
  }

KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(BlockIdXOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(BlockIdYOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(BlockIdZOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ClusterIdXOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ClusterIdYOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ClusterIdZOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ClusterWorkgroupIdXOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ClusterWorkgroupIdYOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ClusterWorkgroupIdZOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ThreadIdXOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ThreadIdYOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(ThreadIdZOp)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(WaveId)
KORAX_IDENTIFIER_RESULT_ONLY_BUILDER(WavefrontSizeOp)

#undef KORAX_IDENTIFIER_RESULT_ONLY_BUILDER

} // namespace vyra::KORAX
