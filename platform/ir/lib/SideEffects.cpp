// The purity queries.
#include "vyra/IR/SideEffectInterfaces.h"

namespace vyra {

// An operation counts as pure only if it implements both interfaces, reports no memory effects and
// is speculatable; a missing interface gives false.
bool isMemoryEffectFree(Operation *op) {
  MemoryEffectOpInterface iface(op);
  // An operation that reports nothing has unknown effects.
  return iface && iface.hasNoEffect();
}

bool isPure(Operation *op) {
  ConditionallySpeculatable spec(op);
  if (!spec || !isMemoryEffectFree(op))
    return false;
  switch (spec.getSpeculatability()) {
  case Speculation::Speculatability::NotSpeculatable:
    return false;
  case Speculation::Speculatability::Speculatable:
    return true;
  case Speculation::Speculatability::RecursivelySpeculatable:
    // Each nested operation must pass the whole test, effects included, at any depth; empty
    // regions leave the answer true.
    for (Region &region : op->getRegions())
      for (auto &block : region)
        for (Operation &nested : *block)
          if (!isPure(&nested))
            return false;
    return true;
  }
  return false;
}

} // namespace vyra
