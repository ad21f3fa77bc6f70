// Blocks (an ordered list of operations with arguments) and regions (a list of blocks).
#pragma once

#include <memory>
#include <vector>

#include "vyra/IR/Operation.h"

namespace vyra {

class Block {
public:
  Block() = default;
  ~Block();
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  Region *getParent() const { return parent_; }
  void setParent(Region *r) { parent_ = r; }
  Operation *getParentOp() const;

  // Arguments.
  BlockArgument addArgument(Type type, Location loc);
  unsigned getNumArguments() const { return static_cast<unsigned>(args_.size()); }
  BlockArgument getArgument(unsigned i) const { return BlockArgument(Value(args_[i])); }
  zelk::SmallVector<Value, 4> getArguments() const;
  TypeRange getArgumentTypes() const;

  // Operations, in order.
  class iterator {
  public:
    using value_type = Operation;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::bidirectional_iterator_tag;
    using pointer = Operation *;
    using reference = Operation &;
    iterator(Operation *op, const Block *b) : op_(op), block_(b) {}
    Operation &operator*() const { return *op_; }
    Operation *operator->() const { return op_; }
    iterator &operator++() {
      op_ = op_->getNextNode();
      return *this;
    }
    iterator &operator--() {
      op_ = op_ ? op_->getPrevNode() : block_->back_;
      return *this;
    }
    bool operator==(const iterator &o) const { return op_ == o.op_; }
    bool operator!=(const iterator &o) const { return op_ != o.op_; }
    Operation *getOp() const { return op_; }

  private:
    Operation *op_;
    const Block *block_;
  };
  iterator begin() const { return iterator(front_, this); }
  iterator end() const { return iterator(nullptr, this); }
  bool empty() const { return front_ == nullptr; }
  Operation &front() const { return *front_; }
  Operation &back() const { return *back_; }
  size_t getNumOperations() const { return size_; }

  // Inserts `op` (not in a block) before `pos` (end() appends); the block takes ownership.
  void insert(iterator pos, Operation *op);
  void push_back(Operation *op) { insert(end(), op); }
  void push_front(Operation *op) { insert(begin(), op); }
  // Unlinks without freeing.
  void remove(Operation *op);

private:
  friend class Operation;
  Region *parent_ = nullptr;
  // Allocated from the context's IR memory; freed by the block.
  zelk::SmallVector<detail::BlockArgumentImpl *, 4> args_;
  Operation *front_ = nullptr;
  Operation *back_ = nullptr;
  size_t size_ = 0;
};

class Region {
public:
  Region() = default;
  explicit Region(Operation *container) : container_(container) {}
  ~Region();
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  Operation *getParentOp() const { return container_; }
  void setParentOp(Operation *op) { container_ = op; }
  VYRAContext *getContext() const;

  bool empty() const { return blocks_.empty(); }
  size_t getNumBlocks() const { return blocks_.size(); }
  Block &front() { return *blocks_.front(); }
  Block &back() { return *blocks_.back(); }
  Block *emplaceBlock();
  void push_back(std::unique_ptr<Block> block);
  auto begin() { return blocks_.begin(); }
  auto end() { return blocks_.end(); }
  auto begin() const { return blocks_.begin(); }
  auto end() const { return blocks_.end(); }
  // Moves the blocks of `other` into this region.
  void takeBody(Region &other);

private:
  Operation *container_ = nullptr;
  std::vector<std::unique_ptr<Block>> blocks_;
};

// A range of regions (operations of this dialect have none).
class RegionRange {
public:
  RegionRange() = default;
  RegionRange(zelk::MutableArrayRef<Region> regions) : regions_(regions) {}
  size_t size() const { return regions_.size(); }
  bool empty() const { return regions_.empty(); }
  Region &operator[](size_t i) const { return regions_[i]; }

private:
  zelk::MutableArrayRef<Region> regions_;
};

// Visits the operation and everything nested in it, children before parents (post-order).
template <typename FnT> void Operation::walk(FnT &&fn) {
  for (Region &region : getRegions())
    for (auto &block : region)
      for (auto it = block->begin(); it != block->end();) {
        Operation &nested = *it;
        ++it; // the callback may erase the operation
        nested.walk(fn);
      }
  fn(this);
}

// An owning handle to a top-level operation; erases it when destroyed.
template <typename OpTy> class OwningOpRef {
public:
  OwningOpRef(std::nullptr_t = nullptr) {}
  OwningOpRef(OpTy op) : op_(op) {}
  OwningOpRef(OwningOpRef &&o) : op_(o.release()) {}
  OwningOpRef &operator=(OwningOpRef &&o) {
    reset(o.release());
    return *this;
  }
  ~OwningOpRef() { reset(); }
  OpTy get() const { return op_; }
  OpTy operator*() const { return op_; }
  auto operator->() { return &op_; }
  explicit operator bool() const { return static_cast<bool>(op_); }
  OpTy release() {
    OpTy op = op_;
    op_ = nullptr;
    return op;
  }
  void reset(OpTy op = nullptr) {
    if (op_)
      toOperation(op_)->erase();
    op_ = op;
  }

private:
  static Operation *toOperation(Operation *op) { return op; }
  template <typename T> static Operation *toOperation(T op) { return op.getOperation(); }
  OpTy op_ = nullptr;
};

} // namespace vyra
