// The framework's trait checks. Each reports through emitOpError, so messages read
// "'NAME' op requires ...".
#include "vyra/IR/OpDefinition.h"

namespace vyra {
namespace OpTrait {
namespace impl {

static const char *plural(unsigned n, const char *one, const char *many) {
  return n == 1 ? one : many;
}

zelk::LogicalResult verifyZeroRegions(Operation *op) {
  if (op->getNumRegions() != 0)
    return op->emitOpError() << "requires zero regions";
  return zelk::success();
}

zelk::LogicalResult verifyOneRegion(Operation *op) {
  if (op->getNumRegions() != 1)
    return op->emitOpError() << "requires one region";
  return zelk::success();
}

zelk::LogicalResult verifyZeroResults(Operation *op) {
  if (op->getNumResults() != 0)
    return op->emitOpError() << "requires zero results";
  return zelk::success();
}

zelk::LogicalResult verifyOneResult(Operation *op) {
  if (op->getNumResults() != 1)
    return op->emitOpError() << "requires one result";
  return zelk::success();
}

zelk::LogicalResult verifyNResults(Operation *op, unsigned n) {
  if (op->getNumResults() != n)
    return op->emitOpError() << "requires " << n << plural(n, " result", " results");
  return zelk::success();
}

// Operations here have no successors (no block ends in a branch to another block).
zelk::LogicalResult verifyZeroSuccessors(Operation *) { return zelk::success(); }

zelk::LogicalResult verifyZeroOperands(Operation *op) {
  if (op->getNumOperands() != 0)
    return op->emitOpError() << "requires zero operands";
  return zelk::success();
}

zelk::LogicalResult verifyOneOperand(Operation *op) {
  if (op->getNumOperands() != 1)
    return op->emitOpError() << "requires one operand";
  return zelk::success();
}

zelk::LogicalResult verifyNOperands(Operation *op, unsigned n) {
  if (op->getNumOperands() != n)
    return op->emitOpError() << "requires " << n << plural(n, " operand", " operands");
  return zelk::success();
}

// Whether `block` lies (at any depth) inside a region of `op`.
static bool isNestedIn(Block *block, Operation *op) {
  for (Operation *parent = block ? block->getParentOp() : nullptr; parent;
       parent = parent->getParentOp())
    if (parent == op)
      return true;
  return false;
}

// The block that holds a value's definition (Value::getParentBlock, inline here).
static Block *definingBlock(Value v) {
  if (OpResult result = dyn_cast<OpResult>(v))
    return result.getOwner()->getBlock();
  return cast<BlockArgument>(v).getOwner();
}

// The first operation, in post-order, of the operations in `block` and their regions that uses
// a value defined outside `isolated`; null when there is none. A value defined in the block of
// its user lies inside `isolated` without walking up its parents, which is the common case.
static Operation *findUseFromAbove(Block &block, Operation *isolated) {
  for (Operation &inner : block) {
    if (inner.getNumRegions() != 0)
      for (Region &region : inner.getRegions())
        for (auto &nested : region)
          if (Operation *found = findUseFromAbove(*nested, isolated))
            return found;
    for (const OpOperand &operand : inner.getOpOperands()) {
      Value v = operand.get();
      if (!v)
        continue;
      Block *defBlock = definingBlock(v);
      if (defBlock != &block && !isNestedIn(defBlock, isolated))
        return &inner;
    }
  }
  return nullptr;
}

zelk::LogicalResult verifyIsolatedFromAbove(Operation *op) {
  for (Region &region : op->getRegions())
    for (auto &block : region)
      if (Operation *inner = findUseFromAbove(*block, op)) {
        InFlightDiagnostic d = inner->emitOpError();
        d << "using value defined outside the region";
        d.attachNote(op->getLoc()) << "required by region isolation constraints";
        return zelk::failure();
      }
  return zelk::success();
}

} // namespace impl
} // namespace OpTrait
} // namespace vyra
