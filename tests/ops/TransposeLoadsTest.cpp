// The transposing loads and the prefetches: every class by a table (name, pointer check, text
// of the pointer type, memory effects, traits), then one load and one prefetch in depth (the
// properties record by name and by dictionary, its hash and bytecode, the builders, the
// adaptor's check and the cache policy's default).
#include "FamilyClasses.h"
#include "TraitsOf.h"
#include "dialect/OpTestSupport.h"
#include "korax/TransposeLoadsOps.h"

namespace korax_test {
namespace {

// What the tests know of each class: its address space and whether its text strips the
// pointer type.
struct LoadInfo {
  // The one address space the class accepts; the test builds the good pointer, the wrong pointer
  // and the expected messages from it.
  unsigned space;
  // When true the type after the colon prints as "<3>", otherwise as "!zelk.ptr<3>".
  bool stripped;
};
// Declared without a body on purpose of lookup: a class added to LoadClasses without a LOAD_INFO
// row fails the build instead of running with made-up values.
template <typename OpT> LoadInfo loadInfo();
// Each use defines one full specialization, so it must stand at namespace scope and ahead of the
// fixture that calls loadInfo.
#define LOAD_INFO(CLASS, SPACE, STRIPPED)                                                          \
  template <> LoadInfo loadInfo<CLASS>() { return {SPACE, STRIPPED}; }
LOAD_INFO(DsLoadTr4_B64, 3, false)
LOAD_INFO(DsLoadTr6_B96, 3, false)
LOAD_INFO(DsLoadTr8_B64, 3, false)
LOAD_INFO(DsLoadTr16_B128, 3, false)
LOAD_INFO(GlobalLoadTr4_B64, 1, false)
LOAD_INFO(GlobalLoadTr6_B96, 1, false)
LOAD_INFO(GlobalLoadTr8_B64, 1, false)
LOAD_INFO(GlobalLoadTr8_B128, 1, false)
LOAD_INFO(ds_read_tr4_b64, 3, true)
LOAD_INFO(ds_read_tr6_b96, 3, true)
LOAD_INFO(ds_read_tr8_b64, 3, true)
LOAD_INFO(ds_read_tr16_b64, 3, true)
#undef LOAD_INFO

class TransposeLoadsTest : public OpTest {
protected:
  // Equal contents compare equal as attributes, so tests call this again for the expected value
  // instead of keeping the first one.
  ArrayAttr scopes() { return array({scope("a"), scope("b")}); }
  // An array of the other kind: right for tbaa and wrong for the two scope fields, just as
  // scopes() is wrong for tbaa.
  ArrayAttr tags() { return array({tag()}); }
  // Gives the message without "error:" or the operation name, because verifyInherentAttrs reports
  // it bare while the verifier and the adaptor add the prefix through opError.
  static std::string arrayText(const std::string &name) {
    return "attribute '" + name + "' failed to satisfy constraint: " +
           (name == "tbaa" ? "ZELK dialect TBAA tag metadata array"
                           : "ZELK dialect alias scope array");
  }
};

template <typename OpT> class LoadClassTest : public OpClassTest<OpT, TransposeLoadsTest> {
protected:
  // Gives the typed test the row of its own class, so the test body needs no case per class.
  static LoadInfo in() { return loadInfo<OpT>(); }
};
using LoadClasses =
    ::testing::Types<DsLoadTr16_B128, DsLoadTr4_B64, DsLoadTr6_B96, DsLoadTr8_B64,
                     GlobalLoadTr4_B64, GlobalLoadTr6_B96, GlobalLoadTr8_B128, GlobalLoadTr8_B64,
                     ds_read_tr16_b64, ds_read_tr4_b64, ds_read_tr6_b96, ds_read_tr8_b64>;
// ClassNames puts the class name in the test name, so a failure shows which load it belongs to.
TYPED_TEST_SUITE(LoadClassTest, LoadClasses, ClassNames);

// Runs once per load class and checks the traits, the effects, the text and the pointer
// constraint. Members are reached through this-> because the base class depends on the template
// parameter.
TYPED_TEST(LoadClassTest, ModelOfEveryLoad) {
  using Traits = TraitsOf<typename TypeParam::Op>;
  // The list must match in number and order. OneTypedResult<Type> leaves the result type open, so
  // what a load may return is checked by the verifier and not by the C++ type.
  static_assert(
      Traits::template are<OpTrait::ZeroRegions, OpTrait::OneResult,
                           OpTrait::OneTypedResult<Type>::Impl, OpTrait::ZeroSuccessors,
                           OpTrait::OneOperand, OpTrait::OpInvariants, BytecodeOpInterface::Trait,
                           ZELK::AliasAnalysisOpInterface::Trait,
                           MemoryEffectOpInterface::Trait>());
  // The names are in alphabetical order, which is also the order of the checks and of the
  // bytecode. The outer parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()),
            (std::vector<zelk::StringRef>{"alias_scopes", "noalias_scopes", "tbaa"}));

  // Picks the space that must be refused: 1 for a class that wants 3, and 3 for a class that wants
  // 1.
  unsigned space = this->in().space, other = space == 3 ? 1 : 3;
  Value p = this->value(this->ptr(space));
  Type res = this->vec({2}, this->i(32));
  // The three arrays are optional, so null handles make a valid operation.
  TypeParam op =
      TypeParam::create(this->builder, this->loc(), res, p, ArrayAttr(), ArrayAttr(), ArrayAttr());
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getPtr(), p);
  EXPECT_EQ(op.getRes().getType(), res);
  EXPECT_EQ(this->verifyMessage(op), "");
  // One read, tied to operand 0, and nothing else.
  this->expectEffects(op, "R0");
  // A load depends on memory, and the class makes no promise that it can be run early.
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  auto iface = dyn_cast<ZELK::AliasAnalysisOpInterface>(op.getOperation());
  // Must be an ASSERT, as the next check calls through the interface and a null one cannot be
  // used.
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface.getAccessedOperands(), (zelk::SmallVector<Value>{p}));

  // The text: the pointer type full or stripped.
  std::string ptrText = this->in().stripped ? "<" + std::to_string(space) + ">"
                                            : "!zelk.ptr<" + std::to_string(space) + ">";
  EXPECT_EQ(this->print(op), "%1 = " + this->name() + " %0 : " + ptrText + " -> vector<2xi32>");

  // Another address space, or no pointer, fails with the class's own space.
  std::string wrong =
      "operand #0 must be ZELK pointer in address space " + std::to_string(space) + ", but got ";
  // The operand is swapped on the operation that just verified, so the pointer is the only thing
  // that can fail.
  op->setOperand(0, this->value(this->ptr(other)));
  EXPECT_EQ(this->verifyMessage(op),
            this->prefixed(wrong + "!zelk.ptr<" + std::to_string(other) + ">"));
  op->setOperand(0, this->value(this->i(64)));
  EXPECT_EQ(this->verifyMessage(op), this->prefixed(wrong + "i64"));
}

// The list is the twelve loads of LoadClasses plus the two prefetches. Names are spelled out
// because they do not follow the class names exactly: the GlobalLoadTr8 classes have "tr8", but no
// global name here does.
TEST_F(TransposeLoadsTest, FamilyRegistersFourteenClasses) {
  EXPECT_EQ(
      familyMismatch(ctx, "TransposeLoads",
                     {"korax.ds.load.tr4.b64", "korax.ds.load.tr6.b96", "korax.ds.load.tr8.b64",
                      "korax.ds.load.tr16.b128", "korax.global.load.tr4.b64",
                      "korax.global.load.tr6.b96", "korax.global.load.tr.b64",
                      "korax.global.load.tr.b128", "korax.ds.read.tr4.b64", "korax.ds.read.tr6.b96",
                      "korax.ds.read.tr8.b64", "korax.ds.read.tr16.b64", "korax.flat.prefetch",
                      "korax.global.prefetch"}),
      "");
}

//===----------------------------------------------------------------------===//
// One transposing load in depth
//===----------------------------------------------------------------------===//

class LoadTest : public TransposeLoadsTest {
protected:
  using Props = DsLoadTr4_B64::Properties;
  // Each call adds a new pointer value and a new operation to the module, so operations made in
  // one test share no operand.
  DsLoadTr4_B64 make(ArrayAttr aliasScopes = {}, ArrayAttr noaliasScopes = {},
                     ArrayAttr tbaa = {}) {
    return DsLoadTr4_B64::create(builder, loc(), i(64), value(ptr(3)), aliasScopes, noaliasScopes,
                                 tbaa);
  }
  static std::string prefixed(const std::string &text) {
    return opError(DsLoadTr4_B64::getOperationName(), text);
  }
};

// Each row may break several things at once, and the single message expected shows which check
// runs first: the arrays in name order, then the pointer, then the result.
TEST_F(LoadTest, VerificationStopsAtTheFirstFailingCheck) {
  // An array with a null element must be refused like one with a wrong kind of element, without
  // the check touching the null.
  ArrayAttr withNull = array({scope("a"), Attribute()});
  struct Case {
    ArrayAttr aliasScopes, noaliasScopes, tbaa;
    unsigned space;
    Type res;
    std::string text; // after the prefix; "" when it verifies
  };
  // The second row shows that empty arrays pass. The third has bad alias_scopes and bad tbaa, and
  // only alias_scopes is named. The sixth adds a pointer in space 1 to a bad array, and the array
  // wins. The seventh has a wrong pointer and an index result, and the pointer wins; the last
  // leaves just the result to fail.
  const Case cases[] = {
      {{}, {}, {}, 3, i(64), ""},
      {array({}), array({}), array({}), 3, i(8), ""},
      {tags(), {}, scopes(), 3, i(64), arrayText("alias_scopes")},
      {{}, withNull, scopes(), 3, i(64), arrayText("noalias_scopes")},
      {{}, {}, scopes(), 3, i(64), arrayText("tbaa")},
      {tags(), {}, {}, 1, i(64), arrayText("alias_scopes")},
      {{},
       {},
       {},
       1,
       builder.getIndexType(),
       "operand #0 must be ZELK pointer in address space 3, but got !zelk.ptr<1>"},
      {{},
       {},
       {},
       3,
       builder.getIndexType(),
       "result #0 must be ZELK dialect-compatible type, but got index"},
  };
  for (const Case &c : cases) {
    DsLoadTr4_B64 op = DsLoadTr4_B64::create(builder, loc(), c.res, value(ptr(c.space)),
                                             c.aliasScopes, c.noaliasScopes, c.tbaa);
    EXPECT_EQ(verifyMessage(op), c.text.empty() ? "" : prefixed(c.text)) << c.text;
    // The adaptor checks the arrays alone, with complete texts at the location given.
    bool arrays = c.text.rfind("attribute", 0) == 0;
    // rfind at position 0 tests for a prefix. The last two rows start with "operand" and "result",
    // so the adaptor is expected to accept them although the verifier does not.
    EXPECT_EQ(adaptorMessage(DsLoadTr4_B64Adaptor(op)), arrays ? prefixed(c.text) : "");
  }
}

// Two operations of different classes put their effects in one list, to show what they share and
// what belongs to each.
TEST_F(LoadTest, EffectsAndAccessedOperand) {
  DsLoadTr4_B64 a = make();
  ds_read_tr8_b64 b = ds_read_tr8_b64::create(builder, loc(), i(64), value(ptr(3)), {}, {}, {});
  zelk::SmallVector<SideEffects::EffectInstance<MemoryEffects::Effect>, 2> list;
  // getEffects appends and does not clear, so after both calls the list holds two entries, a's
  // first.
  a.getEffects(list);
  b.getEffects(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].getEffect(), list[1].getEffect()) << "one read effect for the process";
  EXPECT_EQ(list[0].getResource(), list[1].getResource());
  // The effect points at the operand slot of its own operation, not at the value in it, so two
  // loads of the same pointer can still be told apart.
  EXPECT_EQ(list[0].getEffectValue(), &a->getOpOperand(0));
  EXPECT_EQ(list[1].getEffectValue(), &b->getOpOperand(0));

  Value other = value(ptr(3));
  a->setOperand(0, other);
  // The operand is read at the time of the call, so the answer follows the replacement.
  EXPECT_EQ(a.getAccessedOperands(), (zelk::SmallVector<Value>{other}));
}

TEST_F(LoadTest, InherentAttributesByName) {
  Props p;
  p.alias_scopes = scopes();
  p.tbaa = tags();
  // Present for the three names (null included), absent for any other.
  EXPECT_EQ(DsLoadTr4_B64::getInherentAttr(&ctx, p, "tbaa"), std::optional<Attribute>(tags()));
  // Two kinds of nothing are kept apart: a known name with a null field gives an optional that
  // holds a null attribute, while an unknown name gives an empty optional.
  EXPECT_EQ(DsLoadTr4_B64::getInherentAttr(&ctx, p, "noalias_scopes"),
            std::optional<Attribute>(Attribute()));
  // Names must match exactly: other case, a missing last letter, no text and a trailing space are
  // all unknown.
  for (const char *other : {"TBAA", "alias_scope", "", "tbaa "})
    EXPECT_FALSE(DsLoadTr4_B64::getInherentAttr(&ctx, p, other).has_value()) << other;

  NamedAttrList list;
  list.append("tag", int_(32, 1));
  DsLoadTr4_B64::populateInherentAttrs(&ctx, p, list);
  // Set fields are appended after what the list already holds: tag, then alias_scopes and tbaa.
  // The null noalias_scopes adds no entry.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.begin()[1].getName().getValue(), "alias_scopes");
  EXPECT_EQ(list.begin()[2].getName().getValue(), "tbaa");

  // Anything but an array clears; an unknown name changes nothing.
  DsLoadTr4_B64::setInherentAttr(p, "tbaa", int_(32, 1));
  EXPECT_FALSE(p.tbaa);
  DsLoadTr4_B64::setInherentAttr(p, "alias", tags());
  DsLoadTr4_B64::setInherentAttr(p, "noalias_scopes", array({}));
  // The name "alias" is only the start of a real one, so the call above must leave this field as
  // it was.
  EXPECT_EQ(p.alias_scopes, scopes());
  EXPECT_EQ(p.noalias_scopes, array({}));

  // The list check runs in name order and skips absent names.
  OperationName name(DsLoadTr4_B64::getOperationName(), &ctx);
  NamedAttrList checked;
  // tbaa is wrong too and is appended first, yet the message is about noalias_scopes: the class's
  // name order decides, not the order in the list.
  checked.append("tbaa", scopes());
  checked.append("noalias_scopes", str("x"));
  diags.clear();
  EXPECT_TRUE(failed(DsLoadTr4_B64::verifyInherentAttrs(name, checked, [&] { return error(); })));
  EXPECT_EQ(message(), "error: " + arrayText("noalias_scopes"));
  NamedAttrList others;
  others.append("tag", str("x"));
  // A name that is not inherent to the class is passed over, whatever its value.
  EXPECT_TRUE(succeeded(DsLoadTr4_B64::verifyInherentAttrs(name, others, [&] { return error(); })));
}

TEST_F(LoadTest, DictionaryHashAndBytecode) {
  Props p;
  // A failure leaves what came before it converted and what follows it untouched.
  p.tbaa = tags();
  diags.clear();
  // The fields are converted one after another in name order: alias_scopes is stored,
  // noalias_scopes fails, and tbaa is never reached and keeps the value set above. Callers must
  // not expect a rollback.
  EXPECT_TRUE(failed(DsLoadTr4_B64::setPropertiesFromAttr(
      p, dict({named("alias_scopes", scopes()), named("noalias_scopes", str("x"))}),
      [&] { return error(); })));
  EXPECT_EQ(message(), "error: Invalid attribute `noalias_scopes` in property conversion: \"x\"");
  EXPECT_EQ(p.alias_scopes, scopes());
  EXPECT_FALSE(p.noalias_scopes);
  EXPECT_EQ(p.tbaa, tags());
  // A null callback is allowed, and the failure is then told by the return value alone.
  EXPECT_TRUE(failed(DsLoadTr4_B64::setPropertiesFromAttr(p, array({}), nullptr)));
  EXPECT_TRUE(
      succeeded(DsLoadTr4_B64::setPropertiesFromAttr(p, dict({named("tag", str("x"))}), nullptr)));
  EXPECT_EQ(p.alias_scopes, scopes()) << "absent entries keep their fields";

  // The dictionary holds the set fields only; none at all is no dictionary.
  EXPECT_FALSE(DsLoadTr4_B64::getPropertiesAsAttr(&ctx, Props()));
  Props onlyTbaa;
  onlyTbaa.tbaa = array({});
  // An empty array counts as set; only a null field is left out of the dictionary.
  EXPECT_EQ(DsLoadTr4_B64::getPropertiesAsAttr(&ctx, onlyTbaa), dict({named("tbaa", array({}))}));
  Props back;
  ASSERT_TRUE(succeeded(DsLoadTr4_B64::setPropertiesFromAttr(
      back, DsLoadTr4_B64::getPropertiesAsAttr(&ctx, p), nullptr)));
  // Going through the dictionary and back gives an equal record, with noalias_scopes null on both
  // sides.
  EXPECT_EQ(back, p);

  // The hash follows the handles and their places.
  Props swapped;
  swapped.alias_scopes = p.tbaa;
  swapped.tbaa = p.alias_scopes;
  // The null field keeps its place as the second input, so a hash of just the set fields would not
  // match.
  EXPECT_EQ(static_cast<uint64_t>(DsLoadTr4_B64::computePropertiesHash(p)),
            expectedHash({p.alias_scopes, p.noalias_scopes, p.tbaa}));
  EXPECT_EQ(DsLoadTr4_B64::computePropertiesHash(back), DsLoadTr4_B64::computePropertiesHash(p));
  // The same two arrays in each other's fields must give another hash, which shows that position
  // counts.
  EXPECT_NE(DsLoadTr4_B64::computePropertiesHash(swapped), DsLoadTr4_B64::computePropertiesHash(p));

  // Bytecode: three optional attributes in name order, absent ones included.
  DsLoadTr4_B64 op = make(scopes(), {}, tags());
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 3u);
  // All three are written as optional, so an absent field still takes an entry and the reader can
  // go by position alone.
  EXPECT_TRUE(writer.entries[0].optional && writer.entries[1].optional &&
              writer.entries[2].optional);
  EXPECT_EQ(writer.entries[0].attr, scopes());
  EXPECT_FALSE(writer.entries[1].attr);
  EXPECT_EQ(writer.entries[2].attr, tags());
  OperationState state(loc(), DsLoadTr4_B64::getOperationName());
  ReplayReader reader(&ctx, {scopes(), Attribute(), tags()}, loc());
  ASSERT_TRUE(succeeded(DsLoadTr4_B64::readProperties(reader, state)));
  // getOrAddProperties returns the record the reader filled, and it must equal the one written
  // from the same attributes.
  EXPECT_EQ(state.getOrAddProperties<Props>(), op.getProperties());

  // A wrong kind clears its field and stops the read.
  OperationState bad(loc(), DsLoadTr4_B64::getOperationName());
  // The first entry is good, the second is an integer where an array belongs, and the third is
  // good but must not be read.
  ReplayReader wrong(&ctx, {scopes(), int_(32, 1), tags()}, loc());
  diags.clear();
  EXPECT_TRUE(failed(DsLoadTr4_B64::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::ArrayAttr, but got: 1 : i32");
  // Two entries are used up: the one stored and the one refused.
  EXPECT_EQ(wrong.consumed(), 2u);
  Props &read = bad.getOrAddProperties<Props>();
  // What was read before the failure stays in the record, so a failed read leaves it partly
  // filled.
  EXPECT_EQ(read.alias_scopes, scopes());
  EXPECT_FALSE(read.noalias_scopes);
}

TEST_F(LoadTest, Builders) {
  Value p = value(ptr(3));
  // The typed builders store only the arrays given; with none there is no record.
  OperationState none(loc(), DsLoadTr4_B64::getOperationName());
  DsLoadTr4_B64::build(builder, none, i(64), p, {}, {}, {});
  EXPECT_FALSE(none.getRawProperties());
  OperationState some(loc(), DsLoadTr4_B64::getOperationName());
  // A load has one result, but building does not count them: both types land in the state, and
  // judging them is left to the verifier.
  DsLoadTr4_B64::build(builder, some, TypeRange{i(64), i(32)}, p, {}, {}, tags());
  EXPECT_EQ(some.getOrAddProperties<Props>(), (Props{ArrayAttr(), ArrayAttr(), tags()}));
  EXPECT_EQ(some.types.size(), 2u);

  // The generic builder: nothing to convert without attributes, every attribute kept.
  DsLoadTr4_B64 plain = DsLoadTr4_B64::create(builder, loc(), TypeRange{i(64)}, ValueRange{p}, {});
  // An operation made from a state without a record still has one, with all its fields null.
  EXPECT_EQ(plain.getProperties(), Props());
  std::vector<NamedAttribute> attrs = {named("tag", builder.getUnitAttr()), named("tbaa", tags())};
  DsLoadTr4_B64 generic =
      DsLoadTr4_B64::create(builder, loc(), TypeRange{i(64)}, ValueRange{p}, attrs);
  // Only tbaa is moved into the record; tag is unknown to the class and stays a discardable
  // attribute. The text below prints both in one pair of braces.
  EXPECT_EQ(generic.getTbaa(), std::optional<ArrayAttr>(tags()));
  EXPECT_EQ(print(generic), "%2 = korax.ds.load.tr4.b64 %0 {tag, tbaa = [#zelk.tbaa_tag<"
                            "#zelk.tbaa_type_desc<\"int\", (#zelk.tbaa_root<\"r\">, 0)>, "
                            "#zelk.tbaa_type_desc<\"int\", (#zelk.tbaa_root<\"r\">, 0)>, 0>]} : "
                            "!zelk.ptr<3> -> i64");
  std::vector<NamedAttribute> bad = {named("alias_scopes", int_(32, 1))};
  // A wrong kind for an inherent name cannot be converted, and the generic builder ends the
  // process rather than return a null handle.
  EXPECT_DEATH(DsLoadTr4_B64::create(builder, loc(), TypeRange{i(64)}, ValueRange{p}, bad),
               "Property conversion failed.");

  // The record form copies the caller's record into the operation.
  Props record{scopes(), {}, {}};
  ImplicitLocOpBuilder b(loc(9), builder);
  DsLoadTr4_B64 withRecord = DsLoadTr4_B64::create(b, TypeRange{i(64)}, ValueRange{p}, record, {});
  record.alias_scopes = tags();
  // The caller's record was changed after creation, and the operation still has the first array.
  EXPECT_EQ(withRecord.getAliasScopesAttr(), scopes());
  EXPECT_EQ(withRecord->getLoc(), loc(9));

  // The adaptor keeps the record it was made with.
  DsLoadTr4_B64Adaptor adaptor(withRecord);
  withRecord.setAliasScopesAttr(ArrayAttr());
  // The adaptor was made before the setter cleared the field, so it still gives the old array;
  // make a new adaptor to see a change.
  EXPECT_EQ(adaptor.getAliasScopes(), std::optional<ArrayAttr>(scopes()));
  EXPECT_EQ(adaptor.getPtr(), p);

  BareModule bare;
  // The type has to come from the bare module's own context, since types of different contexts
  // must not be mixed.
  Type i64 = IntegerType::get(&bare.ctx, 64);
  EXPECT_FALSE(DsLoadTr4_B64::create(bare.builder, bare.loc(), i64, bare.value(i64), {}, {}, {}));
}

//===----------------------------------------------------------------------===//
// The prefetches
//===----------------------------------------------------------------------===//

template <typename OpT> class PrefetchClassTest : public OpClassTest<OpT, TransposeLoadsTest> {
protected:
  // Flat prefetches take a pointer in space 0 and global ones in space 1; the wrong space in the
  // test is the other of the two.
  static unsigned space() { return std::is_same_v<OpT, FlatPrefetchOp> ? 0 : 1; }
};
using PrefetchClasses = ::testing::Types<FlatPrefetchOp, GlobalPrefetchOp>;
TYPED_TEST_SUITE(PrefetchClassTest, PrefetchClasses, ClassNames);

TYPED_TEST(PrefetchClassTest, ModelOfEachPrefetch) {
  using Traits = TraitsOf<typename TypeParam::Op>;
  // The same list as for the loads, except that ZeroResults stands in place of OneResult and its
  // typed form.
  static_assert(
      Traits::template are<OpTrait::ZeroRegions, OpTrait::ZeroResults, OpTrait::ZeroSuccessors,
                           OpTrait::OneOperand, OpTrait::OpInvariants, BytecodeOpInterface::Trait,
                           ZELK::AliasAnalysisOpInterface::Trait,
                           MemoryEffectOpInterface::Trait>());
  // cachePolicy sorts between alias_scopes and noalias_scopes, and each order checked below, from
  // verifying to bytecode, follows from that.
  EXPECT_EQ(
      this->names(TypeParam::getAttributeNames()),
      (std::vector<zelk::StringRef>{"alias_scopes", "cachePolicy", "noalias_scopes", "tbaa"}));
  unsigned space = this->space();
  Value p = this->value(this->ptr(space));
  // A null policy is given its default when the operation is made.
  TypeParam op = TypeParam::create(this->builder, this->loc(), p, Attribute(), {}, {}, {});
  ASSERT_TRUE(op);
  // The null passed in has become the i32 value 0, the one the text below prints after the
  // operand.
  EXPECT_EQ(op.getCachePolicy(), this->int_(32, 0));
  EXPECT_EQ(this->verifyMessage(op), "");
  // Unlike a load, a prefetch reports a write as well as a read on its pointer, with the write
  // first.
  this->expectEffects(op, "W0 R0");
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  EXPECT_EQ(op.getAccessedOperands(), (zelk::SmallVector<Value>{p}));
  // Space 0 is the default and prints without a number.
  std::string ptrText = space ? "!zelk.ptr<1>" : "!zelk.ptr";
  EXPECT_EQ(this->print(op), this->name() + " %0, 0 : " + ptrText);

  // The pointer check is the class's own space, for any operand type.
  std::string wrong =
      "operand #0 must be ZELK pointer in address space " + std::to_string(space) + ", but got ";
  op->setOperand(0, this->value(this->ptr(space ? 0 : 1)));
  EXPECT_EQ(this->verifyMessage(op),
            this->prefixed(wrong + (space ? "!zelk.ptr" : "!zelk.ptr<1>")));
  op->setOperand(0, this->value(this->i(64)));
  EXPECT_EQ(this->verifyMessage(op), this->prefixed(wrong + "i64"));

  // The policy: gfx12 and i32 integers pass, every other kind fails, before the pointer.
  Attribute policies[] = {
      Gfx12CachePolicyAttr::get(&this->ctx, Gfx12CachePolicy::nt), this->int_(32, 7),
      Gfx942CachePolicyAttr::get(&this->ctx, Gfx942CachePolicy::sc0),
      Gfx12AtomicCachePolicyAttr::get(&this->ctx, Gfx12AtomicCachePolicy::nt), this->int_(64, 0)};
  // The text speaks of gfx12 alone, although an i32 integer satisfies the constraint too.
  std::string policyText = "attribute 'cachePolicy' failed to satisfy constraint: gfx12 "
                           "non-atomic korax cache policy attribute";
  // The first two policies are acceptable and the other three are not. The last is an i64 zero,
  // refused for its width although its value equals the default's.
  for (unsigned n = 0; n < 5; ++n) {
    TypeParam o = TypeParam::create(this->builder, this->loc(), this->value(this->i(64)),
                                    policies[n], {}, {}, {});
    // The operand is an i64 each time, so each operation fails: with a good policy the pointer is
    // blamed, with a bad one the policy, which proves the policy is checked first.
    EXPECT_EQ(this->verifyMessage(o), this->prefixed(n < 2 ? wrong + "i64" : policyText));
    // The adaptor does not look at the operand's type, so the first two cases pass here though the
    // verifier refuses them.
    EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(o)),
              n < 2 ? "" : this->prefixed(policyText));
  }
}

class PrefetchTest : public TransposeLoadsTest {
protected:
  using Props = FlatPrefetchOp::Properties;
  static std::string prefixed(const std::string &text) {
    return opError(FlatPrefetchOp::getOperationName(), text);
  }
};

// Works on bare records, with no operation made, and contrasts the untyped policy field with the
// array fields beside it.
TEST_F(PrefetchTest, CachePolicyAndArraysByName) {
  Props p;
  OperationName name(FlatPrefetchOp::getOperationName(), &ctx);
  // The default fills a null policy only, whatever kind a set one has.
  FlatPrefetchOp::populateDefaultProperties(name, p);
  EXPECT_EQ(p.cachePolicy, int_(32, 0));
  p.cachePolicy = str("x");
  FlatPrefetchOp::populateDefaultProperties(name, p);
  // A string is no valid policy, but the default must not overwrite it; finding it is the
  // verifier's job.
  EXPECT_EQ(p.cachePolicy, str("x"));

  // The policy takes any kind by name; the arrays only arrays.
  FlatPrefetchOp::setInherentAttr(p, "cachePolicy", int_(64, 3));
  // An i64 is stored as given even though verification would refuse it, whereas the tbaa call
  // below turns a wrong kind into null.
  EXPECT_EQ(p.cachePolicy, int_(64, 3));
  FlatPrefetchOp::setInherentAttr(p, "tbaa", int_(32, 1));
  EXPECT_FALSE(p.tbaa);
  for (const char *other : {"cachepolicy", "tbaa_", "CachePolicy"})
    EXPECT_FALSE(FlatPrefetchOp::getInherentAttr(&ctx, p, other).has_value()) << other;
  EXPECT_EQ(FlatPrefetchOp::getInherentAttr(&ctx, p, "alias_scopes"),
            std::optional<Attribute>(Attribute()));

  // Dictionary: only the policy set gives one entry; a bad array after the policy fails with
  // the policy already taken.
  Props onlyPolicy;
  onlyPolicy.cachePolicy = int_(32, 0);
  EXPECT_EQ(FlatPrefetchOp::getPropertiesAsAttr(&ctx, onlyPolicy),
            dict({named("cachePolicy", int_(32, 0))}));
  // Nothing fills in the default here: a fresh record has a null policy and so gives no
  // dictionary.
  EXPECT_FALSE(FlatPrefetchOp::getPropertiesAsAttr(&ctx, Props()));
  // The policy is the second of four inputs, matching its place in name order, with null for each
  // unset array.
  EXPECT_EQ(static_cast<uint64_t>(FlatPrefetchOp::computePropertiesHash(onlyPolicy)),
            expectedHash({Attribute(), int_(32, 0), Attribute(), Attribute()}));
  Props q;
  diags.clear();
  EXPECT_TRUE(failed(FlatPrefetchOp::setPropertiesFromAttr(
      q,
      dict({named("alias_scopes", scopes()), named("cachePolicy", str("any")),
            named("noalias_scopes", int_(32, 2))}),
      [&] { return error(); })));
  // The policy, a string, is converted without complaint, so the first failure is the integer
  // given for noalias_scopes.
  EXPECT_EQ(message(), "error: Invalid attribute `noalias_scopes` in property conversion: 2 : i32");
  EXPECT_EQ(q.alias_scopes, scopes());
  EXPECT_EQ(q.cachePolicy, str("any"));

  // The list check, in name order, the policy among the arrays.
  NamedAttrList list;
  list.append("tbaa", scopes());
  list.append("cachePolicy", int_(16, 0));
  diags.clear();
  // Both entries are wrong, and cachePolicy is reported although tbaa was appended first, because
  // it comes earlier in name order.
  EXPECT_TRUE(failed(FlatPrefetchOp::verifyInherentAttrs(name, list, [&] { return error(); })));
  EXPECT_EQ(message(), "error: attribute 'cachePolicy' failed to satisfy constraint: gfx12 "
                       "non-atomic korax cache policy attribute");
}

TEST_F(PrefetchTest, BytecodeAndBuilders) {
  Value p = value(ptr(0));
  Attribute nt = Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::nt);
  FlatPrefetchOp op = FlatPrefetchOp::create(builder, loc(), p, nt, {}, scopes(), {});
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 4u);
  // The builder takes the policy ahead of the arrays, but the bytecode has it after alias_scopes:
  // the absent alias_scopes, nt, the noalias_scopes array, the absent tbaa. Changing this order
  // would change the format.
  const Attribute written[] = {Attribute(), nt, scopes(), Attribute()};
  for (unsigned n = 0; n < 4; ++n) {
    EXPECT_TRUE(writer.entries[n].optional);
    EXPECT_EQ(writer.entries[n].attr, written[n]);
  }
  // The policy is read untyped; an array field of another kind stops the read.
  OperationState state(loc(), FlatPrefetchOp::getOperationName());
  ReplayReader reader(&ctx, {Attribute(), str("x"), scopes(), Attribute()}, loc());
  ASSERT_TRUE(succeeded(FlatPrefetchOp::readProperties(reader, state)));
  // The string comes through reading untouched, so a bad policy in a stream is found by
  // verification and not by the reader.
  EXPECT_EQ(state.getOrAddProperties<Props>().cachePolicy, str("x"));
  OperationState bad(loc(), FlatPrefetchOp::getOperationName());
  // The same policy attribute is fine in the second place and wrong in the fourth, where tbaa must
  // be an array.
  ReplayReader wrong(&ctx, {Attribute(), nt, scopes(), nt}, loc());
  diags.clear();
  EXPECT_TRUE(failed(FlatPrefetchOp::readProperties(wrong, bad)));
  EXPECT_EQ(message(), "error: expected vyra::ArrayAttr, but got: #korax.gfx12_cache_policy nt");

  // The range form adds result types, which the no-results trait refuses.
  FlatPrefetchOp ranged =
      FlatPrefetchOp::create(builder, loc(), TypeRange{i(32)}, p, Attribute(), {}, {}, {});
  // Only the failure is checked, not its wording.
  EXPECT_NE(verifyMessage(ranged), "");
  // The generic builder converts a policy of any kind; verification judges it.
  FlatPrefetchOp generic = FlatPrefetchOp::create(builder, loc(), TypeRange{}, ValueRange{p},
                                                  {named("cachePolicy", str("x"))});
  EXPECT_EQ(generic.getCachePolicy(), str("x"));
  EXPECT_EQ(verifyMessage(generic),
            prefixed("attribute 'cachePolicy' failed to satisfy constraint: gfx12 non-atomic "
                     "korax cache policy attribute"));

  // A policy cleared after creation passes verification and prints as its default.
  Props record;
  // The policy is set to begin with because creation would replace a null one by the default; only
  // clearing it afterwards leaves an operation whose policy is null.
  record.cachePolicy = nt;
  FlatPrefetchOp cleared =
      FlatPrefetchOp::create(builder, loc(), TypeRange{}, ValueRange{p}, record, {});
  FlatPrefetchOp::setInherentAttr(cleared.getProperties(), "cachePolicy", Attribute());
  // Verification accepts a null policy and does not fill it in, unlike a required attribute, whose
  // absence is an error.
  EXPECT_EQ(verifyMessage(cleared), "");
  EXPECT_EQ(print(cleared), "korax.flat.prefetch %0, 0 : !zelk.ptr");
}

} // namespace
} // namespace korax_test
