// The C++ interface of the named barriers, the barrier state queries, the workgroup barrier,
// the asynchronous mark and the instruction-group optimization hint: builders, accessors,
// adaptors, properties, bytecode, interfaces, and what an unverified operation without its
// required attribute prints and writes.
#include "ParseStateProbe.h"
#include "dialect/OpTestSupport.h"

#include "korax/IdentifiersOps.h"
#include "korax/NamedBarriersOps.h"

namespace korax_test {
namespace {

// Whether the class has no memory-effects and no speculation interface: its effects are
// unknown and it is not pure.
bool effectsUnknown(Operation *op) {
  // The two interface checks state the cause and the two helper queries the consequence. All four
  // must hold, so giving a class either interface makes this return false even if the helpers
  // still answer no.
  return !isa<MemoryEffectOpInterface>(op) && !isa<ConditionallySpeculatable>(op) &&
         !isMemoryEffectFree(op) && !isPure(op);
}

//===----------------------------------------------------------------------===//
// The id forms: "korax.s.barrier.leave", ".wait" (16-bit id), ".signal" (32-bit id)
//===----------------------------------------------------------------------===//

template <typename OpT> struct IdWidth {
  // The primary template covers the leave and wait classes. A class with another id width needs
  // its own specialization, as the signal class has, because the fixture and the expected messages
  // take both width and constraint text from here.
  static constexpr unsigned value = 16;
  using Value = unsigned short;
  static constexpr const char *constraint = "16-bit signless integer attribute";
};
// All three members have to change together: Value sets the range of the setter tests, value the
// width of the attributes built, and constraint the text expected from verification.
template <> struct IdWidth<BarrierSignalOp> {
  static constexpr unsigned value = 32;
  using Value = unsigned;
  static constexpr const char *constraint = "32-bit signless integer attribute";
};

// Members of the dependent base are reached through this-> here and in the typed tests, since
// unqualified names are not looked up in a base that depends on a template parameter.
template <typename OpT> class IdBarrierTest : public OpClassTest<OpT> {
protected:
  using W = IdWidth<OpT>;
  IntegerAttr id(int64_t v) { return this->int_(W::value, v); }
  // Gives an integer attribute of the width the class must refuse: 32 bits for leave and wait, 16
  // bits for signal.
  IntegerAttr otherWidth(int64_t v) { return this->int_(W::value == 16 ? 32 : 16, v); }
};
using IdBarrierClasses = ::testing::Types<BarrierLeaveOp, BarrierWaitOp, BarrierSignalOp>;
// The tests of this suite run once for each of the three classes, so an expectation has to hold
// for both id widths or be derived from IdWidth.
TYPED_TEST_SUITE(IdBarrierTest, IdBarrierClasses, ClassNames);

TYPED_TEST(IdBarrierTest, BuildersAndAccessors) {
  using V = typename TestFixture::W::Value;
  // For unsigned short, the operand of ~ is promoted to int and the result is -1, so the cast is
  // needed to get back to 65535. For unsigned the value is 4294967295.
  V max = static_cast<V>(~V(0));
  TypeParam byValue = TypeParam::create(this->builder, this->loc(), max);
  ASSERT_TRUE(byValue);
  EXPECT_EQ(byValue.getId(), max);
  EXPECT_EQ(byValue.getIdAttr().getType(), this->i(TestFixture::W::value));
  // The attribute is signless and prints as a signed number, so the all-ones pattern appears as -1
  // at either width, while getId returns it as the unsigned maximum.
  EXPECT_EQ(this->print(byValue), this->name() + " id = -1");
  EXPECT_EQ(this->verifyMessage(byValue), "");

  TypeParam byAttr = TypeParam::create(this->builder, this->loc(), this->id(1));
  EXPECT_EQ(byAttr.getId(), 1u);
  EXPECT_EQ(this->print(byAttr), this->name() + " id = 1");
  // The record converts to a dictionary holding the id under its name, with the attribute's width
  // kept.
  EXPECT_EQ(TypeParam::getPropertiesAsAttr(&this->ctx, byAttr.getProperties()),
            this->dict({this->named("id", this->id(1))}));
  byAttr.setId(static_cast<V>(0));
  EXPECT_EQ(byAttr.getId(), 0u);
  byAttr.setIdAttr(this->id(9));
  EXPECT_EQ(byAttr.getId(), 9u);
  byAttr.setId(max);
  EXPECT_EQ(byAttr.getId(), max);
  // Attributes are uniqued by type and bits, so storing the unsigned maximum yields the same
  // attribute as building one from -1: 65535 and -1 share their 16 bits.
  EXPECT_EQ(byAttr.getIdAttr(), this->id(-1));
  ASSERT_EQ(TypeParam::getAttributeNames().size(), 1u);
  EXPECT_EQ(TypeParam::getAttributeNames()[0], "id");

  TypeParam ranged = TypeParam::create(this->builder, this->loc(), TypeRange{}, static_cast<V>(2));
  EXPECT_EQ(ranged.getId(), 2u);
  // The builder accepts a result type without complaint. Rejecting it is left to verification,
  // which is why the operation can be created and then examined.
  TypeParam withResult =
      TypeParam::create(this->builder, this->loc(), TypeRange{this->i(32)}, this->id(2));
  EXPECT_EQ(this->verifyMessage(withResult), this->prefixed("requires zero results"));
  EXPECT_TRUE(effectsUnknown(byValue));
  EXPECT_TRUE(isa<BytecodeOpInterface>(byValue.getOperation()));
}

TYPED_TEST(IdBarrierTest, MissingAndMistypedId) {
  struct Case {
    IntegerAttr id;
    std::string text; // after the operation's prefix
  };
  // Three ways to miss the constraint: no attribute, a signless integer of the wrong width, and an
  // integer of the right width that is signed. The last shows that signedness is checked as well
  // as width.
  const Case cases[] = {
      {IntegerAttr(), "requires attribute 'id'"},
      {this->otherWidth(1),
       std::string("attribute 'id' failed to satisfy constraint: ") + TestFixture::W::constraint},
      {IntegerAttr::get(IntegerType::get(&this->ctx, TestFixture::W::value, IntegerType::Signed),
                        1),
       std::string("attribute 'id' failed to satisfy constraint: ") + TestFixture::W::constraint},
  };
  for (const Case &c : cases) {
    TypeParam op = TypeParam::create(this->builder, this->loc(), c.id);
    ASSERT_TRUE(op) << "builders test nothing";
    // The getter cannot tell a missing id from a real id of 0, so code that needs the difference
    // has to look at the attribute or verify first.
    if (!c.id) {
      EXPECT_EQ(op.getId(), 0u) << "an absent value reads as 0";
    }
    EXPECT_EQ(this->verifyMessage(op), this->prefixed(c.text));
    // Anything recorded so far is dropped, so the message compared below stems from the adaptor's
    // check and not from verifying the operation just before.
    this->diags.clear();
    // The adaptor has to give the same text as the operation's verifier, prefix included, so a
    // change to one wording must be made in both paths.
    EXPECT_TRUE(failed(typename TypeParam::Adaptor(op).verify(this->loc())));
    EXPECT_EQ(this->message(), this->prefixed(c.text));
  }
}

TYPED_TEST(IdBarrierTest, PropertyConversion) {
  typename TypeParam::Properties p;
  // The field starts out as 4 rather than null, so that the next expectation can tell "left alone"
  // from "reset".
  p.id = this->id(4);
  auto err = [&] { return this->error(); };
  EXPECT_TRUE(succeeded(TypeParam::setPropertiesFromAttr(p, this->dict({}), err)));
  EXPECT_EQ(p.id, this->id(4)) << "an empty dictionary keeps the field";
  // An entry under the right name but of a non-integer kind fails the conversion and is quoted in
  // the diagnostic.
  EXPECT_TRUE(failed(
      TypeParam::setPropertiesFromAttr(p, this->dict({this->named("id", this->str("x"))}), err)));
  EXPECT_EQ(this->message(), "error: Invalid attribute `id` in property conversion: \"x\"");
  // Any integer kind converts; verification checks the width.
  IntegerAttr wide = this->int_(64, 3);
  EXPECT_TRUE(
      succeeded(TypeParam::setPropertiesFromAttr(p, this->dict({this->named("id", wide)}), err)));
  // The 64-bit attribute is stored as it is, neither truncated nor converted to the width the
  // class requires.
  EXPECT_EQ(p.id, wide);
  // Unlike the dictionary conversion, this setter reports nothing on a wrong kind: it replaces the
  // 64-bit id held until now with null. A later verification would then see a missing attribute.
  TypeParam::setInherentAttr(p, "id", this->str("x"));
  EXPECT_FALSE(p.id);
  // An unknown name gives an empty optional, which differs from an optional holding a null
  // attribute.
  EXPECT_FALSE(TypeParam::getInherentAttr(&this->ctx, p, "memberCnt").has_value());
}

TYPED_TEST(IdBarrierTest, BytecodeIsOneRequiredAttribute) {
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->id(5));
  RecordingWriter writer;
  op.writeProperties(writer);
  // The id is written as a single required entry. A change to the number of entries or to the
  // optional flag changes the encoding, and readProperties has to follow it.
  ASSERT_EQ(writer.entries.size(), 1u);
  EXPECT_FALSE(writer.entries[0].optional);
  EXPECT_EQ(writer.entries[0].attr, this->id(5));

  OperationState state(this->loc(), TypeParam::getOperationName());
  // The reader hands back an empty array where an integer is expected, so the read must fail on
  // the attribute's kind rather than on a lack of input.
  ReplayReader reader(&this->ctx, {this->array({})}, this->loc());
  EXPECT_TRUE(failed(TypeParam::readProperties(reader, state)));
  EXPECT_EQ(this->message(), "error: expected vyra::IntegerAttr, but got: []");
  // The failed read leaves the id null. getOrAddProperties makes a default record if the state has
  // none, so this expectation is valid whether or not the read created one.
  EXPECT_FALSE(state.getOrAddProperties<typename TypeParam::Properties>().id);
  // Going through bytecode must give the same text as printing the module directly, so the id of 5
  // survives the trip.
  EXPECT_EQ(this->bytecodeText(), this->print(this->module));
}

//===----------------------------------------------------------------------===//
// The member-count forms: "korax.s.barrier.init", ".signal.var"
//===----------------------------------------------------------------------===//

template <typename OpT> class CountedBarrierTest : public OpClassTest<OpT> {};
using CountedBarrierClasses = ::testing::Types<BarrierInitOp, BarrierSignalVarOp>;
// Both classes share the operand, the attribute and the syntax after the operation name, which
// lets one set of expectations serve them with just the name varying.
TYPED_TEST_SUITE(CountedBarrierTest, CountedBarrierClasses, ClassNames);

TYPED_TEST(CountedBarrierTest, BuildersAndAccessors) {
  // Address space 3 is the one the operand check accepts. Other spaces are used further down to
  // provoke its message.
  Value bar = this->value(this->ptr(3));
  TypeParam op = TypeParam::create(this->builder, this->loc(), bar, 4u);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getPtr(), bar);
  EXPECT_EQ(op.getMemberCnt(), 4u);
  // The pointer is the first value in the module and therefore prints as %0. The syntax spells the
  // keyword member_cnt, whereas the attribute itself is named memberCnt.
  EXPECT_EQ(this->print(op), this->name() + " %0 member_cnt = 4 : !zelk.ptr<3>");
  EXPECT_EQ(this->verifyMessage(op), "");
  // The largest 32-bit value must come back unsigned. A getter that sign-extended the attribute
  // would not return 4294967295.
  op.setMemberCnt(4294967295u);
  EXPECT_EQ(op.getMemberCnt(), 4294967295u);
  op.setMemberCnt(0);
  EXPECT_EQ(op.getMemberCnt(), 0u);
  // Setting 0 stores a real 32-bit attribute, unlike an absent count, which also reads as 0 but
  // has no attribute behind it.
  EXPECT_EQ(op.getMemberCntAttr(), this->int_(32, 0));
  EXPECT_EQ(typename TypeParam::Adaptor(op).getPtr(), bar);

  TypeParam byAttr =
      TypeParam::create(this->builder, this->loc(), TypeRange{}, bar, this->int_(32, 7));
  EXPECT_EQ(byAttr.getMemberCnt(), 7u);
  EXPECT_TRUE(effectsUnknown(op));
  ASSERT_EQ(TypeParam::getAttributeNames().size(), 1u);
  EXPECT_EQ(TypeParam::getAttributeNames()[0], "memberCnt");
}

TYPED_TEST(CountedBarrierTest, VerificationOrder) {
  struct Case {
    unsigned space;
    IntegerAttr count;
    const char *text;
  };
  // Several cases carry two faults to pin the order. With address space 1 and no count, the
  // missing attribute is reported; with space 1 and a 64-bit count, the width is. The operand
  // message appears once the count is valid.
  const Case cases[] = {
      {3, IntegerAttr(), "requires attribute 'memberCnt'"},
      {1, IntegerAttr(), "requires attribute 'memberCnt'"},
      {1, this->int_(64, 1),
       "attribute 'memberCnt' failed to satisfy constraint: 32-bit signless integer attribute"},
      {1, this->int_(32, 1),
       "operand #0 must be ZELK pointer in address space 3, but got !zelk.ptr<1>"},
      {0, this->int_(32, 1),
       "operand #0 must be ZELK pointer in address space 3, but got !zelk.ptr"},
  };
  for (const Case &c : cases) {
    TypeParam op =
        TypeParam::create(this->builder, this->loc(), this->value(this->ptr(c.space)), c.count);
    EXPECT_EQ(this->verifyMessage(op), this->prefixed(c.text));
  }
  // The pointer is valid here, so the missing count is the one fault the adaptor can find.
  TypeParam missing =
      TypeParam::create(this->builder, this->loc(), this->value(this->ptr(3)), IntegerAttr());
  this->diags.clear();
  EXPECT_TRUE(failed(typename TypeParam::Adaptor(missing).verify(this->loc())));
  EXPECT_EQ(this->message(), this->prefixed("requires attribute 'memberCnt'"));
  // Again two faults at once, a pointer in space 1 and a 64-bit count. The adaptor reports the
  // count, just as the operation's verifier does.
  TypeParam wide =
      TypeParam::create(this->builder, this->loc(), this->value(this->ptr(1)), this->int_(64, 1));
  this->diags.clear();
  EXPECT_TRUE(failed(typename TypeParam::Adaptor(wide).verify(this->loc())));
  EXPECT_EQ(this->message(),
            this->prefixed("attribute 'memberCnt' failed to satisfy constraint: 32-bit signless "
                           "integer attribute"));
}

TYPED_TEST(CountedBarrierTest, PropertyConversion) {
  typename TypeParam::Properties p;
  auto err = [&] { return this->error(); };
  EXPECT_TRUE(failed(TypeParam::setPropertiesFromAttr(
      p, this->dict({this->named("memberCnt", this->str("x"))}), err)));
  EXPECT_EQ(this->message(), "error: Invalid attribute `memberCnt` in property conversion: \"x\"");
  // After the failed conversion the field is still null, so the string has not been stored in any
  // form.
  EXPECT_FALSE(p.memberCnt);
  // A 64-bit count converts; verification then reports the constraint.
  EXPECT_TRUE(succeeded(TypeParam::setPropertiesFromAttr(
      p, this->dict({this->named("memberCnt", this->int_(64, 2))}), err)));
  EXPECT_EQ(p.memberCnt, this->int_(64, 2));
  // Passing the record straight to the builder skips the dictionary conversion, but the 64-bit
  // count still reaches verification and is refused there.
  TypeParam op = TypeParam::create(this->builder, this->loc(), TypeRange{},
                                   ValueRange{this->value(this->ptr(3))}, p, {});
  EXPECT_EQ(this->verifyMessage(op),
            this->prefixed("attribute 'memberCnt' failed to satisfy constraint: 32-bit signless "
                           "integer attribute"));
  std::optional<Attribute> got = TypeParam::getInherentAttr(&this->ctx, p, "memberCnt");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, this->int_(64, 2));
  // The record answers to its own attribute name alone. The name "id", which belongs to the other
  // barrier classes, is unknown to this one.
  EXPECT_FALSE(TypeParam::getInherentAttr(&this->ctx, p, "id").has_value());
  TypeParam::setInherentAttr(p, "id", this->int_(32, 1));
  EXPECT_EQ(p.memberCnt, this->int_(64, 2)) << "another name changes nothing";
}

// An unverified operation whose required attribute is absent prints (in the generic form, as
// every operation that fails its checks) and fails the bytecode write with a diagnostic.
TYPED_TEST(CountedBarrierTest, AbsentRequiredAttributeOnAnUnverifiedOperation) {
  TypeParam op =
      TypeParam::create(this->builder, this->loc(), this->value(this->ptr(3)), IntegerAttr());
  // With the count absent, the generic form has no attribute dictionary at all, and the missing
  // value is not shown as 0.
  EXPECT_EQ(this->print(op), "\"" + this->name() + "\"(%0) : (!zelk.ptr<3>) -> ()");
  EXPECT_EQ(op.getMemberCnt(), 0u) << "an absent value reads as 0";
  this->diags.clear();
  // The count is a required bytecode entry, so a null one makes the whole write fail instead of
  // being encoded as a default.
  EXPECT_TRUE(failed(this->writeBytecode()));
  ASSERT_FALSE(this->messages().empty());
  // The expectation pins that the first diagnostic names the operation and leaves the rest of its
  // wording free.
  EXPECT_NE(this->messages()[0].find(this->name()), std::string::npos) << this->messages()[0];
}

//===----------------------------------------------------------------------===//
// "korax.s.barrier.join" and "korax.s.get.named.barrier.state": a pointer, no attributes
//===----------------------------------------------------------------------===//

using PointerOnlyTest = OpTest;

TEST_F(PointerOnlyTest, JoinBuildersAndEmptyProperties) {
  Value bar = value(ptr(3));
  BarrierJoinOp join = BarrierJoinOp::create(builder, loc(), bar);
  ASSERT_TRUE(join);
  EXPECT_EQ(join.getPtr(), bar);
  EXPECT_EQ(print(join), "korax.s.barrier.join %0 : !zelk.ptr<3>");
  EXPECT_EQ(verifyMessage(join), "");
  EXPECT_TRUE(succeeded(BarrierJoinOp::Adaptor(join).verify(loc())));
  EXPECT_TRUE(effectsUnknown(join));
  // The class has no properties to encode, so it does not carry the bytecode interface that the
  // classes with an id do.
  EXPECT_FALSE(isa<BytecodeOpInterface>(join.getOperation()));
  EXPECT_TRUE(BarrierJoinOp::getAttributeNames().empty());

  // With no properties to claim it, the named attribute stays an ordinary discardable one and
  // prints in braces after the operand.
  BarrierJoinOp generic = BarrierJoinOp::create(builder, loc(), TypeRange{}, ValueRange{bar},
                                                {named("tag", builder.getUnitAttr())});
  EXPECT_EQ(print(generic), "korax.s.barrier.join %0 {tag} : !zelk.ptr<3>");
  EmptyProperties none;
  EXPECT_TRUE(BarrierJoinOp::create(builder, loc(), TypeRange{}, ValueRange{bar}, none, {}));
  // This operation has both an extra result and a pointer in the wrong address space. The result
  // count is reported, so that check comes before the operand check.
  BarrierJoinOp wrong = BarrierJoinOp::create(builder, loc(), TypeRange{i(32)}, value(ptr(1)));
  EXPECT_EQ(verifyMessage(wrong), "error: 'korax.s.barrier.join' op requires zero results");
  // The operand here is not a pointer at all, and the message is the same apart from the type it
  // names at the end.
  BarrierJoinOp global = BarrierJoinOp::create(builder, loc(), value(i(32)));
  EXPECT_EQ(verifyMessage(global), "error: 'korax.s.barrier.join' op operand #0 must be ZELK "
                                   "pointer in address space 3, but got i32");
}

TEST_F(PointerOnlyTest, EmptyPropertiesConversion) {
  auto err = [&] { return error(); };
  EmptyProperties none;
  // Converting to empty properties asks for a dictionary and ignores what is in it, so an unknown
  // entry is not an error. The next call shows that a bare integer is.
  EXPECT_TRUE(succeeded(
      BarrierJoinOp::setPropertiesFromAttr(none, dict({named("anything", int_(32, 1))}), err)));
  EXPECT_TRUE(failed(GetNamedBarrierStateOp::setPropertiesFromAttr(none, int_(32, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  // Empty properties convert to a null attribute, not to an empty dictionary.
  EXPECT_FALSE(BarrierJoinOp::getPropertiesAsAttr(&ctx, none));
  // The registered model refuses every attribute, an empty dictionary included.
  for (zelk::StringRef opName :
       {BarrierJoinOp::getOperationName(), GetNamedBarrierStateOp::getOperationName()}) {
    // The contrast with the static function above matters: called through the registered name,
    // even the empty dictionary fails, with another message. The two paths are not
    // interchangeable.
    for (Attribute a : {Attribute(dict({})), Attribute(int_(32, 1))}) {
      diags.clear();
      OperationName name(opName, &ctx);
      EXPECT_TRUE(failed(name.setOpPropertiesFromAttr(OpaqueProperties(&none), a, err)));
      EXPECT_EQ(message(), "error: this operation has empty properties");
    }
  }
}

TEST_F(PointerOnlyTest, NamedBarrierState) {
  Value bar = value(ptr(3));
  GetNamedBarrierStateOp op = GetNamedBarrierStateOp::create(builder, loc(), i(32), bar);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getPtr(), bar);
  EXPECT_EQ(op.getRes().getType(), i(32));
  // The operand takes %0, so the result prints as %1.
  EXPECT_EQ(print(op), "%1 = korax.s.get.named.barrier.state %0 : !zelk.ptr<3> -> i32");
  EXPECT_EQ(verifyMessage(op), "");
  EXPECT_TRUE(effectsUnknown(op));
  struct Case {
    Type operand, result;
    const char *text;
  };
  // Each case has a single fault, so these expectations say nothing about the order of the checks.
  // The first two break the operand, the last the result.
  const Case cases[] = {
      {ptr(1), i(32), "operand #0 must be ZELK pointer in address space 3, but got !zelk.ptr<1>"},
      {i(32), i(32), "operand #0 must be ZELK pointer in address space 3, but got i32"},
      {ptr(3), i(64), "result #0 must be 32-bit signless integer, but got i64"},
  };
  for (const Case &c : cases) {
    auto bad =
        GetNamedBarrierStateOp::create(builder, loc(), TypeRange{c.result}, value(c.operand));
    EXPECT_EQ(verifyMessage(bad),
              std::string("error: 'korax.s.get.named.barrier.state' op ") + c.text);
  }
}

//===----------------------------------------------------------------------===//
// The barrier state queries by id: "korax.s.barrier.signal.isfirst", "korax.s.get.barrier.state"
//===----------------------------------------------------------------------===//

template <typename OpT> struct QueryResult {
  // The default fits the state query, which returns 32 bits. The isfirst query is specialized to 1
  // bit, and the summary has to match the width because it is compared with the verifier's text.
  static constexpr unsigned width = 32;
  static constexpr const char *summary = "32-bit signless integer";
};
template <> struct QueryResult<BarrierSignalIsfirstOp> {
  static constexpr unsigned width = 1;
  static constexpr const char *summary = "1-bit signless integer";
};

template <typename OpT> class QueryTest : public OpClassTest<OpT> {
protected:
  // The result type the class accepts, used wherever a test wants the result to be valid so that
  // another fault shows.
  IntegerType res() { return this->i(QueryResult<OpT>::width); }
};
using QueryClasses = ::testing::Types<BarrierSignalIsfirstOp, GetBarrierStateOp>;
TYPED_TEST_SUITE(QueryTest, QueryClasses, ClassNames);

TYPED_TEST(QueryTest, BuildersAndAccessors) {
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->res(), 4u);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getId(), 4u);
  // The two classes print alike except for the result type, which is derived here from the same
  // width that res() uses.
  std::string ty = QueryResult<TypeParam>::width == 1 ? "i1" : "i32";
  EXPECT_EQ(this->print(op), "%0 = " + this->name() + " id = 4 -> " + ty);
  op.setId(7);
  EXPECT_EQ(op.getId(), 7u);
  EXPECT_EQ(this->print(op), "%0 = " + this->name() + " id = 7 -> " + ty);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_TRUE(effectsUnknown(op));
  EXPECT_EQ(typename TypeParam::Adaptor(op).getId(), 7u);

  // The result may be given as a type or as a range, and the id as a number or as an attribute.
  // These calls cover the mixed forms left out above.
  TypeParam byAttr =
      TypeParam::create(this->builder, this->loc(), TypeRange{this->res()}, this->int_(32, 2));
  EXPECT_EQ(byAttr.getId(), 2u);
  TypeParam byRange = TypeParam::create(this->builder, this->loc(), TypeRange{this->res()}, 3u);
  EXPECT_EQ(byRange.getId(), 3u);
  EXPECT_EQ(byRange.getRes().getType(), this->res());
}

TYPED_TEST(QueryTest, Checks) {
  struct Case {
    Type result;
    IntegerAttr id;
    std::string text;
  };
  std::string wrongResult =
      std::string("result #0 must be ") + QueryResult<TypeParam>::summary + ", but got i16";
  // The first three cases keep the result valid to isolate the id. The last has a valid id and an
  // i16 result, a width that neither class accepts.
  const Case cases[] = {
      {this->res(), IntegerAttr(), "requires attribute 'id'"},
      {this->res(), this->int_(16, 1),
       "attribute 'id' failed to satisfy constraint: 32-bit signless integer attribute"},
      {this->res(), this->int_(64, 1),
       "attribute 'id' failed to satisfy constraint: 32-bit signless integer attribute"},
      {this->i(16), this->int_(32, 1), wrongResult},
  };
  for (const Case &c : cases) {
    TypeParam op = TypeParam::create(this->builder, this->loc(), c.result, c.id);
    EXPECT_EQ(this->verifyMessage(op), this->prefixed(c.text));
    // The result case is left out because the adaptor checks attributes and has no result type to
    // look at.
    if (!c.text.starts_with("result")) {
      this->diags.clear();
      EXPECT_TRUE(failed(typename TypeParam::Adaptor(op).verify(this->loc())));
      EXPECT_EQ(this->message(), this->prefixed(c.text));
    }
  }
  // The generic builder takes any integer kind; a non-integer stops the process.
  TypeParam generic = TypeParam::create(this->builder, this->loc(), TypeRange{this->res()},
                                        ValueRange{}, {this->named("id", this->int_(16, 1))});
  EXPECT_EQ(this->verifyMessage(generic),
            this->prefixed("attribute 'id' failed to satisfy constraint: 32-bit signless "
                           "integer attribute"));
  // A 16-bit integer gets through the conversion and fails later in verification, whereas a string
  // cannot be converted and ends the process inside create. The death test runs this in a child
  // process, so the other expectations are unaffected.
  EXPECT_DEATH(TypeParam::create(this->builder, this->loc(), TypeRange{this->res()}, ValueRange{},
                                 {this->named("id", this->str("x"))}),
               "Property conversion failed.");
}

TYPED_TEST(QueryTest, AbsentIdOnAnUnverifiedOperation) {
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->res(), IntegerAttr());
  std::string ty = QueryResult<TypeParam>::width == 1 ? "i1" : "i32";
  EXPECT_EQ(this->print(op), "%0 = \"" + this->name() + "\"() : () -> " + ty);
  EXPECT_EQ(op.getId(), 0u) << "an absent value reads as 0";
  // The adaptor reads a null id as 0 too, in agreement with the operation's own getter.
  EXPECT_EQ(typename TypeParam::Adaptor(op).getId(), 0u);
  EXPECT_TRUE(failed(this->writeBytecode()));
}

//===----------------------------------------------------------------------===//
// "korax.barrier", "korax.asyncmark" and "korax.iglp.opt"
//===----------------------------------------------------------------------===//

template <typename OpT> class BareTest : public OpTest {};
using BareClasses = ::testing::Types<BarrierOp, AsyncmarkOp>;
TYPED_TEST_SUITE(BareTest, BareClasses, ClassNames);

TYPED_TEST(BareTest, Builders) {
  std::string name = TypeParam::getOperationName().str();
  OperationState state(this->loc(), TypeParam::getOperationName());
  // Calling build on a bare state shows what the builder adds before an operation exists: no
  // types, operands or attributes, and no property storage either.
  TypeParam::build(this->builder, state);
  EXPECT_TRUE(state.types.empty() && state.operands.empty() && state.attributes.empty());
  EXPECT_FALSE(state.getRawProperties());

  TypeParam op = TypeParam::create(this->builder, this->loc());
  ASSERT_TRUE(op);
  EXPECT_EQ(this->print(op), name);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_TRUE(effectsUnknown(op));
  EXPECT_FALSE(isa<BytecodeOpInterface>(op.getOperation()));
  EXPECT_TRUE(succeeded(typename TypeParam::Adaptor(op).verify(this->loc())));

  // An attribute named "variant" is an ordinary discardable attribute here.
  TypeParam generic = TypeParam::create(this->builder, this->loc(), TypeRange{}, ValueRange{},
                                        {this->named("variant", this->str("v"))});
  EXPECT_EQ(this->print(generic), name + " {variant = \"v\"}");
  EmptyProperties none;
  // This overload takes a properties record even though it is empty. The attribute beside it is
  // still kept and printed with its type.
  TypeParam withProps = TypeParam::create(this->builder, this->loc(), TypeRange{}, ValueRange{},
                                          none, {this->named("a", this->int_(32, 1))});
  EXPECT_EQ(this->print(withProps), name + " {a = 1 : i32}");
  TypeParam withResult = TypeParam::create(this->builder, this->loc(), TypeRange{this->i(32)});
  EXPECT_EQ(this->verifyMessage(withResult), "error: '" + name + "' op requires zero results");
}

using IglpOptTest = OpTest;

TEST_F(IglpOptTest, BuildersAndAccessors) {
  // The suffix in 2u picks the overload that takes a number. The printed form has no keyword, just
  // the value after the operation name.
  IglpOpt byValue = IglpOpt::create(builder, loc(), 2u);
  ASSERT_TRUE(byValue);
  EXPECT_EQ(byValue.getVariant(), 2u);
  EXPECT_EQ(print(byValue), "korax.iglp.opt 2");
  EXPECT_EQ(verifyMessage(byValue), "");
  EXPECT_TRUE(effectsUnknown(byValue));
  EXPECT_TRUE(isa<BytecodeOpInterface>(byValue.getOperation()));

  IglpOpt byAttr = IglpOpt::create(builder, loc(), int_(32, 0));
  EXPECT_EQ(print(byAttr), "korax.iglp.opt 0");
  // The setter covers the full unsigned 32-bit range, and the getter returns the maximum without
  // turning it into -1.
  byAttr.setVariant(4294967295u);
  EXPECT_EQ(byAttr.getVariant(), 4294967295u);
  EXPECT_EQ(IglpOpt::create(builder, loc(), TypeRange{}, 5u).getVariant(), 5u);
  EXPECT_EQ(IglpOpt::create(builder, loc(), TypeRange{}, int_(32, 6)).getVariant(), 6u);

  IglpOpt withResult = IglpOpt::create(builder, loc(), TypeRange{i(32)}, 1u);
  EXPECT_EQ(verifyMessage(withResult), "error: 'korax.iglp.opt' op requires zero results");
}

TEST_F(IglpOptTest, MissingAndWideVariant) {
  // An explicitly typed null attribute selects the attribute overload and gives an operation
  // without a variant, which verification can then be asked about.
  IglpOpt missing = IglpOpt::create(builder, loc(), IntegerAttr());
  ASSERT_TRUE(missing);
  EXPECT_EQ(verifyMessage(missing), "error: 'korax.iglp.opt' op requires attribute 'variant'");
  EXPECT_EQ(missing.getVariant(), 0u) << "an absent value reads as 0";
  EXPECT_EQ(IglpOpt::Adaptor(missing).getVariant(), 0u);
  diags.clear();
  EXPECT_TRUE(failed(IglpOpt::Adaptor(missing).verify(loc())));
  EXPECT_EQ(message(), "error: 'korax.iglp.opt' op requires attribute 'variant'");
  EXPECT_EQ(print(missing), "\"korax.iglp.opt\"() : () -> ()");

  // A 64-bit value reaches the record through setInherentAttr; the getter takes its low bits.
  IglpOpt wide = IglpOpt::create(builder, loc(), 1u);
  IglpOpt::setInherentAttr(wide.getProperties(), "variant", int_(64, (int64_t(1) << 32) | 5));
  // The stored value is 4294967301, that is 2^32 + 5, and its low 32 bits are 5. The getter alone
  // gives no hint that the width is wrong; the verifier below does.
  EXPECT_EQ(wide.getVariant(), 5u);
  const char *text = "error: 'korax.iglp.opt' op attribute 'variant' failed to satisfy "
                     "constraint: 32-bit signless integer attribute";
  EXPECT_EQ(verifyMessage(wide), text);
  diags.clear();
  EXPECT_TRUE(failed(IglpOpt::Adaptor(wide).verify(loc())));
  EXPECT_EQ(message(), text);
}

TEST_F(IglpOptTest, PropertiesAndBytecode) {
  IglpOpt::Properties p;
  auto err = [&] { return error(); };
  EXPECT_TRUE(failed(IglpOpt::setPropertiesFromAttr(p, dict({named("variant", str("x"))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `variant` in property conversion: \"x\"");
  // The generic builder moves the entry named "variant" into the record, so the getter finds it
  // there, unlike the same name on the classes without properties.
  IglpOpt generic =
      IglpOpt::create(builder, loc(), TypeRange{}, ValueRange{}, {named("variant", int_(32, 5))});
  EXPECT_EQ(generic.getVariant(), 5u);
  // The expected text is the whole module, a single operation. This has to be compared before the
  // operation without a variant is added below, since that one makes the write fail.
  EXPECT_EQ(bytecodeText(), "korax.iglp.opt 5\n");

  ASSERT_EQ(IglpOpt::getAttributeNames().size(), 1u);
  EXPECT_EQ(IglpOpt::getAttributeNames()[0], "variant");
  RecordingWriter writer;
  generic.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 1u);
  EXPECT_FALSE(writer.entries[0].optional);
  EXPECT_EQ(writer.entries[0].attr, int_(32, 5));
  OperationState state(loc(), IglpOpt::getOperationName());
  ReplayReader reader(&ctx, {str("v")}, loc());
  // The conversion error from the start of the test has been recorded already and must go before
  // the reader's message is compared.
  diags.clear();
  EXPECT_TRUE(failed(IglpOpt::readProperties(reader, state)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"v\"");

  diags.clear();
  // The operation goes into the same module as the valid one, so a single missing required
  // attribute is enough to make the write of the module fail.
  IglpOpt missing = IglpOpt::create(builder, loc(), IntegerAttr());
  EXPECT_TRUE(failed(writeBytecode()));
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages()[0].find("korax.iglp.opt"), std::string::npos) << messages()[0];
  // The incomplete operation is taken out again, which leaves the module with the valid one.
  missing->erase();
}

//===----------------------------------------------------------------------===//
// What parsing leaves in the state
//===----------------------------------------------------------------------===//

// The value written in its own place goes into a record; a dictionary entry under the same name
// passes the parse check and stays in the attribute list beside it.
using BarrierParseTest = ParseStateTest;

TEST_F(BarrierParseTest, PositionalValueInTheRecordEntryInTheList) {
  // The two ids differ on purpose. The record must hold 3 from the positional place, while the
  // dictionary's entry of 4 is left in the attribute list under the same name, neither merged nor
  // overwriting.
  ParsedState signal = parseState<BarrierSignalOp>("id = 3 {id = 4 : i32}");
  EXPECT_TRUE(signal.parsed);
  EXPECT_EQ(signal.record, dict({named("id", int_(32, 3))}));
  EXPECT_EQ(signal.attrNames, std::vector<std::string>{"id"});

  // The second argument declares the value that the operation text refers to. The unit attribute
  // "tag" belongs to no property, so it lands in the list and the count in the record.
  ParsedState init =
      parseState<BarrierInitOp>("%arg0 member_cnt = 1 {tag} : !zelk.ptr<3>", "%arg0: !zelk.ptr<3>");
  EXPECT_TRUE(init.parsed);
  EXPECT_EQ(init.record, dict({named("memberCnt", int_(32, 1))}));
  EXPECT_EQ(init.attrNames, std::vector<std::string>{"tag"});

  ParsedState query = parseState<GetBarrierStateOp>("id = 2 -> i32");
  EXPECT_TRUE(query.parsed);
  EXPECT_EQ(query.record, dict({named("id", int_(32, 2))}));

  // Same split as for the id: the positional 7 is in the record, and the dictionary's 1 stays in
  // the list.
  ParsedState variant = parseState<IglpOpt>("7 {variant = 1 : i32}");
  EXPECT_TRUE(variant.parsed);
  EXPECT_EQ(variant.record, dict({named("variant", int_(32, 7))}));
  EXPECT_EQ(variant.attrNames, std::vector<std::string>{"variant"});

  // The arrays of the LDS atomics are dictionary entries only: no record.
  ParsedState arrive = parseState<DsAtomicAsyncBarrierArriveOp>(
      "%arg0 {tbaa = [], alias_scopes = []} : !zelk.ptr<3>", "%arg0: !zelk.ptr<3>");
  EXPECT_TRUE(arrive.parsed);
  EXPECT_FALSE(arrive.hasRecord);
  // The extra parentheses are needed because the commas inside the braces would otherwise be taken
  // as separators between macro arguments.
  EXPECT_EQ(arrive.attrNames, (std::vector<std::string>{"tbaa", "alias_scopes"}));

  ParsedState join = parseState<BarrierJoinOp>("%arg0 : !zelk.ptr<3>", "%arg0: !zelk.ptr<3>");
  EXPECT_TRUE(join.parsed);
  // With neither positional attributes nor properties, parsing creates no record at all, which
  // differs from a record that is present but empty.
  EXPECT_FALSE(join.hasRecord);
}

//===----------------------------------------------------------------------===//
// Registration
//===----------------------------------------------------------------------===//

using SyncOpsTest = OpTest;

// ASCII order puts capitals before lower case, so WaveId precedes WavefrontSizeOp ('I' sorts
// before 'f'), and BarrierSignalIsfirstOp precedes BarrierSignalOp ('I' before 'O'). A class added
// to either family belongs at its sorted place in this list.
TEST_F(SyncOpsTest, RegisteredInAsciiOrderOfTheClassNames) {
  // The classes of both families, in ASCII order of their names.
  const TypeID expected[] = {
      TypeID::get<AsyncmarkOp>(),
      TypeID::get<BarrierInitOp>(),
      TypeID::get<BarrierJoinOp>(),
      TypeID::get<BarrierLeaveOp>(),
      TypeID::get<BarrierOp>(),
      TypeID::get<BarrierSignalIsfirstOp>(),
      TypeID::get<BarrierSignalOp>(),
      TypeID::get<BarrierSignalVarOp>(),
      TypeID::get<BarrierWaitOp>(),
      TypeID::get<BlockIdXOp>(),
      TypeID::get<BlockIdYOp>(),
      TypeID::get<BlockIdZOp>(),
      TypeID::get<ClusterIdXOp>(),
      TypeID::get<ClusterIdYOp>(),
      TypeID::get<ClusterIdZOp>(),
      TypeID::get<ClusterWorkgroupIdXOp>(),
      TypeID::get<ClusterWorkgroupIdYOp>(),
      TypeID::get<ClusterWorkgroupIdZOp>(),
      TypeID::get<DsAtomicAsyncBarrierArriveOp>(),
      TypeID::get<DsAtomicBarrierArriveRtnOp>(),
      TypeID::get<GetBarrierStateOp>(),
      TypeID::get<GetNamedBarrierStateOp>(),
      TypeID::get<IglpOpt>(),
      TypeID::get<MbcntHiOp>(),
      TypeID::get<MbcntLoOp>(),
      TypeID::get<ThreadIdXOp>(),
      TypeID::get<ThreadIdYOp>(),
      TypeID::get<ThreadIdZOp>(),
      TypeID::get<WaveId>(),
      TypeID::get<WavefrontSizeOp>(),
  };
  // The list is both the argument and the expected value, so the comparison fails if the order
  // returned for these classes differs from the one written here.
  EXPECT_EQ(registeredOrder(expected),
            std::vector<TypeID>(std::begin(expected), std::end(expected)));
}

} // namespace
} // namespace korax_test
