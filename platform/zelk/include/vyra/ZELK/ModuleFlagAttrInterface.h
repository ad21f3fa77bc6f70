// Attributes that describe a module flag: a key, how flags of the same key merge, and a value.
#pragma once

#include <cstdint>

#include "vyra/IR/BuiltinAttributes.h"

namespace vyra::ZELK {

// How two module flags with the same key combine when modules are linked.
enum class ModuleFlagBehavior : uint32_t {
  Error = 1,        // differing values are an error
  Warning = 2,      // differing values are a warning; the first value stays
  Require = 3,      // the value must equal another flag's value
  Override = 4,     // this value replaces the other
  Append = 5,       // the values (lists) are concatenated
  AppendUnique = 6, // the values are concatenated without repeats
  Max = 7,          // the larger value stays
  Min = 8,          // the smaller value stays
};

namespace detail {
struct ModuleFlagAttrInterfaceConcept {
  StringAttr (*getModuleFlagKey)(Attribute);
  ModuleFlagBehavior (*getModuleFlagBehavior)(Attribute);
  Attribute (*getModuleFlagValue)(Attribute);
};
} // namespace detail

class ModuleFlagAttrInterface
    : public AttributeInterface<ModuleFlagAttrInterface, detail::ModuleFlagAttrInterfaceConcept> {
public:
  using AttributeInterface::AttributeInterface;

  StringAttr getModuleFlagKey() const { return getImplConcept()->getModuleFlagKey(*this); }
  ModuleFlagBehavior getModuleFlagBehavior() const {
    return getImplConcept()->getModuleFlagBehavior(*this);
  }
  Attribute getModuleFlagValue() const { return getImplConcept()->getModuleFlagValue(*this); }

  // Put in an attribute class's trait list; the class provides the three queries as const
  // members of the same names.
  template <typename ConcreteAttr> class Trait {
  public:
    using InterfaceT = ModuleFlagAttrInterface;
    static const Concept *getConcept() {
      static const Concept table{
          [](Attribute attr) -> StringAttr { return ConcreteAttr(attr).getModuleFlagKey(); },
          [](Attribute attr) -> ModuleFlagBehavior {
            return ConcreteAttr(attr).getModuleFlagBehavior();
          },
          [](Attribute attr) -> Attribute { return ConcreteAttr(attr).getModuleFlagValue(); }};
      return &table;
    }
  };
};

} // namespace vyra::ZELK
