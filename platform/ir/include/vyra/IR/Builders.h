// Builders: convenience construction of types and attributes, and of operations at an
// insertion point.
#pragma once

#include "vyra/IR/Dialect.h"

namespace vyra {

// Offers shorthand for making types, attributes and operations in one context. The base class
// holds just the context pointer; OpBuilder adds a block and a position in it, and
// ImplicitLocOpBuilder adds a location. The typed create calls hand the builder itself to the op
// class's static create, so the insertion point, and in the last class the location, travel with
// it.
class Builder {
public:
  explicit Builder(VYRAContext *ctx) : context_(ctx) {}
  VYRAContext *getContext() const { return context_; }

  Location getUnknownLoc();
  Location getFileLineColLoc(zelk::StringRef file, unsigned line, unsigned col);

  IntegerType getIntegerType(unsigned width);
  IntegerType getIntegerType(unsigned width, bool isSigned);
  IntegerType getI1Type() { return getIntegerType(1); }
  IntegerType getI8Type() { return getIntegerType(8); }
  IntegerType getI16Type() { return getIntegerType(16); }
  IntegerType getI32Type() { return getIntegerType(32); }
  IntegerType getI64Type() { return getIntegerType(64); }
  FloatType getF16Type();
  FloatType getBF16Type();
  FloatType getF32Type();
  FloatType getF64Type();
  IndexType getIndexType();
  NoneType getNoneType();
  FunctionType getFunctionType(TypeRange inputs, TypeRange results);

  IntegerAttr getIntegerAttr(Type type, int64_t value);
  IntegerAttr getIntegerAttr(Type type, const zelk::APInt &value);
  IntegerAttr getI16IntegerAttr(int16_t value);
  IntegerAttr getI32IntegerAttr(int32_t value);
  IntegerAttr getI64IntegerAttr(int64_t value);
  IntegerAttr getIndexAttr(int64_t value);
  BoolAttr getBoolAttr(bool value);
  FloatAttr getFloatAttr(Type type, double value);
  FloatAttr getF32FloatAttr(float value);
  StringAttr getStringAttr(zelk::StringRef value);
  UnitAttr getUnitAttr();
  ArrayAttr getArrayAttr(zelk::ArrayRef<Attribute> values);
  DictionaryAttr getDictionaryAttr(zelk::ArrayRef<NamedAttribute> values);
  TypeAttr getTypeAttr(Type type);
  NamedAttribute getNamedAttr(zelk::StringRef name, Attribute value);

protected:
  // A raw pointer that is not owned, so the context must outlive the builder.
  VYRAContext *context_;
};

// Creates operations at an insertion point (a block and a position in it).
class OpBuilder : public Builder {
public:
  explicit OpBuilder(VYRAContext *ctx) : Builder(ctx) {}
  // Inserts at the end of `block`.
  static OpBuilder atBlockEnd(Block *block);
  static OpBuilder atBlockBegin(Block *block);

  struct InsertPoint {
    Block *block = nullptr;
    // The iterator has no default constructor, so the empty position is spelled out.
    Block::iterator point{nullptr, nullptr};
  };
  // The saved position points at an operation, not an index; if that operation is erased before
  // the restore, the position dangles.
  InsertPoint saveInsertionPoint() const { return {block_, point_}; }
  void restoreInsertionPoint(InsertPoint ip) {
    block_ = ip.block;
    point_ = ip.point;
  }
  // A null block is what marks the absence of an insertion point; the old position stays behind
  // and means nothing until a new one is set.
  void clearInsertionPoint() { block_ = nullptr; }
  // The position must lie in the given block; nothing here checks it.
  void setInsertionPoint(Block *block, Block::iterator point) {
    block_ = block;
    point_ = point;
  }
  void setInsertionPoint(Operation *op);
  void setInsertionPointAfter(Operation *op);
  // begin() is read once, so the position is tied to the operation that is first now: if another
  // is later pushed to the front of the block, the position stays after it. In an empty block this
  // equals the end.
  void setInsertionPointToStart(Block *block) { setInsertionPoint(block, block->begin()); }
  // end() holds a null operation, so it still means the end after the block grows.
  void setInsertionPointToEnd(Block *block) { setInsertionPoint(block, block->end()); }
  Block *getInsertionBlock() const { return block_; }
  Block::iterator getInsertionPoint() const { return point_; }

  // Creates the operation from the state and inserts it at the insertion point (if any).
  // Works for unregistered names too.
  Operation *create(const OperationState &state);
  Operation *insert(Operation *op);

  // `OpTy::create(*this, loc, args...)`.
  template <typename OpTy, typename... Args> OpTy create(Location loc, Args &&...args) {
    return OpTy::create(*this, loc, std::forward<Args>(args)...);
  }

private:
  Block *block_ = nullptr;
  Block::iterator point_{nullptr, nullptr};
};

// An op builder that carries a location for everything it creates.
class ImplicitLocOpBuilder : public OpBuilder {
public:
  ImplicitLocOpBuilder(Location loc, VYRAContext *ctx) : OpBuilder(ctx), loc_(loc) {}
  // Copies the other builder's context and insertion point; moving one builder afterwards does not
  // move the other.
  ImplicitLocOpBuilder(Location loc, const OpBuilder &b) : OpBuilder(b), loc_(loc) {}
  Location getLoc() const { return loc_; }
  void setLoc(Location loc) { loc_ = loc; }
  // No location is passed on, so the op class needs a create that accepts this builder followed
  // directly by the arguments.
  template <typename OpTy, typename... Args> OpTy create(Args &&...args) {
    return OpTy::create(*this, std::forward<Args>(args)...);
  }
  // The template above hides both inherited create forms, so this one is declared again to stay
  // callable.
  Operation *create(const OperationState &state) { return OpBuilder::create(state); }

private:
  Location loc_;
};

} // namespace vyra
