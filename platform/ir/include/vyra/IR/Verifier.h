// The verifier: checks an operation and everything nested in it.
#pragma once

#include "vyra/IR/Operation.h"

namespace vyra {

// For each operation (parents before their regions' contents): the registered model's checks
// (traits in order, the invariant checks, interface checks; the first failure stops), then
// each discardable attribute with a loaded dialect's prefix goes to that dialect's
// `verifyOperationAttribute`. Unregistered operations are accepted when the context allows them.
zelk::LogicalResult verify(Operation *op);

} // namespace vyra
