// The C++ interface of the identifier operations and the lane-mask bit counts: builders,
// accessors, adaptors, properties, bytecode fields and interfaces.
#include "ParseStateProbe.h"
#include "dialect/OpTestSupport.h"

#include "korax/IdentifiersOps.h"

namespace korax_test {
namespace {

// Builds operations into a module and compares what accessors, printing, verification, property
// conversion and bytecode give with exact expected values. Typed suites run one body over a list
// of classes, so those bodies use only what the listed classes share, while the plain fixtures
// take one class at a time for record-level behaviour. Much of the file separates three cases: a
// state with no properties record, a record whose field is null, and a field that holds a value.
// The %N numbers in expected text count the values made earlier in the same module, so an extra
// value before a print changes the string.
TEST(IdentifierNames, ClassesAndOperationNames) {
  const std::pair<zelk::StringRef, const char *> names[] = {
      {BlockIdXOp::getOperationName(), "korax.workgroup.id.x"},
      {BlockIdYOp::getOperationName(), "korax.workgroup.id.y"},
      {BlockIdZOp::getOperationName(), "korax.workgroup.id.z"},
      {ClusterIdXOp::getOperationName(), "korax.cluster.id.x"},
      {ClusterIdYOp::getOperationName(), "korax.cluster.id.y"},
      {ClusterIdZOp::getOperationName(), "korax.cluster.id.z"},
      {ClusterWorkgroupIdXOp::getOperationName(), "korax.cluster.workgroup.id.x"},
      {ClusterWorkgroupIdYOp::getOperationName(), "korax.cluster.workgroup.id.y"},
      {ClusterWorkgroupIdZOp::getOperationName(), "korax.cluster.workgroup.id.z"},
      {ThreadIdXOp::getOperationName(), "korax.workitem.id.x"},
      {ThreadIdYOp::getOperationName(), "korax.workitem.id.y"},
      {ThreadIdZOp::getOperationName(), "korax.workitem.id.z"},
      {WaveId::getOperationName(), "korax.wave.id"},
      {WavefrontSizeOp::getOperationName(), "korax.wavefrontsize"},
      {MbcntLoOp::getOperationName(), "korax.mbcnt.lo"},
      {MbcntHiOp::getOperationName(), "korax.mbcnt.hi"},
  };
  // The left side is a StringRef, so names are compared by their characters and not by the address
  // of the literal.
  for (const auto &[got, expected] : names)
    EXPECT_EQ(got, expected);
}

// The fourteen identifier classes share one definition; every test below runs on each.
template <typename OpT> class IdentifierTest : public OpClassTest<OpT> {};
using IdentifierClasses =
    ::testing::Types<BlockIdXOp, BlockIdYOp, BlockIdZOp, ClusterIdXOp, ClusterIdYOp, ClusterIdZOp,
                     ClusterWorkgroupIdXOp, ClusterWorkgroupIdYOp, ClusterWorkgroupIdZOp,
                     ThreadIdXOp, ThreadIdYOp, ThreadIdZOp, WaveId, WavefrontSizeOp>;
// The third argument supplies the name of each instantiation in the test output. Fixture members
// are reached through this-> in the bodies, because the base class depends on the type parameter
// and unqualified lookup does not search it.
TYPED_TEST_SUITE(IdentifierTest, IdentifierClasses, ClassNames);

// Fills bare states first, because whether a record was allocated can be seen there before an
// operation exists. It then creates an operation to show that the accessors report the missing
// range as absent.
TYPED_TEST(IdentifierTest, ResultTypeBuilderMakesNoRecord) {
  OperationState state(this->loc(), TypeParam::getOperationName());
  TypeParam::build(this->builder, state, this->i(32));
  // A null raw pointer means that no record was allocated, which is different from a record
  // holding a null range.
  EXPECT_FALSE(state.getRawProperties());
  ASSERT_EQ(state.types.size(), 1u);

  // A null range leaves the state without a record too.
  OperationState nullRange(this->loc(), TypeParam::getOperationName());
  // The null is spelled with its type so that the call selects the overload that takes a range
  // attribute.
  TypeParam::build(this->builder, nullRange, this->i(32), ZELK::ConstantRangeAttr());
  EXPECT_FALSE(nullRange.getRawProperties());

  TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32));
  ASSERT_TRUE(op);
  // The same absence shows in two ways: getRange gives an empty optional and getRangeAttr gives a
  // null attribute.
  EXPECT_FALSE(op.getRange().has_value());
  EXPECT_FALSE(op.getRangeAttr());
  // With no range the keyword disappears from the text altogether. The result is %0 because
  // nothing else in the module produces a value.
  EXPECT_EQ(this->print(op), "%0 = " + TypeParam::getOperationName().str() + " : i32");
  EXPECT_EQ(this->verifyMessage(op), "");
}

// Stores a range through both typed overloads, one taking a result type and one a type list, then
// sends both operations through text and bytecode.
TYPED_TEST(IdentifierTest, RangeBuildersStoreTheRange) {
  ZELK::ConstantRangeAttr r = this->range(32, 0, 64);
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32), r);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getRange(), r);
  EXPECT_EQ(op.getRangeAttr(), r);
  // The three arguments of range() appear in the same order in the text, so range(32, 0, 64)
  // prints as <i32, 0, 64>.
  EXPECT_EQ(this->print(op),
            "%0 = " + TypeParam::getOperationName().str() + " range <i32, 0, 64> : i32");
  // Nothing relates the range's width to the result type.
  TypeParam wide =
      TypeParam::create(this->builder, this->loc(), TypeRange{this->i(32)}, this->range(64, 0, 1));
  // Here a 64-bit range sits on an i32 result and verification still reports nothing.
  EXPECT_EQ(this->verifyMessage(wide), "");
  // The adaptor is built from the operation and needs just a location to check it. The typename
  // keyword is required because Adaptor is a dependent name.
  EXPECT_TRUE(succeeded(typename TypeParam::Adaptor(op).verify(this->loc())));
  EXPECT_TRUE(succeeded(typename TypeParam::Adaptor(wide).verify(this->loc())));
  EXPECT_EQ(typename TypeParam::Adaptor(wide).getRange(), this->range(64, 0, 1));

  // The text and the bytecode give back the range.
  std::string text = this->print(this->module);
  // The text was taken after both operations were built, so this comparison covers the i32 and the
  // i64 range together.
  EXPECT_EQ(this->bytecodeText(), text);
  OwningOpRef<ModuleOp> reparsed = parseSourceString(text, &this->ctx);
  ASSERT_TRUE(reparsed);
  // Comparing printed text avoids comparing two modules node by node; a range lost or altered in
  // parsing would change the string.
  EXPECT_EQ(this->print(reparsed.get()), text);
}

// Checks the traits that let passes move or drop these operations, and that the name list holds
// the single entry "range".
TYPED_TEST(IdentifierTest, PureAndNamedRange) {
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32));
  EXPECT_TRUE(isPure(op));
  // The cast starts from the generic Operation, so it tests what the registered operation offers
  // at run time and not what the C++ class inherits.
  auto spec = dyn_cast<ConditionallySpeculatable>(op.getOperation());
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec.getSpeculatability(), Speculation::Speculatability::Speculatable);
  EXPECT_TRUE(isa<BytecodeOpInterface>(op.getOperation()));
  // Identifiers have no operands to describe, unlike the bit counts below, which do implement this
  // interface.
  EXPECT_FALSE(isa<ArgAndResultAttrsOpInterface>(op.getOperation()));
  ASSERT_EQ(TypeParam::getAttributeNames().size(), 1u);
  EXPECT_EQ(TypeParam::getAttributeNames()[0], "range");
}

// The operation breaks two rules at once: it has two results, and the second is of index type,
// which RejectedResultType shows to be refused. Seeing the count message alone proves that the
// count is tested before the types.
TYPED_TEST(IdentifierTest, ResultCountIsCheckedFirst) {
  TypeParam op = TypeParam::create(this->builder, this->loc(),
                                   TypeRange{this->i(32), this->builder.getIndexType()},
                                   ZELK::ConstantRangeAttr());
  // Creation does not verify, so a handle comes back even for a wrong number of results.
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), this->prefixed("requires one result"));
}

using Props = BlockIdXOp::Properties;
using IdentifierPropsTest = OpTest;

// The result-type builder takes index without complaint; the type is refused only when the
// operation is verified.
TEST_F(IdentifierPropsTest, RejectedResultType) {
  BlockIdXOp op = BlockIdXOp::create(builder, loc(), builder.getIndexType());
  EXPECT_EQ(verifyMessage(op), "error: 'korax.workgroup.id.x' op result #0 must be ZELK "
                               "dialect-compatible type, but got index");
}

// One record is carried through all the steps, so each check also shows what the previous
// conversion left in it. Reordering the steps would change the expected values of p.range.
TEST_F(IdentifierPropsTest, DictionaryConversion) {
  Props p;
  // A record with nothing set converts to a null attribute, not to an empty dictionary.
  EXPECT_FALSE(BlockIdXOp::getPropertiesAsAttr(&ctx, p));
  ZELK::ConstantRangeAttr r = range(32, 1, 2);
  p.range = r;
  EXPECT_EQ(BlockIdXOp::getPropertiesAsAttr(&ctx, p), dict({named("range", r)}));

  // The conversion receives a callback, so a diagnostic is made only when it has something to
  // report.
  auto err = [&] { return error(); };
  EXPECT_TRUE(succeeded(BlockIdXOp::setPropertiesFromAttr(p, dict({}), err)));
  EXPECT_EQ(p.range, r) << "an absent entry keeps the field";
  // An attribute that is not a dictionary is refused as a whole, before any field is looked up.
  EXPECT_TRUE(failed(BlockIdXOp::setPropertiesFromAttr(p, int_(32, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  // Drops the first message so that the next check sees its own alone.
  diags.clear();
  EXPECT_TRUE(
      failed(BlockIdXOp::setPropertiesFromAttr(p, dict({named("range", int_(32, 1))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `range` in property conversion: 1 : i32");
  // The refused i32 value did not overwrite or clear the range stored earlier.
  EXPECT_EQ(p.range, r);
  ZELK::ConstantRangeAttr other = range(8, 0, 3);
  // A well-formed entry replaces the stored range; this one differs in width and bounds, so a
  // stale value would be noticed.
  EXPECT_TRUE(succeeded(BlockIdXOp::setPropertiesFromAttr(p, dict({named("range", other)}), err)));
  EXPECT_EQ(p.range, other);
}

// Reads and writes the field through its string name. The lookup answers on two levels: the
// optional says whether the name is known, and the attribute inside it says whether a value is
// set.
TEST_F(IdentifierPropsTest, InherentAttributeByName) {
  WaveId::Properties p;
  std::optional<Attribute> got = WaveId::getInherentAttr(&ctx, p, "range");
  ASSERT_TRUE(got.has_value());
  // The name is known but the field is unset, so the optional is full and the attribute in it is
  // null.
  EXPECT_FALSE(*got);
  // Names must match in full; the prefix "rang" is unknown and gives an empty optional.
  EXPECT_FALSE(WaveId::getInherentAttr(&ctx, p, "rang").has_value());
  WaveId::Properties w;
  WaveId::setInherentAttr(w, "range", range(32, 0, 1));
  EXPECT_EQ(w.range, range(32, 0, 1));
  // This setter has no way to report failure, in contrast to setPropertiesFromAttr, which emits an
  // error and keeps the old value.
  WaveId::setInherentAttr(w, "range", int_(32, 1));
  EXPECT_FALSE(w.range) << "a value of another kind clears the field";
  NamedAttrList list;
  WaveId::populateInherentAttrs(&ctx, w, list);
  // A null field adds no entry, so the list never receives a null attribute under "range".
  EXPECT_TRUE(list.empty());
  w.range = range(32, 0, 1);
  WaveId::populateInherentAttrs(&ctx, w, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.get("range"), w.range);
}

// Writes and reads the record through the recording writer and replaying reader, which makes the
// sequence of attributes visible without encoding bytes.
TEST_F(IdentifierPropsTest, BytecodeField) {
  ThreadIdXOp op = ThreadIdXOp::create(builder, loc(), i(32));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 1u);
  // An unset range still takes one slot in the stream, written as an optional null. The reader can
  // therefore consume a fixed number of entries whether or not a range is present.
  EXPECT_TRUE(writer.entries[0].optional);
  EXPECT_FALSE(writer.entries[0].attr);

  OperationState state(loc(), ThreadIdXOp::getOperationName());
  // Replays exactly what the writer produced above: a single null entry.
  ReplayReader absent(&ctx, {Attribute()}, loc());
  EXPECT_TRUE(succeeded(ThreadIdXOp::readProperties(absent, state)));
  ASSERT_TRUE(state.getRawProperties()) << "reading always makes a record";
  // The record exists but its range is null, so a state read from bytecode differs here from one
  // filled by the result-type builder.
  EXPECT_FALSE(state.getOrAddProperties<ThreadIdXOp::Properties>().range);

  ReplayReader wrong(&ctx, {int_(32, 1)}, loc());
  // The optional read itself succeeds, since an attribute is there; the failure comes from the
  // kind of that attribute.
  EXPECT_TRUE(failed(ThreadIdXOp::readProperties(wrong, state)));
  EXPECT_EQ(message(), "error: expected vyra::ZELK::ConstantRangeAttr, but got: 1 : i32");
}

// Covers the two builders that take type and value lists: one finds the range in a list of named
// attributes, the other receives a finished record.
TEST_F(IdentifierPropsTest, GenericAndPropertiesBuilders) {
  ZELK::ConstantRangeAttr r = range(32, 0, 8);
  ClusterIdYOp op =
      ClusterIdYOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{}, {named("range", r)});
  ASSERT_TRUE(op);
  // The generic builder moved the "range" entry into the record, where the typed accessor finds
  // it.
  EXPECT_EQ(op.getRange(), r);

  ClusterIdYOp::Properties p;
  p.range = range(32, 1, 3);
  // The record and the extra attributes travel separately; "tag" is not a field of the record and
  // is passed in the list.
  ClusterIdYOp withRecord = ClusterIdYOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{}, p,
                                                 {named("tag", builder.getUnitAttr())});
  ASSERT_TRUE(withRecord);
  EXPECT_EQ(withRecord.getRange(), p.range);
  // The first operation took %0, so this one is %1. The range is printed in its own group ahead of
  // the dictionary, which holds just the tag.
  EXPECT_EQ(print(withRecord), "%1 = korax.cluster.id.y range <i32, 1, 3> {tag} : i32");
}

// The builder returns no status, so a failed conversion ends the process. The death test runs the
// statement in a child process, and the last argument is a pattern matched against its error
// output.
TEST_F(IdentifierPropsTest, GenericBuilderStopsOnAnEntryOfTheWrongKind) {
  EXPECT_DEATH(ThreadIdZOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{},
                                   {named("range", int_(32, 1))}),
               "Property conversion failed.");
}

// The context of BareModule lacks the korax dialect, so the created operation cannot be viewed as
// a WaveId. A caller has to test the handle before using it, and cannot reach the inserted
// operation through it.
TEST_F(IdentifierPropsTest, CreateWithoutTheDialectGivesANullHandle) {
  BareModule bare;
  EXPECT_FALSE(WaveId::create(bare.builder, bare.loc(), bare.builder.getIntegerType(32)));
  EXPECT_FALSE(bare.module.getBody()->empty())
      << "the unregistered operation stays where it was put";
}

// What parsing leaves in the state: a record only for a `range` group; a "range" entry of the
// dictionary stays in the attribute list and is not copied into a record.
using IdentifierParseTest = ParseStateTest;

// Parses from the text after the operation name and inspects the state before an operation is made
// from it. That is the one point where a range in the record and a range in the attribute list can
// be told apart.
TEST_F(IdentifierParseTest, RecordOnlyForTheRangeGroup) {
  ParsedState plain = parseState<ThreadIdXOp>(": i32");
  EXPECT_TRUE(plain.parsed);
  EXPECT_FALSE(plain.hasRecord);
  EXPECT_TRUE(plain.attrNames.empty());

  // Verification of the text succeeds here although the range is written as a plain dictionary
  // entry; what differs from the group form is where it ends up.
  ParsedState entry = parseState<BlockIdXOp>("{range = #zelk.constant_range<i32, 0, 4>} : i32");
  EXPECT_TRUE(entry.parsed);
  EXPECT_FALSE(entry.hasRecord);
  EXPECT_EQ(entry.attrNames, std::vector<std::string>{"range"});

  ParsedState group = parseState<WaveId>("range <i32, 0, 8> : i32");
  EXPECT_TRUE(group.parsed);
  ASSERT_TRUE(group.hasRecord);
  // The probe gives the record as a dictionary, so it can be compared with one built by hand.
  EXPECT_EQ(group.record, dict({named("range", range(32, 0, 8))}));
  EXPECT_TRUE(group.attrNames.empty());

  // The two ranges have different upper bounds, 8 and 4, so the checks can tell which of them went
  // into the record.
  ParsedState both =
      parseState<WaveId>("range <i32, 0, 8> {range = #zelk.constant_range<i32, 0, 4>, tag} : i32");
  EXPECT_TRUE(both.parsed);
  EXPECT_EQ(both.record, dict({named("range", range(32, 0, 8))}))
      << "the group's range is in the record, the entry's in the list";
  EXPECT_EQ(both.attrNames, (std::vector<std::string>{"range", "tag"}));

  // An entry of another kind fails the parse at the dictionary check.
  ParsedState bad = parseState<BlockIdXOp>("{range = 1 : i32} : i32");
  EXPECT_FALSE(bad.parsed);
  // The message carries the operation's name, unlike the one from verifyInherentAttrs in
  // HashAndInherentAttributeCheck.
  EXPECT_EQ(message(), "error: 'korax.workgroup.id.x' op attribute 'range' failed to satisfy "
                       "constraint: A range of two integers, corresponding to ZELK's "
                       "ConstantRange");
}

// Checks that the hash follows the content of the record, then calls the attribute check on bare
// lists, without an operation.
TEST_F(IdentifierPropsTest, HashAndInherentAttributeCheck) {
  Props a, b;
  EXPECT_EQ(BlockIdXOp::computePropertiesHash(a), BlockIdXOp::computePropertiesHash(b));
  // First just one record has a range, so the hashes differ; once the other gets an equal range
  // they agree again.
  a.range = range(32, 0, 4);
  EXPECT_NE(BlockIdXOp::computePropertiesHash(a), BlockIdXOp::computePropertiesHash(b));
  b.range = range(32, 0, 4);
  EXPECT_EQ(BlockIdXOp::computePropertiesHash(a), BlockIdXOp::computePropertiesHash(b));

  // The static check takes an operation name, so no operation has to be built for it.
  OperationName name(BlockIdXOp::getOperationName(), &ctx);
  auto err = [&] { return error(); };
  NamedAttrList good;
  good.append("range", range(32, 0, 4));
  good.append("tag", int_(32, 1));
  EXPECT_TRUE(succeeded(BlockIdXOp::verifyInherentAttrs(name, good, err)));
  NamedAttrList other;
  // Names that are not fields are passed over, so the misspelt "rang" is accepted here although
  // its value is not a range.
  other.append("rang", int_(32, 1));
  EXPECT_TRUE(succeeded(BlockIdXOp::verifyInherentAttrs(name, other, err)));
  NamedAttrList bad;
  bad.append("range", int_(32, 1));
  EXPECT_TRUE(failed(BlockIdXOp::verifyInherentAttrs(name, bad, err)));
  // No operation is involved, so the text starts with the attribute and has no operation prefix.
  EXPECT_EQ(message(), "error: attribute 'range' failed to satisfy constraint: A range of two "
                       "integers, corresponding to ZELK's ConstantRange");

  // The properties record has its own type identifier, which a state's record carries.
  OperationState state(loc(), BlockIdXOp::getOperationName());
  BlockIdXOp::build(builder, state, i(32), range(32, 0, 1));
  EXPECT_EQ(state.getPropertiesID(), TypeID::get<BlockIdXOp::Properties>());
  // The identifier classes have records of the same shape, yet each class here has its own
  // identifier, so the record of one is not taken for that of another.
  EXPECT_NE(TypeID::get<BlockIdXOp::Properties>(), TypeID::get<BlockIdYOp::Properties>());
  EXPECT_NE(TypeID::get<BlockIdXOp>(), TypeID::get<BlockIdXOp::Properties>());
}

// The two lane-mask bit counts.
template <typename OpT> class MbcntTest : public OpClassTest<OpT> {};
using MbcntClasses = ::testing::Types<MbcntLoOp, MbcntHiOp>;
// Both bit counts take the same operands and arrays, so one set of bodies serves the two classes.
TYPED_TEST_SUITE(MbcntTest, MbcntClasses, ClassNames);

// Follows null, given and empty arrays through the typed builders, and checks that an array
// reaches the right field and each operand the right accessor.
TYPED_TEST(MbcntTest, BuildersStoreOnlyGivenArrays) {
  // Two separate values are used so that swapped operands would fail the getSrc0 and getSrc1
  // checks.
  Value a = this->value(this->i(32)), b = this->value(this->i(32));
  ArrayAttr res = this->array({this->dict({})});
  OperationState state(this->loc(), TypeParam::getOperationName());
  TypeParam::build(this->builder, state, this->i(32), a, b, ArrayAttr(), ArrayAttr());
  EXPECT_FALSE(state.getRawProperties()) << "two null arrays make no record";

  TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32), a, b, ArrayAttr(), res);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op.getArgAttrs().has_value());
  EXPECT_EQ(op.getResAttrs(), res);
  EXPECT_EQ(op.getSrc0(), a);
  EXPECT_EQ(op.getSrc1(), b);
  EXPECT_EQ(op.getRes().getType(), this->i(32));
  // The absent arg_attrs is left out of the dictionary instead of being entered as null.
  EXPECT_EQ(TypeParam::getPropertiesAsAttr(&this->ctx, op.getProperties()),
            this->dict({this->named("res_attrs", res)}));
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_TRUE(isPure(op));

  TypeParam range = TypeParam::create(this->builder, this->loc(), TypeRange{this->i(32)}, a, b,
                                      this->array({}), ArrayAttr());
  // An empty array counts as given: the accessor returns it, whereas a null array reads back as
  // absent.
  EXPECT_EQ(range.getArgAttrs(), this->array({}));
  auto names = TypeParam::getAttributeNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "arg_attrs");
  EXPECT_EQ(names[1], "res_attrs");
}

// Works through the interface alone and watches the effect on the class accessors, the verifier
// and the printed text, which shows that they share the same fields.
TYPED_TEST(MbcntTest, ArgumentAndResultAttributesInterface) {
  Value a = this->value(this->i(32));
  // Two dictionaries, one for each of the two operands.
  ArrayAttr args = this->array({this->dict({}), this->dict({})});
  TypeParam op =
      TypeParam::create(this->builder, this->loc(), this->i(32), a, a, args, ArrayAttr());
  auto iface = dyn_cast<ArgAndResultAttrsOpInterface>(op.getOperation());
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface.getArgAttrsAttr(), args);
  EXPECT_FALSE(iface.getResAttrsAttr());
  // Setting is unchecked; verification reports a bad element.
  ArrayAttr bad = this->array({this->int_(32, 1)});
  iface.setResAttrsAttr(bad);
  EXPECT_EQ(op.getResAttrs(), bad);
  EXPECT_EQ(this->verifyMessage(op),
            this->prefixed("attribute 'res_attrs' failed to satisfy constraint: Array of "
                           "dictionary attributes"));
  // Removal hands back the array that was stored, even this malformed one, and leaves the field
  // null.
  EXPECT_EQ(iface.removeResAttrsAttr(), bad);
  EXPECT_EQ(iface.removeArgAttrsAttr(), args);
  EXPECT_FALSE(op.getArgAttrs().has_value());
  EXPECT_FALSE(iface.removeArgAttrsAttr()) << "removing an absent array gives null";
  // With both arrays removed the dictionary is not printed at all. The single operand value is %0,
  // so the result is %1.
  EXPECT_EQ(this->print(op),
            "%1 = " + TypeParam::getOperationName().str() + " %0, %0 : (i32, i32) -> i32");
  iface.setArgAttrsAttr(args);
  EXPECT_EQ(this->print(op), "%1 = " + TypeParam::getOperationName().str() +
                                 " %0, %0 {arg_attrs = [{}, {}]} : (i32, i32) -> i32");
}

// Runs the attribute constraints through the adaptor, one pair of arrays per row, and expects at
// most one message.
TYPED_TEST(MbcntTest, AdaptorChecksElements) {
  Value a = this->value(this->i(32));
  struct Case {
    ArrayAttr args, res;
    const char *failing; // the attribute reported, or null
  };
  // The second row gives three dictionaries for two operands and still passes, so the length is
  // not compared with the operand count. In the last row both arrays are bad and arg_attrs is
  // reported, which fixes the order; it also shows that a null element is refused.
  const Case cases[] = {
      {this->array({}), ArrayAttr(), nullptr},
      {this->array({this->dict({}), this->dict({}), this->dict({})}), this->array({}), nullptr},
      {this->array({this->int_(32, 1)}), ArrayAttr(), "arg_attrs"},
      {this->array({this->dict({})}), this->array({this->str("x")}), "res_attrs"},
      {this->array({Attribute()}), this->array({this->str("x")}), "arg_attrs"},
  };
  for (const Case &c : cases) {
    TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32), a, a, c.args, c.res);
    // Clearing comes after creation and before the check, so what is collected belongs to this
    // row.
    this->diags.clear();
    zelk::LogicalResult r = typename TypeParam::Adaptor(op).verify(this->loc());
    if (!c.failing) {
      EXPECT_TRUE(succeeded(r));
      EXPECT_TRUE(this->messages().empty());
      // Passing rows stop here, because the code below builds a message from c.failing, which is
      // null for them.
      continue;
    }
    EXPECT_TRUE(failed(r));
    EXPECT_EQ(this->message(),
              this->prefixed(std::string("attribute '") + c.failing +
                             "' failed to satisfy constraint: Array of dictionary attributes"));
  }
}

// Gives each position a wrong type in turn and compares the full verification message.
TYPED_TEST(MbcntTest, OperandAndResultChecks) {
  struct Case {
    Type src0, src1, res;
    const char *message; // after the operation's prefix; null when it verifies
  };
  Type i32 = this->i(32), i64 = this->i(64);
  // Same width as i32 but with a sign, to show that the constraint looks at signedness as well as
  // width.
  Type si32 = IntegerType::get(&this->ctx, 32, IntegerType::Signed);
  // The fourth row has both a bad second operand, i16, and a bad result, i64; the operand is
  // reported, so operands are checked before results.
  const Case cases[] = {
      {i32, i32, i32, nullptr},
      {i64, i32, i32, "operand #0 must be 32-bit signless integer, but got i64"},
      {si32, i32, i32, "operand #0 must be 32-bit signless integer, but got si32"},
      {i32, this->i(16), i64, "operand #1 must be 32-bit signless integer, but got i16"},
      {i32, i32, this->i(1), "result #0 must be 32-bit signless integer, but got i1"},
  };
  for (const Case &c : cases) {
    TypeParam op = TypeParam::create(this->builder, this->loc(), c.res, this->value(c.src0),
                                     this->value(c.src1), ArrayAttr(), ArrayAttr());
    // Verification that succeeds is reported as an empty string, so a null message maps to "".
    std::string expected = c.message ? this->prefixed(c.message) : "";
    EXPECT_EQ(this->verifyMessage(op), expected);
  }
}

using MbcntPropsTest = OpTest;

// Shows that conversion and bytecode reading both work field by field, arg_attrs first, and stop
// at the first failure without undoing earlier fields.
TEST_F(MbcntPropsTest, ConversionAndBytecode) {
  MbcntHiOp::Properties p;
  auto err = [&] { return error(); };
  ArrayAttr args = array({dict({})});
  // The first entry is valid and the second is a string, so the failure comes after one field has
  // been stored.
  EXPECT_TRUE(failed(MbcntHiOp::setPropertiesFromAttr(
      p, dict({named("arg_attrs", args), named("res_attrs", str("x"))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `res_attrs` in property conversion: \"x\"");
  EXPECT_EQ(p.arg_attrs, args) << "the field before the failure stays stored";
  EXPECT_FALSE(p.res_attrs);

  MbcntHiOp op =
      MbcntHiOp::create(builder, loc(), i(32), value(i(32)), value(i(32)), args, ArrayAttr());
  RecordingWriter writer;
  op.writeProperties(writer);
  // Both fields are written even though only arg_attrs is set, so the position in the stream
  // identifies the field.
  ASSERT_EQ(writer.entries.size(), 2u);
  EXPECT_TRUE(writer.entries[0].optional && writer.entries[1].optional);
  EXPECT_EQ(writer.entries[0].attr, args);
  EXPECT_FALSE(writer.entries[1].attr);

  diags.clear();
  OperationState state(loc(), MbcntHiOp::getOperationName());
  // The bad entry comes first and a valid array second. A reader that went on after the failure
  // would consume both.
  ReplayReader reader(&ctx, {int_(32, 3), args}, loc());
  EXPECT_TRUE(failed(MbcntHiOp::readProperties(reader, state)));
  EXPECT_EQ(message(), "error: expected vyra::ArrayAttr, but got: 3 : i32");
  EXPECT_EQ(reader.consumed(), 1u) << "the second field is not read";
  EXPECT_EQ(bytecodeText(), print(module));
}

// The operation verifiers and printers see no arrays here; the writer must still produce its two
// slots, both null.
TEST_F(MbcntPropsTest, BothArraysAbsent) {
  Value a = value(i(32));
  MbcntLoOp op = MbcntLoOp::create(builder, loc(), i(32), a, a, ArrayAttr(), ArrayAttr());
  EXPECT_EQ(print(op), "%1 = korax.mbcnt.lo %0, %0 : (i32, i32) -> i32");
  // The conversion gives null when neither array is set, the same answer as for an identifier
  // without a range.
  EXPECT_FALSE(MbcntLoOp::getPropertiesAsAttr(&ctx, op.getProperties()));
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 2u);
  for (const RecordingWriter::Entry &e : writer.entries) {
    EXPECT_TRUE(e.optional);
    EXPECT_FALSE(e.attr);
  }
}

// Puts the same two arrays into opposite fields, so a hash that ignored which field holds which
// array would make the records equal.
TEST_F(MbcntPropsTest, HashAndInherentAttributeCheckInFieldOrder) {
  ArrayAttr one = array({dict({})}), none = array({});
  MbcntHiOp::Properties p, q;
  p.arg_attrs = one;
  p.res_attrs = none;
  q.arg_attrs = none;
  q.res_attrs = one;
  EXPECT_NE(MbcntHiOp::computePropertiesHash(p), MbcntHiOp::computePropertiesHash(q));
  // After this swap q holds the same arrays in the same fields as p, and the hashes must agree.
  q.arg_attrs = one;
  q.res_attrs = none;
  EXPECT_EQ(MbcntHiOp::computePropertiesHash(p), MbcntHiOp::computePropertiesHash(q));

  // Both entries bad: "arg_attrs" is checked first and reported alone.
  OperationName name(MbcntHiOp::getOperationName(), &ctx);
  // The entries are appended in the reverse of field order, so a report about arg_attrs shows that
  // the check follows the fields and not the list.
  NamedAttrList list;
  list.append("res_attrs", array({int_(32, 1)}));
  list.append("arg_attrs", str("x"));
  EXPECT_TRUE(failed(MbcntHiOp::verifyInherentAttrs(name, list, [&] { return error(); })));
  EXPECT_EQ(message(), "error: attribute 'arg_attrs' failed to satisfy constraint: Array of "
                       "dictionary attributes");
}

// A string cannot be stored in an array field, so the conversion inside the builder fails and the
// process ends with this message.
TEST_F(MbcntPropsTest, GenericBuilderStopsOnAnEntryThatIsNotAnArray) {
  Value a = value(i(32));
  EXPECT_DEATH(MbcntHiOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{a, a},
                                 {named("arg_attrs", str("x"))}),
               "Property conversion failed.");
}

// Parsing keeps the arrays in the attribute list and makes no record.
using MbcntParseTest = ParseStateTest;

// The second argument of parseState declares the block arguments that the operand names refer to.
TEST_F(MbcntParseTest, ArraysStayInTheAttributeList) {
  ParsedState s = parseState<MbcntHiOp>(
      "%arg0, %arg1 {arg_attrs = [{}, {}], res_attrs = []} : (i32, i32) -> i32",
      "%arg0: i32, %arg1: i32");
  EXPECT_TRUE(s.parsed);
  EXPECT_FALSE(s.hasRecord);
  EXPECT_EQ(s.attrNames, (std::vector<std::string>{"arg_attrs", "res_attrs"}));
}

// Unlike the string in the death test above, this value is an array, so conversion accepts it. Its
// i32 element is noticed later, when the operation is verified.
TEST_F(MbcntPropsTest, GenericBuilderKeepsTheEntriesAndVerificationChecksThem) {
  Value a = value(i(32));
  MbcntLoOp op = MbcntLoOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{a, a},
                                   {named("arg_attrs", array({int_(32, 1)}))});
  ASSERT_TRUE(op);
  EXPECT_EQ(verifyMessage(op), "error: 'korax.mbcnt.lo' op attribute 'arg_attrs' failed to "
                               "satisfy constraint: Array of dictionary attributes");
}

} // namespace
} // namespace korax_test
