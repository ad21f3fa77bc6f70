// Blocks, regions and values.
#include "vyra/IR/Block.h"

#include "vyra/IR/VYRAContext.h"

namespace vyra {

//===----------------------------------------------------------------------===//
// Block
//===----------------------------------------------------------------------===//

Block::~Block() {
  for (Operation *op = front_; op;) {
    // The successor is read first because the links are cleared and the operation destroyed before
    // the loop advances.
    Operation *next = op->next_;
    op->block_ = nullptr;
    op->prev_ = op->next_ = nullptr;
    op->destroy();
    op = next;
  }
  front_ = back_ = nullptr;
  size_ = 0;
  for (detail::BlockArgumentImpl *arg : args_) {
    // The context is reachable only through the argument's type, so it is fetched before the
    // destructor runs.
    VYRAContext *ctx = arg->getType().getContext();
    arg->~BlockArgumentImpl();
    // Pairs with the allocation in `addArgument`; both must use the same size.
    ctx->deallocateIR(arg, sizeof(detail::BlockArgumentImpl));
  }
}

Operation *Block::getParentOp() const { return parent_ ? parent_->getParentOp() : nullptr; }

// The type must not be null, as it supplies the context to allocate from. The index is the
// argument count before the append, so the third argument gets index 2.
BlockArgument Block::addArgument(Type type, Location loc) {
  void *mem = type.getContext()->allocateIR(sizeof(detail::BlockArgumentImpl));
  args_.push_back(new (mem) detail::BlockArgumentImpl(type, this,
                                                      static_cast<unsigned>(args_.size()), loc));
  return BlockArgument(Value(args_.back()));
}

zelk::SmallVector<Value, 4> Block::getArguments() const {
  zelk::SmallVector<Value, 4> values;
  for (detail::BlockArgumentImpl *a : args_)
    values.push_back(Value(a));
  return values;
}

TypeRange Block::getArgumentTypes() const {
  zelk::SmallVector<Value, 4> values = getArguments();
  // The local vector may go away on return because building a `TypeRange` from values copies their
  // types.
  return TypeRange(ValueRange(values));
}

// Links `op` in front of `pos`; a position with no operation means append. With A, B in the block,
// inserting X before B sets `prev` to A and `next` to B. In an empty block both are null, so X
// becomes front and back.
void Block::insert(iterator pos, Operation *op) {
  if (op->block_)
    zelk::report_fatal_error("inserting an operation that is already in a block", false);
  Operation *next = pos.getOp();
  Operation *prev = next ? next->prev_ : back_;
  op->prev_ = prev;
  op->next_ = next;
  if (prev)
    prev->next_ = op;
  else
    front_ = op;
  if (next)
    next->prev_ = op;
  else
    back_ = op;
  op->block_ = this;
  ++size_;
}

// Unlinks without destroying, so the caller is left responsible for the operation. Clearing
// `block_` is what lets `insert` accept it again.
void Block::remove(Operation *op) {
  if (op->block_ != this)
    zelk::report_fatal_error("removing an operation from a block that does not hold it", false);
  if (op->prev_)
    op->prev_->next_ = op->next_;
  else
    front_ = op->next_;
  if (op->next_)
    op->next_->prev_ = op->prev_;
  else
    back_ = op->prev_;
  op->prev_ = op->next_ = nullptr;
  op->block_ = nullptr;
  --size_;
}

//===----------------------------------------------------------------------===//
// Region
//===----------------------------------------------------------------------===//

Region::~Region() = default;

VYRAContext *Region::getContext() const { return container_ ? container_->getContext() : nullptr; }

Block *Region::emplaceBlock() {
  // Each block is a separate heap object, so pointers to it stay valid when the list grows.
  blocks_.push_back(std::make_unique<Block>());
  blocks_.back()->setParent(this);
  return blocks_.back().get();
}

void Region::push_back(std::unique_ptr<Block> block) {
  block->setParent(this);
  blocks_.push_back(std::move(block));
}

void Region::takeBody(Region &other) {
  // Without this test the `clear` below would destroy the very blocks to be moved.
  if (&other == this)
    return;
  // The blocks held so far are destroyed; those of `other` then arrive in their order, each with
  // its parent reset to this region.
  blocks_.clear();
  for (auto &b : other.blocks_) {
    b->setParent(this);
    blocks_.push_back(std::move(b));
  }
  // Drops the emptied pointers left by the moves, so `other` ends with no blocks.
  other.blocks_.clear();
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

Operation *Value::getDefiningOp() const {
  if (OpResult r = vyra::dyn_cast<OpResult>(*this))
    return r.getOwner();
  return nullptr;
}

Location Value::getLoc() const {
  if (Operation *op = getDefiningOp())
    return op->getLoc();
  // A value is either a result or a block argument, so one without a defining operation must be an
  // argument. The value must not be null.
  return vyra::cast<BlockArgument>(*this).getLoc();
}

Block *Value::getParentBlock() const {
  if (Operation *op = getDefiningOp())
    return op->getBlock();
  return vyra::cast<BlockArgument>(*this).getOwner();
}

unsigned OpOperand::getOperandNumber() const {
  // The number is the slot's distance from the start of the owner's operand array: the slot two
  // past the first gives 2. It holds only for a slot inside that array, not for a copy.
  return static_cast<unsigned>(this - owner_->getOpOperands().data());
}

} // namespace vyra
