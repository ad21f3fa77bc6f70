// The dialect base: registration of kinds and interfaces, and the default hooks.
#include "vyra/IR/Dialect.h"

#include "vyra/IR/VYRAContext.h"

namespace vyra {

VYRAContext *detail::getDialectContext(Dialect *dialect) { return dialect->getContext(); }

// The namespace is copied into the attribute uniquer's allocator, so the dialect does not depend
// on the caller's buffer. The name then lives as long as that allocator's memory.
Dialect::Dialect(zelk::StringRef ns, VYRAContext *context, TypeID dialectID)
    : namespace_(context->getAttributeUniquer().getAllocator().copyInto(ns)), context_(context),
      dialectID_(dialectID) {}

Dialect::~Dialect() = default;

// By default no operation name has a parse hook; the null printer below is the matching answer for
// printing.
std::optional<Dialect::ParseOpHook> Dialect::getParseOperationHook(zelk::StringRef) const {
  return std::nullopt;
}

Dialect::PrintOpHook Dialect::getOperationPrinter(Operation *) const { return nullptr; }

// This and the two hooks below accept every attribute, so a dialect that wants its attributes
// checked has to override them.
zelk::LogicalResult Dialect::verifyRegionArgAttribute(Operation *, unsigned, unsigned,
                                                      NamedAttribute) {
  return zelk::success();
}

zelk::LogicalResult Dialect::verifyRegionResultAttribute(Operation *, unsigned, unsigned,
                                                         NamedAttribute) {
  return zelk::success();
}

zelk::LogicalResult Dialect::verifyOperationAttribute(Operation *, NamedAttribute) {
  return zelk::success();
}

void *Dialect::getRegisteredInterfaceForOp(TypeID, OperationName) { return nullptr; }

// A linear search by ID. The dialect keeps ownership of the result, and null means that the
// interface was not added.
DialectInterface *Dialect::getRegisteredInterface(TypeID interfaceID) const {
  for (const auto &i : interfaces_)
    if (i->getID() == interfaceID)
      return i.get();
  return nullptr;
}

// Takes ownership. A second interface with the same ID is a fatal error, because the lookup
// returns the first match and the later one could not be reached.
void Dialect::addInterface(std::unique_ptr<DialectInterface> interface) {
  if (getRegisteredInterface(interface->getID()))
    zelk::report_fatal_error(
        ("dialect '" + getNamespace() + "' registers one interface twice").c_str(), false);
  interfaces_.push_back(std::move(interface));
}

// Returns quietly when no such promise is on record, so the caller still has to handle an
// interface that is simply absent.
void Dialect::handleUseOfUndefinedPromisedInterface(TypeID concrete, TypeID interfaceID) const {
  if (hasPromisedInterface(concrete, interfaceID))
    zelk::report_fatal_error(("an interface promised by dialect '" + getNamespace() +
                              "' is used, but no library attached its implementation")
                                 .c_str(),
                             false);
}

// The name comes without its namespace: in dialect "foo", "bar" finds the attribute registered as
// "foo.bar".
const AbstractAttribute *Dialect::lookupAttributeByName(zelk::StringRef name) const {
  for (TypeID id : attributeIDs_) {
    const AbstractAttribute *abs = context_->lookupAbstractAttribute(id);
    if (!abs)
      continue;
    zelk::StringRef full = abs->getName();
    // The length is compared first, here 7 == 3 + 1 + 3. That keeps the index of the dot in range
    // and stops prefix and suffix from overlapping or leaving text between them.
    if (full.size() == namespace_.size() + 1 + name.size() && full.starts_with(namespace_) &&
        full[namespace_.size()] == '.' && full.ends_with(name))
      return abs;
  }
  return nullptr;
}

void Dialect::reserveOperations(size_t count) { context_->reserveOperationNames(count); }

// The ID is also recorded in attributeIDs_, the list that lookupAttributeByName searches; without
// it the attribute would be registered but not found by name.
void Dialect::addAttribute(TypeID id, AbstractAttribute &&abs) {
  context_->registerAbstractAttribute(id, std::make_unique<AbstractAttribute>(std::move(abs)));
  attributeIDs_.push_back(id);
}

// Unlike addAttribute, this records no ID in the dialect.
void Dialect::addType(TypeID id, AbstractType &&abs) {
  context_->registerAbstractType(id, std::make_unique<AbstractType>(std::move(abs)));
}

void Dialect::registerAttributeStorage(TypeID id) {
  context_->getAttributeUniquer().registerParametricStorageTypeImpl(id, nullptr);
}

void Dialect::registerTypeStorage(TypeID id) {
  context_->getTypeUniquer().registerParametricStorageTypeImpl(id, nullptr);
}

//===----------------------------------------------------------------------===//
// Dialect interfaces
//===----------------------------------------------------------------------===//

DialectInterface::~DialectInterface() = default;

// All three legality hooks refuse by default, so a dialect has to opt in before its operations are
// inlined.
bool DialectInlinerInterface::isLegalToInline(Operation *, Operation *, bool) const {
  return false;
}
bool DialectInlinerInterface::isLegalToInline(Region *, Region *, bool, IRMapping &) const {
  return false;
}
bool DialectInlinerInterface::isLegalToInline(Operation *, Region *, bool, IRMapping &) const {
  return false;
}
// By default the analysis also looks at the operations nested inside this one.
bool DialectInlinerInterface::shouldAnalyzeRecursively(Operation *) const { return true; }

} // namespace vyra
