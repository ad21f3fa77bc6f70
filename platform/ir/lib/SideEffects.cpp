// The effect and resource singletons, and the purity queries.
#include "vyra/IR/SideEffectInterfaces.h"

namespace vyra {

SideEffects::DefaultResource *SideEffects::DefaultResource::get() {
  static DefaultResource instance;
  return &instance;
}
MemoryEffects::Allocate *MemoryEffects::Allocate::get() {
  static Allocate instance;
  return &instance;
}
MemoryEffects::Free *MemoryEffects::Free::get() {
  static Free instance;
  return &instance;
}
MemoryEffects::Read *MemoryEffects::Read::get() {
  static Read instance;
  return &instance;
}
MemoryEffects::Write *MemoryEffects::Write::get() {
  static Write instance;
  return &instance;
}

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
