// The C++ interface of the conversions scaled by an f32 factor: the attribute-free model in depth
// on "korax.cvt.scalef32.pk16.bf6.bf16" (with its generic-form fallback), the one-selector model
// on "korax.cvt.scalef32.f32.bf8", the two-selector model on "korax.cvt.scalef32.f16.bf8", and
// every class by a table of its name, operand types, result and selectors.
#include "FamilyClasses.h"
#include "ScaledPairs.h"
#include "dialect/OpTestSupport.h"

#include <set>
#include <type_traits>
#include <utility>

#include "korax/ScaledConversionsOps.h"

namespace korax_test {
namespace {

// Checks the conversions scaled by an f32 factor in two ways: a table drives every class through
// the same steps, and typed tests go deep on a class with no selector, one with a single selector
// and one with two. A row holds the creator and the names of its class, and the fixture's types(),
// selectors() and make() turn it into an operation. A separate test joins the names of this table
// with those from scaledPairNames() and compares them with what the dialect registers. Tests that
// expect an exact text depend on the order in which values are created, because that order gives
// the printed numbers.
struct ScaledClass {
  zelk::StringRef opName;
  GenericCreate generic;
  zelk::ArrayRef<zelk::StringRef> (*names)();
  // The custom text leaves these types out and the parser puts them back, so a row must use
  // exactly the types its class implies. Another shape of the same length would verify but print
  // in the generic form.
  std::vector<const char *> operands; // the implied operand types, in index order
  // Unlike the operands, the result type is spelled in the text, so it may have any shape of the
  // right length.
  const char *result;                 // a result type that verifies
};

// Taking the addresses instantiates the creator and the name list for OpT, and the loops below can
// then do without the type.
template <typename OpT> ScaledClass scaled(std::vector<const char *> operands, const char *result) {
  return {OpT::getOperationName(), &createGeneric<OpT>, &OpT::getAttributeNames,
          std::move(operands), result};
}

const char *const kF32x16 = "vector<16xf32>";
// Some results are shaped differently on purpose: vector<2x3xi32> has 2 * 3 = 6 elements,
// vector<1x3xi32> has 3, vector<2x1xi32> has 2 and vector<4x8xbf16> has 32. Each must pass the
// length constraint of its class and come back from the text with its shape.
const ScaledClass kClasses[] = {
    scaled<CvtScaleF322xPk16Bf6F32Op>({kF32x16, kF32x16, "f32"}, "vector<6xi32>"),
    scaled<CvtScaleF322xPk16Fp6F32Op>({kF32x16, kF32x16, "f32"}, "vector<2x3xi32>"),
    scaled<CvtScaleF32Pk16Bf6Bf16Op>({"vector<16xbf16>", "f32"}, "vector<3xi32>"),
    scaled<CvtScaleF32Pk16Bf6F16Op>({"vector<16xf16>", "f32"}, "vector<3xi32>"),
    scaled<CvtScaleF32Pk16Bf6F32Op>({kF32x16, "f32"}, "vector<1x3xi32>"),
    scaled<CvtScaleF32Pk16Fp6Bf16Op>({"vector<16xbf16>", "f32"}, "vector<3xi32>"),
    scaled<CvtScaleF32Pk16Fp6F16Op>({"vector<16xf16>", "f32"}, "vector<3xi32>"),
    scaled<CvtScaleF32Pk16Fp6F32Op>({kF32x16, "f32"}, "vector<3xi32>"),
    scaled<CvtScaleF32Pk32Bf6Bf16Op>({"vector<32xbf16>", "f32"}, "vector<6xi32>"),
    scaled<CvtScaleF32Pk32Bf6F16Op>({"vector<32xf16>", "f32"}, "vector<6xi32>"),
    scaled<CvtScaleF32Pk32Fp6Bf16Op>({"vector<32xbf16>", "f32"}, "vector<6xi32>"),
    scaled<CvtScaleF32Pk32Fp6F16Op>({"vector<32xf16>", "f32"}, "vector<6xi32>"),
    scaled<CvtScaleF32Pk8Bf8Bf16Op>({"vector<8xbf16>", "f32"}, "vector<2xi32>"),
    scaled<CvtScaleF32Pk8Bf8F16Op>({"vector<8xf16>", "f32"}, "vector<2xi32>"),
    scaled<CvtScaleF32Pk8Bf8F32Op>({"vector<8xf32>", "f32"}, "vector<2xi32>"),
    scaled<CvtScaleF32Pk8Fp4Bf16Op>({"vector<8xbf16>", "f32"}, "i32"),
    scaled<CvtScaleF32Pk8Fp4F16Op>({"vector<8xf16>", "f32"}, "i32"),
    scaled<CvtScaleF32Pk8Fp4F32Op>({"vector<8xf32>", "f32"}, "i32"),
    scaled<CvtScaleF32Pk8Fp8Bf16Op>({"vector<8xbf16>", "f32"}, "vector<2xi32>"),
    scaled<CvtScaleF32Pk8Fp8F16Op>({"vector<8xf16>", "f32"}, "vector<2x1xi32>"),
    scaled<CvtScaleF32Pk8Fp8F32Op>({"vector<8xf32>", "f32"}, "vector<2xi32>"),
    scaled<CvtScaleF32Pk32Bf16Bf6Op>({"vector<6xi32>", "f32"}, "vector<32xbf16>"),
    scaled<CvtScaleF32Pk32Bf16Fp6Op>({"vector<6xi32>", "f32"}, "vector<4x8xbf16>"),
    scaled<CvtScaleF32Pk32F16Bf6Op>({"vector<6xi32>", "f32"}, "vector<32xf16>"),
    scaled<CvtScaleF32Pk32F16Fp6Op>({"vector<6xi32>", "f32"}, "vector<32xf16>"),
    scaled<CvtScaleF32Pk32F32Bf6Op>({"vector<6xi32>", "f32"}, "vector<32xf32>"),
    scaled<CvtScaleF32Pk32F32Fp6Op>({"vector<6xi32>", "f32"}, "vector<32xf32>"),
    scaled<CvtScaleF32F32Bf8Op>({"i32", "f32"}, "f32"),
    scaled<CvtScaleF32F32Fp8Op>({"i32", "f32"}, "f32"),
    scaled<CvtScaleF32PkBf16Bf8Op>({"i32", "f32"}, "vector<2xbf16>"),
    scaled<CvtScaleF32F16Bf8Op>({"vector<2xf16>", "i32", "f32"}, "vector<2xf16>"),
    scaled<CvtScaleF32F16Fp8Op>({"vector<2xf16>", "i32", "f32"}, "vector<2xf16>"),
};

// The result getters are typed as the result kinds.
template <typename OpT> using ResultType = decltype(std::declval<OpT &>().getRes().getType());
// Checked while compiling: a getter that returned the plain Type would fail here, even if each
// value at run time were right.
static_assert(std::is_same_v<ResultType<CvtScaleF32Pk16Bf6Bf16Op>, VectorType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32Pk8Fp4F16Op>, IntegerType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32Pk32F32Fp6Op>, VectorType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32F32Fp8Op>, FloatType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32PkBf16Bf8Op>, VectorType>);
static_assert(std::is_same_v<ResultType<CvtScaleF32F16Fp8Op>, VectorType>);

// Builds operations from table rows in the fixture's module, and can throw that module away when
// what it holds is no longer wanted.
class ScaledConversionsTest : public OpTest {
protected:
  // Starts over in an empty module.
  void freshModule() {
    // Every Value and operation made so far dies with the module, so callers must create new ones
    // afterwards. The builder still points into the old body, which is why the insertion point has
    // to be moved before anything is built.
    module->destroy();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
  }
  // Gives a new vector on each call, so a caller can replace one entry without touching the table.
  std::vector<Type> types(const ScaledClass &c) {
    std::vector<Type> out;
    for (const char *t : c.operands)
      out.push_back(parseType(t));
    return out;
  }
  // Every selector of the class set to 1 of its width (i1 for the *LoHiSel ones).
  std::vector<NamedAttribute> selectors(const ScaledClass &c) {
    // Follows the order of the class's own name list. The f16.bf8 class gives dstLoHiSel = 1 as an
    // i1, then srcSelIndex = 1 as an i32; a class without selectors gives an empty list.
    std::vector<NamedAttribute> out;
    for (zelk::StringRef n : c.names())
      out.push_back(named(n.data(), int_(n.ends_with("LoHiSel") ? 1 : 32, 1)));
    return out;
  }
  // The selectors are always valid here, so a verifier message can only come from the types that
  // the caller passed. Creation itself does not reject wrong types.
  Operation *make(const ScaledClass &c, std::vector<Type> operands, Type res) {
    std::vector<Value> values;
    for (Type t : operands)
      values.push_back(value(t));
    // TypeRange only refers to this array, which therefore has to live until the call returns. The
    // local name hides the types() method.
    Type types[] = {res};
    return c.generic(builder, loc(), TypeRange(types), ValueRange(values), selectors(c));
  }
};

// The first loop makes one good operation and several bad ones for each class; the second part
// needs a module with good ones only.
TEST_F(ScaledConversionsTest, EveryClassByTable) {
  for (const ScaledClass &c : kClasses) {
    SCOPED_TRACE(c.opName.str());
    Type res = parseType(c.result);
    Operation *good = make(c, types(c), res);
    EXPECT_EQ(verifyMessage(good), "");
    EXPECT_TRUE(isPure(good));
    expectEffects(good, "");
    // Only a class with a selector has properties to write, so the attribute-free ones must lack
    // the bytecode interface.
    EXPECT_EQ(good->getName().hasInterface(BytecodeOpInterface::getInterfaceID()),
              !c.names().empty());
    EXPECT_TRUE(c.opName.starts_with("korax.cvt.scalef32."));
    // The custom form gives the operand types back, so it is the one printed.
    EXPECT_EQ(print(good).find("\"korax."), std::string::npos) << print(good);

    // Each operand, in index order, against its own constraint.
    for (size_t n = 0; n < c.operands.size(); ++n) {
      // An i16 fits no operand of the table. Only the start of the message is compared, up to
      // "must be ", as the rows do not hold the wording of each constraint.
      std::vector<Type> operands = types(c);
      operands[n] = i(16);
      std::string expected = opError(c.opName, "operand #" + std::to_string(n) + " must be ");
      EXPECT_EQ(verifyMessage(make(c, operands, res)).substr(0, expected.size()), expected) << n;
    }
    // f64 is no valid result for any row; even the f32 results refuse it.
    std::string expected = opError(c.opName, "result #0 must be ");
    EXPECT_EQ(verifyMessage(make(c, types(c), f64())).substr(0, expected.size()), expected);
  }
  // Every valid instance reads back from its text, its generic form and its bytecode.
  freshModule();
  for (const ScaledClass &c : kClasses)
    make(c, types(c), parseType(c.result));
  // This text is the reference for all three routes. What was read from the generic form is
  // printed in the custom form again, so the strings must be equal.
  std::string text = print(module);
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << diags.joined();
  EXPECT_EQ(print(back.get()), text);
  OwningOpRef<ModuleOp> generic = reparse(/*generic=*/true);
  ASSERT_TRUE(generic) << diags.joined();
  EXPECT_EQ(print(generic.get()), text);
  EXPECT_EQ(bytecodeText(), text);
}

// The family's operations are this table's thirty-two and the seventeen of the selected pairs'
// table (ScaledConversions2Test.cpp), each registered.
TEST(ScaledConversionsFamily, RegistersFortyNineClasses) {
  // A context of its own, in which loading the dialect registers the operations that are compared
  // below.
  VYRAContext ctx;
  ctx.getOrLoadDialect<KORAXDialect>();
  std::set<std::string> names;
  for (const ScaledClass &c : kClasses)
    names.insert(c.opName.str());
  // A set drops repeated names, so a row given twice would leave fewer than 32.
  EXPECT_EQ(names.size(), 32u);
  for (const std::string &name : scaledPairNames())
    names.insert(name);
  // 32 + 17 = 49 holds only if the two tables share no name.
  EXPECT_EQ(names.size(), 49u);
  // An empty string means that the names and the registered family agree.
  EXPECT_EQ(familyMismatch(ctx, "ScaledConversions", {names.begin(), names.end()}), "");
}

// The attribute-free model, and the generic form printed where the custom text cannot give the
// source's type back: a 4 by 4 source passes the length-16 constraint.
TEST_F(ScaledConversionsTest, AttributeFreeModel) {
  using Op = CvtScaleF32Pk16Bf6Bf16Op;
  // Created first, these print as %0 and %1, and the operation as %2.
  Value src = value(vec({16}, bf16())), scale = value(f32());
  Op op = Op::create(builder, loc(), vec({3}, i(32)), src, scale);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getRes().getType().getNumElements(), 3);
  EXPECT_EQ(print(op), "%2 = korax.cvt.scalef32.pk16.bf6.bf16 %0, %1 : vector<3xi32>");
  op->setAttr("tag", str("x"));
  EXPECT_EQ(print(op),
            "%2 = korax.cvt.scalef32.pk16.bf6.bf16 {tag = \"x\"} %0, %1 : vector<3xi32>");
  Op::Adaptor adaptor(op);
  EXPECT_EQ(adaptor.getSrc(), src);
  EXPECT_EQ(adaptorMessage(adaptor), "");
  EXPECT_TRUE(Op::getAttributeNames().empty());

  // The two-source form names its sources src0 and src1.
  Value wide = value(vec({16}, f32()));
  Type six[] = {vec({6}, i(32))};
  // `src` is a bf16 vector where an f32 one is required. Creation stores it as given, the
  // accessors return it, and the verifier then names operand #1.
  auto pair = CvtScaleF322xPk16Fp6F32Op::create(builder, loc(), TypeRange(six), wide, src, scale);
  EXPECT_EQ(pair.getSrc0(), wide);
  EXPECT_EQ(pair.getSrc1(), src);
  EXPECT_EQ(pair.getScale(), scale);
  EXPECT_EQ(verifyMessage(pair), opError("korax.cvt.scalef32.2xpk16.fp6.f32",
                                         "operand #1 must be fixed-length vector of 32-bit float "
                                         "values of length 16, but got vector<16xbf16>"));

  // The generic and record forms keep every attribute discardable and test no count.
  NamedAttribute any[] = {named("srcSelIndex", str("x"))};
  Type three[] = {vec({3}, i(32))};
  // Three operands for a class that takes two: the creator does not object and the verifier
  // reports the count. "srcSelIndex" is a selector of other classes but means nothing to this one,
  // so even a string stays in the dictionary under that name.
  Op generic = Op::create(builder, loc(), TypeRange(three), ValueRange{src, scale, scale}, any);
  EXPECT_EQ(generic->getAttrDictionary().get("srcSelIndex"), Attribute(str("x")));
  EXPECT_EQ(verifyMessage(generic), opError(Op::getOperationName(), "requires 2 operands"));
  EmptyProperties empty;
  OperationState s(loc(), Op::getOperationName());
  Op::build(builder, s, TypeRange(three), ValueRange{src, scale}, empty, any);
  // Passing a record marks the state with its type, even though the record has no fields.
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<EmptyProperties>());
  EXPECT_EQ(s.attributes.get("srcSelIndex"), Attribute(str("x")));

  auto err = [&] { return error(); };
  // There is no field to fill, so an unknown entry in the dictionary is accepted without a
  // diagnostic.
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(empty, dict({named("a", str("x"))}), err)));
  // The collected diagnostics are cleared before each failing call, so that message() shows just
  // the one that call gave.
  diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(empty, int_(1, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  diags.clear();
  // The same conversion asked of the operation fails even for an empty dictionary, although the
  // static function above takes any dictionary.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(dict({}), err)));
  EXPECT_EQ(message(), "error: this operation has empty properties");
  // An empty record becomes a null attribute, not an empty dictionary.
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, empty));
  // No value at all means that the name is not inherent; "tag" was set as a discardable attribute.
  EXPECT_FALSE(Op::getInherentAttr(&ctx, empty, "tag").has_value());
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(empty)), expectedHash({}));

  // Starts the numbering at %0 again and removes the invalid operations above, which would stop
  // the reparse. `src` and `scale` are gone from here on, so a new scale is created below.
  freshModule();
  Value square = value(vec({4, 4}, bf16()));
  Op narrow = Op::create(builder, loc(), vec({3}, i(32)), square, value(f32()));
  EXPECT_EQ(verifyMessage(narrow), "");
  EXPECT_EQ(print(narrow), "%2 = \"korax.cvt.scalef32.pk16.bf6.bf16\"(%0, %1) : "
                           "(vector<4x4xbf16>, f32) -> vector<3xi32>");
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << diags.joined();
  Op read = first<Op>(back.get());
  ASSERT_TRUE(read);
  // The generic text spells the operand types, so the 4 by 4 shape survives; the custom text would
  // have given back a vector of 16.
  EXPECT_EQ(read.getSrc().getType(), vec({4, 4}, bf16()));
}

class ScaledSelectorTest : public OpTest {
protected:
  using Op = CvtScaleF32F32Bf8Op;
  using Props = Op::Properties;
  // Wraps a text in the verifier's prefix for this class, so that the cases hold only the part
  // that varies.
  static std::string err(const std::string &text) { return opError(Op::getOperationName(), text); }
};

TEST_F(ScaledSelectorTest, BuildersAccessorsAndVerification) {
  Value src = value(i(32)), scale = value(f32());
  // The largest 32-bit value reads back as unsigned 4294967295, while the attribute equals the one
  // made from -1: both have all 32 bits set.
  Op op = Op::create(builder, loc(), f32(), src, scale, 4294967295u);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getSrcSelIndex(), 4294967295u);
  EXPECT_EQ(op.getSrcSelIndexAttr(), int_(32, -1));
  FloatType res = op.getRes().getType();
  EXPECT_EQ(Type(res), f32());
  EXPECT_EQ(verifyMessage(op), "");
  op.setSrcSelIndex(3);
  EXPECT_EQ(Op::Adaptor(op).getSrcSelIndex(), 3u);
  EXPECT_EQ(print(op), "%2 = korax.cvt.scalef32.f32.bf8 %0[3], %1 : f32");

  // The handle forms store what they are given, a null handle included; the attribute comes
  // first: its presence, then its type, then the values, by verifier and adaptor alike.
  struct Case {
    IntegerAttr sel;
    const char *srcType;
    std::string expected;
  };
  // The first two cases also have an f32 source where i32 is required, so their messages prove
  // that the attribute is checked before the operands. Only the third, with a valid selector, gets
  // as far as operand #0.
  const Case cases[] = {
      {{}, "f32", err("requires attribute 'srcSelIndex'")},
      {int_(64, 1), "f32",
       err("attribute 'srcSelIndex' failed to satisfy constraint: 32-bit signless integer "
           "attribute")},
      {int_(32, 1), "i64", err("operand #0 must be 32-bit signless integer, but got i64")},
  };
  for (const Case &k : cases) {
    Op bad =
        Op::create(builder, loc(), TypeRange{f32()}, value(parseType(k.srcType)), scale, k.sel);
    EXPECT_EQ(bad.getSrcSelIndexAttr(), k.sel);
    EXPECT_EQ(verifyMessage(bad), k.expected);
    // The adaptor checks the attributes but not the operand types, so it finds nothing wrong in
    // the i64 case. The std::string makes this a comparison of the text, not of two pointers.
    EXPECT_EQ(adaptorMessage(Op::Adaptor(bad)), k.srcType == std::string("f32") ? k.expected : "");
  }
  OperationState s(loc(), Op::getOperationName());
  Op::build(builder, s, f32(), src, scale, IntegerAttr());
  // A null selector does not keep the builder from adding the operands, in index order.
  EXPECT_EQ(s.operands, (zelk::SmallVector<Value, 4>{src, scale}));

  // A string under the selector's name clears the field.
  op->setInherentAttr(str("srcSelIndex"), str("x"));
  EXPECT_FALSE(op.getSrcSelIndexAttr());
  EXPECT_EQ(verifyMessage(op), err("requires attribute 'srcSelIndex'"));

  // The bf16 pair form takes a 1-bit selector.
  auto pair = CvtScaleF32PkBf16Bf8Op::create(builder, loc(), vec({2}, bf16()), src, scale, true);
  EXPECT_TRUE(pair.getSrcLoHiSel());
  EXPECT_EQ(pair.getSrcLoHiSelAttr(), int_(1, 1));
  pair.setSrcLoHiSel(false);
  // The number is the count of results before it: src, scale and op take %0 to %2, and the three
  // cases add a source and an operation each, %3 to %8. A new case in the table above changes it.
  EXPECT_EQ(print(pair), "%9 = korax.cvt.scalef32.pk.bf16.bf8 %0[false], %1 : vector<2xbf16>");
  EXPECT_EQ(CvtScaleF32PkBf16Bf8Op::getAttributeNames().size(), 1u);
  EXPECT_EQ(CvtScaleF32PkBf16Bf8Op::getAttributeNames()[0], "srcLoHiSel");
}

TEST_F(ScaledSelectorTest, RecordAndBytecode) {
  auto onError = [&] { return error(); };
  Props p;
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, p)) << "null, not an empty dictionary";
  // Conversion looks only at the kind of attribute. An i64 is an integer attribute, so it is
  // stored although the selector must be 32 bits wide.
  EXPECT_TRUE(
      succeeded(Op::setPropertiesFromAttr(p, dict({named("srcSelIndex", int_(64, 2))}), onError)));
  EXPECT_EQ(p.srcSelIndex, int_(64, 2)) << "the width is left to verification";
  // An entry that is absent leaves the field as it was; it does not clear it.
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(p, dict({}), onError)));
  EXPECT_EQ(p.srcSelIndex, int_(64, 2));
  diags.clear();
  EXPECT_TRUE(
      failed(Op::setPropertiesFromAttr(p, dict({named("srcSelIndex", str("x"))}), onError)));
  EXPECT_EQ(message(), "error: Invalid attribute `srcSelIndex` in property conversion: \"x\"");
  // A failed conversion keeps the earlier value as well.
  EXPECT_EQ(p.srcSelIndex, int_(64, 2));
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, p), Attribute(dict({named("srcSelIndex", int_(64, 2))})));
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(p)), expectedHash({p.srcSelIndex}));
  // "srcLoHiSel" is the selector of another class, so here it is unknown, which differs from a
  // known name with a null value.
  EXPECT_FALSE(Op::getInherentAttr(&ctx, p, "srcLoHiSel").has_value());
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, p, list);
  ASSERT_EQ(list.size(), 1u);

  // This check works on a list of attributes with no record. It tests the width, so the i64 that
  // the conversion above let through is refused here.
  NamedAttrList entries;
  entries.append("srcSelIndex", int_(64, 1));
  diags.clear();
  EXPECT_TRUE(failed(
      Op::verifyInherentAttrs(OperationName(Op::getOperationName(), &ctx), entries, onError)));
  EXPECT_EQ(message(), "error: attribute 'srcSelIndex' failed to satisfy constraint: 32-bit "
                       "signless integer attribute");

  // Bytecode: the one required attribute.
  Op op = Op::create(builder, loc(), f32(), value(i(32)), value(f32()), 9u);
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 1u);
  // The selector is written as a required attribute, with no provision for its absence.
  EXPECT_FALSE(w.entries[0].optional);
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(32, 9)));
  struct Read {
    Attribute entry;
    const char *message; // "" on success
  };
  const Read reads[] = {
      {int_(32, 9), ""},
      {str("x"), "error: expected vyra::IntegerAttr, but got: \"x\""},
      {Attribute(), "error: bad attribute in the stream"},
  };
  for (const Read &r : reads) {
    // A new state for each entry, so that a selector read in one round cannot make the next one
    // pass.
    OperationState s(loc(), Op::getOperationName());
    ReplayReader reader(&ctx, {r.entry}, loc());
    diags.clear();
    EXPECT_EQ(checkMessage(Op::readProperties(reader, s)), r.message);
    // The field is compared only where the read was expected to succeed.
    if (!*r.message) {
      EXPECT_EQ(s.getOrAddProperties<Props>().srcSelIndex, r.entry);
    }
  }
}

// Every test gets the same three operands, so the cases can vary the two selectors alone.
class ScaledIntoHalfTest : public OpTest {
protected:
  using Op = CvtScaleF32F16Bf8Op;
  using Props = Op::Properties;
  static std::string err(const std::string &text) { return opError(Op::getOperationName(), text); }

  void SetUp() override {
    // Created in index order, so old, src and scale are %0, %1 and %2 and the first operation of a
    // test prints as %3.
    old = value(vec({2}, f16()));
    src = value(i(32));
    scale = value(f32());
  }
  // Takes attribute handles, not plain values, so a test can pass a null or a wrong width.
  Op make(IntegerAttr srcSelIndex, IntegerAttr dstLoHiSel) {
    return Op::create(builder, loc(), old.getType(), old, src, scale, srcSelIndex, dstLoHiSel);
  }

  Value old, src, scale;
};

TEST_F(ScaledIntoHalfTest, OperandOrderAndPrint) {
  // Builder arguments in definition order: old, src, scale, srcSelIndex, dstLoHiSel.
  Op op = Op::create(builder, loc(), old.getType(), old, src, scale, 2u, true);
  EXPECT_EQ(op->getOperand(0), old);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getSrcSelIndex(), 2u);
  EXPECT_TRUE(op.getDstLoHiSel());
  EXPECT_EQ(op.getRes().getType().getNumElements(), 2);
  // The arrow separates what is read from what is written into: %1[2] and %2 are the source and
  // the scale, %0[true] is `old`, although it is operand #0.
  EXPECT_EQ(print(op), "%3 = korax.cvt.scalef32.f16.bf8 %1[2], %2 -> %0[true] : vector<2xf16>");
  // The names are sorted, so dstLoHiSel comes first, while the builder takes srcSelIndex first.
  // TwoOrders below shows where each order counts.
  EXPECT_EQ(names(Op::getAttributeNames()),
            (std::vector<zelk::StringRef>{"dstLoHiSel", "srcSelIndex"}));
  op.setDstLoHiSel(false);
  op.setSrcSelIndex(7);
  Op::Adaptor adaptor(op);
  EXPECT_FALSE(adaptor.getDstLoHiSel());
  EXPECT_EQ(adaptor.getSrcSelIndex(), 7u);
  EXPECT_EQ(adaptor.getOld(), old);

  // Read back, the operand written last is operand #0 again.
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << diags.joined();
  Op read = first<Op>(back.get());
  ASSERT_TRUE(read);
  // Only the result type is in the text; the types of both `old` and `src` are the parser's work.
  EXPECT_EQ(read.getOld().getType(), vec({2}, f16()));
  EXPECT_EQ(read.getSrc().getType(), i(32));
  EXPECT_EQ(read.getSrcSelIndex(), 7u);
  EXPECT_EQ(bytecodeText(), print(module));
}

// A class with a single selector cannot show in which order attributes are handled. Here two
// faults are given at once and the message tells which was met first.
TEST_F(ScaledIntoHalfTest, TwoOrders) {
  // Presence in name order, the constraints in definition order, then the values.
  struct Case {
    IntegerAttr srcSelIndex, dstLoHiSel;
    std::string expected;
  };
  // With both selectors null, dstLoHiSel is reported, the first by name. With both of a wrong
  // width, srcSelIndex is reported, the first by definition. The cases with one fault show that
  // the other selector is checked too.
  const Case cases[] = {
      {{}, {}, err("requires attribute 'dstLoHiSel'")},
      {int_(32, 1), {}, err("requires attribute 'dstLoHiSel'")},
      {{}, int_(1, 1), err("requires attribute 'srcSelIndex'")},
      {int_(64, 1), int_(32, 1),
       err("attribute 'srcSelIndex' failed to satisfy constraint: 32-bit signless integer "
           "attribute")},
      {int_(32, 1), int_(32, 1),
       err("attribute 'dstLoHiSel' failed to satisfy constraint: 1-bit signless integer "
           "attribute")},
      {int_(32, 1), int_(1, 0), ""},
  };
  for (const Case &k : cases) {
    Op op = make(k.srcSelIndex, k.dstLoHiSel);
    EXPECT_EQ(verifyMessage(op), k.expected);
    EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), k.expected);
  }
  // Both selectors are valid, so the check goes on to the operands and finds bf16 elements where
  // f16 is required.
  Op wrongOld = make(int_(32, 0), int_(1, 0));
  wrongOld->setOperand(0, value(vec({2}, bf16())));
  EXPECT_EQ(verifyMessage(wrongOld), err("operand #0 must be fixed-length vector of 16-bit float "
                                         "values of length 2, but got vector<2xbf16>"));

  // Conversion, the inherent-attribute check and bytecode go in name order.
  auto onError = [&] { return error(); };
  Props p;
  diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(
      p, dict({named("dstLoHiSel", str("x")), named("srcSelIndex", int_(32, 1))}), onError)));
  EXPECT_EQ(message(), "error: Invalid attribute `dstLoHiSel` in property conversion: \"x\"");
  // The second entry was valid, so an empty field proves that conversion stopped at the first
  // failure.
  EXPECT_FALSE(p.srcSelIndex) << "srcSelIndex is not looked at";
  diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(
      p, dict({named("dstLoHiSel", int_(1, 1)), named("srcSelIndex", str("x"))}), onError)));
  // A failed conversion can leave the record half filled. The checks further down depend on this
  // value still being in `p`.
  EXPECT_EQ(p.dstLoHiSel, int_(1, 1)) << "the field converted before stays";
  NamedAttrList entries;
  // Appended in the opposite order on purpose: dstLoHiSel is still reported, so the order of the
  // list does not matter. The verifier reports srcSelIndex for these same two widths.
  entries.append("srcSelIndex", int_(64, 1));
  entries.append("dstLoHiSel", int_(32, 1));
  diags.clear();
  EXPECT_TRUE(failed(
      Op::verifyInherentAttrs(OperationName(Op::getOperationName(), &ctx), entries, onError)));
  EXPECT_EQ(message(), "error: attribute 'dstLoHiSel' failed to satisfy constraint: 1-bit "
                       "signless integer attribute");
  // Completes the record, whose dstLoHiSel is left from the failed conversion above.
  p.srcSelIndex = int_(32, 4);
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, p),
            Attribute(dict({named("dstLoHiSel", int_(1, 1)), named("srcSelIndex", int_(32, 4))})));
  // The hash depends on the order of the fields, which is again by name.
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(p)),
            expectedHash({p.dstLoHiSel, p.srcSelIndex}));

  Op op = make(int_(32, 4), int_(1, 1));
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 2u);
  // The stream holds the values without names here, so writer and reader must agree on the order,
  // dstLoHiSel before srcSelIndex.
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(1, 1)));
  EXPECT_EQ(w.entries[1].attr, Attribute(int_(32, 4)));
  OperationState s(loc(), Op::getOperationName());
  // The string stands in the place of dstLoHiSel. Reading stops there, with one of the two entries
  // consumed.
  ReplayReader wrong(&ctx, {str("x"), int_(32, 4)}, loc());
  EXPECT_TRUE(failed(Op::readProperties(wrong, s)));
  EXPECT_EQ(wrong.consumed(), 1u) << "srcSelIndex is not read";
}

} // namespace
} // namespace korax_test
