// The C++ interface of the LDS barrier-arrive atomics: builders, the alias-analysis arrays and
// interface, accessed operands, memory effects, adaptors, properties and bytecode.
#include "dialect/OpTestSupport.h"

#include "korax/NamedBarriersOps.h"

namespace korax_test {
namespace {

// Builds the two barrier-arrive atomics, one without a result and one that returns a value, and
// checks that both treat their three alias-analysis arrays alike. The helpers async and rtn insert
// fresh operand values and a new operation on each call, taking the arrays in the order alias
// scopes, noalias scopes, TBAA tags, with null as the default. Builders and setters accept arrays
// unchecked, so many tests create a malformed operation first and then read the message from
// verification or an adaptor. That field order also decides which error is reported first and how
// the record is written to bytecode.
class LdsAtomicsTest : public OpTest {
protected:
  // The address space can be changed because the verifier accepts only space 3 and some tests need
  // an operation that fails on its pointer.
  DsAtomicAsyncBarrierArriveOp async(ArrayAttr scopes = {}, ArrayAttr noalias = {},
                                     ArrayAttr tbaa = {}, unsigned space = 3) {
    return DsAtomicAsyncBarrierArriveOp::create(builder, loc(), value(ptr(space)), scopes, noalias,
                                                tbaa);
  }
  DsAtomicBarrierArriveRtnOp rtn(ArrayAttr scopes = {}, ArrayAttr noalias = {},
                                 ArrayAttr tbaa = {}) {
    // The operands are made in separate statements because C++ does not fix the order in which
    // call arguments are evaluated. Written inline, their %N numbers could differ between
    // compilers.
    Value bar = value(ptr(3));
    Value data = value(i(64));
    return DsAtomicBarrierArriveRtnOp::create(builder, loc(), i(64), bar, data, scopes, noalias,
                                              tbaa);
  }
  // The same check through both classes: the message after the operation's prefix, or "".
  std::string verifyBoth(ArrayAttr scopes, ArrayAttr noalias, ArrayAttr tbaa,
                         const std::string &text) {
    // Both operations are built and verified before the comparison, so a mismatch can show both
    // results side by side.
    std::string a = verifyMessage(async(scopes, noalias, tbaa));
    std::string r = verifyMessage(rtn(scopes, noalias, tbaa));
    // An empty text means that verification is expected to pass, and then no prefix is added.
    std::string ea =
        text.empty() ? "" : "error: 'korax.ds.atomic.async.barrier.arrive.b64' op " + text;
    std::string er =
        text.empty() ? "" : "error: 'korax.ds.atomic.barrier.arrive.rtn.b64' op " + text;
    // Returns an empty string when both classes match; otherwise both actual messages, joined so
    // that the failing assertion displays them.
    return a == ea && r == er ? "" : a + " | " + r;
  }
};

// Inspects a bare state for the record, then checks absent and given arrays on created operations
// of both classes.
TEST_F(LdsAtomicsTest, TypedBuildersStoreOnlyGivenArrays) {
  OperationState state(loc(), DsAtomicBarrierArriveRtnOp::getOperationName());
  Value bar = value(ptr(3)), data = value(i(64));
  DsAtomicBarrierArriveRtnOp::build(builder, state, i(64), bar, data, {}, {}, {});
  EXPECT_FALSE(state.getRawProperties()) << "three null arrays make no record";
  ASSERT_EQ(state.operands.size(), 2u);
  // The barrier pointer comes first and the data second, the order on which the effect and
  // interface tests rely.
  EXPECT_EQ(state.operands[0], bar);
  EXPECT_EQ(state.operands[1], data);

  DsAtomicBarrierArriveRtnOp op = rtn();
  ASSERT_TRUE(op);
  EXPECT_FALSE(op.getAliasScopes() || op.getNoaliasScopes() || op.getTbaa());
  EXPECT_EQ(verifyMessage(op), "");
  EXPECT_EQ(op.getRes().getType(), i(64));
  EXPECT_FALSE(DsAtomicBarrierArriveRtnOp::getPropertiesAsAttr(&ctx, op.getProperties()));

  ArrayAttr tags = array({tag()});
  // This overload takes a list of result types, which is empty because the async form returns
  // nothing.
  DsAtomicAsyncBarrierArriveOp a = DsAtomicAsyncBarrierArriveOp::create(
      builder, loc(), TypeRange{}, value(ptr(3)), ArrayAttr(), ArrayAttr(), tags);
  EXPECT_EQ(a.getTbaa(), tags);
  EXPECT_FALSE(a.getAliasScopesAttr());
  // Just the array that was given appears; the two null ones produce no entries.
  EXPECT_EQ(DsAtomicAsyncBarrierArriveOp::getPropertiesAsAttr(&ctx, a.getProperties()),
            dict({named("tbaa", tags)}));
  EXPECT_EQ(verifyMessage(a), "");
  const char *names[] = {"alias_scopes", "noalias_scopes", "tbaa"};
  // The same name order is required of both classes, and the size is asserted first so that the
  // indexing stays within the list.
  for (auto attrNames : {DsAtomicAsyncBarrierArriveOp::getAttributeNames(),
                         DsAtomicBarrierArriveRtnOp::getAttributeNames()}) {
    ASSERT_EQ(attrNames.size(), 3u);
    for (unsigned n = 0; n < 3; ++n)
      EXPECT_EQ(attrNames[n], names[n]);
  }
}

// Checks that arrays reach the record both from a named list and from a record passed in directly,
// and that the field holding an array matters to the hash.
TEST_F(LdsAtomicsTest, GenericAndPropertiesBuilders) {
  Value bar = value(ptr(3)), data = value(i(64));
  ArrayAttr scopes = array({scope("s")});
  // One entry names a field and the other does not, so the builder has to sort a mixed list.
  auto generic = DsAtomicBarrierArriveRtnOp::create(
      builder, loc(), TypeRange{i(64)}, ValueRange{bar, data},
      {named("noalias_scopes", scopes), named("tag", builder.getUnitAttr())});
  ASSERT_TRUE(generic);
  EXPECT_EQ(generic.getNoaliasScopes(), scopes);
  EXPECT_FALSE(generic.getAliasScopes().has_value());
  EXPECT_EQ(generic.getVdata(), data);
  // The extra unit attribute does not disturb verification.
  EXPECT_EQ(verifyMessage(generic), "");

  DsAtomicAsyncBarrierArriveOp::Properties p;
  p.tbaa = array({tag()});
  auto withRecord =
      DsAtomicAsyncBarrierArriveOp::create(builder, loc(), TypeRange{}, ValueRange{bar}, p, {});
  ASSERT_TRUE(withRecord);
  EXPECT_EQ(withRecord.getTbaa(), p.tbaa);
  EXPECT_EQ(verifyMessage(withRecord), "");

  // An entry that is not an array stops the generic builder.
  EXPECT_DEATH(DsAtomicAsyncBarrierArriveOp::create(builder, loc(), TypeRange{}, ValueRange{bar},
                                                    {named("tbaa", str("x"))}),
               "Property conversion failed.");

  // Both records hold the same array but in different fields, so equal hashes would mean that the
  // field was ignored.
  DsAtomicBarrierArriveRtnOp::Properties a, b;
  a.alias_scopes = scopes;
  b.noalias_scopes = scopes;
  EXPECT_NE(DsAtomicBarrierArriveRtnOp::computePropertiesHash(a),
            DsAtomicBarrierArriveRtnOp::computePropertiesHash(b));
}

// The operations share one module, so the value numbers in the expected text continue from one to
// the next.
TEST_F(LdsAtomicsTest, PrintsTheArraysInTheDictionary) {
  DsAtomicAsyncBarrierArriveOp plain = async();
  // There is no result, so the line has no "=" part, and the pointer value is %0.
  EXPECT_EQ(print(plain), "korax.ds.atomic.async.barrier.arrive.b64 %0 : !zelk.ptr<3>");
  DsAtomicBarrierArriveRtnOp withTags = rtn(ArrayAttr(), ArrayAttr(), array({}));
  // The rtn helper made %1 and %2 before the operation, which makes the result %3. An empty tbaa
  // array is still printed, while null arrays leave no trace.
  EXPECT_EQ(print(withTags), "%3 = korax.ds.atomic.barrier.arrive.rtn.b64 %1, %2 {tbaa = []} : "
                             "!zelk.ptr<3>, i64 -> i64");
  // All three fields are set, with two differently named scopes, so an exchange of the two scope
  // arrays on the way through bytecode or text would change the output.
  async(array({scope("a")}), array({scope("b")}), array({tag()}));
  std::string text = print(module);
  EXPECT_EQ(bytecodeText(), text);
  OwningOpRef<ModuleOp> reparsed = parseSourceString(text, &ctx);
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(print(reparsed.get()), text);
}

TEST_F(LdsAtomicsTest, EffectsOnThePointerOperand) {
  // The string lists the expected effects by operand number: W0 is a write through operand 0 and
  // R0 a read through it.
  auto check = [&](Operation *op, const char *effects) {
    expectEffects(op, effects);
    EXPECT_FALSE(isMemoryEffectFree(op));
    EXPECT_FALSE(isPure(op));
    // The speculation interface is absent altogether, so a generic query cannot find these
    // operations speculatable.
    EXPECT_FALSE(isa<ConditionallySpeculatable>(op));
  };
  check(async(), "W0");
  // The form that returns a value reads the barrier as well as writing it.
  check(rtn(), "R0 W0");
}

// Uses the interface on both operations through generic pointers, then the accessors of the class
// itself.
TEST_F(LdsAtomicsTest, AliasAnalysisInterface) {
  // Both operations are created when the list is built, before the first pass through the body.
  for (Operation *op : {async().getOperation(), rtn().getOperation()}) {
    auto iface = dyn_cast<ZELK::AliasAnalysisOpInterface>(op);
    ASSERT_TRUE(iface);
    zelk::SmallVector<Value, 6> accessed = iface.getAccessedOperands();
    ASSERT_EQ(accessed.size(), 1u) << "only the pointer, never the data";
    EXPECT_EQ(accessed[0], op->getOperand(0));

    ArrayAttr scopes = array({scope("s")}), tags = array({tag()});
    iface.setAliasScopes(scopes);
    // An empty array is stored as a value and read back as such; the null passed further down is
    // what makes the field absent.
    iface.setNoAliasScopes(array({}));
    iface.setTBAATags(tags);
    EXPECT_EQ(iface.getAliasScopesOrNull(), scopes);
    EXPECT_EQ(iface.getNoAliasScopesOrNull(), array({}));
    EXPECT_EQ(iface.getTBAATagsOrNull(), tags);
    EXPECT_EQ(verifyMessage(op), "");
    iface.setNoAliasScopes(ArrayAttr());
    EXPECT_FALSE(iface.getNoAliasScopesOrNull());

    // The setters do not check; verification reports with the class's constraint, before
    // the ZELK verifier could.
    iface.setAliasScopes(tags);
    // TBAA tags are the wrong kind of element for a scope array, yet the setter has stored them.
    EXPECT_EQ(iface.getAliasScopesOrNull(), tags);
    EXPECT_EQ(verifyMessage(op), "error: '" + op->getName().getStringRef().str() +
                                     "' op attribute 'alias_scopes' failed to satisfy "
                                     "constraint: ZELK dialect alias scope array");
  }
  // The class accessors spell the names after the attributes.
  DsAtomicBarrierArriveRtnOp op = rtn();
  // Set through the class accessor and read through the interface method, which differ in the
  // spelling of the name but reach the same field.
  op.setNoaliasScopesAttr(array({scope("n")}));
  EXPECT_EQ(op.getNoAliasScopesOrNull(), array({scope("n")}));
  EXPECT_EQ(op.getAccessedOperands()[0], op.getPtr());
}

// Fixes the order of the checks: the three arrays in field order, then the operands, then the
// result.
TEST_F(LdsAtomicsTest, VerificationOrder) {
  ArrayAttr scopes = array({scope("s")}), tags = array({tag()}), none = array({});
  // Empty arrays satisfy the element constraints, since there is no element to fail them.
  EXPECT_EQ(verifyBoth(none, none, none, ""), "");
  EXPECT_EQ(verifyBoth(scopes, scopes, tags, ""), "");
  EXPECT_EQ(verifyBoth(array({tag()}), none, none,
                       "attribute 'alias_scopes' failed to satisfy constraint: ZELK dialect alias "
                       "scope array"),
            "");
  // Both later arrays are bad, a null element in one and a string in the other; the noalias array
  // is reported because it is checked first.
  EXPECT_EQ(verifyBoth(scopes, array({Attribute()}), array({str("x")}),
                       "attribute 'noalias_scopes' failed to satisfy constraint: ZELK dialect "
                       "alias scope array"),
            "");
  // Scopes are refused as TBAA tags, so the two kinds of metadata cannot stand in for each other.
  EXPECT_EQ(verifyBoth(ArrayAttr(), ArrayAttr(), scopes,
                       "attribute 'tbaa' failed to satisfy constraint: ZELK dialect TBAA tag "
                       "metadata array"),
            "");
  // Attribute constraints come before the operand types.
  EXPECT_EQ(verifyMessage(async(array({str("x")}), {}, {}, 0)),
            "error: 'korax.ds.atomic.async.barrier.arrive.b64' op attribute 'alias_scopes' failed "
            "to satisfy constraint: ZELK dialect alias scope array");

  struct Case {
    Type p, data, res;
    const char *text;
  };
  // Each row changes a single type from the valid set of pointer in space 3, i64 and i64. Address
  // space 0 is the default and prints without a number.
  const Case cases[] = {
      {ptr(0), i(64), i(64),
       "operand #0 must be ZELK pointer in address space 3, but got !zelk.ptr"},
      {ptr(3), i(32), i(64), "operand #1 must be 64-bit signless integer, but got i32"},
      {ptr(3), i(64), i(32), "result #0 must be 64-bit signless integer, but got i32"},
  };
  for (const Case &c : cases) {
    auto op = DsAtomicBarrierArriveRtnOp::create(builder, loc(), TypeRange{c.res}, value(c.p),
                                                 value(c.data), {}, {}, {});
    EXPECT_EQ(verifyMessage(op),
              std::string("error: 'korax.ds.atomic.barrier.arrive.rtn.b64' op ") + c.text);
  }
  EXPECT_EQ(verifyMessage(async({}, {}, {}, 1)),
            "error: 'korax.ds.atomic.async.barrier.arrive.b64' op operand #0 must be ZELK pointer "
            "in address space 3, but got !zelk.ptr<1>");
}

// Runs the three constraints through the adaptors of both classes with the same arrays, expecting
// both to name the same attribute.
TEST_F(LdsAtomicsTest, AdaptorChecksElementKinds) {
  ArrayAttr scopes = array({scope("s")}), tags = array({tag()}), none = array({});
  struct Case {
    ArrayAttr scopes, noalias, tbaa;
    const char *failing; // the attribute reported and its summary, or null
  };
  // In the last row tags fill all three arrays. They are valid for tbaa but wrong for both scope
  // arrays, and alias_scopes is the one reported.
  const Case cases[] = {
      {none, none, none, nullptr},
      {scopes, scopes, tags, nullptr},
      {tags, none, none,
       "'alias_scopes' failed to satisfy constraint: ZELK dialect alias scope array"},
      {none, array({Attribute()}), none,
       "'noalias_scopes' failed to satisfy constraint: ZELK dialect alias scope array"},
      {none, none, array({scope("s")}),
       "'tbaa' failed to satisfy constraint: ZELK dialect TBAA tag metadata array"},
      {tags, tags, tags,
       "'alias_scopes' failed to satisfy constraint: ZELK dialect alias scope array"},
  };
  for (const Case &c : cases) {
    auto a = async(c.scopes, c.noalias, c.tbaa);
    auto r = rtn(c.scopes, c.noalias, c.tbaa);
    // Cleared once for the pair, after both operations exist, so that the messages counted below
    // come from the two adaptor checks.
    diags.clear();
    zelk::LogicalResult ra = DsAtomicAsyncBarrierArriveOp::Adaptor(a).verify(loc());
    zelk::LogicalResult rr = DsAtomicBarrierArriveRtnOp::Adaptor(r).verify(loc());
    if (!c.failing) {
      EXPECT_TRUE(succeeded(ra) && succeeded(rr));
      EXPECT_TRUE(messages().empty());
      continue;
    }
    EXPECT_TRUE(failed(ra) && failed(rr));
    // Exactly two messages means that each adaptor stopped at its first failure. They are indexed
    // in the order of the calls, async first.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0],
              std::string("error: 'korax.ds.atomic.async.barrier.arrive.b64' op attribute ") +
                  c.failing);
    EXPECT_EQ(messages()[1],
              std::string("error: 'korax.ds.atomic.barrier.arrive.rtn.b64' op attribute ") +
                  c.failing);
  }
}

// Two of the three entries are bad; the single message and the null tbaa show that conversion
// ended at noalias_scopes, while the field before it stays set.
TEST_F(LdsAtomicsTest, PropertyConversionStopsAtTheFirstBadEntry) {
  DsAtomicBarrierArriveRtnOp::Properties p;
  ArrayAttr scopes = array({scope("s")});
  auto err = [&] { return error(); };
  EXPECT_TRUE(failed(DsAtomicBarrierArriveRtnOp::setPropertiesFromAttr(
      p,
      dict({named("alias_scopes", scopes), named("noalias_scopes", str("x")),
            named("tbaa", str("y"))}),
      err)));
  EXPECT_EQ(message(), "error: Invalid attribute `noalias_scopes` in property conversion: \"x\"");
  EXPECT_EQ(p.alias_scopes, scopes);
  EXPECT_FALSE(p.noalias_scopes);
  EXPECT_FALSE(p.tbaa);
  // The same collector serves the whole test, so it is emptied before the next expected message.
  diags.clear();
  DsAtomicAsyncBarrierArriveOp::Properties q;
  EXPECT_TRUE(failed(DsAtomicAsyncBarrierArriveOp::setPropertiesFromAttr(
      q, dict({named("tbaa", int_(32, 1))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `tbaa` in property conversion: 1 : i32");

  // The inherent-attribute check runs the element constraints on the list's entries.
  OperationName name(DsAtomicAsyncBarrierArriveOp::getOperationName(), &ctx);
  NamedAttrList list;
  // The value is an array, as the field needs, but it holds a scope where TBAA tags belong.
  list.append("tbaa", scopes);
  diags.clear();
  EXPECT_TRUE(failed(DsAtomicAsyncBarrierArriveOp::verifyInherentAttrs(name, list, err)));
  EXPECT_EQ(message(), "error: attribute 'tbaa' failed to satisfy constraint: ZELK dialect TBAA "
                       "tag metadata array");
}

// Writes an operation whose middle array is absent, then reads a stream whose middle entry has the
// wrong kind.
TEST_F(LdsAtomicsTest, BytecodeIsThreeOptionalArrays) {
  ArrayAttr scopes = array({scope("s")});
  DsAtomicAsyncBarrierArriveOp op = async(scopes, ArrayAttr(), array({}));
  RecordingWriter writer;
  op.writeProperties(writer);
  // Three slots are written although one field is null, which keeps the third array in third
  // place.
  ASSERT_EQ(writer.entries.size(), 3u);
  for (const auto &e : writer.entries)
    EXPECT_TRUE(e.optional);
  EXPECT_EQ(writer.entries[0].attr, scopes);
  EXPECT_FALSE(writer.entries[1].attr);
  // Empty and absent stay distinct in the stream: this slot holds an empty array, the middle one
  // null.
  EXPECT_EQ(writer.entries[2].attr, array({}));

  OperationState state(loc(), DsAtomicBarrierArriveRtnOp::getOperationName());
  // The first entry is valid, so the failure happens with one field already read.
  ReplayReader reader(&ctx, {scopes, int_(32, 2), array({})}, loc());
  EXPECT_TRUE(failed(DsAtomicBarrierArriveRtnOp::readProperties(reader, state)));
  EXPECT_EQ(message(), "error: expected vyra::ArrayAttr, but got: 2 : i32");
  EXPECT_EQ(reader.consumed(), 2u) << "the third field is not read";
  // Returns the record that reading already made in the state, so the partial result can be
  // examined.
  auto &p = state.getOrAddProperties<DsAtomicBarrierArriveRtnOp::Properties>();
  EXPECT_EQ(p.alias_scopes, scopes);
  EXPECT_FALSE(p.noalias_scopes);
  EXPECT_FALSE(p.tbaa);
  EXPECT_EQ(bytecodeText(), print(module));
}

} // namespace
} // namespace korax_test
