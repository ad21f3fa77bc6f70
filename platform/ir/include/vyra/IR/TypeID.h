// Type identifiers: one unique address per C++ class (or class template), used in place of RTTI.
#pragma once

#include <cstdint>

#include "zelk/Hashing.h"

namespace vyra {

class TypeID;

namespace detail {
struct TypeIDStorage {
  char unused = 0;
};

// The identifier of `T` is the address of this static member. A library can give a class an
// explicit identifier by specializing this template and defining `id` in one source file.
template <typename T, typename Enable = void> struct TypeIDResolver {
  static TypeIDStorage id;
  static TypeID resolveTypeID();
};
template <typename T, typename Enable> TypeIDStorage TypeIDResolver<T, Enable>::id;

template <template <typename> class T> struct TemplateTypeIDResolver { static TypeIDStorage id; };
template <template <typename> class T> TypeIDStorage TemplateTypeIDResolver<T>::id;
} // namespace detail

class TypeID {
public:
  constexpr TypeID() = default;

  template <typename T> static TypeID get() { return detail::TypeIDResolver<T>::resolveTypeID(); }
  template <template <typename> class Trait> static TypeID get() {
    return TypeID(&detail::TemplateTypeIDResolver<Trait>::id);
  }
  static TypeID getFromOpaquePointer(const void *p) { return TypeID(p); }
  const void *getAsOpaquePointer() const { return storage_; }

  explicit operator bool() const { return storage_ != nullptr; }
  friend bool operator==(TypeID a, TypeID b) { return a.storage_ == b.storage_; }
  friend bool operator!=(TypeID a, TypeID b) { return a.storage_ != b.storage_; }
  friend bool operator<(TypeID a, TypeID b) { return a.storage_ < b.storage_; }
  friend zelk::hash_code hash_value(TypeID id) { return zelk::hash_value(id.storage_); }

private:
  constexpr explicit TypeID(const void *p) : storage_(p) {}
  const void *storage_ = nullptr;
};

namespace detail {
template <typename T, typename Enable> TypeID TypeIDResolver<T, Enable>::resolveTypeID() {
  return TypeID::getFromOpaquePointer(&id);
}
} // namespace detail

} // namespace vyra

// Gives a class an explicit identifier defined (once) by VYRA_DEFINE_EXPLICIT_TYPE_ID.
#define VYRA_DECLARE_EXPLICIT_TYPE_ID(CLASS)                                                       \
  namespace vyra::detail {                                                                         \
  template <> struct TypeIDResolver<CLASS, void> {                                                 \
    static TypeIDStorage id;                                                                       \
    static TypeID resolveTypeID() { return TypeID::getFromOpaquePointer(&id); }                    \
  };                                                                                               \
  }
#define VYRA_DEFINE_EXPLICIT_TYPE_ID(CLASS)                                                        \
  namespace vyra::detail {                                                                         \
  TypeIDStorage TypeIDResolver<CLASS, void>::id;                                                   \
  }

template <> struct std::hash<vyra::TypeID> {
  size_t operator()(vyra::TypeID id) const {
    return std::hash<const void *>()(id.getAsOpaquePointer());
  }
};
