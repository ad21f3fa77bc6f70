// The context: dialect registry and loading, operation names, abstract kinds and uniquers.
#include "vyra/IR/VYRAContext.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/Dialect.h"
#include "vyra/IR/OperationSupport.h"

#include "IRAllocator.h"
#include "LocationTable.h"
#include "TypeIDMap.h"

namespace vyra {

// Holds the state of one context behind a single pointer: loaded dialects, operation names,
// abstract kinds, uniquers and small caches. Loading a dialect runs its constructor and records
// the result, while kinds and operation names enter through the register methods and are found
// later by name or TypeID. The owning containers keep objects by unique_ptr and the lookup maps
// hold raw pointers to them, so a pointer handed out stays valid until the context is destroyed.
// Registering a name or kind twice is a fatal error, whereas a failed lookup gives null, except in
// the two static lookup functions at the end.
struct VYRAContext::Impl {
  // Declared first so that they go last: everything below may refer to uniqued objects, and
  // operations live in `irAllocator`.
  detail::IRAllocator irAllocator;
  StorageUniquer attributeUniquer;
  StorageUniquer typeUniquer;
  DiagnosticEngine diagEngine;

  // Each kind sits in its own heap object, so pointers from the lookup methods stay good when the
  // map grows.
  detail::TypeIDMap<std::unique_ptr<AbstractAttribute>> abstractAttributes;
  detail::TypeIDMap<std::unique_ptr<AbstractType>> abstractTypes;
  // The empty dictionary, made once: every operation without discardable attributes has it.
  Attribute emptyDictionary;
  // The getters for these arrays return the slot by reference, so a caller can both read and fill
  // it.
  Type builtinTypes[kBuiltinTypeCacheSize];
  Type vectorTypes[kVectorTypeCacheSize];
  Attribute integerAttrs[kIntegerAttrCacheSize];
  Type functionTypes[kFunctionTypeCacheSize];
  // File-line-column locations (their storage is in the attribute uniquer's allocator).
  detail::FileLineColLocTable fileLineColLocs;

  // Dialects in load order, and by namespace.
  std::vector<std::unique_ptr<Dialect>> dialects;
  detail::NameMap<Dialect *> dialectsByName; // keyed by each dialect's own namespace text
  // Namespaces whose dialect is being constructed right now, and those tests mark as loading.
  std::set<std::string, std::less<>> constructing;
  std::set<std::string, std::less<>> loadingForTesting;

  // Registered operation names in registration order, and by name and class identifier.
  std::vector<std::unique_ptr<detail::OperationNameImplBase>> registered;
  // Keys are views of the interned name text, which lives in the attribute uniquer.
  detail::NameMap<detail::OperationNameImplBase *> registeredByName;
  detail::TypeIDMap<detail::OperationNameImplBase *> registeredByID;
  // Unregistered names, created on first use.
  std::unordered_map<zelk::StringRef, std::unique_ptr<detail::OperationNameImplBase>> unregistered;

  ~Impl() {
    // Operation names and dialects refer to abstract kinds and uniqued strings; drop them first,
    // dialects in reverse load order.
    unregistered.clear();
    registered.clear();
    // A vector does not promise in which order it destroys its elements, so they are popped from
    // the back. The lookup maps still hold the old pointers at this point, so a dialect's
    // destructor must not look anything up by name.
    while (!dialects.empty())
      dialects.pop_back();
  }
};

// impl_ has to exist before the body runs, because loading the builtin dialect already writes to
// it.
VYRAContext::VYRAContext() : impl_(std::make_unique<Impl>()) { getOrLoadDialect<BuiltinDialect>(); }

// Defined here because destroying the unique_ptr needs the complete Impl.
VYRAContext::~VYRAContext() = default;

// Gives null for an unknown namespace, and also for a dialect whose constructor is still running,
// since it is recorded only afterwards.
Dialect *VYRAContext::getLoadedDialect(zelk::StringRef ns) const {
  Dialect *const *dialect = impl_->dialectsByName.find(ns);
  return dialect ? *dialect : nullptr;
}

Dialect *VYRAContext::getOrLoadDialect(zelk::StringRef ns, TypeID dialectID,
                                       zelk::function_ref<std::unique_ptr<Dialect>()> ctor) {
  // A repeated load with the same class returns the existing dialect and never calls ctor.
  if (Dialect *loaded = getLoadedDialect(ns)) {
    if (loaded->getTypeID() != dialectID)
      zelk::report_fatal_error(
          ("a dialect of another class is already loaded for namespace '" + ns + "'").c_str(),
          false);
    return loaded;
  }
  // Catches cycles: if A's constructor loads B and B's loads A, A is not in dialectsByName yet,
  // but it is in this set. Without the check the constructors would recurse endlessly.
  if (impl_->constructing.count(ns.view()))
    zelk::report_fatal_error(
        ("dialect '" + ns + "' is loaded again while its constructor runs").c_str(), false);
  std::string name = ns.str();
  impl_->constructing.insert(name);
  // The constructor may load other dialects, and those are recorded first. If A loads B here, the
  // load order is B, A, and teardown destroys A before B.
  std::unique_ptr<Dialect> dialect = ctor();
  impl_->constructing.erase(name);
  // The null test must come first, as the other two dereference the dialect.
  if (!dialect || dialect->getNamespace() != ns || dialect->getTypeID() != dialectID)
    zelk::report_fatal_error(
        ("the constructor for dialect '" + ns + "' made a dialect of another name or class")
            .c_str(),
        false);
  Dialect *result = dialect.get();
  impl_->dialects.push_back(std::move(dialect));
  bool inserted;
  // The key is the dialect's own namespace text, not ns, whose characters may not outlive this
  // call.
  impl_->dialectsByName.insert(result->getNamespace(), inserted) = result;
  return result;
}

bool VYRAContext::isDialectLoading(zelk::StringRef ns) const {
  return impl_->constructing.count(ns.view()) != 0 ||
         impl_->loadingForTesting.count(ns.view()) != 0;
}

// Marks do not nest: setting one twice is undone by a single clear, and clearing an absent one
// does nothing. A mark here never touches the record of constructors really running.
void VYRAContext::setDialectLoadingForTesting(zelk::StringRef ns, bool loading) {
  if (loading)
    impl_->loadingForTesting.insert(ns.str());
  else
    impl_->loadingForTesting.erase(ns.str());
}

// The result is a snapshot in load order; dialects loaded later do not appear in it.
std::vector<Dialect *> VYRAContext::getLoadedDialects() const {
  std::vector<Dialect *> result;
  for (const auto &d : impl_->dialects)
    result.push_back(d.get());
  return result;
}

std::vector<OperationName> VYRAContext::getRegisteredOperations() const {
  std::vector<OperationName> result;
  for (const auto &impl : impl_->registered)
    result.push_back(OperationName(impl.get()));
  return result;
}

// Finds registered names only; a name made by getOrCreateUnregisteredName still gives null.
detail::OperationNameImplBase *VYRAContext::lookupOperationName(zelk::StringRef name) const {
  detail::OperationNameImplBase *const *impl = impl_->registeredByName.find(name);
  return impl ? *impl : nullptr;
}

// The same text always yields the same object, so pointers can be compared. The registered names
// are not consulted, so a caller must try lookupOperationName first.
detail::OperationNameImplBase *VYRAContext::getOrCreateUnregisteredName(zelk::StringRef name) {
  auto it = impl_->unregistered.find(name);
  if (it != impl_->unregistered.end())
    return it->second.get();
  StringAttr interned = StringAttr::get(this, name);
  auto impl =
      std::make_unique<detail::OperationNameImplBase>(interned, nullptr, TypeID(), InterfaceMap());
  // Unregistered operations keep their properties as one attribute.
  impl->setPropertiesTypeID(TypeID::get<Attribute>());
  detail::OperationNameImplBase *result = impl.get();
  // The key views the interned text, because the map outlives the caller's string.
  impl_->unregistered.emplace(interned.getValue(), std::move(impl));
  return result;
}

void VYRAContext::registerOperationName(std::unique_ptr<detail::OperationNameImplBase> impl) {
  zelk::StringRef name = impl->getName().getValue();
  bool inserted;
  // This is a reference to the map's slot, so it is filled before anything else is inserted into
  // that map.
  detail::OperationNameImplBase *&byName = impl_->registeredByName.insert(name, inserted);
  if (!inserted)
    zelk::report_fatal_error(("operation '" + name + "' is already registered").c_str(), false);
  byName = impl.get();
  impl_->registeredByID.insert(impl->getTypeID(), inserted) = impl.get();
  // The move comes last, since impl.get() would be null after it.
  impl_->registered.push_back(std::move(impl));
}

void VYRAContext::reserveOperationNames(size_t more) {
  // The containers take a total, not an increase: with 100 names registered and 20 more expected,
  // n is 120.
  size_t n = impl_->registered.size() + more;
  impl_->registered.reserve(n);
  impl_->registeredByName.reserve(n);
  impl_->registeredByID.reserve(n);
  // Each registration interns its name and those of its attributes: a few strings.
  impl_->attributeUniquer.reserve(TypeID::get<StringAttr>(), 4 * more);
}

detail::OperationNameImplBase *VYRAContext::lookupOperationName(TypeID opClassID) const {
  detail::OperationNameImplBase *const *impl = impl_->registeredByID.find(opClassID);
  return impl ? *impl : nullptr;
}

StorageUniquer &VYRAContext::getAttributeUniquer() { return impl_->attributeUniquer; }
StorageUniquer &VYRAContext::getTypeUniquer() { return impl_->typeUniquer; }

const AbstractAttribute *VYRAContext::lookupAbstractAttribute(TypeID id) const {
  const std::unique_ptr<AbstractAttribute> *abs = impl_->abstractAttributes.find(id);
  return abs ? abs->get() : nullptr;
}

const AbstractType *VYRAContext::lookupAbstractType(TypeID id) const {
  const std::unique_ptr<AbstractType> *abs = impl_->abstractTypes.find(id);
  return abs ? abs->get() : nullptr;
}

void VYRAContext::registerAbstractAttribute(TypeID id, std::unique_ptr<AbstractAttribute> abs) {
  bool inserted;
  // insert returns the slot for the id, new or existing. Stopping on an existing one keeps
  // pointers already handed out from being freed by the assignment below.
  std::unique_ptr<AbstractAttribute> &slot = impl_->abstractAttributes.insert(id, inserted);
  if (!inserted)
    zelk::report_fatal_error("an attribute kind is registered twice", false);
  slot = std::move(abs);
}

void VYRAContext::registerAbstractType(TypeID id, std::unique_ptr<AbstractType> abs) {
  bool inserted;
  std::unique_ptr<AbstractType> &slot = impl_->abstractTypes.insert(id, inserted);
  if (!inserted)
    zelk::report_fatal_error("a type kind is registered twice", false);
  slot = std::move(abs);
}

DiagnosticEngine &VYRAContext::getDiagEngine() { return impl_->diagEngine; }

Type &VYRAContext::getVectorTypeCache(unsigned slot) {
  // Valid slots run from 0 to the size minus one. The slot is unsigned, so a negative argument
  // wraps to a huge value and is caught as well.
  if (slot >= kVectorTypeCacheSize)
    zelk::report_fatal_error("vector type cache slot out of range", false);
  return impl_->vectorTypes[slot];
}
Attribute &VYRAContext::getIntegerAttrCache(unsigned slot) {
  if (slot >= kIntegerAttrCacheSize)
    zelk::report_fatal_error("integer attribute cache slot out of range", false);
  return impl_->integerAttrs[slot];
}
Type &VYRAContext::getFunctionTypeCache(unsigned slot) {
  if (slot >= kFunctionTypeCacheSize)
    zelk::report_fatal_error("function type cache slot out of range", false);
  return impl_->functionTypes[slot];
}
Attribute &VYRAContext::getEmptyDictionaryCache() { return impl_->emptyDictionary; }

Type &VYRAContext::getBuiltinTypeCache(unsigned slot) {
  if (slot >= kBuiltinTypeCacheSize)
    zelk::report_fatal_error("builtin type cache slot out of range", false);
  return impl_->builtinTypes[slot];
}

detail::FileLineColLocTable &VYRAContext::getFileLineColLocTable() {
  return impl_->fileLineColLocs;
}

void *VYRAContext::allocateIR(size_t bytes) { return impl_->irAllocator.allocate(bytes); }
void VYRAContext::deallocateIR(void *p, size_t bytes) { impl_->irAllocator.deallocate(p, bytes); }

// Counts the storage of uniqued attributes and types, file locations included, but not operation
// memory from allocateIR.
size_t VYRAContext::getUniquedBytes() const {
  return impl_->attributeUniquer.getAllocator().getBytesAllocated() +
         impl_->typeUniquer.getAllocator().getBytesAllocated();
}

// Unlike lookupAbstractAttribute, this returns a reference, so an unregistered kind ends the
// program instead of giving null.
const AbstractAttribute &AbstractAttribute::lookup(TypeID typeID, VYRAContext *ctx) {
  const AbstractAttribute *abs = ctx->lookupAbstractAttribute(typeID);
  if (!abs)
    zelk::report_fatal_error("attribute kind used in a context that does not have it registered "
                             "(its dialect is not loaded)",
                             false);
  return *abs;
}

const AbstractType &AbstractType::lookup(TypeID typeID, VYRAContext *ctx) {
  const AbstractType *abs = ctx->lookupAbstractType(typeID);
  if (!abs)
    zelk::report_fatal_error("type kind used in a context that does not have it registered "
                             "(its dialect is not loaded)",
                             false);
  return *abs;
}

// The context is reached through the dialect, so a type or attribute belongs to the context its
// dialect was loaded in.
VYRAContext *Type::getContext() const { return getDialect().getContext(); }
VYRAContext *Attribute::getContext() const { return getDialect().getContext(); }

} // namespace vyra
