// Attribute lists, operation names (with the hooks of unregistered names) and operation states.
#include "vyra/IR/OperationSupport.h"

#include "vyra/IR/Block.h"
#include "vyra/IR/Dialect.h"
#include "vyra/IR/Rewrite.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {

//===----------------------------------------------------------------------===//
// NamedAttrList
//===----------------------------------------------------------------------===//

NamedAttrList::NamedAttrList(DictionaryAttr dict) {
  // A null dictionary gives an empty list.
  if (dict)
    attrs_.append(dict.begin(), dict.end());
}

// Replaces the content and works out dictionarySorted_ afresh. The flag means strictly ascending
// names, so a repeated name clears it: a, b, c is sorted, while a, a and a, c, b are not. Lists of
// no or one entry count as sorted.
void NamedAttrList::assign(zelk::ArrayRef<NamedAttribute> attrs) {
  attrs_.assign(attrs.begin(), attrs.end());
  dictionarySorted_ = true;
  for (size_t i = 1; i < attrs_.size() && dictionarySorted_; ++i)
    dictionarySorted_ = attrs_[i - 1].getNameStr() < attrs_[i].getNameStr();
}

void NamedAttrList::push_back(NamedAttribute attr) {
  // Comparing with the last entry is enough, because the flag already vouches for those before it.
  // Once cleared, the flag is not set again by adding entries.
  if (dictionarySorted_ && !attrs_.empty() && !(attrs_.back().getNameStr() < attr.getNameStr()))
    dictionarySorted_ = false;
  attrs_.push_back(attr);
}

// Adds without searching, so a name may end up in the list twice; set is the call that replaces.
void NamedAttrList::append(StringAttr name, Attribute value) {
  push_back(NamedAttribute(name, value));
}

void NamedAttrList::append(zelk::StringRef name, Attribute value) {
  // The name is interned in the value's context. A null value has no context to give and
  // stands for an absent attribute, so nothing is added.
  if (!value)
    return;
  append(StringAttr::get(value.getContext(), name), value);
}

// The last entry of `name` wins, as in the dictionary the list makes.
Attribute NamedAttrList::get(zelk::StringRef name) const {
  // The index is decremented in the test, which lets an unsigned counter run down to 0 without
  // wrapping: three entries are visited as 2, 1, 0, and an empty list not at all.
  for (size_t i = attrs_.size(); i-- > 0;)
    if (attrs_[i].getNameStr() == name)
      return attrs_[i].getValue();
  return Attribute();
}

// Works like the lookup by text but compares the StringAttr itself.
Attribute NamedAttrList::get(StringAttr name) const {
  for (size_t i = attrs_.size(); i-- > 0;)
    if (attrs_[i].getName() == name)
      return attrs_[i].getValue();
  return Attribute();
}

// Unlike get, this tells an entry with a null value from a missing one.
std::optional<NamedAttribute> NamedAttrList::getNamed(zelk::StringRef name) const {
  for (size_t i = attrs_.size(); i-- > 0;)
    if (attrs_[i].getNameStr() == name)
      return attrs_[i];
  return std::nullopt;
}

// Leaves exactly one entry of the name, at the place of the first. With a=1, b=2, a=3, setting a
// to 9 gives a=9, b=2 and returns 3, the value get would have found. A new name is added at the
// end and null is returned.
Attribute NamedAttrList::set(StringAttr name, Attribute value) {
  Attribute old;
  bool found = false;
  // The index stays put after an erase, because the next entry has moved into the freed place.
  for (size_t i = 0; i < attrs_.size();) {
    if (attrs_[i].getName() != name) {
      ++i;
      continue;
    }
    old = attrs_[i].getValue();
    if (!found) {
      attrs_[i].setValue(value);
      found = true;
      ++i;
    } else {
      attrs_.erase(attrs_.begin() + i); // a repeated entry: the one set stays
    }
  }
  if (!found)
    push_back(NamedAttribute(name, value));
  return old;
}

// An existing entry supplies its StringAttr, so the name need not be interned again. A null value
// overwrites an existing entry with null but adds nothing for a new name, since append skips null
// values.
Attribute NamedAttrList::set(zelk::StringRef name, Attribute value) {
  for (const NamedAttribute &e : attrs_)
    if (e.getNameStr() == name)
      return set(e.getName(), value);
  append(name, value);
  return Attribute();
}

// Removes all entries of the name and returns the value of the last one: erasing a from a=1, b=2,
// a=3 leaves b=2 and returns 3. Null means the name was not found, or that its last value was
// null.
Attribute NamedAttrList::erase(zelk::StringRef name) {
  Attribute old;
  for (size_t i = 0; i < attrs_.size();) {
    if (attrs_[i].getNameStr() == name) {
      old = attrs_[i].getValue();
      attrs_.erase(attrs_.begin() + i);
    } else {
      ++i;
    }
  }
  return old;
}

// The list is not changed, so it can be extended and used again for another dictionary.
DictionaryAttr NamedAttrList::getDictionary(VYRAContext *ctx) const {
  return DictionaryAttr::get(ctx, attrs_);
}

//===----------------------------------------------------------------------===//
// OperationNameImplBase: the behaviour of unregistered names
//===----------------------------------------------------------------------===//

namespace detail {

OperationNameImplBase::~OperationNameImplBase() = default;

// An unregistered operation is never folded; the result list is left untouched.
zelk::LogicalResult OperationNameImplBase::foldHook(Operation *, zelk::ArrayRef<Attribute>,
                                                    zelk::SmallVectorImpl<OpFoldResult> &) {
  return zelk::failure();
}
void OperationNameImplBase::getCanonicalizationPatterns(RewritePatternSet &, VYRAContext *) {}
// Nothing is known about an unregistered operation, so the answer is no for every trait.
bool OperationNameImplBase::hasTrait(TypeID) { return false; }
OperationNameImplBase::ParseAssemblyFn OperationNameImplBase::getParseAssemblyFn() {
  // Callers have to test for null before calling the parse function.
  return nullptr;
}
void OperationNameImplBase::populateDefaultAttrs(const OperationName &, NamedAttrList &) {}
void OperationNameImplBase::printAssembly(Operation *, OpAsmPrinter &, zelk::StringRef) {}
// With no definition to check against, an unregistered operation is accepted as it stands, and so
// are its regions below.
zelk::LogicalResult OperationNameImplBase::verifyInvariants(Operation *) { return zelk::success(); }
zelk::LogicalResult OperationNameImplBase::verifyRegionInvariants(Operation *) {
  return zelk::success();
}
// No name is inherent here, so the attributes of an unregistered operation are found only in its
// dictionary.
std::optional<Attribute> OperationNameImplBase::getInherentAttr(Operation *, zelk::StringRef) {
  return std::nullopt;
}
// The value is dropped, not moved to the dictionary.
void OperationNameImplBase::setInherentAttr(Operation *, StringAttr, Attribute) {}
void OperationNameImplBase::populateInherentAttrs(Operation *, NamedAttrList &) {}
zelk::LogicalResult
OperationNameImplBase::verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                           zelk::function_ref<InFlightDiagnostic()>) {
  return zelk::success();
}

// Unregistered operations keep their properties as one attribute (null when they have none).
int OperationNameImplBase::getOpPropertyByteSize() { return sizeof(Attribute); }
void OperationNameImplBase::initProperties(const OperationName &, OpaqueProperties storage,
                                           OpaqueProperties init) {
  // The storage is raw memory, so the attribute is constructed in place instead of being assigned.
  // Without an initial record it starts as null.
  new (storage.get()) Attribute(init ? *init.as<Attribute>() : Attribute());
}
// Ends the attribute but frees nothing: for an operation's record the memory belongs to the
// operation's allocation, which destroy releases.
void OperationNameImplBase::deleteProperties(OpaqueProperties p) {
  if (p)
    p.as<Attribute>()->~Attribute();
}
// Nothing to fill in, as initProperties already made the attribute null or a copy.
void OperationNameImplBase::populateDefaultProperties(const OperationName &, OpaqueProperties) {}
// Any attribute is accepted as it is, null included, and replaces the old one. This cannot fail,
// so the error callback goes unused. The storage must already hold a constructed attribute.
zelk::LogicalResult
OperationNameImplBase::setPropertiesFromAttr(const OperationName &, OpaqueProperties p,
                                             Attribute attr,
                                             zelk::function_ref<InFlightDiagnostic()>) {
  *p.as<Attribute>() = attr;
  return zelk::success();
}
Attribute OperationNameImplBase::getPropertiesAsAttr(Operation *op) {
  OpaqueProperties p = op->getPropertiesStorage();
  return p ? *p.as<Attribute>() : Attribute();
}
// Assigns, so both records must already be constructed; neither pointer may be null.
void OperationNameImplBase::copyProperties(OpaqueProperties dst, OpaqueProperties src) {
  *dst.as<Attribute>() = *src.as<Attribute>();
}
bool OperationNameImplBase::compareProperties(OpaqueProperties a, OpaqueProperties b) {
  return *a.as<Attribute>() == *b.as<Attribute>();
}
// Hashes the same attribute that compareProperties compares, so equal records get equal hashes. A
// change to one has to be made to the other.
zelk::hash_code OperationNameImplBase::hashProperties(OpaqueProperties p) {
  return hash_value(*p.as<Attribute>());
}

} // namespace detail

//===----------------------------------------------------------------------===//
// OperationName and RegisteredOperationName
//===----------------------------------------------------------------------===//

static detail::OperationNameImplBase *nameImplFor(zelk::StringRef name, VYRAContext *ctx) {
  // A registered model takes precedence. Otherwise the context supplies the model for the
  // unregistered name, so an OperationName can be made from any text.
  if (detail::OperationNameImplBase *impl = ctx->lookupOperationName(name))
    return impl;
  return ctx->getOrCreateUnregisteredName(name);
}

OperationName::OperationName(zelk::StringRef name, VYRAContext *ctx)
    : impl_(nameImplFor(name, ctx)) {}

zelk::StringRef OperationName::getDialectNamespace() const {
  // Without a dialect object the namespace is taken from the name, up to the first dot:
  // foo.bar.baz gives foo. A name without a dot gives an empty string.
  if (Dialect *d = getDialect())
    return d->getNamespace();
  zelk::StringRef name = getStringRef();
  size_t dot = name.find('.');
  return dot == zelk::StringRef::npos ? zelk::StringRef() : name.substr(0, dot);
}

// Only looks the name up. Unlike the OperationName constructor, it creates no model for an unknown
// name.
std::optional<RegisteredOperationName> RegisteredOperationName::lookup(zelk::StringRef name,
                                                                       VYRAContext *ctx) {
  if (detail::OperationNameImplBase *impl = ctx->lookupOperationName(name))
    return RegisteredOperationName(impl);
  return std::nullopt;
}

// The same lookup by the identifier of the operation's class instead of its name.
std::optional<RegisteredOperationName> RegisteredOperationName::lookup(TypeID typeID,
                                                                       VYRAContext *ctx) {
  if (detail::OperationNameImplBase *impl = ctx->lookupOperationName(typeID))
    return RegisteredOperationName(impl);
  return std::nullopt;
}

// Takes ownership of the model and passes it on to the context.
void RegisteredOperationName::insert(std::unique_ptr<Impl> model,
                                     zelk::ArrayRef<zelk::StringRef> attrNames) {
  if (!model->isRegistered())
    zelk::report_fatal_error("a registered operation model needs its class's identifier", false);
  VYRAContext *ctx = model->getName().getContext();
  // The names are interned in the model's context, so they can be compared directly with the
  // StringAttr names of attribute entries, as Operation::createImpl does.
  zelk::SmallVector<StringAttr, 4> names;
  for (zelk::StringRef n : attrNames)
    names.push_back(StringAttr::get(ctx, n));
  // Has to happen before the next line, which moves the model away.
  model->setAttributeNames(std::move(names));
  ctx->registerOperationName(std::move(model));
}

//===----------------------------------------------------------------------===//
// OperationState
//===----------------------------------------------------------------------===//

OperationState::OperationState(Location loc, zelk::StringRef opName)
    : location(loc), name(opName, loc.getContext()) {}
OperationState::OperationState(Location loc, OperationName opName) : location(loc), name(opName) {}
// A properties record is deleted along with the state only if the state owns it.
OperationState::~OperationState() { releaseProperties(); }

// Deletes the record only when it is owned, then forgets it in either case. The reset makes a
// second call harmless and leaves the state ready for another record.
void OperationState::releaseProperties() {
  if (ownsProperties_ && properties_ && propertiesDeleter_)
    propertiesDeleter_(properties_);
  properties_ = nullptr;
  propertiesID_ = TypeID();
  propertiesDeleter_ = nullptr;
  propertiesSetter_ = nullptr;
  ownsProperties_ = false;
}

// The state keeps ownership of the returned region. The pointer stays valid when more regions are
// added, because the vector holds pointers and not the regions themselves.
Region *OperationState::addRegion() {
  regions.push_back(std::make_unique<Region>());
  return regions.back().get();
}

// A null pointer may be passed: it still counts as a region, and Operation::create then leaves
// that region of the operation as constructed.
void OperationState::addRegion(std::unique_ptr<Region> &&region) {
  regions.push_back(std::move(region));
}

} // namespace vyra
