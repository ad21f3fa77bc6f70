// The C++ interface of the MFMA classes with f64 or i32 results and of the scaled MFMA classes:
// one class of each model in depth (builders, accessors, adaptor, properties conversion, hash,
// bytecode fields, interfaces), the others by table.
#include "FamilyClasses.h"
#include "dialect/OpTestSupport.h"

#include <map>
#include <type_traits>

#include "korax/MfmaF64I32Ops.h"

namespace korax_test {
namespace {

//===----------------------------------------------------------------------===//
// MFMA with f64 and i32 results
//===----------------------------------------------------------------------===//

// The types of a (and b) and of c (and the result) of each operation.
const std::map<std::string, std::pair<const char *, const char *>> kMfmaTypes = {
    {"korax.mfma.f64.16x16x4f64", {"f64", "vector<4xf64>"}},
    {"korax.mfma.f64.4x4x4f64", {"f64", "f64"}},
    {"korax.mfma.i32.16x16x16i8", {"i32", "vector<4xi32>"}},
    {"korax.mfma.i32.16x16x32.i8", {"i64", "vector<4xi32>"}},
    {"korax.mfma.i32.16x16x4i8", {"i32", "vector<16xi32>"}},
    {"korax.mfma.i32.16x16x64.i8", {"vector<4xi32>", "vector<4xi32>"}},
    {"korax.mfma.i32.32x32x16.i8", {"i64", "vector<16xi32>"}},
    {"korax.mfma.i32.32x32x32.i8", {"vector<4xi32>", "vector<16xi32>"}},
    {"korax.mfma.i32.32x32x4i8", {"i32", "vector<32xi32>"}},
    {"korax.mfma.i32.32x32x8i8", {"i32", "vector<16xi32>"}},
    {"korax.mfma.i32.4x4x4i8", {"i32", "vector<4xi32>"}},
};

// blgp holds the negation modifiers in the f64 classes, a lane permutation in the i32 ones.
static_assert(std::is_same_v<decltype(mfma_f64_16x16x4f64::Properties::blgp), MFMANegModifierAttr>);
// Part of the build, not of a test run: a class whose attribute kind changes stops compiling here.
static_assert(std::is_same_v<decltype(mfma_f64_4x4x4f64::Properties::blgp), MFMANegModifierAttr>);
// This class stands for the i32 group in the run-time tests of blgp below.
static_assert(std::is_same_v<decltype(mfma_i32_4x4x4i8::Properties::blgp), MFMAPermBAttr>);
// The getter gives the enum value itself, while the record field above it is an attribute handle.
static_assert(
    std::is_same_v<decltype(std::declval<mfma_i32_16x16x32_i8 &>().getBlgp()), MFMAPermB>);
// The scalar 4x4x4 f64 form types its result as a plain type, the others as a vector.
static_assert(std::is_same_v<decltype(std::declval<mfma_f64_4x4x4f64 &>().getType()), Type>);
// The narrower return type lets callers use vector methods without a cast; it holds where the
// result is a vector in each valid instance.
static_assert(
    std::is_same_v<decltype(std::declval<mfma_f64_16x16x4f64 &>().getType()), VectorType>);
static_assert(std::is_same_v<decltype(std::declval<mfma_i32_32x32x4i8 &>().getType()), VectorType>);
static_assert(std::is_same_v<decltype(std::declval<mfma_i32_32x32x4i8 &>().getRes()),
                             TypedValue<VectorType>>);
// A class with an f64 result cannot offer a vector-typed value, so callers must inspect the type
// themselves.
static_assert(std::is_same_v<decltype(std::declval<mfma_f64_4x4x4f64 &>().getRes()), Value>);
// The scaled result may be f32 or a vector of f32: a plain value.
static_assert(
    std::is_same_v<decltype(std::declval<mfma_scale_f32_16x16x128_f8f6f4 &>().getRes()), Value>);

// The alias Blgp is taken from the class's own getter, so one test body can pass a MFMANegModifier
// to the f64 classes and a MFMAPermB to the i32 ones.
template <typename OpT> class MfmaClassTest : public OpClassTest<OpT> {
protected:
  using Blgp = decltype(std::declval<OpT &>().getBlgp());
  // The row is found by operation name and its text is parsed into a type. A class without a row
  // makes at() throw std::out_of_range.
  Type abType() { return this->parseType(kMfmaTypes.at(this->name()).first); }
  Type crType() { return this->parseType(kMfmaTypes.at(this->name()).second); }
};
using MfmaClasses = ::testing::Types<mfma_f64_16x16x4f64, mfma_f64_4x4x4f64, mfma_i32_16x16x16i8,
                                     mfma_i32_16x16x32_i8, mfma_i32_16x16x4i8, mfma_i32_16x16x64_i8,
                                     mfma_i32_32x32x16_i8, mfma_i32_32x32x32_i8, mfma_i32_32x32x4i8,
                                     mfma_i32_32x32x8i8, mfma_i32_4x4x4i8>;
TYPED_TEST_SUITE(MfmaClassTest, MfmaClasses, ClassNames);

// The instance stays in the module until the end, where text and bytecode are each turned back
// into a module and compared. Anything else created on the way must be removed first.
TYPED_TEST(MfmaClassTest, ValidInstanceVerifiesAndRoundTrips) {
  Value ab = this->value(this->abType()), c = this->value(this->crType());
  using Blgp = typename TestFixture::Blgp;
  // The number 1 is valid in both enums: a single flag in the negation bitfield, and
  // bcast_first_32 in the lane permutation.
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->crType(), ab, ab, c, 4u, 1u,
                                   static_cast<Blgp>(1));
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_EQ(op.getBlgp(), static_cast<Blgp>(1));
  // getType() returns Type or VectorType depending on the class; the conversion to Type gives both
  // the same comparison.
  EXPECT_EQ(Type(op.getType()), this->crType());
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()),
            (std::vector<zelk::StringRef>{"abid", "blgp", "cbsz"}));
  EXPECT_TRUE(isa<BytecodeOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  // An operand of the result's type fails at operand #0 (the 16x16x64 form takes the same
  // vector for both: there a result-typed value passes).
  if (this->abType() != this->crType()) {
    // c takes the place of a. For the 16x16x4 f64 class this is a vector<4xf64> where an f64 is
    // required.
    TypeParam wrong =
        TypeParam::create(this->builder, this->loc(), this->crType(), c, ab, c, 0u, 0u, Blgp());
    // Just the beginning of the message is compared, since the rest names a constraint that
    // differs from class to class.
    std::string expected = this->prefixed("operand #0 must be ");
    EXPECT_EQ(this->verifyMessage(wrong).substr(0, expected.size()), expected);
    // The faulty operation must go before the module is printed; left in place it would appear in
    // the text that is parsed again below.
    wrong->erase();
  }
  std::string text = this->print(this->module);
  // The search stops after abid because the keyword that follows depends on the class.
  EXPECT_NE(text.find(this->name() + " %0, %0, %1, 4, 1, "), std::string::npos) << text;
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back);
  // The text printed from the parsed module must equal the first text, which proves that nothing
  // the printer shows is lost in parsing.
  EXPECT_EQ(this->print(back.get()), text);
  EXPECT_EQ(this->bytecodeText(), text);
}

TEST(MfmaF64I32Family, RegistersThirteenClasses) {
  VYRAContext ctx;
  // The test has no fixture and thus its own context, in which the dialect must be loaded for its
  // operations to be registered.
  ctx.getOrLoadDialect<KORAXDialect>();
  // The scaled classes have no row in kMfmaTypes, so their names are added by hand to the eleven
  // from the map.
  std::vector<std::string> names = {"korax.mfma.scale.f32.16x16x128.f8f6f4",
                                    "korax.mfma.scale.f32.32x32x64.f8f6f4"};
  for (const auto &entry : kMfmaTypes)
    names.push_back(entry.first);
  // A std::map drops a repeated key without a word; the count of 11 plus 2 catches such a slip in
  // the table.
  EXPECT_EQ(names.size(), 13u);
  EXPECT_EQ(familyMismatch(ctx, "MfmaF64I32", names), "");
}

class MfmaF64Test : public OpTest {
protected:
  using Op = mfma_f64_16x16x4f64;
  using Props = Op::Properties;
  static constexpr const char *kName = "korax.mfma.f64.16x16x4f64";

  void SetUp() override {
    // ab serves as a and as b, and is made before c. The printed text expected in
    // AccessorsAndAdaptor, with %0 twice and then %1, rests on this.
    ab = value(f64());
    c = value(vec({4}, f64()));
  }
  Type v4f64() { return vec({4}, f64()); }
  // Takes raw bits, so that tests can build values the keywords do not cover: 7 verifies, while 8
  // and 9 contain a bit without a keyword.
  MFMANegModifierAttr neg(unsigned bits) {
    return MFMANegModifierAttr::get(&ctx, static_cast<MFMANegModifier>(bits));
  }
  // This kind belongs to the i32 classes; in the tests of the f64 class it serves as the wrong
  // kind for blgp.
  MFMAPermBAttr perm(unsigned v) { return MFMAPermBAttr::get(&ctx, static_cast<MFMAPermB>(v)); }
  // Null handles are accepted and stored as null, which lets the tests leave out one attribute at
  // a time.
  Op make(IntegerAttr cbsz, IntegerAttr abid, MFMANegModifierAttr blgp) {
    return Op::create(builder, loc(), v4f64(), ab, ab, c, cbsz, abid, blgp);
  }
  static std::string err(const std::string &text) { return opError(kName, text); }

  Value ab, c;
};

TEST_F(MfmaF64Test, AccessorsAndAdaptor) {
  // The two flags combine to 5, and the printer writes them joined by a bar. cbsz is stored as an
  // i32, so 4294967295 is printed as -1 and yet read back unsigned.
  Op op = Op::create(builder, loc(), v4f64(), ab, ab, c, 4294967295u, 0u,
                     MFMANegModifier::neg_a | MFMANegModifier::neg_c);
  EXPECT_EQ(op.getCbsz(), 4294967295u);
  EXPECT_EQ(op.getCbszAttr(), int_(32, -1));
  EXPECT_EQ(op.getAbidAttr(), int_(32, 0));
  EXPECT_EQ(static_cast<uint32_t>(op.getBlgp()), 5u);
  EXPECT_EQ(print(op), "%2 = korax.mfma.f64.16x16x4f64 %0, %0, %1, -1, 0, neg_a|neg_c : (f64, "
                       "f64, vector<4xf64>) -> vector<4xf64>");
  // Made before the setters run. Later checks build a new adaptor each time, because this one
  // keeps the old values.
  Op::Adaptor before(op);
  op.setCbsz(7);
  op.setBlgp(MFMANegModifier::none);
  EXPECT_EQ(before.getCbsz(), 4294967295u) << "an adaptor copies the record when it is made";
  EXPECT_EQ(Op::Adaptor(op).getCbsz(), 7u);
  EXPECT_EQ(Op::Adaptor(op).getBlgp(), MFMANegModifier::none);
  EXPECT_EQ(Op::Adaptor(op).getOperands().size(), 3u);
  EXPECT_TRUE(Op::Adaptor(op).getRegions().empty());
  // The operation name does not contain "neg", so a match could come from a printed flag alone.
  EXPECT_EQ(print(op).find("neg"), std::string::npos) << "no flag prints none";

  // A bit without a keyword is stored as given; the text falls back to the full attribute and
  // the verifier refuses the value.
  op.setBlgp(static_cast<MFMANegModifier>(8));
  EXPECT_EQ(static_cast<uint32_t>(op.getBlgp()), 8u);
  EXPECT_NE(print(op).find("#korax.mfma_neg_modifier"), std::string::npos) << print(op);
  // This line asks for some refusal; the full text is compared in VerificationAndAdaptorOrder.
  EXPECT_NE(verifyMessage(op), "");

  // The same path for an i32 class: 9 has no permutation keyword, so the attribute is printed in
  // full. Setting bcast_first_16 afterwards replaces it with the value 4.
  mfma_i32_4x4x4i8 i8 =
      mfma_i32_4x4x4i8::create(builder, loc(), vec({4}, i(32)), value(i(32)), value(i(32)),
                               value(vec({4}, i(32))), 0u, 0u, static_cast<MFMAPermB>(9));
  EXPECT_EQ(static_cast<uint32_t>(i8.getBlgp()), 9u);
  EXPECT_NE(print(i8).find("#korax.mfma_perm_b"), std::string::npos) << print(i8);
  i8.setBlgp(MFMAPermB::bcast_first_16);
  EXPECT_EQ(static_cast<uint32_t>(i8.getBlgp()), 4u);
}

TEST_F(MfmaF64Test, VerificationAndAdaptorOrder) {
  struct Case {
    // In make's argument order. Each row gives the expected text twice, because the verifier and
    // the adaptor part ways in the row with neg(9).
    IntegerAttr cbsz, abid;
    MFMANegModifierAttr blgp;
    std::string invariants, adaptor;
  };
  const std::string cbszWidth =
      err("attribute 'cbsz' failed to satisfy constraint: 32-bit signless integer attribute");
  // Presence goes before constraints: the second row has a 64-bit cbsz but reports the absent
  // abid. With both integers at 64 bits cbsz is reported first. In the row with neg(9), which is 8
  // plus 1, the 8 is what the verifier refuses. The values 100 and -1 pass, since only the integer
  // type is tested.
  const Case cases[] = {
      {{}, {}, {}, err("requires attribute 'abid'"), err("requires attribute 'abid'")},
      {int_(64, 0), {}, neg(0), err("requires attribute 'abid'"), err("requires attribute 'abid'")},
      {int_(32, 0),
       int_(32, 0),
       {},
       err("requires attribute 'blgp'"),
       err("requires attribute 'blgp'")},
      {{}, int_(32, 0), neg(0), err("requires attribute 'cbsz'"), err("requires attribute 'cbsz'")},
      {int_(64, 0), int_(64, 0), neg(0), cbszWidth, cbszWidth},
      // Any blgp value passes the adaptor; the verifier refuses bits without a keyword.
      {int_(32, 100), int_(32, -1), neg(9),
       err("attribute 'blgp' failed to satisfy constraint: "
           "negation modifier bitfield for gfx94x "
           "double-precision MFMA"),
       ""},
      {int_(32, 100), int_(32, -1), neg(7), "", ""},
  };
  for (const Case &k : cases) {
    Op op = make(k.cbsz, k.abid, k.blgp);
    EXPECT_EQ(verifyMessage(op), k.invariants);
    EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), k.adaptor);
  }
  // Attribute constraints come before operand types, and c before the result.
  Op op = make(int_(64, 0), int_(32, 0), neg(0));
  // Now two faults exist, the 64-bit cbsz and an f32 operand, and the attribute is the one
  // reported.
  op->setOperand(0, value(f32()));
  EXPECT_EQ(verifyMessage(op), cbszWidth);
  // The setter writes an i32 attribute and so mends the width, which brings the operand fault to
  // the front.
  op.setCbsz(0);
  EXPECT_EQ(verifyMessage(op), err("operand #0 must be 64-bit float, but got f32"));
  // The first operand is put back so that the check can get as far as operand #2.
  op->setOperand(0, ab);
  op->setOperand(2, value(vec({4}, f32())));
  EXPECT_EQ(verifyMessage(op), err("operand #2 must be fixed-length vector of 64-bit float values "
                                   "of length 4, but got vector<4xf32>"));
}

TEST_F(MfmaF64Test, BlgpKindInConversionsAndChecks) {
  auto onError = [&] { return error(); };
  Props f;
  // A value other than the 2 in the dictionary, so that an untouched field can be told from an
  // overwritten one.
  f.cbsz = int_(32, 9);
  // The same dictionary goes to both classes. The lane permutation in it is the wrong kind for the
  // f64 class and the right one for the i32 class.
  Attribute entries =
      dict({named("abid", int_(32, 1)), named("blgp", perm(1)), named("cbsz", int_(32, 2))});
  diags.clear();
  EXPECT_EQ(checkMessage(Op::setPropertiesFromAttr(f, entries, onError)),
            "error: Invalid attribute `blgp` in property conversion: #korax.mfma_perm_b "
            "bcast_first_32");
  EXPECT_EQ(f.abid, int_(32, 1)) << "fields before the failing entry are stored";
  EXPECT_EQ(f.cbsz, int_(32, 9));
  mfma_i32_4x4x4i8::Properties p;
  EXPECT_TRUE(succeeded(mfma_i32_4x4x4i8::setPropertiesFromAttr(p, entries, onError)))
      << "a lane permutation is the i32 classes' kind";
  EXPECT_EQ(p.blgp, perm(1));

  // The list check: blgp with its own constraint; the first failing name alone.
  auto check = [&](auto tag, std::vector<NamedAttribute> list) {
    using OpT = decltype(tag);
    // The tag carries a class and no data: a default-made operation handle is passed, and just its
    // type is used. This lets one lambda test several classes.
    NamedAttrList attrs(list);
    diags.clear();
    return checkMessage(
        OpT::verifyInherentAttrs(OperationName(OpT::getOperationName(), &ctx), attrs, onError));
  };
  // The permutation has the value 0, which would be valid as a modifier, so the refusal comes from
  // the kind alone. The next check is the same with the roles exchanged.
  EXPECT_EQ(check(Op(), {named("blgp", perm(0))}),
            "error: attribute 'blgp' failed to satisfy constraint: negation modifier bitfield for "
            "gfx94x double-precision MFMA");
  EXPECT_EQ(check(mfma_i32_4x4x4i8(), {named("blgp", neg(0))}),
            "error: attribute 'blgp' failed to satisfy constraint: permutations of the lanes "
            "storing B in an MFMA");
  // All three entries are wrong and abid stands last in the list, but it is the one reported. The
  // 1-bit integer fails on its width.
  EXPECT_EQ(
      check(Op(), {named("cbsz", str("s")), named("blgp", int_(32, 0)), named("abid", int_(1, 0))}),
      "error: attribute 'abid' failed to satisfy constraint: 32-bit signless integer "
      "attribute");
  // Names the class does not know are passed over, whatever their kind.
  EXPECT_EQ(check(Op(), {named("x", str("s"))}), "");

  // The bytecode reader names the class's kind.
  struct ReadCase {
    std::string message;
    // readProperties is static with one signature in the classes, so a plain function pointer lets
    // the table mix them.
    zelk::LogicalResult (*read)(DialectBytecodeReader &, OperationState &);
    const char *name;
  };
  const ReadCase reads[] = {
      {"error: expected vyra::KORAX::MFMANegModifierAttr, but got: 1 : i32", &Op::readProperties,
       kName},
      {"error: expected vyra::KORAX::MFMAPermBAttr, but got: 1 : i32",
       &mfma_i32_4x4x4i8::readProperties, "korax.mfma.i32.4x4x4i8"},
  };
  for (const ReadCase &r : reads) {
    OperationState s(loc(), r.name);
    // The stream is read as abid, blgp, cbsz. The 2 is accepted for abid and the 1 fails for blgp,
    // so the message quotes "1 : i32".
    ReplayReader reader(&ctx, {int_(32, 2), int_(32, 1), int_(32, 3)}, loc());
    diags.clear();
    EXPECT_TRUE(failed(r.read(reader, s)));
    EXPECT_EQ(message(), r.message);
    EXPECT_EQ(reader.consumed(), 2u) << "cbsz is not read";
  }
  OperationState s(loc(), kName);
  // The same stream once more, for a look at the record left behind. The result is discarded
  // because the loop above has already checked the failure.
  ReplayReader reader(&ctx, {int_(32, 2), int_(32, 1), int_(32, 3)}, loc());
  (void)Op::readProperties(reader, s);
  Props &read = s.getOrAddProperties<Props>();
  EXPECT_EQ(read.abid, int_(32, 2));
  EXPECT_FALSE(read.blgp) << "the mismatched field stays null";
}

TEST_F(MfmaF64Test, RecordByNameHashAndBytecode) {
  Props p;
  p.blgp = neg(5);
  // Just the fields that are set become entries; a record with none gives a null attribute.
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, p), dict({named("blgp", neg(5))}));
  Props none;
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, none));
  // A known name with a null field gives an optional that holds a null attribute, and an unknown
  // name gives an empty optional. Callers have to tell the two apart.
  ASSERT_TRUE(Op::getInherentAttr(&ctx, none, "blgp").has_value());
  EXPECT_FALSE(*Op::getInherentAttr(&ctx, none, "blgp"));
  // Near misses in case, length and spacing, and a name that belongs to the scaled classes.
  for (const char *other : {"BLGP", "blg", "blgp ", "opselA"})
    EXPECT_FALSE(Op::getInherentAttr(&ctx, p, other).has_value()) << other;
  // Setting through a name of another class has no effect on the record.
  Op::setInherentAttr(p, "opselA", int_(32, 1));
  EXPECT_EQ(p.blgp, neg(5));
  Op::setInherentAttr(p, "blgp", int_(32, 1));
  EXPECT_FALSE(p.blgp) << "an attribute of another kind clears blgp";
  p.abid = int_(32, 1);
  p.cbsz = int_(32, 2);
  NamedAttrList list;
  list.append("tag", str("t"));
  Op::populateInherentAttrs(&ctx, p, list);
  // blgp was cleared above, so two fields follow the existing "tag" entry, in name order.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.begin()[1].getName().getValue(), "abid");
  EXPECT_EQ(list.begin()[2].getName().getValue(), "cbsz");

  // cbsz is 1 and abid is 2, so the first entry written must be the 2.
  Op op = make(int_(32, 1), int_(32, 2), neg(4));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 3u);
  EXPECT_EQ(writer.entries[0].attr, Attribute(int_(32, 2))) << "abid, blgp, cbsz";
  EXPECT_EQ(writer.entries[1].attr, Attribute(neg(4)));
  EXPECT_EQ(writer.entries[2].attr, Attribute(int_(32, 1)));
  OperationState s(loc(), kName);
  ReplayReader reader(&ctx, {int_(32, 2), neg(4), int_(32, 1)}, loc());
  EXPECT_TRUE(succeeded(Op::readProperties(reader, s)));
  EXPECT_EQ(s.getOrAddProperties<Props>(), op.getProperties());

  Props same = op.getProperties(), swapped = op.getProperties();
  // abid and cbsz have the same type and different values, 2 and 1. The exchange alone must change
  // the hash, which shows that the hash depends on position.
  std::swap(swapped.abid, swapped.cbsz);
  EXPECT_EQ(Op::computePropertiesHash(same), Op::computePropertiesHash(op.getProperties()));
  EXPECT_NE(Op::computePropertiesHash(swapped), Op::computePropertiesHash(op.getProperties()));
}

TEST_F(MfmaF64Test, Builders) {
  // A missing attribute is no obstacle to building; the verifier is what reports it.
  EXPECT_EQ(verifyMessage(make(int_(32, 0), int_(32, 0), {})), err("requires attribute 'blgp'"));
  Op ranged = Op::create(builder, loc(), TypeRange(), ab, ab, c, 0u, 0u, MFMANegModifier::none);
  EXPECT_EQ(ranged->getNumResults(), 0u);
  EXPECT_EQ(verifyMessage(ranged), err("requires one result"));

  // The generic builder converts the three entries and keeps every entry in the list.
  std::vector<NamedAttribute> attrs = {named("cbsz", int_(32, 1)), named("abid", int_(32, 2)),
                                       named("blgp", neg(3))};
  Op generic = Op::create(builder, loc(), TypeRange(v4f64()), ValueRange{ab, ab, c}, attrs);
  // The list has cbsz before abid, and the record is still equal to make's: entries are matched by
  // name, not by position.
  EXPECT_EQ(generic.getProperties(), make(int_(32, 1), int_(32, 2), neg(3)).getProperties());
  EXPECT_EQ(generic->getAttrDictionary().get("blgp"), Attribute(neg(3)));
  OperationState others(loc(), kName);
  // The list is not empty but holds none of the three names. That is enough to create a record,
  // unlike an empty list, which the scaled tests show to leave the state without one.
  Op::build(builder, others, TypeRange(v4f64()), ValueRange{ab, ab, c}, {named("x", str("x"))});
  ASSERT_TRUE(others.getRawProperties()) << "a record, with all three fields absent";
  EXPECT_EQ(others.getOrAddProperties<Props>(), Props());
  // The value 0 does not help: a permutation is the wrong kind for this class, and the conversion
  // ends the process.
  std::vector<NamedAttribute> bad = {named("blgp", perm(0))};
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(v4f64()), ValueRange{ab, ab, c}, bad),
               "Property conversion failed.");

  // The record builder on a state that already holds a record releases it and refers to the
  // caller's; builders that fill a record refuse one of another class.
  Props absent;
  OperationState held(loc(), kName);
  // Gives the state a record of its own, so that the next call has something to release.
  held.getOrAddProperties<Props>().cbsz = int_(32, 5);
  Op::build(builder, held, TypeRange(v4f64()), ValueRange{ab, ab, c}, absent, {});
  // The state holds the address of the caller's record and not a copy. The record must therefore
  // outlive the state's use of it.
  EXPECT_EQ(held.getRawProperties().get(), static_cast<void *>(&absent));
  EXPECT_FALSE(held.ownsProperties());
  // create takes the same record, and its null fields reach the verifier, which names the first
  // one.
  Op bare = Op::create(builder, loc(), TypeRange(v4f64()), ValueRange{ab, ab, c}, absent, {});
  EXPECT_EQ(verifyMessage(bare), err("requires attribute 'abid'"));
  // The two f64 classes both keep a MFMANegModifierAttr in blgp, but their records are different
  // types. The state is refused by type, and the process ends before the record is filled.
  EXPECT_DEATH(
      {
        OperationState s(loc(), kName);
        (void)s.getOrAddProperties<mfma_f64_4x4x4f64::Properties>();
        Op::build(builder, s, v4f64(), ab, ab, c, 0u, 0u, MFMANegModifier::none);
      },
      "operation state holds properties of another type");

  ImplicitLocOpBuilder implicit(loc(3), builder);
  Op at = Op::create(implicit, v4f64(), ab, ab, c, 1u, 1u, MFMANegModifier::neg_b);
  EXPECT_EQ(at->getLoc(), loc(3));
  // Its context is separate from the fixture's, so the value, the type and the integer attribute
  // are all made in it. create then returns a null operation.
  BareModule other;
  Value v = other.value(FloatType::getF64(&other.ctx));
  IntegerAttr zero = IntegerAttr::get(IntegerType::get(&other.ctx, 32), 0);
  EXPECT_FALSE(Op::create(other.builder, other.loc(), v.getType(), v, v, v, zero, zero,
                          MFMANegModifierAttr()));
}

//===----------------------------------------------------------------------===//
// Scaled MFMA
//===----------------------------------------------------------------------===//

// The two scaled classes are alike in everything but their names.
template <typename OpT> class ScaledClassTest : public OpClassTest<OpT> {};
using ScaledClasses =
    ::testing::Types<mfma_scale_f32_16x16x128_f8f6f4, mfma_scale_f32_32x32x64_f8f6f4>;
// Both classes go through the same steps; the expected texts take the operation name from the
// fixture.
TYPED_TEST_SUITE(ScaledClassTest, ScaledClasses, ClassNames);

TYPED_TEST(ScaledClassTest, LengthsAreFreeAndTheResultMayBeScalar) {
  // The lengths 8, 2 and 16 are unrelated on purpose, and the result below is a plain f32: the
  // verifier ties none of them together.
  Value a = this->value(this->vec({8}, this->i(32))), b = this->value(this->vec({2}, this->i(32)));
  Value c = this->value(this->vec({16}, this->f32())), s = this->value(this->i(32));
  // Attributes and scale operands alternate in the arguments: cbsz, blgp, opselA, scaleA, opselB,
  // scaleB. One i32 value serves both scales and is printed as %3 twice.
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->f32(), a, b, c,
                                   MatrixFormat::fp6_e3m2, MatrixFormat::fp4_e2m1, 7u, s, 1u, s);
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()),
            (std::vector<zelk::StringRef>{"blgp", "cbsz", "opselA", "opselB"}));
  EXPECT_TRUE(isa<BytecodeOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  // The printed line keeps the alternating order, but the type list in parentheses covers the five
  // operands alone, with the two scales last.
  EXPECT_EQ(this->print(op), "%4 = " + this->name() +
                                 " %0, %1, %2, fp6_e3m2, fp4_e2m1, 7, %3, 1, %3 : (vector<8xi32>, "
                                 "vector<2xi32>, vector<16xf32>, i32, i32) -> f32");
  std::string text = this->print(this->module);
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back);
  EXPECT_EQ(this->print(back.get()), text);
  EXPECT_EQ(this->bytecodeText(), text);
}

TYPED_TEST(ScaledClassTest, VerificationOrder) {
  Value a = this->value(this->vec({8}, this->i(32))), c = this->value(this->vec({4}, this->f32()));
  Value s = this->value(this->i(32));
  MatrixFormatAttr fmt = MatrixFormatAttr::get(&this->ctx, MatrixFormat::fp8_e5m2);
  IntegerAttr i32v = this->int_(32, 0), i64v = this->int_(64, 0);
  struct Case {
    // Argument order, with cbsz first; the checks take blgp first.
    MatrixFormatAttr cbsz, blgp;
    IntegerAttr opselA, opselB;
    const char *expected; // after the operation prefix; "" when it verifies
  };
  // With both formats absent blgp is named, which shows name order. A 64-bit opselA together with
  // an absent opselB reports the absence, and two 64-bit selectors report opselA. The unsigned
  // attribute has the right width and fails on signedness.
  const Case cases[] = {
      {{}, {}, i32v, i32v, "requires attribute 'blgp'"},
      {{}, fmt, i32v, i32v, "requires attribute 'cbsz'"},
      {fmt, fmt, {}, {}, "requires attribute 'opselA'"},
      // Every presence check comes before the constraints.
      {fmt, fmt, i64v, {}, "requires attribute 'opselB'"},
      {fmt, fmt, i64v, i64v,
       "attribute 'opselA' failed to satisfy constraint: 32-bit signless integer attribute"},
      {fmt, fmt, i32v, IntegerAttr::get(this->i(32, IntegerType::Unsigned), 0),
       "attribute 'opselB' failed to satisfy constraint: 32-bit signless integer attribute"},
      {fmt, fmt, i32v, i32v, ""},
  };
  for (const Case &k : cases) {
    TypeParam op = TypeParam::create(this->builder, this->loc(), this->vec({4}, this->f32()), a, a,
                                     c, k.cbsz, k.blgp, k.opselA, s, k.opselB, s);
    // The first character is tested, so an empty string stands for success and gets no prefix.
    std::string expected = *k.expected ? this->prefixed(k.expected) : "";
    EXPECT_EQ(this->verifyMessage(op), expected);
    // The adaptor must give the same text as the verifier in each row. This works because no row
    // holds a format without a keyword.
    EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), expected);
  }
  // The adaptor looks at no operand.
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32), s, s, s, fmt, fmt, i32v,
                                   a, i32v, a);
  // Scalars stand where vectors belong, vectors where the scales belong, and the result is an i32,
  // yet the adaptor finds no fault.
  EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), "");
  // The verifier does look at the operands and stops at the first of them.
  EXPECT_EQ(this->verifyMessage(op),
            this->prefixed("operand #0 must be ZELK dialect-compatible vector of 32-bit signless "
                           "integer, but got i32"));
}

// Takes one of the two scaled classes through builders, conversions and bytecode. The other class
// appears where a record of a foreign type is needed.
class ScaledMfmaTest : public OpTest {
protected:
  using Op = mfma_scale_f32_16x16x128_f8f6f4;
  using Props = Op::Properties;
  static constexpr const char *kName = "korax.mfma.scale.f32.16x16x128.f8f6f4";

  void SetUp() override {
    // Five separate values are made, one for each operand, so that a comparison with all() detects
    // any exchange. sa and sb have the same type and differ in identity alone.
    a = value(vec({8}, i(32)));
    b = value(vec({6}, i(32)));
    c = value(vec({4}, f32()));
    sa = value(i(32));
    sb = value(i(32));
  }
  // Operand order: the scales come last here, unlike in the arguments of the typed builders. The
  // generic and record builders take the operands this way.
  std::vector<Value> all() const { return {a, b, c, sa, sb}; }
  MatrixFormatAttr fmt(MatrixFormat f) { return MatrixFormatAttr::get(&ctx, f); }
  Type v4f32() { return vec({4}, f32()); }

  Value a, b, c, sa, sb;
};

TEST_F(ScaledMfmaTest, BuildersAccessorsAndAdaptor) {
  Op op = Op::create(builder, loc(), v4f32(), a, b, c, MatrixFormat::fp8_e5m2,
                     MatrixFormat::fp6_e2m3, 4294967295u, sa, 3u, sb);
  ASSERT_TRUE(op);
  // The builder receives the scales between the attributes and has to gather them behind c.
  EXPECT_EQ(std::vector<Value>(op->getOperands().begin(), op->getOperands().end()), all())
      << "operands in the order a, b, c, scaleA, scaleB";
  EXPECT_EQ(op.getCbsz(), MatrixFormat::fp8_e5m2);
  EXPECT_EQ(op.getBlgp(), MatrixFormat::fp6_e2m3);
  EXPECT_EQ(op.getOpselA(), 4294967295u);
  EXPECT_EQ(op.getOpselAAttr(), int_(32, -1));
  EXPECT_EQ(op.getOpselB(), 3u);

  Op::Adaptor before(op);
  // The setter stores the 9 although it is no known format; the refusal comes later, from the
  // verifier.
  op.setCbsz(static_cast<MatrixFormat>(9));
  op.setOpselB(0);
  EXPECT_EQ(static_cast<uint32_t>(op.getCbsz()), 9u) << "setters check no value";
  EXPECT_EQ(op.getOpselBAttr(), int_(32, 0));
  EXPECT_EQ(before.getCbsz(), MatrixFormat::fp8_e5m2) << "the adaptor holds a copy";
  EXPECT_EQ(before.getOpselB(), 3u);
  // scaleB is the last of the five operands.
  EXPECT_EQ(Op::Adaptor(op).getScaleB(), sb);
  // A format without a keyword is refused by the verifier.
  EXPECT_NE(verifyMessage(op), "");

  // Handles are stored as given, null included.
  OperationState s(loc(), kName);
  // Filling a state creates no operation and checks no attribute, so null handles and a 64-bit
  // selector can be inspected as stored.
  Op::build(builder, s, v4f32(), a, b, c, fmt(MatrixFormat::fp8_e4m3), MatrixFormatAttr(),
            int_(64, 1), sa, IntegerAttr(), sb);
  Props &p = s.getOrAddProperties<Props>();
  EXPECT_EQ(p.cbsz, fmt(MatrixFormat::fp8_e4m3));
  EXPECT_FALSE(p.blgp);
  EXPECT_EQ(p.opselA, int_(64, 1));
  EXPECT_FALSE(p.opselB);

  ImplicitLocOpBuilder implicit(loc(7), builder);
  // The range form adds both result types. The operation is created all the same, and the verifier
  // refuses it.
  Op at = Op::create(implicit, TypeRange{v4f32(), v4f32()}, a, b, c, MatrixFormat::fp8_e4m3,
                     MatrixFormat::fp8_e4m3, 0u, sa, 0u, sb);
  EXPECT_EQ(at->getLoc(), loc(7));
  EXPECT_EQ(verifyMessage(at), opError(kName, "requires one result"));
}

TEST_F(ScaledMfmaTest, GenericAndPropertiesBuilders) {
  Op empty = Op::create(builder, loc(), TypeRange(v4f32()), all(), {});
  // The fields are null because no attributes were given, and blgp is the first name in the order
  // of the checks.
  EXPECT_EQ(verifyMessage(empty), opError(kName, "requires attribute 'blgp'"));
  OperationState none(loc(), kName);
  Op::build(builder, none, TypeRange(v4f32()), all(), {});
  EXPECT_FALSE(none.getRawProperties()) << "no attributes, no record";

  // Four entries belong to the record, and "tag" is an ordinary attribute that must survive beside
  // them.
  std::vector<NamedAttribute> attrs = {
      named("cbsz", fmt(MatrixFormat::fp4_e2m1)), named("blgp", fmt(MatrixFormat::fp8_e5m2)),
      named("opselA", int_(32, 1)), named("opselB", int_(32, 2)), named("tag", str("t"))};
  Op generic = Op::create(builder, loc(), TypeRange(v4f32()), all(), attrs);
  EXPECT_EQ(verifyMessage(generic), "");
  EXPECT_EQ(generic.getCbsz(), MatrixFormat::fp4_e2m1);
  EXPECT_EQ(generic->getAttrDictionary().get("tag"), Attribute(str("t")));
  std::vector<NamedAttribute> bad = {named("blgp", int_(32, 1))};
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(v4f32()), all(), bad),
               "Property conversion failed.");

  // The record builder refers to the caller's record, releasing one the state held.
  Props rec = generic.getProperties();
  OperationState held(loc(), kName);
  // The owned record has 9, the caller's has 1 and the list entry has 5, so the value found
  // afterwards tells which source was used.
  held.getOrAddProperties<Props>().opselA = int_(32, 9);
  Op::build(builder, held, TypeRange(v4f32()), all(), rec, {named("opselA", int_(32, 5))});
  // The state refers to rec itself, so rec has to stay alive for as long as the state uses it.
  EXPECT_EQ(held.getRawProperties().get(), static_cast<void *>(&rec));
  EXPECT_FALSE(held.ownsProperties());
  EXPECT_EQ(rec.opselA, int_(32, 1)) << "the entry is not converted";
  Op copy = Op::create(builder, loc(), TypeRange(v4f32()), all(), rec, {});
  // The change is made after creation; the operation still reads 1.
  rec.opselA = int_(32, 7);
  EXPECT_EQ(copy.getOpselA(), 1u) << "the operation holds its own copy";

  // The two scaled classes are alike but for their names, and still one does not accept the
  // other's record in a state.
  EXPECT_DEATH(
      {
        OperationState s(loc(), kName);
        (void)s.getOrAddProperties<mfma_scale_f32_32x32x64_f8f6f4::Properties>();
        Op::build(builder, s, v4f32(), a, b, c, MatrixFormat::fp8_e4m3, MatrixFormat::fp8_e4m3, 0u,
                  sa, 0u, sb);
      },
      "operation state holds properties of another type");
}

TEST_F(ScaledMfmaTest, DictionaryConversion) {
  auto onError = [&] { return error(); };
  MatrixFormatAttr f = fmt(MatrixFormat::fp6_e3m2);
  struct Case {
    const char *what;
    std::vector<NamedAttribute> entries;
    const char *message;
    Attribute blgp, cbsz, opselA;
  };
  // The last three fields of a row are what the record holds after the call. In the third row the
  // entries are taken in name order: blgp is stored, cbsz fails, and the 3 for opselA is not
  // reached. The 64-bit selector in the second row passes, since widths are left to the verifier.
  const Case cases[] = {
      {"no entry keeps the record", {named("x", int_(32, 1))}, "", {}, {}, {}},
      {"only the kind of a selector is tested",
       {named("opselA", int_(64, 2))},
       "",
       {},
       {},
       int_(64, 2)},
      {"a bad cbsz keeps the new blgp",
       {named("blgp", f), named("cbsz", int_(32, 1)), named("opselA", int_(32, 3))},
       "error: Invalid attribute `cbsz` in property conversion: 1 : i32",
       f,
       {},
       {}},
      {"a selector must be an integer",
       {named("opselB", f)},
       "error: Invalid attribute `opselB` in property conversion: #korax.matrix_format fp6_e3m2",
       {},
       {},
       {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // A new record for each row, so that a null expectation means the field was not stored.
    Props p;
    diags.clear();
    EXPECT_EQ(checkMessage(Op::setPropertiesFromAttr(p, dict(k.entries), onError)), k.message);
    EXPECT_EQ(Attribute(p.blgp), k.blgp);
    EXPECT_EQ(Attribute(p.cbsz), k.cbsz);
    EXPECT_EQ(Attribute(p.opselA), k.opselA);
  }
  diags.clear();
  Props p;
  // Anything but a dictionary is refused before a field is touched.
  EXPECT_EQ(checkMessage(Op::setPropertiesFromAttr(p, str("s"), onError)),
            "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, p));
  p.opselB = int_(32, 1);
  p.cbsz = f;
  // blgp and opselA are null and leave no entry.
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, p),
            dict({named("cbsz", f), named("opselB", int_(32, 1))}));

  // By name.
  EXPECT_FALSE(Op::getInherentAttr(&ctx, p, "abid").has_value());
  // "abid" is unknown to this class and gives an empty optional, while blgp is known and gives a
  // null attribute.
  ASSERT_TRUE(Op::getInherentAttr(&ctx, p, "blgp").has_value());
  EXPECT_FALSE(*Op::getInherentAttr(&ctx, p, "blgp"));
  Op::setInherentAttr(p, "cbsz", int_(32, 1));
  EXPECT_FALSE(p.cbsz) << "an attribute of another kind clears the field";
  Op::setInherentAttr(p, "opselA", int_(8, 1));
  // Any integer kind is stored when set by name; an 8-bit selector is kept with its width.
  EXPECT_EQ(p.opselA, int_(8, 1));
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, p, list);
  // opselA and opselB remain: blgp was not set, and cbsz was cleared by the wrong kind above.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.begin()[0].getName().getValue(), "opselA");

  // The list check applies the constraints in ASCII order of the names.
  OperationName name(kName, &ctx);
  // opselA comes first in the list and is wrong as well, but cbsz sorts before it and is reported
  // alone.
  NamedAttrList wrong({named("opselA", int_(64, 1)), named("cbsz", int_(32, 1))});
  diags.clear();
  EXPECT_EQ(checkMessage(Op::verifyInherentAttrs(name, wrong, onError)),
            "error: attribute 'cbsz' failed to satisfy constraint: matrix operand formats "
            "selected by scaled MFMA/WMMA format fields");
}

TEST_F(ScaledMfmaTest, HashAndBytecodeFields) {
  Op op = Op::create(builder, loc(), v4f32(), a, b, c, MatrixFormat::fp8_e5m2,
                     MatrixFormat::fp6_e2m3, 1u, sa, 2u, sb);
  RecordingWriter writer;
  op.writeProperties(writer);
  // The stream begins with blgp, although create takes cbsz first. The two formats differ, so a
  // wrong order would be noticed.
  const Attribute order[] = {fmt(MatrixFormat::fp6_e2m3), fmt(MatrixFormat::fp8_e5m2), int_(32, 1),
                             int_(32, 2)};
  ASSERT_EQ(writer.entries.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(writer.entries[k].attr, order[k]) << k;
    EXPECT_FALSE(writer.entries[k].optional) << k;
  }
  OperationState good(loc(), kName);
  // Feeding the written order back must restore an equal record, and equal records must hash
  // alike.
  ReplayReader replay(&ctx, std::vector<Attribute>(std::begin(order), std::end(order)), loc());
  EXPECT_TRUE(succeeded(Op::readProperties(replay, good)));
  EXPECT_EQ(good.getOrAddProperties<Props>(), op.getProperties());
  EXPECT_EQ(Op::computePropertiesHash(good.getOrAddProperties<Props>()),
            Op::computePropertiesHash(op.getProperties()));

  struct Case {
    std::vector<Attribute> stream;
    const char *message;
    size_t consumed;
  };
  // In the first row the opening entry is no format, so one entry is consumed although a good one
  // follows. In the second row both formats are read and a third stands where opselA needs an
  // integer. That stream has no fourth entry, and none is needed because the reading has stopped.
  const Case cases[] = {
      {{int_(32, 1), order[1]},
       "error: expected vyra::KORAX::MatrixFormatAttr, but got: 1 : i32",
       1},
      {{order[0], order[1], order[0]},
       "error: expected vyra::IntegerAttr, but got: #korax.matrix_format fp6_e2m3",
       3},
  };
  for (const Case &k : cases) {
    OperationState s(loc(), kName);
    ReplayReader reader(&ctx, k.stream, loc());
    diags.clear();
    EXPECT_TRUE(failed(Op::readProperties(reader, s)));
    EXPECT_EQ(message(), k.message);
    EXPECT_EQ(reader.consumed(), k.consumed) << "nothing is read after the failure";
  }

  // Exchanging two handles changes the hash.
  Props swapped = op.getProperties();
  // Both fields hold formats, fp6_e2m3 and fp8_e5m2, so they can be exchanged; with equal values
  // the record and its hash would not change.
  std::swap(swapped.blgp, swapped.cbsz);
  EXPECT_NE(Op::computePropertiesHash(swapped), Op::computePropertiesHash(op.getProperties()));
}

} // namespace
} // namespace korax_test
