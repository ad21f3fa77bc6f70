// The verifier: each operation's own checks, its dialect attributes, then its regions.
#include "vyra/IR/Verifier.h"

#include "vyra/IR/Block.h"
#include "vyra/IR/Dialect.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {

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

  for (const NamedAttribute &attr : op->getDiscardableAttrs()) {
    zelk::StringRef ns = attr.getNameDialect();
    if (ns.empty())
      continue;
    if (Dialect *dialect = ctx->getLoadedDialect(ns))
      if (zelk::failed(dialect->verifyOperationAttribute(op, attr)))
        return zelk::failure();
  }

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
