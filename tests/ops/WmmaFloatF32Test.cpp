// The C++ interface of the WMMA operation classes with f32 results: the plain
// form in depth on "korax.wmma.f32.16x16x16.f16", the C-modifier form on
// "korax.wmma.f32.16x16x4.f32", and every class by a table of its name,
// constraints and attributes.
#include "dialect/OpTestSupport.h"

#include "korax/WmmaFloatOps.h"

namespace korax_test {
namespace {

// One table row with the class erased to plain data and function pointers, so an ordinary loop can
// visit classes of different C++ types. There is no column for the accumulator or the result,
// because the test expects the f32 wording for both in each row.
struct WmmaClass {
  zelk::StringRef opName;
  GenericCreate generic;
  // Doubles as the form marker: an empty list means the plain form, a filled one the C-modifier
  // form.
  zelk::ArrayRef<zelk::StringRef> (*names)();
  const char *ab; // a type of `a` and `b` that passes
  const char *abWording;
};

// Takes the name and both function pointers from the same OpT, so a row cannot mix two classes.
// The braces fill WmmaClass by position, so the order must follow the field order.
template <typename OpT> WmmaClass wmma(const char *ab, const char *abWording) {
  return {OpT::getOperationName(), &createGeneric<OpT>, &OpT::getAttributeNames, ab, abWording};
}

const char *const kInts = "integer or ZELK dialect-compatible vector of integer";
const char *const kF16s = "16-bit float or ZELK dialect-compatible vector of 16-bit float";
const char *const kF32s = "32-bit float or ZELK dialect-compatible vector of 32-bit float";

// The accepted types run from i1 to i128, signless, signed (si8) and unsigned (ui64), scalar and
// vector, which shows that the integer constraint takes all of these. A class is covered by this
// test only if it has a row here.
const WmmaClass kWmmas[] = {
    wmma<wmma_f32_16x16x16_f16>("vector<16xf16>", kF16s),
    wmma<wmma_f32_16x16x16_bf16>("vector<8xi32>", kInts),
    wmma<wmma_f32_16x16x16_bf8_bf8>("i32", kInts),
    wmma<wmma_f32_16x16x16_bf8_fp8>("vector<32xi8>", kInts),
    wmma<wmma_f32_16x16x16_fp8_bf8>("si8", kInts),
    wmma<wmma_f32_16x16x16_fp8_fp8>("ui64", kInts),
    wmma<wmma_f32_16x16x4_f32>("vector<2xf32>", kF32s),
    wmma<wmma_f32_16x16x32_bf16>(
        "vector<16xbf16>", "bfloat16 type or ZELK dialect-compatible vector of bfloat16 type"),
    wmma<wmma_f32_16x16x32_f16>("f16", kF16s),
    wmma<wmma_f32_16x16x64_bf8_bf8>("i1", kInts),
    wmma<wmma_f32_16x16x64_bf8_fp8>("vector<1xi32>", kInts),
    wmma<wmma_f32_16x16x64_fp8_bf8>("vector<8xi32>", kInts),
    wmma<wmma_f32_16x16x64_fp8_fp8>("i128", kInts),
    wmma<wmma_f32_16x16x128_bf8_fp8>("vector<64xi8>", kInts),
    wmma<wmma_f32_16x16x128_fp8_bf8>("i8", kInts),
    wmma<wmma_f32_16x16x128_fp8_fp8>("vector<16xi32>", kInts),
};

class WmmaFloatF32Test : public OpTest {
protected:
  // Builds without verifying, so ill-typed operations can be handed to verifyMessage. The order of
  // ops fixes the numbers in the diagnostics: a is operand #0, b #1 and acc #2.
  Operation *make(const WmmaClass &c, Type a, Type b, Type acc, Type res) {
    Value ops[] = {value(a), value(b), value(acc)};
    Type types[] = {res};
    return c.generic(builder, loc(), TypeRange(types), ValueRange(ops), {});
  }
  // Example: operand #1, kInts and index give the text "operand #1 must be integer or ZELK
  // dialect-compatible vector of integer, but got index", which opError completes for the class's
  // name.
  std::string bad(const WmmaClass &c, const char *what, const char *wording, const char *type) {
    return opError(c.opName, std::string(what) + " must be " + wording + ", but got " + type);
  }
};

TEST_F(WmmaFloatF32Test, EveryClassByTable) {
  for (const WmmaClass &c : kWmmas) {
    SCOPED_TRACE(c.opName.str());
    Type ab = parseType(c.ab), f32s = vec({8}, f32());
    // Nothing relates the four types: c and res differ here.
    Operation *good = make(c, ab, ab, f32(), f32s);
    EXPECT_EQ(verifyMessage(good), "");
    OperationName name = good->getName();
    // The form is read from the attribute names and then predicts the bytecode interface: a plain
    // class has empty properties, so it has nothing of its own to write.
    bool modC = !c.names().empty();
    std::vector<zelk::StringRef> expected;
    if (modC)
      expected = {"modC", "reuseA", "reuseB"};
    EXPECT_EQ(names(c.names()), expected);
    EXPECT_EQ(name.hasInterface(BytecodeOpInterface::getInterfaceID()), modC);
    EXPECT_FALSE(name.hasInterface(MemoryEffectOpInterface::getInterfaceID()));
    EXPECT_FALSE(name.hasInterface(ConditionallySpeculatable::getInterfaceID()));
    EXPECT_FALSE(isPure(good));
    EXPECT_TRUE(name.hasTrait<OpTrait::OneTypedResult<Type>::Impl>());

    // Each of the four calls breaks one type and keeps the other three valid, so the expected
    // message can only come from that slot. f8e5m2 is neither an integer nor f16, bf16 or f32, so
    // it fails in each row.
    EXPECT_EQ(verifyMessage(make(c, parseType("f8e5m2"), ab, f32(), f32())),
              bad(c, "operand #0", c.abWording, "f8e5m2"));
    EXPECT_EQ(verifyMessage(make(c, ab, builder.getIndexType(), f32(), f32())),
              bad(c, "operand #1", c.abWording, "index"));
    EXPECT_EQ(verifyMessage(make(c, ab, ab, vec({8}, f16()), f32())),
              bad(c, "operand #2", kF32s, "vector<8xf16>"));
    EXPECT_EQ(verifyMessage(make(c, ab, ab, f32(), bf16())), bad(c, "result #0", kF32s, "bf16"));
  }
}

TEST_F(WmmaFloatF32Test, PlainFormInDepth) {
  // The declarators run left to right, so a, b and c print as %0, %1 and %2, and the operation
  // below as %3.
  Value a = value(vec({16}, f16())), b = value(f16()), c = value(vec({8}, f32()));
  auto op = wmma_f32_16x16x16_f16::create(builder, loc(), vec({8}, f32()), a, b, c);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getA(), a);
  EXPECT_EQ(op.getB(), b);
  EXPECT_EQ(op.getC(), c);
  wmma_f32_16x16x16_f16Adaptor adaptor(op);
  EXPECT_EQ(adaptor.getB(), b);
  EXPECT_EQ(adaptorMessage(adaptor), "");
  EXPECT_EQ(print(op), "%3 = korax.wmma.f32.16x16x16.f16 %0, %1, %2 : (vector<16xf16>, f16, "
                       "vector<8xf32>) -> vector<8xf32>");
  EXPECT_FALSE(isMemoryEffectFree(op)) << "no interface: any effect";
  EXPECT_FALSE(dyn_cast<MemoryEffectOpInterface>(op.getOperation()));

  // The generic builder keeps the C-modifier names as discardable attributes.
  NamedAttribute attrs[] = {named("modC", str("x")), named("reuseB", int_(32, 1))};
  Value abc[] = {a, b, c};
  Type one[] = {f32()};
  auto generic =
      wmma_f32_16x16x16_f16::create(builder, loc(), TypeRange(one), ValueRange(abc), attrs);
  // This class has no inherent attributes, so a string modC and a 32-bit reuseB verify here; the
  // C-modifier form refuses both.
  EXPECT_EQ(generic->getAttrDictionary().get("reuseB"), Attribute(int_(32, 1)));
  EXPECT_EQ(verifyMessage(generic), "");
  EmptyProperties e;
  OperationState s(loc(), wmma_f32_16x16x16_f16::getOperationName());
  wmma_f32_16x16x16_f16::build(builder, s, TypeRange(one), ValueRange(abc), e, {});
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<EmptyProperties>());
  auto err = [&] { return error(); };
  diags.clear();
  // Two routes with two messages: through the operation even an empty dictionary is refused, while
  // the static hook below objects to an attribute that is not a dictionary.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(dict({}), err)));
  EXPECT_EQ(message(), "error: this operation has empty properties");
  diags.clear();
  EXPECT_TRUE(failed(wmma_f32_16x16x16_f16::setPropertiesFromAttr(e, str("x"), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(wmma_f32_16x16x16_f16::getInherentAttr(&ctx, e, "modC").has_value());
}

TEST_F(WmmaFloatF32Test, CModifierBuildersAndAccessors) {
  Value v = value(vec({8}, f32()));
  Type r = vec({8}, f32());
  // Null attributes make no record; the created operation holds the defaults.
  OperationState s(loc(), wmma_f32_16x16x4_f32::getOperationName());
  // The modifier stands between b and c in the argument list, yet c is still operand #2 and the
  // text prints modC after the operands.
  wmma_f32_16x16x4_f32::build(builder, s, r, v, v, WMMACModifierAttr(), v, IntegerAttr(),
                              IntegerAttr());
  EXPECT_FALSE(s.getRawProperties());
  auto byNull = wmma_f32_16x16x4_f32::create(builder, loc(), r, v, v, WMMACModifierAttr(), v,
                                             IntegerAttr(), IntegerAttr());
  EXPECT_EQ(byNull.getModC(), WMMACModifier::none);
  EXPECT_FALSE(byNull.getReuseA());
  EXPECT_FALSE(byNull.getReuseB());
  std::string types = " : (vector<8xf32>, vector<8xf32>, vector<8xf32>) -> vector<8xf32>";
  // modC is printed even at its default, while false flags are left out; the record compared below
  // still holds all three.
  EXPECT_EQ(print(byNull), "%1 = korax.wmma.f32.16x16x4.f32 %0, %0, %0, modC = none" + types);
  EXPECT_EQ(byNull->getPropertiesAsAttribute(),
            Attribute(dict({named("modC", WMMACModifierAttr::get(&ctx, WMMACModifier::none)),
                            named("reuseA", int_(1, 0)), named("reuseB", int_(1, 0))})));

  auto op =
      wmma_f32_16x16x4_f32::create(builder, loc(), r, v, v, WMMACModifier::neg_abs, v, true, false);
  EXPECT_EQ(print(op), "%2 = korax.wmma.f32.16x16x4.f32 %0, %0, %0, modC = "
                       "neg_abs {reuseA = true}" +
                           types);
  op.setReuseB(true);
  op.setModC(WMMACModifier::abs);
  EXPECT_EQ(print(op), "%2 = korax.wmma.f32.16x16x4.f32 %0, %0, %0, modC = abs {reuseA = true, "
                       "reuseB = true}" +
                           types);
  wmma_f32_16x16x4_f32Adaptor adaptor(op);
  EXPECT_EQ(adaptor.getModC(), WMMACModifier::abs);
  EXPECT_EQ(adaptor.getReuseBAttr(), int_(1, 1));

  // The adaptor tests the flags only, reuseA first.
  auto wrong = wmma_f32_16x16x4_f32::create(builder, loc(), TypeRange{r}, v, v, WMMACModifierAttr(),
                                            v, int_(32, 1), int_(8, 0));
  std::string reuseA = "error: 'korax.wmma.f32.16x16x4.f32' op attribute 'reuseA' failed to "
                       "satisfy constraint: 1-bit signless integer attribute";
  // Both flags have a wrong width (i32 and i8), and the width decides, not the value.
  // setReuseA(false) then stores a 1-bit attribute in place of the i32 one, which lets the check
  // get as far as reuseB.
  EXPECT_EQ(adaptorMessage(wmma_f32_16x16x4_f32Adaptor(wrong)), reuseA);
  EXPECT_EQ(verifyMessage(wrong), reuseA);
  wrong.setReuseA(false);
  EXPECT_EQ(adaptorMessage(wmma_f32_16x16x4_f32Adaptor(wrong)),
            "error: 'korax.wmma.f32.16x16x4.f32' op attribute 'reuseB' failed "
            "to satisfy "
            "constraint: 1-bit signless integer attribute");

  Value abc[] = {v, v, v};
  // The generic builder returns an operation, not a result that can fail, so an attribute of the
  // wrong kind ends the process. The death test runs the statement in a child process, so this
  // module does not change.
  EXPECT_DEATH(
      {
        NamedAttribute a[] = {named("modC", int_(16, 1))};
        wmma_f32_16x16x4_f32::create(builder, loc(), TypeRange{r}, ValueRange(abc), a);
      },
      "Property conversion failed.");
}

TEST_F(WmmaFloatF32Test, CModifierRecordAndBytecode) {
  using Op = wmma_f32_16x16x32_bf16;
  auto err = [&] { return error(); };
  Op::Properties p;
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, p));
  diags.clear();
  // Fields are read in the order modC, reuseA, reuseB and stored one by one. The failure at reuseA
  // therefore leaves neg in p: the conversion is not all or nothing.
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(
      p,
      dict({named("modC", WMMACModifierAttr::get(&ctx, WMMACModifier::neg)),
            named("reuseA", str("x")), named("reuseB", int_(1, 1))}),
      err)));
  EXPECT_EQ(message(), "error: Invalid attribute `reuseA` in property conversion: \"x\"");
  EXPECT_EQ(p.modC, WMMACModifierAttr::get(&ctx, WMMACModifier::neg));
  EXPECT_FALSE(p.reuseB) << "later entries are not read";
  // Unlike the conversion, this setter reports nothing: an i16 where a modifier belongs simply
  // becomes null.
  Op::setInherentAttr(p, "modC", int_(16, 1));
  EXPECT_FALSE(p.modC) << "another kind clears the field";
  Op::setInherentAttr(p, "reuseA", int_(1, 1));
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, p, list);
  EXPECT_EQ(list.getDictionary(&ctx), dict({named("reuseA", int_(1, 1))}));
  EXPECT_NE(Op::computePropertiesHash(p), Op::computePropertiesHash(Op::Properties()));

  Value bf = value(vec({16}, bf16())), acc = value(vec({8}, f32()));
  Op op = Op::create(builder, loc(), acc.getType(), bf, bf, WMMACModifier::neg, acc, false, true);
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].attr, Attribute(WMMACModifierAttr::get(&ctx, WMMACModifier::neg)));
  EXPECT_EQ(w.entries[1].attr, Attribute(int_(1, 0)));
  EXPECT_EQ(w.entries[2].attr, Attribute(int_(1, 1)));
  for (auto &e : w.entries)
    EXPECT_TRUE(e.optional);

  // Absent fields read as null and take their defaults when the operation is
  // created.
  OperationState s(loc(), Op::getOperationName());
  // Entries are matched by position: modC, reuseA, reuseB.
  ReplayReader absent(&ctx, {Attribute(), Attribute(), int_(1, 1)}, loc());
  ASSERT_TRUE(succeeded(Op::readProperties(absent, s)));
  // Reading fills the record only; operands and the result type have to be added before creation.
  s.addOperands(ValueRange{bf, bf, acc});
  s.addType(acc.getType());
  Op read = cast<Op>(builder.create(s));
  EXPECT_EQ(read.getModC(), WMMACModifier::none);
  EXPECT_FALSE(read.getReuseA());
  EXPECT_TRUE(read.getReuseB());
  OperationState s2(loc(), Op::getOperationName());
  ReplayReader wrong(&ctx, {int_(16, 1)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(wrong, s2)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::WMMACModifierAttr, but got: 1 : i16");
}

} // namespace
} // namespace korax_test
