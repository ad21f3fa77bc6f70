// The elementary math operations: the operation model without inherent attributes.
#include "OpTestSupport.h"

#include "korax/MathOps.h"

namespace korax_test {
namespace {

using MathOpsTest = OpTest;

// Each row pairs an operation with the exact diagnostic expected from it, where an empty string
// means that it verifies. The types can be wrong because create does not run the verifier, so the
// error appears only when verifyMessage checks the finished operation. In the first row an f32
// operand with an f16 result passes, since operand and result are each tested for being a floating
// point scalar and are not compared with each other.
TEST_F(MathOpsTest, UnaryVerification) {
  struct Case {
    const char *what;
    // The field has the base operation type so that handles of different classes (cos, sqrt, exp,
    // log) fit in one table.
    Operation *op;
    const char *expected;
  };
  // A vector of floats is refused by these operations even though its elements would pass;
  // korax.fmed3, tested further down, does accept such vectors.
  Type vf32 = VectorType::get({2}, f32());
  const Case cases[] = {
      {"types may differ", KORAXCos::create(builder, loc(), f16(), value(f32())), ""},
      {"integer operand", KORAXCos::create(builder, loc(), f32(), value(i(32))),
       "error: 'korax.cos' op operand #0 must be floating point ZELK type, but got i32"},
      {"integer result", KORAXSqrt::create(builder, loc(), i(32), value(f32())),
       "error: 'korax.sqrt' op result #0 must be floating point ZELK type, but got i32"},
      {"scalars only", KORAXExp::create(builder, loc(), vf32, value(vf32)),
       "error: 'korax.exp' op operand #0 must be floating point ZELK type, but got "
       "vector<2xf32>"},
      {"operand before result", KORAXLog::create(builder, loc(), i(32), value(i(16))),
       "error: 'korax.log' op operand #0 must be floating point ZELK type, but got i16"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(verifyMessage(c.op), c.expected) << c.what;
}

TEST_F(MathOpsTest, ResultCountIsCheckedBeforeAnyConstraint) {
  // Integer types everywhere: any constraint that ran would report.
  Type two[] = {i(32), i(32)};
  // The form of create that takes a TypeRange accepts whatever number of result types it is given,
  // so it can make an operation with two results or none. The form with a single result type could
  // not.
  KORAXTanh twoResults =
      KORAXTanh::create(builder, loc(), TypeRange(zelk::ArrayRef<Type>(two)), value(i(32)));
  KORAXTanh noResult = KORAXTanh::create(builder, loc(), TypeRange(), value(i(32)));
  // Both handles are non-null, so a wrong result count does not stop creation; it is reported only
  // by the verification below.
  ASSERT_TRUE(twoResults && noResult);
  EXPECT_EQ(verifyMessage(twoResults), "error: 'korax.tanh' op requires one result");
  EXPECT_EQ(verifyMessage(noResult), "error: 'korax.tanh' op requires one result");
}

// Called directly, without the trait checks, the generated checks fail on missing operands or
// results with the count's message instead of reading past the operation's values.
TEST_F(MathOpsTest, DirectInvariantCheckRefusesMissingValues) {
  // Calls the class's own verifyInvariants instead of the full verifier. The diagnostics are
  // cleared first because the lambda runs several times in this test and checkMessage must see
  // those of the latest call. An operation that is not a korax.fmed3 is cast to KORAXCos, so a
  // third operation class would need its own branch here.
  auto direct = [&](Operation *op) {
    diags.clear();
    zelk::LogicalResult result = isa<FMed3Op>(op) ? cast<FMed3Op>(op).verifyInvariants()
                                                  : cast<KORAXCos>(op).verifyInvariants();
    return checkMessage(result);
  };
  // The states in this test are filled by hand because the typed builders demand the values that
  // are to be left out. This one has a result type but no operand.
  OperationState noOperand(loc(), KORAXCos::getOperationName());
  noOperand.addType(f32());
  EXPECT_EQ(direct(builder.create(noOperand)), "error: 'korax.cos' op requires one operand");
  OperationState noResult(loc(), KORAXCos::getOperationName());
  noResult.addOperands({value(f32())});
  EXPECT_EQ(direct(builder.create(noResult)), "error: 'korax.cos' op requires one result");
  // One operand of the three needed. The message gives the required number, 3, and not the number
  // found.
  OperationState oneOfThree(loc(), FMed3Op::getOperationName());
  oneOfThree.addOperands({value(f32())});
  oneOfThree.addType(f32());
  EXPECT_EQ(direct(builder.create(oneOfThree)), "error: 'korax.fmed3' op requires 3 operands");
  // With all its values the direct check is the generated one.
  OperationState full(loc(), KORAXCos::getOperationName());
  // One operand and one result satisfy the counts, so the check goes on to the types and finds the
  // i32 operand.
  full.addOperands({value(i(32))});
  full.addType(f32());
  EXPECT_EQ(direct(builder.create(full)),
            "error: 'korax.cos' op operand #0 must be floating point ZELK type, but got i32");
}

// The median takes floating point scalars or vectors of them, and in addition wants its result and
// its three operands to share one type. The rows separate these two rules and show which is
// reported first.
TEST_F(MathOpsTest, MedianOfThreeVerification) {
  Type v2f16 = VectorType::get({2}, f16());
  Type v4i32 = VectorType::get({4}, i(32));
  struct Case {
    const char *what;
    Operation *op;
    const char *expected;
  };
  // In the second row f32, f16 and f32 are each allowed alone, so only the same-type rule can
  // fail. In the last row vector<4xi32> breaks both rules, yet just the operand message appears,
  // which shows that the same-type rule is checked after the operand constraints. The i32 row has
  // four equal types, so it passes the same-type rule and fails on operand #0 alone.
  const Case cases[] = {
      {"vectors of one type",
       FMed3Op::create(builder, loc(), v2f16, value(v2f16), value(v2f16), value(v2f16)), ""},
      {"same-type predicate last",
       FMed3Op::create(builder, loc(), f32(), value(f32()), value(f16()), value(f32())),
       "error: 'korax.fmed3' op failed to verify that all of {res, src0, src1, src2} have same "
       "type"},
      {"only the first bad operand",
       FMed3Op::create(builder, loc(), i(32), value(i(32)), value(i(32)), value(i(32))),
       "error: 'korax.fmed3' op operand #0 must be floating point ZELK type or ZELK "
       "dialect-compatible vector of floating point ZELK type, but got i32"},
      {"an integer vector",
       FMed3Op::create(builder, loc(), f32(), value(f32()), value(v4i32), value(f32())),
       "error: 'korax.fmed3' op operand #1 must be floating point ZELK type or ZELK "
       "dialect-compatible vector of floating point ZELK type, but got vector<4xi32>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(verifyMessage(c.op), c.expected) << c.what;
}

// The build function only fills an OperationState, which lets the test inspect the parts before an
// operation exists; create then shows that the same arguments reach the accessors.
TEST_F(MathOpsTest, BuildersAddOperandsThenResultTypes) {
  Value a = value(f32()), b = value(f32()), c = value(f32());
  OperationState s(loc(), FMed3Op::getOperationName());
  FMed3Op::build(builder, s, f32(), a, b, c);
  ASSERT_EQ(s.operands.size(), 3u);
  // The three operands have the same type but are distinct values, so this comparison would catch
  // a swapped order that a type comparison would miss.
  EXPECT_EQ(s.operands[1], b);
  ASSERT_EQ(s.types.size(), 1u);
  EXPECT_FALSE(s.getRawProperties());
  FMed3Op op = FMed3Op::create(builder, loc(), f32(), a, b, c);
  EXPECT_EQ(op.getSrc2(), c);
  EXPECT_EQ(op.getRes().getType(), f32());
}

// Neither tag nor note is an inherent attribute of korax.rsq, so both must survive as ordinary
// entries of the operation's attribute dictionary.
TEST_F(MathOpsTest, GenericBuilderKeepsEveryAttribute) {
  NamedAttribute attrs[] = {NamedAttribute(str("tag"), int_(32, 3)),
                            NamedAttribute(str("note"), str("x"))};
  Value v = value(f16());
  OperationState s(loc(), KORAXRsq::getOperationName());
  KORAXRsq::build(builder, s, TypeRange(zelk::ArrayRef<Type>(f16())), ValueRange(v), attrs);
  EXPECT_FALSE(s.getRawProperties()) << "nothing to convert without inherent attributes";
  KORAXRsq op = KORAXRsq::create(builder, loc(), TypeRange(zelk::ArrayRef<Type>(f16())),
                                 ValueRange(v), attrs);
  ASSERT_TRUE(op);
  // The expected value is wrapped in Attribute so that both sides are compared as the same base
  // class.
  EXPECT_EQ(op->getAttrDictionary().get("tag"), Attribute(int_(32, 3)));
  EXPECT_EQ(op->getAttrDictionary().get("note"), Attribute(str("x")));
  EXPECT_TRUE(succeeded(verify(op)));
  std::string text = print(op);
  // The attributes were given as tag, then note, but the dictionary is sorted by name, so note is
  // printed first.
  EXPECT_NE(text.find(" f16 {note = \"x\", tag = 3 : i32} -> f16"), std::string::npos) << text;
}

// Two routes to the properties behave differently here: the one through the operation refuses even
// an empty dictionary, while the class's static function accepts it.
TEST_F(MathOpsTest, EmptyProperties) {
  KORAXCos op = KORAXCos::create(builder, loc(), f32(), value(f32()));
  // The registered model refuses every attribute, an empty dictionary included.
  auto err = [&] { return vyra::emitError(loc()); };
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(DictionaryAttr::get(&ctx), err)));
  EXPECT_EQ(message(), "error: this operation has empty properties");
  // The class's own conversion accepts any dictionary and refuses anything else.
  diags.clear();
  // One record serves the calls below; as it has no fields, it yields a null attribute and no
  // value for whatever name is asked.
  EmptyProperties p;
  EXPECT_TRUE(succeeded(KORAXCos::setPropertiesFromAttr(p, DictionaryAttr::get(&ctx), err)));
  EXPECT_TRUE(failed(KORAXCos::setPropertiesFromAttr(p, int_(32, 0), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(KORAXCos::getPropertiesAsAttr(&ctx, p));
  EXPECT_FALSE(KORAXCos::getInherentAttr(&ctx, p, "anything").has_value());
  EXPECT_TRUE(KORAXCos::getAttributeNames().empty());
  // The name x is unknown to the operation, and the check of inherent attributes passes all the
  // same, since it has no constraint to apply.
  NamedAttrList list;
  list.append("x", str("y"));
  EXPECT_TRUE(succeeded(KORAXCos::verifyInherentAttrs(op->getName(), list, err)));
  EXPECT_TRUE(succeeded(KORAXCosAdaptor(op).verify(loc())));
}

// Traits and interfaces are looked up separately on the operation name, so the bytecode interface
// is shown to be absent by both queries.
TEST_F(MathOpsTest, PureWithTheTraitsInOrder) {
  KORAXCos op = KORAXCos::create(builder, loc(), f32(), value(f32()));
  EXPECT_TRUE(isPure(op));
  OperationName name = op->getName();
  EXPECT_TRUE(name.hasTrait<OpTrait::OneOperand>());
  EXPECT_TRUE(name.hasTrait<OpTrait::AlwaysSpeculatableImplTrait>());
  EXPECT_FALSE(name.hasTrait<BytecodeOpInterface::Trait>());
  EXPECT_TRUE(name.hasInterface(MemoryEffectOpInterface::getInterfaceID()));
  EXPECT_FALSE(name.hasInterface(BytecodeOpInterface::getInterfaceID()));
  // The operand count trait depends on the operation: OneOperand for korax.cos, NOperands<3> for
  // the three-operand median.
  FMed3Op med = FMed3Op::create(builder, loc(), f32(), value(f32()), value(f32()), value(f32()));
  EXPECT_TRUE(med->getName().hasTrait<OpTrait::NOperands<3>::Impl>());
}

} // namespace
} // namespace korax_test
