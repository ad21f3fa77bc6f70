// Operations that carry per-argument and per-result attribute dictionaries.
#pragma once

#include "vyra/IR/OpDefinition.h"

namespace vyra {

// Lets code that holds only a generic operation read, set and remove its argument and result
// attribute arrays. The concept is a table of plain function pointers; the interface forwards each
// call through that table with its own operation. The nested trait fills the table for one op
// class, with functions that wrap the raw operation in that class again and call its method of the
// same name.
struct ArgAndResultAttrsOpInterfaceConcept {
  ArrayAttr (*getArgAttrsAttr)(Operation *);
  ArrayAttr (*getResAttrsAttr)(Operation *);
  void (*setArgAttrsAttr)(Operation *, ArrayAttr);
  void (*setResAttrsAttr)(Operation *, ArrayAttr);
  Attribute (*removeArgAttrsAttr)(Operation *);
  Attribute (*removeResAttrsAttr)(Operation *);
};

class ArgAndResultAttrsOpInterface
    : public OpInterface<ArgAndResultAttrsOpInterface, ArgAndResultAttrsOpInterfaceConcept> {
public:
  using OpInterface::OpInterface;
  ArrayAttr getArgAttrsAttr() { return getImpl()->getArgAttrsAttr(getOperation()); }
  ArrayAttr getResAttrsAttr() { return getImpl()->getResAttrsAttr(getOperation()); }
  void setArgAttrsAttr(ArrayAttr a) { getImpl()->setArgAttrsAttr(getOperation(), a); }
  void setResAttrsAttr(ArrayAttr a) { getImpl()->setResAttrsAttr(getOperation(), a); }
  Attribute removeArgAttrsAttr() { return getImpl()->removeArgAttrsAttr(getOperation()); }
  Attribute removeResAttrsAttr() { return getImpl()->removeResAttrsAttr(getOperation()); }

  // The op class provides getArgAttrsAttr/setArgAttrsAttr/removeArgAttrsAttr and the Res forms.
  template <typename ConcreteOp>
  class Trait : public OpTrait::TraitBase<ConcreteOp, ArgAndResultAttrsOpInterface::Trait> {
  public:
    using InterfaceT = ArgAndResultAttrsOpInterface;
    // Each op class gets its own table, built on the first call and kept until the program exits,
    // so the returned pointer may be stored. The entries are matched to the concept's fields by
    // position: the argument and result forms have identical signatures, so swapping two of them
    // would still compile.
    static const ArgAndResultAttrsOpInterfaceConcept *getConcept() {
      static const ArgAndResultAttrsOpInterfaceConcept c{
          [](Operation *op) { return ConcreteOp(op).getArgAttrsAttr(); },
          [](Operation *op) { return ConcreteOp(op).getResAttrsAttr(); },
          [](Operation *op, ArrayAttr a) { ConcreteOp(op).setArgAttrsAttr(a); },
          [](Operation *op, ArrayAttr a) { ConcreteOp(op).setResAttrsAttr(a); },
          [](Operation *op) { return ConcreteOp(op).removeArgAttrsAttr(); },
          [](Operation *op) { return ConcreteOp(op).removeResAttrsAttr(); }};
      return &c;
    }
  };
};

} // namespace vyra
