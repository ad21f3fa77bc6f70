// Casting helpers and the map from interface identifiers to their per-kind implementations.
#pragma once

#include <utility>

#include "vyra/IR/TypeID.h"
#include "zelk/SmallVector.h"

namespace vyra {

// isa/cast/dyn_cast over value handles (types, attributes, op classes, interfaces):
// `To::classof(from)` decides; a successful cast constructs `To` from the source handle.
template <typename To, typename From> bool isa(const From &from) { return To::classof(from); }
template <typename To1, typename To2, typename... Rest, typename From> bool isa(const From &from) {
  return isa<To1>(from) || isa<To2, Rest...>(from);
}
template <typename To, typename From> bool isa_and_nonnull(const From &from) {
  return static_cast<bool>(from) && isa<To>(from);
}
template <typename To, typename From> To cast(const From &from) { return To(from); }
template <typename To, typename From> To dyn_cast(const From &from) {
  return isa<To>(from) ? To(from) : To();
}
template <typename To, typename From> To dyn_cast_or_null(const From &from) {
  return (from && isa<To>(from)) ? To(from) : To();
}
template <typename To, typename From> To dyn_cast_if_present(const From &from) {
  return dyn_cast_or_null<To>(from);
}

// Interface implementations of one registered kind, in registration order. Each value is the
// kind's `Concept` table for that interface (a struct of function pointers with static lifetime).
class InterfaceMap {
public:
  InterfaceMap() = default;
  void insert(TypeID interfaceID, const void *conceptTable) {
    for (auto &e : entries_)
      if (e.first == interfaceID) {
        e.second = conceptTable;
        return;
      }
    entries_.emplace_back(interfaceID, conceptTable);
  }
  const void *lookup(TypeID interfaceID) const {
    for (const auto &e : entries_)
      if (e.first == interfaceID)
        return e.second;
    return nullptr;
  }
  template <typename Interface> const typename Interface::Concept *lookup() const {
    return static_cast<const typename Interface::Concept *>(lookup(Interface::getInterfaceID()));
  }
  bool contains(TypeID interfaceID) const { return lookup(interfaceID) != nullptr; }
  size_t size() const { return entries_.size(); }
  const std::pair<TypeID, const void *> *begin() const { return entries_.begin(); }
  const std::pair<TypeID, const void *> *end() const { return entries_.end(); }

private:
  zelk::SmallVector<std::pair<TypeID, const void *>, 4> entries_;
};

namespace detail {
// Collects into `map` the interface entries of every trait that declares one (`InterfaceT` and a
// static `getConcept()` returning its table).
template <typename Trait> void addInterfaceOf(InterfaceMap &map) {
  if constexpr (requires { typename Trait::InterfaceT; })
    map.insert(Trait::InterfaceT::getInterfaceID(), Trait::getConcept());
}
} // namespace detail

} // namespace vyra
