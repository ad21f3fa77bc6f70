// The C++ interface of the scaled unpacking of a selected pair and the scaled packing into a
// selected place of an older value: the packing model in depth on "korax.cvt.scalef32.pk.bf8.bf16"
// (a 1-bit selector) and "korax.cvt.scalef32.pk.fp4.f32" (two f32 sources, a 32-bit selector), and
// every class by a table of its name, operand types, result and selector.
#include "dialect/OpTestSupport.h"

#include <set>
#include <type_traits>
#include <utility>

#include "ScaledPairs.h"
#include "SelectorRecord.h"
#include "TraitsOf.h"
#include "korax/ScaledConversionsOps.h"

namespace korax_test {
namespace {

struct PairClass {
  zelk::StringRef opName;
  GenericCreate generic;
  zelk::ArrayRef<zelk::StringRef> (*names)();
  std::vector<const char *> operands; // the operand types, in index order
  const char *result;
  // Holds one entry more than `operands`: entry n belongs to operand #n and back() to the result.
  std::vector<const char *> wordings; // what each operand's constraint, then the result's, says
};

// Naming OpT here is what instantiates its creator; after that a row is plain data and the tests
// need no template.
template <typename OpT>
PairClass pair(std::vector<const char *> operands, const char *result,
               std::vector<const char *> wordings) {
  return {OpT::getOperationName(),
          &createGeneric<OpT>,
          &OpT::getAttributeNames,
          std::move(operands),
          result,
          std::move(wordings)};
}

// These strings are the middle part of a verifier message, between "must be " and ", but got", so
// they have to match the constraint's wording exactly.
const char *const kI32 = "32-bit signless integer";
const char *const kF32 = "32-bit float";
const char *const kBF16Pair = "fixed-length vector of bfloat16 type values of length 2";
const char *const kF16Pair = "fixed-length vector of 16-bit float values of length 2";
const char *const kF32Pair = "fixed-length vector of 32-bit float values of length 2";
const char *const kI16Pair = "fixed-length vector of 16-bit signless integer values of length 2";

// Two results carry a unit dimension, vector<1x2xf32> and vector<2x1xi16>. Both hold 2 elements
// and must verify, so "length 2" counts elements, not the shape. The second also stands beside an
// `old` of vector<2xi16>, which shows that the result need not have the type of `old`.
const PairClass kClasses[] = {
    pair<CvtScaleF32PkBf16Fp8Op>({"i32", "f32"}, "vector<2xbf16>", {kI32, kF32, kBF16Pair}),
    pair<CvtScaleF32PkF16Bf8Op>({"i32", "f32"}, "vector<2xf16>", {kI32, kF32, kF16Pair}),
    pair<CvtScaleF32PkF16Fp8Op>({"i32", "f32"}, "vector<2xf16>", {kI32, kF32, kF16Pair}),
    pair<CvtScaleF32PkF32Bf8Op>({"i32", "f32"}, "vector<2xf32>", {kI32, kF32, kF32Pair}),
    pair<CvtScaleF32PkF32Fp8Op>({"i32", "f32"}, "vector<1x2xf32>", {kI32, kF32, kF32Pair}),
    pair<CvtScaleF32PkBf16Fp4Op>({"i32", "f32"}, "vector<2xbf16>", {kI32, kF32, kBF16Pair}),
    pair<CvtScaleF32PkF16Fp4Op>({"i32", "f32"}, "vector<2xf16>", {kI32, kF32, kF16Pair}),
    pair<CvtScaleF32PkF32Fp4Op>({"i32", "f32"}, "vector<2xf32>", {kI32, kF32, kF32Pair}),
    pair<CvtScaleF32PkBf8Bf16Op>({"vector<2xi16>", "vector<2xbf16>", "f32"}, "vector<2xi16>",
                                 {kI16Pair, kBF16Pair, kF32, kI16Pair}),
    pair<CvtScaleF32PkBf8F16Op>({"vector<2xi16>", "vector<2xf16>", "f32"}, "vector<2xi16>",
                                {kI16Pair, kF16Pair, kF32, kI16Pair}),
    pair<CvtScaleF32PkFp8Bf16Op>({"vector<2xi16>", "vector<2xbf16>", "f32"}, "vector<2xi16>",
                                 {kI16Pair, kBF16Pair, kF32, kI16Pair}),
    pair<CvtScaleF32PkFp8F16Op>({"vector<2xi16>", "vector<2xf16>", "f32"}, "vector<2x1xi16>",
                                {kI16Pair, kF16Pair, kF32, kI16Pair}),
    pair<CvtScaleF32PkBf8F32Op>({"vector<2xi16>", "f32", "f32", "f32"}, "vector<2xi16>",
                                {kI16Pair, kF32, kF32, kF32, kI16Pair}),
    pair<CvtScaleF32PkFp8F32Op>({"vector<2xi16>", "f32", "f32", "f32"}, "vector<2xi16>",
                                {kI16Pair, kF32, kF32, kF32, kI16Pair}),
    pair<CvtScaleF32PkFp4Bf16Op>({"i32", "vector<2xbf16>", "f32"}, "i32",
                                 {kI32, kBF16Pair, kF32, kI32}),
    pair<CvtScaleF32PkFp4F16Op>({"i32", "vector<2xf16>", "f32"}, "i32",
                                {kI32, kF16Pair, kF32, kI32}),
    pair<CvtScaleF32PkFp4F32Op>({"i32", "f32", "f32", "f32"}, "i32",
                                {kI32, kF32, kF32, kF32, kI32}),
};

// The unpacking results are typed as vectors, the fp8/bf8 packing results too, the fp4 packing
// results as integers.
template <typename OpT> using ResultType = decltype(std::declval<OpT &>().getRes().getType());
static_assert(std::is_same_v<ResultType<CvtScaleF32PkF16Fp4Op>, VectorType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32PkFp8F32Op>, VectorType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32PkFp4F16Op>, IntegerType>);
// The two trait lists differ in the operand count, 3 against 4 for the second f32 source, and in
// the result type.
static_assert(TraitsOf<CvtScaleF32PkBf8Bf16Op::Op>::are<
              OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::OneTypedResult<VectorType>::Impl,
              OpTrait::ZeroSuccessors, OpTrait::NOperands<3>::Impl, OpTrait::OpInvariants,
              BytecodeOpInterface::Trait, ConditionallySpeculatable::Trait,
              OpTrait::AlwaysSpeculatableImplTrait, MemoryEffectOpInterface::Trait>());
static_assert(TraitsOf<CvtScaleF32PkFp4F32Op::Op>::are<
              OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::OneTypedResult<IntegerType>::Impl,
              OpTrait::ZeroSuccessors, OpTrait::NOperands<4>::Impl, OpTrait::OpInvariants,
              BytecodeOpInterface::Trait, ConditionallySpeculatable::Trait,
              OpTrait::AlwaysSpeculatableImplTrait, MemoryEffectOpInterface::Trait>());

class ScaledPairTest : public OpTest {
protected:
  // The class's one selector, with the value 1 of `width` (its own width when 0).
  std::vector<NamedAttribute> selector(const PairClass &c, unsigned width = 0) {
    // The suffix of the name decides the width: "dstLoHiSel" gives an i1, "dstSelIndex" an i32.
    // Reading entry 0 needs a class with at least one name, which the table test asserts before it
    // calls this.
    zelk::StringRef n = c.names()[0];
    unsigned own = n.ends_with("LoHiSel") ? 1 : 32;
    return {named(n.data(), int_(width ? width : own, 1))};
  }
  Operation *make(const PairClass &c, std::vector<Type> operands, Type res,
                  std::vector<NamedAttribute> attrs) {
    // Wrong types and missing attributes are accepted at this point; they come out only when the
    // caller verifies the operation.
    return makeGeneric(c.generic, operands, res, attrs);
  }
};

// Besides the messages, this pins the order of the verifier's checks. Each bad operation is also
// wrong in something that is checked later, so the message shows which check ran first.
TEST_F(ScaledPairTest, EveryClassByTable) {
  for (const PairClass &c : kClasses) {
    SCOPED_TRACE(c.opName.str());
    // An ASSERT, as the next line and selector() index the list.
    ASSERT_EQ(c.names().size(), 1u);
    zelk::StringRef sel = c.names()[0];
    // An unpacking has two operands, the source and the scale; a packing adds `old` and so has
    // three or four.
    bool packs = c.operands.size() > 2;
    EXPECT_EQ(sel.starts_with("dst"), packs);
    Type res = parseType(c.result);
    Operation *good = make(c, parseTypes(c.operands), res, selector(c));
    EXPECT_EQ(verifyMessage(good), "");
    EXPECT_TRUE(isPure(good));
    expectEffects(good, "");
    EXPECT_TRUE(good->getName().hasInterface(BytecodeOpInterface::getInterfaceID()));
    // The custom form gives the operand types back, so it is the one printed; a packing
    // selector stands after `old`, written last.
    std::string text = print(good);
    // The generic form would start with the quoted name, so finding no `"korax.` means that the
    // custom form was printed.
    EXPECT_EQ(text.find("\"korax."), std::string::npos) << text;
    EXPECT_EQ(text.find(" -> ") != std::string::npos, packs) << text;

    // Each value, in index order, against its own constraint.
    for (size_t n = 0; n < c.operands.size(); ++n) {
      // Parsed anew in each round, so that only operand n is wrong. The i8 result is wrong as
      // well, yet the operand is the one reported: for n = 1 of the bf8.bf16 class the message
      // names operand #1, not result #0.
      std::vector<Type> operands = parseTypes(c.operands);
      operands[n] = i(8);
      EXPECT_EQ(verifyMessage(make(c, operands, i(8), selector(c))),
                opError(c.opName, "operand #" + std::to_string(n) + " must be " + c.wordings[n] +
                                      ", but got i8"))
          << n;
    }
    // With all operands right, the same i8 result is now the one reported.
    EXPECT_EQ(
        verifyMessage(make(c, parseTypes(c.operands), i(8), selector(c))),
        opError(c.opName, "result #0 must be " + std::string(c.wordings.back()) + ", but got i8"));
    // The selector: required, then its width; both before any operand.
    std::vector<Type> wrong(c.operands.size(), builder.getIndexType());
    // Operands of index type fit none of the constraints, so a message about the attribute proves
    // that it is looked at before them.
    EXPECT_EQ(verifyMessage(make(c, wrong, res, {})),
              opError(c.opName, "requires attribute '" + sel.str() + "'"));
    // 64 bits is wrong for the 1-bit and the 32-bit selectors alike, so one width serves every
    // row.
    EXPECT_EQ(verifyMessage(make(c, wrong, res, selector(c, 64))),
              opError(c.opName, "attribute '" + sel.str() + "' failed to satisfy constraint: " +
                                    (sel.ends_with("LoHiSel") ? "1" : "32") +
                                    "-bit signless integer attribute"));
  }
}

// The table names seventeen classes, each once; the family's test counts them with the others.
TEST(ScaledPairFamily, TableNamesSeventeenClasses) {
  std::vector<std::string> names = scaledPairNames();
  // The set finds a row given twice in place of another; the plain count below finds a row added
  // on top of seventeen distinct ones.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 17u);
  EXPECT_EQ(names.size(), 17u);
}

TEST_F(ScaledPairTest, PackingIntoHalf) {
  using Op = CvtScaleF32PkBf8Bf16Op;
  Type pairI16 = vec({2}, i(16));
  // The order of creation fixes the printed numbers: old is %0, src %1 and scale %2, which makes
  // the operation %3 in the texts below.
  Value old = value(pairI16), src = value(vec({2}, bf16())), scale = value(f32());
  Op op = Op::create(builder, loc(), pairI16, old, src, scale, true);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getRes().getType(), pairI16);
  EXPECT_TRUE(op.getDstLoHiSel());
  EXPECT_EQ(op.getDstLoHiSelAttr(), int_(1, 1));
  EXPECT_EQ(verifyMessage(op), "");
  EXPECT_EQ(names(Op::getAttributeNames()), (std::vector<zelk::StringRef>{"dstLoHiSel"}));
  // The text names the operands src, scale, old; the operation holds them as old, src, scale.
  EXPECT_EQ(print(op), "%3 = korax.cvt.scalef32.pk.bf8.bf16 %1, %2 -> %0[true] : vector<2xi16>");
  // A discardable attribute is printed in braces after the name, while the selector stays in its
  // brackets and is not repeated there.
  op->setAttr("tag", str("x"));
  EXPECT_EQ(print(op), "%3 = korax.cvt.scalef32.pk.bf8.bf16 {tag = \"x\"} %1, %2 -> %0[true] : "
                       "vector<2xi16>");
  op.setDstLoHiSel(false);
  EXPECT_EQ(op.getDstLoHiSelAttr(), int_(1, 0));
  // Made after the setter ran, so it has to show the new value, false.
  Op::Adaptor adaptor(op);
  EXPECT_FALSE(adaptor.getDstLoHiSel());
  EXPECT_EQ(adaptor.getOld(), old);
  EXPECT_EQ(adaptorMessage(adaptor), "");
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << diags.joined();
  Op read = first<Op>(back.get());
  ASSERT_TRUE(read);
  // The text spells only the result type, so the types of `old` and `src` checked here were
  // supplied by the parser.
  EXPECT_EQ(read.getOld().getType(), pairI16);
  EXPECT_EQ(read.getSrc().getType(), Type(vec({2}, bf16())));
  expectSelectorRecord(*this, op, "dstLoHiSel", 1, &Op::Properties::dstLoHiSel);

  // Handles are stored as given: a null one is found missing, a wide one fails its constraint,
  // by the verifier and the adaptor alike.
  std::string requires_ =
      "error: 'korax.cvt.scalef32.pk.bf8.bf16' op requires attribute 'dstLoHiSel'";
  // The bf16 pair is also a wrong type for `old` and `scale`, but the missing selector is reported
  // first.
  Op absent = Op::create(builder, loc(), TypeRange{pairI16}, src, src, src, IntegerAttr());
  EXPECT_EQ(verifyMessage(absent), requires_);
  EXPECT_EQ(adaptorMessage(Op::Adaptor(absent)), requires_);
  std::string constraint = "error: 'korax.cvt.scalef32.pk.bf8.bf16' op attribute 'dstLoHiSel' "
                           "failed to satisfy constraint: 1-bit signless integer attribute";
  Op wide = Op::create(builder, loc(), pairI16, old, src, scale, int_(32, 1));
  EXPECT_EQ(verifyMessage(wide), constraint);
  EXPECT_EQ(adaptorMessage(Op::Adaptor(wide)), constraint);
  EXPECT_TRUE(
      Op::create(builder, loc(), TypeRange{pairI16}, old, src, scale, true).getDstLoHiSel());

  // The generic builder: no attributes make no record; a string selector is fatal.
  Value three[] = {old, src, scale};
  OperationState g(loc(), Op::getOperationName());
  Op::build(builder, g, TypeRange{pairI16}, ValueRange(three), {});
  // No record is allocated, so the operation created the same way below has no selector to find.
  EXPECT_FALSE(g.getRawProperties());
  EXPECT_EQ(verifyMessage(Op::create(builder, loc(), TypeRange{pairI16}, ValueRange(three), {})),
            requires_);
  // The statement runs in a child process, so the fatal error does not end the test run and the
  // operation does not reach this module.
  EXPECT_DEATH(
      {
        NamedAttribute bad[] = {named("dstLoHiSel", str("x"))};
        Op::create(builder, loc(), TypeRange{pairI16}, ValueRange(three), bad);
      },
      "Property conversion failed.");
  Op::Properties p;
  p.dstLoHiSel = int_(1, 1);
  Op fromRecord = Op::create(builder, loc(), TypeRange{pairI16}, ValueRange(three), p, {});
  // Changed after the creation to show that the operation holds its own copy of the record: it
  // still answers true.
  p.dstLoHiSel = int_(1, 0);
  EXPECT_TRUE(fromRecord.getDstLoHiSel());

  // Here create gives back a null operation, so its result has to be tested before use. The f32
  // operands are not the reason, since `absent` above was created with wrong types too.
  BareModule bare;
  Value v = bare.value(bare.builder.getF32Type());
  EXPECT_FALSE(Op::create(bare.builder, bare.loc(), bare.builder.getF32Type(), v, v, v, true));
}

TEST_F(ScaledPairTest, PackingIntoWordRecordAndBytecode) {
  using Op = CvtScaleF32PkFp4F32Op;
  // Four values take %0 to %3, so the operation prints as %4 and `old`, created first, is the %0
  // after the arrow.
  Value old = value(i(32)), a = value(f32()), b = value(f32()), scale = value(f32());
  // 4294967295 is 2^32 - 1, all 32 bits set. It has to come back unsigned and whole, not as -1 or
  // cut short.
  Op op = Op::create(builder, loc(), i(32), old, a, b, scale, 4294967295u);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_EQ(op.getSrc0(), a);
  EXPECT_EQ(op.getSrc1(), b);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getDstSelIndex(), 4294967295u);
  EXPECT_EQ(verifyMessage(op), "");
  op.setDstSelIndex(7);
  EXPECT_EQ(op.getDstSelIndexAttr(), int_(32, 7));
  EXPECT_EQ(print(op), "%4 = korax.cvt.scalef32.pk.fp4.f32 %1, %2, %3 -> %0[7] : i32");

  expectSelectorRecord(*this, op, "dstSelIndex", 32, &Op::Properties::dstSelIndex);
  // Has to stand before the next step, which clears the selector and leaves an operation that does
  // not verify.
  EXPECT_EQ(bytecodeText(), print(module.getOperation()));

  // A string cannot be held in an integer field. The call does not fail but leaves the field null,
  // and only verification reports it, as a missing attribute.
  op->setInherentAttr(str("dstSelIndex"), str("x"));
  EXPECT_FALSE(op.getDstSelIndexAttr());
  EXPECT_EQ(verifyMessage(op),
            "error: 'korax.cvt.scalef32.pk.fp4.f32' op requires attribute 'dstSelIndex'");
}

} // namespace

// Defined outside the unnamed namespace so that another test file can link to it. Repeated rows
// are kept, which the count of the vector above relies on.
std::vector<std::string> scaledPairNames() {
  std::vector<std::string> names;
  for (const PairClass &c : kClasses)
    names.push_back(c.opName.str());
  return names;
}

} // namespace korax_test
