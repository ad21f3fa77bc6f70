// The printer: null safety, the generic fallback for operations that fail their checks, the
// stripped forms, attribute dictionaries, floats, and printing parts of the IR alone.
#include "TextTestUtils.h"

namespace vyra::test {
namespace {

class Printer : public TextTest {
protected:
  // A function `@f(%arg0: i32)` whose body the test fills.
  void SetUp() override {
    module = parse("test.func @f(%arg0: i32) {\n}\n");
    ASSERT_TRUE(module) << diags.joined();
    func = &module.get().getBody()->front();
    body = &func->getRegion(0).front();
  }
  OpBuilder builder() { return OpBuilder::atBlockEnd(body); }
  Location loc() { return Builder(&ctx).getUnknownLoc(); }
  Value arg() { return body->getArgument(0); }

  OwningOpRef<ModuleOp> module;
  Operation *func = nullptr;
  Block *body = nullptr;
};

TEST_F(Printer, NullTypesAndAttributesPrintPlaceholdersTheParserRejects) {
  Builder b(&ctx);
  EXPECT_EQ(str(Type()), "<<NULL TYPE>>");
  EXPECT_EQ(str(Attribute()), "<<NULL ATTRIBUTE>>");
  EXPECT_EQ(str(b.getArrayAttr({b.getI32IntegerAttr(1), Attribute()})),
            "[1 : i32, <<NULL ATTRIBUTE>>]");
  EXPECT_EQ(str(b.getFunctionType({Type()}, {})), "(<<NULL TYPE>>) -> ()");
  EXPECT_FALSE(attr("<<NULL ATTRIBUTE>>"));
  EXPECT_FALSE(type("<<NULL TYPE>>"));
  EXPECT_FALSE(attr("[1 : i32, <<NULL ATTRIBUTE>>]"));
  std::string s;
  zelk::raw_string_ostream os(s);
  os << Type() << " " << Attribute();
  EXPECT_EQ(s, "<<NULL TYPE>> <<NULL ATTRIBUTE>>");
}

TEST_F(Printer, OperationsFailingTheirChecksPrintGeneric) {
  Builder b(&ctx);
  OpBuilder ob = builder();
  // A required attribute left null: the custom printer is not trusted with it.
  PropsOp bad = PropsOp::create(ob, loc(), b.getI32Type(), arg(), IntegerAttr());
  PropsOp labelled = PropsOp::create(ob, loc(), b.getI32Type(), bad->getResult(0), IntegerAttr(),
                                     b.getStringAttr("l"));
  // A wrongly typed attribute fails the check too.
  PropsOp wide =
      PropsOp::create(ob, loc(), b.getI32Type(), labelled->getResult(0), b.getI64IntegerAttr(3));
  PropsOp good =
      PropsOp::create(ob, loc(), b.getI32Type(), wide->getResult(0), b.getI32IntegerAttr(3));
  (void)good;
  EXPECT_EQ(print(module.get()), "test.func @f(%arg0: i32) {\n"
                                 "  %0 = \"test.props\"(%arg0) : (i32) -> i32\n"
                                 "  %1 = \"test.props\"(%0) <{label = \"l\"}> : (i32) -> i32\n"
                                 "  %2 = \"test.props\"(%1) <{count = 3}> : (i32) -> i32\n"
                                 "  %3 = test.props %2 count = 3 : i32 -> i32\n"
                                 "}\n");
  // Printing reports nothing, even though checks failed.
  EXPECT_TRUE(diags.printed().empty());
  // What is printed reads back (without verification) into the same operations.
  OwningOpRef<ModuleOp> back = parse(print(module.get()), /*verify=*/false);
  ASSERT_TRUE(back) << diags.joined();
  EXPECT_EQ(print(back.get()), print(module.get()));
}

// Told that the operations verify, the printer skips their checks and trusts the custom form:
// the same text for a verified module, the custom form even for one that would fail.
TEST_F(Printer, AssumingVerifiedSkipsTheChecks) {
  Builder b(&ctx);
  OpBuilder ob = builder();
  PropsOp good = PropsOp::create(ob, loc(), b.getI32Type(), arg(), b.getI32IntegerAttr(3));
  EXPECT_EQ(print(module.get(), OpPrintingFlags().assumeVerified()), print(module.get()));
  PropsOp wide =
      PropsOp::create(ob, loc(), b.getI32Type(), good->getResult(0), b.getI64IntegerAttr(3));
  (void)wide;
  EXPECT_EQ(print(module.get(), OpPrintingFlags().assumeVerified()),
            "test.func @f(%arg0: i32) {\n"
            "  %0 = test.props %arg0 count = 3 : i32 -> i32\n"
            "  %1 = test.props %0 count = 3 : i32 -> i32\n"
            "}\n");
}

TEST_F(Printer, NullOperandsAndRangeAttribute) {
  Builder b(&ctx);
  OperationState state(loc(), "test.add");
  state.addOperand(Value());
  state.addOperand(arg());
  state.addType(b.getI32Type());
  builder().create(state);
  OperationState ranged(loc(), "test.ranged");
  builder().create(ranged);
  EXPECT_EQ(print(module.get()),
            "test.func @f(%arg0: i32) {\n"
            "  %0 = \"test.add\"(<<NULL VALUE>>, %arg0) : (<<NULL TYPE>>, i32) -> i32\n"
            "  \"test.ranged\"() : () -> ()\n"
            "}\n");
}

TEST_F(Printer, StrippedForms) {
  OpBuilder ob = builder();
  auto ranged = [&](Attribute range, Attribute color) {
    OperationState state(loc(), "test.ranged");
    state.addAttribute("range", range);
    if (color)
      state.addAttribute("color", color);
    return ob.create(state);
  };
  ranged(RangeAttr::get(&ctx, 8, -2, 10), ColorAttr::get(&ctx, 1));
  // A value the class prints as nothing falls back to the full form.
  ranged(RangeAttr::get(&ctx, 1, 0, 1), ColorAttr::get(&ctx, 7));
  OperationState cast(loc(), "test.cast");
  cast.addOperand(arg());
  cast.addType(BoxType::get(&ctx, 0));
  ob.create(cast);
  EXPECT_EQ(print(module.get()), "test.func @f(%arg0: i32) {\n"
                                 "  test.ranged <8, -2, 10>, green\n"
                                 "  test.ranged <1, 0, 1>, #test.color \n"
                                 "  %0 = test.cast %arg0 : i32 -> !test.box\n"
                                 "}\n");
}

TEST_F(Printer, AttributeDictionaries) {
  Builder b(&ctx);
  OpBuilder ob = builder();
  AddOp add = AddOp::create(ob, loc(), arg(), arg());
  // Unsorted on input, sorted in print; unit entries bare; names that are not identifiers quoted.
  add->setDiscardableAttr("zeta", b.getUnitAttr());
  add->setDiscardableAttr("alpha", b.getI32IntegerAttr(1));
  add->setDiscardableAttr("with space", b.getStringAttr("v"));
  add->setDiscardableAttr("test.dialect", b.getArrayAttr({}));
  PropsOp props = PropsOp::create(ob, loc(), b.getI32Type(), add->getResult(0),
                                  b.getI32IntegerAttr(4294967295u));
  props->setDiscardableAttr("d", b.getBoolAttr(false));
  EXPECT_EQ(print(module.get()),
            "test.func @f(%arg0: i32) {\n"
            "  %0 = test.add %arg0, %arg0 {alpha = 1 : i32, test.dialect = [], \"with space\" = "
            "\"v\", zeta} : i32\n"
            "  %1 = test.props %0 count = -1 {d = false} : i32 -> i32\n"
            "}\n");
}

TEST_F(Printer, FloatsPrintShortestAndReadBack) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"0.1 : f32", "0.1 : f32"},
      {"3.4028234663852886e+38 : f32", "3.4028235e+38 : f32"},
      {"1.0e-45 : f32", "1.0e-45 : f32"},
      {"0.1 : f16", "0.0999755859375 : f16"},
      {"2.5 : bf16", "2.5 : bf16"},
      {"100.0", "100.0"},
      {"123456789012.0", "123456789012.0"},
      {"1.0e+300", "1.0e+300"},
      {"0x7C00 : f16", "0x7C00 : f16"},
      {"0xFF800000 : f32", "0xFF800000 : f32"},
      {"0x7FF8000000000000 : f64", "0x7FF8000000000000 : f64"},
  };
  for (const Case &c : cases) {
    Attribute a = attr(c.in);
    ASSERT_TRUE(a) << c.in << ": " << diags.joined();
    EXPECT_EQ(str(a), c.out) << c.in;
    EXPECT_EQ(attr(str(a)), a) << c.in;
  }
}

TEST_F(Printer, PartsOfTheIRAlone) {
  Builder b(&ctx);
  OpBuilder ob = builder();
  AddOp first = AddOp::create(ob, loc(), arg(), arg());
  AddOp second = AddOp::create(ob, loc(), first->getResult(0), arg());
  // An operation printed alone keeps the names a print of the whole IR gives it.
  EXPECT_EQ(print(second), "%1 = test.add %0, %arg0 : i32");
  EXPECT_EQ(str(second->getResult(0)), "%1");
  EXPECT_EQ(str(arg()), "%arg0");
  EXPECT_EQ(str(Value()), "<<NULL VALUE>>");
  EXPECT_EQ(print(func, OpPrintingFlags().printGenericOpForm()),
            "\"test.func\"() ({\n"
            "^bb0(%arg0: i32):\n"
            "  %0 = \"test.add\"(%arg0, %arg0) : (i32, i32) -> i32\n"
            "  %1 = \"test.add\"(%0, %arg0) : (i32, i32) -> i32\n"
            "}) {sym_name = \"f\"} : () -> ()");
  // An operation outside any block: its operands have no names.
  OperationState state(loc(), "test.add");
  state.addOperand(first->getResult(0));
  state.addOperand(arg());
  state.addType(b.getI32Type());
  Operation *detached = Operation::create(state);
  EXPECT_EQ(print(detached), "%0 = test.add <<UNKNOWN SSA VALUE>>, <<UNKNOWN SSA VALUE>> : i32");
  detached->destroy();
  // Locations.
  EXPECT_EQ(str(Location(b.getFileLineColLoc("a.kir", 3, 7))), "a.kir:3:7");
  EXPECT_EQ(str(Location(b.getUnknownLoc())), "<unknown>");
  EXPECT_EQ(str(Attribute(b.getFileLineColLoc("a.kir", 3, 7))), "loc(\"a.kir\":3:7)");
}

TEST_F(Printer, NestedModulesAndEmptyModule) {
  EXPECT_EQ(roundTrip(""), "");
  EXPECT_EQ(roundTrip("// only a comment\n"), "");
  const char *nested = "builtin.module attributes {m} {\n"
                       "  test.ranged <1, 0, 0>\n"
                       "}\n";
  EXPECT_EQ(roundTrip(nested), nested);
}

} // namespace
} // namespace vyra::test
