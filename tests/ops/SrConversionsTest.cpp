// The C++ interface of the stochastic-rounding conversions: the packed model without attributes
// in depth on "korax.cvt.scalef32.sr.pk16.bf6.bf16", the merged model with its selector on
// "korax.cvt.scalef32.sr.bf8.bf16", and every class by a table of its name, operand types,
// result and selector.
#include "FamilyClasses.h"
#include "dialect/OpTestSupport.h"

#include <set>
#include <type_traits>
#include <utility>

#include "SelectorRecord.h"
#include "TraitsOf.h"
#include "korax/SrConversionsOps.h"

namespace korax_test {
namespace {

// Each row of kClasses describes one conversion class as plain data plus two function pointers, so
// one loop can build and check classes of different C++ types. packed and merged fill in the
// operand lists and pass them to sr, which takes the rest from the class itself. EveryClassByTable
// builds a good operation per row and then spoils one part at a time, which pins the order of the
// verifier's checks: selector, operands, result. The later tests go through the typed builders,
// accessors, property hooks and bytecode of chosen classes, and the static_asserts pin trait lists
// at compile time.
struct SrClass {
  zelk::StringRef opName;
  // Builds the operation from bare types and attributes without judging them, so the table test
  // can make invalid operations too.
  GenericCreate generic;
  // Gives the class's inherent attribute names; the list is empty for a packed class, which is how
  // selector knows to supply nothing.
  zelk::ArrayRef<zelk::StringRef> (*names)();
  std::vector<const char *> operands; // the operand types, in index order
  const char *result;
  bool vectorResult; // the result getter is typed as a vector, else as an integer
};

// Takes the name, builder, attribute names and result kind from OpT, so a row states by hand just
// its operand and result texts.
template <typename OpT> SrClass sr(std::vector<const char *> operands, const char *result) {
  using Res = decltype(std::declval<OpT &>().getRes().getType());
  // A getter with any other result handle stops the build here; without this the last field would
  // silently record it as an integer.
  static_assert(std::is_same_v<Res, VectorType> || std::is_same_v<Res, IntegerType>);
  return {OpT::getOperationName(),
          &createGeneric<OpT>,
          &OpT::getAttributeNames,
          std::move(operands),
          result,
          std::is_same_v<Res, VectorType>};
}

// Packed: src, seed, scale. Merged: old, src, seed, scale, with the selector dstSelIndex.
template <typename OpT> SrClass packed(const char *src, const char *res) {
  return sr<OpT>({src, "i32", "f32"}, res);
}
template <typename OpT> SrClass merged(const char *src) {
  // old and the result are both i32 in each merged class, so a row has just its source type to
  // state.
  return sr<OpT>({"i32", src, "i32", "f32"}, "i32");
}

// The result types follow from the packing: 16 inputs over 3 words of 32 bits is 96 bits, 6 per
// input; 32 inputs over 6 words is again 6; 8 inputs over 2 words is 8, and over a single i32 it
// is 4.
const SrClass kClasses[] = {
    packed<CvtScaleF32SrPk16Bf6Bf16Op>("vector<16xbf16>", "vector<3xi32>"),
    packed<CvtScaleF32SrPk16Bf6F16Op>("vector<16xf16>", "vector<3xi32>"),
    packed<CvtScaleF32SrPk16Bf6F32Op>("vector<16xf32>", "vector<3xi32>"),
    packed<CvtScaleF32SrPk16Fp6Bf16Op>("vector<16xbf16>", "vector<3xi32>"),
    packed<CvtScaleF32SrPk16Fp6F16Op>("vector<16xf16>", "vector<3xi32>"),
    packed<CvtScaleF32SrPk16Fp6F32Op>("vector<16xf32>", "vector<3xi32>"),
    packed<CvtScaleF32SrPk32Bf6Bf16Op>("vector<32xbf16>", "vector<6xi32>"),
    packed<CvtScaleF32SrPk32Bf6F16Op>("vector<32xf16>", "vector<6xi32>"),
    packed<CvtScaleF32SrPk32Bf6F32Op>("vector<32xf32>", "vector<6xi32>"),
    packed<CvtScaleF32SrPk32Fp6Bf16Op>("vector<32xbf16>", "vector<6xi32>"),
    packed<CvtScaleF32SrPk32Fp6F16Op>("vector<32xf16>", "vector<6xi32>"),
    packed<CvtScaleF32SrPk32Fp6F32Op>("vector<32xf32>", "vector<6xi32>"),
    packed<CvtScaleF32SrPk8Bf8Bf16Op>("vector<8xbf16>", "vector<2xi32>"),
    packed<CvtScaleF32SrPk8Bf8F16Op>("vector<8xf16>", "vector<2xi32>"),
    packed<CvtScaleF32SrPk8Bf8F32Op>("vector<8xf32>", "vector<2xi32>"),
    packed<CvtScaleF32SrPk8Fp4Bf16Op>("vector<8xbf16>", "i32"),
    packed<CvtScaleF32SrPk8Fp4F16Op>("vector<8xf16>", "i32"),
    packed<CvtScaleF32SrPk8Fp4F32Op>("vector<8xf32>", "i32"),
    packed<CvtScaleF32SrPk8Fp8Bf16Op>("vector<8xbf16>", "vector<2xi32>"),
    packed<CvtScaleF32SrPk8Fp8F16Op>("vector<8xf16>", "vector<2xi32>"),
    packed<CvtScaleF32SrPk8Fp8F32Op>("vector<8xf32>", "vector<2xi32>"),
    merged<CvtScaleF32SrBf8BF16Op>("bf16"),
    merged<CvtScaleF32SrBf8F16Op>("f16"),
    merged<CvtScaleF32SrBf8F32Op>("f32"),
    merged<CvtScaleF32SrFp8BF16Op>("bf16"),
    merged<CvtScaleF32SrFp8F16Op>("f16"),
    merged<CvtScaleF32SrFp8F32Op>("f32"),
    merged<CvtScaleF32SrPkFp4Bf16Op>("vector<2xbf16>"),
    merged<CvtScaleF32SrPkFp4F16Op>("vector<2xf16>"),
    merged<CvtScaleF32SrPkFp4F32Op>("vector<2xf32>"),
};

// What a constraint on `type` says it wants: "32-bit float", "fixed-length vector of bfloat16
// type values of length 16", ...
std::string wording(const std::string &type) {
  // The scalar texts are matched whole, and whatever is left is taken to be a vector, so a new
  // scalar type in the table needs its own case here.
  if (type == "i32")
    return "32-bit signless integer";
  if (type == "f32")
    return "32-bit float";
  if (type == "f16")
    return "16-bit float";
  if (type == "bf16")
    return "bfloat16 type";
  // The first 'x' ends the length, as "vector<" has none and is 7 characters long. For
  // "vector<16xbf16>" x is 9, so the length is the 2 characters from 7, "16", and the element is
  // the 15 - 9 - 2 = 4 characters from 10, "bf16".
  size_t x = type.find('x');
  std::string length = type.substr(7, x - 7), elem = type.substr(x + 1, type.size() - x - 2);
  return "fixed-length vector of " + wording(elem) + " values of length " + length;
}

class SrConversionsTest : public OpTest {
protected:
  Operation *make(const SrClass &c, std::vector<Type> operands, Type res,
                  std::vector<NamedAttribute> attrs) {
    return makeGeneric(c.generic, operands, res, attrs);
  }
  std::vector<Type> types(const SrClass &c) { return parseTypes(c.operands); }
  // The width is a parameter so that a test can ask for a selector that is right in all but its
  // type; the value 3 plays no part in the checks.
  std::vector<NamedAttribute> selector(const SrClass &c, unsigned width) {
    // A packed class must get nothing here: it would keep a dstSelIndex as a discardable attribute
    // and still verify, which would blur what the test proves.
    if (c.names().empty())
      return {};
    return {named("dstSelIndex", int_(width, 3))};
  }
};

TEST_F(SrConversionsTest, EveryClassByTable) {
  for (const SrClass &c : kClasses) {
    SCOPED_TRACE(c.opName.str());
    // Four operands mark a merged row; the attribute names and the bytecode interface are both
    // held against this, so the three must agree.
    bool sel = c.operands.size() == 4;
    EXPECT_EQ(names(c.names()),
              sel ? std::vector<zelk::StringRef>{"dstSelIndex"} : std::vector<zelk::StringRef>{});
    // Compares the C++ type of the result getter with the type text of the row, which are written
    // down independently.
    EXPECT_EQ(c.vectorResult, zelk::StringRef(c.result).starts_with("vector"));
    Type res = parseType(c.result);
    Operation *good = make(c, types(c), res, selector(c, 32));
    EXPECT_EQ(verifyMessage(good), "");
    EXPECT_TRUE(isPure(good));
    expectEffects(good, "");
    // The bytecode interface comes with the selector: a class without properties has nothing of
    // its own to write.
    EXPECT_EQ(good->getName().hasInterface(BytecodeOpInterface::getInterfaceID()), sel);
    // The custom form gives the operand types back, so it is the one printed.
    EXPECT_EQ(print(good).find("\"korax."), std::string::npos) << print(good);

    // Each value, in index order, against its own constraint.
    for (size_t n = 0; n < c.operands.size(); ++n) {
      std::vector<Type> operands = types(c);
      // No row has i16 as an operand or result type, so it is wrong in each place it is put.
      operands[n] = i(16);
      // The result is i16 as well, yet the message expected is about operand n: operands are
      // checked before the result.
      EXPECT_EQ(verifyMessage(make(c, operands, i(16), selector(c, 32))),
                opError(c.opName, "operand #" + std::to_string(n) + " must be " +
                                      wording(c.operands[n]) + ", but got i16"))
          << n;
    }
    // With good operands and selector the verifier gets as far as the result, so the same i16 is
    // now reported there.
    EXPECT_EQ(verifyMessage(make(c, types(c), i(16), selector(c, 32))),
              opError(c.opName, "result #0 must be " + wording(c.result) + ", but got i16"));
    if (!sel)
      continue;
    // The selector: required, then its width; both before any operand.
    std::vector<Type> wrong(c.operands.size(), builder.getIndexType());
    EXPECT_EQ(verifyMessage(make(c, wrong, res, {})),
              opError(c.opName, "requires attribute 'dstSelIndex'"));
    // The value is still 3; the width of 16 bits alone makes the attribute fail.
    EXPECT_EQ(verifyMessage(make(c, wrong, res, selector(c, 16))),
              opError(c.opName, "attribute 'dstSelIndex' failed to satisfy constraint: 32-bit "
                                "signless integer attribute"));
  }
}

// The family's operations are the table's thirty, each registered.
TEST_F(SrConversionsTest, FamilyRegistersThirtyClasses) {
  std::set<std::string> table;
  for (const SrClass &c : kClasses)
    table.insert(c.opName.str());
  // The set drops repeated names, so a row entered twice shows up here as a count below 30 and not
  // as a passing test.
  EXPECT_EQ(table.size(), 30u);
  EXPECT_EQ(familyMismatch(ctx, "SrConversions", {table.begin(), table.end()}), "");
}

// The comparison includes the order of the traits, and a difference stops the build.
// BytecodeOpInterface is absent here, unlike in the merged list below.
static_assert(TraitsOf<CvtScaleF32SrPk16Bf6Bf16Op::Op>::are<
              OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::OneTypedResult<VectorType>::Impl,
              OpTrait::ZeroSuccessors, OpTrait::NOperands<3>::Impl, OpTrait::OpInvariants,
              ConditionallySpeculatable::Trait, OpTrait::AlwaysSpeculatableImplTrait,
              MemoryEffectOpInterface::Trait>());
static_assert(TraitsOf<CvtScaleF32SrBf8BF16Op::Op>::are<
              OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::OneTypedResult<IntegerType>::Impl,
              OpTrait::ZeroSuccessors, OpTrait::NOperands<4>::Impl, OpTrait::OpInvariants,
              BytecodeOpInterface::Trait, ConditionallySpeculatable::Trait,
              OpTrait::AlwaysSpeculatableImplTrait, MemoryEffectOpInterface::Trait>());
// Without inherent attributes there is no record of the class's own; the hooks in PackedModel take
// this shared empty type.
static_assert(std::is_same_v<CvtScaleF32SrPk8Fp8F16Op::Properties, EmptyProperties>);

// Checks a class that has no inherent attributes: typed and generic building, count errors, and
// property hooks that must work with nothing to hold.
TEST_F(SrConversionsTest, PackedModel) {
  using Op = CvtScaleF32SrPk16Bf6Bf16Op;
  Value src = value(vec({16}, bf16())), seed = value(i(32)), scale = value(f32());
  Op op = Op::create(builder, loc(), vec({3}, i(32)), src, seed, scale);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getSeed(), seed);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getRes().getType(), vec({3}, i(32)));
  // The numbers follow creation order: src, seed and scale are %0 to %2 and the operation is %3.
  EXPECT_EQ(print(op), "%3 = korax.cvt.scalef32.sr.pk16.bf6.bf16 %0, %1, %2 : vector<3xi32>");
  Op::Adaptor adaptor(op);
  EXPECT_EQ(adaptor.getSrc(), src);
  EXPECT_EQ(adaptor.getSeed(), seed);
  EXPECT_EQ(adaptor.getScale(), scale);

  // Whatever the generic builder is given stays on the operation as discardable attributes;
  // the adaptor has nothing to test, whatever the operand types.
  NamedAttribute attrs[] = {named("seed", str("x")), named("dstSelIndex", int_(16, 1))};
  // Three i32 values where a bf16 vector, an i32 and an f32 belong; creation does not check them,
  // so the operation exists for the next checks.
  Value wrong[] = {seed, seed, seed};
  Op generic = Op::create(builder, loc(), TypeRange{vec({3}, i(32))}, ValueRange(wrong), attrs);
  EXPECT_EQ(generic->getAttrDictionary().get("seed"), Attribute(str("x")));
  EXPECT_EQ(generic->getAttrDictionary().get("dstSelIndex"), Attribute(int_(16, 1)));
  EXPECT_EQ(adaptorMessage(Op::Adaptor(generic)), "");
  // The custom text names just the result type, so a reader would assume the proper operand types.
  // Here they are all i32, and the generic form spells them out.
  EXPECT_EQ(print(generic), "%4 = \"korax.cvt.scalef32.sr.pk16.bf6.bf16\"(%1, %1, %1) "
                            "{dstSelIndex = 1 : i16, seed = \"x\"} : (i32, i32, i32) -> "
                            "vector<3xi32>");
  Type two[] = {vec({3}, i(32)), vec({3}, i(32))};
  // The range builder accepts two result types, and it is the verifier that refuses them.
  EXPECT_EQ(verifyMessage(Op::create(builder, loc(), TypeRange(two), src, seed, scale)),
            "error: 'korax.cvt.scalef32.sr.pk16.bf6.bf16' op requires one result");
  Value four[] = {src, seed, scale, scale};
  EXPECT_EQ(verifyMessage(Op::create(builder, loc(), TypeRange{two[0]}, ValueRange(four), {})),
            "error: 'korax.cvt.scalef32.sr.pk16.bf6.bf16' op requires 3 operands");

  // The record builder points the state at the caller's empty record.
  EmptyProperties empty;
  // The state refers to the record and does not own it, so empty has to outlive s.
  OperationState s(loc(), Op::getOperationName());
  Value three[] = {src, seed, scale};
  Op::build(builder, s, TypeRange{two[0]}, ValueRange(three), empty, {});
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<EmptyProperties>());

  // The property hooks of a class without inherent attributes.
  auto err = [&] { return error(); };
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(empty, dict({}), err)));
  // A name the class does not know is no error: the hook accepts any dictionary and takes nothing
  // from it.
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(empty, dict({named("seed", str("x"))}), err)));
  diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(empty, int_(32, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  diags.clear();
  // The hook on the operation is stricter than the static one above: it refuses even an empty
  // dictionary, since the operation has no properties to set.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(dict({}), err)));
  EXPECT_EQ(message(), "error: this operation has empty properties");
  // No properties give a null attribute, not an empty dictionary.
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, empty));
  EXPECT_FALSE(Op::getInherentAttr(&ctx, empty, "").has_value());
  EXPECT_FALSE(Op::getInherentAttr(&ctx, empty, "seed").has_value());
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(empty)), expectedHash({}));
  // No field enters the hash, so two unrelated classes get the same value for an empty record.
  EXPECT_EQ(Op::computePropertiesHash(empty),
            CvtScaleF32SrPk8Fp4F32Op::computePropertiesHash(empty));
  EXPECT_EQ(cast<ConditionallySpeculatable>(op.getOperation()).getSpeculatability(),
            Speculation::Speculatability::Speculatable);

  BareModule bare;
  Value v = bare.value(bare.builder.getF32Type());
  // Creation reports failure through a null handle, so the result has to be tested before use.
  EXPECT_FALSE(Op::create(bare.builder, bare.loc(), bare.builder.getF32Type(), v, v, v));
}

TEST_F(SrConversionsTest, MergedModelBuildersAndAccessors) {
  using Op = CvtScaleF32SrBf8BF16Op;
  // old and seed have the same type, so mixing them up would pass the verifier; comparing the
  // accessors with distinct values catches it.
  Value old = value(i(32)), src = value(bf16()), seed = value(i(32)), scale = value(f32());
  Op op = Op::create(builder, loc(), i(32), old, src, seed, scale, 5u);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getSeed(), seed);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getRes().getType(), i(32));
  EXPECT_EQ(op.getDstSelIndexAttr(), int_(32, 5));
  EXPECT_EQ(verifyMessage(op), "");
  // The operands print in the order src, seed, scale, old.
  EXPECT_EQ(print(op), "%4 = korax.cvt.scalef32.sr.bf8.bf16 %1, %2, %3 -> %0[5] : i32");
  op->setAttr("tag", str("x"));
  // The discardable tag goes in braces after the name, while the selector appears just once, as
  // [5] after old.
  EXPECT_EQ(print(op),
            "%4 = korax.cvt.scalef32.sr.bf8.bf16 {tag = \"x\"} %1, %2, %3 -> %0[5] : i32");
  // The largest 32-bit value checks that nothing is lost between unsigned and signed: 4294967295
  // has the same 32 bits as -1, so the attribute equals int_(32, -1) and reads back unsigned.
  op.setDstSelIndex(4294967295u);
  EXPECT_EQ(op.getDstSelIndex(), 4294967295u);
  EXPECT_EQ(op.getDstSelIndexAttr(), int_(32, -1));
  EXPECT_EQ(verifyMessage(op), "");
  Op::Adaptor adaptor(op);
  EXPECT_EQ(adaptor.getDstSelIndex(), 4294967295u);
  EXPECT_EQ(adaptor.getOld(), old);
  EXPECT_EQ(adaptorMessage(adaptor), "");

  // A handle is stored as given, a null one too: the record exists with the field null.
  OperationState s(loc(), Op::getOperationName());
  Op::build(builder, s, TypeRange{i(32)}, old, src, seed, scale, IntegerAttr());
  ASSERT_TRUE(s.getRawProperties());
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<Op::Properties>());
  std::string requires_ = "error: 'korax.cvt.scalef32.sr.bf8.bf16' op requires attribute "
                          "'dstSelIndex'";
  // All four operands are bf16, wrong for old, seed and scale, but the missing selector is
  // reported first.
  Op absent = Op::create(builder, loc(), i(32), src, src, src, src, IntegerAttr());
  EXPECT_EQ(verifyMessage(absent), requires_);
  EXPECT_EQ(adaptorMessage(Op::Adaptor(absent)), requires_);
  Op narrow = Op::create(builder, loc(), TypeRange{i(32)}, old, src, seed, scale, int_(16, 1));
  std::string constraint = "error: 'korax.cvt.scalef32.sr.bf8.bf16' op attribute 'dstSelIndex' "
                           "failed to satisfy constraint: 32-bit signless integer attribute";
  EXPECT_EQ(verifyMessage(narrow), constraint);
  EXPECT_EQ(adaptorMessage(Op::Adaptor(narrow)), constraint);
  EXPECT_EQ(
      Op::create(builder, loc(), TypeRange{i(32)}, old, src, seed, scale, 9u).getDstSelIndex(), 9u);

  // The generic builder converts only when given attributes; a string selector is fatal.
  Value four[] = {old, src, seed, scale};
  OperationState g(loc(), Op::getOperationName());
  Op::build(builder, g, TypeRange{i(32)}, ValueRange(four), {});
  // With no attributes there is nothing to convert and no record is made, so the operation below
  // lacks its selector.
  EXPECT_FALSE(g.getRawProperties());
  EXPECT_EQ(verifyMessage(Op::create(builder, loc(), TypeRange{i(32)}, ValueRange(four), {})),
            requires_);
  // Conversion accepts an integer of any width and leaves the width to the verifier, so the i8
  // value 2 is stored as it is and fails only later.
  NamedAttribute wide[] = {named("dstSelIndex", int_(8, 2)), named("tag", str("t"))};
  Op converted = Op::create(builder, loc(), TypeRange{i(32)}, ValueRange(four), wide);
  EXPECT_EQ(converted.getDstSelIndexAttr(), int_(8, 2));
  EXPECT_EQ(verifyMessage(converted), constraint);
  // A string is not an integer attribute, so the conversion itself fails, and the builder ends the
  // process instead of returning an error.
  EXPECT_DEATH(
      {
        NamedAttribute bad[] = {named("dstSelIndex", str("x"))};
        Op::create(builder, loc(), TypeRange{i(32)}, ValueRange(four), bad);
      },
      "Property conversion failed.");

  // The record builder refers to the caller's record; creating copies it.
  Op::Properties p;
  p.dstSelIndex = int_(32, 6);
  Op fromRecord = Op::create(builder, loc(), TypeRange{i(32)}, ValueRange(four), p, {});
  p.dstSelIndex = int_(32, 7);
  EXPECT_EQ(fromRecord.getDstSelIndex(), 6u);

  BareModule bare;
  Value v = bare.value(bare.builder.getF32Type());
  EXPECT_FALSE(Op::create(bare.builder, bare.loc(), bare.builder.getF32Type(), v, v, v, v, 1u));
}

TEST_F(SrConversionsTest, MergedRecordAndBytecode) {
  using Op = CvtScaleF32SrPkFp4F16Op;
  Value old = value(i(32)), src = value(vec({2}, f16())), seed = value(i(32)), scale = value(f32());
  Op op = Op::create(builder, loc(), i(32), old, src, seed, scale, 3u);
  expectSelectorRecord(*this, op, "dstSelIndex", 32, &Op::Properties::dstSelIndex);
  // The round trip runs before the selector is cleared below, so a set selector is among what is
  // written and read back.
  EXPECT_EQ(bytecodeText(), print(module.getOperation()));

  // setInherentAttr on an operation with another kind clears the selector.
  op->setInherentAttr(str("dstSelIndex"), str("x"));
  // The string is dropped and the field becomes null, which is why the verifier then speaks of a
  // missing attribute and not of one of the wrong kind.
  EXPECT_FALSE(op.getDstSelIndexAttr());
  EXPECT_EQ(verifyMessage(op),
            "error: 'korax.cvt.scalef32.sr.pk.fp4.f16' op requires attribute 'dstSelIndex'");
}

} // namespace
} // namespace korax_test
