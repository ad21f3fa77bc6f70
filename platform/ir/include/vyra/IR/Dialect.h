// Dialects: a namespace of operations, attributes and types, with their hooks.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "vyra/IR/OpDefinition.h"

namespace vyra {

class DialectAsmParser;
class DialectAsmPrinter;
class DialectInterface;

class Dialect {
public:
  virtual ~Dialect();

  zelk::StringRef getNamespace() const { return namespace_; }
  VYRAContext *getContext() const { return context_; }
  TypeID getTypeID() const { return dialectID_; }

  // The hooks a dialect may override; the defaults do nothing or refuse.
  virtual void getCanonicalizationPatterns(RewritePatternSet &) const {}
  virtual Operation *materializeConstant(OpBuilder &, Attribute, Type, Location) { return nullptr; }
  // Parses the part of `#ns.xxx` after the namespace. The default reports that the dialect
  // has no attributes.
  virtual Attribute parseAttribute(DialectAsmParser &parser, Type type) const;
  virtual void printAttribute(Attribute, DialectAsmPrinter &) const;
  virtual Type parseType(DialectAsmParser &parser) const;
  virtual void printType(Type, DialectAsmPrinter &) const;
  using ParseOpHook = zelk::ParseResult (*)(OpAsmParser &, OperationState &);
  virtual std::optional<ParseOpHook> getParseOperationHook(zelk::StringRef opName) const;
  using PrintOpHook = void (*)(Operation *, OpAsmPrinter &);
  virtual PrintOpHook getOperationPrinter(Operation *op) const;
  virtual zelk::LogicalResult verifyRegionArgAttribute(Operation *, unsigned regionIndex,
                                                       unsigned argIndex, NamedAttribute);
  virtual zelk::LogicalResult verifyRegionResultAttribute(Operation *, unsigned regionIndex,
                                                          unsigned resultIndex, NamedAttribute);
  // Checks a discardable attribute of this dialect (its name has the dialect's prefix).
  virtual zelk::LogicalResult verifyOperationAttribute(Operation *, NamedAttribute);
  virtual void *getRegisteredInterfaceForOp(TypeID interfaceID, OperationName opName);

  // Dialect interfaces.
  DialectInterface *getRegisteredInterface(TypeID interfaceID) const;
  template <typename InterfaceT> InterfaceT *getRegisteredInterface() const {
    return static_cast<InterfaceT *>(getRegisteredInterface(InterfaceT::getInterfaceID()));
  }
  void addInterface(std::unique_ptr<DialectInterface> interface);
  template <typename... Ifaces> void addInterfaces() {
    (addInterface(std::make_unique<Ifaces>(this)), ...);
  }

  // Promised interfaces: (implementing kind, interface) pairs that another library attaches.
  void declarePromisedInterface(TypeID concrete, TypeID interfaceID) {
    unresolvedPromisedInterfaces_.insert({concrete, interfaceID});
  }
  bool hasPromisedInterface(TypeID concrete, TypeID interfaceID) const {
    return unresolvedPromisedInterfaces_.count({concrete, interfaceID}) != 0;
  }
  void handleUseOfUndefinedPromisedInterface(TypeID concrete, TypeID interfaceID) const;

  // Whether the dialect's operations keep their inherent attributes in properties records.
  bool usesPropertiesForAttributes() const { return usePropertiesForAttributes_; }

  // Looks a dialect's registered attribute or type up by its name (after the namespace).
  const AbstractAttribute *lookupAttributeByName(zelk::StringRef name) const;

protected:
  Dialect(zelk::StringRef ns, VYRAContext *context, TypeID dialectID);

  // Registers the classes in the order given. A pack expansion in an array initializer (which
  // runs left to right), not a fold: a fold over hundreds of classes nests one expression per
  // class and exceeds compilers' nesting limits.
  template <typename... Ops> void addOperations() {
    reserveOperations(sizeof...(Ops));
    const int inOrder[] = {0, (RegisteredOperationName::insert<Ops>(*this), 0)...};
    (void)inOrder;
  }
  template <typename... Attrs> void addAttributes() {
    (addAttribute(TypeID::get<Attrs>(), AbstractAttribute::get<Attrs>(*this)), ...);
    (registerAttributeStorage(TypeID::get<Attrs>()), ...);
  }
  template <typename... Types> void addTypes() {
    (addType(TypeID::get<Types>(), AbstractType::get<Types>(*this)), ...);
    (registerTypeStorage(TypeID::get<Types>()), ...);
  }
  void reserveOperations(size_t count);
  void addAttribute(TypeID id, AbstractAttribute &&abs);
  void addType(TypeID id, AbstractType &&abs);
  void registerAttributeStorage(TypeID id);
  void registerTypeStorage(TypeID id);

private:
  zelk::StringRef namespace_;
  VYRAContext *context_;

protected:
  // Declared right after the context: operations of the dialect keep inherent attributes in
  // properties records.
  bool usePropertiesForAttributes_ = false;

private:
  TypeID dialectID_;
  std::vector<std::unique_ptr<DialectInterface>> interfaces_;
  std::set<std::pair<TypeID, TypeID>> unresolvedPromisedInterfaces_;
  std::vector<TypeID> attributeIDs_;
};

// Base of dialect interfaces: the dialect and the interface's identifier.
class DialectInterface {
public:
  virtual ~DialectInterface();
  Dialect *getDialect() const { return dialect_; }
  VYRAContext *getContext() const { return dialect_->getContext(); }
  TypeID getID() const { return interfaceID_; }

protected:
  DialectInterface(Dialect *dialect, TypeID id) : dialect_(dialect), interfaceID_(id) {}

private:
  Dialect *dialect_;
  TypeID interfaceID_;
};

template <typename ConcreteType> class DialectInterfaceBase : public DialectInterface {
public:
  static TypeID getInterfaceID() { return TypeID::get<ConcreteType>(); }

protected:
  explicit DialectInterfaceBase(Dialect *dialect) : DialectInterface(dialect, getInterfaceID()) {}
};

// Values and operations mapped while inlining.
class IRMapping {
public:
  void map(Value from, Value to) { values_.emplace_back(from, to); }
  void map(Operation *from, Operation *to) { ops_.emplace_back(from, to); }
  Value lookupOrNull(Value from) const {
    for (auto &e : values_)
      if (e.first == from)
        return e.second;
    return Value();
  }
  Operation *lookupOrNull(Operation *from) const {
    for (auto &e : ops_)
      if (e.first == from)
        return e.second;
    return nullptr;
  }

private:
  std::vector<std::pair<Value, Value>> values_;
  std::vector<std::pair<Operation *, Operation *>> ops_;
};

// Whether a dialect's operations and regions may be inlined. The defaults refuse.
class DialectInlinerInterface : public DialectInterfaceBase<DialectInlinerInterface> {
public:
  explicit DialectInlinerInterface(Dialect *dialect) : DialectInterfaceBase(dialect) {}
  // May the call `call` (to `callable`) be inlined?
  virtual bool isLegalToInline(Operation *call, Operation *callable, bool wouldBeCloned) const;
  // May `src` be inlined into `dest`?
  virtual bool isLegalToInline(Region *dest, Region *src, bool wouldBeCloned,
                               IRMapping &valueMapping) const;
  // May `op` be moved into `dest`?
  virtual bool isLegalToInline(Operation *op, Region *dest, bool wouldBeCloned,
                               IRMapping &valueMapping) const;
  // Whether a region of `op` should be inlined with it.
  virtual bool shouldAnalyzeRecursively(Operation *op) const;
};

} // namespace vyra
