// The MFMA operations on 32x32 and 4x4 tiles: every class by a table (name, the checks of a and
// b and of c and res, the traits), then one class in depth (accessors, access by name, the
// dictionary, hash and bytecode forms, builders and the adaptor).
#include "FamilyClasses.h"
#include "TraitsOf.h"
#include "dialect/OpTestSupport.h"
#include "korax/Mfma32x32Ops.h"

namespace korax_test {
namespace {

// Builds MFMA operations from short type keys and compares their verifier texts, printed form,
// stored attributes and builders with exact expectations. A table gives each class its type keys
// and message texts, and one typed test runs the same steps over the listed classes; a second
// fixture takes mfma_f32_32x32x2f32 alone through the property interface. Both stand on this base,
// which turns keys into types and values. Creating an operation does not verify it, so faulty ones
// are built first and then passed to verifyMessage or to an adaptor. Where a test reads message()
// directly, it clears diags before the call under test.
class Mfma32Test : public OpTest {
protected:
  // A type by key: "f32", "i64", "si64", or "N<elem>" for a vector of N elements (e.g. "8bf16",
  // "2i16", "16f32"), "AxB<elem>" for two dimensions, "[N]<elem>" for a scalable one.
  Type type(const std::string &key) {
    // The scalar keys are matched whole before the parse. "i64" has no leading digits, so the code
    // below would turn it into a vec call with an empty shape.
    if (key == "f32")
      return f32();
    if (key == "i64")
      return i(64);
    if (key == "si64")
      return i(64, IntegerType::Signed);
    // A bracket moves the start of the digits to index 1. A single scalable flag is passed to vec
    // at the end, so the bracket form serves one dimension.
    bool scalable = key[0] == '[';
    size_t pos = scalable ? 1 : 0;
    std::vector<int64_t> shape;
    // Each pass reads one dimension. "4x8f32" gives 4, steps over the x, gives 8 and stops at the
    // f, leaving shape {4, 8} and the element "f32". The inner loop needs no bounds test, because
    // a const std::string yields a null character at index size() and that is no digit.
    while (pos < key.size() && std::isdigit(static_cast<unsigned char>(key[pos]))) {
      size_t end = pos;
      while (std::isdigit(static_cast<unsigned char>(key[end])))
        ++end;
      shape.push_back(std::stoll(key.substr(pos, end - pos)));
      // A separator is stepped over but an element letter is not: in "[4]f32" end is 2 and pos
      // becomes 3, while in "16f32" pos stays on the f.
      pos = end + (key[end] == 'x' || key[end] == ']' ? 1 : 0);
    }
    // Anything but the three float names is read as one letter and a width, so "i16" becomes
    // i(16). Signed elements are not covered: for "4si16" std::stoi would get "i16" and throw.
    std::string elem = key.substr(pos);
    Type e = elem == "f32"    ? f32()
             : elem == "f16"  ? f16()
             : elem == "bf16" ? bf16()
                              : i(static_cast<unsigned>(std::stoi(elem.substr(1))));
    return scalable ? vec(shape, e, {true}) : vec(shape, e);
  }
  using OpTest::value;
  // The using-declaration above is needed because this overload would otherwise hide the inherited
  // ones, and the inner call, which passes a Type, would not resolve.
  Value value(const std::string &key) { return value(type(key)); }
  // The value is signed, so an unsigned accessor value of 4294967295 is written i32(-1) in the
  // expectations.
  IntegerAttr i32(int64_t v) { return int_(32, v); }
  // Casts of numbers without a keyword are passed here too; the verifier test uses 8 to get a
  // refusal.
  MFMAPermBAttr perm(MFMAPermB v) { return MFMAPermBAttr::get(&ctx, v); }
};

// What the tests know of each class: the keys of its a/b and c/res types, and the texts of the
// two checks after " must be ".
struct MfmaInfo {
  // One key covers a and b and one covers c and the result, so a row cannot describe a class in
  // which the members of a pair differ.
  const char *ab, *cr;
  // These are the middles of messages. The test adds the operand or result number in front and ",
  // but got i8" behind.
  const char *abText, *crText;
};
// There is no general definition, so a class that is put in MfmaClasses without a row in the table
// below does not build.
template <typename OpT> MfmaInfo mfmaInfo();

// The bf16 wording names the type, while the f16 texts name a width, so the element part cannot be
// formed from the bit width alone.
constexpr const char *kBf16x8 = "fixed-length vector of bfloat16 type values of length 8";
constexpr const char *kF16x8 = "fixed-length vector of 16-bit float values of length 8";
constexpr const char *kF16x4 = "fixed-length vector of 16-bit float values of length 4";
// The 2bf16 and 4bf16 classes take i16 lanes in spite of their names, as the _1k classes do with
// kI16x4. Of the bf16 classes in the table, mfma_f32_32x32x16_bf16 is the one with real bf16
// elements.
constexpr const char *kI16x2 = "fixed-length vector of 16-bit signless integer values of length 2";
constexpr const char *kI16x4 = "fixed-length vector of 16-bit signless integer values of length 4";
constexpr const char *kF32x2 = "fixed-length vector of 32-bit float values of length 2";
constexpr const char *kF32 = "32-bit float";
// The bf8 and fp8 classes take a and b as one 64-bit integer each, not as a vector.
constexpr const char *kI64 = "64-bit signless integer";
constexpr const char *kF32x4 = "fixed-length vector of 32-bit float values of length 4";
constexpr const char *kF32x16 = "fixed-length vector of 32-bit float values of length 16";
constexpr const char *kF32x32 = "fixed-length vector of 32-bit float values of length 32";

// Each row becomes an explicit specialization. Key and text are separate columns that must agree:
// a wrong key makes the valid instance fail to verify, and a wrong text shows up when the i8
// faults are compared.
#define MFMA_INFO(CLASS, AB, CR, ABTEXT, CRTEXT)                                                   \
  template <> MfmaInfo mfmaInfo<CLASS>() { return {AB, CR, ABTEXT, CRTEXT}; }
// Read this row as a and b of type 8bf16, c and the result of type 16f32. With an i8 in the first
// position the expected text is "operand #0 must be fixed-length vector of bfloat16 type values of
// length 8, but got i8".
MFMA_INFO(mfma_f32_32x32x16_bf16, "8bf16", "16f32", kBf16x8, kF32x16)
MFMA_INFO(mfma_f32_32x32x16_bf8_bf8, "i64", "16f32", kI64, kF32x16)
MFMA_INFO(mfma_f32_32x32x16_bf8_fp8, "i64", "16f32", kI64, kF32x16)
MFMA_INFO(mfma_f32_32x32x16_f16, "8f16", "16f32", kF16x8, kF32x16)
MFMA_INFO(mfma_f32_32x32x16_fp8_bf8, "i64", "16f32", kI64, kF32x16)
MFMA_INFO(mfma_f32_32x32x16_fp8_fp8, "i64", "16f32", kI64, kF32x16)
MFMA_INFO(mfma_f32_32x32x1f32, "f32", "32f32", kF32, kF32x32)
MFMA_INFO(mfma_f32_32x32x2bf16, "2i16", "32f32", kI16x2, kF32x32)
MFMA_INFO(mfma_f32_32x32x2f32, "f32", "16f32", kF32, kF32x16)
MFMA_INFO(mfma_f32_32x32x4_xf32, "2f32", "16f32", kF32x2, kF32x16)
MFMA_INFO(mfma_f32_32x32x4bf16, "2i16", "16f32", kI16x2, kF32x16)
MFMA_INFO(mfma_f32_32x32x4bf16_1k, "4i16", "32f32", kI16x4, kF32x32)
MFMA_INFO(mfma_f32_32x32x4f16, "4f16", "32f32", kF16x4, kF32x32)
MFMA_INFO(mfma_f32_32x32x8bf16_1k, "4i16", "16f32", kI16x4, kF32x16)
MFMA_INFO(mfma_f32_32x32x8f16, "4f16", "16f32", kF16x4, kF32x16)
MFMA_INFO(mfma_f32_4x4x1f32, "f32", "4f32", kF32, kF32x4)
MFMA_INFO(mfma_f32_4x4x2bf16, "2i16", "4f32", kI16x2, kF32x4)
MFMA_INFO(mfma_f32_4x4x4bf16_1k, "4i16", "4f32", kI16x4, kF32x4)
MFMA_INFO(mfma_f32_4x4x4f16, "4f16", "4f32", kF16x4, kF32x4)
#undef MFMA_INFO

template <typename OpT> class Mfma32ClassTest : public OpClassTest<OpT, Mfma32Test> {
protected:
  // Looks up the row of the class under test. Callers write this->in() because the base class
  // depends on the template parameter and plain names are not searched there.
  static MfmaInfo in() { return mfmaInfo<OpT>(); }
};
using MfmaClasses =
    ::testing::Types<mfma_f32_32x32x16_bf16, mfma_f32_32x32x16_bf8_bf8, mfma_f32_32x32x16_bf8_fp8,
                     mfma_f32_32x32x16_f16, mfma_f32_32x32x16_fp8_bf8, mfma_f32_32x32x16_fp8_fp8,
                     mfma_f32_32x32x1f32, mfma_f32_32x32x2bf16, mfma_f32_32x32x2f32,
                     mfma_f32_32x32x4_xf32, mfma_f32_32x32x4bf16, mfma_f32_32x32x4bf16_1k,
                     mfma_f32_32x32x4f16, mfma_f32_32x32x8bf16_1k, mfma_f32_32x32x8f16,
                     mfma_f32_4x4x1f32, mfma_f32_4x4x2bf16, mfma_f32_4x4x4bf16_1k,
                     mfma_f32_4x4x4f16>;
// ClassNames labels the test instances and is also called in the test body, where the operation
// name is derived from its result.
TYPED_TEST_SUITE(Mfma32ClassTest, MfmaClasses, ClassNames);

// A correct instance is verified first, and then one position at a time is broken. This order
// gives the fault messages their meaning: all else in the operation is known to verify.
TYPED_TEST(Mfma32ClassTest, ModelOfEveryClass) {
  // Checked at compile time for each class. The three operands are a, b and c; cbsz, abid and blgp
  // are attributes and do not count.
  static_assert(TraitsOf<typename TypeParam::Op>::template are<
                OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::OneTypedResult<VectorType>::Impl,
                OpTrait::ZeroSuccessors, OpTrait::NOperands<3u>::Impl, OpTrait::OpInvariants,
                BytecodeOpInterface::Trait>());
  // The names come in ASCII order, whereas create and the printed form take cbsz, abid, blgp.
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()),
            (std::vector<zelk::StringRef>{"abid", "blgp", "cbsz"}));
  // The operation name is the class name with dots.
  std::string dotted = "korax." + ClassNames::GetName<TypeParam>(0);
  // Offset 6 is the length of "korax.", so just the class part is rewritten: mfma_f32_32x32x4_xf32
  // becomes korax.mfma.f32.32x32x4.xf32.
  std::replace(dotted.begin() + 6, dotted.end(), '_', '.');
  EXPECT_EQ(this->name(), dotted);

  MfmaInfo in = this->in();
  // One value fills both a and b, which is why the printed text has %0 twice and %1 for c.
  Value a = this->value(in.ab), c = this->value(in.cr);
  Type cr = this->type(in.cr);
  // cbsz is 1 and abid is 2. Being different, they would expose an exchange of the two in the
  // printed text.
  TypeParam op =
      TypeParam::create(this->builder, this->loc(), cr, a, a, c, 1u, 2u, MFMAPermB::bcast_first_16);
  // create can return a null operation, as the end of the Builders test shows, and the following
  // lines would dereference it.
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  // These two lines pin the absence of the interfaces: giving a class an effect or speculation
  // trait makes them fail.
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  VectorType typed = op.getRes().getType();
  EXPECT_EQ(typed, cr);
  // The three attributes are printed by position, without names or types, followed by the operand
  // types and the result type.
  EXPECT_EQ(this->print(op), "%2 = " + this->name() + " %0, %0, %1, 1, 2, bcast_first_16 : (" +
                                 this->print(a.getType()) + ", " + this->print(a.getType()) + ", " +
                                 this->print(cr) + ") -> " + this->print(cr));

  // Each position with its own check, in order: a, b, c, then the result.
  Value wrong = this->value(this->i(8));
  std::string ab = std::string(" must be ") + in.abText + ", but got i8";
  // c and the result share one constraint, so this text serves operand #2 here and result #0 at
  // the end.
  std::string crText = std::string(" must be ") + in.crText + ", but got i8";
  const std::pair<unsigned, std::string> operands[] = {
      {0, "operand #0" + ab}, {1, "operand #1" + ab}, {2, "operand #2" + crText}};
  // Each fault is undone before the next one is made. A leftover i8 in position 0 would be
  // reported again and hide the check of position 1.
  for (const auto &[index, text] : operands) {
    Value right = op->getOperand(index);
    op->setOperand(index, wrong);
    EXPECT_EQ(this->verifyMessage(op), this->prefixed(text));
    op->setOperand(index, right);
  }
  // The result is tested on a new operation with good operands, because the operand checks run
  // first and would mask it.
  TypeParam badResult =
      TypeParam::create(this->builder, this->loc(), this->i(8), a, a, c, 0u, 0u, MFMAPermB::none);
  EXPECT_EQ(this->verifyMessage(badResult), this->prefixed("result #0" + crText));
}

TEST_F(Mfma32Test, FamilyRegistersNineteenClasses) {
  // An empty string means that the registered family and this list agree. A new class needs its
  // name here, a row in the MFMA_INFO table and a place in MfmaClasses.
  EXPECT_EQ(familyMismatch(ctx, "Mfma32x32",
                           {"korax.mfma.f32.32x32x16.bf16", "korax.mfma.f32.32x32x16.bf8.bf8",
                            "korax.mfma.f32.32x32x16.bf8.fp8", "korax.mfma.f32.32x32x16.f16",
                            "korax.mfma.f32.32x32x16.fp8.bf8", "korax.mfma.f32.32x32x16.fp8.fp8",
                            "korax.mfma.f32.32x32x1f32", "korax.mfma.f32.32x32x2bf16",
                            "korax.mfma.f32.32x32x2f32", "korax.mfma.f32.32x32x4.xf32",
                            "korax.mfma.f32.32x32x4bf16", "korax.mfma.f32.32x32x4bf16.1k",
                            "korax.mfma.f32.32x32x4f16", "korax.mfma.f32.32x32x8bf16.1k",
                            "korax.mfma.f32.32x32x8f16", "korax.mfma.f32.4x4x1f32",
                            "korax.mfma.f32.4x4x2bf16", "korax.mfma.f32.4x4x4bf16.1k",
                            "korax.mfma.f32.4x4x4f16"}),
            "");
}

//===----------------------------------------------------------------------===//
// One class in depth
//===----------------------------------------------------------------------===//

class Mfma32x32x2f32Test : public Mfma32Test {
protected:
  using OpT = mfma_f32_32x32x2f32;
  using Props = OpT::Properties;
  // Takes attribute handles, not numbers, so that absent (null) attributes and integers of other
  // widths can be stored; the number form makes i32 attributes and could not produce these cases.
  OpT make(IntegerAttr cbsz, IntegerAttr abid, MFMAPermBAttr blgp) {
    return OpT::create(builder, loc(), type("16f32"), value("f32"), value("f32"), value("16f32"),
                       cbsz, abid, blgp);
  }
  // Messages of the verifier and the adaptor carry the operation name. Those of
  // verifyInherentAttrs do not, and are compared with "error: " in front instead.
  static std::string prefixed(const std::string &text) {
    return opError(OpT::getOperationName(), text);
  }
  static std::string intText(const char *name) {
    return std::string("attribute '") + name +
           "' failed to satisfy constraint: 32-bit signless integer attribute";
  }
  // One text for two faults: an attribute of another kind, and a permutation whose number has no
  // keyword.
  static constexpr const char *kBlgpText =
      "attribute 'blgp' failed to satisfy constraint: permutations of the lanes storing B in an "
      "MFMA";
};

TEST_F(Mfma32x32x2f32Test, VerificationOrder) {
  MFMAPermBAttr none = perm(MFMAPermB::none);
  struct Case {
    // The fields follow make's argument order, cbsz before abid, and not the order of the checks.
    IntegerAttr cbsz, abid;
    MFMAPermBAttr blgp;
    std::string text; // after the prefix; "" when it verifies
  };
  // Several rows hold two faults to show which is reported. Presence is tested first, in the order
  // abid, blgp, cbsz: row three has a 64-bit cbsz but reports the absent abid. The constraints
  // then take cbsz before abid, as row four shows with both at 16 bits. Row six passes -1 and 4,
  // since just the widths of these two are constrained, and fails on permutation 8.
  const Case cases[] = {
      {{}, {}, {}, "requires attribute 'abid'"},
      {{}, i32(0), {}, "requires attribute 'blgp'"},
      {int_(64, 0), {}, none, "requires attribute 'abid'"},
      {int_(16, 0), int_(16, 0), none, intText("cbsz")},
      {i32(0), int_(64, 0), none, intText("abid")},
      {i32(-1), i32(4), perm(static_cast<MFMAPermB>(8)), kBlgpText},
      {i32(-1), i32(4), perm(MFMAPermB::bcast_fourth_16), ""},
  };
  for (const Case &c : cases) {
    OpT op = make(c.cbsz, c.abid, c.blgp);
    EXPECT_EQ(verifyMessage(op), c.text.empty() ? "" : prefixed(c.text)) << c.text;
  }

  // The adaptor checks presence and the two integer types, with complete texts; it does not
  // look at the values or their types.
  OpT noAbid = make(int_(64, 0), {}, none);
  EXPECT_EQ(adaptorMessage(OpT::Adaptor(noAbid)), prefixed("requires attribute 'abid'"));
  OpT wideAbid = make(i32(0), int_(64, 0), none);
  EXPECT_EQ(adaptorMessage(OpT::Adaptor(wideAbid)), prefixed(intText("abid")));
  OpT wrongTypes = OpT::create(builder, loc(), i(8), value("i64"), value("i64"), value("i64"), 0u,
                               0u, MFMAPermB::none);
  EXPECT_EQ(adaptorMessage(OpT::Adaptor(wrongTypes)), "");
}

TEST_F(Mfma32x32x2f32Test, AccessorsAndSetters) {
  // Getters give 32 bits whatever the stored width. 4294967301 is 2 to the power 32 plus 5, so 5
  // remains; the 8-bit -1 is extended with zeros and reads as 255.
  OpT op = make(int_(64, (int64_t(1) << 32) + 5), int_(8, -1), perm(MFMAPermB::rotate_16_right));
  EXPECT_EQ(op.getCbsz(), 5u) << "the low 32 bits";
  EXPECT_EQ(op.getAbid(), 255u);
  EXPECT_EQ(op.getBlgp(), MFMAPermB::rotate_16_right);
  // Made before the setters run, so that the last lines can tell a copy from a view of the
  // operation.
  OpT::Adaptor adaptor(op);

  // The setter writes a new i32 attribute, which also replaces the 64-bit width stored before.
  op.setCbsz(4294967295u);
  EXPECT_EQ(op.getCbszAttr(), i32(-1));
  EXPECT_EQ(op.getCbsz(), 4294967295u);
  op.setAbid(7);
  op.setBlgp(static_cast<MFMAPermB>(9));
  EXPECT_EQ(static_cast<unsigned>(op.getBlgp()), 9u) << "kept unchanged";
  EXPECT_EQ(op.getBlgpAttr(), perm(static_cast<MFMAPermB>(9)));
  // The adaptor keeps the record it was made with.
  EXPECT_EQ(adaptor.getCbsz(), 5u);
  EXPECT_EQ(adaptor.getBlgp(), MFMAPermB::rotate_16_right);
}

TEST_F(Mfma32x32x2f32Test, InherentAttributesByName) {
  Props p;
  p.blgp = perm(MFMAPermB::none);
  // There are three outcomes: a known name with a value, a known name whose field is null (an
  // optional that holds a null attribute), and an unknown name (an empty optional).
  EXPECT_EQ(OpT::getInherentAttr(&ctx, p, "abid"), std::optional<Attribute>(Attribute()));
  EXPECT_EQ(OpT::getInherentAttr(&ctx, p, "blgp"), std::optional<Attribute>(p.blgp));
  // Names are compared whole and by case. Setting through an unknown name leaves the record as it
  // was, which the comparison after the loop confirms.
  for (const char *other : {"Abid", "abi", "abid ", "blg", ""}) {
    EXPECT_FALSE(OpT::getInherentAttr(&ctx, p, other).has_value()) << other;
    OpT::setInherentAttr(p, other, i32(1));
  }
  // Props lists its fields as abid, blgp, cbsz. The extra parentheses keep the commas in the
  // braces from splitting the macro's arguments.
  EXPECT_EQ(p, (Props{IntegerAttr(), perm(MFMAPermB::none), IntegerAttr()}));

  // Each field takes its own kind only; an integer of any width is of the integer kind.
  OpT::setInherentAttr(p, "cbsz", perm(MFMAPermB::none));
  EXPECT_FALSE(p.cbsz);
  OpT::setInherentAttr(p, "cbsz", int_(64, 3));
  EXPECT_EQ(p.cbsz, int_(64, 3));
  OpT::setInherentAttr(p, "blgp", i32(1));
  // blgp held a value until now, so this shows that a wrong kind clears the field; cbsz above was
  // null already.
  EXPECT_FALSE(p.blgp);

  NamedAttrList list;
  list.append("tag", i32(0));
  OpT::populateInherentAttrs(&ctx, p, list);
  // Just cbsz is set at this point. Null fields add nothing, so the list grows from one entry to
  // two, and the entry that was there keeps its place.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.begin()[1].getName().getValue(), "cbsz");

  // The list check runs in name order and stops at the first failure.
  OperationName name(OpT::getOperationName(), &ctx);
  // Both entries are wrong and cbsz is appended first, yet abid is reported. This differs from the
  // operation's verifier, which takes cbsz before abid.
  NamedAttrList checked;
  checked.append("cbsz", int_(16, 0));
  checked.append("abid", int_(64, 0));
  diags.clear();
  EXPECT_TRUE(failed(OpT::verifyInherentAttrs(name, checked, [&] { return error(); })));
  EXPECT_EQ(message(), "error: " + intText("abid"));
  NamedAttrList badPerm;
  badPerm.append("blgp", i32(1));
  diags.clear();
  EXPECT_TRUE(failed(OpT::verifyInherentAttrs(name, badPerm, [&] { return error(); })));
  EXPECT_EQ(message(), std::string("error: ") + kBlgpText);
  NamedAttrList others;
  others.append("tag", i32(0));
  // None of the three names is in the list. Absence is no failure in this check, and the null
  // callback is not needed.
  EXPECT_TRUE(succeeded(OpT::verifyInherentAttrs(name, others, nullptr)));
}

TEST_F(Mfma32x32x2f32Test, DictionaryHashAndBytecode) {
  Props p;
  // Absent entries keep their fields; a wrong kind stops with what came before taken.
  p.cbsz = i32(9);
  diags.clear();
  // abid is stored, blgp then fails, and cbsz is not reached: it stays 9 although the dictionary
  // has 3. A failed conversion therefore leaves a partly updated record.
  EXPECT_TRUE(failed(OpT::setPropertiesFromAttr(
      p, dict({named("abid", int_(64, 2)), named("blgp", i32(1)), named("cbsz", i32(3))}),
      [&] { return error(); })));
  EXPECT_EQ(message(), "error: Invalid attribute `blgp` in property conversion: 1 : i32");
  EXPECT_EQ(p, (Props{int_(64, 2), MFMAPermBAttr(), i32(9)}));
  // An array is no dictionary and is refused. The callback may be null even when the conversion
  // fails.
  EXPECT_TRUE(failed(OpT::setPropertiesFromAttr(p, array({}), nullptr)));
  EXPECT_TRUE(succeeded(OpT::setPropertiesFromAttr(p, dict({named("tag", i32(0))}), nullptr)));
  EXPECT_EQ(p.cbsz, i32(9));

  // A record with no field set gives a null attribute, not an empty dictionary.
  EXPECT_FALSE(OpT::getPropertiesAsAttr(&ctx, Props()));
  Props onlyBlgp{IntegerAttr(), perm(MFMAPermB::none), IntegerAttr()};
  EXPECT_EQ(OpT::getPropertiesAsAttr(&ctx, onlyBlgp), dict({named("blgp", perm(MFMAPermB::none))}));
  Props full{i32(1), perm(MFMAPermB::bcast_first_32), i32(2)};
  Props back;
  ASSERT_TRUE(
      succeeded(OpT::setPropertiesFromAttr(back, OpT::getPropertiesAsAttr(&ctx, full), nullptr)));
  EXPECT_EQ(back, full);
  // The hash covers the three handles in the order abid, blgp, cbsz.
  EXPECT_EQ(static_cast<uint64_t>(OpT::computePropertiesHash(full)),
            expectedHash({full.abid, full.blgp, full.cbsz}));
  OperationName name(OpT::getOperationName(), &ctx);
  // The registered name hashes through an untyped pointer; both ways must give the same value.
  EXPECT_EQ(name.getImpl()->hashProperties(&full), OpT::computePropertiesHash(full));
  EXPECT_EQ(OpT::computePropertiesHash(back), OpT::computePropertiesHash(full));
  // Exchanging the 1 and the 2 of abid and cbsz changes the hash, so position counts.
  EXPECT_NE(OpT::computePropertiesHash((Props{i32(2), full.blgp, i32(1)})),
            OpT::computePropertiesHash(full));

  // Bytecode: three required attributes in name order.
  OpT op = make(full.cbsz, full.abid, full.blgp);
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 3u);
  // The expected order differs from make's arguments: abid comes first and cbsz last.
  const Attribute written[] = {full.abid, full.blgp, full.cbsz};
  for (unsigned n = 0; n < 3; ++n) {
    EXPECT_FALSE(writer.entries[n].optional);
    EXPECT_EQ(writer.entries[n].attr, written[n]);
  }
  OperationState state(loc(), OpT::getOperationName());
  ReplayReader reader(&ctx, {written[0], written[1], written[2]}, loc());
  ASSERT_TRUE(succeeded(OpT::readProperties(reader, state)));
  EXPECT_EQ(state.getOrAddProperties<Props>(), full);
  OperationState bad(loc(), OpT::getOperationName());
  // The first entry is stored as abid. The second is no permutation and stops the reading, so two
  // entries are consumed and blgp and cbsz stay null.
  ReplayReader wrong(&ctx, {i32(1), i32(2), i32(3)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(OpT::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::MFMAPermBAttr, but got: 2 : i32");
  EXPECT_EQ(wrong.consumed(), 2u);
  EXPECT_EQ(bad.getOrAddProperties<Props>(), (Props{i32(1), MFMAPermBAttr(), IntegerAttr()}));
}

TEST_F(Mfma32x32x2f32Test, Builders) {
  Value a = value("f32"), c = value("16f32");
  Type res = type("16f32");
  // The value form makes i32 attributes, uniqued, and the attribute forms store what they get.
  OpT values = OpT::create(builder, loc(), res, a, a, c, 4294967295u, 3u, MFMAPermB::none);
  OpT again = OpT::create(builder, loc(), res, a, a, c, 4294967295u, 3u, MFMAPermB::none);
  EXPECT_EQ(values.getCbszAttr(), i32(-1));
  // Uniqued attributes make records built from equal numbers compare equal.
  EXPECT_EQ(values.getProperties(), again.getProperties());
  OpT attrs =
      OpT::create(builder, loc(), res, a, a, c, i32(1), IntegerAttr(), perm(MFMAPermB::none));
  EXPECT_FALSE(attrs.getAbidAttr());

  // The result-type forms add every type given.
  OpT none = OpT::create(builder, loc(), TypeRange{}, a, a, c, 0u, 0u, MFMAPermB::none);
  // The count of results is not checked on creation; zero and two are both built, and the verifier
  // reports the missing one.
  EXPECT_EQ(none->getNumResults(), 0u);
  EXPECT_EQ(verifyMessage(none), prefixed("requires one result"));
  OpT two = OpT::create(builder, loc(), TypeRange{res, res}, a, a, c, i32(0), i32(0),
                        perm(MFMAPermB::none));
  EXPECT_EQ(two->getNumResults(), 2u);

  // Generic: no attributes, no record; entries of any width convert and stay in the list.
  OpT bare = OpT::create(builder, loc(), TypeRange{res}, ValueRange{a, a, c}, {});
  EXPECT_EQ(bare.getProperties(), Props());
  EXPECT_EQ(verifyMessage(bare), prefixed("requires attribute 'abid'"));
  std::vector<NamedAttribute> named_ = {named("abid", i32(1)), named("cbsz", int_(64, 2)),
                                        named("blgp", perm(MFMAPermB::none))};
  OpT generic = OpT::create(builder, loc(), TypeRange{res}, ValueRange{a, a, c}, named_);
  // The conversion tests the kind and not the width, so the 64-bit cbsz is stored here and refused
  // later by the verifier.
  EXPECT_EQ(generic.getProperties(), (Props{i32(1), perm(MFMAPermB::none), int_(64, 2)}));
  EXPECT_EQ(verifyMessage(generic), prefixed(intText("cbsz")));
  std::vector<NamedAttribute> bad = {named("blgp", i32(1))};
  // A wrong kind ends the process instead of returning a null operation, hence the death test.
  EXPECT_DEATH(OpT::create(builder, loc(), TypeRange{res}, ValueRange{a, a, c}, bad),
               "Property conversion failed.");

  // The record form copies the caller's record; the implicit-location form takes its location.
  Props record{i32(1), perm(MFMAPermB::none), i32(2)};
  ImplicitLocOpBuilder b(loc(5), builder);
  OpT withRecord = OpT::create(b, TypeRange{res}, ValueRange{a, a, c}, record, {});
  // The caller's record is changed after creation; the operation still reads 2 for cbsz.
  record.cbsz = i32(7);
  EXPECT_EQ(withRecord.getCbsz(), 2u);
  EXPECT_EQ(withRecord->getLoc(), loc(5));
  EXPECT_EQ(verifyMessage(withRecord), "");

  // The type and the values come from this module's own context, not from the fixture's. Here
  // create gives back a null operation and does not abort.
  BareModule bareModule;
  Type f = IntegerType::get(&bareModule.ctx, 32);
  Value v = bareModule.value(f);
  EXPECT_FALSE(OpT::create(bareModule.builder, bareModule.loc(), f, v, v, v, IntegerAttr(),
                           IntegerAttr(), MFMAPermBAttr()));
}

} // namespace
} // namespace korax_test
