// The C++ interface of the MFMA operations with f32 results on 16x16 tiles: the fifteen classes
// by a table of name, type constraints and result kind, and one of them in depth (builders,
// accessors, adaptor, verification order, properties conversion and hash, inherent-attribute
// hooks, bytecode, interfaces).
#include "ParseStateProbe.h"
#include "dialect/OpTestSupport.h"

#include "korax/Mfma16x16Ops.h"

namespace korax_test {
namespace {

// The tests compare whole messages, so these two summaries have to match the verifier's text
// character for character. Both integer attributes, cbsz and abid, share the first one; the second
// belongs to blgp.
const char *const kInt32 = "32-bit signless integer attribute";
const char *const kPerm = "permutations of the lanes storing B in an MFMA";

// Builds only the part of a message that follows its prefix, because the two kinds of caller
// differ: op and adaptor checks wrap it in prefixed(), while checks on bare attribute lists put
// "error: " in front. For cbsz it yields "attribute 'cbsz' failed to satisfy constraint: 32-bit
// signless integer attribute".
std::string attrFailure(const char *name, const char *summary) {
  return std::string("attribute '") + name + "' failed to satisfy constraint: " + summary;
}

//===----------------------------------------------------------------------===//
// The fifteen classes
//===----------------------------------------------------------------------===//

// What a row of the family fixes: valid types of a and b and of c and res, and the summaries
// of the two constraints.
struct Row {
  // Type text that the typed test parses. One string serves a and b, the next c and res, so a row
  // can't express a class whose a and b differ in type.
  const char *ab;
  const char *cr;
  const char *abSummary;
  const char *crSummary;
};

// Declared without a general definition on purpose of safety in edits: a class listed in
// MfmaClasses but given no row fails to build instead of running with empty strings.
template <typename OpT> Row row();

// Each use defines one explicit specialization of row(), which has to come before the typed test
// that calls it.
#define MFMA_ROW(CLASS, AB, CR, ABS, CRS)                                                          \
  template <> Row row<CLASS>() { return {AB, CR, ABS, CRS}; }

// Each summary must describe the same type as the type text beside it in a row, for instance
// kV2I16 with "vector<2xi16>". The type text is used to build valid ops, the summary to predict
// the message for an invalid one, so changing one without the other breaks the test.
const char *const kV4I16 = "fixed-length vector of 16-bit signless integer values of length 4";
const char *const kV2I16 = "fixed-length vector of 16-bit signless integer values of length 2";
const char *const kV4F16 = "fixed-length vector of 16-bit float values of length 4";
const char *const kV8F16 = "fixed-length vector of 16-bit float values of length 8";
const char *const kV8BF16 = "fixed-length vector of bfloat16 type values of length 8";
const char *const kV2F32 = "fixed-length vector of 32-bit float values of length 2";
const char *const kV4F32 = "fixed-length vector of 32-bit float values of length 4";
const char *const kV16F32 = "fixed-length vector of 32-bit float values of length 16";
const char *const kF32 = "32-bit float";
const char *const kI64 = "64-bit signless integer";

// The constraints can't be derived from the class name: the two classes with f32 inputs take a
// scalar f32 but return 16 and 4 lanes, and the four bf8/fp8 classes take a scalar i64 for a and
// b.
MFMA_ROW(mfma_f32_16x16x16bf16_1k, "vector<4xi16>", "vector<4xf32>", kV4I16, kV4F32)
MFMA_ROW(mfma_f32_16x16x16f16, "vector<4xf16>", "vector<4xf32>", kV4F16, kV4F32)
MFMA_ROW(mfma_f32_16x16x1f32, "f32", "vector<16xf32>", kF32, kV16F32)
MFMA_ROW(mfma_f32_16x16x2bf16, "vector<2xi16>", "vector<16xf32>", kV2I16, kV16F32)
MFMA_ROW(mfma_f32_16x16x32_bf16, "vector<8xbf16>", "vector<4xf32>", kV8BF16, kV4F32)
MFMA_ROW(mfma_f32_16x16x32_bf8_bf8, "i64", "vector<4xf32>", kI64, kV4F32)
MFMA_ROW(mfma_f32_16x16x32_bf8_fp8, "i64", "vector<4xf32>", kI64, kV4F32)
MFMA_ROW(mfma_f32_16x16x32_f16, "vector<8xf16>", "vector<4xf32>", kV8F16, kV4F32)
MFMA_ROW(mfma_f32_16x16x32_fp8_bf8, "i64", "vector<4xf32>", kI64, kV4F32)
MFMA_ROW(mfma_f32_16x16x32_fp8_fp8, "i64", "vector<4xf32>", kI64, kV4F32)
MFMA_ROW(mfma_f32_16x16x4bf16_1k, "vector<4xi16>", "vector<16xf32>", kV4I16, kV16F32)
MFMA_ROW(mfma_f32_16x16x4f16, "vector<4xf16>", "vector<16xf32>", kV4F16, kV16F32)
MFMA_ROW(mfma_f32_16x16x4f32, "f32", "vector<4xf32>", kF32, kV4F32)
MFMA_ROW(mfma_f32_16x16x8_xf32, "vector<2xf32>", "vector<4xf32>", kV2F32, kV4F32)
MFMA_ROW(mfma_f32_16x16x8bf16, "vector<2xi16>", "vector<4xf32>", kV2I16, kV4F32)

#undef MFMA_ROW

using MfmaClasses =
    ::testing::Types<mfma_f32_16x16x16bf16_1k, mfma_f32_16x16x16f16, mfma_f32_16x16x1f32,
                     mfma_f32_16x16x2bf16, mfma_f32_16x16x32_bf16, mfma_f32_16x16x32_bf8_bf8,
                     mfma_f32_16x16x32_bf8_fp8, mfma_f32_16x16x32_f16, mfma_f32_16x16x32_fp8_bf8,
                     mfma_f32_16x16x32_fp8_fp8, mfma_f32_16x16x4bf16_1k, mfma_f32_16x16x4f16,
                     mfma_f32_16x16x4f32, mfma_f32_16x16x8_xf32, mfma_f32_16x16x8bf16>;

template <typename OpT> class MfmaRowTest : public OpClassTest<OpT> {
protected:
  // Makes fresh values of the requested types and builds the op without checking them, so callers
  // may pass wrong types and verify later. The constants 1 and 2 differ so that a mix-up of cbsz
  // and abid shows in the accessors.
  OpT make(Type a, Type b, Type c, Type res) {
    return OpT::create(this->builder, this->loc(), res, this->value(a), this->value(b),
                       this->value(c), 1u, 2u, MFMAPermB::rotate_16_right);
  }
};
TYPED_TEST_SUITE(MfmaRowTest, MfmaClasses, ClassNames);

TYPED_TEST(MfmaRowTest, NameConstraintsAndResultKind) {
  Row r = row<TypeParam>();
  // i8 is valid in no row, so a single bad type serves all four positions in all fifteen classes.
  Type ab = this->parseType(r.ab), cr = this->parseType(r.cr), bad = this->i(8);
  ASSERT_TRUE(ab && cr);
  TypeParam op = this->make(ab, ab, cr, cr);
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_EQ(op.getCbsz(), 1u);
  EXPECT_EQ(op.getAbid(), 2u);
  EXPECT_EQ(op.getBlgp(), MFMAPermB::rotate_16_right);
  EXPECT_TRUE(isa<VectorType>(op.getRes().getType()));

  std::string ab8 = std::string(" must be ") + r.abSummary + ", but got i8";
  std::string cr8 = std::string(" must be ") + r.crSummary + ", but got i8";
  // Each op has exactly one wrong position, so the message can only come from that constraint. In
  // the third, c is i8 while the result stays valid, which shows that c is held to its own
  // constraint and not merely compared with res.
  EXPECT_EQ(this->verifyMessage(this->make(bad, ab, cr, cr)), this->prefixed("operand #0" + ab8));
  EXPECT_EQ(this->verifyMessage(this->make(ab, bad, cr, cr)), this->prefixed("operand #1" + ab8));
  EXPECT_EQ(this->verifyMessage(this->make(ab, ab, bad, cr)), this->prefixed("operand #2" + cr8));
  EXPECT_EQ(this->verifyMessage(this->make(ab, ab, cr, bad)), this->prefixed("result #0" + cr8));

  // The adaptor's complete messages carry the operation's name.
  TypeParam missing =
      TypeParam::create(this->builder, this->loc(), cr, this->value(ab), this->value(ab),
                        this->value(cr), IntegerAttr(), IntegerAttr(), MFMAPermBAttr());
  // All three attributes are null here, yet one message is expected: the check stops at the first
  // missing name, and abid comes first in name order.
  EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(missing)),
            this->prefixed("requires attribute 'abid'"));

  OperationName name(TypeParam::getOperationName(), &this->ctx);
  std::vector<std::string> attrNames;
  for (StringAttr n : name.getAttributeNames())
    attrNames.push_back(n.str());
  EXPECT_EQ(attrNames, (std::vector<std::string>{"abid", "blgp", "cbsz"}));
  EXPECT_TRUE(name.hasInterface(TypeID::get<BytecodeOpInterface>()));
  // An exact count, so giving the ops a further interface, such as one for memory effects, makes
  // this fail even though the lookup above still succeeds.
  EXPECT_EQ(name.getImpl()->getInterfaceMap().size(), 1u);
  // The trait is tied to VectorType, which holds for the whole family because even the classes
  // with scalar a and b return a vector.
  EXPECT_TRUE(TypeParam::template hasTrait<OpTrait::OneTypedResult<VectorType>::Impl>());
}

TEST(MfmaClassNames, AreTheOperationNamesWithUnderscores) {
  // The class name is the operation name without "korax." and with every "." made "_".
  auto check = [](zelk::StringRef opName, zelk::StringRef className) {
    // Six is the length of "korax.". For "korax.mfma.f32.16x16x16bf16.1k" the rest becomes
    // "mfma_f32_16x16x16bf16_1k" once the dots are replaced.
    std::string expected = opName.drop_front(6).str();
    for (char &c : expected)
      if (c == '.')
        c = '_';
    // Cutting after the last colon removes the namespace qualifiers from the C++ type name,
    // leaving the bare class name to compare.
    EXPECT_EQ(expected, className.substr(className.rfind(':') + 1).str());
  };
  check(mfma_f32_16x16x8_xf32::getOperationName(), zelk::getTypeName<mfma_f32_16x16x8_xf32>());
  check(mfma_f32_16x16x16bf16_1k::getOperationName(),
        zelk::getTypeName<mfma_f32_16x16x16bf16_1k>());
  check(mfma_f32_16x16x32_fp8_bf8::getOperationName(),
        zelk::getTypeName<mfma_f32_16x16x32_fp8_bf8>());
}

//===----------------------------------------------------------------------===//
// One class in depth: "korax.mfma.f32.16x16x16bf16.1k"
//===----------------------------------------------------------------------===//

using M = mfma_f32_16x16x16bf16_1k;

class MfmaTest : public OpClassTest<M> {
protected:
  Type v4i16() { return vec({4}, i(16)); }
  Type v4f32() { return vec({4}, f32()); }
  // An empty Type selects the valid default. The type given for c is also the result type, so
  // passing f32 there spoils operand #2 and result #0 together; b can't be varied. Each call
  // creates three new values, which is why an op built first in a test prints its result as %3.
  M make(IntegerAttr cbsz, IntegerAttr abid, MFMAPermBAttr blgp, Type a = {}, Type c = {}) {
    a = a ? a : v4i16();
    c = c ? c : v4f32();
    return M::create(builder, loc(), c, value(a), value(v4i16()), value(c), cbsz, abid, blgp);
  }
  MFMAPermBAttr perm(MFMAPermB v) { return MFMAPermBAttr::get(&ctx, v); }
  // Takes the fields in record order, abid, blgp, cbsz, whereas make() takes cbsz, abid, blgp. The
  // parameters are plain attributes, so swapped arguments still compile, and one of the wrong kind
  // silently becomes a null field.
  M::Properties record(Attribute abid, Attribute blgp, Attribute cbsz) {
    M::Properties p;
    p.abid = dyn_cast_or_null<IntegerAttr>(abid);
    p.blgp = dyn_cast_or_null<MFMAPermBAttr>(blgp);
    p.cbsz = dyn_cast_or_null<IntegerAttr>(cbsz);
    return p;
  }
};

TEST_F(MfmaTest, BuildersStoreWhatTheyAreGivenAndVerifyNothing) {
  // a is created before c and passed twice, which fixes the numbering in the printed text below:
  // %0, %0, %1 for the operands and %2 for the result.
  Value a = value(v4i16()), c = value(v4f32());
  M byValue = M::create(builder, loc(), v4f32(), a, a, c, 0u, 0u, MFMAPermB::none);
  ASSERT_TRUE(byValue);
  EXPECT_EQ(byValue.getA(), a);
  EXPECT_EQ(byValue.getC(), c);
  EXPECT_EQ(byValue.getCbszAttr(), int_(32, 0));
  EXPECT_EQ(byValue.getBlgpAttr(), perm(MFMAPermB::none));
  EXPECT_EQ(print(byValue), "%2 = korax.mfma.f32.16x16x16bf16.1k %0, %0, %1, 0, 0, none : "
                            "(vector<4xi16>, vector<4xi16>, vector<4xf32>) -> vector<4xf32>");
  EXPECT_EQ(verifyMessage(byValue), "");

  // Location 7 differs from the default one, so the later comparison proves that the op took its
  // location from this builder. Likewise 3 and 4 are distinct, to tell cbsz from abid.
  ImplicitLocOpBuilder implicit(loc(7), builder);
  M byAttr = M::create(implicit, TypeRange{v4f32()}, a, a, c, int_(32, 3), int_(32, 4),
                       perm(MFMAPermB::bcast_third_16));
  EXPECT_EQ(byAttr->getLoc(), loc(7));
  EXPECT_EQ(byAttr.getCbsz(), 3u);
  EXPECT_EQ(byAttr.getAbid(), 4u);
  EXPECT_EQ(byAttr.getBlgp(), MFMAPermB::bcast_third_16);
  // An empty result list is accepted at creation and simply gives an op without results. Such an
  // op must not reach getRes(), which needs a result to return.
  M byRange = M::create(builder, loc(), TypeRange{}, a, a, c, 1u, 1u, MFMAPermB::none);
  EXPECT_EQ(byRange->getNumResults(), 0u);

  // The attribute form stores null handles as they are; verification reports them.
  M missing = make(int_(32, 1), IntegerAttr(), perm(MFMAPermB::none));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing.getAbidAttr());
  EXPECT_EQ(verifyMessage(missing), prefixed("requires attribute 'abid'"));
  M two = M::create(builder, loc(), TypeRange{v4f32(), v4f32()}, a, a, c, 0u, 0u, MFMAPermB::none);
  EXPECT_EQ(two->getNumResults(), 2u);
  EXPECT_EQ(verifyMessage(two), prefixed("requires one result"));
}

TEST_F(MfmaTest, VerificationOrder) {
  // Null attributes are passed on as missing, while a null a or c makes make() use its valid
  // default. The text is the message without the op prefix.
  struct Case {
    IntegerAttr cbsz, abid;
    MFMAPermBAttr blgp;
    Type a, c;
    std::string text;
  };
  IntegerAttr ok = int_(32, 0);
  MFMAPermBAttr none = perm(MFMAPermB::none);
  // Same element type and same count as the valid type, but scalable, so only the fixed-length
  // part of the constraint can refuse it.
  Type scalable = vec({4}, i(16), {true});
  // Most rows carry several faults at once, and the one reported reveals the order: presence of
  // attributes, then attribute constraints, then operands. With abid missing and a of type f32,
  // the answer is about abid; with all attributes good and a, c and res all f32, it is about
  // operand #0.
  const Case cases[] = {
      // Presence in ASCII order, although cbsz is the first attribute of the definition.
      {{}, {}, {}, {}, {}, "requires attribute 'abid'"},
      {{}, ok, {}, {}, {}, "requires attribute 'blgp'"},
      {{}, ok, none, {}, {}, "requires attribute 'cbsz'"},
      // Then the constraints in definition order: cbsz before abid.
      {int_(64, 0), int_(64, 0), none, {}, {}, attrFailure("cbsz", kInt32)},
      {IntegerAttr::get(i(32, IntegerType::Unsigned), 0),
       ok,
       none,
       {},
       {},
       attrFailure("cbsz", kInt32)},
      {ok,
       IntegerAttr::get(i(32, IntegerType::Signed), 0),
       none,
       {},
       {},
       attrFailure("abid", kInt32)},
      // A value without a keyword cannot be written or read back: refused.
      {ok, ok, perm(static_cast<MFMAPermB>(9)), {}, {}, attrFailure("blgp", kPerm)},
      {ok,
       ok,
       none,
       scalable,
       {},
       std::string("operand #0 must be ") + kV4I16 + ", but got vector<[4]xi16>"},
      {ok, {}, none, f32(), {}, "requires attribute 'abid'"},
      {ok, ok, {}, f32(), f32(), "requires attribute 'blgp'"},
      {ok, ok, none, f32(), f32(), std::string("operand #0 must be ") + kV4I16 + ", but got f32"},
  };
  for (const Case &c : cases) {
    M op = make(c.cbsz, c.abid, c.blgp, c.a, c.c);
    EXPECT_EQ(verifyMessage(op), prefixed(c.text)) << c.text;
  }
}

TEST_F(MfmaTest, AccessorsAndTheAdaptorsCopy) {
  M op = make(int_(32, 1), int_(32, 2), perm(MFMAPermB::none));
  // Built before the setters run, so that the old values 1 and none can be looked for in it after
  // the op has changed.
  M::Adaptor before(op);
  // The largest unsigned 32-bit value sets all 32 bits, the same pattern as -1. The attribute is
  // signless, so it equals int_(32, -1), and the getter reads the bits back as unsigned.
  op.setCbsz(4294967295u);
  EXPECT_EQ(op.getCbsz(), 4294967295u);
  EXPECT_EQ(op.getCbszAttr(), int_(32, -1));
  op.setAbid(0);
  EXPECT_EQ(op.getAbidAttr(), int_(32, 0));
  op.setBlgp(MFMAPermB::bcast_fourth_16);
  EXPECT_EQ(op.getBlgpAttr(), perm(MFMAPermB::bcast_fourth_16));
  EXPECT_EQ(before.getCbsz(), 1u) << "the adaptor holds a copy made when it was built";
  EXPECT_EQ(before.getBlgp(), MFMAPermB::none);
  M::Adaptor after(op);
  EXPECT_EQ(after.getCbsz(), 4294967295u);
  EXPECT_EQ(after.getA(), op.getA());
  EXPECT_TRUE(after.getRegions().empty());

  // Unverified, a 64-bit cbsz of 2^32 + 1 reads as its low 32 bits.
  op.setCbszAttr(int_(64, (int64_t(1) << 32) + 1));
  EXPECT_EQ(op.getCbsz(), 1u);
  // Wider than 64 bits: the low 32 bits of the lowest word.
  const uint64_t words[] = {5, 1};
  // The words are given lowest first, so this is 2^64 + 5. The getter doesn't saturate or fail on
  // such a width; refusing it is left to verification.
  op.setAbidAttr(IntegerAttr::get(i(128), zelk::APInt(128, words)));
  EXPECT_EQ(op.getAbid(), 5u);
  // A value that is none of the cases is stored unchanged.
  op.setBlgp(static_cast<MFMAPermB>(9));
  EXPECT_EQ(static_cast<uint32_t>(op.getBlgp()), 9u);
  // It fails verification, so the operation prints in the generic form.
  EXPECT_EQ(print(op).rfind("%3 = \"korax.mfma.f32.16x16x16bf16.1k\"(", 0), 0u) << print(op);
}

TEST_F(MfmaTest, AdaptorChecksPresenceThenIntegerWidths) {
  struct Case {
    IntegerAttr cbsz, abid;
    MFMAPermBAttr blgp;
    std::string text; // "" when the check passes
  };
  MFMAPermBAttr none = perm(MFMAPermB::none);
  // Presence goes by name, but widths are tested with cbsz first: when both integers are 64 bits
  // wide, cbsz is the one reported, although abid leads the missing-attribute messages.
  const Case cases[] = {
      {{}, {}, {}, "requires attribute 'abid'"},
      {int_(32, 0), int_(32, 0), {}, "requires attribute 'blgp'"},
      {{}, int_(32, 0), none, "requires attribute 'cbsz'"},
      {int_(64, 0), int_(64, 0), none, attrFailure("cbsz", kInt32)},
      {int_(32, 0), int_(16, 0), none, attrFailure("abid", kInt32)},
      // The enumeration is not tested by the adaptor, the operand types never.
      {int_(32, 0), int_(32, 0), perm(static_cast<MFMAPermB>(9)), ""},
  };
  for (const Case &c : cases) {
    M op = make(c.cbsz, c.abid, c.blgp, f32(), f32());
    // An empty expectation is compared as it is, since prefixed("") would still add the op's name
    // and never equal the empty message of a passing check.
    EXPECT_EQ(adaptorMessage(M::Adaptor(op)), c.text.empty() ? "" : prefixed(c.text)) << c.text;
  }
}

TEST_F(MfmaTest, GenericAndRecordBuilders) {
  Value a = value(v4i16()), c = value(v4f32());
  std::vector<Value> values{a, a, c};
  ValueRange operands(values);
  OperationState empty(loc(), M::getOperationName());
  // build() only fills the state and creates no op, so the absence of a record can be seen here
  // before create() hides it.
  M::build(builder, empty, TypeRange{v4f32()}, operands, {});
  EXPECT_FALSE(empty.getRawProperties()) << "no attributes, no record";

  M plain = M::create(builder, loc(), TypeRange{v4f32()}, operands, {});
  EXPECT_EQ(verifyMessage(plain), prefixed("requires attribute 'abid'"));
  // A name that isn't one of the three inherent attributes doesn't land in the record. It stays a
  // discardable attribute, and the op still lacks cbsz, abid and blgp.
  M tagged = M::create(builder, loc(), TypeRange{v4f32()}, operands,
                       {named("tag", builder.getUnitAttr())});
  EXPECT_FALSE(tagged.getCbszAttr());
  EXPECT_TRUE(tagged->getDiscardableAttr("tag"));
  EXPECT_EQ(verifyMessage(tagged), prefixed("requires attribute 'abid'"));
  // The conversion tests only the kind; verification the width.
  M wide = M::create(builder, loc(), TypeRange{v4f32()}, operands,
                     {named("cbsz", int_(64, 1)), named("abid", int_(32, 1)),
                      named("blgp", perm(MFMAPermB::none))});
  EXPECT_EQ(wide.getCbszAttr(), int_(64, 1));
  EXPECT_EQ(verifyMessage(wide), prefixed(attrFailure("cbsz", kInt32)));
  // A wrong kind is fatal in this builder, which has no way to return a failure. Callers with
  // unchecked attributes should convert them through setPropertiesFromAttr, which returns the
  // failure instead.
  EXPECT_DEATH(M::create(builder, loc(), TypeRange{v4f32()}, operands, {named("cbsz", str("x"))}),
               "Property conversion failed.");

  // The record is referenced, not copied into the state, and reaches the operation unchanged.
  M::Properties props = record(int_(32, 5), perm(MFMAPermB::bcast_first_16), IntegerAttr());
  OperationState lent(loc(), M::getOperationName());
  M::build(builder, lent, TypeRange{v4f32()}, operands, props, {named("tag", str("t"))});
  // Compares addresses, not contents. Since the state points at the caller's record, props has to
  // outlive the state until the op has been created from it.
  EXPECT_EQ(lent.getRawProperties().as<M::Properties>(), &props);
  M withRecord = M::create(builder, loc(), TypeRange{v4f32()}, operands, props, {});
  EXPECT_EQ(withRecord.getAbid(), 5u);
  EXPECT_FALSE(withRecord.getCbszAttr());
  EXPECT_EQ(verifyMessage(withRecord), prefixed("requires attribute 'cbsz'"));
}

TEST(MfmaCreate, WithoutTheDialectGivesANullHandle) {
  BareModule bare;
  Type v4i16 = VectorType::get({4}, IntegerType::get(&bare.ctx, 16));
  Type v4f32 = VectorType::get({4}, FloatType::getF32(&bare.ctx));
  Value a = bare.value(v4i16), c = bare.value(v4f32);
  // The dialect's attributes do not exist there: the attribute form with integers only.
  IntegerAttr zero = IntegerAttr::get(IntegerType::get(&bare.ctx, 32), 0);
  M op = M::create(bare.builder, bare.loc(), v4f32, a, a, c, zero, zero, MFMAPermBAttr());
  EXPECT_FALSE(op);
  // The returned handle is null, but the op was created and inserted all the same. It is reachable
  // only through the module, where it is the last one in the body, behind the values made above.
  Operation *last = &bare.module.getBody()->back();
  EXPECT_EQ(last->getName().getStringRef(), M::getOperationName());
}

TEST_F(MfmaTest, PropertyConversion) {
  struct Case {
    Attribute attr;
    std::string message;        // "" when the conversion succeeds
    Attribute abid, blgp, cbsz; // the record afterwards
  };
  IntegerAttr one = int_(32, 1), two = int_(32, 2);
  MFMAPermBAttr rot = perm(MFMAPermB::rotate_16_right);
  // Fields are converted in the order abid, blgp, cbsz, and the first wrong kind ends the work
  // without undoing earlier fields. With a bad blgp, abid is already set and the perfectly good
  // cbsz stays null; with a bad abid, nothing is set. Names that don't match exactly, such as
  // "Cbsz", are ignored without an error.
  const Case cases[] = {
      {dict({}), "", {}, {}, {}},
      {dict({named("Cbsz", one), named("tag", str("x"))}), "", {}, {}, {}},
      {dict({named("abid", one), named("blgp", two), named("cbsz", one)}),
       "error: Invalid attribute `blgp` in property conversion: 2 : i32",
       one,
       {},
       {}},
      {dict({named("abid", str("s")), named("blgp", rot), named("cbsz", one)}),
       "error: Invalid attribute `abid` in property conversion: \"s\"",
       {},
       {},
       {}},
      {int_(32, 1), "error: expected DictionaryAttr to set properties", {}, {}, {}},
      {dict({named("abid", int_(64, 1)), named("blgp", rot), named("cbsz", two)}), "", int_(64, 1),
       rot, two},
  };
  for (const Case &c : cases) {
    // A new record for each case, so that what is found in it afterwards was put there by this
    // conversion alone.
    M::Properties p;
    diags.clear();
    zelk::LogicalResult result = M::setPropertiesFromAttr(p, c.attr, [&] { return error(); });
    EXPECT_EQ(succeeded(result), c.message.empty()) << print(c.attr);
    EXPECT_EQ(checkMessage(result), c.message);
    EXPECT_EQ(Attribute(p.abid), c.abid) << print(c.attr);
    EXPECT_EQ(Attribute(p.blgp), c.blgp) << print(c.attr);
    EXPECT_EQ(Attribute(p.cbsz), c.cbsz) << print(c.attr);
  }
  // Without a callback, or with an inactive diagnostic, the failure is silent.
  M::Properties p;
  diags.clear();
  EXPECT_TRUE(failed(M::setPropertiesFromAttr(p, int_(32, 1), nullptr)));
  EXPECT_TRUE(failed(M::setPropertiesFromAttr(p, dict({named("cbsz", str("x"))}),
                                              [] { return InFlightDiagnostic(); })));
  EXPECT_TRUE(messages().empty());

  // A set record converts to a dictionary and back; an all-null one to a null attribute.
  M::Properties set = record(one, rot, two), back;
  Attribute asAttr = M::getPropertiesAsAttr(&ctx, set);
  EXPECT_EQ(asAttr, dict({named("abid", one), named("blgp", rot), named("cbsz", two)}));
  EXPECT_TRUE(succeeded(M::setPropertiesFromAttr(back, asAttr, nullptr)));
  EXPECT_TRUE(back == set);
  // An all-null record gives a null attribute, not an empty dictionary, so callers have to test
  // the result before using it. The opposite direction differs: an empty dictionary converts
  // successfully to an all-null record.
  EXPECT_FALSE(M::getPropertiesAsAttr(&ctx, M::Properties()));
  EXPECT_TRUE(M::Properties() == M::Properties());
}

TEST_F(MfmaTest, HashFollowsTheHandlesInTheirFields) {
  IntegerAttr one = int_(32, 1), two = int_(32, 2);
  MFMAPermBAttr rot = perm(MFMAPermB::rotate_16_right);
  EXPECT_EQ(M::computePropertiesHash(record(one, rot, two)),
            M::computePropertiesHash(record(one, rot, two)));
  // The same three handles with abid and cbsz exchanged must hash differently, so a hash that
  // merely combines the values regardless of position would fail here.
  EXPECT_NE(M::computePropertiesHash(record(one, rot, two)),
            M::computePropertiesHash(record(two, rot, one)));
  EXPECT_NE(M::computePropertiesHash(record(one, rot, two)),
            M::computePropertiesHash(record(one, {}, two)));
  M op = make(one, two, rot);
  // The registered hook sees only untyped storage, while the static function takes the typed
  // record. Both have to agree for the same op.
  EXPECT_EQ(op->getName().getImpl()->hashProperties(op->getPropertiesStorage()),
            M::computePropertiesHash(op.getProperties()));
}

TEST_F(MfmaTest, InherentAttributesByName) {
  M::Properties p;
  // The answer has two levels: an empty optional means the name isn't an inherent attribute, while
  // an optional holding a null attribute means it is one that isn't set. Callers must test both
  // before using the value.
  std::optional<Attribute> got = M::getInherentAttr(&ctx, p, "cbsz");
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(*got) << "present, holding null";
  // Matching is exact: another case, a prefix, a longer name and an unrelated name are all
  // unknown.
  for (const char *name : {"CBSZ", "cbs", "cbszz", "opsel"})
    EXPECT_FALSE(M::getInherentAttr(&ctx, p, name).has_value()) << name;

  p = record(int_(32, 1), perm(MFMAPermB::none), int_(32, 2));
  M::setInherentAttr(p, "blgp", int_(32, 3));
  EXPECT_FALSE(p.blgp) << "a value of the wrong kind clears the field";
  M::setInherentAttr(p, "abid", Attribute());
  EXPECT_FALSE(p.abid);
  // An unknown name leaves the record as it was, so cbsz still holds 2. That differs from a known
  // name with a wrong kind, which erases the old value.
  M::setInherentAttr(p, "Cbsz", int_(32, 9));
  EXPECT_EQ(p.cbsz, int_(32, 2));
  M::setInherentAttr(p, "blgp", perm(MFMAPermB::bcast_second_16));
  EXPECT_EQ(p.blgp, perm(MFMAPermB::bcast_second_16));

  // Only the set fields are appended, in record order, behind what the list holds.
  NamedAttrList list;
  list.push_back(named("cbsz", str("old")));
  M::populateInherentAttrs(&ctx, p, list);
  // At this point abid is null and is skipped, so the list holds the old cbsz, then blgp, then
  // cbsz again. Appending doesn't replace an entry of the same name; a caller who needs unique
  // names has to start from a list without them.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.begin()[1].getName().str(), "blgp");
  EXPECT_EQ(list.begin()[2].getValue(), int_(32, 2));
  NamedAttrList nothing;
  M::populateInherentAttrs(&ctx, M::Properties(), nothing);
  EXPECT_EQ(nothing.size(), 0u);
}

TEST_F(MfmaTest, VerifyInherentAttrsStopsAtTheFirstBadName) {
  OperationName name(M::getOperationName(), &ctx);
  auto err = [&] { return error(); };
  NamedAttrList unrelated;
  unrelated.push_back(named("tag", str("x")));
  // Passing here doesn't mean that the op is complete: the list lacks all three attributes, and
  // only those that are present get checked.
  EXPECT_EQ(checkMessage(M::verifyInherentAttrs(name, unrelated, err)), "");
  NamedAttrList bad;
  bad.push_back(named("blgp", int_(32, 1)));
  bad.push_back(named("abid", int_(64, 1)));
  diags.clear();
  // blgp was put in first and is also wrong, yet abid is reported, so the order doesn't follow
  // insertion. The 64-bit width is refused here, whereas the property conversion accepts it.
  EXPECT_EQ(checkMessage(M::verifyInherentAttrs(name, bad, err)),
            "error: " + attrFailure("abid", kInt32));
  NamedAttrList perms;
  perms.push_back(named("blgp", str("none")));
  diags.clear();
  // Goes through the registered operation name instead of the class, so the hook stored at
  // registration is covered as well.
  EXPECT_EQ(checkMessage(name.verifyInherentAttrs(perms, err)),
            "error: " + attrFailure("blgp", kPerm));
}

TEST_F(MfmaTest, BytecodeIsThreeRequiredAttributesInNameOrder) {
  M op = make(int_(32, 1), int_(32, 2), perm(MFMAPermB::bcast_first_32));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 3u);
  // The three values differ, and they come out as abid 2, blgp, cbsz 1 although make() was given
  // cbsz first. Reader and writer have to keep this same order, because the entries carry no
  // names.
  EXPECT_EQ(writer.entries[0].attr, int_(32, 2));
  EXPECT_EQ(writer.entries[1].attr, perm(MFMAPermB::bcast_first_32));
  EXPECT_EQ(writer.entries[2].attr, int_(32, 1));
  for (const auto &e : writer.entries)
    EXPECT_FALSE(e.optional);
  EXPECT_EQ(bytecodeText(), print(module));

  // The second attribute of the wrong kind: abid is set, blgp null, cbsz not read.
  OperationState state(loc(), M::getOperationName());
  // The second entry is an integer where blgp is expected. Reading stops there, so the third, 6,
  // is never taken, and consumed() counts the rejected entry too: two in all.
  ReplayReader reader(&ctx, {int_(32, 4), int_(32, 5), int_(32, 6)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(M::readProperties(reader, state)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::MFMAPermBAttr, but got: 5 : i32");
  auto &read = state.getOrAddProperties<M::Properties>();
  EXPECT_EQ(read.abid, int_(32, 4));
  EXPECT_FALSE(read.blgp);
  EXPECT_FALSE(read.cbsz);
  EXPECT_EQ(reader.consumed(), 2u);

  // A broken stream reports itself; the field stays untouched.
  OperationState broken(loc(), M::getOperationName());
  ReplayReader empty(&ctx, {}, loc());
  diags.clear();
  EXPECT_TRUE(failed(M::readProperties(empty, broken)));
  EXPECT_EQ(message(), "error: bad attribute in the stream");
}

TEST_F(MfmaTest, InterfacesAndTraits) {
  M op = make(int_(32, 0), int_(32, 0), perm(MFMAPermB::none));
  Operation *o = op;
  EXPECT_TRUE(isa<BytecodeOpInterface>(o));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(o));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(o));
  // No interface describes the effects of this op, so the queries answer conservatively.
  // Transformations that rely on them can't drop an unused op of this kind as pure.
  EXPECT_FALSE(isMemoryEffectFree(o));
  EXPECT_FALSE(isPure(o));
  EXPECT_TRUE(M::hasTrait<OpTrait::ZeroRegions>());
  EXPECT_TRUE(M::hasTrait<OpTrait::OneResult>());
  EXPECT_TRUE(M::hasTrait<OpTrait::ZeroSuccessors>());
  EXPECT_TRUE(M::hasTrait<OpTrait::NOperands<3>::Impl>());
  EXPECT_TRUE(M::hasTrait<OpTrait::OpInvariants>());
  // The typed-result trait is recorded with the exact type VectorType; asking for the general Type
  // is a different trait and doesn't match.
  EXPECT_FALSE(M::hasTrait<OpTrait::OneTypedResult<Type>::Impl>());
  std::vector<zelk::StringRef> attrNames = names(M::getAttributeNames());
  EXPECT_EQ(attrNames, (std::vector<zelk::StringRef>{"abid", "blgp", "cbsz"}));
  EXPECT_EQ(M::getAttributeNames().data(), M::getAttributeNames().data()) << "one static array";
}

// Parsing stores the positional values in a record and leaves the dictionary's entries in the
// attribute list, unchanged; a failed parse keeps what it stored before.
using MfmaParseTest = ParseStateTest;

TEST_F(MfmaParseTest, WhatParsingLeavesInTheState) {
  const std::string args = "%arg0: vector<4xi16>, %arg1: vector<4xf32>";
  const std::string types = " : (vector<4xi16>, vector<4xi16>, vector<4xf32>) -> vector<4xf32>";
  ParsedState plain = parseState<M>("%arg0, %arg0, %arg1, 0, 0, none" + types, args);
  EXPECT_TRUE(plain.parsed);
  EXPECT_EQ(plain.record, dict({named("abid", int_(32, 0)),
                                named("blgp", MFMAPermBAttr::get(&ctx, MFMAPermB::none)),
                                named("cbsz", int_(32, 0))}));
  EXPECT_TRUE(plain.attrNames.empty());

  ParsedState both =
      parseState<M>("%arg0, %arg0, %arg1, 1, 2, none {cbsz = 7 : i32}" + types, args);
  EXPECT_TRUE(both.parsed);
  // The positional 1 and the dictionary's 7 name the same attribute. Parsing doesn't merge or
  // reject them: the record keeps 1, and the other entry waits in the attribute list under its
  // name.
  EXPECT_EQ(dyn_cast<DictionaryAttr>(both.record).get("cbsz"), int_(32, 1));
  EXPECT_EQ(both.attrNames, std::vector<std::string>{"cbsz"});

  ParsedState noComma = parseState<M>("%arg0, %arg0, %arg1 1, 2, none" + types, args);
  EXPECT_FALSE(noComma.parsed);
  EXPECT_FALSE(noComma.hasRecord) << "nothing stored before cbsz";
  // cbsz is stored as soon as it has been read, before the comma that should follow is demanded.
  // The state of a failed parse can therefore hold a partial record, here cbsz alone, and must not
  // be taken as complete.
  ParsedState afterCbsz = parseState<M>("%arg0, %arg0, %arg1, 1 2, none" + types, args);
  EXPECT_FALSE(afterCbsz.parsed);
  EXPECT_EQ(afterCbsz.record, dict({named("cbsz", int_(32, 1))}));
}

TEST_F(MfmaTest, RegisteredInAsciiOrderOfTheClassNames) {
  // In ASCII, digits come before "_", and "_" before lower-case letters. Hence 16x16x16bf16_1k
  // precedes 16x16x1f32, and 16x16x8_xf32 precedes 16x16x8bf16. A new class has to be inserted by
  // this rule, not by numeric size.
  const TypeID expected[] = {
      TypeID::get<mfma_f32_16x16x16bf16_1k>(),  TypeID::get<mfma_f32_16x16x16f16>(),
      TypeID::get<mfma_f32_16x16x1f32>(),       TypeID::get<mfma_f32_16x16x2bf16>(),
      TypeID::get<mfma_f32_16x16x32_bf16>(),    TypeID::get<mfma_f32_16x16x32_bf8_bf8>(),
      TypeID::get<mfma_f32_16x16x32_bf8_fp8>(), TypeID::get<mfma_f32_16x16x32_f16>(),
      TypeID::get<mfma_f32_16x16x32_fp8_bf8>(), TypeID::get<mfma_f32_16x16x32_fp8_fp8>(),
      TypeID::get<mfma_f32_16x16x4bf16_1k>(),   TypeID::get<mfma_f32_16x16x4f16>(),
      TypeID::get<mfma_f32_16x16x4f32>(),       TypeID::get<mfma_f32_16x16x8_xf32>(),
      TypeID::get<mfma_f32_16x16x8bf16>(),
  };
  EXPECT_EQ(registeredOrder(expected),
            std::vector<TypeID>(std::begin(expected), std::end(expected)));
}

} // namespace
} // namespace korax_test
