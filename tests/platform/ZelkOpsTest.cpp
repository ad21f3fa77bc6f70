// The ZELK function and return operations, the stripped type and attribute forms as operations
// use them, and the alias-analysis interface with its verifier.
#include <gtest/gtest.h>

#include <string>

#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"

#include "TestOpSupport.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace {

// The operand count is left open: this base has no operand trait, and the ops below take one
// operand or none.
template <typename ConcreteOp>
using TestOpBase =
    Op<ConcreteOp, OpTrait::ZeroRegions, OpTrait::ZeroResults, OpTrait::ZeroSuccessors>;

using vyra::testutil::NoInherentAttrs;

// An op whose one operand's type is read and written in the stripped form of `TypeT`.
template <typename ConcreteOp, typename TypeT>
class StrippedTypeUseOp : public TestOpBase<ConcreteOp>, public NoInherentAttrs {
public:
  using TestOpBase<ConcreteOp>::TestOpBase;
  // A parse result converts to true on failure, so the chain stops at the first piece that does
  // not parse. The operand is only a name at first; it can be resolved once the type after the
  // colon is known.
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state) {
    OpAsmParser::UnresolvedOperand operand;
    TypeT type;
    // Accepts either the stripped body such as `<3>` or a full type, and fails when the full type
    // is not a TypeT.
    if (parser.parseOperand(operand) || parser.parseColon() ||
        parser.parseCustomTypeWithFallback(type))
      return zelk::failure();
    zelk::SmallVector<Value, 1> values;
    if (parser.resolveOperand(operand, type, values))
      return zelk::failure();
    state.addOperands(values);
    return zelk::success();
  }
  // The `this->` is needed because getOperation comes from a base class that depends on the
  // template parameters.
  void print(OpAsmPrinter &p) {
    p << ' ';
    p.printOperand(this->getOperation()->getOperand(0));
    p << " : ";
    Type type = this->getOperation()->getOperand(0).getType();
    // No trait of this op checks the operand's type, so one of another kind can reach the printer
    // and is written in full.
    if (auto typed = dyn_cast<TypeT>(type))
      p.printStrippedAttrOrType(typed);
    else
      p.printType(type);
  }
};

// `zelktest.ptr %p : <3>`: a pointer operand.
class PtrUseOp : public StrippedTypeUseOp<PtrUseOp, ZELKPointerType> {
public:
  using StrippedTypeUseOp::StrippedTypeUseOp;
  // The part before the dot is the namespace of OpsTestDialect, which registers the op.
  static zelk::StringRef getOperationName() { return "zelktest.ptr"; }
};

// `zelktest.struct %s : <(i32, i32)>`: a struct operand.
class StructUseOp : public StrippedTypeUseOp<StructUseOp, ZELKStructType> {
public:
  using StrippedTypeUseOp::StrippedTypeUseOp;
  static zelk::StringRef getOperationName() { return "zelktest.struct"; }
};

// `zelktest.range <i32, 0, 4>`: a constant range read with no type, kept as attribute "range".
class RangeOp : public TestOpBase<RangeOp>, public NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "zelktest.range"; }
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state) {
    ConstantRangeAttr range;
    // No type is passed, since the width is part of the attribute's own text.
    if (parser.parseCustomAttributeWithFallback(range))
      return zelk::failure();
    // The op declares no inherent names, so this ends up as a discardable attribute; print looks
    // it up under the same name.
    state.addAttribute("range", range);
    return zelk::success();
  }
  void print(OpAsmPrinter &p) {
    p << ' ';
    // The cast requires "range" to be present and to be a constant range, as parse leaves it.
    p.printStrippedAttrOrType(cast<ConstantRangeAttr>(getOperation()->getDiscardableAttr("range")));
  }
};

// `zelktest.access %p {alias_scopes = [...], ...} : !zelk.ptr<3>`: an alias-analysis operation
// whose three arrays live in its attribute dictionary.
class AccessOp
    : public Op<AccessOp, OpTrait::ZeroRegions, OpTrait::ZeroResults, OpTrait::ZeroSuccessors,
                OpTrait::OneOperand, AliasAnalysisOpInterface::Trait>,
      public NoInherentAttrs {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "zelktest.access"; }
  // The accessors from here to getAccessedOperands are what the alias-analysis interface calls on
  // the op. Each array has one fixed dictionary key, the same one that the verifier's messages
  // quote.
  ArrayAttr getAliasScopesOrNull() { return get("alias_scopes"); }
  void setAliasScopes(ArrayAttr a) { set("alias_scopes", a); }
  ArrayAttr getNoAliasScopesOrNull() { return get("noalias_scopes"); }
  void setNoAliasScopes(ArrayAttr a) { set("noalias_scopes", a); }
  ArrayAttr getTBAATagsOrNull() { return get("tbaa"); }
  void setTBAATags(ArrayAttr a) { set("tbaa", a); }
  // The only operand is the accessed pointer, so the list has exactly one element.
  zelk::SmallVector<Value> getAccessedOperands() { return {getOperation()->getOperand(0)}; }

  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state) {
    OpAsmParser::UnresolvedOperand operand;
    Type type;
    zelk::SmallVector<Value, 1> values;
    // The dictionary stands between the operand and the colon, and print must keep that order. Its
    // entries go straight into the state, so the three arrays need no parsing of their own.
    if (parser.parseOperand(operand) || parser.parseOptionalAttrDict(state.attributes) ||
        parser.parseColonType(type) || parser.resolveOperand(operand, type, values))
      return zelk::failure();
    state.addOperands(values);
    return zelk::success();
  }
  void print(OpAsmPrinter &p) {
    p << ' ';
    p.printOperand(getOperation()->getOperand(0));
    // Writes nothing when there are no attributes, matching the optional dictionary that parse
    // accepts.
    p.printOptionalAttrDict(getOperation()->getAttrs());
    p << " : ";
    p.printType(getOperation()->getOperand(0).getType());
  }

private:
  // An absent attribute and one that is not an array both give null, so callers cannot tell the
  // two apart.
  ArrayAttr get(zelk::StringRef name) {
    return dyn_cast_or_null<ArrayAttr>(getOperation()->getDiscardableAttr(name));
  }
  // A null array removes the entry instead of storing null, so setting null and reading back gives
  // null again. An empty array is stored and stays distinct from an absent one.
  void set(zelk::StringRef name, ArrayAttr a) {
    if (a)
      getOperation()->setDiscardableAttr(name, a);
    else
      getOperation()->removeDiscardableAttr(name);
  }
};

class OpsTestDialect : public Dialect {
public:
  explicit OpsTestDialect(VYRAContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<OpsTestDialect>()) {
    // Text that names these ops parses in custom form only in a context where this dialect is
    // loaded.
    addOperations<PtrUseOp, StructUseOp, RangeOp, AccessOp>();
  }
  static constexpr zelk::StringRef getDialectNamespace() { return "zelktest"; }
};

class ZelkOpsTest : public ::testing::Test {
protected:
  // Both dialects are needed before a test body runs: the texts put zelktest ops inside zelk
  // functions.
  ZelkOpsTest() {
    ctx.getOrLoadDialect<ZELKDialect>();
    ctx.getOrLoadDialect<OpsTestDialect>();
  }

  static std::string print(Operation *op, OpPrintingFlags flags = {}) {
    std::string s;
    zelk::raw_string_ostream os(s);
    op->print(os, flags);
    return os.str();
  }
  // Parses and verifies `text`; expects it to print back as `expected` (default: the input).
  void roundTrip(const std::string &text, const char *expected = nullptr) {
    // Set up before the parse so that a failure can show its diagnostics in the assertion message.
    DiagnosticCollector diags(&ctx);
    OwningOpRef<ModuleOp> module = parseSourceString(text, &ctx);
    // A fatal failure here leaves only this helper; the calling test goes on with its next text.
    ASSERT_TRUE(module) << text << diags.joined();
    EXPECT_EQ(print(module.get()), expected ? std::string(expected) : text);
  }
  // Parses (and verifies) `text`, expects failure and returns the first message.
  std::string firstError(const std::string &text) {
    DiagnosticCollector diags(&ctx);
    OwningOpRef<ModuleOp> module = parseSourceString(text, &ctx);
    // Not fatal, because the function has to return a string.
    EXPECT_FALSE(module) << text;
    // Empty when the parse failed without a message, which the callers' comparisons then reject.
    return diags.messages().empty() ? std::string() : diags.messages().front();
  }

  VYRAContext ctx;
  Builder b{&ctx};
};

TEST_F(ZelkOpsTest, FunctionRoundTrips) {
  // A function without results may have an empty body; one with results must end in a return, as
  // VerifierMessages shows.
  roundTrip("zelk.func @empty() {\n}\n");
  roundTrip("zelk.func @k(%arg0: f32, %arg1: i32) attributes {korax.kernel} {\n"
            "  zelk.return\n"
            "}\n");
  roundTrip("zelk.func @id(%arg0: f32) -> f32 attributes {korax.flat_work_group_size = \"1,256\", "
            "korax.kernel} {\n"
            "  zelk.return %arg0 : f32\n"
            "}\n");
  // Two or more results need parentheses, while a single plain result is printed without them.
  roundTrip("zelk.func @two(%arg0: i32, %arg1: !zelk.ptr<3>) -> (i32, !zelk.ptr<3>) {\n"
            "  zelk.return %arg0, %arg1 : i32, !zelk.ptr<3>\n"
            "}\n");
  // A single result that is itself a function type keeps its parentheses; otherwise `(i32)` would
  // read as the result list and the second arrow would be left over.
  roundTrip("zelk.func @f(%arg0: (i32) -> i32) -> ((i32) -> i32) {\n"
            "  zelk.return %arg0 : (i32) -> i32\n"
            "}\n");
  // Other spellings of the same functions.
  roundTrip("zelk.func @a(%x: f32) -> (f32) { zelk.return %x : f32 }",
            "zelk.func @a(%arg0: f32) -> f32 {\n  zelk.return %arg0 : f32\n}\n");
  // An empty result list and an empty attribute dictionary are accepted but not printed.
  roundTrip("zelk.func @b() -> () attributes {} {}", "zelk.func @b() {\n}\n");
}

TEST_F(ZelkOpsTest, FunctionAccessorsAndGenericForm) {
  OwningOpRef<ModuleOp> module =
      parseSourceString("zelk.func @k(%a: f32) attributes {korax.kernel} {\n}\n", &ctx);
  ASSERT_TRUE(module);
  // The function is the first operation in the module's body.
  auto func = dyn_cast<ZELKFuncOp>(&module.get().getBody()->front());
  ASSERT_TRUE(func);
  EXPECT_EQ(func.getSymName(), "k");
  Type f32 = b.getF32Type();
  // One input and no results: the type is assembled from the argument list and the missing arrow.
  EXPECT_EQ(func.getFunctionType(), b.getFunctionType(f32, TypeRange()));
  EXPECT_EQ(func.getBody().getNumArguments(), 1u);
  EXPECT_TRUE(func->getDiscardableAttr("korax.kernel"));
  // The name is an inherent attribute kept in the properties, so a lookup among the discardable
  // ones must not find it.
  EXPECT_FALSE(func->getDiscardableAttr("sym_name"));
  // The full dictionary joins both kinds: korax.kernel from the discardable attributes, sym_name
  // and function_type from the properties. The properties alone give two.
  EXPECT_EQ(func->getAttrDictionary().size(), 3u);
  Attribute props = func->getPropertiesAsAttribute();
  ASSERT_TRUE(isa_and_nonnull<DictionaryAttr>(props));
  EXPECT_EQ(cast<DictionaryAttr>(props).size(), 2u);
  EXPECT_TRUE(succeeded(verify(module.get())));

  std::string generic = print(module.get(), OpPrintingFlags().printGenericOpForm());
  // The generic form quotes the op name and lists operands, of which a function has none.
  EXPECT_NE(generic.find("\"zelk.func\"()"), std::string::npos) << generic;
  EXPECT_NE(generic.find("sym_name = \"k\""), std::string::npos) << generic;
  DiagnosticCollector diags(&ctx);
  OwningOpRef<ModuleOp> again = parseSourceString(generic, &ctx);
  ASSERT_TRUE(again) << generic << diags.joined();
  // Both modules are compared in custom form, so the name, type and attributes must survive the
  // trip through the generic text.
  EXPECT_EQ(print(again.get()), print(module.get()));
}

TEST_F(ZelkOpsTest, BuildersMakeVerifiedFunctions) {
  // The module is held by an owning reference, and operations inserted into it are released with
  // it.
  OwningOpRef<ModuleOp> module = ModuleOp::create(b.getUnknownLoc());
  OpBuilder builder = OpBuilder::atBlockEnd(module.get().getBody());
  Type i32 = b.getI32Type();
  // Creating the function also makes its entry block with one argument for each input; the
  // argument is used below without having been added here.
  ZELKFuncOp func =
      ZELKFuncOp::create(builder, b.getUnknownLoc(), "f", b.getFunctionType(i32, i32));
  func->setDiscardableAttr("korax.kernel", b.getUnitAttr());
  // A second builder is needed because the first one keeps inserting at the end of the module.
  OpBuilder inner = OpBuilder::atBlockEnd(&func.getBody());
  Value arg = func.getBody().getArgument(0);
  // Without this return the function would fail verification, since its type has a result.
  ZELKReturnOp::create(inner, b.getUnknownLoc(), arg);
  EXPECT_TRUE(succeeded(verify(module.get())));
  EXPECT_EQ(print(module.get()), "zelk.func @f(%arg0: i32) -> i32 attributes {korax.kernel} {\n"
                                 "  zelk.return %arg0 : i32\n"
                                 "}\n");
}

TEST_F(ZelkOpsTest, VerifierMessages) {
  // Parsing also verifies, so each text is well-formed but breaks one rule. The last three use the
  // generic form, because the custom syntax derives the function type from the signature and
  // cannot express a missing or contradictory one.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"zelk.func @f() -> i32 {\n}\n",
       "'zelk.func' op has results, so its body must end with 'zelk.return'"},
      {"zelk.func @f(%a: i32) -> f32 {\n  zelk.return %a : i32\n}\n",
       "'zelk.return' op value #0 has type i32, but the enclosing function's result #0 has type "
       "f32"},
      {"zelk.func @f(%a: i32) {\n  zelk.return %a : i32\n}\n",
       "'zelk.return' op returns 1 values, but the enclosing function has 0 results"},
      {"zelk.func @f(%p: !zelk.ptr) {\n  zelk.return\n  zelktest.ptr %p : !zelk.ptr\n}\n",
       "'zelk.return' op must be the last operation of its block"},
      {"zelk.return\n", "'zelk.return' op expects parent op 'zelk.func'"},
      {"\"zelk.func\"() <{function_type = (i32) -> (), sym_name = \"f\"}> ({\n"
       "  \"zelk.return\"() : () -> ()\n}) : () -> ()\n",
       "'zelk.func' op entry block has 0 arguments, but the function type has 1 inputs"},
      {"\"zelk.func\"() <{function_type = i32, sym_name = \"f\"}> ({\n}) : () -> ()\n",
       "'zelk.func' op attribute 'function_type' must hold a function type, but holds i32"},
      {"\"zelk.func\"() <{sym_name = \"f\"}> ({\n}) : () -> ()\n",
       "'zelk.func' op requires attribute 'function_type'"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(firstError(c.text), std::string("error: ") + c.message) << c.text;
  // Malformed function text fails cleanly.
  for (const char *text : {"zelk.func f() {}", "zelk.func @f(%a) {}", "zelk.func @f() ->",
                           "zelk.func @f() -> (i32 {}", "zelk.func @f() attributes {}",
                           "zelk.func @f()", "zelk.func @f(%a: i32) { zelk.return %a }"})
    EXPECT_FALSE(firstError(text).empty()) << text;
}

TEST_F(ZelkOpsTest, StrippedTypesInOperations) {
  // The stripped form of a pointer is the part in angle brackets. The plain `!zelk.ptr` has no
  // such part, so it is written as the full type.
  roundTrip("zelk.func @f(%arg0: !zelk.ptr<3>, %arg1: !zelk.ptr) {\n"
            "  zelktest.ptr %arg0 : <3>\n"
            "  zelktest.ptr %arg1 : !zelk.ptr\n"
            "}\n");
  // A full type is accepted where the stripped form may stand and prints stripped.
  roundTrip("zelk.func @f(%arg0: !zelk.ptr<1>) {\n  zelktest.ptr %arg0 : !zelk.ptr<1>\n}\n",
            "zelk.func @f(%arg0: !zelk.ptr<1>) {\n  zelktest.ptr %arg0 : <1>\n}\n");
  roundTrip("zelk.func @f(%arg0: !zelk.struct<(i32, i32)>) {\n"
            "  zelktest.struct %arg0 : <(i32, i32)>\n"
            "}\n");
  // The quoted name and `packed` belong to the body of the type, so they stay when the prefix is
  // dropped.
  roundTrip("zelk.func @f(%arg0: !zelk.struct<\"s\", packed (i32)>) {\n"
            "  zelktest.struct %arg0 : !zelk.struct<\"s\", packed (i32)>\n"
            "}\n",
            "zelk.func @f(%arg0: !zelk.struct<\"s\", packed (i32)>) {\n"
            "  zelktest.struct %arg0 : <\"s\", packed (i32)>\n"
            "}\n");
  // The operand's own type would match, so the error comes from the op asking for a pointer, not
  // from resolving the operand.
  EXPECT_EQ(firstError("zelk.func @f(%a: i32) {\n  zelktest.ptr %a : i32\n}\n"),
            "error: invalid kind of type specified: expected zelk.ptr, but found i32");
  EXPECT_EQ(firstError("zelk.func @f(%a: !zelk.ptr) {\n  zelktest.struct %a : !zelk.ptr\n}\n"),
            "error: invalid kind of type specified: expected zelk.struct, but found !zelk.ptr");
}

TEST_F(ZelkOpsTest, StrippedConstantRangeInOperations) {
  // The op has no operands, so it can stand directly in the module without a function around it.
  roundTrip("zelktest.range <i32, 0, 64>\n");
  roundTrip("zelktest.range #zelk.constant_range<i64, -1, 5>\n", "zelktest.range <i64, -1, 5>\n");
  // A full attribute of another kind is parsed first and then refused, with the general message
  // about the kind.
  EXPECT_EQ(firstError("zelktest.range #zelk.tbaa_root<\"r\">\n"),
            "error: invalid kind of attribute specified");
  // The stripped form goes through the same check of the bounds as the full one, with the same
  // message.
  EXPECT_EQ(firstError("zelktest.range <i32, 7, 7>\n"),
            "error: equal bounds of a constant range must both be 0 (the empty range) or both be "
            "-1 (the full range)");
}

TEST_F(ZelkOpsTest, AliasAnalysisInterface) {
  // One array is written as `[]`, to check that an empty array is kept and printed rather than
  // dropped.
  const char *text =
      "zelk.func @f(%arg0: !zelk.ptr<3>) {\n"
      "  zelktest.access %arg0 {alias_scopes = [#zelk.alias_scope<\"s\", "
      "#zelk.alias_scope_domain<\"d\">>], noalias_scopes = [], tbaa = "
      "[#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, #zelk.tbaa_type_desc<\"i\">, 0>]} : "
      "!zelk.ptr<3>\n"
      "}\n";
  roundTrip(text);
  OwningOpRef<ModuleOp> module = parseSourceString(text, &ctx);
  ASSERT_TRUE(module);
  auto func = cast<ZELKFuncOp>(&module.get().getBody()->front());
  // The handle is obtained from the plain operation, without naming AccessOp, as generic code
  // would do it.
  auto iface = dyn_cast<AliasAnalysisOpInterface>(&func.getBody().front());
  ASSERT_TRUE(iface);
  // The cast gives null for an op that does not implement the interface.
  EXPECT_FALSE(dyn_cast<AliasAnalysisOpInterface>(func.getOperation()));
  EXPECT_EQ(iface.getAliasScopesOrNull().size(), 1u);
  // The array is present but empty, which is different from a null one.
  EXPECT_TRUE(iface.getNoAliasScopesOrNull().empty());
  EXPECT_EQ(iface.getTBAATagsOrNull().size(), 1u);
  zelk::SmallVector<Value, 6> accessed = iface.getAccessedOperands();
  ASSERT_EQ(accessed.size(), 1u);
  EXPECT_EQ(accessed[0], func.getBody().getArgument(0));

  // The setters store whatever they are given; the verifier then names the first bad element.
  ArrayAttr scopes = iface.getAliasScopesOrNull();
  // The valid arrays are saved now, because the loop below overwrites the attributes on the op.
  ArrayAttr tags = iface.getTBAATagsOrNull();
  // The first element is valid, so the verifier has to walk past it and name element #1.
  Attribute scopeAndNull[] = {scopes[0], Attribute()};
  Attribute integer[] = {b.getI32IntegerAttr(1)};
  // An empty initialiser leaves an array null, meaning absent. The last case has two wrong arrays,
  // alias_scopes and tbaa, and expects the message about alias_scopes first, which fixes the order
  // of the checks.
  struct Case {
    ArrayAttr aliasScopes, noaliasScopes, tbaa;
    const char *message;
  } cases[] = {
      {tags,
       {},
       {},
       "'zelktest.access' op expected 'alias_scopes' to hold only alias scope attributes, but "
       "element #0 is #zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, #zelk.tbaa_type_desc<\"i\">, 0>"},
      {scopes,
       b.getArrayAttr(scopeAndNull),
       {},
       "'zelktest.access' op expected 'noalias_scopes' to hold only alias scope attributes, but "
       "element #1 is null"},
      {{},
       {},
       b.getArrayAttr(integer),
       "'zelktest.access' op expected 'tbaa' to hold only TBAA tag attributes, but element #0 is "
       "1 : i32"},
      {tags,
       {},
       scopes,
       "'zelktest.access' op expected 'alias_scopes' to hold only alias scope attributes, but "
       "element #0 is #zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, #zelk.tbaa_type_desc<\"i\">, 0>"},
  };
  for (const Case &c : cases) {
    // The three arrays are set in each round, so nothing from the previous case is left on the op.
    iface.setAliasScopes(c.aliasScopes);
    iface.setNoAliasScopes(c.noaliasScopes);
    iface.setTBAATags(c.tbaa);
    // Reading back must give exactly what was set, including null for an absent array.
    EXPECT_EQ(iface.getAliasScopesOrNull(), c.aliasScopes);
    // A new collector for each case makes the first message the one of this case.
    DiagnosticCollector diags(&ctx);
    EXPECT_TRUE(failed(verify(module.get())));
    ASSERT_FALSE(diags.messages().empty());
    EXPECT_EQ(diags.messages().front(), std::string("error: ") + c.message);
  }
  // Absent and empty arrays pass.
  iface.setAliasScopes({});
  // This stores an empty array, while the null arrays around it remove their attributes.
  iface.setNoAliasScopes(b.getArrayAttr(zelk::ArrayRef<Attribute>()));
  iface.setTBAATags({});
  EXPECT_TRUE(succeeded(verify(module.get())));
  // The interface's check is also called directly, to show that it accepts the op outside a full
  // verification run.
  EXPECT_TRUE(zelk::succeeded(ZELK::detail::verifyAliasAnalysisOpInterface(iface.getOperation())));

  DiagnosticCollector diags(&ctx);
  // Given an op without the interface, the check must report an error and fail rather than assume
  // the cast works.
  EXPECT_TRUE(zelk::failed(ZELK::detail::verifyAliasAnalysisOpInterface(func.getOperation())));
  ASSERT_EQ(diags.messages().size(), 1u);
  EXPECT_EQ(diags.messages()[0],
            "error: 'zelk.func' op does not implement the alias analysis interface");
}

TEST_F(ZelkOpsTest, BytecodeRoundTrip) {
  // The text is already in printed form and mixes what the bytecode has to carry: parameterised
  // types, a negative bound, nested tags, a unit attribute and an operand use.
  const char *text =
      "zelk.func @f(%arg0: !zelk.ptr<3>, %arg1: !zelk.struct<\"s\", (i32, f32)>) -> "
      "!zelk.ptr<3> attributes {korax.kernel, range = #zelk.constant_range<i8, -1, 5>} {\n"
      "  zelktest.access %arg0 {tbaa = [#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\", "
      "(#zelk.tbaa_root<\"r\">, 0)>, #zelk.tbaa_type_desc<\"i\", (#zelk.tbaa_root<\"r\">, 0)>, 4, "
      "constant>]} : !zelk.ptr<3>\n"
      "  zelk.return %arg0 : !zelk.ptr<3>\n"
      "}\n";
  OwningOpRef<ModuleOp> module = parseSourceString(text, &ctx);
  ASSERT_TRUE(module);
  std::string bytes;
  zelk::raw_string_ostream os(bytes);
  ASSERT_TRUE(succeeded(writeBytecodeToFile(module.get(), os)));
  DiagnosticCollector diags(&ctx);
  // Read into the same context, where the dialects that the bytecode names are already loaded.
  OwningOpRef<ModuleOp> read = readBytecodeFile(bytes, &ctx);
  ASSERT_TRUE(read) << diags.joined();
  // Compared with the source text itself, so a loss in writing or in reading would show up here.
  EXPECT_EQ(print(read.get()), text);
}

} // namespace
