// Operations that access memory and carry alias-analysis metadata: alias scopes, no-alias
// scopes and TBAA tags, each an array attribute, plus the operands through which they access
// memory.
#pragma once

#include <type_traits>

#include "vyra/IR/OpDefinition.h"

namespace vyra::ZELK {

namespace detail {
struct AliasAnalysisOpInterfaceConcept {
  ArrayAttr (*getAliasScopesOrNull)(Operation *);
  void (*setAliasScopes)(Operation *, ArrayAttr);
  ArrayAttr (*getNoAliasScopesOrNull)(Operation *);
  void (*setNoAliasScopes)(Operation *, ArrayAttr);
  ArrayAttr (*getTBAATagsOrNull)(Operation *);
  void (*setTBAATags)(Operation *, ArrayAttr);
  zelk::SmallVector<Value, 6> (*getAccessedOperands)(Operation *);
};

// Checks an operation of the interface: the alias-scope and no-alias-scope arrays hold only
// alias scopes, the TBAA array only TBAA tags (absent and empty arrays pass). Messages, after
// the operation's prefix: "expected 'alias_scopes' to hold only alias scope attributes, but
// element #I is X", likewise for 'noalias_scopes', and "expected 'tbaa' to hold only TBAA tag
// attributes, but element #I is X"; X is the element, or "null". An operation without the
// interface fails with "does not implement the alias analysis interface".
zelk::LogicalResult verifyAliasAnalysisOpInterface(Operation *op);
// The same checks of the three arrays of an operation known to have the interface.
zelk::LogicalResult verifyAliasAnalysisArrays(Operation *op, ArrayAttr aliasScopes,
                                              ArrayAttr noAliasScopes, ArrayAttr tbaa);
} // namespace detail

class AliasAnalysisOpInterface
    : public OpInterface<AliasAnalysisOpInterface, detail::AliasAnalysisOpInterfaceConcept> {
public:
  using OpInterface::OpInterface;

  ArrayAttr getAliasScopesOrNull() { return getImpl()->getAliasScopesOrNull(getOperation()); }
  void setAliasScopes(ArrayAttr attr) { getImpl()->setAliasScopes(getOperation(), attr); }
  ArrayAttr getNoAliasScopesOrNull() { return getImpl()->getNoAliasScopesOrNull(getOperation()); }
  void setNoAliasScopes(ArrayAttr attr) { getImpl()->setNoAliasScopes(getOperation(), attr); }
  ArrayAttr getTBAATagsOrNull() { return getImpl()->getTBAATagsOrNull(getOperation()); }
  void setTBAATags(ArrayAttr attr) { getImpl()->setTBAATags(getOperation(), attr); }
  zelk::SmallVector<Value, 6> getAccessedOperands() {
    return getImpl()->getAccessedOperands(getOperation());
  }

  // Put in an op class's trait list after its own checks; the class provides the seven
  // methods under the same names. The trait's check is verifyAliasAnalysisOpInterface.
  template <typename ConcreteOp>
  class Trait : public OpTrait::TraitBase<ConcreteOp, AliasAnalysisOpInterface::Trait> {
  public:
    using InterfaceT = AliasAnalysisOpInterface;
    // The class has the interface: its arrays are read without looking the interface up.
    static zelk::LogicalResult verifyTrait(Operation *op) {
      ConcreteOp concrete(op);
      return detail::verifyAliasAnalysisArrays(op, concrete.getAliasScopesOrNull(),
                                               concrete.getNoAliasScopesOrNull(),
                                               concrete.getTBAATagsOrNull());
    }
    static const Concept *getConcept() {
      static const Concept table{
          [](Operation *op) -> ArrayAttr { return ConcreteOp(op).getAliasScopesOrNull(); },
          [](Operation *op, ArrayAttr a) { ConcreteOp(op).setAliasScopes(a); },
          [](Operation *op) -> ArrayAttr { return ConcreteOp(op).getNoAliasScopesOrNull(); },
          [](Operation *op, ArrayAttr a) { ConcreteOp(op).setNoAliasScopes(a); },
          [](Operation *op) -> ArrayAttr { return ConcreteOp(op).getTBAATagsOrNull(); },
          [](Operation *op, ArrayAttr a) { ConcreteOp(op).setTBAATags(a); },
          [](Operation *op) -> zelk::SmallVector<Value, 6> {
            auto values = ConcreteOp(op).getAccessedOperands();
            if constexpr (std::is_same_v<decltype(values), zelk::SmallVector<Value, 6>>)
              return values;
            else
              return zelk::SmallVector<Value, 6>(values.begin(), values.end());
          }};
      return &table;
    }
  };
};

} // namespace vyra::ZELK
