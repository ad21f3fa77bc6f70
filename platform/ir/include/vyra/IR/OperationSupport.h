// Operation names and their registered models, attribute lists, properties and operation states.
#pragma once

#include <memory>
#include <optional>

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Value.h"
#include "zelk/ErrorHandling.h"
#include "zelk/FunctionRef.h"

namespace vyra {

class Block;
class Dialect;
class OpAsmParser;
class OpAsmPrinter;
class Operation;
class OperationState;
class Region;
class RewritePatternSet;
class OpFoldResult;
class OperationName;

// The properties of operations without inherent attributes.
struct EmptyProperties {
  bool operator==(const EmptyProperties &) const { return true; }
  bool operator!=(const EmptyProperties &) const { return false; }
};

// An untyped pointer to a properties record.
class OpaqueProperties {
public:
  OpaqueProperties(void *p = nullptr) : p_(p) {}
  template <typename T> T *as() const { return static_cast<T *>(p_); }
  explicit operator bool() const { return p_ != nullptr; }
  void *get() const { return p_; }

private:
  void *p_;
};
// The name the model hooks' record arguments go by.
using PropertyRef = OpaqueProperties;

// A list of named attributes, kept sorted by name when it can be done cheaply.
class NamedAttrList {
public:
  NamedAttrList() = default;
  NamedAttrList(zelk::ArrayRef<NamedAttribute> attrs) { assign(attrs); }
  NamedAttrList(DictionaryAttr dict);

  void assign(zelk::ArrayRef<NamedAttribute> attrs);
  void append(StringAttr name, Attribute value);
  void append(zelk::StringRef name, Attribute value);
  void append(NamedAttribute attr) { push_back(attr); }
  template <typename It> void append(It first, It last) {
    for (; first != last; ++first)
      push_back(*first);
  }
  void push_back(NamedAttribute attr);

  Attribute get(zelk::StringRef name) const;
  Attribute get(StringAttr name) const;
  std::optional<NamedAttribute> getNamed(zelk::StringRef name) const;
  // Replaces the entry of `name` or adds one; returns the old value (null when absent).
  Attribute set(StringAttr name, Attribute value);
  Attribute set(zelk::StringRef name, Attribute value);
  // Removes the entry; returns its value (null when absent).
  Attribute erase(zelk::StringRef name);

  // The list as a uniqued dictionary (sorted; a repeated name keeps its last value).
  DictionaryAttr getDictionary(VYRAContext *ctx) const;
  zelk::ArrayRef<NamedAttribute> getAttrs() const { return attrs_; }
  size_t size() const { return attrs_.size(); }
  bool empty() const { return attrs_.empty(); }
  void clear() {
    attrs_.clear();
    dictionarySorted_ = true;
  }
  const NamedAttribute *begin() const { return attrs_.begin(); }
  const NamedAttribute *end() const { return attrs_.end(); }
  bool operator==(const NamedAttrList &o) const { return attrs_ == o.attrs_; }

private:
  zelk::SmallVector<NamedAttribute, 4> attrs_;
  bool dictionarySorted_ = true;
};

namespace detail {
// What the context knows about an operation name. Registered names are subclassed by the
// registered model of their op class; unregistered names use the base behaviour.
class OperationNameImplBase {
public:
  OperationNameImplBase(StringAttr name, Dialect *dialect, TypeID typeID, InterfaceMap interfaceMap)
      : name_(name), context_(name.getContext()), dialect_(dialect), typeID_(typeID),
        interfaceMap_(std::move(interfaceMap)) {}
  virtual ~OperationNameImplBase();

  StringAttr getName() const { return name_; }
  // Kept here: every operation asks its name for the context.
  VYRAContext *getContext() const { return context_; }
  Dialect *getDialect() const { return dialect_; }
  TypeID getTypeID() const { return typeID_; }
  bool isRegistered() const { return typeID_ != TypeID(); }
  const InterfaceMap &getInterfaceMap() const { return interfaceMap_; }
  zelk::ArrayRef<StringAttr> getAttributeNames() const { return attributeNames_; }
  void setAttributeNames(zelk::SmallVector<StringAttr, 4> names) {
    attributeNames_ = std::move(names);
  }
  // The identifier of the op class's properties record (EmptyProperties when it has none).
  TypeID getPropertiesTypeID() const { return propertiesTypeID_; }
  void setPropertiesTypeID(TypeID id) { propertiesTypeID_ = id; }

  // The hooks, in the order of the model.
  virtual zelk::LogicalResult foldHook(Operation *, zelk::ArrayRef<Attribute>,
                                       zelk::SmallVectorImpl<OpFoldResult> &);
  virtual void getCanonicalizationPatterns(RewritePatternSet &, VYRAContext *);
  virtual bool hasTrait(TypeID);
  using ParseAssemblyFn = zelk::ParseResult (*)(OpAsmParser &, OperationState &);
  virtual ParseAssemblyFn getParseAssemblyFn();
  virtual void populateDefaultAttrs(const OperationName &, NamedAttrList &);
  virtual void printAssembly(Operation *, OpAsmPrinter &, zelk::StringRef defaultDialect);
  virtual zelk::LogicalResult verifyInvariants(Operation *);
  virtual zelk::LogicalResult verifyRegionInvariants(Operation *);
  virtual std::optional<Attribute> getInherentAttr(Operation *, zelk::StringRef name);
  virtual void setInherentAttr(Operation *, StringAttr name, Attribute value);
  virtual void populateInherentAttrs(Operation *, NamedAttrList &);
  virtual zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                  zelk::function_ref<InFlightDiagnostic()>);
  virtual int getOpPropertyByteSize();
  virtual void initProperties(const OperationName &, OpaqueProperties storage,
                              OpaqueProperties init);
  virtual void deleteProperties(OpaqueProperties);
  virtual void populateDefaultProperties(const OperationName &, OpaqueProperties);
  virtual zelk::LogicalResult setPropertiesFromAttr(const OperationName &, OpaqueProperties,
                                                    Attribute,
                                                    zelk::function_ref<InFlightDiagnostic()>);
  virtual Attribute getPropertiesAsAttr(Operation *);
  virtual void copyProperties(OpaqueProperties dst, OpaqueProperties src);
  virtual bool compareProperties(OpaqueProperties, OpaqueProperties);
  virtual zelk::hash_code hashProperties(OpaqueProperties);

private:
  StringAttr name_;
  VYRAContext *context_;
  Dialect *dialect_;
  TypeID typeID_;
  InterfaceMap interfaceMap_;
  zelk::SmallVector<StringAttr, 4> attributeNames_;
  TypeID propertiesTypeID_;
};
} // namespace detail

// The name of an operation, registered or not. A handle to the context's shared name object.
class OperationName {
public:
  using Impl = detail::OperationNameImplBase;

  OperationName(zelk::StringRef name, VYRAContext *ctx);
  explicit OperationName(Impl *impl) : impl_(impl) {}

  zelk::StringRef getStringRef() const { return impl_->getName().getValue(); }
  StringAttr getIdentifier() const { return impl_->getName(); }
  zelk::StringRef getDialectNamespace() const;
  Dialect *getDialect() const { return impl_->getDialect(); }
  VYRAContext *getContext() const { return impl_->getContext(); }
  bool isRegistered() const { return impl_->isRegistered(); }
  // The identifier of the op class; null for unregistered names.
  TypeID getTypeID() const { return impl_->getTypeID(); }
  zelk::ArrayRef<StringAttr> getAttributeNames() const { return impl_->getAttributeNames(); }

  bool hasTrait(TypeID id) const { return impl_->hasTrait(id); }
  template <template <typename> class Trait> bool hasTrait() const {
    return hasTrait(TypeID::get<Trait>());
  }
  template <typename Interface> const typename Interface::Concept *getInterface() const {
    return impl_->getInterfaceMap().lookup<Interface>();
  }
  bool hasInterface(TypeID id) const { return impl_->getInterfaceMap().contains(id); }

  // Forwarders to the hooks.
  zelk::LogicalResult
  verifyInherentAttrs(NamedAttrList &attrs,
                      zelk::function_ref<InFlightDiagnostic()> emitError) const {
    return impl_->verifyInherentAttrs(*this, attrs, emitError);
  }
  zelk::LogicalResult
  setOpPropertiesFromAttr(OpaqueProperties props, Attribute attr,
                          zelk::function_ref<InFlightDiagnostic()> emitError) const {
    return impl_->setPropertiesFromAttr(*this, props, attr, emitError);
  }
  int getOpPropertyByteSize() const { return impl_->getOpPropertyByteSize(); }

  Impl *getImpl() const { return impl_; }
  bool operator==(const OperationName &o) const { return impl_ == o.impl_; }
  bool operator!=(const OperationName &o) const { return impl_ != o.impl_; }
  void print(zelk::raw_ostream &os) const { os << getStringRef(); }

protected:
  Impl *impl_;
};

class RegisteredOperationName : public OperationName {
public:
  template <typename ConcreteOp> class Model;

  // Looks up the registered name; empty when `name` is not registered in `ctx`.
  static std::optional<RegisteredOperationName> lookup(zelk::StringRef name, VYRAContext *ctx);
  static std::optional<RegisteredOperationName> lookup(TypeID typeID, VYRAContext *ctx);

  // Registers the op class of `model` (ownership passes to the context) with its inherent
  // attribute names, which are interned.
  static void insert(std::unique_ptr<Impl> model, zelk::ArrayRef<zelk::StringRef> attrNames);
  // Registers ConcreteOp with its Model. Defined out of line and not inline (OpDefinition.h):
  // a unit that registers many classes may declare their instantiations extern
  // (`extern template void RegisteredOperationName::insert<Op>(Dialect &);`) and leave them,
  // with the Model each pulls in, to the units that define the classes. An inline function
  // would still be instantiated there.
  template <typename ConcreteOp> static void insert(Dialect &dialect);

private:
  explicit RegisteredOperationName(Impl *impl) : OperationName(impl) {}
};

// Everything needed to create an operation.
class OperationState {
public:
  Location location;
  OperationName name;
  zelk::SmallVector<Value, 4> operands;
  zelk::SmallVector<Type, 4> types;
  NamedAttrList attributes;
  zelk::SmallVector<std::unique_ptr<Region>, 1> regions;
  // A properties dictionary still to be converted (the generic form of unregistered ops).
  Attribute propertiesAttr;

  OperationState(Location loc, zelk::StringRef name);
  OperationState(Location loc, OperationName name);
  ~OperationState();
  OperationState(const OperationState &) = delete;
  OperationState &operator=(const OperationState &) = delete;

  // The state's record of type T, created all-absent on first use. Stops the process when the
  // state holds a record of another type.
  template <typename T> T &getOrAddProperties() {
    if (!properties_) {
      // Small records live inside the state: no allocation per parsed or read operation.
      if constexpr (sizeof(T) <= kInlinePropertiesSize && alignof(T) <= 16) {
        properties_ = new (inlineProperties_) T();
        propertiesDeleter_ = [](void *p) { static_cast<T *>(p)->~T(); };
      } else {
        properties_ = new T();
        propertiesDeleter_ = [](void *p) { delete static_cast<T *>(p); };
      }
      propertiesID_ = TypeID::get<T>();
      propertiesSetter_ = &copyRecord<T>;
      ownsProperties_ = true;
    } else if (propertiesID_ != TypeID::get<T>()) {
      zelk::report_fatal_error("operation state holds properties of another type", false);
    }
    return *static_cast<T *>(properties_);
  }
  // Points the state at the caller's record, which it neither copies nor frees.
  template <typename T> void useProperties(T &record) {
    releaseProperties();
    properties_ = &record;
    propertiesID_ = TypeID::get<T>();
    propertiesDeleter_ = nullptr;
    propertiesSetter_ = &copyRecord<T>;
    ownsProperties_ = false;
  }
  OpaqueProperties getRawProperties() const { return OpaqueProperties(properties_); }
  TypeID getPropertiesID() const { return propertiesID_; }
  bool ownsProperties() const { return ownsProperties_; }

  void addOperands(ValueRange values) {
    for (Value v : values)
      operands.push_back(v);
  }
  void addOperand(Value v) { operands.push_back(v); }
  void addTypes(TypeRange newTypes) {
    for (Type t : newTypes)
      types.push_back(t);
  }
  void addType(Type t) { types.push_back(t); }
  void addAttribute(zelk::StringRef attrName, Attribute attr) { attributes.append(attrName, attr); }
  void addAttribute(StringAttr attrName, Attribute attr) { attributes.append(attrName, attr); }
  void addAttributes(zelk::ArrayRef<NamedAttribute> attrs) {
    attributes.append(attrs.begin(), attrs.end());
  }
  Region *addRegion();
  void addRegion(std::unique_ptr<Region> &&region);
  VYRAContext *getContext() const { return location.getContext(); }

private:
  void releaseProperties();
  template <typename T> static void copyRecord(void *dst, const void *src) {
    *static_cast<T *>(dst) = *static_cast<const T *>(src);
  }
  static constexpr size_t kInlinePropertiesSize = 128;
  alignas(16) unsigned char inlineProperties_[kInlinePropertiesSize];
  void *properties_ = nullptr;
  TypeID propertiesID_;
  void (*propertiesDeleter_)(void *) = nullptr;
  void (*propertiesSetter_)(void *, const void *) = nullptr;
  bool ownsProperties_ = false;
};

} // namespace vyra
