// Op classes: `Op<Concrete, Traits...>`, the traits, op interfaces and the registered model.
#pragma once

#include <type_traits>

#include "vyra/IR/Block.h"

namespace vyra {

// Lets typed op classes and untyped operations stand in for each other. An op class is a
// non-owning handle whose trait list supplies accessors, checks and interface tables. Registering
// a class through RegisteredOperationName::insert builds a Model for it, whose constructor passes
// the name, dialect, type identifier and collected interface map to its base. After that, generic
// code holding just an Operation reaches the class through the Model's virtual hooks, which mostly
// forward to static members of the class. Interface handles go the same way: they find their
// function table through the operation's name.
class Builder;
class OpBuilder;
namespace detail {
// Dialect.h includes this header, so Dialect is an incomplete type here and its context has to be
// fetched through an out-of-line function.
VYRAContext *getDialectContext(Dialect *dialect);
}

// A non-owning handle to an operation, base of every op class.
class OpState {
public:
  Operation *getOperation() const { return state_; }
  Operation *operator->() const { return state_; }
  operator Operation *() const { return state_; }
  explicit operator bool() const { return state_ != nullptr; }
  // This and the accessors below dereference state_, so a handle that may be null, such as the
  // result of dyn_cast, has to be tested first.
  VYRAContext *getContext() const { return state_->getContext(); }
  Location getLoc() const { return state_->getLoc(); }
  DictionaryAttr getAttrDictionary() { return state_->getAttrDictionary(); }

  InFlightDiagnostic emitError(zelk::StringRef message = {}) { return state_->emitError(message); }
  InFlightDiagnostic emitOpError(zelk::StringRef message = {}) {
    return state_->emitOpError(message);
  }
  InFlightDiagnostic emitWarning(zelk::StringRef message = {}) {
    return state_->emitWarning(message);
  }
  InFlightDiagnostic emitRemark(zelk::StringRef message = {}) {
    return state_->emitRemark(message);
  }

  // Writes the operation's name, without the dialect prefix when it is `defaultDialect`'s.
  static void printOpName(Operation *op, OpAsmPrinter &p, zelk::StringRef defaultDialect);
  void print(zelk::raw_ostream &os, OpPrintingFlags flags = {}) { state_->print(os, flags); }

  // Compares identity, not contents: two separate operations with the same name and operands are
  // unequal.
  bool operator==(const OpState &o) const { return state_ == o.state_; }
  bool operator!=(const OpState &o) const { return state_ != o.state_; }

protected:
  explicit OpState(Operation *state) : state_(state) {}
  Operation *state_;
};

namespace OpTrait {

// Base of the traits: gives the trait the concrete op's operation.
template <typename ConcreteType, template <typename> class TraitType> class TraitBase {
public:
  // The default for traits with nothing to check. It is not virtual: a trait with its own
  // verifyTrait hides it, and Op::verifyWithTraits calls each one by its qualified name.
  static zelk::LogicalResult verifyTrait(Operation *) { return zelk::success(); }

protected:
  // The trait is a base of ConcreteType, so the downcast reaches the OpState that holds the
  // pointer. This holds only while ConcreteType is the very class that lists the trait. Op
  // re-exports OpState::getOperation because every trait brings in a member of the same name,
  // which would otherwise be ambiguous.
  Operation *getOperation() const {
    return static_cast<const ConcreteType *>(this)->getOperation();
  }
};

// The framework's checks, with their messages. The traits test the counts inline and call these
// only to report a failure.
namespace impl {
zelk::LogicalResult verifyZeroRegions(Operation *op);
zelk::LogicalResult verifyOneResult(Operation *op);
zelk::LogicalResult verifyZeroResults(Operation *op);
zelk::LogicalResult verifyNResults(Operation *op, unsigned n);
zelk::LogicalResult verifyZeroSuccessors(Operation *op);
zelk::LogicalResult verifyZeroOperands(Operation *op);
zelk::LogicalResult verifyOneOperand(Operation *op);
zelk::LogicalResult verifyNOperands(Operation *op, unsigned n);
zelk::LogicalResult verifyOneRegion(Operation *op);
// Unlike the count checks, this is called on every verification, so it makes the whole test itself
// and must return success for a valid operation.
zelk::LogicalResult verifyIsolatedFromAbove(Operation *op);
} // namespace impl

template <typename ConcreteType> class ZeroRegions : public TraitBase<ConcreteType, ZeroRegions> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return op->getNumRegions() == 0 ? zelk::success() : impl::verifyZeroRegions(op);
  }
};
template <typename ConcreteType> class OneRegion : public TraitBase<ConcreteType, OneRegion> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return op->getNumRegions() == 1 ? zelk::success() : impl::verifyOneRegion(op);
  }
  // Relies on the count verifyTrait checks; region 0 may not exist on an operation that has not
  // been verified yet.
  Region &getBodyRegion() { return this->getOperation()->getRegion(0); }
};
template <typename ConcreteType> class ZeroResults : public TraitBase<ConcreteType, ZeroResults> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return op->getNumResults() == 0 ? zelk::success() : impl::verifyZeroResults(op);
  }
};
template <typename ConcreteType> class OneResult : public TraitBase<ConcreteType, OneResult> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return op->getNumResults() == 1 ? zelk::success() : impl::verifyOneResult(op);
  }
  Value getResult() { return this->getOperation()->getResult(0); }
  // The result's type comes from OneTypedResult, which every one-result class lists with this.
};
// The single result seen as a `ResultType`; no check of its own.
template <typename ResultType> class OneTypedResult {
public:
  template <typename ConcreteType>
  class Impl : public TraitBase<ConcreteType, OneTypedResult<ResultType>::Impl> {
  public:
    // A result of another type kind gives a null ResultType, so callers on unverified IR should
    // test it.
    ResultType getType() {
      return dyn_cast<ResultType>(this->getOperation()->getResult(0).getType());
    }
  };
};
template <typename ConcreteType>
class ZeroSuccessors : public TraitBase<ConcreteType, ZeroSuccessors> {
public:
  static zelk::LogicalResult verifyTrait(Operation *) { return zelk::success(); }
};
template <typename ConcreteType> class ZeroOperands : public TraitBase<ConcreteType, ZeroOperands> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return op->getNumOperands() == 0 ? zelk::success() : impl::verifyZeroOperands(op);
  }
};
template <typename ConcreteType> class OneOperand : public TraitBase<ConcreteType, OneOperand> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return op->getNumOperands() == 1 ? zelk::success() : impl::verifyOneOperand(op);
  }
};
template <unsigned N> class NOperands {
public:
  // The count is bound first, so that NOperands<2>::Impl is a template of one type parameter and
  // fits the trait list of Op. NResults is nested for the same reason.
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, NOperands<N>::Impl> {
  public:
    static zelk::LogicalResult verifyTrait(Operation *op) {
      return op->getNumOperands() == N ? zelk::success() : impl::verifyNOperands(op, N);
    }
  };
};
template <unsigned N> class NResults {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, NResults<N>::Impl> {
  public:
    static zelk::LogicalResult verifyTrait(Operation *op) {
      return op->getNumResults() == N ? zelk::success() : impl::verifyNResults(op, N);
    }
  };
};
// Runs the class's generated invariant checks at its place in the trait list.
template <typename ConcreteType> class OpInvariants : public TraitBase<ConcreteType, OpInvariants> {
public:
  // Verification stops at the first failure, so traits listed before this one have already passed.
  // Generated checks that index operands or results depend on the count traits coming earlier in
  // the list.
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return ConcreteType(op).verifyInvariantsImpl();
  }
};
template <typename ConcreteType>
class IsolatedFromAbove : public TraitBase<ConcreteType, IsolatedFromAbove> {
public:
  static zelk::LogicalResult verifyTrait(Operation *op) {
    return impl::verifyIsolatedFromAbove(op);
  }
};
// A marker with no check or accessor of its own; it is queried through hasTrait.
template <typename ConcreteType>
class IsTerminator : public TraitBase<ConcreteType, IsTerminator> {};

} // namespace OpTrait

// Base of op interfaces: a handle to an operation whose name registered an implementation of
// `ConcreteInterface` (its `Concept` table). Null when the operation has none.
template <typename ConcreteInterface, typename ConceptT> class OpInterface : public OpState {
public:
  using Concept = ConceptT;
  // Doubles as a checked conversion: an operation without the interface becomes a null handle.
  OpInterface(Operation *op = nullptr) : OpState(op), concept_(op ? getConceptFor(op) : nullptr) {
    // Keeps state_ and concept_ null together, so the inherited bool test also tells whether
    // getImpl() may be dereferenced.
    if (!concept_)
      state_ = nullptr;
  }
  // Looks the table up afresh, since the source may be an op class or a handle to a different
  // interface.
  OpInterface(OpState op) : OpInterface(op.getOperation()) {}
  static TypeID getInterfaceID() { return TypeID::get<ConcreteInterface>(); }
  static const Concept *getConceptFor(Operation *op) {
    return op->getName().template getInterface<ConcreteInterface>();
  }
  // Null is answered with false, so dyn_cast on a null operation returns a null interface.
  static bool classof(Operation *op) { return op && getConceptFor(op) != nullptr; }
  static bool classof(OpState op) { return classof(op.getOperation()); }
  const Concept *getImpl() const { return concept_; }

private:
  const Concept *concept_ = nullptr;
};

// Base of every op class.
template <typename ConcreteType, template <typename> class... Traits>
class Op : public OpState, public Traits<ConcreteType>... {
public:
  using ConcreteOpType = ConcreteType;
  using OpState::getOperation;
  // Classes with inherent attributes hide this with their own record.
  using Properties = EmptyProperties;

  // The null handle that a failed dyn_cast returns.
  Op() : OpState(nullptr) {}
  Op(std::nullptr_t) : OpState(nullptr) {}
  // Does not compare the operation's name with this class; cast relies on the caller knowing the
  // kind, while dyn_cast asks classof first.
  explicit Op(Operation *op) : OpState(op) {}
  Op(OpState op) : OpState(op.getOperation()) {}

  static TypeID getTypeID() { return TypeID::get<ConcreteType>(); }
  static bool classof(Operation *op) {
    return op && op->getName().getTypeID() == TypeID::get<ConcreteType>();
  }
  static bool classof(OpState op) { return classof(op.getOperation()); }

  static bool hasTrait(TypeID id) {
    (void)id;
    // Compares the identifier of the trait template itself, not of its instantiation for this
    // class. NOperands<2>::Impl and NOperands<3>::Impl are therefore different traits. An empty
    // trait list gives false.
    return ((id == TypeID::get<Traits>()) || ... || false);
  }
  // The compile-time form, usable in if constexpr; it compares the traits as instantiated for this
  // class.
  template <template <typename> class Trait> static constexpr bool hasTrait() {
    return (std::is_same_v<Trait<ConcreteType>, Traits<ConcreteType>> || ... || false);
  }
  static InterfaceMap getInterfaceMap() {
    // Traits without an InterfaceT add nothing. If two traits declare the same interface,
    // InterfaceMap::insert keeps the table of the later one.
    InterfaceMap map;
    (detail::addInterfaceOf<Traits<ConcreteType>>(map), ...);
    return map;
  }
  // The trait checks in trait-list order; the first failure stops.
  static zelk::LogicalResult verifyWithTraits(Operation *op) {
    (void)op; // unused when the trait list is empty
    // The comma fold runs left to right and carries the result along. With traits A, B and C where
    // B fails, A and B run, then C's turn just passes B's failure on without calling its check.
    zelk::LogicalResult result = zelk::success();
    ((result = zelk::succeeded(result) ? Traits<ConcreteType>::verifyTrait(op) : result), ...);
    return result;
  }
  static void printAssembly(Operation *op, OpAsmPrinter &p, zelk::StringRef defaultDialect) {
    OpState::printOpName(op, p, defaultDialect);
    ConcreteType(op).print(p);
  }
};

// The model of one registered op class: the framework's hooks forwarded to the class.
template <typename ConcreteOp>
class RegisteredOperationName::Model : public detail::OperationNameImplBase {
  using Props = typename ConcreteOp::Properties;
  // True when the class did not hide Op::Properties. The if constexpr branches below then discard
  // the calls into the class, so it need not define those property functions.
  static constexpr bool kEmpty = std::is_same_v<Props, EmptyProperties>;

public:
  explicit Model(Dialect *dialect);

  zelk::LogicalResult foldHook(Operation *, zelk::ArrayRef<Attribute>,
                               zelk::SmallVectorImpl<OpFoldResult> &) override {
    return zelk::failure();
  }
  void getCanonicalizationPatterns(RewritePatternSet &, VYRAContext *) override {}
  bool hasTrait(TypeID id) override { return ConcreteOp::hasTrait(id); }
  ParseAssemblyFn getParseAssemblyFn() override { return &ConcreteOp::parse; }
  void populateDefaultAttrs(const OperationName &, NamedAttrList &) override {}
  void printAssembly(Operation *op, OpAsmPrinter &p, zelk::StringRef defaultDialect) override {
    ConcreteOp::printAssembly(op, p, defaultDialect);
  }
  zelk::LogicalResult verifyInvariants(Operation *op) override {
    return ConcreteOp::verifyWithTraits(op);
  }
  zelk::LogicalResult verifyRegionInvariants(Operation *) override { return zelk::success(); }

  std::optional<Attribute> getInherentAttr(Operation *op, zelk::StringRef name) override {
    if constexpr (kEmpty)
      return std::nullopt;
    else
      return ConcreteOp::getInherentAttr(op->getContext(), props(op), name);
  }
  // For a class with empty properties the value is dropped without a report.
  void setInherentAttr(Operation *op, StringAttr name, Attribute value) override {
    if constexpr (!kEmpty)
      ConcreteOp::setInherentAttr(props(op), name.getValue(), value);
  }
  void populateInherentAttrs(Operation *op, NamedAttrList &attrs) override {
    if constexpr (!kEmpty)
      ConcreteOp::populateInherentAttrs(op->getContext(), props(op), attrs);
  }
  zelk::LogicalResult
  verifyInherentAttrs(const OperationName &name, NamedAttrList &attrs,
                      zelk::function_ref<InFlightDiagnostic()> emitError) override {
    // There is no kEmpty branch here, so classes with empty properties must provide
    // verifyInherentAttrs too.
    return ConcreteOp::verifyInherentAttrs(name, attrs, emitError);
  }
  // Even an empty class has a sizeof of at least 1, so the case without a record is spelled out as
  // 0.
  int getOpPropertyByteSize() override { return kEmpty ? 0 : static_cast<int>(sizeof(Props)); }
  void initProperties(const OperationName &name, OpaqueProperties storage,
                      OpaqueProperties init) override {
    // Constructs the record in raw storage, which must be large enough and aligned for Props and
    // hold no live record. Defaults are applied after a copy from `init` as well, so a class's
    // populateDefaultProperties must fill only absent fields or it would overwrite the caller's
    // values.
    if constexpr (!kEmpty) {
      Props *p = init ? new (storage.get()) Props(*init.as<Props>()) : new (storage.get()) Props();
      populateDefaults(name, *p);
    }
  }
  void deleteProperties(OpaqueProperties) override {}
  void populateDefaultProperties(const OperationName &name, OpaqueProperties p) override {
    if constexpr (!kEmpty)
      populateDefaults(name, *p.as<Props>());
  }
  zelk::LogicalResult
  setPropertiesFromAttr(const OperationName &, OpaqueProperties p, Attribute attr,
                        zelk::function_ref<InFlightDiagnostic()> emitError) override {
    if constexpr (kEmpty) {
      // The callback may be empty when the caller wants no message; failure is returned either
      // way. The temporary diagnostic is reported at the end of the statement, when it is
      // destroyed.
      if (emitError)
        emitError() << "this operation has empty properties";
      return zelk::failure();
    } else {
      return ConcreteOp::setPropertiesFromAttr(*p.as<Props>(), attr, emitError);
    }
  }
  Attribute getPropertiesAsAttr(Operation *op) override {
    if constexpr (kEmpty)
      return Attribute();
    else
      return ConcreteOp::getPropertiesAsAttr(op->getContext(), props(op));
  }
  // Uses assignment, so `dst` must already hold a constructed record, unlike the storage given to
  // initProperties.
  void copyProperties(OpaqueProperties dst, OpaqueProperties src) override {
    if constexpr (!kEmpty)
      *dst.as<Props>() = *src.as<Props>();
  }
  bool compareProperties(OpaqueProperties a, OpaqueProperties b) override {
    if constexpr (kEmpty)
      return true;
    else
      return *a.as<Props>() == *b.as<Props>();
  }
  // Records that compareProperties calls equal must hash alike, so computePropertiesHash may not
  // depend on anything operator== ignores. Empty records are all equal and all hash to 0.
  zelk::hash_code hashProperties(OpaqueProperties p) override {
    if constexpr (kEmpty)
      return 0;
    else
      return ConcreteOp::computePropertiesHash(*p.as<Props>());
  }

private:
  // The cast is unchecked: the operation must be one whose name is registered with this Model, or
  // the storage would be read as the wrong record.
  static Props &props(Operation *op) { return *op->getPropertiesStorage().template as<Props>(); }
  static void populateDefaults(const OperationName &name, Props &p) {
    // The hook is optional; for a class without a matching populateDefaultProperties the call is
    // compiled out.
    if constexpr (requires { ConcreteOp::populateDefaultProperties(name, p); })
      ConcreteOp::populateDefaultProperties(name, p);
  }
};

template <typename ConcreteOp>
RegisteredOperationName::Model<ConcreteOp>::Model(Dialect *dialect)
    : detail::OperationNameImplBase(
          StringAttr::get(detail::getDialectContext(dialect), ConcreteOp::getOperationName()),
          dialect, TypeID::get<ConcreteOp>(), ConcreteOp::getInterfaceMap()) {
  // Records which struct the storage holds; for classes without a record this is the identifier of
  // EmptyProperties.
  setPropertiesTypeID(TypeID::get<Props>());
}

// Reached from Dialect::addOperations, once per listed class. The two-argument call picks the
// non-template overload, which takes ownership of the model.
template <typename ConcreteOp> void RegisteredOperationName::insert(Dialect &dialect) {
  insert(std::make_unique<Model<ConcreteOp>>(&dialect), ConcreteOp::getAttributeNames());
}

// Returns null both when the value has no defining operation and when that operation is of another
// class.
template <typename OpTy> OpTy Value::getDefiningOp() const {
  return dyn_cast_or_null<OpTy>(getDefiningOp());
}

} // namespace vyra
