// SSA values: operation results and block arguments.
#pragma once

#include <initializer_list>
#include <iterator>

#include "vyra/IR/Location.h"
#include "vyra/IR/Types.h"

namespace vyra {

class Block;
class Operation;

namespace detail {
// Shared storage of a value; results and block arguments extend it.
class ValueImpl {
public:
  enum class Kind : uint8_t { OpResult, BlockArgument };
  ValueImpl(Type type, Kind kind, unsigned index) : type_(type), index_(index), kind_(kind) {}
  Type getType() const { return type_; }
  void setType(Type t) { type_ = t; }
  Kind getKind() const { return kind_; }
  unsigned getIndex() const { return index_; }

private:
  Type type_;
  unsigned index_;
  Kind kind_;
};

class OpResultImpl : public ValueImpl {
public:
  OpResultImpl(Type type, unsigned index) : ValueImpl(type, Kind::OpResult, index) {}
  // Results are laid out just before their operation, result 0 closest to it: result i sits
  // i+1 slots before it.
  Operation *getOwner() const {
    return reinterpret_cast<Operation *>(const_cast<OpResultImpl *>(this) + getIndex() + 1);
  }
};

class BlockArgumentImpl : public ValueImpl {
public:
  BlockArgumentImpl(Type type, Block *owner, unsigned index, Location loc)
      : ValueImpl(type, Kind::BlockArgument, index), owner_(owner), loc_(loc) {}
  Block *getOwner() const { return owner_; }
  Location getLoc() const { return loc_; }

private:
  Block *owner_;
  Location loc_;
};
} // namespace detail

class Value {
public:
  constexpr Value() = default;
  Value(detail::ValueImpl *impl) : impl_(impl) {}

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Value &o) const { return impl_ == o.impl_; }
  bool operator!=(const Value &o) const { return impl_ != o.impl_; }
  bool operator<(const Value &o) const { return impl_ < o.impl_; }

  Type getType() const { return impl_->getType(); }
  void setType(Type t) { impl_->setType(t); }
  VYRAContext *getContext() const { return getType().getContext(); }
  // The operation that defines this value, null for block arguments.
  Operation *getDefiningOp() const;
  template <typename OpTy> OpTy getDefiningOp() const;
  Location getLoc() const;
  // The block that holds the value's definition.
  Block *getParentBlock() const;
  detail::ValueImpl *getImpl() const { return impl_; }
  const void *getAsOpaquePointer() const { return impl_; }
  static bool classof(Value) { return true; }

  void print(zelk::raw_ostream &os) const;
  friend zelk::hash_code hash_value(Value v) { return zelk::hash_value(v.impl_); }

protected:
  detail::ValueImpl *impl_ = nullptr;
};

// A value whose type is known to be of the type class T (a result that the operation's own
// checks type as T). It converts implicitly to and from `Value`; `getType()` gives the type as
// a T, null when the value (an unverified operation's, say) holds another type.
template <typename T> class TypedValue : public Value {
public:
  TypedValue() = default;
  TypedValue(Value v) : Value(v) {}
  T getType() const { return dyn_cast<T>(Value::getType()); }
};

class OpResult : public Value {
public:
  OpResult() = default;
  OpResult(Value v) : Value(classof(v) ? v.getImpl() : nullptr) {}
  static bool classof(Value v) {
    return v && v.getImpl()->getKind() == detail::ValueImpl::Kind::OpResult;
  }
  Operation *getOwner() const { return static_cast<detail::OpResultImpl *>(impl_)->getOwner(); }
  unsigned getResultNumber() const { return impl_->getIndex(); }
};

class BlockArgument : public Value {
public:
  BlockArgument() = default;
  BlockArgument(Value v) : Value(classof(v) ? v.getImpl() : nullptr) {}
  static bool classof(Value v) {
    return v && v.getImpl()->getKind() == detail::ValueImpl::Kind::BlockArgument;
  }
  Block *getOwner() const { return static_cast<detail::BlockArgumentImpl *>(impl_)->getOwner(); }
  unsigned getArgNumber() const { return impl_->getIndex(); }
  Location getLoc() const { return static_cast<detail::BlockArgumentImpl *>(impl_)->getLoc(); }
};

// One operand slot of an operation.
class OpOperand {
public:
  OpOperand(Operation *owner, Value v) : value_(v), owner_(owner) {}
  Value get() const { return value_; }
  void set(Value v) { value_ = v; }
  Operation *getOwner() const { return owner_; }
  unsigned getOperandNumber() const;

private:
  Value value_;
  Operation *owner_;
};

// A view of a sequence of values: an array of values, operand slots or results.
class ValueRange {
public:
  ValueRange() = default;
  ValueRange(zelk::ArrayRef<Value> values)
      : base_(values.data()), size_(values.size()), kind_(Kind::Values) {}
  ValueRange(const zelk::SmallVectorImpl<Value> &v) : ValueRange(zelk::ArrayRef<Value>(v)) {}
  ValueRange(const std::vector<Value> &v) : ValueRange(zelk::ArrayRef<Value>(v)) {}
  ValueRange(const Value &one) : base_(&one), size_(1), kind_(Kind::Values) {}
  // A braced list: valid until the end of the full expression that holds the list.
  ValueRange(std::initializer_list<Value> values)
      : base_(values.size() ? std::data(values) : nullptr), size_(values.size()),
        kind_(Kind::Values) {}
  ValueRange(const OpOperand *operands, size_t n)
      : base_(operands), size_(n), kind_(Kind::Operands) {}
  // Results of an operation: `first` is the impl of result 0; results are laid out backwards.
  ValueRange(detail::OpResultImpl *first, size_t n)
      : base_(first), size_(n), kind_(Kind::Results) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Value operator[](size_t i) const {
    switch (kind_) {
    case Kind::Values:
      return static_cast<const Value *>(base_)[i];
    case Kind::Operands:
      return static_cast<const OpOperand *>(base_)[i].get();
    case Kind::Results:
      return Value(
          const_cast<detail::OpResultImpl *>(static_cast<const detail::OpResultImpl *>(base_)) - i);
    }
    return Value();
  }
  Value front() const { return (*this)[0]; }
  ValueRange slice(size_t start, size_t n) const;
  ValueRange drop_front(size_t n = 1) const { return slice(n, size_ - n); }
  TypeRange getTypes() const { return TypeRange(*this); }

  class iterator {
  public:
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using pointer = void;
    using reference = Value;
    iterator(const ValueRange *r, size_t i) : r_(r), i_(i) {}
    Value operator*() const { return (*r_)[i_]; }
    iterator &operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++i_;
      return t;
    }
    bool operator==(const iterator &o) const { return i_ == o.i_; }
    bool operator!=(const iterator &o) const { return i_ != o.i_; }

  private:
    const ValueRange *r_;
    size_t i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }

private:
  enum class Kind : uint8_t { Values, Operands, Results };
  const void *base_ = nullptr;
  size_t size_ = 0;
  Kind kind_ = Kind::Values;
};

using OperandRange = ValueRange;
using ResultRange = ValueRange;

inline TypeRange::TypeRange(const ValueRange &values) : types_(nullptr), size_(values.size()) {
  for (Value v : values)
    owned_.push_back(v.getType());
}

inline ValueRange ValueRange::slice(size_t start, size_t n) const {
  ValueRange r = *this;
  r.size_ = n;
  switch (kind_) {
  case Kind::Values:
    r.base_ = static_cast<const Value *>(base_) + start;
    break;
  case Kind::Operands:
    r.base_ = static_cast<const OpOperand *>(base_) + start;
    break;
  case Kind::Results:
    r.base_ = static_cast<const detail::OpResultImpl *>(base_) - start;
    break;
  }
  return r;
}

} // namespace vyra
