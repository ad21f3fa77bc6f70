// The C++ interface of the fp8/bf8 conversions, the round-toward-zero packing and the packed
// scaled conversions: one selector model in depth on "korax.cvt.f32.bf8", the three-operand
// layout, the operation without attributes, the scaled models of sixteen and of eight values with
// their vector results, the stochastic-rounding model, and every class by a table of its name,
// operand types and selector.
#include "dialect/OpTestSupport.h"

#include <type_traits>
#include <utility>

#include "korax/Fp8ConversionsOps.h"

namespace korax_test {
namespace {

// One row of the table that EveryClassByTable walks. It holds function pointers in place of a
// class type, so a single loop can build and query operations of different C++ classes. Types are
// kept as text because a Type belongs to a context, and this table is a namespace constant set up
// outside any fixture; the test parses the text in its own context.
struct ConversionClass {
  zelk::StringRef opName;
  GenericCreate generic;
  // The class's inherent attribute names; the selector, where there is one, is read as entry 0.
  zelk::ArrayRef<zelk::StringRef> (*names)();
  std::vector<const char *> operands; // the operand types, in index order
  const char *result;                 // a result type that verifies
  unsigned selectorWidth;             // 0: no selector
};

// Takes the name, the generic builder and the attribute names from `OpT` itself, so a row spells
// out just the operand types, a result type and the selector width.
template <typename OpT>
ConversionClass conversion(std::vector<const char *> operands, const char *result, unsigned width) {
  return {OpT::getOperationName(),
          &createGeneric<OpT>,
          &OpT::getAttributeNames,
          std::move(operands),
          result,
          width};
}

// Several results are deliberately not one-dimensional: vector<2x8xbf16> and vector<4x4xf32> both
// hold 16 elements, and vector<1x8xf32> holds 8, so these rows also show that verification accepts
// such shapes. A new operand type in a row needs a matching branch in `wording`, whose last return
// serves as the default.
const ConversionClass kConversions[] = {
    conversion<CvtF32Bf8Op>({"i32"}, "f32", 32),
    conversion<CvtF32Fp8Op>({"i32"}, "i64", 32),
    conversion<CvtPkF32Bf8Op>({"i32"}, "vector<2xf32>", 1),
    conversion<CvtPkF32Fp8Op>({"i32"}, "vector<2xf32>", 1),
    conversion<CvtPkBf8F32Op>({"f32", "f32", "i32"}, "i32", 1),
    conversion<CvtPkFp8F32Op>({"f32", "f32", "i32"}, "i32", 1),
    conversion<CvtPkRtz>({"f32", "f32"}, "vector<2xf16>", 0),
    conversion<CvtPkScalePk16Bf16Bf6Op>({"vector<3xi32>", "i32"}, "vector<16xbf16>", 32),
    conversion<CvtPkScalePk16Bf16Fp6Op>({"vector<3xi32>", "i32"}, "vector<2x8xbf16>", 32),
    conversion<CvtPkScalePk16F16Bf6Op>({"vector<3xi32>", "i32"}, "vector<16xf16>", 32),
    conversion<CvtPkScalePk16F16Fp6Op>({"vector<3xi32>", "i32"}, "vector<16xf16>", 32),
    conversion<CvtPkScalePk16F32Bf6Op>({"vector<3xi32>", "i32"}, "vector<16xf32>", 32),
    conversion<CvtPkScalePk16F32Fp6Op>({"vector<3xi32>", "i32"}, "vector<4x4xf32>", 32),
    conversion<CvtPkScalePk8Bf16Bf8Op>({"vector<2xi32>", "i32"}, "vector<8xbf16>", 32),
    conversion<CvtPkScalePk8Bf16Fp4Op>({"i32", "i32"}, "vector<2x4xbf16>", 32),
    conversion<CvtPkScalePk8Bf16Fp8Op>({"vector<2xi32>", "i32"}, "vector<8xbf16>", 32),
    conversion<CvtPkScalePk8F16Bf8Op>({"vector<2xi32>", "i32"}, "vector<8xf16>", 32),
    conversion<CvtPkScalePk8F16Fp4Op>({"i32", "i32"}, "vector<8xf16>", 32),
    conversion<CvtPkScalePk8F16Fp8Op>({"vector<2xi32>", "i32"}, "vector<8xf16>", 32),
    conversion<CvtPkScalePk8F32Bf8Op>({"vector<2xi32>", "i32"}, "vector<8xf32>", 32),
    conversion<CvtPkScalePk8F32Fp4Op>({"i32", "i32"}, "vector<8xf32>", 32),
    conversion<CvtPkScalePk8F32Fp8Op>({"vector<2xi32>", "i32"}, "vector<1x8xf32>", 32),
    conversion<CvtSrBf8F32Op>({"f32", "i32", "i32"}, "i32", 32),
    conversion<CvtSrFp8F32Op>({"f32", "i32", "i32"}, "vector<4xi8>", 32),
};

// Gives the verifier's phrase for an operand type used in the table. The comparison is on the
// exact text, and whatever is not matched above falls through to the vector of length 3, so an
// unlisted type would yield the wrong expected message, not an error here.
const char *wording(zelk::StringRef type) {
  if (type == "i32")
    return "32-bit signless integer";
  if (type == "f32")
    return "32-bit float";
  if (type == "vector<2xi32>")
    return "fixed-length vector of 32-bit signless integer values of length 2";
  return "fixed-length vector of 32-bit signless integer values of length 3";
}

class Fp8ConversionsTest : public OpTest {
protected:
  Operation *make(const ConversionClass &c, std::vector<Type> operands, Type res,
                  std::vector<NamedAttribute> attrs) {
    return makeGeneric(c.generic, operands, res, attrs);
  }
  std::vector<Type> types(const ConversionClass &c) { return parseTypes(c.operands); }
  // The selector attribute with value 1, or no attributes for a class without a selector. `width`
  // is separate from `c.selectorWidth` so that a caller can ask for a wrong one: passing 64 for a
  // row of width 32 gives a 64-bit 1 under the right name.
  std::vector<NamedAttribute> selector(const ConversionClass &c, unsigned width) {
    if (!c.selectorWidth)
      return {};
    return {named(c.names()[0].data(), int_(width, 1))};
  }
};

// Each row first builds a valid operation, then variants with one thing wrong at a time, comparing
// the full verifier message. The variants go through the generic builder, which accepts wrong
// types and missing selectors and leaves them to verification.
TEST_F(Fp8ConversionsTest, EveryClassByTable) {
  for (const ConversionClass &c : kConversions) {
    SCOPED_TRACE(c.opName.str());
    Type res = parseType(c.result);
    Operation *good = make(c, types(c), res, selector(c, c.selectorWidth));
    EXPECT_EQ(verifyMessage(good), "");
    EXPECT_TRUE(isPure(good));
    expectEffects(good, "");
    // The bytecode interface is expected exactly on the classes with a selector, since the others
    // have no properties to write.
    EXPECT_EQ(good->getName().hasInterface(BytecodeOpInterface::getInterfaceID()),
              c.selectorWidth != 0);
    EXPECT_EQ(c.names().size(), c.selectorWidth ? 1u : 0u);
    // The custom form gives the operand types back, so it is the one printed.
    EXPECT_EQ(print(good).find("\"korax."), std::string::npos) << print(good);

    // Each operand, in index order, against its fixed type.
    for (size_t n = 0; n < c.operands.size(); ++n) {
      std::vector<Type> operands = types(c);
      // i16 is not an operand type of any row, so the replacement is wrong at every position. The
      // other operands keep their valid types, which makes operand `n` the one the message must
      // name.
      operands[n] = i(16);
      EXPECT_EQ(verifyMessage(make(c, operands, res, selector(c, c.selectorWidth))),
                opError(c.opName, "operand #" + std::to_string(n) + " must be " +
                                      wording(c.operands[n]) + ", but got i16"))
          << n;
    }
    if (!c.selectorWidth)
      continue;
    // The selector: required, then its width; both before any operand.
    std::string name = c.names()[0].str();
    // Index is wrong for every operand, so an operand error is waiting too. Getting the selector's
    // message in the two checks below therefore proves that the selector is checked first.
    std::vector<Type> wrong(c.operands.size(), builder.getIndexType());
    EXPECT_EQ(verifyMessage(make(c, wrong, res, {})),
              opError(c.opName, "requires attribute '" + name + "'"));
    // 64 differs from both selector widths in the table, 1 and 32, so one value serves all rows.
    EXPECT_EQ(verifyMessage(make(c, wrong, res, selector(c, 64))),
              opError(c.opName, "attribute '" + name + "' failed to satisfy constraint: " +
                                    std::to_string(c.selectorWidth) +
                                    "-bit signless integer attribute"));
  }
}

TEST_F(Fp8ConversionsTest, ByteSelectorModel) {
  Value src = value(i(32));
  // 4294967295 is 2^32 - 1, with all 32 bits set. The getter must return it as an unsigned number,
  // while the stored i32 attribute equals the one made from -1.
  CvtF32Bf8Op op = CvtF32Bf8Op::create(builder, loc(), f32(), src, 4294967295u);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getByteSel(), 4294967295u);
  EXPECT_EQ(op.getByteSelAttr(), int_(32, -1));
  EXPECT_EQ(verifyMessage(op), "");
  op.setByteSel(7);
  EXPECT_EQ(op.getByteSel(), 7u);
  CvtF32Bf8OpAdaptor adaptor(op);
  EXPECT_EQ(adaptor.getByteSel(), 7u);
  EXPECT_EQ(adaptor.getSrc(), src);
  EXPECT_EQ(adaptorMessage(adaptor), "");
  EXPECT_EQ(print(op), "%1 = korax.cvt.f32.bf8 %0[7] : f32");
  // A discardable attribute goes into the braces after the name; the selector stays in its square
  // brackets and is not repeated there.
  op->setAttr("tag", str("x"));
  EXPECT_EQ(print(op), "%1 = korax.cvt.f32.bf8 {tag = \"x\"} %0[7] : f32");

  // The handle builder stores what it is given; a missing selector is reported before a wrong
  // operand, by the verifier and by the adaptor alike.
  CvtF32Bf8Op absent = CvtF32Bf8Op::create(builder, loc(), f32(), value(f32()), IntegerAttr());
  std::string requires_ = "error: 'korax.cvt.f32.bf8' op requires attribute 'byteSel'";
  EXPECT_EQ(verifyMessage(absent), requires_);
  EXPECT_EQ(adaptorMessage(CvtF32Bf8OpAdaptor(absent)), requires_);
  CvtF32Fp8Op wide = CvtF32Fp8Op::create(builder, loc(), TypeRange{f32()}, src, int_(8, 1));
  EXPECT_EQ(adaptorMessage(CvtF32Fp8OpAdaptor(wide)),
            "error: 'korax.cvt.f32.fp8' op attribute 'byteSel' failed to satisfy constraint: "
            "32-bit signless integer attribute");

  // setInherentAttr with another kind clears the field.
  op->setInherentAttr(str("byteSel"), str("x"));
  EXPECT_FALSE(op.getByteSelAttr());
  // A cleared field is the same as one never given, so the verifier answers with the message of
  // the absent selector.
  EXPECT_EQ(verifyMessage(op), requires_);

  // The static check works on a name and an attribute list with no operation at hand, so its
  // message lacks the "'korax.cvt.f32.bf8' op" prefix of the verifier's messages.
  NamedAttrList entries;
  entries.append("byteSel", int_(64, 1));
  auto err = [&] { return error(); };
  diags.clear();
  EXPECT_TRUE(failed(CvtF32Bf8Op::verifyInherentAttrs(
      OperationName(CvtF32Bf8Op::getOperationName(), &ctx), entries, err)));
  EXPECT_EQ(message(), "error: attribute 'byteSel' failed to satisfy constraint: 32-bit signless "
                       "integer attribute");

  // The generic builder converts the named attributes to properties while creating, and a string
  // cannot become the selector, so the process ends there instead of leaving the fault to the
  // verifier. EXPECT_DEATH runs the block in a child process and matches the text as a regular
  // expression.
  EXPECT_DEATH(
      {
        NamedAttribute s[] = {named("byteSel", str("x"))};
        CvtF32Bf8Op::create(builder, loc(), TypeRange{f32()}, ValueRange{src}, s);
      },
      "Property conversion failed.");
}

// The steps on `p` build on one another: the first conversion stores i32 1, the string is
// rejected, and the empty dictionary changes nothing, so i32 1 is still there for the dictionary
// and hash checks.
TEST_F(Fp8ConversionsTest, SelectorRecordAndBytecode) {
  auto err = [&] { return error(); };
  CvtPkF32Bf8Op::Properties p;
  // A record without a selector converts to a null attribute, not to an empty dictionary.
  EXPECT_FALSE(CvtPkF32Bf8Op::getPropertiesAsAttr(&ctx, p));
  EXPECT_TRUE(succeeded(
      CvtPkF32Bf8Op::setPropertiesFromAttr(p, dict({named("wordSel", int_(32, 1))}), err)));
  EXPECT_EQ(p.wordSel, int_(32, 1)) << "the width is left to verification";
  diags.clear();
  EXPECT_TRUE(
      failed(CvtPkF32Bf8Op::setPropertiesFromAttr(p, dict({named("wordSel", str("x"))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `wordSel` in property conversion: \"x\"");
  // A missing name is not an error at this stage and leaves the field alone; requiring the
  // selector is the verifier's task.
  EXPECT_TRUE(succeeded(CvtPkF32Bf8Op::setPropertiesFromAttr(p, dict({}), err)));
  EXPECT_EQ(p.wordSel, int_(32, 1));
  EXPECT_EQ(CvtPkF32Bf8Op::getPropertiesAsAttr(&ctx, p),
            Attribute(dict({named("wordSel", int_(32, 1))})));
  CvtPkF32Bf8Op::Properties q;
  EXPECT_NE(CvtPkF32Bf8Op::computePropertiesHash(p), CvtPkF32Bf8Op::computePropertiesHash(q));
  // `byteSel` is the selector of other classes. An unknown name gives no value at all, which is
  // distinct from a known name whose field is null.
  EXPECT_FALSE(CvtPkF32Bf8Op::getInherentAttr(&ctx, q, "byteSel").has_value());

  Value src = value(i(32));
  CvtPkF32Bf8Op op = CvtPkF32Bf8Op::create(builder, loc(), f32(), src, true);
  EXPECT_TRUE(op.getWordSel());
  EXPECT_EQ(op.getWordSelAttr(), int_(1, 1));
  op.setWordSel(false);
  EXPECT_EQ(op.getWordSelAttr(), int_(1, 0));
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_FALSE(w.entries[0].optional) << "the selector is required";
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(1, 0)));
  OperationState s(loc(), CvtPkF32Bf8Op::getOperationName());
  // The replayed entry is a string where the reader needs an integer attribute, so reading fails
  // with a diagnostic.
  ReplayReader reader(&ctx, {str("x")}, loc());
  diags.clear();
  EXPECT_TRUE(failed(CvtPkF32Bf8Op::readProperties(reader, s)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
  OperationState s2(loc(), CvtPkF32Bf8Op::getOperationName());
  // A null entry also fails, in line with the writer marking the selector as required. A second
  // state keeps this read apart from the one that failed before.
  ReplayReader missing(&ctx, {Attribute()}, loc());
  EXPECT_TRUE(failed(CvtPkF32Bf8Op::readProperties(missing, s2)));
}

TEST_F(Fp8ConversionsTest, PackingFromF32) {
  Value a = value(f32()), b = value(f32()), old = value(i(32));
  // The three values print as %0, %1 and %2, so this operation is %3. The CvtF32Fp8Op created
  // below for its trait takes %4, which is why the packing after it prints as %5; adding or
  // removing an operation here shifts the expected texts.
  CvtPkFp8F32Op op = CvtPkFp8F32Op::create(builder, loc(), i(32), a, b, old, true);
  EXPECT_EQ(op.getSrc0(), a);
  EXPECT_EQ(op.getSrc1(), b);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_TRUE(op.getWordSel());
  EXPECT_EQ(print(op), "%3 = korax.cvt.pk.fp8.f32 %0, %1 -> %2[true] : i32");
  EXPECT_TRUE(op->getName().hasTrait<OpTrait::NOperands<3>::Impl>());
  EXPECT_TRUE(CvtF32Fp8Op::create(builder, loc(), f32(), old, 0u)
                  ->getName()
                  .hasTrait<OpTrait::OneOperand>());

  CvtPkRtz rtz = CvtPkRtz::create(builder, loc(), vec({2}, f16()), a, b);
  EXPECT_EQ(rtz.getSrc0(), a);
  EXPECT_EQ(rtz.getSrc1(), b);
  EXPECT_EQ(print(rtz), "%5 = korax.cvt.pkrtz %0, %1 : vector<2xf16>");
  EXPECT_EQ(adaptorMessage(CvtPkRtzAdaptor(rtz)), "");
  auto err = [&] { return error(); };
  // A class without attributes has an empty record, yet the conversion still insists on a
  // dictionary, and converting back gives null.
  EmptyProperties e;
  diags.clear();
  EXPECT_TRUE(failed(CvtPkRtz::setPropertiesFromAttr(e, int_(1, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(CvtPkRtz::getPropertiesAsAttr(&ctx, e));
  // `wordSel` is not an inherent name of this class, so even a string under it is kept as a plain
  // attribute and passes verification.
  NamedAttribute any[] = {named("wordSel", str("x"))};
  CvtPkRtz generic = CvtPkRtz::create(builder, loc(), TypeRange{i(32)}, ValueRange{a, b}, any);
  EXPECT_EQ(generic->getAttrDictionary().get("wordSel"), Attribute(str("x")));
  EXPECT_EQ(verifyMessage(generic), "");
  // The generic builder does not count operands; the third one is found by the verifier.
  CvtPkRtz three = CvtPkRtz::create(builder, loc(), TypeRange{i(32)}, ValueRange{a, b, a}, {});
  EXPECT_EQ(verifyMessage(three), "error: 'korax.cvt.pkrtz' op requires 2 operands");
}

// Checked at compile time: the result's type comes back as VectorType, with no cast needed by the
// caller.
static_assert(std::is_same_v<decltype(std::declval<CvtPkScalePk16F16Bf6Op &>().getRes().getType()),
                             VectorType>);

// The scaled conversions: a vector result, and a `src` that verifies with a shape the text
// cannot say, printed in the generic form so that it reads back.
TEST_F(Fp8ConversionsTest, ScaledConversions) {
  Value src = value(vec({3}, i(32))), scale = value(i(32));
  CvtPkScalePk16Bf16Bf6Op op =
      CvtPkScalePk16Bf16Bf6Op::create(builder, loc(), vec({16}, bf16()), src, scale, 255u);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getScaleSel(), 255u);
  EXPECT_EQ(print(op), "%2 = korax.cvt.scale.pk16.bf16.bf6 %0, %1[255] : vector<16xbf16>");
  EXPECT_TRUE(op->getName().hasTrait<OpTrait::OneTypedResult<VectorType>::Impl>());
  EXPECT_EQ(verifyMessage(op), "");

  // vector<1x3xi32> has 1 x 3 = 3 elements, which meets the length of 3. The custom form has no
  // place for the source type, so it could not tell this shape from vector<3xi32>.
  Value square = value(vec({1, 3}, i(32)));
  auto odd = CvtPkScalePk16F16Fp6Op::create(builder, loc(), vec({2, 8}, f16()), square,
                                            value(i(32)), 4294967295u);
  EXPECT_EQ(verifyMessage(odd), "");
  std::string text = print(odd);
  EXPECT_EQ(text, "%5 = \"korax.cvt.scale.pk16.f16.fp6\"(%3, %4) <{scaleSel = -1 : i32}> : "
                  "(vector<1x3xi32>, i32) -> vector<2x8xf16>");
  // Reading the printed module back shows that the generic text keeps both the odd source shape
  // and the selector, where -1 in the text is again 4294967295 from the getter.
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << diags.joined();
  auto read = first<CvtPkScalePk16F16Fp6Op>(back.get());
  ASSERT_TRUE(read);
  EXPECT_EQ(read.getSrc().getType(), vec({1, 3}, i(32)));
  EXPECT_EQ(read.getScaleSel(), 4294967295u);
}

// The scaled conversions of eight values: the source in two words, or in one for the 4-bit
// formats; the selector keeps its 32 bits; a result counted by its elements in any shape.
TEST_F(Fp8ConversionsTest, ScaledConversionsOfEight) {
  Value src = value(vec({2}, i(32))), scale = value(i(32));
  auto op = CvtPkScalePk8F32Fp8Op::create(builder, loc(), vec({8}, f32()), src, scale, 3u);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getScale(), scale);
  EXPECT_EQ(op.getScaleSel(), 3u);
  // Declaring a VectorType without a cast is itself part of the check, as it compiles just when
  // getRes is typed.
  VectorType res = op.getRes().getType();
  EXPECT_EQ(res, vec({8}, f32()));
  EXPECT_EQ(print(op), "%2 = korax.cvt.scale.pk8.f32.fp8 %0, %1[3] : vector<8xf32>");
  op.setScaleSel(4294967295u);
  EXPECT_EQ(op.getScaleSelAttr(), int_(32, -1));
  EXPECT_EQ(CvtPkScalePk8F32Fp8OpAdaptor(op).getScaleSel(), 4294967295u);
  EXPECT_EQ(verifyMessage(op), "");

  // The fp4 sources take one word; the handle builder stores the selector as given.
  auto fp4 = CvtPkScalePk8Bf16Fp4Op::create(builder, loc(), TypeRange{vec({2, 4}, bf16())}, scale,
                                            scale, int_(32, 0));
  EXPECT_EQ(verifyMessage(fp4), "");
  EXPECT_EQ(print(fp4), "%3 = korax.cvt.scale.pk8.bf16.fp4 %1, %1[0] : vector<2x4xbf16>");
  auto wide =
      CvtPkScalePk8F16Fp4Op::create(builder, loc(), vec({8}, f16()), scale, scale, int_(64, 0));
  std::string text = "error: 'korax.cvt.scale.pk8.f16.fp4' op attribute 'scaleSel' failed to "
                     "satisfy constraint: 32-bit signless integer attribute";
  EXPECT_EQ(verifyMessage(wide), text);
  EXPECT_EQ(adaptorMessage(CvtPkScalePk8F16Fp4OpAdaptor(wide)), text);
  auto absent =
      CvtPkScalePk8F16Fp4Op::create(builder, loc(), vec({8}, f16()), scale, scale, IntegerAttr());
  EXPECT_EQ(adaptorMessage(CvtPkScalePk8F16Fp4OpAdaptor(absent)),
            "error: 'korax.cvt.scale.pk8.f16.fp4' op requires attribute 'scaleSel'");
  // By name another width is kept, another kind clears the field.
  absent->setInherentAttr(str("scaleSel"), int_(64, 1));
  // Setting by name checks the attribute's kind, not its width, so the 64-bit value is stored
  // although verification would reject it.
  EXPECT_EQ(absent.getScaleSelAttr(), int_(64, 1));
  absent->setInherentAttr(str("scaleSel"), str("x"));
  EXPECT_FALSE(absent.getScaleSelAttr());
}

// Stochastic rounding: `old` is the last operand and value parameter; any ZELK-compatible result.
TEST_F(Fp8ConversionsTest, StochasticRounding) {
  Value src = value(f32()), seed = value(i(32)), old = value(i(32));
  CvtSrBf8F32Op op = CvtSrBf8F32Op::create(builder, loc(), i(32), src, seed, old, 2u);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getSeed(), seed);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_EQ(op->getOperand(2), old);
  EXPECT_EQ(op.getByteSel(), 2u);
  EXPECT_EQ(print(op), "%3 = korax.cvt.sr.bf8.f32 %0, %1 -> %2[2] : i32");
  EXPECT_EQ(verifyMessage(op), "");
  op->setAttr("tag", builder.getUnitAttr());
  EXPECT_EQ(print(op), "%3 = korax.cvt.sr.bf8.f32 {tag} %0, %1 -> %2[2] : i32");

  // The result is f32 while `old` is i32.
  auto fp8 = CvtSrFp8F32Op::create(builder, loc(), TypeRange{f32()}, src, seed, old, int_(32, 7));
  EXPECT_EQ(fp8.getByteSel(), 7u);
  EXPECT_EQ(verifyMessage(fp8), "") << "nothing ties the result to `old`";
  auto raw = CvtSrFp8F32Op::create(builder, loc(), i(32), src, seed, old, 4294967295u);
  EXPECT_EQ(raw.getByteSelAttr(), int_(32, -1));
  CvtSrFp8F32OpAdaptor adaptor(raw);
  EXPECT_EQ(adaptor.getByteSel(), 4294967295u);
  EXPECT_EQ(adaptorMessage(adaptor), "");

  // The types in order after the selector; a wrong `old` is the third operand.
  auto half = CvtSrFp8F32Op::create(builder, loc(), i(32), value(f16()), seed, value(i(64)), 0u);
  EXPECT_EQ(verifyMessage(half),
            "error: 'korax.cvt.sr.fp8.f32' op operand #0 must be 32-bit float, but got f16");
  half->setOperand(0, src);
  EXPECT_EQ(verifyMessage(half), "error: 'korax.cvt.sr.fp8.f32' op operand #2 must be 32-bit "
                                 "signless integer, but got i64");

  // Bytecode keeps the selector as the same attribute.
  OwningOpRef<ModuleOp> back = bytecodeRoundTrip();
  ASSERT_TRUE(back) << diags.joined();
  // Three operations of this class were built, with selectors 7, 4294967295 and 0. `first` finds
  // the earliest, so the expected 7 depends on `fp8` being created before the others.
  EXPECT_EQ(first<CvtSrFp8F32Op>(back.get()).getByteSelAttr(), int_(32, 7));
}

} // namespace
} // namespace korax_test
