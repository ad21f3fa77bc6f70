// The C++ interface of the WMMA operations with integer results and of the scaled WMMA
// operations: one class of each model in depth (builders, accessors, defaults, adaptor,
// properties conversion and hash, inherent attributes, bytecode fields, interfaces), the others
// by a table of names, attribute names and value types.
#include "FamilyClasses.h"
#include "dialect/OpTestSupport.h"

#include <map>

#include "korax/WmmaIntOps.h"

namespace korax_test {
namespace {

// Per class: the sorted inherent attribute names and the types of its operands and result.
struct ClassRow {
  // The references do not own their text; the string literals they point to last for the whole
  // program.
  std::vector<zelk::StringRef> attrs;
  // Types are kept as text because a type belongs to a context, and this table is built before a
  // test has one.
  std::vector<const char *> operands;
  const char *result;
};
// This list and the next are defined ahead of kClasses, which copies them while it is built;
// within one source file, globals are initialized from top to bottom.
const std::vector<zelk::StringRef> kThreeFlags = {"clamp", "signA", "signB"};
const std::vector<zelk::StringRef> kScaleF4 = {"fmtScaleA", "fmtScaleB",  "modC",      "reuseA",
                                               "reuseB",    "scaleAType", "scaleBType"};
// Returns nine names that need no further sorting: both new names go in front, since "fmtA" and
// "fmtB" come before "fmtScaleA" ('A' and 'B' sort before 'S').
std::vector<zelk::StringRef> scaleF8() {
  std::vector<zelk::StringRef> names = {"fmtA", "fmtB"};
  names.insert(names.end(), kScaleF4.begin(), kScaleF4.end());
  return names;
}
// Keyed by operation name. The types in a row need not match one another: the 16x16x16 iu8 row
// takes i8, vector<4xi64> and i1 and gives ui32, and its default instance still has to verify.
const std::map<std::string, ClassRow> kClasses = {
    {"korax.wmma.i32.16x16x16.iu4",
     {kThreeFlags, {"vector<2xi32>", "vector<2xi32>", "vector<8xi32>"}, "vector<8xi32>"}},
    {"korax.wmma.i32.16x16x16.iu8", {kThreeFlags, {"i8", "vector<4xi64>", "i1"}, "ui32"}},
    {"korax.wmma.i32.16x16x32.iu4",
     {kThreeFlags, {"vector<2xi32>", "vector<2xi32>", "vector<8xi32>"}, "vector<8xi32>"}},
    {"korax.wmma.i32.16x16x64.iu8",
     {{"clamp", "reuseA", "reuseB", "signA", "signB"},
      {"vector<8xi32>", "vector<8xi32>", "vector<8xi32>"},
      "vector<8xi32>"}},
    {"korax.wmma.scale.f32.16x16x128.f8f6f4",
     {scaleF8(), {"vector<16xi32>", "vector<16xi32>", "vector<8xf32>", "i32", "i32"}, "f32"}},
    {"korax.wmma.scale16.f32.16x16x128.f8f6f4",
     {scaleF8(), {"vector<16xi32>", "i4", "f32", "i64", "i64"}, "vector<8xf32>"}},
    {"korax.wmma.scale.f32.32x16x128.f4",
     {kScaleF4,
      {"vector<16xi32>", "vector<8xi32>", "vector<16xf32>", "i32", "i32"},
      "vector<16xf32>"}},
    {"korax.wmma.scale16.f32.32x16x128.f4",
     {kScaleF4,
      {"vector<16xi32>", "vector<8xi32>", "vector<16xf32>", "i64", "i64"},
      "vector<16xf32>"}},
};

// The list below decides which classes run the typed tests; each one also needs a row in kClasses
// under its operation name.
template <typename OpT> class WmmaClassTest : public OpClassTest<OpT> {};
using WmmaClasses =
    ::testing::Types<wmma_i32_16x16x16_iu4, wmma_i32_16x16x16_iu8, wmma_i32_16x16x32_iu4,
                     wmma_i32_16x16x64_iu8, wmma_scale_f32_16x16x128_f8f6f4,
                     wmma_scale16_f32_16x16x128_f8f6f4, wmma_scale_f32_32x16x128_f4,
                     wmma_scale16_f32_32x16x128_f4>;
TYPED_TEST_SUITE(WmmaClassTest, WmmaClasses, ClassNames);

// A generic build with no attributes: the created operation holds every default, verifies with
// the class's own value types and reads back from its text and bytecode.
TYPED_TEST(WmmaClassTest, DefaultInstanceVerifiesAndRoundTrips) {
  // A class without a row makes at() throw, so its test fails instead of passing with nothing to
  // compare.
  const ClassRow &row = kClasses.at(this->name());
  std::vector<Value> operands;
  for (const char *t : row.operands)
    operands.push_back(this->value(this->parseType(t)));
  Type result = this->parseType(row.result);
  // The empty last argument is the attribute list, so whatever the record holds afterwards was
  // filled in by creation.
  TypeParam op = TypeParam::create(this->builder, this->loc(), TypeRange(result), operands, {});
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  // Vectors compare element by element, so the order of the names counts here as well as the set
  // of them.
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()), row.attrs);
  EXPECT_EQ(Type(op.getType()), result);
  // The null-tolerant cast matters: a record with every field null converts to a null attribute,
  // and this then fails the assertion below instead of crashing in the cast.
  DictionaryAttr filled = dyn_cast_or_null<DictionaryAttr>(
      TypeParam::getPropertiesAsAttr(&this->ctx, op.getProperties()));
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled.size(), row.attrs.size()) << "every field holds its default";
  EXPECT_TRUE(isa<BytecodeOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));

  std::string text = this->print(this->module);
  EXPECT_EQ(text.find(" {"), std::string::npos) << "no flag is printed while false: " << text;
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back);
  // The operation read back lives in another module, so the comparison is between printed texts
  // and not between handles.
  EXPECT_EQ(this->print(back.get()), text);
  EXPECT_EQ(this->bytecodeText(), text);
}

// The family's operations are the table's eight, each registered.
TEST(WmmaIntFamily, RegistersEightClasses) {
  VYRAContext ctx;
  ctx.getOrLoadDialect<KORAXDialect>();
  std::vector<std::string> names;
  for (const auto &entry : kClasses)
    names.push_back(entry.first);
  // Map keys are unique, so the count also catches a row whose name repeats another's: the second
  // would be dropped and seven names left.
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(familyMismatch(ctx, "WmmaInt", names), "");
}

//===----------------------------------------------------------------------===//
// The integer WMMA, on its five-flag class
//===----------------------------------------------------------------------===//

class WmmaIntTest : public OpTest {
protected:
  using Op = wmma_i32_16x16x64_iu8;
  using Props = Op::Properties;
  // Must be the registered name of Op: states are built from it directly, and the expected
  // messages start from it.
  static constexpr const char *kName = "korax.wmma.i32.16x16x64.iu8";

  Type v8i32() { return vec({8}, i(32)); }
  // Creates the operands on the first call only, with a standing for all three. Later calls keep
  // the same values, so a test can compare operand handles across several operations. The three
  // types differ on purpose of coverage: vector<8xi32>, vector<4xi64> and i8 are accepted
  // together.
  void makeOperands() {
    if (!a) {
      a = value(v8i32());
      b = value(vec({4}, i(64)));
      c = value(i(8));
    }
  }
  // Gives null values until makeOperands has run, so call that first.
  std::vector<Value> all() const { return {a, b, c}; }
  // Attributes are uniqued within a context, so another int_(1, 1) equals this one by handle.
  IntegerAttr t() { return int_(1, 1); }
  IntegerAttr f() { return int_(1, 0); }
  // Built from flag handles in definition order: signA, signB, reuseA, reuseB, clamp.
  Op make(IntegerAttr signA, IntegerAttr signB, IntegerAttr reuseA, IntegerAttr reuseB,
          IntegerAttr clamp) {
    // Callers need not prepare the operands, and a null flag passed here is left for creation to
    // default.
    makeOperands();
    // The builder mixes flags and operands: each sign flag stands before its operand, and the
    // remaining flags follow c.
    return Op::create(builder, loc(), v8i32(), signA, a, signB, b, c, reuseA, reuseB, clamp);
  }
  static std::string err(const std::string &text) { return opError(kName, text); }
  // The flags share one constraint text, so only the attribute name tells which of them was
  // refused.
  static std::string flagError(const char *flag) {
    return err(std::string("attribute '") + flag +
               "' failed to satisfy constraint: 1-bit signless integer attribute");
  }

  // Null until makeOperands fills them.
  Value a, b, c;
};

TEST_F(WmmaIntTest, BuildersAndDefaults) {
  // Needed here because the state below is built without make(), which would otherwise do it.
  makeOperands();
  // The handle form stores only non-null flags: with none given, the state gets no record.
  OperationState s(loc(), kName);
  // The nulls are spelled with their type to select the overload that takes handles; a bare {}
  // would also fit the bool parameters of the value form.
  Op::build(builder, s, v8i32(), IntegerAttr(), a, IntegerAttr(), b, c, IntegerAttr(),
            IntegerAttr(), IntegerAttr());
  EXPECT_FALSE(s.getRawProperties());
  EXPECT_EQ(s.operands, (zelk::SmallVector<Value, 4>{a, b, c}));

  // Created, every flag holds the uniqued false.
  Op none = make({}, {}, {}, {}, {});
  for (IntegerAttr field : {none.getClampAttr(), none.getReuseAAttr(), none.getReuseBAttr(),
                            none.getSignAAttr(), none.getSignBAttr()})
    EXPECT_EQ(field, f());
  // Comparing whole dictionaries also rules out an extra entry, which the field checks above would
  // not notice.
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, none.getProperties()),
            dict({named("clamp", f()), named("reuseA", f()), named("reuseB", f()),
                  named("signA", f()), named("signB", f())}));
  EXPECT_EQ(print(none).find('{'), std::string::npos);

  // The value form stores every flag; the arguments follow the definition order.
  Op values = Op::create(builder, loc(), v8i32(), false, a, true, b, c, false, true, false);
  EXPECT_FALSE(values.getSignA());
  EXPECT_TRUE(values.getSignB());
  EXPECT_FALSE(values.getReuseA());
  EXPECT_TRUE(values.getReuseB());
  EXPECT_FALSE(values.getClamp());
  // The dictionary prints in name order, so reuseB precedes signB although signB is defined first.
  // Matching from the opening brace to the colon shows that the three false flags are left out.
  EXPECT_NE(print(values).find(" {reuseB = true, signB = true} : "), std::string::npos)
      << print(values);

  values.setClamp(true);
  values.setSignB(false);
  EXPECT_EQ(values.getClampAttr(), t());
  EXPECT_EQ(values.getSignBAttr(), f()) << "false is stored, not removed";
  EXPECT_EQ(verifyMessage(values), "");
}

TEST_F(WmmaIntTest, VerificationOrderAndAdaptor) {
  // The flags stand in the order of make()'s parameters, which is also the order in which
  // verification looks at them.
  struct Case {
    IntegerAttr signA, signB, reuseA, reuseB, clamp;
    std::string expected;
  };
  // Rows with two bad flags show that only the first is reported: in the second row signA is 32
  // bits wide and signB 8, and the message names signA alone. The unsigned 1-bit signB shows that
  // the width is not enough, as the type must be signless too. A wrong width is refused even when
  // the value is 0.
  const Case cases[] = {
      {t(), f(), t(), f(), t(), ""},
      {int_(32, 1), int_(8, 1), {}, {}, {}, flagError("signA")},
      // Definition order: the reuse flags before clamp, the sign flags before both.
      {{}, {}, {}, int_(2, 1), int_(32, 0), flagError("reuseB")},
      {{},
       IntegerAttr::get(i(1, IntegerType::Unsigned), 1),
       {},
       {},
       int_(32, 0),
       flagError("signB")},
      {{}, {}, {}, {}, int_(64, 0), flagError("clamp")},
  };
  for (const Case &k : cases) {
    // Creation accepts a flag of the wrong type; it is refused only when the operation or its
    // adaptor is verified.
    Op op = make(k.signA, k.signB, k.reuseA, k.reuseB, k.clamp);
    EXPECT_EQ(verifyMessage(op), k.expected);
    EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), k.expected) << "the adaptor reports alike";
  }
  // Attributes before values; the adaptor looks at no value.
  Op op = make(int_(32, 1), {}, {}, {}, {});
  // Operand 1 is b. Two things are now wrong at once, the signA width and this type, which makes
  // the order of the checks visible.
  op->setOperand(1, value(f32()));
  EXPECT_EQ(verifyMessage(op), flagError("signA"));
  // With the flag put right, the operand error that it hid comes to light.
  op.setSignA(true);
  EXPECT_EQ(verifyMessage(op), err("operand #1 must be integer or ZELK dialect-compatible vector "
                                   "of integer, but got f32"));
  EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), "");

  // The adaptor keeps the record as it was when made.
  Op::Adaptor before(op);
  // Changing the operation after the adaptor was made separates a copied record from a live view:
  // the old adaptor still reads false, a new one reads true.
  op.setReuseA(true);
  EXPECT_FALSE(before.getReuseA());
  EXPECT_EQ(before.getReuseAAttr(), f());
  EXPECT_TRUE(Op::Adaptor(op).getReuseA());
  ASSERT_EQ(before.getOperands().size(), 3u);
  EXPECT_EQ(before.getOperands()[0], a);
}

TEST_F(WmmaIntTest, DictionaryConversion) {
  // Conversion reports through a callback that starts a diagnostic; the tests read its text back
  // with checkMessage.
  auto onError = [&] { return error(); };
  struct Case {
    const char *what;
    Attribute attr;
    const char *message; // "" on success
    IntegerAttr clamp, signA, signB;
  };
  // Fields start from a known false, so one the conversion skipped can be told from one set to
  // true or cleared to null.
  IntegerAttr old = int_(1, 0);
  // Conversion goes in name order, clamp before signA before signB, and stops at the first bad
  // entry without undoing earlier ones. With signB bad, clamp and signA already hold true; with
  // clamp bad, signA keeps its old false. An unknown name such as "x" is ignored.
  const Case cases[] = {
      {"any integer type is taken", dict({named("clamp", int_(32, 7)), named("x", str("s"))}), "",
       int_(32, 7), old, old},
      {"not a dictionary", array({}), "error: expected DictionaryAttr to set properties", old, old,
       old},
      {"a bad signB keeps clamp and signA",
       dict({named("clamp", t()), named("signA", t()), named("signB", str("s"))}),
       "error: Invalid attribute `signB` in property conversion: \"s\"", t(), t(), old},
      {"a bad clamp stops before signA", dict({named("clamp", str("s")), named("signA", t())}),
       "error: Invalid attribute `clamp` in property conversion: \"s\"", old, old, old},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Props p;
    p.clamp = p.signA = p.signB = old;
    // Messages from the previous row would otherwise mix with this one's.
    diags.clear();
    zelk::LogicalResult r = Op::setPropertiesFromAttr(p, k.attr, onError);
    // An empty expected message stands for success.
    EXPECT_EQ(succeeded(r), *k.message == 0);
    EXPECT_EQ(checkMessage(r), k.message);
    EXPECT_EQ(p.clamp, k.clamp);
    EXPECT_EQ(p.signA, k.signA);
    EXPECT_EQ(p.signB, k.signB);
  }
  // A record with no field set converts to a null attribute, not to an empty dictionary.
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, Props()));

  makeOperands();
  std::vector<NamedAttribute> bad = {named("reuseA", str("s"))};
  // This builder has no way to return a failed conversion, so a bad entry ends the process.
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(v8i32()), all(), bad),
               "Property conversion failed.");
}

TEST_F(WmmaIntTest, InherentAttributes) {
  Props p;
  p.reuseB = t();
  // The result has two levels: an empty optional means the name is not an inherent attribute of
  // this class, while an optional holding null means the name is known but unset.
  std::optional<Attribute> absent = Op::getInherentAttr(&ctx, p, "signA");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(*absent);
  EXPECT_EQ(Op::getInherentAttr(&ctx, p, "reuseB"), Attribute(t()));
  // Names must match exactly, including case and full length.
  for (const char *other : {"signa", "sign", "reuse", "opsel"})
    EXPECT_FALSE(Op::getInherentAttr(&ctx, p, other).has_value()) << other;

  // Only the kind of attribute is looked at here; the 8-bit width would be refused later, by
  // verification.
  Op::setInherentAttr(p, "clamp", int_(8, 3));
  EXPECT_EQ(p.clamp, int_(8, 3)) << "any integer attribute is taken";
  Op::setInherentAttr(p, "clamp", str("s"));
  EXPECT_FALSE(p.clamp) << "another kind clears the field";
  // An explicit false counts as set, so it is listed below, while the null clamp, reuseA and signA
  // are skipped.
  p.signB = f();
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, p, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.begin()[0].getName().getValue(), "reuseB");
  EXPECT_EQ(list.begin()[1].getName().getValue(), "signB");

  // The parser's check of a dictionary goes in name order.
  OperationName name(kName, &ctx);
  // Both entries are bad and signA is given first, yet reuseB is the one reported.
  NamedAttrList entries({named("signA", int_(32, 1)), named("reuseB", str("s"))});
  diags.clear();
  EXPECT_EQ(checkMessage(Op::verifyInherentAttrs(name, entries, [&] { return error(); })),
            "error: attribute 'reuseB' failed to satisfy constraint: 1-bit signless integer "
            "attribute");

  // A flag cleared on a created operation is absent: not printed, valid, written as absent,
  // and read as its default.
  Op op = make(t(), {}, {}, {}, t());
  // Writing to the record directly gets a null into a created operation; creation itself would
  // have replaced it with false.
  Op::setInherentAttr(op.getProperties(), "signA", Attribute());
  EXPECT_FALSE(op.getSignAAttr());
  EXPECT_FALSE(op.getSignA());
  EXPECT_NE(print(op).find(" {clamp = true} : "), std::string::npos) << print(op);
  EXPECT_EQ(verifyMessage(op), "");
  RecordingWriter writer;
  op.writeProperties(writer);
  // The null signA still takes its slot, so the number of entries stays fixed and the reader can
  // go by position.
  ASSERT_EQ(writer.entries.size(), 5u);
  EXPECT_FALSE(writer.entries[3].attr) << "signA, fourth in name order, is absent";
}

TEST_F(WmmaIntTest, BytecodeFields) {
  Op op = make(t(), f(), t(), f(), int_(1, 1));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 5u);
  // Fields are written in name order, not in the order make() takes them, so clamp moves from last
  // to first.
  const IntegerAttr order[] = {t(), t(), f(), t(), f()}; // clamp, reuseA, reuseB, signA, signB
  for (unsigned n = 0; n < 5; ++n) {
    EXPECT_TRUE(writer.entries[n].optional);
    EXPECT_EQ(writer.entries[n].attr, Attribute(order[n])) << n;
  }

  OperationState absent(loc(), kName);
  // One null per field. Reading leaves them null; the defaults come in only when an operation is
  // created.
  ReplayReader nulls(&ctx, {Attribute(), Attribute(), Attribute(), Attribute(), Attribute()},
                     loc());
  EXPECT_TRUE(succeeded(Op::readProperties(nulls, absent)));
  EXPECT_EQ(absent.getOrAddProperties<Props>(), Props());

  OperationState bad(loc(), kName);
  // Three entries are enough for five fields, because reading has to fail at the second. The first
  // is already stored and stays, and the third is left unread.
  ReplayReader wrong(&ctx, {t(), str("x"), t()}, loc());
  diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
  EXPECT_EQ(wrong.consumed(), 2u) << "reading stops at the failing field";
  EXPECT_EQ(bad.getOrAddProperties<Props>().clamp, t());
  EXPECT_FALSE(bad.getOrAddProperties<Props>().reuseA);
}

//===----------------------------------------------------------------------===//
// The scaled WMMA, on its f8f6f4 class with 32-bit scales
//===----------------------------------------------------------------------===//

class WmmaScaleTest : public OpTest {
protected:
  using Op = wmma_scale_f32_16x16x128_f8f6f4;
  using Props = Op::Properties;
  static constexpr const char *kName = "korax.wmma.scale.f32.16x16x128.f8f6f4";

  Type v8f32() { return vec({8}, f32()); }
  // Same scheme as in the integer fixture. One value serves as both matrix operands and one as
  // both scales, so three values cover five operands.
  void makeOperands() {
    if (!a) {
      a = value(vec({16}, i(32)));
      c = value(v8f32());
      scale = value(i(32));
    }
  }
  // Null values until makeOperands has run; the order is that of the operation's operands.
  std::vector<Value> all() const { return {a, a, c, scale, scale}; }
  // Sets three of the nine fields and passes typed nulls for the rest. Each scale's row and format
  // attributes stand before its operand, and the two reuse flags come last.
  Op withHandles(MatrixFormatAttr fmtA, WMMACModifierAttr modC, IntegerAttr reuseA) {
    makeOperands();
    return Op::create(builder, loc(), v8f32(), fmtA, a, MatrixFormatAttr(), a, modC, c,
                      WMMAMatrixScaleAttr(), WMMAMatrixScaleFormatAttr(), scale,
                      WMMAMatrixScaleAttr(), WMMAMatrixScaleFormatAttr(), scale, reuseA,
                      IntegerAttr());
  }
  // Spells out the default of every field, so that the record can be compared with one that
  // creation filled by itself.
  Op withDefaults() {
    makeOperands();
    return Op::create(builder, loc(), v8f32(), MatrixFormat::fp8_e4m3, a, MatrixFormat::fp8_e4m3, a,
                      WMMACModifier::none, c, WMMAMatrixScale::row0, WMMAMatrixScaleFormat::e8,
                      scale, WMMAMatrixScale::row0, WMMAMatrixScaleFormat::e8, scale, false, false);
  }
  MatrixFormatAttr fmt(MatrixFormat v) { return MatrixFormatAttr::get(&ctx, v); }
  WMMACModifierAttr mod(WMMACModifier v) { return WMMACModifierAttr::get(&ctx, v); }
  WMMAMatrixScaleAttr row(WMMAMatrixScale v) { return WMMAMatrixScaleAttr::get(&ctx, v); }
  WMMAMatrixScaleFormatAttr exp(WMMAMatrixScaleFormat v) {
    return WMMAMatrixScaleFormatAttr::get(&ctx, v);
  }
  static std::string err(const std::string &text) { return opError(kName, text); }

  Value a, c, scale;
};

TEST_F(WmmaScaleTest, BuildersFillDefaultsOnCreation) {
  // Null handles give the same record as the value form given the defaults.
  Op nulls = withHandles({}, {}, {});
  Op defaults = withDefaults();
  // Both records hold uniqued attributes of one context, so equal values are equal handles.
  EXPECT_EQ(nulls.getProperties(), defaults.getProperties());
  EXPECT_EQ(nulls.getFmtBAttr(), fmt(MatrixFormat::fp8_e4m3));
  EXPECT_EQ(nulls.getScaleBTypeAttr(), row(WMMAMatrixScale::row0));
  EXPECT_EQ(nulls.getFmtScaleAAttr(), exp(WMMAMatrixScaleFormat::e8));
  EXPECT_EQ(nulls.getModCAttr(), mod(WMMACModifier::none));
  EXPECT_EQ(nulls.getReuseBAttr(), int_(1, 0));
  EXPECT_EQ(verifyMessage(nulls), "");

  // A given handle is kept, the others defaulted.
  Op one = withHandles({}, mod(WMMACModifier::abs), {});
  EXPECT_EQ(one.getModC(), WMMACModifier::abs);
  EXPECT_EQ(one.getFmtA(), MatrixFormat::fp8_e4m3);
  OperationState s(loc(), kName);
  MatrixFormatAttr noFmt;
  WMMAMatrixScaleAttr noRow;
  WMMAMatrixScaleFormatAttr noExp;
  Op::build(builder, s, v8f32(), noFmt, a, noFmt, a, WMMACModifierAttr(), c, noRow, noExp, scale,
            noRow, noExp, scale, IntegerAttr(), IntegerAttr());
  EXPECT_FALSE(s.getRawProperties()) << "no handle, no record";

  one.setModC(WMMACModifier::neg_abs);
  // Fixes the number behind the keyword, which a check by enumerator alone would not notice
  // changing.
  EXPECT_EQ(static_cast<uint16_t>(one.getModC()), 3u);
  one.setReuseA(true);
  EXPECT_EQ(one.getReuseAAttr(), int_(1, 1));
  one.setReuseA(false);
  EXPECT_EQ(one.getReuseAAttr(), int_(1, 0)) << "false is stored, not removed";
  one.setFmtScaleB(WMMAMatrixScaleFormat::e4m3);
  one.setScaleAType(WMMAMatrixScale::row1);
  // Fields print in definition order, so scaleAType comes before fmtScaleA although it sorts after
  // it by name. The colon directly after fmtScaleB shows that no dictionary is printed for the
  // false reuse flags.
  EXPECT_NE(print(one).find(", fmtA = fp8_e4m3, fmtB = fp8_e4m3, modC = neg_abs, scaleAType = "
                            "row1, fmtScaleA = e8, scaleBType = row0, fmtScaleB = e4m3 : ("),
            std::string::npos)
      << print(one);

  // The generic form: nothing given, no record; other names only, an all-null record.
  OperationState g(loc(), kName);
  Op::build(builder, g, TypeRange(v8f32()), all(), {named("note", str("n"))});
  EXPECT_EQ(g.getOrAddProperties<Props>(), Props());
  // A name that is not a field of the record ends up among the ordinary attributes of the state.
  EXPECT_EQ(g.attributes.get("note"), Attribute(str("n")));
  std::vector<NamedAttribute> bad = {named("fmtA", str("s"))};
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(v8f32()), all(), bad),
               "Property conversion failed.");
}

TEST_F(WmmaScaleTest, ClearedFieldReadsAndPrintsAsDefault) {
  // The fields chosen differ from their defaults, so a cleared modC changes the text from neg to
  // none.
  Op op = withHandles(fmt(MatrixFormat::fp6_e2m3), mod(WMMACModifier::neg), int_(1, 1));
  std::string before = print(op);
  // An integer attribute is of another kind than modC's: the field is cleared.
  Op::setInherentAttr(op.getProperties(), "modC", int_(16, 1));
  EXPECT_FALSE(op.getModCAttr());
  std::optional<Attribute> held = Op::getInherentAttr(&ctx, op.getProperties(), "modC");
  // Present but null: modC is still a known name, it just holds nothing.
  ASSERT_TRUE(held.has_value());
  EXPECT_FALSE(*held);
  // The value accessors of the operation and of its adaptor both fall back to the default, whereas
  // getModCAttr above shows the null itself.
  EXPECT_EQ(op.getModC(), WMMACModifier::none);
  EXPECT_EQ(Op::Adaptor(op).getModC(), WMMACModifier::none);
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, op.getProperties(), list);
  EXPECT_EQ(list.size(), 8u) << "modC is left out";
  EXPECT_EQ(list.get("modC"), Attribute());
  EXPECT_EQ(verifyMessage(op), "");

  std::string text = print(op);
  EXPECT_NE(text.find("fmtA = fp6_e2m3, fmtB = fp8_e4m3, modC = none, "), std::string::npos)
      << text;
  EXPECT_NE(text.find(" {reuseA = true} : "), std::string::npos) << text;
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back);
  Op read = first<Op>(back.get());
  // The text spells out modC = none, so the null does not survive printing: parsing yields an
  // explicit attribute.
  EXPECT_EQ(read.getModCAttr(), mod(WMMACModifier::none));
  EXPECT_NE(before, text);

  // The same for a flag: cleared, it reads false and is not printed.
  Op::setInherentAttr(op.getProperties(), "reuseA", Attribute());
  EXPECT_FALSE(op.getReuseA());
  EXPECT_EQ(print(op).find('{'), std::string::npos) << print(op);
}

TEST_F(WmmaScaleTest, DictionaryConversionDefaultsAndHash) {
  auto onError = [&] { return error(); };
  // A wrong modC stops the conversion after fmtA, fmtB, fmtScaleA and fmtScaleB.
  Props p;
  diags.clear();
  // modC gets an attribute of the korax dialect but of the wrong class. In name order four fields
  // precede it and are stored; reuseA follows it and is not reached, although its value is valid.
  Attribute mixed =
      dict({named("fmtA", fmt(MatrixFormat::fp8_e5m2)), named("fmtB", fmt(MatrixFormat::fp4_e2m1)),
            named("fmtScaleA", exp(WMMAMatrixScaleFormat::e5m3)),
            named("fmtScaleB", exp(WMMAMatrixScaleFormat::e4m3)),
            named("modC", fmt(MatrixFormat::fp8_e4m3)), named("reuseA", int_(1, 1))});
  EXPECT_EQ(checkMessage(Op::setPropertiesFromAttr(p, mixed, onError)),
            "error: Invalid attribute `modC` in property conversion: #korax.matrix_format "
            "fp8_e4m3");
  EXPECT_EQ(p.fmtA, fmt(MatrixFormat::fp8_e5m2));
  EXPECT_EQ(p.fmtScaleB, exp(WMMAMatrixScaleFormat::e4m3));
  EXPECT_FALSE(p.modC);
  EXPECT_FALSE(p.reuseA) << "later fields are not looked at";

  // Any integer attribute is taken for a flag; verification refuses the width.
  Props wide;
  EXPECT_TRUE(
      succeeded(Op::setPropertiesFromAttr(wide, dict({named("reuseA", int_(32, 1))}), onError)));
  EXPECT_EQ(wide.reuseA, int_(32, 1));
  // Conversion updates the record it is given instead of resetting it, so names missing from the
  // dictionary keep their fields.
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(wide, dict({}), onError)));
  EXPECT_EQ(wide.reuseA, int_(32, 1)) << "an empty dictionary changes nothing";

  // Defaults fill only null fields, in definition order.
  Props partial;
  partial.fmtB = fmt(MatrixFormat::fp4_e2m1);
  // One set field is enough for a dictionary; the empty record beside it gives null.
  EXPECT_TRUE(Op::getPropertiesAsAttr(&ctx, partial));
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, Props()));
  // fmtB keeps fp4_e2m1 while the other eight fields are filled, which brings the dictionary below
  // to nine entries.
  Op::populateDefaultProperties(OperationName(kName, &ctx), partial);
  EXPECT_EQ(partial.fmtB, fmt(MatrixFormat::fp4_e2m1));
  EXPECT_EQ(partial.fmtA, fmt(MatrixFormat::fp8_e4m3));
  EXPECT_EQ(partial.scaleAType, row(WMMAMatrixScale::row0));
  EXPECT_EQ(partial.reuseB, int_(1, 0));
  EXPECT_EQ(cast<DictionaryAttr>(Op::getPropertiesAsAttr(&ctx, partial)).size(), 9u);

  // The hash is the overview's mix of the nine handles in record order.
  EXPECT_EQ(
      static_cast<uint64_t>(Op::computePropertiesHash(partial)),
      expectedHash({partial.fmtA, partial.fmtB, partial.fmtScaleA, partial.fmtScaleB, partial.modC,
                    partial.reuseA, partial.reuseB, partial.scaleAType, partial.scaleBType}));
  OperationName name(kName, &ctx);
  // The registered operation hashes through an untyped pointer to the record and must agree with
  // the class's own function.
  EXPECT_EQ(name.getImpl()->hashProperties(&partial), Op::computePropertiesHash(partial));
  Props changed = partial;
  changed.reuseA = int_(1, 1);
  EXPECT_NE(Op::computePropertiesHash(changed), Op::computePropertiesHash(partial));
}

TEST_F(WmmaScaleTest, AdaptorAndInherentAttributes) {
  Op op = withHandles({}, {}, int_(32, 2));
  const std::string reuseA =
      err("attribute 'reuseA' failed to satisfy constraint: 1-bit signless integer attribute");
  // A float vector is not accepted as operand 0, so this error waits behind the one for the flag.
  op->setOperand(0, c);
  EXPECT_EQ(verifyMessage(op), reuseA) << "attributes before any operand";
  EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), reuseA);
  op.setReuseA(false);
  // The typed setter takes a bool and could not store an 8-bit attribute, so the record is written
  // directly.
  Op::setInherentAttr(op.getProperties(), "reuseB", int_(8, 1));
  EXPECT_EQ(adaptorMessage(Op::Adaptor(op)),
            err("attribute 'reuseB' failed to satisfy constraint: 1-bit signless integer "
                "attribute"));
  op.setReuseB(true);
  EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), "");
  // With both flags valid, the operand set above is finally reported; the adaptor, which does not
  // check operand types, is already content.
  EXPECT_EQ(verifyMessage(op), err("operand #0 must be integer or ZELK dialect-compatible vector "
                                   "of integer, but got vector<8xf32>"));

  // A modifier bit without a keyword is refused by verification; the adaptor leaves it alone.
  Op keyless = withDefaults();
  // The setter wraps the value in an attribute without checking it, so the bad modifier gets as
  // far as verification.
  keyless.setModC(static_cast<WMMACModifier>(4));
  EXPECT_EQ(verifyMessage(keyless),
            err("attribute 'modC' failed to satisfy constraint: WMMA C operand modifiers"));
  EXPECT_EQ(adaptorMessage(Op::Adaptor(keyless)), "");

  Props p;
  // The list includes "scaleA", a mere prefix of scaleAType, which must not match.
  for (const char *other : {"fmta", "fmt", "modc", "scaleA", "cbsz"})
    EXPECT_FALSE(Op::getInherentAttr(&ctx, p, other).has_value()) << other;
  Op::setInherentAttr(p, "scaleAType", exp(WMMAMatrixScaleFormat::e8));
  EXPECT_FALSE(p.scaleAType) << "an attribute of another class clears the field";
  Op::setInherentAttr(p, "scaleAType", row(WMMAMatrixScale::row1));
  EXPECT_EQ(p.scaleAType, row(WMMAMatrixScale::row1));

  // The f4 classes have no format fields.
  wmma_scale_f32_32x16x128_f4::Properties f4;
  EXPECT_FALSE(wmma_scale_f32_32x16x128_f4::getInherentAttr(&ctx, f4, "fmtA").has_value());
  // For this class fmtA is an unknown name, so even a string under it is ignored and conversion
  // succeeds.
  EXPECT_TRUE(succeeded(wmma_scale_f32_32x16x128_f4::setPropertiesFromAttr(
      f4, dict({named("fmtA", str("s"))}), [&] { return error(); })));

  // The parser's check of a dictionary goes in name order: fmtA hides modC.
  NamedAttrList entries({named("modC", str("s")), named("fmtA", int_(32, 0))});
  diags.clear();
  EXPECT_EQ(checkMessage(Op::verifyInherentAttrs(OperationName(kName, &ctx), entries,
                                                 [&] { return error(); })),
            "error: attribute 'fmtA' failed to satisfy constraint: matrix operand formats "
            "selected by scaled MFMA/WMMA format fields");
}

TEST_F(WmmaScaleTest, BytecodeFields) {
  Op op = withHandles(fmt(MatrixFormat::fp6_e3m2), {}, int_(1, 1));
  Op::setInherentAttr(op.getProperties(), "modC", Attribute());
  RecordingWriter writer;
  op.writeProperties(writer);
  // Nine slots in name order: 0 to 3 are the formats, 4 is modC, 5 and 6 the reuse flags, 7 and 8
  // the scale types. The indices used below rely on this.
  ASSERT_EQ(writer.entries.size(), 9u);
  for (const RecordingWriter::Entry &e : writer.entries)
    EXPECT_TRUE(e.optional);
  EXPECT_EQ(writer.entries[0].attr, Attribute(fmt(MatrixFormat::fp6_e3m2)));
  EXPECT_FALSE(writer.entries[4].attr) << "modC, cleared, is written as absent";
  EXPECT_EQ(writer.entries[5].attr, Attribute(int_(1, 1)));

  // Read back, the null modC stays null in the state; the operation created gets none.
  std::vector<Attribute> stream;
  for (const RecordingWriter::Entry &e : writer.entries)
    stream.push_back(e.attr);
  OperationState s(loc(), kName);
  ReplayReader replay(&ctx, stream, loc());
  ASSERT_TRUE(succeeded(Op::readProperties(replay, s)));
  EXPECT_EQ(s.getOrAddProperties<Props>(), op.getProperties());
  // Reading fills only the record, so operands and result type must be added before the operation
  // can be created.
  s.addOperands(all());
  s.addTypes(v8f32());
  Op made = cast<Op>(builder.create(s));
  EXPECT_EQ(made.getModCAttr(), mod(WMMACModifier::none));

  // A value of another class in the scaleAType position fails; scaleBType is not read.
  stream[7] = exp(WMMAMatrixScaleFormat::e8);
  OperationState bad(loc(), kName);
  ReplayReader wrong(&ctx, stream, loc());
  diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::WMMAMatrixScaleAttr, but got: "
                       "#korax.wmma_matrix_scale_format e8");
  EXPECT_EQ(wrong.consumed(), 8u);
  EXPECT_FALSE(bad.getOrAddProperties<Props>().scaleAType);
}

} // namespace
} // namespace korax_test
