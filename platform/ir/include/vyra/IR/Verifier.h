// The verifier: checks an operation and everything nested in it.
#pragma once

#include "vyra/IR/Operation.h"

namespace vyra {

// For each operation (parents before their regions' contents): the registered model's checks
// (traits in order, the invariant checks, interface checks; the first failure stops), then
// each discardable attribute with a loaded dialect's prefix goes to that dialect's
// `verifyOperationAttribute`, then the operations in its regions, in order. Verification stops
// at the first operation that fails. Unregistered operations fail ("'NAME' op is unregistered,
// and unregistered operations are not allowed here") unless the context allows them; their
// dialect attributes and regions are checked either way.
zelk::LogicalResult verify(Operation *op);

} // namespace vyra
