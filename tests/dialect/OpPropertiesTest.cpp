// The properties half of the operation model: conversion to and from a dictionary, access by
// name, the inherent-attribute check, hashing, defaults and the bytecode encoding.
#include "OpTestSupport.h"
#include "TestOps.h"

#include "korax/MathOps.h"

namespace korax_test {
namespace {

using Req = KxRequiredOp::Properties;

// Loads KxTestDialect on top of what OpTest sets up. Attributes are uniqued in the fixture's
// context, so the equality checks below compare handles: two separate int_(32, 1) calls give the
// same one.
class PropertiesTest : public OpTestWith<KxTestDialect> {
protected:
  MFMAPermBAttr perm(MFMAPermB v) { return MFMAPermBAttr::get(&ctx, v); }
};

TEST_F(PropertiesTest, ConversionNeedsADictionary) {
  Req p;
  // Starts an error with no text of its own; the conversion appends its message, so the whole
  // collected text is "error: " plus that message.
  auto err = [&] { return error(); };
  for (Attribute notDict : {Attribute(int_(32, 1)), Attribute()}) {
    // message() gives the plain text only when exactly one diagnostic is held; without clearing,
    // the second pass would see two and get its "<2 messages: ...>" note.
    diags.clear();
    EXPECT_TRUE(failed(KxRequiredOp::setPropertiesFromAttr(p, notDict, err)));
    EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  }
  // Without a callback the same failure reports nothing.
  diags.clear();
  EXPECT_TRUE(failed(KxRequiredOp::setPropertiesFromAttr(p, int_(32, 1), nullptr)));
  EXPECT_TRUE(messages().empty());
  // Three failed conversions have run on this record, and none may have touched a field.
  EXPECT_EQ(p, Req());
}

TEST_F(PropertiesTest, ConversionStopsAtTheFirstEntryOfTheWrongKind) {
  Req p;
  // Preset to 0 while the dictionary carries 1, so the later check can tell a skipped entry from a
  // stored one.
  p.flag = int_(1, 0);
  IntegerAttr five = int_(32, 5);
  // The entries are in name order, with the bad one second: cbsz goes in, the string for count
  // fails, and flag and mode come after the stop.
  DictionaryAttr d = dict({named("cbsz", five), named("count", str("x")), named("flag", int_(1, 1)),
                           named("mode", perm(MFMAPermB::none))});
  EXPECT_TRUE(failed(KxRequiredOp::setPropertiesFromAttr(p, d, [&] { return error(); })));
  // The message quotes the entry's name and prints the rejected value as an attribute, hence the
  // quotes around x.
  EXPECT_EQ(message(), "error: Invalid attribute `count` in property conversion: \"x\"");
  // Fields before the bad entry are stored, the later ones are not looked at.
  EXPECT_EQ(p.cbsz, five);
  EXPECT_FALSE(p.count);
  EXPECT_EQ(p.flag, int_(1, 0));
  EXPECT_FALSE(p.mode);
}

TEST_F(PropertiesTest, ConversionTestsOnlyTheKind) {
  struct Case {
    const char *name;
    Attribute value;
    bool converts;
  };
  const Case cases[] = {
      {"cbsz", int_(64, 1), true}, // any width: verification checks it
      {"mode", perm(MFMAPermB::none), true},
      {"mode", int_(32, 0), false}, // an enumeration takes its attribute class only
      {"flag", str("true"), false},
  };
  for (const Case &c : cases) {
    // A fresh record and cleared diagnostics for each case keep one row's result from leaking into
    // the next.
    Req p;
    diags.clear();
    bool ok = succeeded(KxRequiredOp::setPropertiesFromAttr(p, dict({named(c.name, c.value)}),
                                                            [&] { return error(); }));
    EXPECT_EQ(ok, c.converts) << c.name;
    // Checks both directions: a rejected value must report something, and an accepted one must
    // stay silent.
    EXPECT_EQ(messages().empty(), c.converts) << c.name;
  }
  // An untyped field takes an attribute of any kind.
  KxDefaultOp::Properties d;
  EXPECT_TRUE(succeeded(KxDefaultOp::setPropertiesFromAttr(d, dict({named("aux", str("any"))}),
                                                           [&] { return error(); })));
  EXPECT_EQ(d.aux, str("any"));
}

TEST_F(PropertiesTest, ConversionKeepsFieldsWithoutEntries) {
  Req p;
  p.cbsz = int_(32, 3);
  Req before = p;
  // Covers an empty dictionary and one whose sole name is not a field. Unknown names are passed
  // over without failure, so a null callback is enough here.
  for (DictionaryAttr d : {dict({}), dict({named("other", int_(32, 1))})})
    EXPECT_TRUE(succeeded(KxRequiredOp::setPropertiesFromAttr(p, d, nullptr)));
  EXPECT_EQ(p, before);
}

TEST_F(PropertiesTest, DictionaryFormHoldsThePresentFields) {
  Req p;
  // The result is a null attribute, not an empty dictionary. Since setPropertiesFromAttr rejects
  // null, an all-absent record cannot be fed straight back; a caller has to handle that case
  // itself.
  EXPECT_FALSE(KxRequiredOp::getPropertiesAsAttr(&ctx, p)) << "all absent gives no attribute";
  p.mode = perm(MFMAPermB::bcast_first_16);
  auto one = dyn_cast<DictionaryAttr>(KxRequiredOp::getPropertiesAsAttr(&ctx, p));
  ASSERT_TRUE(one);
  // Absent fields are left out rather than stored as null entries, so one set field gives a size
  // of 1.
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.get("mode"), p.mode);

  // Fills the three remaining fields so that the round trip covers all four.
  p.cbsz = int_(32, 1);
  p.count = int_(16, 2);
  p.flag = int_(1, 1);
  Req back;
  ASSERT_TRUE(succeeded(KxRequiredOp::setPropertiesFromAttr(
      back, KxRequiredOp::getPropertiesAsAttr(&ctx, p), nullptr)));
  EXPECT_EQ(back, p);
}

TEST_F(PropertiesTest, InherentAttributesByName) {
  Req p;
  // The answer has two levels: an empty optional means the name is not a field, while an optional
  // holding a null attribute means the field exists but is absent.
  std::optional<Attribute> got = KxRequiredOp::getInherentAttr(&ctx, p, "cbsz");
  ASSERT_TRUE(got.has_value()) << "a field's name answers, absent or not";
  EXPECT_FALSE(*got);
  // A prefix, a longer name, another letter case and the empty name all miss, so the match is on
  // the exact name.
  for (const char *other : {"cbs", "cbszz", "Cbsz", ""})
    EXPECT_FALSE(KxRequiredOp::getInherentAttr(&ctx, p, other).has_value()) << other;

  // A 64-bit value is stored although the inherent-attribute check wants 32 bits for cbsz: the
  // setter looks at the kind and leaves the width to verification.
  KxRequiredOp::setInherentAttr(p, "cbsz", int_(64, 7));
  EXPECT_EQ(p.cbsz, int_(64, 7));
  KxRequiredOp::setInherentAttr(p, "cbsz", array({}));
  EXPECT_FALSE(p.cbsz) << "a value of the wrong kind clears the field";
  // Set first so that the null assignment has something to clear.
  KxRequiredOp::setInherentAttr(p, "mode", perm(MFMAPermB::none));
  KxRequiredOp::setInherentAttr(p, "mode", Attribute());
  EXPECT_FALSE(p.mode);
  KxRequiredOp::setInherentAttr(p, "unknown", int_(32, 1));
  // Comparing the whole record shows that the unknown name changed nothing and that the earlier
  // clears left no trace.
  EXPECT_EQ(p, Req());

  KxDefaultOp::Properties d;
  KxDefaultOp::setInherentAttr(d, "aux", str("policy"));
  EXPECT_EQ(d.aux, str("policy")) << "an untyped field stores any attribute";
}

TEST_F(PropertiesTest, PopulateInherentAttrsAppendsPresentFieldsInNameOrder) {
  Req p;
  p.mode = perm(MFMAPermB::none);
  p.cbsz = int_(32, 1);
  NamedAttrList list;
  // An entry that would sort last is put in first; finding it still in front proves the fields are
  // appended and the list is not re-sorted.
  list.append("zzz", int_(32, 9));
  KxRequiredOp::populateInherentAttrs(&ctx, p, list);
  // One entry from before plus the two set fields; count and flag are absent and add nothing.
  ASSERT_EQ(list.size(), 3u);
  std::vector<std::string> names;
  for (const NamedAttribute &a : list)
    names.push_back(a.getNameStr().str());
  EXPECT_EQ(names, (std::vector<std::string>{"zzz", "cbsz", "mode"}));
}

TEST_F(PropertiesTest, InherentAttrCheckStopsAtTheFirstFailureInNameOrder) {
  OperationName name(KxRequiredOp::getOperationName(), &ctx);
  NamedAttrList list;
  // Both entries are wrong and mode is listed first. The check goes by field name, not list order,
  // so cbsz is the one reported, and stopping there leaves a single message.
  list.append("mode", int_(32, 0));
  list.append("cbsz", int_(16, 0));
  // The caller supplies the operation prefix, and the check appends its text to the returned
  // diagnostic.
  auto prefixed = [&] {
    InFlightDiagnostic d = error();
    d << "'kxtest.required' op ";
    return d;
  };
  EXPECT_TRUE(failed(KxRequiredOp::verifyInherentAttrs(name, list, prefixed)));
  EXPECT_EQ(message(), "error: 'kxtest.required' op attribute 'cbsz' failed to satisfy "
                       "constraint: 32-bit signless integer attribute");
  diags.clear();
  // The required count, flag and mode are missing here and the check still succeeds: it judges the
  // attributes that are given, not whether the set is complete.
  NamedAttrList fine;
  fine.append("cbsz", int_(32, 0));
  fine.append("other", str("ignored"));
  EXPECT_TRUE(succeeded(KxRequiredOp::verifyInherentAttrs(name, fine, prefixed)));
  EXPECT_TRUE(messages().empty());
}

TEST_F(PropertiesTest, HashFollowsHandleIdentityAndPosition) {
  Req a, b;
  EXPECT_EQ(KxRequiredOp::computePropertiesHash(a), KxRequiredOp::computePropertiesHash(b));
  a.cbsz = int_(32, 1);
  a.count = int_(16, 2);
  b.cbsz = int_(32, 1);
  b.count = int_(16, 2);
  EXPECT_EQ(KxRequiredOp::computePropertiesHash(a), KxRequiredOp::computePropertiesHash(b));
  // Holds the same two handles in exchanged fields, so a hash that ignored position would come out
  // equal.
  Req swapped;
  swapped.cbsz = a.count;
  swapped.count = a.cbsz;
  EXPECT_NE(KxRequiredOp::computePropertiesHash(a), KxRequiredOp::computePropertiesHash(swapped));
}

TEST_F(PropertiesTest, HashIsTheMixedHandlesInRecordOrder) {
  KxIdOp::Properties one;
  one.id = int_(16, 5);
  // expectedHash recomputes the value independently, turning each handle into eight bytes, so a
  // change to the mixing, the order or the seed shows up here.
  EXPECT_EQ(static_cast<uint64_t>(KxIdOp::computePropertiesHash(one)), expectedHash({one.id}));
  one.id = {};
  // A null field is hashed as a mixed zero word rather than skipped, so this record still
  // contributes eight bytes.
  EXPECT_EQ(static_cast<uint64_t>(KxIdOp::computePropertiesHash(one)), expectedHash({one.id}));

  KxArgResOp::Properties two; // arg_attrs, res_attrs
  two.res_attrs = array({});
  // The null first field keeps its place: two words, 16 bytes, with the array's handle in the
  // second.
  EXPECT_EQ(static_cast<uint64_t>(KxArgResOp::computePropertiesHash(two)),
            expectedHash({two.arg_attrs, two.res_attrs}));

  KxAliasOp::Properties three; // alias_scopes, noalias_scopes, tbaa
  three.alias_scopes = array({});
  three.tbaa = array({int_(32, 1)});
  EXPECT_EQ(static_cast<uint64_t>(KxAliasOp::computePropertiesHash(three)),
            expectedHash({three.alias_scopes, three.noalias_scopes, three.tbaa}));
  // The registered model hashes a record as the class does.
  OperationName name(KxAliasOp::getOperationName(), &ctx);
  // The model takes the record as an untyped pointer, so the name and the record must belong to
  // the same class.
  EXPECT_EQ(name.getImpl()->hashProperties(&three), KxAliasOp::computePropertiesHash(three));
}

TEST_F(PropertiesTest, EmptyPropertiesHashIsTheHashOfNoValues) {
  // With no fields there are no bytes to hash, and only the seed is folded in. This differs from a
  // record with one null field, which hashes eight bytes.
  uint64_t expected = zelk::xxh3_64bits(zelk::StringRef()) ^ 0xff51afd7ed558ccdULL;
  EXPECT_EQ(static_cast<uint64_t>(KORAXCos::computePropertiesHash({})), expected);
  EXPECT_EQ(static_cast<uint64_t>(KxBareOp::computePropertiesHash({})), expected);
}

TEST_F(PropertiesTest, DefaultsFillOnlyAbsentFields) {
  KxDefaultOp::Properties p;
  // Differs from the default, a 16-bit 7 in the bytecode test below, so an overwrite would be
  // noticed.
  p.width = int_(16, 3);
  KxDefaultOp::populateDefaultProperties(OperationName(KxDefaultOp::getOperationName(), &ctx), p);
  EXPECT_EQ(p.aux, Attribute(int_(32, 0)));
  EXPECT_EQ(p.clamp, int_(1, 0));
  EXPECT_EQ(p.modC, WMMACModifierAttr::get(&ctx, WMMACModifier::none));
  EXPECT_EQ(p.fmt, MatrixFormatAttr::get(&ctx, MatrixFormat::fp8_e4m3));
  EXPECT_EQ(p.width, int_(16, 3)) << "a present field keeps its value";
}

TEST_F(PropertiesTest, BytecodeWritesFieldsInNameOrder) {
  KxDefaultOp op =
      KxDefaultOp::create(builder, loc(), i(32), value(i(32)), Attribute(), WMMACModifierAttr(),
                          IntegerAttr(), IntegerAttr(), MatrixFormatAttr());
  ASSERT_TRUE(op);
  // Creation has already filled the defaults for the null arguments, so clamp must be cleared
  // afterwards to get an absent field into the output.
  op.setInherentAttr(op.getProperties(), "clamp", Attribute());
  RecordingWriter w;
  op.writeProperties(w);
  // aux, clamp, fmt, modC, width: all default-valued, so all optional; a null one is absent.
  ASSERT_EQ(w.entries.size(), 5u);
  for (auto &e : w.entries)
    EXPECT_TRUE(e.optional);
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(32, 0)));
  // The absent field still takes its slot. Entries carry no names, so dropping it would shift fmt,
  // modC and width for the reader.
  EXPECT_FALSE(w.entries[1].attr);
  EXPECT_EQ(w.entries[4].attr, Attribute(int_(16, 7)));

  KxRequiredOp req =
      KxRequiredOp::create(builder, loc(), 1u, value(i(32)), 2, true, MFMAPermB::bcast_first_32);
  RecordingWriter rw;
  req.writeProperties(rw);
  // Name order gives cbsz, count, flag, mode; the size is asserted first because the indexing
  // below depends on it.
  ASSERT_EQ(rw.entries.size(), 4u);
  for (auto &e : rw.entries)
    EXPECT_FALSE(e.optional) << "required fields use the plain write";
  EXPECT_EQ(rw.entries[0].attr, Attribute(int_(32, 1)));
  EXPECT_EQ(rw.entries[3].attr, Attribute(perm(MFMAPermB::bcast_first_32)));
}

TEST_F(PropertiesTest, BytecodeReadsBackWhatWasWritten) {
  KxRequiredOp req =
      KxRequiredOp::create(builder, loc(), 4u, value(i(32)), 5, false, MFMAPermB::rotate_16_right);
  RecordingWriter w;
  req.writeProperties(w);
  // Just the attributes are carried over, without names or the optional flag, so reading back
  // works only if reader and writer agree on the field order.
  std::vector<Attribute> stream;
  for (auto &e : w.entries)
    stream.push_back(e.attr);
  ReplayReader r(&ctx, stream, loc());
  OperationState state(loc(), KxRequiredOp::getOperationName());
  ASSERT_TRUE(succeeded(KxRequiredOp::readProperties(r, state)));
  EXPECT_EQ(state.getOrAddProperties<Req>(), req.getProperties());
}

TEST_F(PropertiesTest, BytecodeReadStopsAtAnAttributeOfTheWrongKind) {
  // KxAliasOp: alias_scopes, noalias_scopes, tbaa, all optional arrays.
  ArrayAttr empty = array({});
  // A valid third entry is supplied so that the consumed count shows reading stopped by choice and
  // not at the end of the stream.
  ReplayReader r(&ctx, {empty, int_(32, 1), empty}, loc());
  OperationState state(loc(), KxAliasOp::getOperationName());
  EXPECT_TRUE(failed(KxAliasOp::readProperties(r, state)));
  EXPECT_EQ(message(), "error: expected vyra::ArrayAttr, but got: 1 : i32");
  // After a failed read the state holds a partly filled record, so its contents must not be taken
  // as complete.
  auto &p = state.getOrAddProperties<KxAliasOp::Properties>();
  EXPECT_EQ(p.alias_scopes, empty);
  EXPECT_FALSE(p.noalias_scopes);
  // The mismatched attribute counts as consumed, because it is taken from the stream before its
  // kind is checked.
  EXPECT_EQ(r.consumed(), 2u) << "the third field is not read";
}

TEST_F(PropertiesTest, BytecodeReadOfEnumerationsNamesTheClass) {
  // The first three entries suit cbsz, count and flag, so reading gets as far as mode, where a
  // plain integer is not converted to the enumeration.
  ReplayReader r(&ctx, {int_(32, 1), int_(16, 1), int_(1, 1), int_(32, 0)}, loc());
  OperationState state(loc(), KxRequiredOp::getOperationName());
  EXPECT_TRUE(failed(KxRequiredOp::readProperties(r, state)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::MFMAPermBAttr, but got: 0 : i32");
}

TEST_F(PropertiesTest, BytecodeAbsentOptionalsStayAbsent) {
  // aux is untyped: any attribute is read into it without a kind check.
  ReplayReader r(&ctx, {str("x"), Attribute(), Attribute(), Attribute(), Attribute()}, loc());
  OperationState state(loc(), KxDefaultOp::getOperationName());
  ASSERT_TRUE(succeeded(KxDefaultOp::readProperties(r, state)));
  auto &p = state.getOrAddProperties<KxDefaultOp::Properties>();
  EXPECT_EQ(p.aux, str("x"));
  EXPECT_FALSE(p.clamp) << "reading fills no defaults";
  EXPECT_FALSE(p.modC);
  // A required read that the reader fails ends reading with the reader's message alone.
  diags.clear();
  // cbsz is a required field, and ReplayReader fails a required read of a null entry with its own
  // message.
  ReplayReader broken(&ctx, {Attribute()}, loc());
  OperationState s2(loc(), KxRequiredOp::getOperationName());
  EXPECT_TRUE(failed(KxRequiredOp::readProperties(broken, s2)));
  // message() would show a note instead if readProperties added a second diagnostic.
  EXPECT_EQ(message(), "error: bad attribute in the stream");
}

// The bytecode reader's form for generated classes: the record made in the given storage and
// read as the state form reads it, without an OperationState.
TEST_F(PropertiesTest, BytecodeReadIntoARecordMatchesTheStateForm) {
  const BytecodeOpInterfaceConcept *iface =
      OperationName(KxDefaultOp::getOperationName(), &ctx).getInterface<BytecodeOpInterface>();
  // Both the interface and its record hook are pointers that may be null, so they are asserted
  // before the call.
  ASSERT_TRUE(iface && iface->readPropertiesRecord);
  std::vector<Attribute> stream{str("x"), Attribute(), Attribute(), Attribute(), Attribute()};
  ReplayReader viaState(&ctx, stream, loc());
  OperationState state(loc(), KxDefaultOp::getOperationName());
  ASSERT_TRUE(succeeded(KxDefaultOp::readProperties(viaState, state)));
  // Raw, uninitialised bytes with no record in them yet; the comparison below is valid only once
  // the read has succeeded, hence the assertion on it.
  alignas(16) unsigned char storage[sizeof(KxDefaultOp::Properties)];
  // A reader keeps its position and the first one is used up, so the same stream needs a second
  // reader.
  ReplayReader viaRecord(&ctx, stream, loc());
  ASSERT_TRUE(succeeded(iface->readPropertiesRecord(viaRecord, OpaqueProperties(storage))));
  EXPECT_EQ(*reinterpret_cast<KxDefaultOp::Properties *>(storage),
            state.getOrAddProperties<KxDefaultOp::Properties>());
  EXPECT_EQ(viaRecord.consumed(), stream.size());
}

// `&Op::readProperties` names the one state form; the record form has a name of its own.
static_assert(std::is_same_v<decltype(&KxDefaultOp::readProperties),
                             zelk::LogicalResult (*)(DialectBytecodeReader &, OperationState &)>);
// Taking the address in decltype compiles only while the name has a single overload. This form
// takes the typed record, whereas the interface hook takes OpaqueProperties.
static_assert(
    std::is_same_v<decltype(&KxDefaultOp::readPropertiesRecord),
                   zelk::LogicalResult (*)(DialectBytecodeReader &, KxDefaultOp::Properties &)>);

} // namespace
} // namespace korax_test
