// The verifier: each operation's own checks, its dialect attributes, then its regions.
#include "vyra/IR/Verifier.h"

#include <unordered_set>

#include "vyra/IR/Block.h"
#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/Dialect.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {

// Whether a null handle sits somewhere inside `attr` (array elements, dictionary values). Code
// and bytecode can build such attributes; text cannot, so an operation holding one would print
// text that does not parse back. The walk uses no native stack and looks into each distinct
// array or dictionary once: shared sub-attributes would make a tree walk exponential.
static bool holdsNull(Attribute root) {
  if (!root)
    return true;
  if (!isa<ArrayAttr, DictionaryAttr>(root))
    return false;
  zelk::SmallVector<Attribute, 16> work;
  std::unordered_set<const void *> seen;
  auto visit = [&](Attribute attr) {
    if (!attr)
      return true;
    if (isa<ArrayAttr, DictionaryAttr>(attr) && seen.insert(attr.getAsOpaquePointer()).second)
      work.push_back(attr);
    return false;
  };
  visit(root);
  while (!work.empty()) {
    Attribute attr = work.back();
    work.pop_back();
    if (auto array = dyn_cast<ArrayAttr>(attr)) {
      for (Attribute element : array)
        if (visit(element))
          return true;
    } else {
      for (const NamedAttribute &entry : cast<DictionaryAttr>(attr))
        if (visit(entry.getValue()))
          return true;
    }
  }
  return false;
}

static zelk::LogicalResult verifyOperation(Operation *op) {
  VYRAContext *ctx = op->getContext();
  detail::OperationNameImplBase *impl = op->getName().getImpl();
  if (!op->isRegistered()) {
    if (!ctx->allowsUnregisteredDialects())
      return op->emitOpError()
             << "is unregistered, and unregistered operations are not allowed here";
  } else if (zelk::failed(impl->verifyInvariants(op))) {
    return zelk::failure();
  }

  zelk::ArrayRef<NamedAttribute> discardable = op->getDiscardableAttrs();
  for (const NamedAttribute &attr : discardable)
    if (holdsNull(attr.getValue()))
      return op->emitOpError() << "attribute '" << quotedInput(attr.getNameStr())
                               << "' holds a null attribute";
  if (!op->isRegistered())
    if (Attribute props = op->getPropertiesAsAttribute(); props && holdsNull(props))
      return op->emitOpError() << "properties hold a null attribute";

  for (const NamedAttribute &attr : discardable) {
    zelk::StringRef ns = attr.getNameDialect();
    if (ns.empty())
      continue;
    if (Dialect *dialect = ctx->getLoadedDialect(ns))
      if (zelk::failed(dialect->verifyOperationAttribute(op, attr)))
        return zelk::failure();
  }

  if (op->getNumRegions() != 0)
    for (Region &region : op->getRegions())
      for (auto &block : region)
        for (Operation &nested : *block)
          if (zelk::failed(verifyOperation(&nested)))
            return zelk::failure();

  if (op->isRegistered() && zelk::failed(impl->verifyRegionInvariants(op)))
    return zelk::failure();
  return zelk::success();
}

zelk::LogicalResult verify(Operation *op) { return verifyOperation(op); }

} // namespace vyra
