// Attributes: uniqued, immutable, compared by handle.
#pragma once

#include "vyra/IR/Types.h"

namespace vyra {

class AttributeStorage;
class StringAttr;

// What the context knows about one registered kind of attribute.
class AbstractAttribute {
public:
  using HasTraitFn = bool (*)(TypeID);
  // Hooks over an attribute's sub-elements (nested attributes and types); kinds without any leave
  // them null.
  using WalkFn = void (*)(const AttributeStorage *, zelk::function_ref<void(class Attribute)>,
                          zelk::function_ref<void(Type)>);
  using ReplaceFn = class Attribute (*)(class Attribute, zelk::ArrayRef<class Attribute>,
                                        zelk::ArrayRef<Type>);

  AbstractAttribute(Dialect &dialect, zelk::StringRef name, TypeID typeID,
                    InterfaceMap interfaceMap, HasTraitFn hasTrait, WalkFn walk = nullptr,
                    ReplaceFn replace = nullptr)
      : dialect_(dialect), name_(name), typeID_(typeID), interfaceMap_(std::move(interfaceMap)),
        hasTrait_(hasTrait), walk_(walk), replace_(replace) {}
  // The class's sub-element hooks are taken when it defines them as static members
  // `walkImmediateSubElements` (a WalkFn) and `replaceImmediateSubElements` (a ReplaceFn).
  template <typename T> static AbstractAttribute get(Dialect &dialect) {
    WalkFn walk = nullptr;
    ReplaceFn replace = nullptr;
    if constexpr (requires { WalkFn(&T::walkImmediateSubElements); })
      walk = &T::walkImmediateSubElements;
    if constexpr (requires { ReplaceFn(&T::replaceImmediateSubElements); })
      replace = &T::replaceImmediateSubElements;
    return AbstractAttribute(dialect, T::name, TypeID::get<T>(), T::getInterfaceMap(), &T::hasTrait,
                             walk, replace);
  }
  static const AbstractAttribute &lookup(TypeID typeID, VYRAContext *ctx);

  Dialect &getDialect() const { return dialect_; }
  // The registered name, e.g. "builtin.integer" or "korax.target".
  zelk::StringRef getName() const { return name_; }
  TypeID getTypeID() const { return typeID_; }
  const InterfaceMap &getInterfaceMap() const { return interfaceMap_; }
  bool hasTrait(TypeID id) const { return hasTrait_ && hasTrait_(id); }
  WalkFn getWalkFn() const { return walk_; }
  ReplaceFn getReplaceFn() const { return replace_; }

private:
  Dialect &dialect_;
  zelk::StringRef name_;
  TypeID typeID_;
  InterfaceMap interfaceMap_;
  HasTraitFn hasTrait_;
  WalkFn walk_;
  ReplaceFn replace_;
};

class AttributeStorage : public StorageUniquer::BaseStorage {
public:
  const AbstractAttribute &getAbstractAttribute() const { return *abstractAttribute_; }
  void initializeAbstractAttribute(const AbstractAttribute &a) { abstractAttribute_ = &a; }

private:
  const AbstractAttribute *abstractAttribute_ = nullptr;
};

class Attribute {
public:
  using ImplType = AttributeStorage;

  constexpr Attribute() = default;
  Attribute(const AttributeStorage *impl) : impl_(const_cast<AttributeStorage *>(impl)) {}

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator!() const { return impl_ == nullptr; }
  friend bool operator==(Attribute a, Attribute b) { return a.impl_ == b.impl_; }
  friend bool operator!=(Attribute a, Attribute b) { return a.impl_ != b.impl_; }
  friend bool operator<(Attribute a, Attribute b) { return a.impl_ < b.impl_; }

  AttributeStorage *getImpl() const { return impl_; }
  const void *getAsOpaquePointer() const { return impl_; }
  static Attribute getFromOpaquePointer(const void *p) {
    return Attribute(static_cast<const AttributeStorage *>(p));
  }
  const AbstractAttribute &getAbstractAttribute() const { return impl_->getAbstractAttribute(); }
  TypeID getTypeID() const { return impl_->getAbstractAttribute().getTypeID(); }
  Dialect &getDialect() const { return impl_->getAbstractAttribute().getDialect(); }
  VYRAContext *getContext() const;
  static bool classof(Attribute) { return true; }

  template <typename U> bool isa() const { return vyra::isa<U>(*this); }
  template <typename U> U dyn_cast() const { return vyra::dyn_cast<U>(*this); }
  template <typename U> U cast() const { return vyra::cast<U>(*this); }

  void print(zelk::raw_ostream &os) const;
  void dump() const;

  friend zelk::hash_code hash_value(Attribute a) { return zelk::hash_value(a.impl_); }

  // Base for concrete attribute classes (see TypeBase). A class gives its registered name as
  // `static constexpr zelk::StringRef name`.
  template <typename ConcreteT, typename BaseT, typename StorageT,
            template <typename> class... Traits>
  class AttrBase : public BaseT, public Traits<ConcreteT>... {
  public:
    using ImplType = StorageT;
    using Base = AttrBase;
    using BaseT::BaseT;
    AttrBase() = default;
    AttrBase(Attribute a) : BaseT(a.getImpl()) {}

    static TypeID getTypeID() { return TypeID::get<ConcreteT>(); }
    static bool classof(Attribute a) { return a && a.getTypeID() == TypeID::get<ConcreteT>(); }
    static bool hasTrait(TypeID id) {
      (void)id;
      return ((id == TypeID::get<Traits>()) || ... || false);
    }
    static InterfaceMap getInterfaceMap() {
      InterfaceMap map;
      (detail::addInterfaceOf<Traits<ConcreteT>>(map), ...);
      return map;
    }
    template <typename... Args> static ConcreteT get(VYRAContext *ctx, Args &&...args);
    ImplType *getImpl() const { return static_cast<ImplType *>(Attribute::getImpl()); }
  };

protected:
  AttributeStorage *impl_ = nullptr;
};

zelk::raw_ostream &operator<<(zelk::raw_ostream &os, Attribute a);

// Base of attribute interfaces: a handle to an attribute whose kind registered an
// implementation of `ConcreteInterface` (its `Concept` table).
template <typename ConcreteInterface, typename ConceptT>
class AttributeInterface : public Attribute {
public:
  using Concept = ConceptT;
  AttributeInterface() = default;
  AttributeInterface(Attribute a) : Attribute(a), concept_(a ? getConceptFor(a) : nullptr) {
    if (!concept_)
      impl_ = nullptr;
  }
  static TypeID getInterfaceID() { return TypeID::get<ConcreteInterface>(); }
  static const Concept *getConceptFor(Attribute a) {
    return a.getAbstractAttribute().getInterfaceMap().template lookup<ConcreteInterface>();
  }
  static bool classof(Attribute a) { return a && getConceptFor(a) != nullptr; }
  const Concept *getImplConcept() const { return concept_; }

private:
  const Concept *concept_ = nullptr;
};

// A name and a value, the entry of an attribute dictionary.
class NamedAttribute {
public:
  NamedAttribute() = default;
  NamedAttribute(StringAttr name, Attribute value);
  // The name is interned in the value's context, so the value must not be null.
  NamedAttribute(zelk::StringRef name, Attribute value);
  StringAttr getName() const;
  zelk::StringRef getNameStr() const;
  // The part of the name before the first '.', empty when there is none.
  zelk::StringRef getNameDialect() const;
  Attribute getValue() const { return value_; }
  void setValue(Attribute v) { value_ = v; }
  bool operator==(const NamedAttribute &o) const { return name_ == o.name_ && value_ == o.value_; }
  bool operator!=(const NamedAttribute &o) const { return !(*this == o); }
  // Orders by name text.
  bool operator<(const NamedAttribute &o) const;

private:
  Attribute name_; // a StringAttr
  Attribute value_;
};

} // namespace vyra
