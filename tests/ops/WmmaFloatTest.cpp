// The C++ interface of the WMMA operations with floating-point results: every class by a table
// of name, type constraints and result kind, and one class of each form in depth, the opsel
// form on "korax.wmma.bf16.16x16x16.bf16" and the C-modifier form on
// "korax.wmma.bf16.16x16x32.bf16" (builders, defaults, accessors, adaptor, verification,
// properties conversion and hash, inherent-attribute hooks, bytecode, interfaces).
#include "ParseStateProbe.h"
#include "dialect/OpTestSupport.h"

#include "korax/WmmaFloatOps.h"

namespace korax_test {
namespace {

// Shared by opsel, reuseA and reuseB. A bool attribute is an integer attribute of type i1, so
// getBoolAttr gives a value that passes.
const char *const kFlag = "1-bit signless integer attribute";

// Builds the message without a prefix, since that depends on the route: prefixed() adds the
// operation for verification and the adaptor, while checks on a bare attribute list put "error: "
// in front.
std::string attrFailure(const char *name, const char *summary) {
  return std::string("attribute '") + name + "' failed to satisfy constraint: " + summary;
}

//===----------------------------------------------------------------------===//
// Every class
//===----------------------------------------------------------------------===//

const char *const kBF16 = "bfloat16 type or ZELK dialect-compatible vector of bfloat16 type";
const char *const kF16 = "16-bit float or ZELK dialect-compatible vector of 16-bit float";
const char *const kF32 = "32-bit float or ZELK dialect-compatible vector of 32-bit float";
const char *const kInt = "integer or ZELK dialect-compatible vector of integer";

// What a row fixes: valid types of a and b, of c and of res, the summaries of their constraints,
// and whether the class has the opsel form (else the C-modifier form).
struct Row {
  const char *ab, *c, *res;
  const char *abSummary, *cSummary, *resSummary;
  bool opsel;
};

// Declared without a body: a class in WmmaClasses that has no WMMA_ROW leaves row() undefined, and
// the test program does not build.
template <typename OpT> Row row();

// Each use defines one explicit specialization, so a second row for the same class is a compile
// error. The arguments follow the field order of Row.
#define WMMA_ROW(CLASS, AB, C, RES, ABS, CS, RS, OPSEL)                                            \
  template <> Row row<CLASS>() { return {AB, C, RES, ABS, CS, RS, OPSEL}; }

// c and res have columns of their own because they can differ: wmma_bf16f32_16x16x32_bf16 takes
// f32 for c and gives a bf16 result.
WMMA_ROW(wmma_bf16_16x16x16_bf16, "vector<16xi16>", "i32", "vector<8xi16>", kInt, kInt, kInt, true)
WMMA_ROW(wmma_f16_16x16x16_f16, "vector<16xf16>", "f16", "vector<16xf16>", kF16, kF16, kF16, true)
WMMA_ROW(wmma_bf16_16x16x32_bf16, "vector<16xbf16>", "vector<8xbf16>", "bf16", kBF16, kBF16, kBF16,
         false)
WMMA_ROW(wmma_bf16f32_16x16x32_bf16, "vector<16xbf16>", "vector<8xf32>", "vector<8xbf16>", kBF16,
         kF32, kBF16, false)
WMMA_ROW(wmma_f16_16x16x128_bf8_bf8, "vector<16xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x128_bf8_fp8, "vector<16xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x128_fp8_bf8, "vector<16xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x128_fp8_fp8, "vector<16xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x32_f16, "vector<16xf16>", "vector<8xf16>", "vector<16xf16>", kF16, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x64_bf8_bf8, "vector<8xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x64_bf8_fp8, "vector<8xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x64_fp8_bf8, "vector<8xi32>", "vector<8xf16>", "vector<8xf16>", kInt, kF16,
         kF16, false)
WMMA_ROW(wmma_f16_16x16x64_fp8_fp8, "i8", "vector<8xf16>", "vector<8xf16>", kInt, kF16, kF16, false)
WMMA_ROW(wmma_f32_16x16x128_bf8_bf8, "vector<16xi32>", "vector<8xf32>", "f32", kInt, kF32, kF32,
         false)

#undef WMMA_ROW

using WmmaClasses =
    ::testing::Types<wmma_bf16_16x16x16_bf16, wmma_f16_16x16x16_f16, wmma_bf16_16x16x32_bf16,
                     wmma_bf16f32_16x16x32_bf16, wmma_f16_16x16x128_bf8_bf8,
                     wmma_f16_16x16x128_bf8_fp8, wmma_f16_16x16x128_fp8_bf8,
                     wmma_f16_16x16x128_fp8_fp8, wmma_f16_16x16x32_f16, wmma_f16_16x16x64_bf8_bf8,
                     wmma_f16_16x16x64_bf8_fp8, wmma_f16_16x16x64_fp8_bf8,
                     wmma_f16_16x16x64_fp8_fp8, wmma_f32_16x16x128_bf8_bf8>;

// One instance of the tests runs for each class in WmmaClasses. The base depends on OpT, so
// inherited members need this->; a plain builder or loc would not be looked up there.
template <typename OpT> class WmmaRowTest : public OpClassTest<OpT> {
protected:
  // Built by the generic builder without attributes: the defaults come in at creation.
  OpT make(Type a, Type b, Type c, Type res) {
    return OpT::create(this->builder, this->loc(), TypeRange{res},
                       ValueRange{this->value(a), this->value(b), this->value(c)}, {});
  }
};
TYPED_TEST_SUITE(WmmaRowTest, WmmaClasses, ClassNames);

TYPED_TEST(WmmaRowTest, NameConstraintsAndResultKind) {
  Row r = row<TypeParam>();
  Type ab = this->parseType(r.ab), c = this->parseType(r.c), res = this->parseType(r.res);
  ASSERT_TRUE(ab && c && res);
  // f64 passes none of the constraints.
  Type bad = this->f64();
  TypeParam op = this->make(ab, ab, c, res);
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  auto must = [](const char *summary) {
    return std::string(" must be ") + summary + ", but got f64";
  };
  EXPECT_EQ(this->verifyMessage(this->make(bad, ab, c, res)),
            this->prefixed("operand #0" + must(r.abSummary)));
  EXPECT_EQ(this->verifyMessage(this->make(ab, bad, c, res)),
            this->prefixed("operand #1" + must(r.abSummary)));
  EXPECT_EQ(this->verifyMessage(this->make(ab, ab, bad, res)),
            this->prefixed("operand #2" + must(r.cSummary)));
  EXPECT_EQ(this->verifyMessage(this->make(ab, ab, c, bad)),
            this->prefixed("result #0" + must(r.resSummary)));

  OperationName name(TypeParam::getOperationName(), &this->ctx);
  std::vector<std::string> attrNames;
  for (StringAttr n : name.getAttributeNames())
    attrNames.push_back(n.str());
  // The order counts too: it is the order in which the C-modifier form checks, converts and writes
  // its fields.
  EXPECT_EQ(attrNames, (r.opsel ? std::vector<std::string>{"opsel"}
                                : std::vector<std::string>{"modC", "reuseA", "reuseB"}));
  EXPECT_TRUE(name.hasInterface(TypeID::get<BytecodeOpInterface>()));
  // A map of size one makes the bytecode interface the sole one, which also rules out declared
  // memory effects and speculatability.
  EXPECT_EQ(name.getImpl()->getInterfaceMap().size(), 1u);
  EXPECT_TRUE(TypeParam::template hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  // The result is typed as plain Type, not VectorType, since rows such as those with bf16 and f32
  // have scalar results.
  EXPECT_FALSE(TypeParam::template hasTrait<OpTrait::OneTypedResult<VectorType>::Impl>());

  // The adaptor's complete messages carry the operation's name.
  Operation *o = op;
  const char *flag = r.opsel ? "opsel" : "reuseA";
  // The hook tests the kind, not the width, so the i32 value is stored without complaint and the
  // adaptor is the one to refuse it.
  name.getImpl()->setInherentAttr(o, StringAttr::get(&this->ctx, flag), this->int_(32, 1));
  EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)),
            this->prefixed(attrFailure(flag, kFlag)));
}

// The order is by character, not by size: 16x16x128 comes before 16x16x16 because '2' sorts before
// '6' at the first difference, and 16x16x32 and 16x16x64 follow. A new class has to be placed by
// the same rule.
TEST_F(OpTest, WmmaClassesRegisterInAsciiOrder) {
  const TypeID expected[] = {
      TypeID::get<wmma_bf16_16x16x16_bf16>(),    TypeID::get<wmma_bf16_16x16x32_bf16>(),
      TypeID::get<wmma_bf16f32_16x16x32_bf16>(), TypeID::get<wmma_f16_16x16x128_bf8_bf8>(),
      TypeID::get<wmma_f16_16x16x128_bf8_fp8>(), TypeID::get<wmma_f16_16x16x128_fp8_bf8>(),
      TypeID::get<wmma_f16_16x16x128_fp8_fp8>(), TypeID::get<wmma_f16_16x16x16_f16>(),
      TypeID::get<wmma_f16_16x16x32_f16>(),      TypeID::get<wmma_f16_16x16x64_bf8_bf8>(),
      TypeID::get<wmma_f16_16x16x64_bf8_fp8>(),  TypeID::get<wmma_f16_16x16x64_fp8_bf8>(),
      TypeID::get<wmma_f16_16x16x64_fp8_fp8>(),  TypeID::get<wmma_f32_16x16x128_bf8_bf8>(),
  };
  EXPECT_EQ(registeredOrder(expected),
            std::vector<TypeID>(std::begin(expected), std::end(expected)));
}

//===----------------------------------------------------------------------===//
// The opsel form in depth: "korax.wmma.bf16.16x16x16.bf16"
//===----------------------------------------------------------------------===//

using O = wmma_bf16_16x16x16_bf16;

// The operands and the result share one valid type, so a failure in these tests comes from the
// flag and not from the types.
class WmmaOpselTest : public OpClassTest<O> {
protected:
  Type v() { return vec({16}, i(16)); }
  // Each call creates three new values and so moves the numbers in printed text. In the first test
  // x takes %0 to %2 and make() then takes %3 to %5, so its operation prints as %6.
  std::vector<Value> abc() { return {value(v()), value(v()), value(v())}; }
  O make(IntegerAttr opsel) {
    std::vector<Value> x = abc();
    return O::create(builder, loc(), v(), x[0], x[1], x[2], opsel);
  }
  IntegerAttr falseAttr() { return builder.getBoolAttr(false); }
};

TEST_F(WmmaOpselTest, AnAbsentFlagBecomesFalseAtCreation) {
  std::vector<Value> x = abc();
  OperationState state(loc(), O::getOperationName());
  // build only fills the state; defaults arrive when the operation is created, which is why the
  // record is still missing here.
  O::build(builder, state, v(), x[0], x[1], x[2], IntegerAttr());
  EXPECT_FALSE(state.getRawProperties()) << "a null flag creates no record";
  O op = make(IntegerAttr());
  ASSERT_TRUE(op);
  EXPECT_FALSE(op.getOpsel());
  EXPECT_EQ(op.getOpselAttr(), falseAttr());
  EXPECT_EQ(O::getPropertiesAsAttr(&ctx, op.getProperties()), dict({named("opsel", falseAttr())}));
  EXPECT_EQ(print(op), "%6 = korax.wmma.bf16.16x16x16.bf16 %3, %4, %5 : (vector<16xi16>, "
                       "vector<16xi16>, vector<16xi16>) -> vector<16xi16>");
  EXPECT_EQ(verifyMessage(op), "");

  // The value form always stores the flag; the default is the same handle.
  O byValue = O::create(builder, loc(), TypeRange{v()}, x[0], x[1], x[2], false);
  // Attributes are uniqued in the context, so comparing handles compares values. An omitted flag
  // and an explicit false therefore end in equal records, and equal records must hash alike.
  EXPECT_EQ(byValue.getOpselAttr(), op.getOpselAttr());
  EXPECT_TRUE(byValue.getProperties() == op.getProperties());
  EXPECT_EQ(O::computePropertiesHash(byValue.getProperties()),
            O::computePropertiesHash(op.getProperties()));
  byValue.setOpsel(true);
  EXPECT_TRUE(byValue.getOpsel());
  EXPECT_NE(print(byValue).find("{opsel = true}"), std::string::npos) << print(byValue);
  O byRange =
      O::create(builder, loc(), TypeRange{v()}, x[0], x[1], x[2], builder.getBoolAttr(true));
  EXPECT_TRUE(byRange.getOpsel());
  EXPECT_EQ(O::Adaptor(byRange).getOpselAttr(), builder.getBoolAttr(true));

  // Run by hand on a null record, then on one holding an i32 flag. Defaults replace null only and
  // do not judge the value, so a flag that verification would refuse survives.
  O::Properties fresh;
  O::populateDefaultProperties(op->getName(), fresh);
  EXPECT_EQ(fresh.opsel, falseAttr());
  fresh.opsel = int_(32, 1);
  O::populateDefaultProperties(op->getName(), fresh);
  EXPECT_EQ(fresh.opsel, int_(32, 1)) << "a present flag stays";
}

TEST_F(WmmaOpselTest, TheFlagsChecks) {
  // A 32-bit flag converts (only the kind is tested) and fails verification and the adaptor.
  O::Properties p;
  auto err = [&] { return error(); };
  EXPECT_TRUE(succeeded(O::setPropertiesFromAttr(p, dict({named("opsel", int_(32, 1))}), err)));
  std::vector<Value> x = abc();
  O wide = O::create(builder, loc(), TypeRange{v()}, ValueRange(x), p, {});
  EXPECT_EQ(verifyMessage(wide), prefixed(attrFailure("opsel", kFlag)));
  EXPECT_EQ(adaptorMessage(O::Adaptor(wide)), prefixed(attrFailure("opsel", kFlag)));
  diags.clear();
  // The kind is tested before the store, so p still holds the i32 value of the earlier success.
  EXPECT_TRUE(failed(O::setPropertiesFromAttr(p, dict({named("opsel", str("x"))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `opsel` in property conversion: \"x\"");
  EXPECT_EQ(p.opsel, int_(32, 1)) << "the field keeps its value on failure";
  diags.clear();
  EXPECT_TRUE(failed(O::setPropertiesFromAttr(p, str("x"), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  // Same wrong kind, but the builder has no way to report failure and aborts; the death test keeps
  // that in a child process.
  EXPECT_DEATH(O::create(builder, loc(), TypeRange{v()}, ValueRange(x), {named("opsel", str("x"))}),
               "Property conversion failed.");

  // Cleared through setInherentAttr, the flag is absent: it verifies and prints no dictionary.
  O op = make(builder.getBoolAttr(true));
  // A string clears the field here, where the conversion above reports it. Defaults were filled at
  // creation and are not filled again, so the null stays.
  O::setInherentAttr(op.getProperties(), "opsel", str("x"));
  EXPECT_FALSE(op.getOpselAttr());
  EXPECT_EQ(verifyMessage(op), "");
  EXPECT_EQ(print(op).find('{'), std::string::npos) << print(op);
  EXPECT_EQ(adaptorMessage(O::Adaptor(op)), "");
  EXPECT_FALSE(O::getPropertiesAsAttr(&ctx, op.getProperties()));
  // Two levels: a present but null attribute means a known name without a value, no value at all
  // means a name this class does not have, as with reuseA.
  std::optional<Attribute> got = O::getInherentAttr(&ctx, op.getProperties(), "opsel");
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(*got);
  EXPECT_FALSE(O::getInherentAttr(&ctx, op.getProperties(), "reuseA").has_value());

  // A discardable attribute next to a false flag prints alone; next to a true one both.
  O tagged = O::create(builder, loc(), TypeRange{v()}, ValueRange(x),
                       {named("tag", builder.getUnitAttr()), named("opsel", falseAttr())});
  EXPECT_NE(print(tagged).find(" {tag} :"), std::string::npos) << print(tagged);
  // The false flag was in the record all along but not in the text; set to true, it joins tag in
  // one dictionary.
  tagged.setOpsel(true);
  EXPECT_NE(print(tagged).find(" {opsel = true, tag} :"), std::string::npos) << print(tagged);
}

TEST_F(WmmaOpselTest, BytecodeIsOneOptionalAttribute) {
  O op = make(builder.getBoolAttr(true));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 1u);
  EXPECT_TRUE(writer.entries[0].optional);
  EXPECT_EQ(writer.entries[0].attr, builder.getBoolAttr(true));
  EXPECT_EQ(bytecodeText(), print(module));

  OperationState absent(loc(), O::getOperationName());
  // The null entry stands for an absent attribute. Reading leaves the field null, since defaults
  // belong to creation.
  ReplayReader none(&ctx, {Attribute()}, loc());
  EXPECT_TRUE(succeeded(O::readProperties(none, absent)));
  EXPECT_FALSE(absent.getOrAddProperties<O::Properties>().opsel);
  OperationState bad(loc(), O::getOperationName());
  ReplayReader text(&ctx, {str("t")}, loc());
  diags.clear();
  EXPECT_TRUE(failed(O::readProperties(text, bad)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"t\"");
  // getOrAddProperties makes an empty record if there is none, so this asks only that the string
  // was not stored.
  EXPECT_FALSE(bad.getOrAddProperties<O::Properties>().opsel);
}

//===----------------------------------------------------------------------===//
// The C-modifier form in depth: "korax.wmma.bf16.16x16x32.bf16"
//===----------------------------------------------------------------------===//

using C = wmma_bf16_16x16x32_bf16;

class WmmaModCTest : public OpClassTest<C> {
protected:
  Type v() { return vec({8}, bf16()); }
  std::vector<Value> abc() { return {value(v()), value(v()), value(v())}; }
  // Puts modC between b and c, as build and create expect it. A null argument becomes its default
  // at creation, so make({}, {}, {}) yields none, false, false.
  C make(WMMACModifierAttr modC, IntegerAttr reuseA, IntegerAttr reuseB) {
    std::vector<Value> x = abc();
    return C::create(builder, loc(), v(), x[0], x[1], modC, x[2], reuseA, reuseB);
  }
  // Casts a raw number so that tests can form modifiers with no keyword, such as 4 and 5; 0 to 3
  // have keywords. The parameter hides the method v().
  WMMACModifierAttr mod(uint16_t v) {
    return WMMACModifierAttr::get(&ctx, static_cast<WMMACModifier>(v));
  }
  IntegerAttr flag(bool b) { return builder.getBoolAttr(b); }
  // Takes untyped attributes so that {} can stand for any field; null or another kind gives a null
  // field. Nothing is filled with defaults, which allows records as they look before creation.
  C::Properties record(Attribute modC, Attribute reuseA, Attribute reuseB) {
    C::Properties p;
    p.modC = dyn_cast_or_null<WMMACModifierAttr>(modC);
    p.reuseA = dyn_cast_or_null<IntegerAttr>(reuseA);
    p.reuseB = dyn_cast_or_null<IntegerAttr>(reuseB);
    return p;
  }
};

TEST_F(WmmaModCTest, BuildersAndDefaults) {
  std::vector<Value> x = abc();
  OperationState state(loc(), C::getOperationName());
  C::build(builder, state, v(), x[0], x[1], WMMACModifierAttr(), x[2], IntegerAttr(),
           IntegerAttr());
  EXPECT_FALSE(state.getRawProperties()) << "no attribute given, no record";
  C defaults = make({}, {}, {});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults.getModC(), WMMACModifier::none);
  EXPECT_FALSE(defaults.getReuseA());
  EXPECT_FALSE(defaults.getReuseB());
  EXPECT_EQ(defaults.getA(), defaults->getOperand(0));
  EXPECT_EQ(defaults.getC(), defaults->getOperand(2));
  EXPECT_EQ(verifyMessage(defaults), "");

  OperationState onlyB(loc(), C::getOperationName());
  C::build(builder, onlyB, v(), x[0], x[1], WMMACModifierAttr(), x[2], IntegerAttr(), flag(true));
  // One given flag is enough to create the record, but the other two fields stay null until an
  // operation is created from it.
  auto &rec = onlyB.getOrAddProperties<C::Properties>();
  EXPECT_FALSE(rec.modC);
  EXPECT_FALSE(rec.reuseA);
  C b = make({}, {}, flag(true));
  EXPECT_EQ(b.getModC(), WMMACModifier::none);
  EXPECT_FALSE(b.getReuseA());
  EXPECT_TRUE(b.getReuseB());

  // The value form stores all three, defaults included: the same handles as the defaults.
  C byValue = C::create(builder, loc(), TypeRange{v()}, x[0], x[1], WMMACModifier::none, x[2],
                        false, false);
  EXPECT_TRUE(byValue.getProperties() == defaults.getProperties());
  EXPECT_EQ(C::computePropertiesHash(byValue.getProperties()),
            C::computePropertiesHash(defaults.getProperties()));
  // Count of %11: x takes %0 to %2, defaults %3 to %6 and b %7 to %10, three operands and one
  // result each; the two build calls create nothing.
  EXPECT_EQ(print(byValue), "%11 = korax.wmma.bf16.16x16x32.bf16 %0, %1, %2, modC = none : "
                            "(vector<8xbf16>, vector<8xbf16>, vector<8xbf16>) -> vector<8xbf16>");

  byValue.setModC(WMMACModifier::neg_abs);
  EXPECT_EQ(static_cast<uint16_t>(byValue.getModC()), 3u);
  byValue.setReuseA(true);
  EXPECT_EQ(byValue.getReuseAAttr(), flag(true));
  byValue.setReuseB(true);
  EXPECT_TRUE(byValue.getReuseB());
  // A flag wider than 64 bits is true when its lowest word is not zero.
  const uint64_t high[] = {0, 1};
  // The words are least significant first, so this is 2^64: not zero, but its lowest word is.
  byValue.setReuseAAttr(IntegerAttr::get(i(128), zelk::APInt(128, high)));
  EXPECT_FALSE(byValue.getReuseA());
  // Taken while reuseB is true. The later setReuseB(false) changes the operation's record and not
  // this copy, so an adaptor has to be built again after a setter.
  C::Adaptor adaptor(byValue);
  byValue.setReuseB(false);
  EXPECT_TRUE(adaptor.getReuseB()) << "the adaptor holds a copy";
  EXPECT_EQ(adaptor.getModCAttr(), mod(3));
}

TEST_F(WmmaModCTest, Verification) {
  struct Case {
    WMMACModifierAttr modC;
    IntegerAttr reuseA, reuseB;
    std::string text; // "" when it verifies
  };
  const char *modSummary = "WMMA C operand modifiers";
  // Checks run modC, reuseA, reuseB and stop at the first failure, so the row with mod(4) and an
  // i32 reuseA names modC. A null field has become its default by then and passes.
  const Case cases[] = {
      {mod(3), flag(true), flag(true), ""},
      // Values without keywords (bit 2 and up) cannot be written or read back: refused.
      {mod(4), {}, {}, attrFailure("modC", modSummary)},
      {mod(5), {}, {}, attrFailure("modC", modSummary)},
      {mod(4), int_(32, 1), {}, attrFailure("modC", modSummary)},
      {{}, int_(32, 1), int_(8, 1), attrFailure("reuseA", kFlag)},
      {{}, {}, int_(32, 1), attrFailure("reuseB", kFlag)},
  };
  for (const Case &c : cases) {
    C op = make(c.modC, c.reuseA, c.reuseB);
    EXPECT_EQ(verifyMessage(op), c.text.empty() ? "" : prefixed(c.text)) << c.text;
  }
  // The attribute is checked before the operand types; the adaptor tests only the flags.
  C wide = make({}, {}, {});
  wide.setReuseBAttr(int_(32, 1));
  wide->setOperand(0, value(f32()));
  EXPECT_EQ(verifyMessage(wide), prefixed(attrFailure("reuseB", kFlag)));
  // Three bad fields: verification would name modC, but the adaptor passes over it and names
  // reuseA.
  C noKeyword = make(mod(4), int_(32, 1), int_(8, 1));
  EXPECT_EQ(adaptorMessage(C::Adaptor(noKeyword)), prefixed(attrFailure("reuseA", kFlag)));
  C cleared = make({}, {}, {});
  for (const char *name : {"modC", "reuseA", "reuseB"})
    C::setInherentAttr(cleared.getProperties(), name, Attribute());
  // Null fields count as absent, and the attributes are optional to the checks, so an emptied
  // record passes both the adaptor and the verifier.
  EXPECT_EQ(adaptorMessage(C::Adaptor(cleared)), "");
  EXPECT_EQ(cleared.getModC(), WMMACModifier::none) << "a cleared field reads as its default";
  EXPECT_EQ(verifyMessage(cleared), "");
}

TEST_F(WmmaModCTest, PropertyConversion) {
  struct Case {
    Attribute attr;
    std::string message; // "" when the conversion succeeds
    Attribute modC, reuseA, reuseB;
  };
  IntegerAttr i16one = int_(16, 1);
  // Keys are matched exactly, and unknown ones are ignored without a message. With modC wrong,
  // reuseA is not reached and stays null; with reuseB wrong, the mod(2) and true read before it
  // stay. An i32 reuseA converts, since width is left to verification.
  const Case cases[] = {
      {dict({}), "", {}, {}, {}},
      {dict({named("opsel", flag(true)), named("modc", mod(1)), named("ReuseA", flag(true))}),
       "",
       {},
       {},
       {}},
      {dict({named("modC", i16one), named("reuseA", flag(true))}),
       "error: Invalid attribute `modC` in property conversion: 1 : i16",
       {},
       {},
       {}},
      {dict({named("modC", mod(2)), named("reuseA", flag(true)), named("reuseB", str("s"))}),
       "error: Invalid attribute `reuseB` in property conversion: \"s\"",
       mod(2),
       flag(true),
       {}},
      {dict({named("reuseA", int_(32, 1))}), "", {}, int_(32, 1), {}},
      {flag(true), "error: expected DictionaryAttr to set properties", {}, {}, {}},
  };
  for (const Case &c : cases) {
    C::Properties p;
    diags.clear();
    zelk::LogicalResult result = C::setPropertiesFromAttr(p, c.attr, [&] { return error(); });
    EXPECT_EQ(checkMessage(result), c.message) << print(c.attr);
    // Wrapped as plain Attribute so that a null field compares equal to the empty {} of the table.
    EXPECT_EQ(Attribute(p.modC), c.modC) << print(c.attr);
    EXPECT_EQ(Attribute(p.reuseA), c.reuseA) << print(c.attr);
    EXPECT_EQ(Attribute(p.reuseB), c.reuseB) << print(c.attr);
  }

  // Defaults fill only null fields: an i32 flag stays.
  OperationName name(C::getOperationName(), &ctx);
  C::Properties p = record({}, int_(32, 1), {});
  C::populateDefaultProperties(name, p);
  EXPECT_TRUE(p == record(mod(0), int_(32, 1), flag(false)));
  // A list can be checked without an operation, hence the message without its name. Here the width
  // is tested, so the i32 flag that the conversion and the defaults let through is refused.
  NamedAttrList list;
  list.push_back(named("reuseA", p.reuseA));
  diags.clear();
  EXPECT_EQ(checkMessage(C::verifyInherentAttrs(name, list, [&] { return error(); })),
            "error: " + attrFailure("reuseA", kFlag));
  NamedAttrList modList;
  modList.push_back(named("reuseA", int_(32, 1)));
  modList.push_back(named("modC", i16one));
  diags.clear();
  // reuseA is bad as well and stands first in the list, but modC is reported: the class's order
  // decides, not the list's.
  EXPECT_EQ(checkMessage(name.verifyInherentAttrs(modList, [&] { return error(); })),
            "error: " + attrFailure("modC", "WMMA C operand modifiers"));

  // Named access: exact names only; a value of another kind clears the field.
  for (const char *other : {"modc", "ReuseA", "reuse", "reuseAB"})
    EXPECT_FALSE(C::getInherentAttr(&ctx, p, other).has_value()) << other;
  C::setInherentAttr(p, "modC", i16one);
  EXPECT_FALSE(p.modC);
  C::setInherentAttr(p, "reuse", flag(true));
  EXPECT_EQ(p.reuseA, int_(32, 1));
  NamedAttrList appended;
  C::populateInherentAttrs(&ctx, p, appended);
  EXPECT_EQ(appended.size(), 2u) << "modC is null";
  EXPECT_EQ(C::getPropertiesAsAttr(&ctx, p),
            dict({named("reuseA", int_(32, 1)), named("reuseB", flag(false))}));
  // A record with no set field converts to null, not to an empty dictionary.
  EXPECT_FALSE(C::getPropertiesAsAttr(&ctx, C::Properties()));
  EXPECT_EQ(C::computePropertiesHash(C::Properties()), C::computePropertiesHash(C::Properties()));
  // The same two values in swapped fields must hash apart, so the hash has to depend on position.
  EXPECT_NE(C::computePropertiesHash(record({}, flag(true), flag(false))),
            C::computePropertiesHash(record({}, flag(false), flag(true))));
}

TEST_F(WmmaModCTest, BytecodeIsThreeOptionalAttributes) {
  C op = make(mod(1), {}, flag(true));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 3u);
  EXPECT_EQ(writer.entries[0].attr, mod(1));
  EXPECT_EQ(writer.entries[1].attr, flag(false)) << "the default filled at creation";
  EXPECT_EQ(writer.entries[2].attr, flag(true));
  for (const auto &e : writer.entries)
    EXPECT_TRUE(e.optional);

  // Cleared fields are written absent, read back null, and become the defaults at creation.
  for (const char *name : {"modC", "reuseA", "reuseB"})
    C::setInherentAttr(op.getProperties(), name, Attribute());
  RecordingWriter clearedWriter;
  // An emptied record still writes three entries. The reader goes by position, so a skipped one
  // would shift those after it.
  op.writeProperties(clearedWriter);
  std::vector<Attribute> stream;
  for (const auto &e : clearedWriter.entries)
    stream.push_back(e.attr);
  EXPECT_EQ(stream, std::vector<Attribute>(3));
  OperationState state(loc(), C::getOperationName());
  ReplayReader reader(&ctx, stream, loc());
  EXPECT_TRUE(succeeded(C::readProperties(reader, state)));
  // Still null here; the defaults come in with builder.create below, once operands and result type
  // have been added by hand.
  EXPECT_TRUE(state.getOrAddProperties<C::Properties>() == C::Properties());
  state.addOperands(ValueRange(abc()));
  state.addType(v());
  C back = cast<C>(builder.create(state));
  EXPECT_TRUE(back.getProperties() == record(mod(0), flag(false), flag(false)));
  EXPECT_EQ(bytecodeText(), print(module));

  OperationState bad(loc(), C::getOperationName());
  ReplayReader wrong(&ctx, {int_(16, 1), flag(true)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(C::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::WMMACModifierAttr, but got: 1 : i16");
  EXPECT_FALSE(bad.getOrAddProperties<C::Properties>().modC);
  EXPECT_EQ(wrong.consumed(), 1u);
}

TEST_F(WmmaModCTest, InterfacesAndCreateWithoutTheDialect) {
  C op = make({}, {}, {});
  Operation *o = op;
  EXPECT_TRUE(isa<BytecodeOpInterface>(o));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(o));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(o));
  EXPECT_FALSE(isPure(o));
  EXPECT_EQ(names(C::getAttributeNames()),
            (std::vector<zelk::StringRef>{"modC", "reuseA", "reuseB"}));
  EXPECT_EQ(names(O::getAttributeNames()), (std::vector<zelk::StringRef>{"opsel"}));

  // A context without the dialect loaded. Types are unique to a context, so bf16 has to be made in
  // bare.ctx and not taken from the fixture.
  BareModule bare;
  Type t = VectorType::get({8}, FloatType::getBF16(&bare.ctx));
  Value a = bare.value(t);
  // The operation is created and inserted, but under an unregistered name it cannot be cast to the
  // class, so create returns null. The caller gets no handle although the block has gained an
  // operation, as the next check shows.
  EXPECT_FALSE(C::create(bare.builder, bare.loc(), t, a, a, WMMACModifierAttr(), a, IntegerAttr(),
                         IntegerAttr()));
  EXPECT_EQ(bare.module.getBody()->back().getName().getStringRef(), C::getOperationName());
}

//===----------------------------------------------------------------------===//
// What parsing leaves in the state
//===----------------------------------------------------------------------===//

// The opsel form stores nothing in a record; the C-modifier form only its modifier. The flags
// stay in the attribute list, for the creation of the operation to take into its record.
using WmmaParseTest = ParseStateTest;

TEST_F(WmmaParseTest, FlagsStayInTheAttributeList) {
  // opsel is written in the dictionary, so parsing files it with the ordinary attributes and makes
  // no record.
  ParsedState opsel = parseState<O>("%arg0, %arg0, %arg0 {opsel = true} : (vector<16xi16>, "
                                    "vector<16xi16>, vector<16xi16>) -> vector<16xi16>",
                                    "%arg0: vector<16xi16>");
  EXPECT_TRUE(opsel.parsed);
  EXPECT_FALSE(opsel.hasRecord);
  EXPECT_EQ(opsel.attrNames, std::vector<std::string>{"opsel"});

  const std::string args = "%arg0: vector<8xbf16>";
  const std::string types = " : (vector<8xbf16>, vector<8xbf16>, vector<8xbf16>) -> vector<8xbf16>";
  // The modifier is given twice: the keyword neg goes into the record, while abs from the
  // dictionary stays in the attribute list under the same name. Parsing itself does not object,
  // and the names keep the order in which they were written.
  ParsedState modC = parseState<C>(
      "%arg0, %arg0, %arg0, modC = neg {reuseB = true, modC = #korax.wmma_c_modifier abs}" + types,
      args);
  EXPECT_TRUE(modC.parsed);
  EXPECT_EQ(modC.record, dict({named("modC", WMMACModifierAttr::get(&ctx, WMMACModifier::neg))}));
  EXPECT_EQ(modC.attrNames, (std::vector<std::string>{"reuseB", "modC"}));
  // Without "modC =" the keyword is not accepted, and this failed parse leaves no record behind.
  ParsedState noKeyword = parseState<C>("%arg0, %arg0, %arg0, none" + types, args);
  EXPECT_FALSE(noKeyword.parsed);
  EXPECT_FALSE(noKeyword.hasRecord);
}

} // namespace
} // namespace korax_test
