// The C++ interface of the sparse WMMA operation classes: the attribute-free model in depth on
// "korax.swmmac.f32.16x16x32.f16", the flag model in depth on the four-flag class
// "korax.swmmac.bf16.16x16x64.bf16", and every class by a table of its flag names, value types
// and result kind.
#include "FamilyClasses.h"
#include "dialect/OpTestSupport.h"

#include <map>
#include <type_traits>
#include <utility>

#include "korax/SparseWmmaOps.h"

namespace korax_test {
namespace {

// Per class: the sorted flag names and the types of a, b, c and the result (index is i32).
struct ClassRow {
  // Compared element by element with getAttributeNames(), so the order has to match the class's
  // own name list. Whether the list is empty also decides if the class is expected to implement
  // BytecodeOpInterface.
  std::vector<zelk::StringRef> flags;
  // Type texts handed to parseType: entries 0 to 2 become the first three operands and entry 3 the
  // result. The i32 index is appended by the test and has no entry here.
  std::array<const char *, 4> types;
};
// These shared lists have to stay above kClasses: objects in one file are initialized from top to
// bottom, and the table copies the lists while it is being built.
const std::vector<zelk::StringRef> kNone = {};
const std::vector<zelk::StringRef> kReuse = {"reuseA", "reuseB"};
const std::vector<zelk::StringRef> kSignReuse = {"reuseA", "reuseB", "signA", "signB"};
const std::vector<zelk::StringRef> kSignClamp = {"clamp", "signA", "signB"};
// Keyed by the full operation name, which the typed test looks up with at(), so a class without a
// row fails by exception. A repeated key would be dropped silently by the map; the count of 25 in
// the family test is what reveals it.
const std::map<std::string, ClassRow> kClasses = {
    {"korax.swmmac.bf16.16x16x32.bf16",
     {kNone, {"vector<8xi16>", "vector<16xi16>", "vector<8xi16>", "vector<8xi16>"}}},
    {"korax.swmmac.f16.16x16x32.f16",
     {kNone, {"vector<8xf16>", "vector<16xf16>", "vector<8xf16>", "vector<4xf16>"}}},
    {"korax.swmmac.f32.16x16x32.bf16",
     {kNone, {"vector<8xi16>", "vector<8xi16>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.f32.16x16x32.bf8.bf8", {kNone, {"i64", "vector<2xi32>", "f32", "f32"}}},
    {"korax.swmmac.f32.16x16x32.bf8.fp8",
     {kNone, {"vector<2xi32>", "vector<2xi32>", "vector<8xf32>", "f32"}}},
    {"korax.swmmac.f32.16x16x32.f16",
     {kNone, {"vector<8xf16>", "vector<8xf16>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.f32.16x16x32.fp8.bf8",
     {kNone, {"vector<2xi32>", "vector<2xi32>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.f32.16x16x32.fp8.fp8", {kNone, {"ui8", "si16", "f32", "vector<4xf32>"}}},
    {"korax.swmmac.f16.16x16x128.bf8.bf8",
     {kReuse, {"vector<4xi32>", "vector<4xi32>", "vector<8xf16>", "vector<8xf16>"}}},
    {"korax.swmmac.f16.16x16x128.bf8.fp8", {kReuse, {"i32", "i32", "f16", "vector<8xf16>"}}},
    {"korax.swmmac.f16.16x16x128.fp8.bf8",
     {kReuse, {"vector<4xi32>", "vector<4xi32>", "vector<8xf16>", "f16"}}},
    {"korax.swmmac.f16.16x16x128.fp8.fp8",
     {kReuse, {"vector<4xi32>", "vector<8xi8>", "vector<8xf16>", "vector<8xf16>"}}},
    {"korax.swmmac.f32.16x16x128.bf8.bf8",
     {kReuse, {"vector<4xi32>", "vector<4xi32>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.f32.16x16x128.bf8.fp8",
     {kReuse, {"vector<4xi32>", "vector<4xi32>", "f32", "vector<8xf32>"}}},
    {"korax.swmmac.f32.16x16x128.fp8.bf8",
     {kReuse, {"vector<4xi32>", "vector<4xi32>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.f32.16x16x128.fp8.fp8",
     {kReuse, {"vector<4xi32>", "vector<4xi32>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.bf16.16x16x64.bf16",
     {kSignReuse, {"vector<8xbf16>", "vector<16xbf16>", "vector<8xbf16>", "vector<8xbf16>"}}},
    {"korax.swmmac.bf16f32.16x16x64.bf16", {kSignReuse, {"bf16", "bf16", "bf16", "bf16"}}},
    {"korax.swmmac.f16.16x16x64.f16",
     {kSignReuse, {"vector<8xf16>", "vector<16xf16>", "vector<8xf16>", "vector<8xf16>"}}},
    {"korax.swmmac.f32.16x16x64.bf16",
     {kSignReuse, {"vector<8xbf16>", "vector<16xbf16>", "vector<8xf32>", "f32"}}},
    {"korax.swmmac.f32.16x16x64.f16",
     {kSignReuse, {"vector<8xf16>", "vector<16xf16>", "vector<8xf32>", "vector<8xf32>"}}},
    {"korax.swmmac.i32.16x16x32.iu4",
     {kSignClamp, {"i32", "i32", "vector<8xi32>", "vector<8xi32>"}}},
    {"korax.swmmac.i32.16x16x32.iu8",
     {kSignClamp, {"vector<2xi32>", "vector<4xi32>", "vector<8xi32>", "vector<4xi64>"}}},
    {"korax.swmmac.i32.16x16x64.iu4",
     {kSignClamp, {"vector<2xi32>", "vector<2xi32>", "vector<8xi32>", "vector<8xi32>"}}},
    {"korax.swmmac.i32.16x16x128.iu8",
     {{"clamp", "reuseA", "reuseB", "signA", "signB"},
      {"vector<4xi32>", "vector<4xi32>", "i8", "ui32"}}},
};

// Adds nothing to OpClassTest; it exists so that the suite has its own name. A new class needs an
// entry in the type list below as well as a row in kClasses.
template <typename OpT> class SparseWmmaClassTest : public OpClassTest<OpT> {};
using SparseWmmaClasses = ::testing::Types<
    swmmac_bf16_16x16x32_bf16, swmmac_f16_16x16x32_f16, swmmac_f32_16x16x32_bf16,
    swmmac_f32_16x16x32_bf8_bf8, swmmac_f32_16x16x32_bf8_fp8, swmmac_f32_16x16x32_f16,
    swmmac_f32_16x16x32_fp8_bf8, swmmac_f32_16x16x32_fp8_fp8, swmmac_f16_16x16x128_bf8_bf8,
    swmmac_f16_16x16x128_bf8_fp8, swmmac_f16_16x16x128_fp8_bf8, swmmac_f16_16x16x128_fp8_fp8,
    swmmac_f32_16x16x128_bf8_bf8, swmmac_f32_16x16x128_bf8_fp8, swmmac_f32_16x16x128_fp8_bf8,
    swmmac_f32_16x16x128_fp8_fp8, swmmac_bf16_16x16x64_bf16, swmmac_bf16f32_16x16x64_bf16,
    swmmac_f16_16x16x64_f16, swmmac_f32_16x16x64_bf16, swmmac_f32_16x16x64_f16,
    swmmac_i32_16x16x32_iu4, swmmac_i32_16x16x32_iu8, swmmac_i32_16x16x64_iu4,
    swmmac_i32_16x16x128_iu8>;
TYPED_TEST_SUITE(SparseWmmaClassTest, SparseWmmaClasses, ClassNames);

// The result getter is typed as a vector exactly where the accumulator constraint admits
// vectors only.
template <typename OpT> constexpr bool vectorResult() {
  // The operand of decltype is not evaluated, so declval needs no real operation. is_same_v asks
  // for exactly VectorType; a getter that returns a more general type gives false even if a given
  // result happens to be a vector.
  return std::is_same_v<decltype(std::declval<OpT &>().getRes().getType()), VectorType>;
}
// These are checked while compiling, so a changed getter type breaks the build and not a test run.
static_assert(vectorResult<swmmac_bf16_16x16x32_bf16>() &&
              vectorResult<swmmac_f16_16x16x32_f16>() && vectorResult<swmmac_f32_16x16x32_bf16>() &&
              vectorResult<swmmac_f32_16x16x32_f16>());
// The static type is what counts, not the table's sample: the fp8.fp8 class has vector<4xf32> as
// its result in kClasses, yet its getter is not typed as a vector, since its c may also be the
// scalar f32.
static_assert(!vectorResult<swmmac_f32_16x16x32_fp8_fp8>() &&
              !vectorResult<swmmac_f16_16x16x128_bf8_bf8>() &&
              !vectorResult<swmmac_bf16_16x16x64_bf16>() &&
              !vectorResult<swmmac_i32_16x16x32_iu4>() &&
              !vectorResult<swmmac_i32_16x16x128_iu8>());

// A generic build of the class's own value types with no attributes: every flag holds false, no
// dictionary is printed, and text, generic form and bytecode read back. The four values are
// then swapped with a float vector one at a time: each fails at its own index, in order.
TYPED_TEST(SparseWmmaClassTest, ValidInstanceAndValueChecks) {
  const ClassRow &row = kClasses.at(this->name());
  std::vector<Value> operands;
  // Operand order is a, b, c and then index, which is also the numbering that the error messages
  // below use.
  for (unsigned n = 0; n < 3; ++n)
    operands.push_back(this->value(this->parseType(row.types[n])));
  operands.push_back(this->value(this->i(32)));
  Type result = this->parseType(row.types[3]);
  TypeParam op = TypeParam::create(this->builder, this->loc(), TypeRange(result), operands, {});
  // A null operation has to end the test here, because every later step dereferences it.
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()), row.flags);
  // Wrapped in Type because the getter returns VectorType for some classes and another type for
  // others; the wrapper lets one comparison serve them all.
  EXPECT_EQ(Type(op.getRes().getType()), result);
  // Only the classes with flags have a record to write to bytecode, so the interface is expected
  // exactly where the row lists flags.
  EXPECT_EQ(isa<BytecodeOpInterface>(op.getOperation()), !row.flags.empty());
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  // No attribute was passed to create, so the false values found here are the defaults filled in
  // at creation. For a class without flags the loop body does not run.
  for (zelk::StringRef flag : row.flags)
    EXPECT_EQ(op->getInherentAttr(flag), Attribute(this->int_(1, 0))) << flag.str();

  // This text is the reference for the three round trips that follow, so it is taken before the
  // operands are altered.
  std::string text = this->print(this->module);
  EXPECT_EQ(text.find(" {"), std::string::npos) << "no flag is printed while false: " << text;
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back);
  EXPECT_EQ(this->print(back.get()), text);
  OwningOpRef<ModuleOp> generic = this->reparse(/*generic=*/true);
  ASSERT_TRUE(generic);
  EXPECT_EQ(this->print(generic.get()), text);
  EXPECT_EQ(this->bytecodeText(), text);

  // vector<2xf64> suits no position: no row uses f64, and the index has to be a scalar i32.
  Type wrong = this->vec({2}, this->f64());
  for (unsigned n = 0; n < 4; ++n) {
    // The good value is put back at the end of each round. Left in place, a bad operand 0 would be
    // reported again in the round for operand 1, hiding the check under test.
    Value saved = op->getOperand(n);
    op->setOperand(n, this->value(wrong));
    // Only the start of the message is compared, as the text after "must be" depends on the
    // constraint of each class.
    std::string expected = this->prefixed("operand #" + std::to_string(n) + " must be ");
    EXPECT_EQ(this->verifyMessage(op).substr(0, expected.size()), expected) << n;
    op->setOperand(n, saved);
  }
  // Operands are checked before results, so this step relies on all four operands having been
  // restored. It comes last and the type is not put back.
  op->getResult(0).setType(wrong);
  std::string expected = this->prefixed("result #0 must be ");
  EXPECT_EQ(this->verifyMessage(op).substr(0, expected.size()), expected);
}

// The family's operations are the table's twenty-five, each registered.
TEST(SparseWmmaFamily, RegistersTwentyFiveClasses) {
  // A context of its own, in which loading the dialect is what registers the operations to be
  // compared.
  VYRAContext ctx;
  ctx.getOrLoadDialect<KORAXDialect>();
  std::vector<std::string> names;
  for (const auto &entry : kClasses)
    names.push_back(entry.first);
  // Catches a lost or repeated row: two rows under one name would leave 24 entries.
  EXPECT_EQ(names.size(), 25u);
  EXPECT_EQ(familyMismatch(ctx, "SparseWmma", names), "");
}

//===----------------------------------------------------------------------===//
// The sparse WMMA without attributes
//===----------------------------------------------------------------------===//

class SparseWmmaPlainTest : public OpTest {
protected:
  using Op = swmmac_f32_16x16x32_f16;
  static constexpr const char *kName = "korax.swmmac.f32.16x16x32.f16";

  // The order of creation fixes the printed numbers: a, b, c and index become %0 to %3, so the
  // first operation built after them prints as %4.
  void SetUp() override {
    a = value(vec({8}, f16()));
    b = value(vec({16}, f16()));
    c = value(vec({8}, f32()));
    index = value(i(32));
  }
  std::vector<Value> all() const { return {a, b, c, index}; }

  Value a, b, c, index;
};

TEST_F(SparseWmmaPlainTest, BuildersAccessorsAndPrint) {
  // The result has 4 elements while c has 8, and b has 16 while a has 8, so a clean verification
  // below shows that the lengths are independent.
  Op op = Op::create(builder, loc(), vec({4}, f32()), a, b, c, index);
  EXPECT_EQ(op.getA(), a);
  EXPECT_EQ(op.getB(), b);
  EXPECT_EQ(op.getC(), c);
  EXPECT_EQ(op.getIndex(), index);
  // Assigned without a cast, which compiles only because this class's getter is typed as a vector.
  VectorType res = op.getRes().getType();
  EXPECT_EQ(res.getNumElements(), 4);
  EXPECT_EQ(verifyMessage(op), "") << "no rule ties c to the result or a to b";
  EXPECT_EQ(print(op), "%4 = korax.swmmac.f32.16x16x32.f16 %0, %1, %2, %3 : (vector<8xf16>, "
                       "vector<16xf16>, vector<8xf32>, i32) -> vector<4xf32>");
  Op::Adaptor adaptor(op);
  ASSERT_EQ(adaptor.getOperands().size(), 4u);
  EXPECT_EQ(adaptor.getIndex(), index);
  EXPECT_EQ(adaptorMessage(adaptor), "");
  EXPECT_TRUE(Op::getAttributeNames().empty());

  // The range form adds every type; the result count is verification's matter.
  Type two[] = {vec({8}, f32()), f32()};
  // Two result types are accepted by the builder without complaint; the error appears only when
  // the operation is verified.
  Op twice = Op::create(builder, loc(), TypeRange(two), a, b, c, index);
  EXPECT_EQ(twice->getNumResults(), 2u);
  EXPECT_EQ(verifyMessage(twice), opError(kName, "requires one result"));

  // The generic builder keeps every entry as a discardable attribute and tests no count.
  NamedAttribute reuse[] = {named("reuseA", str("x"))};
  Type one[] = {vec({8}, f32())};
  // The index is left out on purpose: three operands still produce an operation, and verification
  // then reports the missing one.
  Op generic = Op::create(builder, loc(), TypeRange(one), ValueRange{a, b, c}, reuse);
  EXPECT_EQ(generic->getAttrDictionary().get("reuseA"), Attribute(str("x")));
  EXPECT_EQ(verifyMessage(generic), opError(kName, "requires 4 operands"));

  // The record form points the state at the caller's empty record.
  EmptyProperties empty;
  // The state holds a pointer to the record and not a copy, so the record has to outlive the
  // state. Declaring it first ensures that.
  OperationState s(loc(), kName);
  Op::build(builder, s, TypeRange(one), all(), empty, reuse);
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<EmptyProperties>());
  EXPECT_EQ(s.operands.size(), 4u);
  EXPECT_EQ(s.attributes.get("reuseA"), Attribute(str("x")));

  // In this module's context the class is not registered under its name, so create has nothing to
  // return and callers have to test the handle.
  BareModule bare;
  Value v = bare.value(bare.builder.getF32Type());
  EXPECT_FALSE(Op::create(bare.builder, bare.loc(), bare.builder.getF32Type(), v, v, v, v))
      << "null where the name is not registered as the class";
}

TEST_F(SparseWmmaPlainTest, EmptyProperties) {
  auto err = [&] { return error(); };
  EmptyProperties empty;
  // Any dictionary is accepted and its entries are ignored, since there is no field to put them
  // in. Only an attribute that is not a dictionary fails.
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(empty, dict({}), err)));
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(empty, dict({named("reuseA", str("x"))}), err)));
  diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(empty, array({}), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, empty));
  // No value at all means that the name is not inherent to the class. The flag class differs:
  // there an unset flag gives a present optional that holds a null attribute.
  EXPECT_FALSE(Op::getInherentAttr(&ctx, empty, "reuseA").has_value());
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(empty)), expectedHash({}));
  NamedAttrList list;
  // A 32-bit value would break the constraint of a real flag; it passes here because this class
  // has no inherent attribute to check.
  list.append("reuseA", int_(32, 1));
  EXPECT_TRUE(succeeded(Op::verifyInherentAttrs(OperationName(kName, &ctx), list, err)));

  // The registered model refuses properties of any kind, a generic text's included.
  Op op = Op::create(builder, loc(), vec({8}, f32()), a, b, c, index);
  diags.clear();
  // The same empty dictionary that the static function accepted above is refused when it goes
  // through the operation.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(dict({}), err)));
  EXPECT_EQ(message(), "error: this operation has empty properties");
  diags.clear();
  // The operand types do not fit the class either, so the search below looks for the properties
  // message among whatever was reported.
  EXPECT_FALSE(parseSourceString("%0 = \"test.value\"() : () -> i32\n"
                                 "%1 = \"korax.swmmac.f32.16x16x32.f16\"(%0, %0, %0, %0) "
                                 "<{reuseA = true}> : (i32, i32, i32, i32) -> i32",
                                 &ctx));
  EXPECT_NE(diags.joined().find("this operation has empty properties"), std::string::npos)
      << diags.joined();
}

//===----------------------------------------------------------------------===//
// The flag model, on the sign and reuse flags of "korax.swmmac.bf16.16x16x64.bf16"
//===----------------------------------------------------------------------===//

class SparseWmmaFlagTest : public OpTest {
protected:
  using Op = swmmac_bf16_16x16x64_bf16;
  using Props = Op::Properties;
  static constexpr const char *kName = "korax.swmmac.bf16.16x16x64.bf16";

  // The type of c also serves as the result type in make(), so changing it changes both.
  void SetUp() override {
    a = value(vec({8}, bf16()));
    b = value(vec({16}, bf16()));
    c = value(vec({8}, bf16()));
    index = value(i(32));
  }
  std::vector<Value> all() const { return {a, b, c, index}; }
  // Attributes are uniqued in the context, so two calls return equal handles and the tests can
  // compare them directly.
  IntegerAttr t() { return int_(1, 1); }
  IntegerAttr f() { return int_(1, 0); }
  // Built from flag handles in definition order: signA, signB, reuseA, reuseB.
  Op make(IntegerAttr signA, IntegerAttr signB, IntegerAttr reuseA, IntegerAttr reuseB) {
    // The builder places each sign flag before its operand and the reuse flags at the end. This
    // differs from the name order reuseA, reuseB, signA, signB, which names, hash and bytecode
    // follow. A null handle becomes false once the operation is created.
    return Op::create(builder, loc(), c.getType(), signA, a, signB, b, c, index, reuseA, reuseB);
  }
  static std::string flagError(const char *flag) {
    return opError(kName, std::string("attribute '") + flag +
                              "' failed to satisfy constraint: 1-bit signless integer attribute");
  }

  Value a, b, c, index;
};

TEST_F(SparseWmmaFlagTest, BuildersAndDefaults) {
  // The handle form stores only non-null flags: with none given, the state gets no record.
  OperationState s(loc(), kName);
  // Defaults are not filled in while the state is built; that happens when the operation is
  // created, as the check of none below shows.
  Op::build(builder, s, c.getType(), IntegerAttr(), a, IntegerAttr(), b, c, index, IntegerAttr(),
            IntegerAttr());
  EXPECT_FALSE(s.getRawProperties());
  EXPECT_EQ(s.operands, (zelk::SmallVector<Value, 4>{a, b, c, index}));
  OperationState one(loc(), kName);
  Op::build(builder, one, c.getType(), IntegerAttr(), a, t(), b, c, index, IntegerAttr(),
            IntegerAttr());
  // The other three fields stay null, so equality also proves that build stored nothing for them.
  Props onlySignB;
  onlySignB.signB = t();
  EXPECT_EQ(one.getOrAddProperties<Props>(), onlySignB);

  // Created, every flag holds the uniqued false; nothing is printed.
  Op none = make({}, {}, {}, {});
  for (IntegerAttr field :
       {none.getReuseAAttr(), none.getReuseBAttr(), none.getSignAAttr(), none.getSignBAttr()})
    EXPECT_EQ(field, f());
  EXPECT_EQ(
      Op::getPropertiesAsAttr(&ctx, none.getProperties()),
      dict({named("reuseA", f()), named("reuseB", f()), named("signA", f()), named("signB", f())}));
  EXPECT_EQ(print(none).find('{'), std::string::npos) << print(none);
  Op signB = make({}, t(), {}, {});
  EXPECT_TRUE(signB.getSignB());
  EXPECT_FALSE(signB.getSignA() || signB.getReuseA() || signB.getReuseB());

  // The value form stores every flag, false ones too; the arguments follow the definition order.
  OperationState v(loc(), kName);
  // Read against the definition order, the arguments mean signA false, signB true, reuseA true and
  // reuseB false.
  Op::build(builder, v, TypeRange(c.getType()), false, a, true, b, c, index, true, false);
  Props stored;
  stored.signA = stored.reuseB = f();
  stored.signB = stored.reuseA = t();
  EXPECT_EQ(v.getOrAddProperties<Props>(), stored);
  Op values = Op::create(builder, loc(), c.getType(), false, a, true, b, c, index, true, false);
  // The number is %6 because the four values take %0 to %3 and the operations none and signB take
  // %4 and %5; the bare states create nothing. Only the true flags are printed, in name order.
  EXPECT_EQ(print(values), "%6 = korax.swmmac.bf16.16x16x64.bf16 %0, %1, %2, %3 {reuseA = true, "
                           "signB = true} : (vector<8xbf16>, vector<16xbf16>, vector<8xbf16>, "
                           "i32) -> vector<8xbf16>");
  values.setSignA(true);
  values.setReuseA(false);
  EXPECT_EQ(values.getSignAAttr(), t());
  EXPECT_EQ(values.getReuseAAttr(), f()) << "false is stored, not removed";

  // The generic form converts the named attributes into the record; a bad one stops.
  NamedAttribute entries[] = {named("signA", t()), named("tag", str("x"))};
  // The name decides where an entry goes: signA is a flag and lands in the record, while tag is
  // unknown to the class and stays a discardable attribute.
  Op generic = Op::create(builder, loc(), TypeRange(c.getType()), all(), entries);
  EXPECT_TRUE(generic.getSignA());
  EXPECT_EQ(generic->getAttrDictionary().get("tag"), Attribute(str("x")));
  std::vector<NamedAttribute> bad = {named("reuseB", str("s"))};
  // A string cannot become an integer attribute, and the builder ends the process instead of
  // returning null. The death test runs the call in a child process, so this one carries on.
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(c.getType()), all(), bad),
               "Property conversion failed.");
}

TEST_F(SparseWmmaFlagTest, VerificationOrderAndAdaptor) {
  struct Case {
    IntegerAttr signA, signB, reuseA, reuseB;
    std::string expected;
  };
  // Where two flags are bad, the expected text names the earlier one. In the third case signB is
  // one bit wide but unsigned, which fails the signless rule, and it is reported ahead of the
  // 8-bit reuseA. The 64-bit zero shows that width matters even when the value is false.
  const Case cases[] = {
      {t(), f(), t(), f(), ""},
      // Definition order: the sign flags first, then the reuse flags.
      {int_(32, 1), {}, {}, int_(32, 1), flagError("signA")},
      {{}, IntegerAttr::get(i(1, IntegerType::Unsigned), 1), int_(8, 1), {}, flagError("signB")},
      {{}, {}, {}, int_(64, 0), flagError("reuseB")},
  };
  for (const Case &k : cases) {
    // Creation takes an integer attribute of any width; the one-bit rule is enforced only by
    // verification.
    Op op = make(k.signA, k.signB, k.reuseA, k.reuseB);
    EXPECT_EQ(verifyMessage(op), k.expected);
    EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), k.expected) << "the adaptor reports alike";
  }
  // Flags before values; the adaptor looks at no value.
  Op op = make({}, int_(32, 1), {}, {});
  // Now both a flag and a value are wrong, which makes the order of the two checks visible.
  op->setOperand(0, value(vec({8}, f32())));
  EXPECT_EQ(verifyMessage(op), flagError("signB"));
  // Replaces the 32-bit attribute with a valid one, so verification gets past the flags and
  // reaches the operand that is still wrong.
  op.setSignB(true);
  EXPECT_EQ(verifyMessage(op), opError(kName, "operand #0 must be bfloat16 type or ZELK "
                                              "dialect-compatible vector of bfloat16 type, but "
                                              "got vector<8xf32>"));
  EXPECT_EQ(adaptorMessage(Op::Adaptor(op)), "");

  // The adaptor keeps a copy of the record as it was when made.
  Op::Adaptor before(op);
  // Changes the operation's record after the adaptor was made; code that needs current flags has
  // to build a new adaptor, as the last check does.
  op.setReuseB(true);
  EXPECT_FALSE(before.getReuseB());
  EXPECT_EQ(before.getReuseBAttr(), f());
  EXPECT_TRUE(Op::Adaptor(op).getReuseB());
}

TEST_F(SparseWmmaFlagTest, PropertiesConversionAndInherentAttributes) {
  auto onError = [&] { return error(); };
  struct Case {
    const char *what;
    Attribute attr;
    const char *message; // "" on success
    IntegerAttr reuseA, reuseB, signA, signB;
  };
  // Every field starts as false and not null, so a field that conversion left alone can be told
  // from one that it cleared.
  IntegerAttr old = f();
  const Case cases[] = {
      {"any integer type is taken", dict({named("reuseA", int_(32, 7)), named("x", str("s"))}), "",
       int_(32, 7), old, old, old},
      {"an empty dictionary changes nothing", dict({}), "", old, old, old, old},
      {"not a dictionary", array({}), "error: expected DictionaryAttr to set properties", old, old,
       old, old},
      {"a bad signA keeps the reuse flags",
       dict({named("reuseA", t()), named("reuseB", t()), named("signA", str("s")),
             named("signB", t())}),
       "error: Invalid attribute `signA` in property conversion: \"s\"", t(), t(), old, old},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Props p;
    p.reuseA = p.reuseB = p.signA = p.signB = old;
    diags.clear();
    // Conversion writes field by field in name order and does not roll back. In the last case
    // reuseA and reuseB are already true when signA fails, and signB is never reached, so it keeps
    // its old false. Width is not checked: the 32-bit 7 is stored as given.
    zelk::LogicalResult r = Op::setPropertiesFromAttr(p, k.attr, onError);
    EXPECT_EQ(checkMessage(r), k.message);
    EXPECT_EQ(p.reuseA, k.reuseA);
    EXPECT_EQ(p.reuseB, k.reuseB);
    EXPECT_EQ(p.signA, k.signA);
    EXPECT_EQ(p.signB, k.signB);
  }
  // A record with no field set gives a null attribute, not an empty dictionary.
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, Props()));

  Props p;
  p.signB = t();
  // Two levels are tested: the optional says whether the class knows the name, and the attribute
  // inside it whether the flag is set.
  std::optional<Attribute> absent = Op::getInherentAttr(&ctx, p, "reuseA");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(*absent);
  EXPECT_EQ(Op::getInherentAttr(&ctx, p, "signB"), Attribute(t()));
  // Near misses: a longer name, a prefix, a different case, and a flag that belongs to other
  // classes of the family.
  for (const char *other : {"reuseAB", "reuse", "signa", "clamp"})
    EXPECT_FALSE(Op::getInherentAttr(&ctx, p, other).has_value()) << other;
  // Stores an 8-bit value unchecked, while the unknown name further down is ignored without an
  // error.
  Op::setInherentAttr(p, "reuseB", int_(8, 3));
  EXPECT_EQ(p.reuseB, int_(8, 3));
  Op::setInherentAttr(p, "clamp", t());
  EXPECT_FALSE(Op::getInherentAttr(&ctx, p, "clamp").has_value());
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, p, list);
  // Only the two fields that are set are listed; the null reuseA and signA are skipped. The
  // assertion guards the indexing that follows.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.begin()[0].getName().getValue(), "reuseB");
  EXPECT_EQ(list.begin()[1].getName().getValue(), "signB");

  // The check of a parsed dictionary goes in name order: reuseB before signA.
  NamedAttrList entries({named("signA", int_(32, 1)), named("reuseB", int_(32, 1))});
  diags.clear();
  // The list has signA first, so the order comes from the check and not from the input. Verifying
  // an operation goes the other way and would name signA.
  EXPECT_EQ(checkMessage(Op::verifyInherentAttrs(OperationName(kName, &ctx), entries, onError)),
            "error: attribute 'reuseB' failed to satisfy constraint: 1-bit signless integer "
            "attribute");

  // Defaults fill the null fields only.
  Props partial;
  // A value of the wrong width still counts as set, so filling the defaults does not repair it.
  partial.reuseA = int_(32, 1);
  Op::populateDefaultProperties(OperationName(kName, &ctx), partial);
  EXPECT_EQ(partial.reuseA, int_(32, 1));
  EXPECT_EQ(partial.signA, f());
  EXPECT_EQ(partial.reuseB, f());

  // A flag cleared through setInherentAttr is absent: valid, not printed, written as absent.
  Op op = make({}, {}, t(), {});
  // Setting a flag to an attribute of the wrong kind reports nothing: the field becomes null, and
  // the true that was stored is lost.
  op->setInherentAttr(str("reuseA"), str("s"));
  EXPECT_FALSE(op.getReuseAAttr());
  EXPECT_EQ(verifyMessage(op), "");
  EXPECT_EQ(print(op).find('{'), std::string::npos) << print(op);
}

TEST_F(SparseWmmaFlagTest, HashAndBytecode) {
  // The arguments are in definition order, giving reuseA false, reuseB true, signA true and signB
  // false. The mixed pattern makes a swap of the sign and reuse pairs show up below.
  Op op = make(t(), f(), f(), t());
  const Props &p = op.getProperties();
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(p)),
            expectedHash({p.reuseA, p.reuseB, p.signA, p.signB}));
  // The registered model, which takes the record by an untyped pointer, has to agree with the
  // typed function.
  EXPECT_EQ(OperationName(kName, &ctx).getImpl()->hashProperties(&op.getProperties()),
            Op::computePropertiesHash(p));

  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 4u);
  const IntegerAttr order[] = {f(), t(), t(), f()}; // reuseA, reuseB, signA, signB
  for (unsigned n = 0; n < 4; ++n) {
    // Each entry is written as optional, because a flag may be null and the reader has to be able
    // to tell.
    EXPECT_TRUE(writer.entries[n].optional);
    EXPECT_EQ(writer.entries[n].attr, Attribute(order[n])) << n;
  }
  // Written out by hand and not taken from the writer, so reading is tested against a fixed order
  // of its own.
  std::vector<Attribute> stream = {f(), t(), t(), f()};
  OperationState back(loc(), kName);
  ReplayReader replay(&ctx, stream, loc());
  ASSERT_TRUE(succeeded(Op::readProperties(replay, back)));
  EXPECT_EQ(back.getOrAddProperties<Props>(), p);

  // An absent flag reads back as absent; a flag of another kind stops the read there.
  OperationState absent(loc(), kName);
  ReplayReader nulls(&ctx, {Attribute(), Attribute(), Attribute(), Attribute()}, loc());
  EXPECT_TRUE(succeeded(Op::readProperties(nulls, absent)));
  EXPECT_EQ(absent.getOrAddProperties<Props>(), Props());
  OperationState bad(loc(), kName);
  // The string stands in the place of reuseB, the second flag read.
  ReplayReader wrong(&ctx, {t(), str("x"), t(), t()}, loc());
  diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
  // The reader stops after the failing entry, so the two sign flags are never consumed. What was
  // read before stays in the state: reuseA is set although the read as a whole failed.
  EXPECT_EQ(wrong.consumed(), 2u);
  EXPECT_EQ(bad.getOrAddProperties<Props>().reuseA, t());
  EXPECT_FALSE(bad.getOrAddProperties<Props>().signA);
}

} // namespace
} // namespace korax_test
