// The ZELK dialect's operations: a function holding one block of operations, and its return.
#pragma once

#include "vyra/IR/Builders.h"
#include "vyra/IR/BytecodeOpInterface.h"

namespace vyra::ZELK {

// `zelk.func @name(%a: f32, %b: i32) -> f32 attributes {korax.kernel} { ... }`: a function with
// one block whose arguments are the function's inputs. The result list (`-> T` or
// `-> (T, U)`) and the `attributes` dictionary are optional. Inherent attributes: `sym_name`
// (a string) and `function_type` (a function type); the rest are discardable.
class ZELKFuncOp : public Op<ZELKFuncOp, OpTrait::OneRegion, OpTrait::ZeroResults,
                             OpTrait::ZeroSuccessors, OpTrait::ZeroOperands, OpTrait::OpInvariants,
                             OpTrait::IsolatedFromAbove, BytecodeOpInterface::Trait> {
public:
  using Op::Op;

  struct Properties {
    TypeAttr function_type;
    StringAttr sym_name;
    bool operator==(const Properties &o) const {
      return function_type == o.function_type && sym_name == o.sym_name;
    }
    bool operator!=(const Properties &o) const { return !(*this == o); }
  };

  static zelk::StringRef getOperationName() { return "zelk.func"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames();

  // Creates the function with an entry block whose arguments have the type's inputs (at `loc`).
  static ZELKFuncOp create(OpBuilder &builder, Location loc, zelk::StringRef name,
                           FunctionType type);

  StringAttr getSymNameAttr();
  zelk::StringRef getSymName();
  // Null when the attribute is absent or not a function type.
  FunctionType getFunctionType();
  Region &getBodyRegion() { return getOperation()->getRegion(0); }
  // The entry block; the region must not be empty.
  Block &getBody() { return getBodyRegion().front(); }

  zelk::LogicalResult verifyInvariantsImpl();
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);

  // Properties hooks of the registered model.
  static std::optional<Attribute> getInherentAttr(VYRAContext *ctx, const Properties &props,
                                                  zelk::StringRef name);
  static void setInherentAttr(Properties &props, zelk::StringRef name, Attribute value);
  static void populateInherentAttrs(VYRAContext *ctx, const Properties &props,
                                    NamedAttrList &attrs);
  static zelk::LogicalResult
  verifyInherentAttrs(const OperationName &name, NamedAttrList &attrs,
                      zelk::function_ref<InFlightDiagnostic()> emitError);
  static zelk::LogicalResult
  setPropertiesFromAttr(Properties &props, Attribute attr,
                        zelk::function_ref<InFlightDiagnostic()> emitError);
  static Attribute getPropertiesAsAttr(VYRAContext *ctx, const Properties &props);
  static zelk::hash_code computePropertiesHash(const Properties &props);
  static zelk::LogicalResult readProperties(DialectBytecodeReader &reader, OperationState &state);
  static zelk::LogicalResult readPropertiesRecord(DialectBytecodeReader &reader, Properties &props);
  void writeProperties(DialectBytecodeWriter &writer);

private:
  Properties &props() { return getOperation()->getOrCreateProperties<Properties>(); }
};

// `zelk.return` or `zelk.return %a, %b : f32, i32`: ends a function's block, returning values
// of the function's result types.
class ZELKReturnOp
    : public Op<ZELKReturnOp, OpTrait::ZeroRegions, OpTrait::ZeroResults, OpTrait::ZeroSuccessors,
                OpTrait::OpInvariants, OpTrait::IsTerminator> {
public:
  using Op::Op;

  static zelk::StringRef getOperationName() { return "zelk.return"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() { return {}; }

  static ZELKReturnOp create(OpBuilder &builder, Location loc, ValueRange operands = {});

  zelk::LogicalResult verifyInvariantsImpl();
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state);
  void print(OpAsmPrinter &p);
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
};

} // namespace vyra::ZELK
