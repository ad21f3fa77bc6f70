// Builders, create, accessors, adaptors, verification order and interfaces of the operation
// model.
#include "OpTestSupport.h"
#include "TestOps.h"

#include "korax/MathOps.h"

namespace korax_test {
namespace {

using BuildersTest = OpTestWith<KxTestDialect>;

// The bare module brings its own builder, in which korax.cos is not registered. The typed handle
// cannot wrap the unregistered operation, so create returns null although the insertion took
// place.
TEST_F(BuildersTest, CreateGivesANullHandleWhenTheNameIsNotRegistered) {
  BareModule bare;
  Value v = bare.value(bare.builder.getF32Type());
  KORAXCos cos = KORAXCos::create(bare.builder, bare.loc(2), bare.builder.getF32Type(), v);
  EXPECT_FALSE(cos);
  // The operation was created all the same and stays where the builder put it.
  Operation *last = v.getDefiningOp()->getNextNode();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->getName().getStringRef(), "korax.cos");
  EXPECT_FALSE(last->isRegistered());
}

// An optional attribute that is null leaves no trace, and if none is given the state does not even
// get a properties record. A required attribute makes the record exist even when it is null, so
// that its absence is left for verification to report.
TEST_F(BuildersTest, AttributeFormStoresRequiredAsGivenAndOthersWhenPresent) {
  {
    OperationState s(loc(), KxOptionalOp::getOperationName());
    KxOptionalOp::build(builder, s, i(32), ZELK::ConstantRangeAttr(), ArrayAttr(), ArrayAttr(),
                        IntegerAttr());
    EXPECT_FALSE(s.getRawProperties()) << "no attribute given, no record";
    EXPECT_EQ(s.types.size(), 1u);
  }
  {
    OperationState s(loc(), KxOptionalOp::getOperationName());
    // An empty array is still a non-null attribute. It is therefore stored, and "given but empty"
    // stays distinct from "not given", as the null tags field shows.
    KxOptionalOp::build(builder, s, i(32), ZELK::ConstantRangeAttr(), array({}), ArrayAttr(),
                        IntegerAttr());
    ASSERT_TRUE(s.getRawProperties());
    auto &p = s.getOrAddProperties<KxOptionalOp::Properties>();
    EXPECT_EQ(p.scopes, array({}));
    EXPECT_FALSE(p.tags);
  }
  {
    // A required attribute is stored whatever it is, null included.
    OperationState s(loc(), KxRequiredOp::getOperationName());
    Value a = value(i(32));
    // The three other attributes are null as well, so the record asserted below cannot come from a
    // non-null value.
    KxRequiredOp::build(builder, s, IntegerAttr(), a, IntegerAttr(), IntegerAttr(),
                        MFMAPermBAttr());
    EXPECT_TRUE(s.getRawProperties());
    ASSERT_EQ(s.operands.size(), 1u);
    EXPECT_EQ(s.operands[0], a);
  }
}

// The value form takes plain C++ values and wraps each in an attribute of the width in the
// definition: 32 bits for cbsz, 16 for count, 1 for flag.
TEST_F(BuildersTest, ValueFormMakesAttributesOfTheDefinedWidths) {
  KxRequiredOp op =
      KxRequiredOp::create(builder, loc(), 4294967295u, value(i(32)),
                           static_cast<unsigned short>(65535), true, MFMAPermB::bcast_second_16);
  ASSERT_TRUE(op);
  // All 32 bits of 4294967295 are set, which is the same bit pattern as -1 in an i32, so the two
  // attributes are equal. For count, 65535 is likewise -1 in an i16. The getters below turn the
  // patterns back into the unsigned numbers.
  EXPECT_EQ(op.getCbszAttr(), IntegerAttr::get(i(32), -1));
  EXPECT_EQ(op.getCountAttr(), IntegerAttr::get(i(16), -1));
  EXPECT_EQ(op.getFlagAttr(), int_(1, 1));
  EXPECT_EQ(op.getCbsz(), 4294967295u);
  EXPECT_EQ(op.getCount(), 65535);
  EXPECT_TRUE(op.getFlag());
  EXPECT_EQ(op.getMode(), MFMAPermB::bcast_second_16);
  // The value setters build their attributes with the defined widths too, so the operation stays
  // well-formed after them.
  op.setCount(7);
  op.setFlag(false);
  op.setMode(MFMAPermB::none);
  EXPECT_EQ(op.getCountAttr(), int_(16, 7));
  EXPECT_EQ(op.getFlagAttr(), int_(1, 0));
  EXPECT_EQ(op.getModeAttr(), MFMAPermBAttr::get(&ctx, MFMAPermB::none));
  // Getters read the low bits of whatever integer is stored.
  op.setCbszAttr(int_(64, 0x100000005));
  EXPECT_EQ(op.getCbsz(), 5u);
  EXPECT_TRUE(failed(KxRequiredOpAdaptor(op).verify(loc())));
}

// A value passed to this form cannot be told apart from "not given", so it is stored even when it
// equals the default: none, false and 7 all end up in the record.
TEST_F(BuildersTest, ValueFormStoresEveryValueAlsoTheDefault) {
  OperationState s(loc(), KxDefaultOp::getOperationName());
  KxDefaultOp::build(builder, s, i(32), value(i(32)), Attribute(), WMMACModifier::none, false,
                     static_cast<unsigned short>(7), MatrixFormat::fp8_e4m3);
  auto &p = s.getOrAddProperties<KxDefaultOp::Properties>();
  EXPECT_EQ(p.modC, WMMACModifierAttr::get(&ctx, WMMACModifier::none));
  EXPECT_EQ(p.clamp, int_(1, 0));
  EXPECT_EQ(p.width, int_(16, 7));
  EXPECT_FALSE(p.aux) << "an untyped attribute keeps the attribute form's rule";
}

// Null is passed for each attribute, so what the getters return was filled in while the operation
// was created. Compare the state in the previous test, where a null aux stays null until then.
TEST_F(BuildersTest, CreatedOperationsHoldTheirDefaults) {
  KxDefaultOp op =
      KxDefaultOp::create(builder, loc(), i(32), value(i(32)), Attribute(), WMMACModifierAttr(),
                          IntegerAttr(), IntegerAttr(), MatrixFormatAttr());
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getAux(), Attribute(int_(32, 0)));
  EXPECT_EQ(op.getModC(), WMMACModifier::none);
  EXPECT_FALSE(op.getClamp());
  EXPECT_EQ(op.getWidth(), 7);
  EXPECT_EQ(op.getFmt(), MatrixFormat::fp8_e4m3);
}

TEST_F(BuildersTest, ValueGettersOfAbsentFieldsReadDefaultsOrZero) {
  // Clamp and width start with values other than their defaults (true and 3), so the defaults read
  // after clearing cannot be leftovers.
  KxDefaultOp d =
      KxDefaultOp::create(builder, loc(), i(32), value(i(32)), Attribute(), WMMACModifierAttr(),
                          int_(1, 1), int_(16, 3), MatrixFormatAttr());
  // Setting a null attribute by name empties the field after creation, when the defaults are no
  // longer filled in. The getters must then supply them.
  for (const char *name : {"clamp", "width", "modC", "fmt"})
    KxDefaultOp::setInherentAttr(d.getProperties(), name, Attribute());
  EXPECT_FALSE(d.getClamp());
  EXPECT_EQ(d.getWidth(), 7);
  EXPECT_EQ(d.getModC(), WMMACModifier::none);
  EXPECT_EQ(d.getFmt(), MatrixFormat::fp8_e4m3);
  // Required attributes have no default to fall back on. Their getters read a null field as zero,
  // false or the enum's zero value and do not dereference it; the adaptor's getter does the same.
  KxRequiredOp r = KxRequiredOp::create(builder, loc(), IntegerAttr(), value(i(32)), IntegerAttr(),
                                        IntegerAttr(), MFMAPermBAttr());
  EXPECT_EQ(r.getCbsz(), 0u);
  EXPECT_EQ(r.getCount(), 0);
  EXPECT_FALSE(r.getFlag());
  EXPECT_EQ(r.getMode(), MFMAPermB());
  EXPECT_EQ(KxRequiredOpAdaptor(r).getCbsz(), 0u);
}

// The generic builder takes one mixed list of attributes. With an entry for an inherent attribute,
// the record is filled from the list, but the list is also kept whole, so cbsz can be read from
// both places and note from the dictionary alone.
TEST_F(BuildersTest, GenericBuilderConvertsItsAttributesAndKeepsThem) {
  {
    OperationState s(loc(), KxRequiredOp::getOperationName());
    KxRequiredOp::build(builder, s, {}, {value(i(32))}, {});
    EXPECT_FALSE(s.getRawProperties()) << "no attributes, no record";
  }
  OperationState s(loc(), KxRequiredOp::getOperationName());
  NamedAttribute attrs[] = {NamedAttribute(str("cbsz"), int_(32, 5)),
                            NamedAttribute(str("note"), str("kept"))};
  KxRequiredOp::build(builder, s, {}, {value(i(32))}, attrs);
  EXPECT_EQ(s.getOrAddProperties<KxRequiredOp::Properties>().cbsz, int_(32, 5));
  EXPECT_EQ(s.attributes.get("cbsz"), Attribute(int_(32, 5)));
  EXPECT_EQ(s.attributes.get("note"), Attribute(str("kept")));
}

// The conversion failure ends the process instead of returning an error, so the test needs a death
// test. The state is made inside the statement because that is the part run in the child process.
TEST_F(BuildersTest, GenericBuilderStopsWhenConversionFails) {
  EXPECT_DEATH(
      {
        OperationState s(loc(), KxRequiredOp::getOperationName());
        NamedAttribute attrs[] = {NamedAttribute(str("cbsz"), str("not an integer"))};
        KxRequiredOp::build(builder, s, {}, {value(i(32))}, attrs);
      },
      "Property conversion failed.");
}

// The generic builder with no attributes converts nothing; the created operation still holds
// its defaults, filled by the model.
TEST_F(BuildersTest, GenericBuilderWithoutAttributesLeavesDefaultsToCreation) {
  // The empty list means that the builder adds no record, yet the five fields below are non-null.
  // The attribute getters are used because the value getters would return the defaults for empty
  // fields too and so prove nothing.
  KxDefaultOp op = KxDefaultOp::create(builder, loc(), TypeRange(zelk::ArrayRef<Type>(i(32))),
                                       ValueRange(value(i(32))), {});
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getAuxAttr(), Attribute(int_(32, 0)));
  EXPECT_EQ(op.getClampAttr(), int_(1, 0));
  EXPECT_EQ(op.getWidthAttr(), int_(16, 7));
  EXPECT_EQ(op.getModCAttr(), WMMACModifierAttr::get(&ctx, WMMACModifier::none));
  EXPECT_EQ(op.getFmtAttr(), MatrixFormatAttr::get(&ctx, MatrixFormat::fp8_e4m3));
}

// A builder never writes through a record of another class that the state already holds.
TEST_F(BuildersTest, BuilderRefusesAStateHoldingAnotherClasssRecord) {
  EXPECT_DEATH(
      {
        OperationState s(loc(), KxRequiredOp::getOperationName());
        (void)s.getOrAddProperties<KxDefaultOp::Properties>();
        KxRequiredOp::build(builder, s, int_(32, 1), value(i(32)), int_(16, 1), int_(1, 0),
                            MFMAPermBAttr());
      },
      "operation state holds properties of another type");
}

// The state keeps a pointer to the caller's record and does not own it. The record must therefore
// outlive the state, and the builder makes no copy that would protect it from later changes.
TEST_F(BuildersTest, PropertiesBuilderRefersToTheCallersRecord) {
  KxRequiredOp::Properties p;
  p.cbsz = int_(32, 1);
  OperationState s(loc(), KxRequiredOp::getOperationName());
  KxRequiredOp::build(builder, s, {}, {value(i(32))}, p, {});
  EXPECT_EQ(s.getRawProperties().get(), static_cast<void *>(&p));
  EXPECT_FALSE(s.ownsProperties());
}

TEST_F(BuildersTest, AdaptorChecksPresenceThenConstraints) {
  // Cbsz, count and the permutation mode are all null, but only the first missing name is
  // reported.
  KxRequiredOp missing = KxRequiredOp::create(builder, loc(), IntegerAttr(), value(i(32)),
                                              IntegerAttr(), int_(1, 0), MFMAPermBAttr());
  EXPECT_TRUE(failed(KxRequiredOpAdaptor(missing).verify(loc(5))));
  EXPECT_EQ(message(), "error: 'kxtest.required' op requires attribute 'cbsz'");
  diags.clear();

  // All attributes are present now, so the presence check passes and the constraints run. Count is
  // an i32 where an i16 is defined.
  KxRequiredOp wide = KxRequiredOp::create(builder, loc(), int_(32, 0), value(i(32)), int_(32, 0),
                                           int_(1, 0), MFMAPermBAttr::get(&ctx, MFMAPermB::none));
  KxRequiredOpAdaptor adaptor(wide);
  EXPECT_TRUE(failed(adaptor.verify(loc(5))));
  EXPECT_EQ(message(), "error: 'kxtest.required' op attribute 'count' failed to satisfy "
                       "constraint: 16-bit signless integer attribute");
  // The adaptor holds a copy of the record: later changes do not reach it.
  wide.setCount(1);
  diags.clear();
  EXPECT_TRUE(failed(adaptor.verify(loc(5))));
  EXPECT_TRUE(succeeded(KxRequiredOpAdaptor(wide).verify(loc(5))));
}

// An empty array passes, having no element that could break the constraint. The setter then stores
// an array with an integer in it unchecked, and verification rejects the whole attribute by name.
TEST_F(BuildersTest, AdaptorChecksArrayElements) {
  KxAliasOp op = KxAliasOp::create(builder, loc(), i(64), value(ptr(3)), value(i(64)), array({}),
                                   array({}), array({}));
  EXPECT_TRUE(succeeded(KxAliasOpAdaptor(op).verify(loc())));
  op.setNoaliasScopesAttr(array({int_(32, 1)}));
  EXPECT_TRUE(failed(KxAliasOpAdaptor(op).verify(loc())));
  EXPECT_EQ(message(), "error: 'kxtest.alias' op attribute 'noalias_scopes' failed to satisfy "
                       "constraint: ZELK dialect alias scope array");
}

struct OrderCase {
  const char *what;
  std::string expected;
};

// Each step repairs or replaces what failed before and leaves several faults where it can, so that
// the single message shows which check runs first.
TEST_F(BuildersTest, VerificationOrder) {
  // Presence in ASCII order of the names, before any constraint.
  KxMatrixOp m =
      KxMatrixOp::create(builder, loc(), VectorType::get({4}, builder.getF32Type()),
                         value(VectorType::get({4}, i(16))), value(VectorType::get({4}, i(16))),
                         value(VectorType::get({4}, builder.getF32Type())), IntegerAttr(),
                         IntegerAttr(), MFMAPermBAttr());
  EXPECT_TRUE(failed(verify(m)));
  EXPECT_EQ(message(), "error: 'kxtest.matrix' op requires attribute 'abid'");

  // Constraints in definition order (cbsz, abid, blgp), where the name order puts abid first.
  diags.clear();
  // Both attributes are 64 bits wide and so both are wrong. The report about cbsz therefore proves
  // the order of the constraint checks.
  m.setCbszAttr(int_(64, 0));
  m.setAbidAttr(int_(64, 0));
  m.setBlgp(MFMAPermB::none);
  EXPECT_TRUE(failed(verify(m)));
  EXPECT_EQ(message(), "error: 'kxtest.matrix' op attribute 'cbsz' failed to satisfy constraint: "
                       "32-bit signless integer attribute");

  // Operands before results, each reported alone.
  diags.clear();
  // Operand #0 is the old value, which must be an i32. It is the first operand by index although
  // the assembly format writes it last.
  KxSelectOp sel = KxSelectOp::create(builder, loc(), VectorType::get({2}, builder.getF32Type()),
                                      value(builder.getF32Type()), value(builder.getF32Type()),
                                      value(builder.getF32Type()), true);
  ASSERT_TRUE(sel);
  EXPECT_TRUE(failed(verify(sel)));
  EXPECT_EQ(message(), "error: 'kxtest.select' op operand #0 must be 32-bit signless integer, "
                       "but got f32");

  // A local check reports like a shared one.
  diags.clear();
  // The first i32 stands where an i16 is needed. The second is valid in its place, so the index in
  // the message is what identifies the operand.
  KxListOp list =
      KxListOp::create(builder, loc(), ptr(8), value(ptr(1)), value(i(32)), value(i(32)));
  EXPECT_TRUE(failed(verify(list)));
  EXPECT_EQ(message(), "error: 'kxtest.list' op operand #1 must be 16-bit signless integer, but "
                       "got i32");
}

// The operation is wrong twice: it has two results where one is expected, and its size attribute
// is an i64 instead of an i32. A single message that mentions no constraint shows that
// verification ended at the trait check.
TEST_F(BuildersTest, TraitChecksComeBeforeTheGeneratedChecks) {
  Type i32 = i(32);
  Type two[] = {i32, i32};
  KxOptionalOp op =
      KxOptionalOp::create(builder, loc(), TypeRange(zelk::ArrayRef<Type>(two)),
                           ZELK::ConstantRangeAttr(), ArrayAttr(), ArrayAttr(), int_(64, 0));
  EXPECT_TRUE(failed(verify(op)));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].find("failed to satisfy constraint"), std::string::npos);
}

// The result accessor returns a typed value, so its type can be used as a FloatType or a pointer
// type without a cast.
TEST_F(BuildersTest, ResultsDeclaredWithAClassAreTypedValues) {
  KxFloatOp f = KxFloatOp::create(builder, loc(), builder.getF32Type(), value(i(32)),
                                  value(builder.getF32Type()), 0u);
  ASSERT_TRUE(f);
  FloatType ft = f.getRes().getType();
  EXPECT_EQ(ft.getWidth(), 32u);
  Value plain = f.getRes(); // still a value wherever one is taken
  EXPECT_EQ(plain, f->getResult(0));
  KxListOp l =
      KxListOp::create(builder, loc(), ZELK::ZELKPointerType::get(&ctx, 8),
                       value(ZELK::ZELKPointerType::get(&ctx, 1)), value(i(16)), value(i(32)));
  ASSERT_TRUE(l);
  EXPECT_EQ(l.getRes().getType().getAddressSpace(), 8u);
  // An unverified result of another type reads as a null type, never through a wrong one.
  KxFloatOp bad =
      KxFloatOp::create(builder, loc(), i(32), value(i(32)), value(builder.getF32Type()), 0u);
  EXPECT_FALSE(bad.getRes().getType());
}

// This builder takes the result type alone and leaves the optional attributes unset, so the range
// getter returns an empty optional instead of a value.
TEST_F(BuildersTest, ExtraBuilderFromTheFamilySource) {
  KxOptionalOp op = KxOptionalOp::create(builder, loc(), i(32));
  ASSERT_TRUE(op);
  EXPECT_FALSE(op.getRange().has_value());
  EXPECT_TRUE(succeeded(verify(op)));
}

TEST_F(BuildersTest, MemoryEffectsAndSpeculation) {
  KxAliasOp op = KxAliasOp::create(builder, loc(), i(64), value(ptr(3)), value(i(64)), ArrayAttr(),
                                   ArrayAttr(), ArrayAttr());
  // The effects are appended in a fixed order, read then write, and both are tied to the pointer
  // operand. The comparison is with the address of operand 0's use, which is stricter than
  // comparing the value it holds.
  zelk::SmallVector<SideEffects::EffectInstance<MemoryEffects::Effect>, 4> effects;
  op.getEffects(effects);
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_TRUE(effects[0].getEffect()->isa<MemoryEffects::Read>());
  EXPECT_TRUE(effects[1].getEffect()->isa<MemoryEffects::Write>());
  for (auto &e : effects) {
    EXPECT_EQ(e.getEffectValue(), &op->getOpOperand(0));
    EXPECT_EQ(e.getResource(), SideEffects::DefaultResource::get());
  }
  EXPECT_FALSE(isPure(op));
  // The contrast with the alias operation: having no effects and being speculatable, this one
  // counts as pure.
  KxOptionalOp pure = KxOptionalOp::create(builder, loc(), i(32));
  EXPECT_TRUE(isPure(pure));
  // An operation that does not state its effects cannot be assumed free of them, so the query
  // answers false for it.
  KxRequiredOp plain = KxRequiredOp::create(builder, loc(), 1u, value(i(32)),
                                            static_cast<unsigned short>(1), false, MFMAPermB::none);
  EXPECT_FALSE(isMemoryEffectFree(plain)) << "no interface: unknown effects";
}

// Of the two operands only the pointer counts as accessed memory; the i64 is left out.
TEST_F(BuildersTest, AliasAnalysisInterface) {
  Value p = value(ptr(3));
  KxAliasOp op = KxAliasOp::create(builder, loc(), i(64), p, value(i(64)), ArrayAttr(), ArrayAttr(),
                                   ArrayAttr());
  ZELK::AliasAnalysisOpInterface iface(op.getOperation());
  ASSERT_TRUE(iface);
  auto accessed = iface.getAccessedOperands();
  ASSERT_EQ(accessed.size(), 1u);
  EXPECT_EQ(accessed[0], p);
  // The interface's setters store unchecked.
  iface.setAliasScopes(array({int_(32, 1)}));
  EXPECT_EQ(op.getAliasScopesAttr(), array({int_(32, 1)}));
  EXPECT_TRUE(failed(verify(op)));
}

TEST_F(BuildersTest, ArgumentAndResultAttributes) {
  KxArgResOp op = KxArgResOp::create(builder, loc(), i(32), value(i(32)), value(i(32)),
                                     array({DictionaryAttr::get(&ctx)}), ArrayAttr());
  ArgAndResultAttrsOpInterface iface(op.getOperation());
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface.getArgAttrsAttr(), op.getArgAttrsAttr());
  // Removal returns the previous attribute and clears the field, so a caller can keep or move the
  // old value. Afterwards the optional getter reports that there is none.
  Attribute old = iface.removeArgAttrsAttr();
  EXPECT_EQ(old, Attribute(array({DictionaryAttr::get(&ctx)})));
  EXPECT_FALSE(op.getArgAttrs().has_value());
}

} // namespace
} // namespace korax_test
