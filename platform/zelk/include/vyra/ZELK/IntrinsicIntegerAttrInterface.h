// Attributes that stand for a plain integer, so that a consumer can read them without knowing
// their dialect.
#pragma once

#include "vyra/IR/BuiltinAttributes.h"

namespace vyra::ZELK {

namespace detail {
struct IntrinsicIntegerAttrInterfaceConcept {
  IntegerAttr (*getIntegerAttr)(Attribute);
};
} // namespace detail

class IntrinsicIntegerAttrInterface
    : public AttributeInterface<IntrinsicIntegerAttrInterface,
                                detail::IntrinsicIntegerAttrInterfaceConcept> {
public:
  using AttributeInterface::AttributeInterface;

  // The integer the attribute stands for.
  IntegerAttr getIntegerAttr() const { return getImplConcept()->getIntegerAttr(*this); }

  // Put in an attribute class's trait list; the class provides `IntegerAttr getIntegerAttr()
  // const`.
  template <typename ConcreteAttr> class Trait {
  public:
    using InterfaceT = IntrinsicIntegerAttrInterface;
    static const Concept *getConcept() {
      static const Concept table{
          [](Attribute attr) -> IntegerAttr { return ConcreteAttr(attr).getIntegerAttr(); }};
      return &table;
    }
  };
};

} // namespace vyra::ZELK
