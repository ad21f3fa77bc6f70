// The builtin attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vyra/IR/Attributes.h"
#include "vyra/IR/BuiltinTypes.h"
#include "zelk/APInt.h"

namespace vyra {

namespace detail {
struct IntegerAttrStorage;
struct FloatAttrStorage;
struct StringAttrStorage;
struct ArrayAttrStorage;
struct DictionaryAttrStorage;
struct TypeAttrStorage;
struct UnitAttrStorage;
} // namespace detail

// An integer value of an integer or index type. The value is held at the type's width.
class IntegerAttr : public Attribute::AttrBase<IntegerAttr, Attribute, detail::IntegerAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.integer";
  using ValueType = zelk::APInt;

  // `value` is sign-extended or truncated to the type's width (64 for index).
  static IntegerAttr get(Type type, int64_t value);
  // `value` is zero-extended or truncated to the type's width.
  static IntegerAttr get(Type type, const zelk::APInt &value);

  Type getType() const;
  const zelk::APInt &getValue() const;
  // The value sign- or zero-extended to 64 bits as the type's signedness says (signless: sign).
  int64_t getInt() const;
  int64_t getSInt() const;
  uint64_t getUInt() const;
};

// The i1 integer attribute seen as a truth value; prints as `true` / `false`.
class BoolAttr : public Attribute {
public:
  BoolAttr() = default;
  BoolAttr(Attribute a) : Attribute(classof(a) ? a.getImpl() : nullptr) {}
  static bool classof(Attribute a);
  static BoolAttr get(VYRAContext *ctx, bool value);
  bool getValue() const;
};

class FloatAttr : public Attribute::AttrBase<FloatAttr, Attribute, detail::FloatAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.float";
  // The value is rounded to the type's precision (f16 and bf16 through f32).
  static FloatAttr get(Type type, double value);
  Type getType() const;
  double getValueAsDouble() const;
};

// An interned string. Names of attributes and operations are string attributes.
class StringAttr : public Attribute::AttrBase<StringAttr, Attribute, detail::StringAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.string";
  static StringAttr get(VYRAContext *ctx, zelk::StringRef value);
  zelk::StringRef getValue() const;
  zelk::StringRef strref() const { return getValue(); }
  std::string str() const { return getValue().str(); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  operator zelk::StringRef() const { return getValue(); }
  // The part before the first '.', empty when there is none.
  zelk::StringRef getDialectNamespace() const;
};

class UnitAttr : public Attribute::AttrBase<UnitAttr, Attribute, detail::UnitAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.unit";
  static UnitAttr get(VYRAContext *ctx);
};

// An ordered list of attributes. Elements may be null (only code, never text, makes such arrays).
class ArrayAttr : public Attribute::AttrBase<ArrayAttr, Attribute, detail::ArrayAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.array";
  static ArrayAttr get(VYRAContext *ctx, zelk::ArrayRef<Attribute> elements);
  zelk::ArrayRef<Attribute> getValue() const;
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  Attribute operator[](size_t i) const { return getValue()[i]; }
  const Attribute *begin() const { return getValue().begin(); }
  const Attribute *end() const { return getValue().end(); }
};

// A dictionary of named attributes, sorted by name, names unique.
class DictionaryAttr
    : public Attribute::AttrBase<DictionaryAttr, Attribute, detail::DictionaryAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.dictionary";
  // Sorts the entries; when a name repeats, the last entry wins.
  static DictionaryAttr get(VYRAContext *ctx, zelk::ArrayRef<NamedAttribute> entries = {});
  // Entries that are already sorted with unique names.
  static DictionaryAttr getWithSorted(VYRAContext *ctx, zelk::ArrayRef<NamedAttribute> entries);
  zelk::ArrayRef<NamedAttribute> getValue() const;
  Attribute get(zelk::StringRef name) const;
  Attribute get(StringAttr name) const;
  std::optional<NamedAttribute> getNamed(zelk::StringRef name) const;
  bool contains(zelk::StringRef name) const { return static_cast<bool>(get(name)); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  const NamedAttribute *begin() const { return getValue().begin(); }
  const NamedAttribute *end() const { return getValue().end(); }
};

class TypeAttr : public Attribute::AttrBase<TypeAttr, Attribute, detail::TypeAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.type";
  static TypeAttr get(Type type);
  Type getValue() const;
};

} // namespace vyra
