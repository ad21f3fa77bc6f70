// Types: uniqued, immutable, compared by handle.
#pragma once

#include <initializer_list>
#include <iterator>

#include "vyra/IR/InterfaceMap.h"
#include "vyra/IR/StorageUniquer.h"
#include "zelk/ArrayRef.h"
#include "zelk/StringRef.h"
#include "zelk/raw_ostream.h"

namespace vyra {

class Dialect;
class VYRAContext;
class TypeStorage;

// What the context knows about one registered kind of type.
class AbstractType {
public:
  using HasTraitFn = bool (*)(TypeID);
  AbstractType(Dialect &dialect, zelk::StringRef name, TypeID typeID, InterfaceMap interfaceMap,
               HasTraitFn hasTrait)
      : dialect_(dialect), name_(name), typeID_(typeID), interfaceMap_(std::move(interfaceMap)),
        hasTrait_(hasTrait) {}
  // Gathers what a concrete type class states statically into one runtime description.
  // `T::hasTrait` is kept as a plain function pointer, so later trait queries need only the
  // description and not the C++ class.
  template <typename T> static AbstractType get(Dialect &dialect) {
    return AbstractType(dialect, T::name, TypeID::get<T>(), T::getInterfaceMap(), &T::hasTrait);
  }
  static const AbstractType &lookup(TypeID typeID, VYRAContext *ctx);

  Dialect &getDialect() const { return dialect_; }
  zelk::StringRef getName() const { return name_; }
  TypeID getTypeID() const { return typeID_; }
  const InterfaceMap &getInterfaceMap() const { return interfaceMap_; }
  // A description made without a trait function answers false for every trait instead of calling
  // through null.
  bool hasTrait(TypeID id) const { return hasTrait_ && hasTrait_(id); }

private:
  Dialect &dialect_;
  // A view, not a copy: the characters must outlive the description. A `static constexpr` name in
  // the type class meets this.
  zelk::StringRef name_;
  TypeID typeID_;
  InterfaceMap interfaceMap_;
  HasTraitFn hasTrait_;
};

// Common base of the storage of all types. It links a uniqued object to the description of its
// kind, which is how a bare `Type` handle finds its dialect, name and identifier.
class TypeStorage : public StorageUniquer::BaseStorage {
public:
  const AbstractType &getAbstractType() const { return *abstractType_; }
  // Called from the callback that `TypeBase::get` passes to the uniquer for a new object. Only the
  // address is kept, so the description has to outlive the storage.
  void initialize(const AbstractType &abstractType) { abstractType_ = &abstractType; }

private:
  const AbstractType *abstractType_ = nullptr;
};

// A handle one pointer wide, cheap to pass by value. Comparing pointers is enough for equality
// because the uniquer hands out the same storage for the same kind and parameters within one
// context.
class Type {
public:
  using ImplType = TypeStorage;

  constexpr Type() = default;
  Type(const TypeStorage *impl) : impl_(const_cast<TypeStorage *>(impl)) {}

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator!() const { return impl_ == nullptr; }
  friend bool operator==(Type a, Type b) { return a.impl_ == b.impl_; }
  friend bool operator!=(Type a, Type b) { return a.impl_ != b.impl_; }

  TypeStorage *getImpl() const { return impl_; }
  const void *getAsOpaquePointer() const { return impl_; }
  static Type getFromOpaquePointer(const void *p) {
    return Type(static_cast<const TypeStorage *>(p));
  }
  // This and the accessors built on the description read through `impl_`, so a null handle must be
  // tested for first.
  const AbstractType &getAbstractType() const { return impl_->getAbstractType(); }
  TypeID getTypeID() const { return impl_->getAbstractType().getTypeID(); }
  Dialect &getDialect() const { return impl_->getAbstractType().getDialect(); }
  VYRAContext *getContext() const;
  static bool classof(Type) { return true; }

  template <typename U> bool isa() const { return vyra::isa<U>(*this); }
  template <typename U> U dyn_cast() const { return vyra::dyn_cast<U>(*this); }
  template <typename U> U cast() const { return vyra::cast<U>(*this); }

  bool isInteger(unsigned width) const;
  bool isSignlessInteger() const;
  bool isSignlessInteger(unsigned width) const;
  bool isF16() const;
  bool isBF16() const;
  bool isF32() const;
  bool isF64() const;
  bool isIndex() const;
  unsigned getIntOrFloatBitWidth() const;

  void print(zelk::raw_ostream &os) const;
  void dump() const;

  friend zelk::hash_code hash_value(Type t) { return zelk::hash_value(t.impl_); }

  // Base for concrete type classes: `class IntegerType : public Type::TypeBase<IntegerType, Type,
  // detail::IntegerTypeStorage> { static constexpr zelk::StringRef name = "builtin.integer"; }`.
  template <typename ConcreteT, typename BaseT, typename StorageT,
            template <typename> class... Traits>
  class TypeBase : public BaseT, public Traits<ConcreteT>... {
  public:
    using ImplType = StorageT;
    using Base = TypeBase;
    using BaseT::BaseT;
    TypeBase() = default;
    // Takes over the storage pointer without checking its kind. Test with `isa` or go through
    // `dyn_cast` when the kind of `t` is not already known.
    TypeBase(Type t) : BaseT(t.getImpl()) {}

    static TypeID getTypeID() { return TypeID::get<ConcreteT>(); }
    // The null test has to come first, since `getTypeID` dereferences the storage.
    static bool classof(Type t) { return t && t.getTypeID() == TypeID::get<ConcreteT>(); }
    static bool hasTrait(TypeID id) {
      (void)id;
      // Compares against the identifier of the trait template itself, not of `Traits<ConcreteT>`,
      // so one identifier stands for the trait across all types. The closing `false` is the answer
      // for a type with an empty trait list.
      return ((id == TypeID::get<Traits>()) || ... || false);
    }
    static InterfaceMap getInterfaceMap() {
      InterfaceMap map;
      (detail::addInterfaceOf<Traits<ConcreteT>>(map), ...);
      return map;
    }
    // Defined in VYRAContext.h, because the body needs the complete context class; a file that
    // calls it must include that header.
    template <typename... Args> static ConcreteT get(VYRAContext *ctx, Args &&...args);
    // Hides the base accessor to give the concrete storage class. The downcast relies on the
    // handle really being of this kind, whose storage `get` creates as `StorageT`.
    ImplType *getImpl() const { return static_cast<ImplType *>(Type::getImpl()); }
  };

protected:
  TypeStorage *impl_ = nullptr;
};

zelk::raw_ostream &operator<<(zelk::raw_ostream &os, Type t);

// A view of a sequence of types: an array of types, or the types of a range of values.
class Value;
class ValueRange;
class TypeRange {
public:
  TypeRange() = default;
  TypeRange(zelk::ArrayRef<Type> types) : types_(types.data()), size_(types.size()) {}
  TypeRange(const zelk::SmallVectorImpl<Type> &types) : TypeRange(zelk::ArrayRef<Type>(types)) {}
  TypeRange(const std::vector<Type> &types) : TypeRange(zelk::ArrayRef<Type>(types)) {}
  // Keeps the address of `one`, so that object must outlive the range.
  TypeRange(const Type &one) : types_(&one), size_(1) {}
  // A braced list: valid until the end of the full expression that holds the list.
  TypeRange(std::initializer_list<Type> types)
      : TypeRange(zelk::ArrayRef<Type>(types.size() ? std::data(types) : nullptr, types.size())) {}
  // Values keep their types in separate objects, so there is no array of types to point at; they
  // are copied into `owned_`. Three values give a null `types_`, three entries in `owned_` and a
  // size of 3. A later `setType` on a value does not show in the range.
  TypeRange(const ValueRange &values);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // No bounds check: `i` must be below `size()`. Reading `owned_` by member rather than through a
  // stored pointer keeps copies of the range valid, as each copy then reads its own types.
  Type operator[](size_t i) const { return types_ ? types_[i] : owned_[i]; }
  Type front() const { return (*this)[0]; }

  // Holds the range's address and an index, which works for both borrowed and owned types. It must
  // not outlive the range object it came from, even when the types themselves are borrowed.
  class iterator {
  public:
    using value_type = Type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using pointer = void;
    using reference = Type;
    iterator(const TypeRange *r, size_t i) : r_(r), i_(i) {}
    Type operator*() const { return (*r_)[i_]; }
    iterator &operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++i_;
      return t;
    }
    // Only positions are compared, so both iterators must come from the same range.
    bool operator==(const iterator &o) const { return i_ == o.i_; }
    bool operator!=(const iterator &o) const { return i_ != o.i_; }

  private:
    const TypeRange *r_;
    size_t i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size_); }

private:
  const Type *types_ = nullptr;      // null: the types are in `owned_`
  zelk::SmallVector<Type, 4> owned_; // types read from a value range
  size_t size_ = 0;
};

} // namespace vyra
