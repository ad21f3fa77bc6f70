// A small dialect for the bytecode tests: operations whose properties are encoded through
// BytecodeOpInterface, and one whose properties go through its attribute dictionary.
//
// "bctest.props" has an optional array `scopes` and a required integer `variant`. The strict
// dialect types its fields; the loose one (same namespace, loaded into another context) keeps
// any attribute there, so that it can write files the strict reading rejects.
#pragma once

#include <type_traits>

#include "vyra/IR/Builders.h"
#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/OpImplementation.h"

#include "TestOpSupport.h"

namespace bctest {

// Gives the bytecode tests two kinds of operation that carry properties in different ways: one
// reads and writes its fields itself, the other offers only conversion to and from an attribute
// dictionary. In both, a static field table pairs attribute names with struct members, and the
// hooks for lookup, setting and conversion go through it. The Strict flag chooses the field types
// and is passed down by the dialect template, so both forms share operation names and field order.
// Bytes written by the loose form therefore reach the strict form's reader under the same name.
template <bool Strict>
class PropsOpBase
    : public vyra::Op<PropsOpBase<Strict>, vyra::OpTrait::ZeroRegions,
                      vyra::OpTrait::ZeroSuccessors, vyra::BytecodeOpInterface::Trait> {
public:
  using Base = vyra::Op<PropsOpBase<Strict>, vyra::OpTrait::ZeroRegions,
                        vyra::OpTrait::ZeroSuccessors, vyra::BytecodeOpInterface::Trait>;
  using Base::Base;
  using ArrayField = std::conditional_t<Strict, vyra::ArrayAttr, vyra::Attribute>;
  using IntegerField = std::conditional_t<Strict, vyra::IntegerAttr, vyra::Attribute>;

  // Holds attribute handles, so equality compares handles. Within one context that is value
  // equality, because equal attributes are uniqued to one handle; two null fields also compare
  // equal.
  struct Properties {
    ArrayField scopes;
    IntegerField variant;
    bool operator==(const Properties &o) const {
      return scopes == o.scopes && variant == o.variant;
    }
    bool operator!=(const Properties &o) const { return !(*this == o); }
  };

  // Does not depend on Strict: a file names the operation by this string, so either form can be
  // asked to read what the other wrote.
  static zelk::StringRef getOperationName() { return "bctest.props"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() {
    // Static storage keeps the returned ArrayRef valid after the call. The names must match the
    // keys in fields().
    static const zelk::StringRef names[] = {"scopes", "variant"};
    return names;
  }

  static vyra::Operation *create(vyra::OpBuilder &b, vyra::Location loc, vyra::Attribute scopes,
                                 vyra::Attribute variant, vyra::TypeRange results = {},
                                 vyra::ValueRange operands = {}) {
    vyra::OperationState state(loc, getOperationName());
    Properties &p = state.getOrAddProperties<Properties>();
    // In the strict form an attribute of another kind becomes null here without a message. For
    // example, a string passed as `variant` leaves the strict field null, while the loose field
    // keeps the string.
    p.scopes = vyra::dyn_cast_or_null<ArrayField>(scopes);
    p.variant = vyra::dyn_cast_or_null<IntegerField>(variant);
    state.addTypes(results);
    state.addOperands(operands);
    return b.create(state);
  }

  // The table behind the properties hooks.
  static const auto &fields() {
    // Built once, on the first call, and shared by the hooks below. A new property needs an entry
    // here and also has to be added to the equality, the hash, setPropertiesFromAttr and the
    // bytecode pair, which name the fields one by one.
    static const vyra::testutil::PropFields table{
        vyra::testutil::PropField{"scopes", &Properties::scopes},
        vyra::testutil::PropField{"variant", &Properties::variant}};
    return table;
  }
  static std::optional<vyra::Attribute> getInherentAttr(vyra::VYRAContext *, const Properties &p,
                                                        zelk::StringRef name) {
    return fields().get(p, name);
  }
  static void setInherentAttr(Properties &p, zelk::StringRef name, vyra::Attribute value) {
    fields().set(p, name, value);
  }
  static void populateInherentAttrs(vyra::VYRAContext *, const Properties &p,
                                    vyra::NamedAttrList &attrs) {
    fields().populate(p, attrs);
  }
  static zelk::LogicalResult verifyInherentAttrs(const vyra::OperationName &, vyra::NamedAttrList &,
                                                 zelk::function_ref<vyra::InFlightDiagnostic()>) {
    // Accepts any list, so a wrongly typed attribute is not reported at this step.
    return zelk::success();
  }
  static zelk::LogicalResult
  setPropertiesFromAttr(Properties &p, vyra::Attribute attr,
                        zelk::function_ref<vyra::InFlightDiagnostic()> emitError) {
    // A null attribute and one of another kind both end up as a null dict and fail before p is
    // touched. The message is optional because callers may pass an empty emitError.
    auto dict = vyra::dyn_cast_or_null<vyra::DictionaryAttr>(attr);
    if (!dict) {
      if (emitError)
        emitError() << "expected DictionaryAttr to set properties";
      return zelk::failure();
    }
    // A name missing from the dictionary looks up as null, and that null is handed to the setter.
    // Other keys in the dictionary are ignored.
    setInherentAttr(p, "scopes", dict.get("scopes"));
    setInherentAttr(p, "variant", dict.get("variant"));
    return zelk::success();
  }
  static vyra::Attribute getPropertiesAsAttr(vyra::VYRAContext *ctx, const Properties &p) {
    return fields().asAttr(ctx, p);
  }
  static zelk::hash_code computePropertiesHash(const Properties &p) {
    // Must cover no field that operator== ignores, or equal properties could hash differently.
    return zelk::hash_combine(p.scopes, p.variant);
  }

  // Mirrors writeProperties: the fields carry no names in the stream, so their order is the
  // format, `scopes` first and then `variant`. The first failed read stops the rest, which can
  // leave the state with partly filled properties.
  static zelk::LogicalResult readProperties(vyra::DialectBytecodeReader &reader,
                                            vyra::OperationState &state) {
    Properties &p = state.getOrAddProperties<Properties>();
    if (zelk::failed(reader.readOptionalAttribute(p.scopes)) ||
        zelk::failed(reader.readAttribute(p.variant)))
      return zelk::failure();
    return zelk::success();
  }
  void writeProperties(vyra::DialectBytecodeWriter &writer) {
    // The base class depends on Strict, so `this->` and `template` are needed for the names to
    // resolve. The reference is to the operation's own properties, not a copy.
    Properties &p = this->getOperation()->template getOrCreateProperties<Properties>();
    writer.writeOptionalAttribute(p.scopes);
    // Written without the optional form, to pair with readAttribute on the reading side. Changing
    // one side alone would shift everything that follows.
    writer.writeAttribute(p.variant);
  }

  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

using PropsOp = PropsOpBase<true>;
using LoosePropsOp = PropsOpBase<false>;

// "bctest.dict_props": a string `label`, without BytecodeOpInterface, so its properties are
// stored as their attribute dictionary.
class DictPropsOp
    : public vyra::Op<DictPropsOp, vyra::OpTrait::ZeroRegions, vyra::OpTrait::ZeroSuccessors> {
public:
  using Op::Op;
  // A single handle, compared the same way as in PropsOpBase. There are no read or write hooks for
  // it, so the conversion functions below decide what is kept.
  struct Properties {
    vyra::StringAttr label;
    bool operator==(const Properties &o) const { return label == o.label; }
  };
  static zelk::StringRef getOperationName() { return "bctest.dict_props"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() {
    static const zelk::StringRef names[] = {"label"};
    return names;
  }
  static vyra::Operation *create(vyra::OpBuilder &b, vyra::Location loc, vyra::StringAttr label) {
    vyra::OperationState state(loc, getOperationName());
    // The label is stored directly in the typed field, so no cast is needed; a null label is
    // stored as null.
    state.getOrAddProperties<Properties>().label = label;
    return b.create(state);
  }
  // The return type is deduced, so this definition has to stay above the hooks that call it.
  static const auto &fields() {
    static const vyra::testutil::PropFields table{
        vyra::testutil::PropField{"label", &Properties::label}};
    return table;
  }
  static std::optional<vyra::Attribute> getInherentAttr(vyra::VYRAContext *, const Properties &p,
                                                        zelk::StringRef name) {
    return fields().get(p, name);
  }
  static void setInherentAttr(Properties &p, zelk::StringRef name, vyra::Attribute value) {
    fields().set(p, name, value);
  }
  static void populateInherentAttrs(vyra::VYRAContext *, const Properties &p,
                                    vyra::NamedAttrList &attrs) {
    fields().populate(p, attrs);
  }
  static zelk::LogicalResult verifyInherentAttrs(const vyra::OperationName &, vyra::NamedAttrList &,
                                                 zelk::function_ref<vyra::InFlightDiagnostic()>) {
    return zelk::success();
  }
  // Leaves the dictionary check and the error message to the table, unlike PropsOpBase, which does
  // both by hand.
  static zelk::LogicalResult
  setPropertiesFromAttr(Properties &p, vyra::Attribute attr,
                        zelk::function_ref<vyra::InFlightDiagnostic()> emitError) {
    return fields().setFromAttr(p, attr, emitError);
  }
  // Inverse of setPropertiesFromAttr. A file keeps the properties in this form, so a round trip
  // depends on the two agreeing on the key `label`.
  static vyra::Attribute getPropertiesAsAttr(vyra::VYRAContext *ctx, const Properties &p) {
    return fields().asAttr(ctx, p);
  }
  static zelk::hash_code computePropertiesHash(const Properties &p) {
    return zelk::hash_value(p.label);
  }
  VYRA_TEST_NO_ASSEMBLY_FORMAT
};

// One dialect class per strictness. The class name inside the TypeID call means the current
// instantiation, so the two forms have different type ids although they share a namespace.
template <bool Strict> class BytecodeTestDialectBase : public vyra::Dialect {
public:
  explicit BytecodeTestDialectBase(vyra::VYRAContext *ctx)
      : vyra::Dialect(getDialectNamespace(), ctx, vyra::TypeID::get<BytecodeTestDialectBase>()) {
    usePropertiesForAttributes_ = true;
    // Strict affects only PropsOpBase; DictPropsOp is the same class in both dialects.
    addOperations<PropsOpBase<Strict>, DictPropsOp>();
  }
  static constexpr zelk::StringRef getDialectNamespace() { return "bctest"; }
};

using BytecodeTestDialect = BytecodeTestDialectBase<true>;
using LooseBytecodeTestDialect = BytecodeTestDialectBase<false>;

} // namespace bctest
