// An operation: name, location, operands, results, properties, discardable attributes, regions.
#pragma once

#include "vyra/IR/OperationSupport.h"

namespace vyra {

class OpPrintingFlags {
public:
  OpPrintingFlags &printGenericOpForm(bool enable = true) {
    generic_ = enable;
    return *this;
  }
  bool shouldPrintGenericOpForm() const { return generic_; }
  // The operations are known to verify (the caller verified them): the printer does not run
  // each operation's checks again before it chooses the custom form.
  OpPrintingFlags &assumeVerified(bool enable = true) {
    assumeVerified_ = enable;
    return *this;
  }
  bool shouldAssumeVerified() const { return assumeVerified_; }

private:
  bool generic_ = false;
  bool assumeVerified_ = false;
};

// Operations are allocated in one block: [results, last first][Operation][operands][regions]
// [properties]. They live in a block's list, which owns them.
class Operation {
public:
  // An operation has at most this many regions (the text parser, the bytecode reader and create
  // hold to it).
  static constexpr unsigned kMaxRegions = 255;

  // Creates an operation from the state (not inserted anywhere). The registered model copies
  // the state's properties record (when it is of the class's type) and fills defaults.
  static Operation *create(const OperationState &state);
  static Operation *create(Location loc, OperationName name, TypeRange resultTypes,
                           ValueRange operands, NamedAttrList &&attributes,
                           OpaqueProperties properties, unsigned numRegions);
  // The same without attribute entries (the bytecode reader's form).
  static Operation *create(Location loc, OperationName name, TypeRange resultTypes,
                           ValueRange operands, OpaqueProperties properties, unsigned numRegions) {
    return createImpl(loc, name, resultTypes, operands, {}, properties, numRegions);
  }
  // Unlinks from the parent block (if any) and frees the operation and its regions.
  void erase();
  // Frees the operation; it must not be in a block.
  void destroy();
  // Unlinks from the parent block without freeing.
  void remove();

  OperationName getName() const { return name_; }
  bool isRegistered() const { return name_.isRegistered(); }
  Dialect *getDialect() const { return name_.getDialect(); }
  VYRAContext *getContext() const { return name_.getContext(); }
  Location getLoc() const { return loc_; }
  void setLoc(Location loc) { loc_ = loc; }

  Block *getBlock() const { return block_; }
  Operation *getParentOp() const;
  Region *getParentRegion() const;
  Operation *getNextNode() const { return next_; }
  Operation *getPrevNode() const { return prev_; }

  // Operands.
  unsigned getNumOperands() const { return numOperands_; }
  zelk::MutableArrayRef<OpOperand> getOpOperands() {
    return zelk::MutableArrayRef<OpOperand>(operandStorage(), numOperands_);
  }
  OpOperand &getOpOperand(unsigned i) { return operandStorage()[i]; }
  Value getOperand(unsigned i) const { return operandStorage()[i].get(); }
  void setOperand(unsigned i, Value v) { operandStorage()[i].set(v); }
  OperandRange getOperands() const { return OperandRange(operandStorage(), numOperands_); }
  TypeRange getOperandTypes() const { return TypeRange(getOperands()); }

  // Results.
  unsigned getNumResults() const { return numResults_; }
  OpResult getResult(unsigned i) const { return OpResult(Value(resultImpl(i))); }
  ResultRange getResults() const {
    return numResults_ ? ResultRange(resultImpl(0), numResults_) : ResultRange();
  }
  TypeRange getResultTypes() const { return TypeRange(getResults()); }

  // Regions.
  unsigned getNumRegions() const { return numRegions_; }
  Region &getRegion(unsigned i);
  zelk::MutableArrayRef<Region> getRegions();

  // Properties.
  OpaqueProperties getPropertiesStorage() const {
    return propertiesSize_ ? OpaqueProperties(propertiesStorage()) : OpaqueProperties(nullptr);
  }
  template <typename T> T &getOrCreateProperties() { return *propertiesStorage<T>(); }
  Attribute getPropertiesAsAttribute();
  zelk::LogicalResult
  setPropertiesFromAttribute(Attribute attr, zelk::function_ref<InFlightDiagnostic()> emitError);
  void copyProperties(OpaqueProperties src);

  // Attributes. Discardable attributes are the free-form dictionary; inherent ones live in the
  // properties record of registered operations.
  DictionaryAttr getDiscardableAttrDictionary() const { return attrs_; }
  zelk::ArrayRef<NamedAttribute> getDiscardableAttrs() const { return attrs_.getValue(); }
  void setDiscardableAttrs(DictionaryAttr attrs) { attrs_ = attrs; }
  Attribute getDiscardableAttr(zelk::StringRef name) const { return attrs_.get(name); }
  void setDiscardableAttr(zelk::StringRef name, Attribute value);
  Attribute removeDiscardableAttr(zelk::StringRef name);
  std::optional<Attribute> getInherentAttr(zelk::StringRef name);
  void setInherentAttr(StringAttr name, Attribute value);
  // The discardable entries plus the present inherent ones, sorted.
  DictionaryAttr getAttrDictionary();
  zelk::ArrayRef<NamedAttribute> getAttrs() { return getAttrDictionary().getValue(); }
  // Inherent when the name is one, else discardable.
  Attribute getAttr(zelk::StringRef name);
  void setAttr(zelk::StringRef name, Attribute value);
  void setAttr(StringAttr name, Attribute value);
  Attribute removeAttr(zelk::StringRef name);
  bool hasAttr(zelk::StringRef name) { return static_cast<bool>(getAttr(name)); }
  void setAttrs(DictionaryAttr attrs);

  // Diagnostics at the operation's location. `emitOpError` prefixes "'NAME' op ".
  InFlightDiagnostic emitError(zelk::StringRef message = {});
  InFlightDiagnostic emitOpError(zelk::StringRef message = {});
  InFlightDiagnostic emitWarning(zelk::StringRef message = {});
  InFlightDiagnostic emitRemark(zelk::StringRef message = {});

  void print(zelk::raw_ostream &os, OpPrintingFlags flags = {});
  void dump();

  template <typename FnT> void walk(FnT &&fn);

  // Layout helpers for the block list.
  void linkAfter(Block *block, Operation *prev);

private:
  friend class Block;
  Operation(Location loc, OperationName name, unsigned numResults, unsigned numOperands,
            unsigned numRegions, int propertiesSize, DictionaryAttr attrs);
  ~Operation();
  // The body of both `create`s; the attribute entries are only read.
  static Operation *createImpl(Location loc, OperationName name, TypeRange resultTypes,
                               ValueRange operands, zelk::ArrayRef<NamedAttribute> attributes,
                               OpaqueProperties properties, unsigned numRegions);

  OpOperand *operandStorage() const {
    return reinterpret_cast<OpOperand *>(const_cast<Operation *>(this) + 1);
  }
  detail::OpResultImpl *resultImpl(unsigned i) const {
    return reinterpret_cast<detail::OpResultImpl *>(const_cast<Operation *>(this)) - 1 - i;
  }
  Region *regionStorage() const;
  void *propertiesStorage() const;
  template <typename T> T *propertiesStorage() const {
    return static_cast<T *>(propertiesStorage());
  }

  Operation *prev_ = nullptr;
  Operation *next_ = nullptr;
  Block *block_ = nullptr;
  OperationName name_;
  Location loc_;
  DictionaryAttr attrs_;
  unsigned numResults_;
  unsigned numOperands_;
  unsigned numRegions_ : 8; // up to kMaxRegions
  unsigned propertiesSize_ : 24;
};

zelk::raw_ostream &operator<<(zelk::raw_ostream &os, Operation &op);

} // namespace vyra
