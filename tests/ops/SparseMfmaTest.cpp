// The C++ interface of the sparse MFMA operation classes: one class in depth (builders,
// accessors, adaptor, properties conversion, hash, bytecode fields, interfaces), the others by a
// table of names, operand types and result types.
#include "FamilyClasses.h"
#include "dialect/OpTestSupport.h"

#include <map>
#include <type_traits>

#include "korax/SparseMfmaOps.h"

namespace korax_test {
namespace {

// The types of a, b and c (also the result) of each operation; index is always i32.
const std::map<std::string, std::array<const char *, 3>> kSparseTypes = {
    {"korax.smfmac.f32.16x16x128.bf8.bf8", {"vector<4xi32>", "vector<8xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x128.bf8.fp8", {"vector<4xi32>", "vector<8xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x128.fp8.bf8", {"vector<4xi32>", "vector<8xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x128.fp8.fp8", {"vector<4xi32>", "vector<8xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x32.bf16", {"vector<4xi16>", "vector<8xi16>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x32.f16", {"vector<4xf16>", "vector<8xf16>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x64.bf16", {"vector<8xbf16>", "vector<16xbf16>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x64.bf8.bf8", {"vector<2xi32>", "vector<4xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x64.bf8.fp8", {"vector<2xi32>", "vector<4xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x64.f16", {"vector<8xf16>", "vector<16xf16>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x64.fp8.bf8", {"vector<2xi32>", "vector<4xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.16x16x64.fp8.fp8", {"vector<2xi32>", "vector<4xi32>", "vector<4xf32>"}},
    {"korax.smfmac.f32.32x32x16.bf16", {"vector<4xi16>", "vector<8xi16>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x16.f16", {"vector<4xf16>", "vector<8xf16>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x32.bf16", {"vector<8xbf16>", "vector<16xbf16>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x32.bf8.bf8", {"vector<2xi32>", "vector<4xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x32.bf8.fp8", {"vector<2xi32>", "vector<4xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x32.f16", {"vector<8xf16>", "vector<16xf16>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x32.fp8.bf8", {"vector<2xi32>", "vector<4xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x32.fp8.fp8", {"vector<2xi32>", "vector<4xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x64.bf8.bf8", {"vector<4xi32>", "vector<8xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x64.bf8.fp8", {"vector<4xi32>", "vector<8xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x64.fp8.bf8", {"vector<4xi32>", "vector<8xi32>", "vector<16xf32>"}},
    {"korax.smfmac.f32.32x32x64.fp8.fp8", {"vector<4xi32>", "vector<8xi32>", "vector<16xf32>"}},
    {"korax.smfmac.i32.16x16x128.i8", {"vector<4xi32>", "vector<8xi32>", "vector<4xi32>"}},
    {"korax.smfmac.i32.16x16x64.i8", {"vector<2xi32>", "vector<4xi32>", "vector<4xi32>"}},
    {"korax.smfmac.i32.32x32x32.i8", {"vector<2xi32>", "vector<4xi32>", "vector<16xi32>"}},
    {"korax.smfmac.i32.32x32x64.i8", {"vector<4xi32>", "vector<8xi32>", "vector<16xi32>"}},
};

// The result is typed as a vector.
static_assert(std::is_same_v<decltype(std::declval<smfmac_f32_16x16x32_f16 &>().getRes()),
                             TypedValue<VectorType>>);

// Typed fixture that runs the same tests on the classes listed in SparseClasses. The operation
// name selects a row of kSparseTypes, so the expected types come from the table and not from the
// class under test. For smfmac_f32_16x16x32_bf16 the row gives a = vector<4xi16>, b =
// vector<8xi16>, and vector<4xf32> for both c and the result.
template <typename OpT> class SparseClassTest : public OpClassTest<OpT> {
protected:
  // Values of the class's own types: a, b, c, index; and the result type.
  std::vector<Value> operands(bool swapAB = false) {
    // A listed class without a table row makes `at` throw, which fails the test; indexing with []
    // is not possible on the const map.
    const auto &t = kSparseTypes.at(this->name());
    Type a = this->parseType(t[0]), b = this->parseType(t[1]), c = this->parseType(t[2]);
    // The types are exchanged before the values are made, so the operand positions stay a, b, c,
    // index. In each row b has twice the length of a with the same element type, so the exchange
    // yields a wrong type for every class.
    if (swapAB)
      std::swap(a, b);
    // Elements of a braced list are evaluated left to right, so the values come into being in
    // operand order. The printed form checked below relies on this when it expects %0, %1, %2, %3.
    return {this->value(a), this->value(b), this->value(c), this->value(this->i(32))};
  }
  // The third column serves twice, as the accumulator operand c and as the result type. A row
  // whose c and result differed could not be expressed in this table.
  Type resultType() { return this->parseType(kSparseTypes.at(this->name())[2]); }
};
using SparseClasses = ::testing::Types<
    smfmac_f32_16x16x128_bf8_bf8, smfmac_f32_16x16x128_bf8_fp8, smfmac_f32_16x16x128_fp8_bf8,
    smfmac_f32_16x16x128_fp8_fp8, smfmac_f32_16x16x32_bf16, smfmac_f32_16x16x32_f16,
    smfmac_f32_16x16x64_bf16, smfmac_f32_16x16x64_bf8_bf8, smfmac_f32_16x16x64_bf8_fp8,
    smfmac_f32_16x16x64_f16, smfmac_f32_16x16x64_fp8_bf8, smfmac_f32_16x16x64_fp8_fp8,
    smfmac_f32_32x32x16_bf16, smfmac_f32_32x32x16_f16, smfmac_f32_32x32x32_bf16,
    smfmac_f32_32x32x32_bf8_bf8, smfmac_f32_32x32x32_bf8_fp8, smfmac_f32_32x32x32_f16,
    smfmac_f32_32x32x32_fp8_bf8, smfmac_f32_32x32x32_fp8_fp8, smfmac_f32_32x32x64_bf8_bf8,
    smfmac_f32_32x32x64_bf8_fp8, smfmac_f32_32x32x64_fp8_bf8, smfmac_f32_32x32x64_fp8_fp8,
    smfmac_i32_16x16x128_i8, smfmac_i32_16x16x64_i8, smfmac_i32_32x32x32_i8,
    smfmac_i32_32x32x64_i8>;
TYPED_TEST_SUITE(SparseClassTest, SparseClasses, ClassNames);

// Takes one valid operation through building, verification, accessors, printing, reparsing and
// bytecode. The first printed text is the reference for both round trips, so a loss in either form
// shows as a text difference.
TYPED_TEST(SparseClassTest, ValidInstanceVerifiesAndRoundTrips) {
  std::vector<Value> v = this->operands();
  // The two immediates differ, so a builder, accessor or printer that exchanged cbsz and abid
  // would be caught.
  TypeParam op =
      TypeParam::create(this->builder, this->loc(), this->resultType(), v[0], v[1], v[2], v[3],
                        /*cbsz=*/2u, /*abid=*/3u);
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_EQ(op.getCbsz(), 2u);
  EXPECT_EQ(op.getAbid(), 3u);
  EXPECT_EQ(op.getType(), this->resultType()) << "the result is typed as a vector";
  // The attribute names come with abid first, whereas the builders and the printed form take cbsz
  // first. The two orders must not be confused when fields are handled by position.
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()),
            (std::vector<zelk::StringRef>{"abid", "cbsz"}));
  // No memory-effect or speculation interface: the framework assumes any effect.
  EXPECT_TRUE(isa<BytecodeOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));

  // The printed operation shows the immediates as bare integers after the index, cbsz then abid,
  // so 2 and 3 appear as ", 2, 3 : (". The search is for a substring because the module's text
  // also holds what surrounds the operation.
  std::string text = this->print(this->module);
  EXPECT_NE(text.find(this->name() + " %0, %1, %2, %3, 2, 3 : ("), std::string::npos) << text;
  // The parsed module is owned by this handle and is null when parsing fails, hence the assertion
  // before it is dereferenced.
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back);
  EXPECT_EQ(this->print(back.get()), text);
  EXPECT_EQ(this->bytecodeText(), text);
}

// Both attributes are valid here, so the operand types are the sole reason for failure. With a and
// b exchanged, operands 0 and 1 are both wrong, and the message must name the first.
TYPED_TEST(SparseClassTest, ExchangedFragmentsFailAtOperandZero) {
  std::vector<Value> v = this->operands(/*swapAB=*/true);
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->resultType(), v[0], v[1], v[2],
                                   v[3], 0u, 0u);
  // The remainder of the message states the element type and length, which differ between classes,
  // so the comparison stops after the shared beginning. An empty message also fails, as its prefix
  // is empty.
  std::string expected = this->prefixed("operand #0 must be fixed-length vector of ");
  EXPECT_EQ(this->verifyMessage(op).substr(0, expected.size()), expected);
}

// Fixture for the tests that examine one class closely. Its operand types repeat that class's row
// in kSparseTypes. Tests either call makeOperands themselves or let make do so; the member values
// are null until then.
class SparseMfmaTest : public OpTest {
protected:
  using Op = smfmac_f32_16x16x128_bf8_bf8;
  using Props = Op::Properties;
  static constexpr const char *kName = "korax.smfmac.f32.16x16x128.bf8.bf8";

  Type v4i32() { return vec({4}, i(32)); }
  Type v8i32() { return vec({8}, i(32)); }
  Type v4f32() { return vec({4}, f32()); }
  // Makes fresh values on each call and overwrites the members. Operations built earlier keep the
  // old values, so a second call would break comparisons between their operands and all().
  void makeOperands() {
    a = value(v4i32());
    b = value(v8i32());
    c = value(v4f32());
    index = value(i(32));
  }
  // Gives the operands in the order the range builders expect. Calling it before makeOperands
  // yields four null values.
  std::vector<Value> all() const { return {a, b, c, index}; }
  // Takes attribute handles instead of integers, so tests can build operations with a null or
  // wrongly sized attribute. Operands are made on first use and then shared by later calls, which
  // lets operations from several calls be compared.
  Op make(IntegerAttr cbsz, IntegerAttr abid) {
    if (!a)
      makeOperands();
    return Op::create(builder, loc(), v4f32(), a, b, c, index, cbsz, abid);
  }
  static std::string err(const std::string &text) { return opError(kName, text); }
  // These two messages pass through opError with the operation's name. The inherent-attribute list
  // check further down reports the same constraint but is compared with a literal that starts at
  // "error: attribute".
  const std::string kCbszWidth =
      err("attribute 'cbsz' failed to satisfy constraint: 32-bit signless integer attribute");
  const std::string kAbidWidth =
      err("attribute 'abid' failed to satisfy constraint: 32-bit signless integer attribute");

  Value a, b, c, index;
};

// Compares the keys of the table with the classes registered for the family, so a class added on
// one side alone is noticed.
TEST_F(SparseMfmaTest, FamilyRegistersTwentyEightClasses) {
  std::vector<std::string> names;
  for (const auto &entry : kSparseTypes)
    names.push_back(entry.first);
  // A map keeps one entry per key, so a row repeated by mistake would vanish silently. The fixed
  // count exposes that.
  EXPECT_EQ(names.size(), 28u);
  EXPECT_EQ(familyMismatch(ctx, "SparseMfma", names), "");
}

TEST_F(SparseMfmaTest, SettersStoreSignlessI32AndAdaptorsKeepTheirCopy) {
  Op op = make(int_(32, 1), int_(32, 2));
  // Made before the setters run, so that it can show the old values afterwards.
  Op::Adaptor before(op);
  // 4294967295 has all 32 bits set. In a signless 32-bit attribute that is the same value as -1,
  // while the getter returns it as unsigned, which is why both forms are expected below.
  op.setCbsz(4294967295u);
  op.setAbid(0);
  EXPECT_EQ(op.getCbsz(), 4294967295u);
  EXPECT_EQ(op.getCbszAttr(), int_(32, -1));
  EXPECT_EQ(op.getAbidAttr(), int_(32, 0)) << "zero is a present attribute";
  EXPECT_EQ(before.getCbsz(), 1u) << "an adaptor copies the record when it is made";
  Op::Adaptor after(op);
  EXPECT_EQ(after.getCbsz(), 4294967295u);
  EXPECT_EQ(after.getAbid(), 0u);
  ASSERT_EQ(after.getOperands().size(), 4u);
  for (unsigned n = 0; n < 4; ++n)
    EXPECT_EQ(after.getOperands()[n], all()[n]);
  EXPECT_EQ(after.getIndex(), index);
  EXPECT_TRUE(after.getRegions().empty());
  // A wide value is read through its low 32 bits.
  op.setCbszAttr(int_(64, (int64_t(1) << 32) | 9));
  // The stored value is 4294967296 + 9; dropping the bits above the low 32 leaves 9. The attribute
  // setter accepts the 64-bit handle as it is, and the width is rejected only at verification.
  EXPECT_EQ(op.getCbsz(), 9u);
}

// Pins down which error is reported when several apply. Presence of both attributes is settled
// before either width is looked at: with cbsz null and abid valid, the missing cbsz is reported.
// Each case goes through the full verifier, the adaptor and the invariant check, which must agree.
TEST_F(SparseMfmaTest, VerificationOrder) {
  struct Case {
    // A null handle stands for an absent attribute. The last case passes with -5 and 100, so the
    // verifier limits the width but not the value range.
    IntegerAttr cbsz, abid;
    std::string expected;
  };
  const Case cases[] = {
      {IntegerAttr(), IntegerAttr(), err("requires attribute 'abid'")},
      {IntegerAttr(), int_(32, 0), err("requires attribute 'cbsz'")},
      // Presence runs abid before cbsz, the constraints cbsz before abid.
      {int_(64, 0), int_(16, 0), kCbszWidth},
      {int_(32, 0), int_(1, 0), kAbidWidth},
      {int_(32, -5), int_(32, 100), ""},
  };
  for (const Case &k : cases) {
    Op op = make(k.cbsz, k.abid);
    EXPECT_EQ(verifyMessage(op), k.expected);
    EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), k.expected) << "the adaptor reports alike";
    // Drops the diagnostics left by the checks above, so that the next comparison concerns the
    // invariant check alone.
    diags.clear();
    EXPECT_EQ(checkMessage(op.verifyInvariants()), k.expected);
  }
  // The adaptor looks at no operand; the invariant check stops at the first bad one.
  Op op = make(int_(32, 0), int_(32, 0));
  // Operands 0 and 3 are both given wrong types; setOperand itself does not object. The first
  // verification names operand 0, and only after that one is restored does the error for operand 3
  // appear.
  op->setOperand(0, c);
  op->setOperand(3, value(i(64)));
  EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), "");
  EXPECT_EQ(verifyMessage(op), err("operand #0 must be fixed-length vector of 32-bit signless "
                                   "integer values of length 4, but got vector<4xf32>"));
  op->setOperand(0, a);
  EXPECT_EQ(verifyMessage(op), err("operand #3 must be 32-bit signless integer, but got i64"));
}

// Conversion goes field by field, abid before cbsz, and writes each field as soon as it is
// converted. A failure therefore does not roll back: with abid = 9 and cbsz = "s", the record ends
// with the new abid 9 and the old cbsz 2.
TEST_F(SparseMfmaTest, DictionaryConversion) {
  auto onError = [&] { return error(); };
  IntegerAttr x = int_(32, 1), y = int_(32, 2);
  // The last two members are the record expected after the conversion. They are in the order abid,
  // cbsz, the reverse of the case table in VerificationOrder.
  struct Case {
    const char *what;
    Attribute attr;
    const char *message; // "" on success
    IntegerAttr abid, cbsz;
  };
  const Case cases[] = {
      {"no entry keeps both fields", dict({named("other", str("s"))}), "", x, y},
      {"not a dictionary", array({}), "error: expected DictionaryAttr to set properties", x, y},
      {"any integer width", dict({named("abid", int_(64, 7)), named("cbsz", int_(1, 1))}), "",
       int_(64, 7), int_(1, 1)},
      {"a bad abid stops before cbsz", dict({named("abid", str("s")), named("cbsz", int_(32, 9))}),
       "error: Invalid attribute `abid` in property conversion: \"s\"", x, y},
      {"a bad cbsz keeps the new abid", dict({named("abid", int_(32, 9)), named("cbsz", str("s"))}),
       "error: Invalid attribute `cbsz` in property conversion: \"s\"", int_(32, 9), y},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Every case starts from a fresh record with both fields set, so a field that was kept can be
    // told from one that was cleared.
    Props p;
    p.abid = x;
    p.cbsz = y;
    diags.clear();
    zelk::LogicalResult r = Op::setPropertiesFromAttr(p, k.attr, onError);
    // An empty message begins with the terminating null character, so this comparison is true
    // exactly for the cases that should succeed.
    EXPECT_EQ(succeeded(r), *k.message == 0);
    EXPECT_EQ(checkMessage(r), k.message);
    EXPECT_EQ(p.abid, k.abid);
    EXPECT_EQ(p.cbsz, k.cbsz);
  }
  // Without a callback, or with an inactive diagnostic, the conversion fails silently.
  Props p;
  // Clears earlier messages so that the silence of both calls can be checked. Silence concerns the
  // diagnostic alone: the result is still a failure, and abid has already been stored as 4.
  diags.clear();
  Attribute bad = dict({named("abid", int_(32, 4)), named("cbsz", str("s"))});
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(p, bad, {})));
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(p, bad, [] { return InFlightDiagnostic(); })));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(p.abid, int_(32, 4));

  // A record with no field set converts to a null attribute, not to an empty dictionary. Once one
  // field is set, the dictionary holds that entry and omits the null one.
  Props empty;
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, empty));
  empty.cbsz = y;
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, empty), dict({named("cbsz", y)}));
}

// Lookup answers on two levels. An empty optional means the name is not an inherent attribute of
// the class; an optional holding a null attribute means the name is known but its field is unset.
// Callers must test both before using the value.
TEST_F(SparseMfmaTest, InherentAttributesByNameAndHash) {
  Props p;
  p.cbsz = int_(32, 3);
  std::optional<Attribute> absent = Op::getInherentAttr(&ctx, p, "abid");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(*absent);
  EXPECT_EQ(Op::getInherentAttr(&ctx, p, "cbsz"), Attribute(int_(32, 3)));
  // Names must match exactly: other case, a shortened name and a trailing space are all refused,
  // like a name the class does not have.
  for (const char *other : {"ABID", "abi", "abid ", "blgp"})
    EXPECT_FALSE(Op::getInherentAttr(&ctx, p, other).has_value()) << other;

  // These three calls act on the same record in turn. The unknown name must leave abid at its
  // 64-bit value, and cbsz stays cleared for the list test that follows.
  Op::setInherentAttr(p, "abid", int_(64, 1));
  EXPECT_EQ(p.abid, int_(64, 1)) << "any integer attribute is taken";
  Op::setInherentAttr(p, "cbsz", str("s"));
  EXPECT_FALSE(p.cbsz) << "another kind clears the field";
  Op::setInherentAttr(p, "blgp", int_(32, 1));
  EXPECT_EQ(p.abid, int_(64, 1));

  // At this point abid is the one field set. Appending it to a list that already has an abid entry
  // gives two entries of that name, since existing names are not replaced.
  NamedAttrList list;
  list.append("abid", int_(32, 8));
  Op::populateInherentAttrs(&ctx, p, list);
  ASSERT_EQ(list.size(), 2u) << "only set fields are appended, after what the list holds";
  EXPECT_EQ(list.begin()[1].getName().getValue(), "abid");

  // The hash is one of the ordered handles.
  Props s, t, swapped;
  // The record `swapped` holds the same two attributes in exchanged fields. A hash that ignored
  // order would make it equal to the others, and records differing just in that way would collide.
  s.abid = t.abid = swapped.cbsz = int_(32, 1);
  s.cbsz = t.cbsz = swapped.abid = int_(32, 2);
  EXPECT_EQ(Op::computePropertiesHash(s), Op::computePropertiesHash(t));
  EXPECT_NE(Op::computePropertiesHash(s), Op::computePropertiesHash(swapped));
}

// This check looks at a plain list of entries before there is a record. Absent attributes and
// unknown names pass, unlike in the operation verifier, which requires both attributes.
TEST_F(SparseMfmaTest, InherentAttributeListCheck) {
  OperationName name(kName, &ctx);
  auto check = [&](std::vector<NamedAttribute> entries) {
    NamedAttrList list(entries);
    diags.clear();
    return checkMessage(Op::verifyInherentAttrs(name, list, [&] { return error(); }));
  };
  EXPECT_EQ(check({named("other", str("s"))}), "");
  EXPECT_EQ(check({named("cbsz", int_(32, 1)), named("abid", int_(32, 1))}), "");
  EXPECT_EQ(check({named("abid", int_(64, 1))}),
            "error: attribute 'abid' failed to satisfy constraint: 32-bit signless integer "
            "attribute");
  // Both entries are bad and cbsz comes first in the list, yet abid is reported. The check follows
  // its own fixed order, not that of the entries.
  EXPECT_EQ(check({named("cbsz", str("s")), named("abid", int_(1, 1))}),
            "error: attribute 'abid' failed to satisfy constraint: 32-bit signless integer "
            "attribute")
      << "abid is checked first";
}

// The stream carries the two attributes by position without names, so writer and reader must agree
// on abid before cbsz. Using 3 for cbsz and 4 for abid makes an exchange visible.
TEST_F(SparseMfmaTest, BytecodeFields) {
  Op op = make(int_(32, 3), int_(32, 4));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 2u);
  EXPECT_EQ(writer.entries[0].attr, Attribute(int_(32, 4))) << "abid first";
  EXPECT_EQ(writer.entries[1].attr, Attribute(int_(32, 3)));
  EXPECT_FALSE(writer.entries[0].optional || writer.entries[1].optional);

  OperationState good(loc(), kName);
  // The attributes are replayed in the order the writer produced them, so the record read must
  // equal that of the operation written.
  ReplayReader replay(&ctx, {int_(32, 4), int_(32, 3)}, loc());
  EXPECT_TRUE(succeeded(Op::readProperties(replay, good)));
  EXPECT_EQ(good.getOrAddProperties<Props>(), op.getProperties());

  OperationState bad(loc(), kName);
  // The first attribute has the wrong kind. Reading stops there, so one attribute is consumed
  // although a valid second one is waiting, and abid stays null in the state's record.
  ReplayReader wrong(&ctx, {str("x"), int_(32, 3)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
  EXPECT_EQ(wrong.consumed(), 1u) << "cbsz is not read";
  EXPECT_FALSE(bad.getOrAddProperties<Props>().abid);

  // A stream that cannot deliver the attribute: the reader's message alone.
  OperationState broken(loc(), kName);
  ReplayReader empty(&ctx, {}, loc());
  diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(empty, broken)));
  EXPECT_EQ(message(), "error: bad attribute in the stream");
}

// Builders that take attribute handles store them as given, null or of the wrong width included.
// Such operations can exist, and the fault comes to light when they are verified.
TEST_F(SparseMfmaTest, AttributeBuildersStoreHandlesUnchecked) {
  makeOperands();
  OperationState s(loc(), kName);
  Op::build(builder, s, v4f32(), a, b, c, index, int_(32, 5), int_(32, 6));
  EXPECT_EQ(s.operands, (zelk::SmallVector<Value, 4>{a, b, c, index}));
  // A second build on the same state writes into its record: a null handle clears the field.
  Op::build(builder, s, v4f32(), a, b, c, index, IntegerAttr(), int_(64, 6));
  // Returns the record the builds have already filled, and does not start a new one. That is how
  // the cleared cbsz, set to 5 by the first build, can be observed.
  Props &p = s.getOrAddProperties<Props>();
  EXPECT_FALSE(p.cbsz);
  EXPECT_EQ(p.abid, int_(64, 6));

  Op missing = make(IntegerAttr(), int_(32, 1));
  EXPECT_EQ(verifyMessage(missing), err("requires attribute 'cbsz'"));
  Op wide = make(int_(64, 0), int_(32, 1));
  EXPECT_EQ(wide.getCbszAttr(), int_(64, 0));
  EXPECT_EQ(verifyMessage(wide), kCbszWidth);

  // The integer overload makes 32-bit attributes itself, so the width is right by construction.
  // Zero gives a present attribute, and 4294967295 is stored as -1 and read back as unsigned.
  Op full = Op::create(builder, loc(), v4f32(), a, b, c, index, 0u, 4294967295u);
  EXPECT_EQ(full.getCbszAttr(), int_(32, 0));
  EXPECT_EQ(full.getAbidAttr(), int_(32, -1));
  EXPECT_EQ(full.getAbid(), 4294967295u);
}

// The overloads that take a range of result types pass it on without requiring exactly one. The
// tests try zero and two types on four overloads: attribute handles, integers, an attribute list,
// and a properties record.
TEST_F(SparseMfmaTest, RangeBuildersAddExactlyTheGivenTypes) {
  makeOperands();
  const std::vector<Type> none, two = {v4f32(), i(32)};
  // Iterating over pointers avoids copying the vectors. A TypeRange is a view that does not own
  // its types, so the vectors must outlive the ranges made from them.
  for (const std::vector<Type> *types : {&none, &two}) {
    TypeRange range(*types);
    OperationState s2(loc(), kName), s4(loc(), kName), s5(loc(), kName), s6(loc(), kName);
    Props p;
    Op::build(builder, s2, range, a, b, c, index, int_(32, 1), int_(32, 1));
    Op::build(builder, s4, range, a, b, c, index, 1u, 1u);
    Op::build(builder, s5, range, all(), {});
    Op::build(builder, s6, range, all(), p, {});
    for (OperationState *s : {&s2, &s4, &s5, &s6})
      EXPECT_EQ(std::vector<Type>(s->types.begin(), s->types.end()), *types);
  }
  // Building with two results succeeds; the verifier is what refuses the wrong number.
  Op two_results = Op::create(builder, loc(), TypeRange(two), a, b, c, index, 1u, 1u);
  EXPECT_EQ(verifyMessage(two_results), err("requires one result"));
}

// The generic builder receives named attributes and converts them into the record, while also
// keeping them in the attribute list. The cases differ in what the list supplies, from both
// attributes down to none.
TEST_F(SparseMfmaTest, GenericBuilder) {
  makeOperands();
  // The same operation as the attribute builder, with the entries also kept in the list.
  std::vector<NamedAttribute> attrs = {named("cbsz", int_(32, 2)), named("abid", int_(32, 1))};
  Op generic = Op::create(builder, loc(), TypeRange(v4f32()), all(), attrs);
  Op typed = make(int_(32, 2), int_(32, 1));
  EXPECT_EQ(generic.getProperties(), typed.getProperties());
  EXPECT_EQ(generic->getAttrDictionary().get("cbsz"), Attribute(int_(32, 2)));

  // No attributes given: no record, even when the state's list already names cbsz.
  OperationState s(loc(), kName);
  // An entry added to the state beforehand is not picked up: conversion depends on the attributes
  // passed to the builder, which are empty here.
  s.addAttribute("cbsz", int_(32, 3));
  Op::build(builder, s, TypeRange(v4f32()), all(), {});
  EXPECT_FALSE(s.getRawProperties());

  // Only cbsz: abid stays null; another entry stays in the list only.
  OperationState only(loc(), kName);
  std::vector<NamedAttribute> some = {named("cbsz", int_(32, 2)), named("note", str("n"))};
  Op::build(builder, only, TypeRange(v4f32()), all(), some);
  Props &p = only.getOrAddProperties<Props>();
  EXPECT_EQ(p.cbsz, int_(32, 2));
  EXPECT_FALSE(p.abid);
  EXPECT_EQ(only.attributes.get("note"), Attribute(str("n")));

  // A failed conversion ends the process instead of returning an error, since the builder has no
  // result through which to report it. The death test runs the statement in a child process, so
  // this module is not changed by it.
  std::vector<NamedAttribute> bad = {named("cbsz", str("s"))};
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(v4f32()), all(), bad),
               "Property conversion failed.");
}

// This overload makes the state point at the caller's record without taking ownership, so that
// record must live as long as the state uses it. Attributes passed alongside go to the list and do
// not update the record: the list says 5 for cbsz while the record keeps 2.
TEST_F(SparseMfmaTest, PropertiesBuilder) {
  makeOperands();
  Props p;
  p.abid = int_(32, 1);
  p.cbsz = int_(32, 2);
  std::vector<NamedAttribute> entry = {named("cbsz", int_(32, 5))};
  {
    // The inner scope ends the state's life before the record is checked again. If the state
    // wrongly owned the record, its destruction would show in the checks after the brace.
    OperationState s(loc(), kName);
    Op::build(builder, s, TypeRange(v4f32()), all(), p, entry);
    EXPECT_EQ(s.getRawProperties().get(), static_cast<void *>(&p)) << "referred to, not copied";
    EXPECT_FALSE(s.ownsProperties());
    EXPECT_EQ(s.attributes.get("cbsz"), Attribute(int_(32, 5)));
    EXPECT_EQ(p.cbsz, int_(32, 2)) << "the entry is not converted";
  }
  EXPECT_EQ(p.cbsz, int_(32, 2)) << "the state leaves the caller's record alone";
  EXPECT_EQ(p.abid, int_(32, 1));

  // On a state that already holds its own record, that record is released and replaced.
  OperationState held(loc(), kName);
  // Gives the state a record of its own with cbsz = 9. Reading 2 after the build shows that
  // lookups now go to the caller's record.
  held.getOrAddProperties<Props>().cbsz = int_(32, 9);
  Op::build(builder, held, TypeRange(v4f32()), all(), p, {});
  EXPECT_EQ(held.getRawProperties().get(), static_cast<void *>(&p));
  EXPECT_EQ(held.getOrAddProperties<Props>().cbsz, int_(32, 2));

  // The created operation has its own copy.
  Op op = Op::create(builder, loc(), TypeRange(v4f32()), all(), p, {});
  // Changing the caller's record after creation must not reach the operation, which still reads 2.
  p.cbsz = int_(32, 7);
  EXPECT_EQ(op.getCbsz(), 2u);
  Props absent;
  // An empty record is accepted when building. Both attributes are then missing, and the verifier
  // names abid because its presence is tested first.
  Op bare = Op::create(builder, loc(), TypeRange(v4f32()), all(), absent, {});
  EXPECT_EQ(verifyMessage(bare), err("requires attribute 'abid'"));
}

// The first class to ask for a record fixes the record's type in the state. A builder of another
// class must stop rather than write its fields into that storage, so the mismatch is fatal.
TEST_F(SparseMfmaTest, BuildersRefuseARecordOfAnotherClass) {
  makeOperands();
  EXPECT_DEATH(
      {
        OperationState s(loc(), kName);
        (void)s.getOrAddProperties<smfmac_f32_32x32x32_bf16::Properties>();
        Op::build(builder, s, v4f32(), a, b, c, index, 1u, 1u);
      },
      "operation state holds properties of another type");
}

TEST_F(SparseMfmaTest, CreateForms) {
  makeOperands();
  // This builder carries its location, so the matching create form takes no location argument.
  // Location 7 is used for both forms to let the results be compared.
  ImplicitLocOpBuilder implicit(loc(7), builder);
  Op at = Op::create(implicit, v4f32(), a, b, c, index, 1u, 2u);
  Op explicit_ = Op::create(builder, loc(7), v4f32(), a, b, c, index, 1u, 2u);
  EXPECT_EQ(at->getLoc(), loc(7));
  EXPECT_EQ(at.getProperties(), explicit_.getProperties());
  // A one-digit result name such as "%4 =" fills the first four characters. Skipping them leaves
  // out the result number, which can differ between two otherwise equal operations.
  EXPECT_EQ(print(at).substr(4), print(explicit_).substr(4));

  // In this separate module the same call yields a null handle, so the result must be tested
  // before use. Null does not mean that nothing was inserted, as the operation count of two shows.
  BareModule bare;
  Value v = bare.value(IntegerType::get(&bare.ctx, 32));
  Op none = Op::create(bare.builder, bare.loc(), v.getType(), v, v, v, v, 1u, 2u);
  EXPECT_FALSE(none);
  EXPECT_EQ(bare.module.getBody()->getNumOperations(), 2u)
      << "the operation stays where the builder put it";
}

} // namespace
} // namespace korax_test
