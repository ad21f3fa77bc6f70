// The C++ interface of the dot-product operation classes: the plain form in depth on
// "korax.dot4.f32.bf8.bf8", the clamp form on "korax.sdot4", the mixed-sign form on
// "korax.sudot4", and every class by a table of its name, constraints and flags.
#include "dialect/OpTestSupport.h"

#include <type_traits>
#include <utility>

#include "korax/DotOps.h"

namespace korax_test {
namespace {

// What the table knows of a class: its generic builder, its inherent attribute names and the
// types its values take.
struct DotClass {
  zelk::StringRef opName;
  // One signature for all the classes, so the table can build an operation without knowing which
  // flags it has.
  GenericCreate generic;
  // The number of names also tells the forms apart: none for the plain form, one for clamp, three
  // for mixed sign.
  zelk::ArrayRef<zelk::StringRef> (*names)();
  // Types are kept as text because the table exists before any context does; each test parses them
  // in its own.
  const char *ab; // the type of `a` and `b`
  const char *cr; // the type of `c` and `res`
  // The constraint as the verifier words it, placed between "must be" and "but got".
  const char *abWording;
  const char *crWording;
};

template <typename OpT>
DotClass dot(const char *ab, const char *cr, const char *abWording, const char *crWording) {
  // The values are matched to the fields by position, so a new DotClass field must be added here
  // in the same place.
  return {OpT::getOperationName(),
          &createGeneric<OpT>,
          &OpT::getAttributeNames,
          ab,
          cr,
          abWording,
          crWording};
}

const char *const kI32 = "32-bit signless integer";
const char *const kF32 = "32-bit float";
const char *const kI16Pair = "fixed-length vector of 16-bit signless integer values of length 2";
const char *const kF16Pair = "fixed-length vector of 16-bit float values of length 2";
const char *const kBF16Pair = "fixed-length vector of bfloat16 type values of length 2";

// `PairConstraintsCountElements` picks sdot2 and fdot2 by their positions, 4 and 10. Rows added
// before them shift those indexes.
const DotClass kDots[] = {
    dot<dot4_f32_bf8_bf8>("i32", "f32", kI32, kF32),
    dot<dot4_f32_bf8_fp8>("i32", "f32", kI32, kF32),
    dot<dot4_f32_fp8_bf8>("i32", "f32", kI32, kF32),
    dot<dot4_f32_fp8_fp8>("i32", "f32", kI32, kF32),
    dot<sdot2>("vector<2xi16>", "i32", kI16Pair, kI32),
    dot<sdot4>("i32", "i32", kI32, kI32),
    dot<sdot8>("i32", "i32", kI32, kI32),
    dot<udot2>("vector<2xi16>", "i32", kI16Pair, kI32),
    dot<udot4>("i32", "i32", kI32, kI32),
    dot<udot8>("i32", "i32", kI32, kI32),
    dot<fdot2>("vector<2xf16>", "f32", kF16Pair, kF32),
    dot<fdot2_f32_bf16>("vector<2xbf16>", "f32", kBF16Pair, kF32),
    dot<fdot2_f16_f16>("vector<2xf16>", "f16", kF16Pair, "16-bit float"),
    dot<fdot2_bf16_bf16>("vector<2xbf16>", "bf16", kBF16Pair, "bfloat16 type"),
    dot<sudot4>("i32", "i32", kI32, kI32),
    dot<sudot8>("i32", "i32", kI32, kI32),
};

class DotTest : public OpTest {
protected:
  // An operation of `c` made by its generic builder from values of the given types.
  Operation *make(const DotClass &c, Type a, Type b, Type acc, Type res,
                  zelk::ArrayRef<NamedAttribute> attrs = {}) {
    // The ranges passed below are views, so the values and types need named arrays that live until
    // the builder returns.
    Value ops[] = {value(a), value(b), value(acc)};
    Type types[] = {res};
    return c.generic(builder, loc(), TypeRange(types), ValueRange(ops), attrs);
  }
  std::string bad(const DotClass &c, const char *what, const char *wording, const char *type) {
    return opError(c.opName, std::string(what) + " must be " + wording + ", but got " + type);
  }
};

TEST_F(DotTest, EveryClassByTable) {
  for (const DotClass &c : kDots) {
    SCOPED_TRACE(c.opName.str());
    // No row accepts i16 in any position, so it is a wrong type for the whole table.
    Type ab = parseType(c.ab), cr = parseType(c.cr), wrong = i(16);
    Operation *good = make(c, ab, ab, cr, cr);
    EXPECT_EQ(verifyMessage(good), "");
    EXPECT_TRUE(isPure(good));
    expectEffects(good, "");
    OperationName name = good->getName();
    bool flags = !c.names().empty();
    EXPECT_EQ(name.hasInterface(BytecodeOpInterface::getInterfaceID()), flags);
    // `make` passes no attributes here, so a non-null result shows that creation itself filled in
    // the default flags. Classes without flags must give null.
    EXPECT_EQ(good->getPropertiesAsAttribute() != Attribute(), flags)
        << "created operations hold every flag";
    // Only the mixed-sign classes, the ones with three names, have a result typed as an integer.
    EXPECT_EQ(name.hasTrait<OpTrait::OneTypedResult<IntegerType>::Impl>(), c.names().size() == 3);
    EXPECT_EQ(print(good).find("{"), std::string::npos) << "false flags are left out";

    // Each value is tested on its own, in the order a, b, c, res.
    EXPECT_EQ(verifyMessage(make(c, wrong, wrong, wrong, wrong)),
              bad(c, "operand #0", c.abWording, "i16"));
    // Each step makes one more leading value valid while the rest stay wrong, so the reported
    // position moves from operand #0 through #2 to the result.
    EXPECT_EQ(verifyMessage(make(c, ab, wrong, wrong, wrong)),
              bad(c, "operand #1", c.abWording, "i16"));
    EXPECT_EQ(verifyMessage(make(c, ab, ab, wrong, wrong)),
              bad(c, "operand #2", c.crWording, "i16"));
    EXPECT_EQ(verifyMessage(make(c, ab, ab, cr, wrong)), bad(c, "result #0", c.crWording, "i16"));
  }
}

// The 2-way sources count elements in all and refuse scalable vectors and other elements.
TEST_F(DotTest, PairConstraintsCountElements) {
  // These indexes refer to the rows of sdot2 and fdot2 in `kDots`.
  const DotClass &s2 = kDots[4], &f2 = kDots[10];
  Type i32 = i(32), f32t = f32();
  // A shape of 1x2 or 2x1 holds two elements in total and passes; the rank is not tested.
  EXPECT_EQ(verifyMessage(make(s2, vec({1, 2}, i(16)), vec({2, 1}, i(16)), i32, i32)), "");
  EXPECT_EQ(verifyMessage(make(s2, vec({2}, i(16), {true}), vec({2}, i(16)), i32, i32)),
            bad(s2, "operand #0", kI16Pair, "vector<[2]xi16>"));
  EXPECT_EQ(verifyMessage(make(s2, vec({2}, f16()), vec({2}, i(16)), i32, i32)),
            bad(s2, "operand #0", kI16Pair, "vector<2xf16>"));
  EXPECT_EQ(verifyMessage(make(f2, vec({1, 2}, f16()), vec({2}, f16()), f32t, f32t)), "");
  // The first operand is valid and the second has four elements, so the message must name operand
  // #1.
  EXPECT_EQ(verifyMessage(make(f2, vec({2}, f16()), vec({4}, f16()), f32t, f32t)),
            bad(f2, "operand #1", kF16Pair, "vector<4xf16>"));
}

TEST_F(DotTest, PlainFormBuildersAndHooks) {
  Value a = value(i(32)), b = value(i(32)), c = value(f32());
  dot4_f32_bf8_bf8 op = dot4_f32_bf8_bf8::create(builder, loc(), f32(), a, b, c);
  // Worth asserting because `create` can return a null operation, as the bare module at the end of
  // this test shows.
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getA(), a);
  EXPECT_EQ(op.getB(), b);
  EXPECT_EQ(op.getC(), c);
  EXPECT_EQ(op.getRes().getType(), f32());
  dot4_f32_bf8_bf8Adaptor adaptor(op);
  EXPECT_EQ(adaptor.getC(), c);
  EXPECT_EQ(adaptorMessage(adaptor), "");
  EXPECT_TRUE(dot4_f32_bf8_bf8::getAttributeNames().empty());
  EXPECT_EQ(print(op), "%3 = korax.dot4.f32.bf8.bf8 %0, %1, %2 : (i32, i32, f32) -> f32");

  // The range form appends every type: the result-count check rejects two.
  Type two[] = {f32(), f32()};
  auto twice = dot4_f32_bf8_bf8::create(builder, loc(), TypeRange(two), a, b, c);
  EXPECT_EQ(verifyMessage(twice), "error: 'korax.dot4.f32.bf8.bf8' op requires one result");

  // The generic builder keeps every entry, "clamp" too, as a discardable attribute.
  NamedAttribute attrs[] = {named("clamp", str("x"))};
  Type one[] = {f32()};
  Value abc[] = {a, b, c};
  // The plain form has no clamp field, so even a string under that name is accepted, whereas the
  // clamp form cannot convert it.
  auto generic = dot4_f32_bf8_bf8::create(builder, loc(), TypeRange(one), ValueRange(abc), attrs);
  EXPECT_EQ(generic->getAttrDictionary().get("clamp"), Attribute(str("x")));
  EXPECT_EQ(verifyMessage(generic), "");

  // The record builder points the state at the caller's empty record.
  EmptyProperties empty;
  OperationState s(loc(), dot4_f32_bf8_bf8::getOperationName());
  dot4_f32_bf8_bf8::build(builder, s, TypeRange(one), ValueRange(abc), empty, {});
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<EmptyProperties>());

  auto err = [&] { return error(); };
  // The static hook ignores entries it has no field for, but it still insists on a dictionary, as
  // the integer below shows.
  EXPECT_TRUE(succeeded(
      dot4_f32_bf8_bf8::setPropertiesFromAttr(empty, dict({named("clamp", int_(1, 1))}), err)));
  diags.clear();
  EXPECT_TRUE(failed(dot4_f32_bf8_bf8::setPropertiesFromAttr(empty, int_(1, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  diags.clear();
  // Going through the operation is stricter than the static hook: even an empty dictionary is
  // refused, because the operation has no properties to set.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(dict({}), err)));
  EXPECT_EQ(message(), "error: this operation has empty properties");
  EXPECT_FALSE(dot4_f32_bf8_bf8::getInherentAttr(&ctx, empty, "clamp").has_value());
  // The record holds no data, so two classes that use it must agree on its hash.
  EXPECT_EQ(dot4_f32_bf8_bf8::computePropertiesHash(empty),
            fdot2_f16_f16::computePropertiesHash(empty));
  EXPECT_EQ(cast<ConditionallySpeculatable>(op.getOperation()).getSpeculatability(),
            Speculation::Speculatability::Speculatable);

  BareModule bare;
  Type bareF32 = bare.builder.getF32Type();
  Value v = bare.value(bareF32);
  EXPECT_FALSE(dot4_f32_bf8_bf8::create(bare.builder, bare.loc(), bareF32, v, v, v));
}

TEST_F(DotTest, ClampBuilders) {
  Value a = value(i(32));
  // A null clamp is left to the default; false is stored: both end as the uniqued false.
  OperationState s(loc(), sdot4::getOperationName());
  // Calling `build` alone shows the state before creation, when the default has not yet been
  // filled in.
  sdot4::build(builder, s, i(32), a, a, a, IntegerAttr());
  EXPECT_FALSE(s.getRawProperties()) << "nothing stored, no record";
  sdot4 byNull = sdot4::create(builder, loc(), i(32), a, a, a, IntegerAttr());
  sdot4 byFalse = sdot4::create(builder, loc(), i(32), a, a, a, false);
  EXPECT_EQ(byNull.getClampAttr(), int_(1, 0));
  EXPECT_EQ(byFalse.getClampAttr(), int_(1, 0));
  EXPECT_FALSE(byNull.getClamp());
  // Equality with the default hides the flag in print, so a null and an explicit false look the
  // same. The shared operand is %0 and byNull is %1, which makes byTrue %3.
  EXPECT_EQ(print(byNull), "%1 = korax.sdot4 %0, %0, %0 : (i32, i32, i32) -> i32");
  sdot4 byTrue = sdot4::create(builder, loc(), TypeRange{i(32)}, a, a, a, true);
  EXPECT_TRUE(byTrue.getClamp());
  EXPECT_EQ(print(byTrue), "%3 = korax.sdot4 %0, %0, %0 {clamp = true} : (i32, i32, i32) -> i32");
  byTrue.setClamp(false);
  // Setting false stores a 1-bit zero; it does not clear the field.
  EXPECT_EQ(byTrue.getClampAttr(), int_(1, 0));
  EXPECT_FALSE(sdot4Adaptor(byTrue).getClamp());

  // The generic builder converts any integer clamp; verification then tests its width.
  Value abc[] = {a, a, a};
  // The two entries part ways: `clamp` moves into the record with its 32-bit width, while `tag`
  // stays a discardable attribute.
  NamedAttribute wide[] = {named("clamp", int_(32, 1)), named("tag", str("t"))};
  sdot4 generic = sdot4::create(builder, loc(), TypeRange{i(32)}, ValueRange(abc), wide);
  EXPECT_EQ(generic.getClampAttr(), int_(32, 1));
  EXPECT_EQ(generic->getAttrDictionary().get("tag"), Attribute(str("t")));
  std::string clampText =
      "'korax.sdot4' op attribute 'clamp' failed to satisfy constraint: 1-bit signless integer "
      "attribute";
  EXPECT_EQ(verifyMessage(generic), "error: " + clampText);
  EXPECT_EQ(adaptorMessage(sdot4Adaptor(generic)), "error: " + clampText);
  // No clamp entry at all also ends as the default false.
  sdot4 empty = sdot4::create(builder, loc(), TypeRange{i(32)}, ValueRange(abc), {});
  EXPECT_EQ(empty.getClampAttr(), int_(1, 0));
  // A string cannot become the clamp field, and the builder then ends the process instead of
  // returning an error, so this needs a death test.
  EXPECT_DEATH(
      {
        NamedAttribute s[] = {named("clamp", str("x"))};
        udot8::create(builder, loc(), TypeRange{i(32)}, ValueRange(abc), s);
      },
      "Property conversion failed.");

  // The record builder refers to the caller's record; creating copies it.
  sdot4::Properties p;
  p.clamp = int_(1, 1);
  sdot4 fromRecord = sdot4::create(builder, loc(), TypeRange{i(32)}, ValueRange(abc), p, {});
  EXPECT_TRUE(fromRecord.getClamp());
  p.clamp = int_(1, 0);
  EXPECT_TRUE(fromRecord.getClamp());
}

TEST_F(DotTest, ClampRecordHooksAndBytecode) {
  auto err = [&] { return error(); };
  sdot4::Properties p;
  EXPECT_FALSE(sdot4::getPropertiesAsAttr(&ctx, p));
  // A dictionary without a clamp entry succeeds and leaves the field null; names it does not know
  // are passed over.
  EXPECT_TRUE(succeeded(sdot4::setPropertiesFromAttr(p, dict({named("tag", str("x"))}), err)));
  EXPECT_FALSE(p.clamp);
  // Conversion accepts any width, so 8 bits are stored here although the verifier would refuse
  // them.
  EXPECT_TRUE(succeeded(sdot4::setPropertiesFromAttr(p, dict({named("clamp", int_(8, 1))}), err)));
  EXPECT_EQ(p.clamp, int_(8, 1));
  diags.clear();
  EXPECT_TRUE(failed(sdot4::setPropertiesFromAttr(p, dict({named("clamp", str("x"))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `clamp` in property conversion: \"x\"");
  EXPECT_EQ(p.clamp, int_(8, 1)) << "unchanged on failure";

  sdot4::Properties q;
  // The hash of the empty record, kept as the baseline for the comparison after the field is set.
  zelk::hash_code none = sdot4::computePropertiesHash(q);
  sdot4::setInherentAttr(q, "clamp", int_(1, 1));
  EXPECT_NE(sdot4::computePropertiesHash(q), none);
  EXPECT_EQ(sdot4::getPropertiesAsAttr(&ctx, q), Attribute(dict({named("clamp", int_(1, 1))})));
  EXPECT_FALSE(sdot4::getInherentAttr(&ctx, q, "clam").has_value());
  NamedAttrList list;
  sdot4::populateInherentAttrs(&ctx, q, list);
  EXPECT_EQ(list.get("clamp"), Attribute(int_(1, 1)));
  sdot4::setInherentAttr(q, "clamp", str("x"));
  EXPECT_FALSE(q.clamp) << "another kind clears the field";
  // The name is still known after the field was cleared, so the optional has a value and that
  // value is a null attribute.
  EXPECT_TRUE(sdot4::getInherentAttr(&ctx, q, "clamp").has_value());

  NamedAttrList entries;
  // The list check does test the width, unlike conversion, so a 32-bit clamp fails here.
  entries.append("clamp", int_(32, 1));
  diags.clear();
  EXPECT_TRUE(failed(
      sdot4::verifyInherentAttrs(OperationName(sdot4::getOperationName(), &ctx), entries, err)));
  EXPECT_EQ(message(),
            "error: attribute 'clamp' failed to satisfy constraint: 1-bit signless integer "
            "attribute");

  // Bytecode: one optional field; an absent one is filled at creation.
  Value a = value(i(32));
  sdot4 op = sdot4::create(builder, loc(), i(32), a, a, a, true);
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 1u);
  // Clamp has a default, so it is written in the optional form and a reader must cope with its
  // absence.
  EXPECT_TRUE(w.entries[0].optional);
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(1, 1)));
  OperationState s(loc(), sdot4::getOperationName());
  // A null attribute in the replay list plays the part of an absent optional field.
  ReplayReader absent(&ctx, {Attribute()}, loc());
  // Reading an absent clamp succeeds. The state is then completed by hand with three operands and
  // a type, because `readProperties` supplies neither.
  ASSERT_TRUE(succeeded(sdot4::readProperties(absent, s)));
  s.addOperands(ValueRange{a, a, a});
  s.addType(i(32));
  EXPECT_EQ(cast<sdot4>(builder.create(s)).getClampAttr(), int_(1, 0));
  OperationState s2(loc(), sdot4::getOperationName());
  ReplayReader wrong(&ctx, {str("x")}, loc());
  diags.clear();
  EXPECT_TRUE(failed(sdot4::readProperties(wrong, s2)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
}

// The mixed-sign results are typed as integers; every other dot product's result is untyped.
static_assert(std::is_same_v<decltype(std::declval<sudot8 &>().getRes().getType()), IntegerType>);
// Checked at compile time, so a change of the accessor's return type breaks the build instead of a
// test run.
static_assert(std::is_same_v<decltype(std::declval<sdot4 &>().getRes()), Value>);

TEST_F(DotTest, MixedSignFlags) {
  Value a = value(i(32)), b = value(i(32)), c = value(i(32));
  // Builders take (res, signA, a, signB, b, c, clamp); null flags make no record.
  OperationState s(loc(), sudot4::getOperationName());
  sudot4::build(builder, s, i(32), IntegerAttr(), a, IntegerAttr(), b, c, IntegerAttr());
  EXPECT_FALSE(s.getRawProperties());
  // Only signB is true, so a flag passed or stored in the wrong place would alter the getters and
  // the printed text.
  sudot4 op = sudot4::create(builder, loc(), i(32), false, a, true, b, c, false);
  EXPECT_EQ(op.getA(), a);
  EXPECT_EQ(op.getB(), b);
  EXPECT_EQ(op.getC(), c);
  EXPECT_FALSE(op.getSignA());
  EXPECT_TRUE(op.getSignB());
  EXPECT_FALSE(op.getClamp());
  EXPECT_EQ(print(op), "%3 = korax.sudot4 %0, %1, %2 {signB = true} : (i32, i32, i32) -> i32");
  op.setSignA(true);
  op.setClamp(true);
  sudot4Adaptor adaptor(op);
  EXPECT_TRUE(adaptor.getSignA());
  EXPECT_EQ(adaptor.getClampAttr(), int_(1, 1));
  EXPECT_EQ(names(sudot4::getAttributeNames()),
            (std::vector<zelk::StringRef>{"clamp", "signA", "signB"}));
  // Null handles for the three flags must each end as a 1-bit false once the operation is created.
  sudot8 byNull =
      sudot8::create(builder, loc(), i(32), IntegerAttr(), a, IntegerAttr(), b, c, IntegerAttr());
  EXPECT_EQ(byNull->getPropertiesAsAttribute(),
            Attribute(dict({named("clamp", int_(1, 0)), named("signA", int_(1, 0)),
                            named("signB", int_(1, 0))})));

  // Verification and the adaptor test signA, signB, clamp; conversion and bytecode go in
  // ASCII order: clamp, signA, signB.
  sudot4 wrong =
      sudot4::create(builder, loc(), i(32), IntegerAttr(), a, int_(8, 1), b, c, int_(32, 1));
  std::string signB = "error: 'korax.sudot4' op attribute 'signB' failed to satisfy constraint: "
                      "1-bit signless integer attribute";
  // signB is 8 bits wide and clamp 32, so both are wrong; signB is reported because it is tested
  // first. In ASCII order clamp would have been named.
  EXPECT_EQ(verifyMessage(wrong), signB);
  EXPECT_EQ(adaptorMessage(sudot4Adaptor(wrong)), signB);
  auto err = [&] { return error(); };
  sudot4::Properties p;
  diags.clear();
  EXPECT_TRUE(failed(sudot4::setPropertiesFromAttr(
      p, dict({named("clamp", int_(1, 1)), named("signA", str("x")), named("signB", int_(1, 1))}),
      err)));
  EXPECT_EQ(message(), "error: Invalid attribute `signA` in property conversion: \"x\"");
  // Clamp comes before the failing signA, so its value stays in the record, while signB after it
  // is never reached.
  EXPECT_EQ(p.clamp, int_(1, 1));
  EXPECT_FALSE(p.signB) << "later entries are not read";

  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(1, 1)));
  EXPECT_EQ(w.entries[1].attr, Attribute(int_(1, 1)));
  EXPECT_EQ(w.entries[2].attr, Attribute(int_(1, 1)));
  // With the three flags all true the entries look alike and say nothing about order. Clearing
  // signA alone shows that it takes the second place.
  op.setSignA(false);
  RecordingWriter w2;
  op.writeProperties(w2);
  EXPECT_EQ(w2.entries[1].attr, Attribute(int_(1, 0))) << "signA second";
  OperationState rs(loc(), sudot4::getOperationName());
  // The string falls on signA, so clamp is read, the second entry fails and the third is not
  // consumed.
  ReplayReader reader(&ctx, {int_(1, 1), str("x"), int_(1, 1)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(sudot4::readProperties(reader, rs)));
  EXPECT_EQ(reader.consumed(), 2u);
}

} // namespace
} // namespace korax_test
