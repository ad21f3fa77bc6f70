// A small dialect ("test") for the text, bytecode and driver tests, written by hand against
// OpDefinition.h. It has:
// - `#test.range<8, 0, 10>` (stripped `<8, 0, 10>`, through its own print/parse) and
//   `#test.color red` (stripped `red`, through the dialect hooks);
// - `!test.box` / `!test.box<3>` (stripped `<3>`);
// - `test.props`: a properties record {count (required i32), label (optional string)} with a
//   custom format `test.props %x count = 5 label "s" {attrs} : T -> T` and bytecode;
// - `test.add` (no properties): `test.add %a, %b {attrs} : T`, all three types equal;
// - `test.split` (two results): `%r:2 = test.split %x : T -> T1, T2`;
// - `test.ranged`: properties {color (optional), range (required)}:
//   `test.ranged RANGE, COLOR {attrs}` with both attributes in stripped or full form;
// - `test.cast`: `%r = test.cast %x : iN -> BOX` (a typed integer parse, a box type with
//   fallback);
// - `test.func`: `test.func @name(%a: T, ...) attributes {...} { ... }`, isolated from above,
//   its name in the discardable attribute "sym_name".
#pragma once

#include "TestOpSupport.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/OpImplementation.h"

namespace vyra::test {

namespace detail {
struct RangeAttrStorage;
struct ColorAttrStorage;
struct BoxTypeStorage;
} // namespace detail

class TestDialect : public Dialect {
public:
  explicit TestDialect(VYRAContext *ctx);
  static constexpr zelk::StringRef getDialectNamespace() { return "test"; }
  Attribute parseAttribute(DialectAsmParser &parser, Type type) const override;
  void printAttribute(Attribute attr, DialectAsmPrinter &printer) const override;
  Type parseType(DialectAsmParser &parser) const override;
  void printType(Type type, DialectAsmPrinter &printer) const override;
};

// A range of `width`-bit values [lower, upper]. Full `#test.range<8, 0, 10>`, stripped `<8, 0,
// 10>`.
class RangeAttr : public Attribute::AttrBase<RangeAttr, Attribute, detail::RangeAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "test.range";
  static RangeAttr get(VYRAContext *ctx, unsigned width, int64_t lower, int64_t upper);
  unsigned getWidth() const;
  int64_t getLower() const;
  int64_t getUpper() const;
  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

// One of red, green, blue (0, 1, 2); other values print nothing. Full `#test.color red`.
class ColorAttr : public Attribute::AttrBase<ColorAttr, Attribute, detail::ColorAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "test.color";
  static ColorAttr get(VYRAContext *ctx, unsigned value);
  unsigned getValue() const;
  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

// A box of some size. Full `!test.box<3>` (`!test.box` for 0), stripped `<3>`.
class BoxType : public Type::TypeBase<BoxType, Type, detail::BoxTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "test.box";
  static BoxType get(VYRAContext *ctx, unsigned size);
  unsigned getSize() const;
  // Reads `<N>`.
  static Type parse(AsmParser &parser);
  // Writes `<N>`, nothing for 0.
  void print(AsmPrinter &printer) const;
};

class PropsOp
    : public Op<PropsOp, OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::ZeroSuccessors,
                OpTrait::OneOperand, OpTrait::OpInvariants, BytecodeOpInterface::Trait> {
public:
  using Op::Op;
  struct Properties {
    IntegerAttr count;
    StringAttr label;
    bool operator==(const Properties &o) const { return count == o.count && label == o.label; }
  };
  static zelk::StringRef getOperationName() { return "test.props"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() {
    static const zelk::StringRef names[] = {"count", "label"};
    return names;
  }
  static PropsOp create(OpBuilder &builder, Location loc, Type result, Value input,
                        IntegerAttr count, StringAttr label = {});

  IntegerAttr getCountAttr() { return props().count; }
  StringAttr getLabelAttr() { return props().label; }

  VYRA_TEST_PROPERTIES_HOOKS
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &name, NamedAttrList &attrs,
                                                 zelk::function_ref<InFlightDiagnostic()> err);
  static zelk::hash_code computePropertiesHash(const Properties &p) {
    return zelk::hash_combine(p.count, p.label);
  }
  static zelk::LogicalResult readProperties(DialectBytecodeReader &reader, OperationState &state);
  void writeProperties(DialectBytecodeWriter &writer);

  zelk::LogicalResult verifyInvariantsImpl();
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);

private:
  Properties &props() { return getOperation()->getOrCreateProperties<Properties>(); }
};

class AddOp : public Op<AddOp, OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::ZeroSuccessors,
                        OpTrait::NOperands<2>::Impl, OpTrait::OpInvariants>,
              public testutil::NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "test.add"; }
  static AddOp create(OpBuilder &builder, Location loc, Value lhs, Value rhs);
  zelk::LogicalResult verifyInvariantsImpl();
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);
};

class SplitOp : public Op<SplitOp, OpTrait::ZeroRegions, OpTrait::NResults<2>::Impl,
                          OpTrait::ZeroSuccessors, OpTrait::OneOperand>,
                public testutil::NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "test.split"; }
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);
};

class RangedOp : public Op<RangedOp, OpTrait::ZeroRegions, OpTrait::ZeroResults,
                           OpTrait::ZeroSuccessors, OpTrait::ZeroOperands, OpTrait::OpInvariants> {
public:
  using Op::Op;
  struct Properties {
    ColorAttr color;
    RangeAttr range;
    bool operator==(const Properties &o) const { return color == o.color && range == o.range; }
  };
  static zelk::StringRef getOperationName() { return "test.ranged"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() {
    static const zelk::StringRef names[] = {"color", "range"};
    return names;
  }
  VYRA_TEST_PROPERTIES_HOOKS
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
  static zelk::hash_code computePropertiesHash(const Properties &p) {
    return zelk::hash_combine(p.color, p.range);
  }
  zelk::LogicalResult verifyInvariantsImpl();
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);

private:
  Properties &props() { return getOperation()->getOrCreateProperties<Properties>(); }
};

class CastOp : public Op<CastOp, OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::ZeroSuccessors,
                         OpTrait::OneOperand>,
               public testutil::NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "test.cast"; }
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);
};

class FuncOp : public Op<FuncOp, OpTrait::OneRegion, OpTrait::ZeroResults, OpTrait::ZeroSuccessors,
                         OpTrait::ZeroOperands, OpTrait::IsolatedFromAbove>,
               public testutil::NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "test.func"; }
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);
};

} // namespace vyra::test

VYRA_DECLARE_EXPLICIT_TYPE_ID(vyra::test::TestDialect)
