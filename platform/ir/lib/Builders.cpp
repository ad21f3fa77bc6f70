// Builders of types, attributes and operations.
#include "vyra/IR/Builders.h"

#include "vyra/IR/VYRAContext.h"

namespace vyra {

Location Builder::getUnknownLoc() { return UnknownLoc::get(context_); }
Location Builder::getFileLineColLoc(zelk::StringRef file, unsigned line, unsigned col) {
  return FileLineColLoc::get(context_, file, line, col);
}

// The signedness is left to the default of IntegerType::get; the fixed-width helpers below build
// their types through this overload.
IntegerType Builder::getIntegerType(unsigned width) { return IntegerType::get(context_, width); }
// False selects Unsigned, not "no sign given": getIntegerType(8, false) is a different uniqued
// type from a signless 8-bit integer, because signedness is part of the key.
IntegerType Builder::getIntegerType(unsigned width, bool isSigned) {
  return IntegerType::get(context_, width, isSigned ? IntegerType::Signed : IntegerType::Unsigned);
}
FloatType Builder::getF16Type() { return FloatType::getF16(context_); }
FloatType Builder::getBF16Type() { return FloatType::getBF16(context_); }
FloatType Builder::getF32Type() { return FloatType::getF32(context_); }
FloatType Builder::getF64Type() { return FloatType::getF64(context_); }
IndexType Builder::getIndexType() { return IndexType::get(context_); }
NoneType Builder::getNoneType() { return NoneType::get(context_); }
FunctionType Builder::getFunctionType(TypeRange inputs, TypeRange results) {
  return FunctionType::get(context_, inputs, results);
}

IntegerAttr Builder::getIntegerAttr(Type type, int64_t value) {
  return IntegerAttr::get(type, value);
}
// The width of value need not match type: IntegerAttr::get zero-extends or truncates it. An 8-bit
// 0xFF given for a 32-bit type becomes 255, while -1 through the int64_t overload sets all 32
// bits.
IntegerAttr Builder::getIntegerAttr(Type type, const zelk::APInt &value) {
  return IntegerAttr::get(type, value);
}
IntegerAttr Builder::getI16IntegerAttr(int16_t value) {
  return IntegerAttr::get(getIntegerType(16), value);
}
IntegerAttr Builder::getI32IntegerAttr(int32_t value) {
  return IntegerAttr::get(getIntegerType(32), value);
}
IntegerAttr Builder::getI64IntegerAttr(int64_t value) {
  return IntegerAttr::get(getIntegerType(64), value);
}
IntegerAttr Builder::getIndexAttr(int64_t value) { return IntegerAttr::get(getIndexType(), value); }
BoolAttr Builder::getBoolAttr(bool value) { return BoolAttr::get(context_, value); }
// The value is rounded to the format of type before it is stored, and a type that is not a float
// type is a fatal error.
FloatAttr Builder::getFloatAttr(Type type, double value) { return FloatAttr::get(type, value); }
FloatAttr Builder::getF32FloatAttr(float value) { return FloatAttr::get(getF32Type(), value); }
StringAttr Builder::getStringAttr(zelk::StringRef value) {
  return StringAttr::get(context_, value);
}
UnitAttr Builder::getUnitAttr() { return UnitAttr::get(context_); }
ArrayAttr Builder::getArrayAttr(zelk::ArrayRef<Attribute> values) {
  return ArrayAttr::get(context_, values);
}
// Entries may come in any order and may repeat a name; DictionaryAttr::get sorts them and keeps
// the last entry of each name.
DictionaryAttr Builder::getDictionaryAttr(zelk::ArrayRef<NamedAttribute> values) {
  return DictionaryAttr::get(context_, values);
}
TypeAttr Builder::getTypeAttr(Type type) { return TypeAttr::get(type); }
NamedAttribute Builder::getNamedAttr(zelk::StringRef name, Attribute value) {
  return NamedAttribute(getStringAttr(name), value);
}

// The context of a block: that of the operation holding its region, else of an operation in it.
static VYRAContext *contextOf(Block *block) {
  // The region is asked first because it can answer for an empty block. A region without a context
  // falls through to the block's own operations.
  if (Region *r = block->getParent())
    if (VYRAContext *ctx = r->getContext())
      return ctx;
  if (!block->empty())
    return block->front().getContext();
  zelk::report_fatal_error("a builder at a block that is in no operation and holds none", false);
}

// The context is resolved before the builder exists, so an empty block without a context of its
// own ends in the fatal error of contextOf instead of yielding a builder.
OpBuilder OpBuilder::atBlockEnd(Block *block) {
  OpBuilder b(contextOf(block));
  b.setInsertionPointToEnd(block);
  return b;
}

OpBuilder OpBuilder::atBlockBegin(Block *block) {
  OpBuilder b(contextOf(block));
  b.setInsertionPointToStart(block);
  return b;
}

// The point is op itself, so what is created next lands before it. The operation must already be
// in a block, since both the block and the iterator are taken from it.
void OpBuilder::setInsertionPoint(Operation *op) {
  setInsertionPoint(op->getBlock(), Block::iterator(op, op->getBlock()));
}

// When op is the last of its block, getNextNode is null; the block is handed to the iterator as
// well, so that the position after the last operation can still be expressed.
void OpBuilder::setInsertionPointAfter(Operation *op) {
  setInsertionPoint(op->getBlock(), Block::iterator(op->getNextNode(), op->getBlock()));
}

Operation *OpBuilder::create(const OperationState &state) {
  return insert(Operation::create(state));
}

// Without a block the operation is returned detached, and it is up to the caller to place it. The
// insertion point is not reassigned here, so operations created in a row appear in the order of
// their creation.
Operation *OpBuilder::insert(Operation *op) {
  if (block_)
    block_->insert(point_, op);
  return op;
}

} // namespace vyra
