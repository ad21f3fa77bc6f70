// Operations: creation from a state in one allocation, destruction, attributes, diagnostics.
#include "vyra/IR/Operation.h"

#include <cstdlib>

#include "vyra/IR/Block.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {

// Memory layout, one allocation:
//   [result N-1 ... result 0][Operation][operands][regions][properties]
// Result i sits i+1 slots before the operation; the properties record follows the regions
// (every piece before it is a multiple of 16 bytes long, so it is 16-byte aligned).
static_assert(sizeof(detail::OpResultImpl) % 16 == 0, "result slots keep 16-byte alignment");
static_assert(sizeof(Operation) % 16 == 0, "the operation keeps 16-byte alignment");
static_assert(sizeof(OpOperand) % 16 == 0, "operand slots keep 16-byte alignment");
static_assert(sizeof(Region) % 16 == 0, "regions keep 16-byte alignment");

// Adding 15 and clearing the low four bits gives the next multiple of 16: 0 stays 0, 1 becomes 16,
// 16 stays 16 and 17 becomes 32.
static size_t roundUp16(size_t n) { return (n + 15) & ~size_t(15); }

// The bytes of the one allocation that holds an operation; create and destroy both use it.
static size_t allocationSize(size_t numResults, size_t numOperands, size_t numRegions,
                             size_t propertiesSize) {
  // Only the record's size needs rounding, since the asserts above make the other sizes multiples
  // of 16. The total must come out the same at creation and at destruction, so the counts and the
  // record size kept in the operation must not change in between.
  return numResults * sizeof(detail::OpResultImpl) + sizeof(Operation) +
         numOperands * sizeof(OpOperand) + numRegions * sizeof(Region) + roundUp16(propertiesSize);
}

// Fills in the fixed part only. The results, operands, regions and record around it are still raw
// memory at this point and are built by createImpl. The cast of propertiesSize relies on
// createImpl having refused negative sizes.
Operation::Operation(Location loc, OperationName name, unsigned numResults, unsigned numOperands,
                     unsigned numRegions, int propertiesSize, DictionaryAttr attrs)
    : name_(name), loc_(loc), attrs_(attrs), numResults_(numResults), numOperands_(numOperands),
      numRegions_(numRegions), propertiesSize_(static_cast<unsigned>(propertiesSize)) {}

// Ends the operation's own members only; destroy has already ended the record and the regions when
// this runs.
Operation::~Operation() = default;

// The attribute list is only read here, although it is taken as an rvalue: nothing is moved out of
// it.
Operation *Operation::create(Location loc, OperationName name, TypeRange resultTypes,
                             ValueRange operands, NamedAttrList &&attributes,
                             OpaqueProperties properties, unsigned numRegions) {
  return createImpl(loc, name, resultTypes, operands, attributes.getAttrs(), properties,
                    numRegions);
}

// Both public ways to create an operation end here. The new operation is in no block; the caller
// inserts it, or ends it with destroy.
Operation *Operation::createImpl(Location loc, OperationName name, TypeRange resultTypes,
                                 ValueRange operands, zelk::ArrayRef<NamedAttribute> attributes,
                                 OpaqueProperties properties, unsigned numRegions) {
  detail::OperationNameImplBase *impl = name.getImpl();
  VYRAContext *ctx = name.getContext();
  // The limits are checked before memory is taken. A count equal to kMaxRegions is still accepted.
  if (numRegions > kMaxRegions)
    zelk::report_fatal_error("an operation has at most 255 regions", false);
  // The size comes from the name's model. The model for unregistered names reports the size of one
  // Attribute, so such an operation has a record even when it was given no properties.
  int propSize = impl->getOpPropertyByteSize();
  // The negative test has to come before the cast to size_t below, which would turn -1 into a huge
  // size. The largest accepted size is 16777215 bytes.
  if (propSize < 0 || propSize >= (1 << 24))
    zelk::report_fatal_error("properties record too large", false);
  size_t numResults = resultTypes.size();
  size_t numOperands = operands.size();

  // The results come first in memory, so the operation starts this many bytes in. With two
  // results, result 1 is in the first slot, result 0 in the second, and the operation follows.
  size_t resultBytes = numResults * sizeof(detail::OpResultImpl);
  char *mem = static_cast<char *>(ctx->allocateIR(
      allocationSize(numResults, numOperands, numRegions, static_cast<size_t>(propSize))));

  // The operation is built before its trailing parts because their addresses are computed from the
  // counts it stores: the regions from numOperands_, the record from numRegions_ as well. The
  // attributes start as the empty dictionary rather than a null one.
  Operation *op = new (mem + resultBytes)
      Operation(loc, name, static_cast<unsigned>(numResults), static_cast<unsigned>(numOperands),
                numRegions, propSize, DictionaryAttr::get(ctx));
  for (size_t i = 0; i < numResults; ++i)
    new (op->resultImpl(static_cast<unsigned>(i)))
        detail::OpResultImpl(resultTypes[i], static_cast<unsigned>(i));
  for (size_t i = 0; i < numOperands; ++i)
    new (op->operandStorage() + i) OpOperand(op, operands[i]);
  // The regions are built with this operation as their owner. Creation from a state moves bodies
  // into them afterwards.
  for (unsigned i = 0; i < numRegions; ++i)
    new (op->regionStorage() + i) Region(op);

  // The record: a copy of the given one (or all-absent), with defaults filled by the model.
  if (propSize > 0)
    impl->initProperties(name, OpaqueProperties(op->propertiesStorage()), properties);

  // No entries: the dictionary stays the empty one.
  if (attributes.empty())
    return op;
  // Entries named like an inherent attribute go into the record; the rest stay discardable.
  zelk::ArrayRef<StringAttr> inherentNames = impl->getAttributeNames();
  // Names are compared as StringAttr values, not as text.
  auto isInherent = [&](const NamedAttribute &entry) {
    for (StringAttr n : inherentNames)
      if (n == entry.getName())
        return true;
    return false;
  };
  // Looks for the first inherent entry, so that a list without one goes into the dictionary
  // directly, with no temporary list. Take the inherent name b and the entries a, b, c: the index
  // stops at 1, a starts the discardable list, b goes into the record and c is added after a.
  size_t firstInherent = 0;
  while (firstInherent < attributes.size() && !isInherent(attributes[firstInherent]))
    ++firstInherent;
  if (firstInherent == attributes.size()) {
    op->attrs_ = DictionaryAttr::get(ctx, attributes);
  } else {
    NamedAttrList discardable(attributes.take_front(firstInherent));
    // The remaining part still includes the entry at firstInherent, so that entry reaches the
    // record through this loop too. The record was initialised above, which setInherentAttr
    // depends on.
    for (const NamedAttribute &entry : attributes.drop_front(firstInherent)) {
      if (isInherent(entry))
        impl->setInherentAttr(op, entry.getName(), entry.getValue());
      else
        discardable.push_back(entry);
    }
    op->attrs_ = discardable.getDictionary(ctx);
  }
  return op;
}

// Builds the operation through createImpl, then applies what only a state can carry: a properties
// attribute and region bodies. The state is const, yet its regions lose their bodies to the
// operation, so it cannot supply them a second time.
Operation *Operation::create(const OperationState &state) {
  detail::OperationNameImplBase *impl = state.name.getImpl();
  // The state's record is copied only when it is of the type the operation stores.
  OpaqueProperties init = state.getPropertiesID() == impl->getPropertiesTypeID()
                              ? state.getRawProperties()
                              : OpaqueProperties(nullptr);
  // The state's attribute list is read in place, not copied.
  Operation *op =
      createImpl(state.location, state.name, TypeRange(zelk::ArrayRef<Type>(state.types)),
                 ValueRange(zelk::ArrayRef<Value>(state.operands)), state.attributes.getAttrs(),
                 init, static_cast<unsigned>(state.regions.size()));
  // A properties attribute still to be converted (the generic form): it goes in before the
  // inherent entries of the attribute list would, so convert it, then apply those again.
  if (state.propertiesAttr && op->propertiesSize_ > 0) {
    (void)impl->setPropertiesFromAttr(state.name, op->getPropertiesStorage(), state.propertiesAttr,
                                      nullptr);
    // The conversion may have overwritten the inherent values that createImpl stored. Applying
    // them again makes an entry of the attribute list win over the same name in the properties
    // attribute. Names that are not in the list keep their converted value.
    for (StringAttr n : impl->getAttributeNames())
      if (Attribute v = state.attributes.get(n))
        impl->setInherentAttr(op, n, v);
  }
  // A null region pointer is allowed and leaves the operation's region as createImpl built it.
  for (size_t i = 0; i < state.regions.size(); ++i)
    if (state.regions[i])
      op->getRegion(static_cast<unsigned>(i)).takeBody(*state.regions[i]);
  return op;
}

// Ends the parts in the trailing storage, then the operation, then gives the whole allocation back
// to the context. The pointer is dangling afterwards.
void Operation::destroy() {
  if (block_)
    zelk::report_fatal_error("destroying an operation that is still in a block", false);
  // The record goes first, while name_ and the counts that locate it can still be read. With size
  // 0 no record was ever built, so there is nothing to end.
  if (propertiesSize_ > 0)
    name_.getImpl()->deleteProperties(OpaqueProperties(propertiesStorage()));
  for (unsigned i = 0; i < numRegions_; ++i)
    regionStorage()[i].~Region();
  // The allocation starts at the last result's slot, not at this, so the pointer to give back lies
  // numResults_ slots earlier.
  char *mem = reinterpret_cast<char *>(this) - numResults_ * sizeof(detail::OpResultImpl);
  // The size and the context are read before the destructor call, because the members may not be
  // used after it.
  size_t total = allocationSize(numResults_, numOperands_, numRegions_, propertiesSize_);
  VYRAContext *ctx = getContext();
  this->~Operation();
  ctx->deallocateIR(mem, total);
}

// Unlinks first, since destroy stops the program for an operation that is still in a block. An
// operation outside any block is destroyed directly.
void Operation::erase() {
  if (block_)
    block_->remove(this);
  destroy();
}

// Unlinks without destroying, so the operation can be inserted elsewhere. Outside a block this
// does nothing.
void Operation::remove() {
  if (block_)
    block_->remove(this);
}

// A detached operation has no parent, so this and getParentRegion return null for it.
Operation *Operation::getParentOp() const { return block_ ? block_->getParentOp() : nullptr; }
Region *Operation::getParentRegion() const { return block_ ? block_->getParent() : nullptr; }

// The index is not checked; it must be less than the number of regions.
Region &Operation::getRegion(unsigned i) { return regionStorage()[i]; }
// This is a view of the operation's own storage, valid only as long as the operation lives.
zelk::MutableArrayRef<Region> Operation::getRegions() {
  return zelk::MutableArrayRef<Region>(regionStorage(), numRegions_);
}
// The regions begin right after the last operand slot, so with three operands they start three
// slots past operandStorage.
Region *Operation::regionStorage() const {
  return reinterpret_cast<Region *>(operandStorage() + numOperands_);
}
// When the operation has no record this is the end of the allocation and must not be read, which
// is why callers look at propertiesSize_ first.
void *Operation::propertiesStorage() const { return regionStorage() + numRegions_; }

// Insertion happens before an iterator, so the place after prev is given as the operation
// following it. In a block holding a and b, prev = a inserts before b, and a null prev inserts
// before a, at the front. A non-null prev must belong to this block.
void Operation::linkAfter(Block *block, Operation *prev) {
  block->insert(Block::iterator(prev ? prev->next_ : block->front_, block), this);
}

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

Attribute Operation::getPropertiesAsAttribute() {
  // For an unregistered name this is the stored attribute itself, null when none was set.
  return name_.getImpl()->getPropertiesAsAttr(this);
}

zelk::LogicalResult
Operation::setPropertiesFromAttribute(Attribute attr,
                                      zelk::function_ref<InFlightDiagnostic()> emitError) {
  return name_.getImpl()->setPropertiesFromAttr(name_, getPropertiesStorage(), attr, emitError);
}

// Does nothing when the operation has no record or src is null. The record is passed untyped, so
// src must point to the type that this name's model stores.
void Operation::copyProperties(OpaqueProperties src) {
  if (propertiesSize_ > 0 && src)
    name_.getImpl()->copyProperties(getPropertiesStorage(), src);
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

static bool isInherentName(const OperationName &name, zelk::StringRef attrName) {
  // Compares text, so a caller that holds only a string need not intern it first.
  for (StringAttr n : name.getAttributeNames())
    if (n.getValue() == attrName)
      return true;
  return false;
}

// A null value removes the entry. The name is not checked against the inherent names here; setAttr
// makes that choice.
void Operation::setDiscardableAttr(zelk::StringRef name, Attribute value) {
  // The dictionary is not edited in place: its entries are copied to a list, changed there and
  // made into a new dictionary.
  NamedAttrList list(attrs_);
  if (value)
    list.set(StringAttr::get(getContext(), name), value);
  else
    list.erase(name);
  attrs_ = list.getDictionary(getContext());
}

Attribute Operation::removeDiscardableAttr(zelk::StringRef name) {
  Attribute old = attrs_.get(name);
  // A new dictionary is made only when the name was present; otherwise attrs_ is left alone and
  // null is returned.
  if (old) {
    NamedAttrList list(attrs_);
    list.erase(name);
    attrs_ = list.getDictionary(getContext());
  }
  return old;
}

// An empty optional is the model's answer for a name it does not know as inherent; the model of
// unregistered names gives it for every name.
std::optional<Attribute> Operation::getInherentAttr(zelk::StringRef name) {
  return name_.getImpl()->getInherentAttr(this, name);
}

// The model of unregistered names ignores this call, so the value is not stored anywhere.
void Operation::setInherentAttr(StringAttr name, Attribute value) {
  name_.getImpl()->setInherentAttr(this, name, value);
}

// Gives the discardable and inherent attributes as one dictionary. Without inherent names the
// stored dictionary is returned as it is; otherwise a new one is put together on each call.
DictionaryAttr Operation::getAttrDictionary() {
  if (name_.getAttributeNames().empty())
    return attrs_;
  NamedAttrList list(attrs_);
  name_.getImpl()->populateInherentAttrs(this, list);
  return list.getDictionary(getContext());
}

Attribute Operation::getAttr(zelk::StringRef name) {
  // An inherent name is looked up only in the record, so a discardable entry of the same name
  // would not be found. An unset inherent attribute reads as null.
  if (isInherentName(name_, name)) {
    std::optional<Attribute> v = getInherentAttr(name);
    return v ? *v : Attribute();
  }
  return attrs_.get(name);
}

// Sends the value to the same place where getAttr looks for it: the record for inherent names, the
// dictionary for others.
void Operation::setAttr(StringAttr name, Attribute value) {
  if (isInherentName(name_, name.getValue()))
    setInherentAttr(name, value);
  else
    setDiscardableAttr(name.getValue(), value);
}

void Operation::setAttr(zelk::StringRef name, Attribute value) {
  setAttr(StringAttr::get(getContext(), name), value);
}

Attribute Operation::removeAttr(zelk::StringRef name) {
  if (isInherentName(name_, name)) {
    // The old value has to be read before the next line overwrites it with null. An inherent
    // attribute is removed by setting it to null, since its place in the record remains.
    Attribute old = getAttr(name);
    setInherentAttr(StringAttr::get(getContext(), name), Attribute());
    return old;
  }
  return removeDiscardableAttr(name);
}

// Replaces both kinds of attribute. With the inherent name b, the entries a=1 and b=2 put b into
// the record and leave a dictionary holding only a.
void Operation::setAttrs(DictionaryAttr attrs) {
  NamedAttrList discardable;
  // Each inherent name is set, to null when attrs lacks it, so no earlier value survives. A null
  // attrs therefore clears everything.
  for (StringAttr n : name_.getAttributeNames())
    setInherentAttr(n, attrs ? attrs.get(n) : Attribute());
  if (attrs)
    for (const NamedAttribute &e : attrs)
      if (!isInherentName(name_, e.getNameStr()))
        discardable.push_back(e);
  attrs_ = discardable.getDictionary(getContext());
}

//===----------------------------------------------------------------------===//
// Diagnostics
//===----------------------------------------------------------------------===//

InFlightDiagnostic Operation::emitError(zelk::StringRef message) {
  // The diagnostic is returned rather than finished here, so the caller can stream more text onto
  // it.
  InFlightDiagnostic d = vyra::emitError(loc_);
  d << message;
  return d;
}

InFlightDiagnostic Operation::emitOpError(zelk::StringRef message) {
  InFlightDiagnostic d = vyra::emitError(loc_);
  // The operation's name goes in front of the message: for foo.bar and the message "has no body"
  // the text reads 'foo.bar' op has no body.
  d << "'" << quotedInput(name_.getStringRef()) << "' op " << message;
  return d;
}

InFlightDiagnostic Operation::emitWarning(zelk::StringRef message) {
  InFlightDiagnostic d = vyra::emitWarning(loc_);
  d << message;
  return d;
}

InFlightDiagnostic Operation::emitRemark(zelk::StringRef message) {
  InFlightDiagnostic d = vyra::emitRemark(loc_);
  d << message;
  return d;
}

} // namespace vyra
