// The C++ interface of the wait-counter, nop/sleep/priority, scheduling-barrier and barrier
// operation classes: builders, accessors, adaptors, property conversion, bytecode, verification
// order and interfaces.
#include "dialect/OpTestSupport.h"

#include <type_traits>
#include <utility>

#include "korax/WaitsOps.h"

namespace korax_test {
namespace {

// What the table tests need of a class with one integer immediate, whatever the immediate's
// name ("bitfield", "count", "priority") and width.
struct ImmediateClass {
  // The name each op is registered under; the tests build the expected diagnostic texts from it
  // and trace it so that a failure names the class.
  zelk::StringRef opName;
  zelk::StringRef attr;
  // Either 16 or 32 in the table. The tests take the largest value, the deliberately mismatched
  // width and the expected constraint text from it.
  unsigned width;
  // The value arrives as 64 bits for every class and is narrowed to the getter's own type before
  // the builder sees it.
  Operation *(*byValue)(OpBuilder &, Location, uint64_t);
  Operation *(*byAttr)(OpBuilder &, Location, IntegerAttr);
  Operation *(*byAttrWithTypes)(OpBuilder &, Location, TypeRange, IntegerAttr);
  Operation *(*generic)(OpBuilder &, Location, zelk::ArrayRef<NamedAttribute>);
  uint64_t (*get)(Operation *);
  uint64_t (*adaptorGet)(Operation *);
  // Takes the same wide integer as byValue and narrows it the same way, so a caller must keep to
  // values that fit the width.
  void (*set)(Operation *, uint64_t);
  zelk::LogicalResult (*adaptorVerify)(Operation *, Location);
  // Converts `attr` into a fresh record; `stored` is the field afterwards.
  zelk::LogicalResult (*fromAttr)(VYRAContext *, Attribute attr,
                                  zelk::function_ref<InFlightDiagnostic()>, Attribute &stored);
  std::vector<RecordingWriter::Entry> (*written)(Operation *);
  zelk::LogicalResult (*read)(DialectBytecodeReader &, OperationState &);
  zelk::ArrayRef<zelk::StringRef> (*names)();
};

// The accessors are template arguments rather than function parameters, so the lambdas below can
// name them without capturing anything. Only a captureless lambda converts to the plain function
// pointers that the record holds.
template <typename OpT, auto Get, auto AdaptorGet, auto Set>
ImmediateClass immediate(zelk::StringRef attr, unsigned width) {
  using V = std::invoke_result_t<decltype(Get), OpT &>;
  ImmediateClass c;
  c.opName = OpT::getOperationName();
  c.attr = attr;
  c.width = width;
  c.byValue = [](OpBuilder &b, Location l, uint64_t v) -> Operation * {
    // The cast to V selects the value builder over the attribute one and drops the bits above the
    // immediate's width: with V as unsigned short, 65536 would arrive as 0.
    return OpT::create(b, l, static_cast<V>(v)).getOperation();
  };
  c.byAttr = [](OpBuilder &b, Location l, IntegerAttr a) -> Operation * {
    return OpT::create(b, l, a).getOperation();
  };
  c.byAttrWithTypes = [](OpBuilder &b, Location l, TypeRange t, IntegerAttr a) -> Operation * {
    return OpT::create(b, l, t, a).getOperation();
  };
  c.generic = [](OpBuilder &b, Location l, zelk::ArrayRef<NamedAttribute> attrs) -> Operation * {
    // Types and operands are passed empty, so the attribute list is the sole input and the
    // immediate has to come out of it by name.
    return OpT::create(b, l, TypeRange(), ValueRange(), attrs).getOperation();
  };
  // OpT(op) wraps whatever pointer it is given, so these functions must be called on operations
  // built by the same table entry.
  c.get = [](Operation *op) -> uint64_t { return (OpT(op).*Get)(); };
  c.adaptorGet = [](Operation *op) -> uint64_t {
    // Braces are needed here: with parentheses the line would declare a function named adaptor
    // that takes a parameter op, not a variable.
    typename OpT::Adaptor adaptor{OpT(op)};
    return (adaptor.*AdaptorGet)();
  };
  c.set = [](Operation *op, uint64_t v) { (OpT(op).*Set)(static_cast<V>(v)); };
  c.adaptorVerify = [](Operation *op, Location l) {
    return typename OpT::Adaptor(OpT(op)).verify(l);
  };
  c.fromAttr = [](VYRAContext *ctx, Attribute a, zelk::function_ref<InFlightDiagnostic()> err,
                  Attribute &stored) {
    // The record is new on each call, so a null result afterwards means that this conversion
    // stored nothing.
    typename OpT::Properties p;
    zelk::LogicalResult r = OpT::setPropertiesFromAttr(p, a, err);
    // The lookup gives an optional that is filled for a known name even when the handle in it is
    // null. Dereferencing is valid because the name comes from the class's own list, whose first
    // and only entry is the immediate.
    stored = *OpT::getInherentAttr(ctx, p, OpT::getAttributeNames()[0]);
    return r;
  };
  c.written = [](Operation *op) {
    RecordingWriter w;
    OpT(op).writeProperties(w);
    return w.entries;
  };
  // Both members are static, so their addresses fit the plain function pointers without a wrapping
  // lambda.
  c.read = &OpT::readProperties;
  c.names = &OpT::getAttributeNames;
  return c;
}

// The value types of the getters follow the immediate's width.
static_assert(std::is_same_v<decltype(std::declval<SWaitcntOp &>().getBitfield()), unsigned>);
// The static_cast<unsigned short>(0) arguments in the last test follow from this: 16-bit
// immediates are built from unsigned short, 32-bit ones from unsigned.
static_assert(std::is_same_v<decltype(std::declval<WaitDscntOp &>().getCount()), unsigned short>);
static_assert(std::is_same_v<decltype(std::declval<SSleepOp &>().getCount()), unsigned>);
static_assert(std::is_same_v<decltype(std::declval<SetPrioOp &>().getPriority()), unsigned short>);
// The mask getter yields the enum itself, not its integer value, so the barrier classes do not fit
// the table and have tests of their own.
static_assert(
    std::is_same_v<decltype(std::declval<SchedGroupBarrier &>().getMask()), SchedGroupMask>);

// One entry per class with a single integer immediate; the table tests loop over all of it, so a
// new class of that shape is covered by adding an entry. The accessor of the adaptor is named
// through its generic base class. Width and attribute name are written by hand and must agree with
// the operation's definition, since the expected messages rest on them.
const ImmediateClass kImmediates[] = {
    immediate<SWaitcntOp, &SWaitcntOp::getBitfield,
              &KORAX::detail::SWaitcntOpGenericAdaptorBase::getBitfield, &SWaitcntOp::setBitfield>(
        "bitfield", 32),
    immediate<WaitAsynccntOp, &WaitAsynccntOp::getCount,
              &KORAX::detail::WaitAsynccntOpGenericAdaptorBase::getCount,
              &WaitAsynccntOp::setCount>("count", 16),
    immediate<WaitAsyncmarkOp, &WaitAsyncmarkOp::getCount,
              &KORAX::detail::WaitAsyncmarkOpGenericAdaptorBase::getCount,
              &WaitAsyncmarkOp::setCount>("count", 16),
    immediate<WaitDscntOp, &WaitDscntOp::getCount,
              &KORAX::detail::WaitDscntOpGenericAdaptorBase::getCount, &WaitDscntOp::setCount>(
        "count", 16),
    immediate<WaitExpcntOp, &WaitExpcntOp::getCount,
              &KORAX::detail::WaitExpcntOpGenericAdaptorBase::getCount, &WaitExpcntOp::setCount>(
        "count", 16),
    immediate<WaitLoadcntOp, &WaitLoadcntOp::getCount,
              &KORAX::detail::WaitLoadcntOpGenericAdaptorBase::getCount, &WaitLoadcntOp::setCount>(
        "count", 16),
    immediate<WaitStorecntOp, &WaitStorecntOp::getCount,
              &KORAX::detail::WaitStorecntOpGenericAdaptorBase::getCount,
              &WaitStorecntOp::setCount>("count", 16),
    immediate<WaitTensorcntOp, &WaitTensorcntOp::getCount,
              &KORAX::detail::WaitTensorcntOpGenericAdaptorBase::getCount,
              &WaitTensorcntOp::setCount>("count", 16),
    immediate<SNopOp, &SNopOp::getCount, &KORAX::detail::SNopOpGenericAdaptorBase::getCount,
              &SNopOp::setCount>("count", 16),
    immediate<SSleepOp, &SSleepOp::getCount, &KORAX::detail::SSleepOpGenericAdaptorBase::getCount,
              &SSleepOp::setCount>("count", 32),
    immediate<SetPrioOp, &SetPrioOp::getPriority,
              &KORAX::detail::SetPrioOpGenericAdaptorBase::getPriority, &SetPrioOp::setPriority>(
        "priority", 16),
};

// Composes the expected diagnostics from a table entry, so that one loop can compare exact texts
// for classes that differ in name, attribute and width.
class WaitsTest : public OpTest {
protected:
  std::string widthText(unsigned w) {
    return std::to_string(w) + "-bit signless integer attribute";
  }
  // The trailing underscore keeps the name apart from `requires`, which is a keyword from C++20
  // on.
  std::string requires_(const ImmediateClass &c) {
    return "error: '" + c.opName.str() + "' op requires attribute '" + c.attr.str() + "'";
  }
  std::string wrongWidth(const ImmediateClass &c) {
    return "error: '" + c.opName.str() + "' op attribute '" + c.attr.str() +
           "' failed to satisfy constraint: " + widthText(c.width);
  }
};

TEST_F(WaitsTest, ValueBuildersGettersAndSetters) {
  for (const ImmediateClass &c : kImmediates) {
    SCOPED_TRACE(c.opName.str());
    // All bits of the width set: 2^32 - 1 or 2^16 - 1. A getter that sign-extended or narrowed too
    // far would not give this value back.
    uint64_t all = c.width == 32 ? 4294967295u : 65535u;
    Operation *op = c.byValue(builder, loc(), all);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(c.get(op), all);
    EXPECT_EQ(c.adaptorGet(op), all);
    std::optional<Attribute> stored = op->getInherentAttr(c.attr);
    // Two separate conditions: the optional tells whether the name is known to the class, the
    // handle inside it whether a value is set.
    ASSERT_TRUE(stored && *stored);
    // The all-ones value and -1 have the same bits at this width, so they are the same attribute:
    // 65535 stored in 16 bits equals int_(16, -1).
    EXPECT_EQ(*stored, Attribute(int_(c.width, -1)));
    EXPECT_EQ(verifyMessage(op), "");
    c.set(op, 5);
    EXPECT_EQ(c.get(op), 5u);
    // The setter has to replace the stored attribute with one of the declared width; reading the
    // value alone would not show a wrong width.
    EXPECT_EQ(*op->getInherentAttr(c.attr), Attribute(int_(c.width, 5)));
    EXPECT_EQ(names(c.names()), std::vector<zelk::StringRef>{c.attr});
  }
}

TEST_F(WaitsTest, GetterReturnsTheLowBitsOfANegativeValue) {
  SetPrioOp prio = SetPrioOp::create(builder, loc(), int_(16, -1));
  // The 16 bits of -1 are all set and the getter extends them with zeros, which gives 65535 and
  // not a negative number.
  EXPECT_EQ(prio.getPriority(), 65535u);
  // An attribute of another width is read through its low bits too.
  SWaitcntOp wait = SWaitcntOp::create(builder, loc(), int_(64, (int64_t(1) << 32) | 7));
  // The stored number is 4294967296 + 7 = 4294967303; cutting it to 32 bits removes the upper part
  // and leaves 7.
  EXPECT_EQ(wait.getBitfield(), 7u);
}

TEST_F(WaitsTest, AttributeBuildersStoreTheHandleUnchecked) {
  for (const ImmediateClass &c : kImmediates) {
    SCOPED_TRACE(c.opName.str());
    // Picks the other of the two widths in use, so the attribute is certain to break the
    // constraint: 16 for a 32-bit class, 32 for a 16-bit one.
    unsigned other = c.width == 32 ? 16 : 32;
    Operation *wrong = c.byAttr(builder, loc(), int_(other, 1));
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(verifyMessage(wrong), wrongWidth(c));
    // Emptied before the adaptor runs, so that message() below holds the adaptor's diagnostic
    // alone and not one left from the operation's verification.
    diags.clear();
    EXPECT_TRUE(failed(c.adaptorVerify(wrong, loc())));
    EXPECT_EQ(message(), wrongWidth(c));

    // A null handle is a missing attribute, not one of the wrong kind, and so gets the "requires
    // attribute" text from both verifiers.
    Operation *absent = c.byAttr(builder, loc(), IntegerAttr());
    EXPECT_EQ(verifyMessage(absent), requires_(c));
    diags.clear();
    EXPECT_TRUE(failed(c.adaptorVerify(absent, loc())));
    EXPECT_EQ(message(), requires_(c));

    // A result type is appended as given: the zero-results trait rejects it first.
    Type one[] = {i(32)};
    // The immediate has the wrong width here as well, so the single message expected below also
    // shows that traits are checked before attributes.
    Operation *withResult = c.byAttrWithTypes(builder, loc(), TypeRange(one), int_(other, 1));
    EXPECT_EQ(withResult->getNumResults(), 1u);
    EXPECT_EQ(verifyMessage(withResult),
              "error: '" + c.opName.str() + "' op requires zero results");
  }
}

TEST_F(WaitsTest, GenericBuilderConvertsAnyIntegerWidth) {
  for (const ImmediateClass &c : kImmediates) {
    SCOPED_TRACE(c.opName.str());
    unsigned other = c.width == 32 ? 16 : 32;
    // The name goes in as a C string, which holds because the table's attribute names come from
    // literals. "tag" is no property of these classes and has to survive as an ordinary attribute.
    NamedAttribute attrs[] = {named(c.attr.data(), int_(other, 3)), named("tag", str("t"))};
    Operation *op = c.generic(builder, loc(), zelk::ArrayRef<NamedAttribute>(attrs));
    EXPECT_EQ(c.get(op), 3u);
    EXPECT_EQ(op->getAttrDictionary().get("tag"), Attribute(str("t")));
    // Conversion looks at the kind of attribute only, so the mismatched width gets through the
    // builder and is caught by the verifier.
    EXPECT_EQ(verifyMessage(op), wrongWidth(c));
  }
  // create has no way to report failure for an attribute of the wrong kind, so the generic builder
  // ends the process. The death test runs the block in a child process, which leaves the fixture
  // usable.
  EXPECT_DEATH(
      {
        NamedAttribute attrs[] = {named("count", str("x"))};
        SNopOp::create(builder, loc(), TypeRange(), ValueRange(), attrs);
      },
      "Property conversion failed.");
}

TEST_F(WaitsTest, PropertyConversion) {
  // A named lambda because function_ref does not own what it refers to; this one lives until the
  // test ends, longer than each conversion that uses it.
  auto err = [&] { return error(); };
  for (const ImmediateClass &c : kImmediates) {
    SCOPED_TRACE(c.opName.str());
    Attribute stored;
    diags.clear();
    EXPECT_TRUE(failed(c.fromAttr(&ctx, dict({named(c.attr.data(), str("x"))}), err, stored)));
    EXPECT_EQ(message(),
              "error: Invalid attribute `" + c.attr.str() + "` in property conversion: \"x\"");
    EXPECT_FALSE(stored);
    diags.clear();
    // An integer attribute is no dictionary, so it is refused as a whole, before an entry is
    // looked up.
    EXPECT_TRUE(failed(c.fromAttr(&ctx, int_(32, 1), err, stored)));
    EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
    // The width is left to verification; an absent entry leaves the field alone.
    EXPECT_TRUE(
        succeeded(c.fromAttr(&ctx, dict({named(c.attr.data(), int_(64, 9))}), err, stored)));
    // The 64-bit attribute is stored as it came, not converted to the declared width.
    EXPECT_EQ(stored, Attribute(int_(64, 9)));
    // An unknown key is not an error. The record starts out empty, so leaving the field alone
    // shows as a null handle.
    EXPECT_TRUE(succeeded(c.fromAttr(&ctx, dict({named("other", int_(64, 9))}), err, stored)));
    EXPECT_FALSE(stored);
  }
}

TEST_F(WaitsTest, InherentAttributeAccessByName) {
  SWaitcntOp::Properties p;
  // The setter by name has no way to report an error, so a string given for an integer field
  // silently clears it.
  SWaitcntOp::setInherentAttr(p, "bitfield", str("x"));
  EXPECT_FALSE(p.bitfield) << "another kind stores a null handle";
  SWaitcntOp::setInherentAttr(p, "bitfield", int_(32, 4));
  // A name the class does not know is ignored; the check on the next line would see 5 if it had
  // reached the field.
  SWaitcntOp::setInherentAttr(p, "count", int_(32, 5));
  EXPECT_EQ(p.bitfield, int_(32, 4));
  // An unknown name gives an empty optional, which differs from a known name with no value, where
  // the optional holds a null handle.
  EXPECT_FALSE(SWaitcntOp::getInherentAttr(&ctx, p, "count").has_value());
  EXPECT_EQ(SWaitcntOp::getPropertiesAsAttr(&ctx, p),
            Attribute(dict({named("bitfield", p.bitfield)})));
  // A record with nothing set gives a null attribute, not an empty dictionary.
  EXPECT_FALSE(SWaitcntOp::getPropertiesAsAttr(&ctx, SWaitcntOp::Properties()));
  NamedAttrList list;
  SWaitcntOp::populateInherentAttrs(&ctx, p, list);
  EXPECT_EQ(list.get("bitfield"), Attribute(p.bitfield));

  // The inherent-attribute check applies the 16-bit constraint to an entry "count".
  NamedAttrList entries;
  // The list is checked before an operation exists, which is why the expected text lacks the usual
  // "'name' op" part.
  entries.append("count", int_(32, 1));
  OperationName name(WaitDscntOp::getOperationName(), &ctx);
  diags.clear();
  EXPECT_TRUE(failed(WaitDscntOp::verifyInherentAttrs(name, entries, [&] { return error(); })));
  EXPECT_EQ(
      message(),
      "error: attribute 'count' failed to satisfy constraint: 16-bit signless integer attribute");
}

TEST_F(WaitsTest, Bytecode) {
  for (const ImmediateClass &c : kImmediates) {
    SCOPED_TRACE(c.opName.str());
    Operation *op = c.byValue(builder, loc(), 12);
    std::vector<RecordingWriter::Entry> entries = c.written(op);
    ASSERT_EQ(entries.size(), 1u);
    // Each immediate is required, so it is written as a mandatory attribute; the matching read
    // takes it the same way.
    EXPECT_FALSE(entries[0].optional);
    EXPECT_EQ(entries[0].attr, Attribute(int_(c.width, 12)));

    // Any integer attribute is read, whatever its width.
    OperationState s(loc(), c.opName);
    // An 8-bit attribute matches none of the table's widths, so acceptance here shows that the
    // reader tests the kind only.
    ReplayReader good(&ctx, {int_(8, 1)}, loc());
    EXPECT_TRUE(succeeded(c.read(good, s)));
    // The record is created in the state by the read itself; nothing before this point asked for
    // one.
    ASSERT_TRUE(s.getRawProperties());

    // A second state, so the failing read does not start from the record the successful one
    // filled.
    OperationState bad(loc(), c.opName);
    ReplayReader reader(&ctx, {str("x")}, loc());
    diags.clear();
    EXPECT_TRUE(failed(c.read(reader, bad)));
    EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
  }
}

TEST_F(WaitsTest, AdaptorReportsAtTheGivenLocation) {
  // Built at the default location while the adaptor is given another one, so the reported position
  // tells which of the two is used.
  SetPrioOp absent = SetPrioOp::create(builder, loc(), IntegerAttr());
  diags.clear();
  EXPECT_TRUE(failed(SetPrioOpAdaptor(absent).verify(loc(42))));
  ASSERT_EQ(diags.printed().size(), 1u);
  // printed() keeps the location in front of the text, while the strings compared with message()
  // elsewhere begin at "error:".
  EXPECT_EQ(diags.printed()[0],
            "test:42:1: error: 'korax.s.setprio' op requires attribute 'priority'");
}

TEST_F(WaitsTest, BytecodeKeepsAnImmediateOfAnotherWidthForVerification) {
  // bytecodeRoundTrip() takes no operation, so the wait has to be placed inside the fixture's
  // module to be part of what is written.
  builder.setInsertionPointToEnd(module.getBody());
  SWaitcntOp::create(builder, loc(), int_(16, 7));
  OwningOpRef<ModuleOp> back = bytecodeRoundTrip();
  ASSERT_TRUE(back) << diags.joined();
  // The handle points into the module owned by `back` and is valid only as long as that lives.
  SWaitcntOp read = cast<SWaitcntOp>(&back->getBody()->front());
  EXPECT_EQ(read.getBitfieldAttr(), int_(16, 7));
  EXPECT_EQ(verifyMessage(read), "error: 'korax.s.waitcnt' op attribute 'bitfield' failed to "
                                 "satisfy constraint: 32-bit signless integer attribute");
}

// A dictionary entry of the right type passes the parse-time test, beside the value written in
// its own place (which of the two the created operation keeps is the framework's matter).
TEST_F(WaitsTest, DictionaryEntryOfTheRightTypeParses) {
  // The two lines cover both positions of the dictionary, before and after the value. The numbers
  // differ, 1 against 7, but the types agree with the declared widths, so verification passes
  // whichever number is kept.
  OwningOpRef<ModuleOp> parsed = parseSourceString("korax.s.waitcnt {bitfield = 1 : i32} 7\n"
                                                   "korax.s.wait.dscnt 7 {count = 1 : i16}\n",
                                                   &ctx);
  ASSERT_TRUE(parsed) << diags.joined();
  EXPECT_EQ(verifyMessage(parsed.get()), "");
}

TEST_F(WaitsTest, CreateGivesANullHandleWhenTheNameIsNotRegistered) {
  BareModule bare;
  // The null result does not mean that nothing was built: the operation is in the block, but
  // cannot be handed out as an SSleepOp while its name is unregistered.
  EXPECT_FALSE(SSleepOp::create(bare.builder, bare.loc(1), 1u));
  EXPECT_FALSE(SBarrierOp::create(bare.builder, bare.loc(2)));
  // The operations stay where the builder put them, unregistered.
  Block *body = bare.module.getBody();
  ASSERT_FALSE(body->empty());
  // Insertion keeps the order of the calls, so the first operation is the sleep and the last the
  // barrier.
  EXPECT_EQ(body->front().getName().getStringRef(), "korax.s.sleep");
  EXPECT_EQ(body->back().getName().getStringRef(), "korax.s.barrier");
  EXPECT_FALSE(body->back().isRegistered());
}

TEST_F(WaitsTest, SchedBarrierMask) {
  SchedBarrier op = SchedBarrier::create(builder, loc(), SchedGroupMask::valu);
  EXPECT_EQ(op.getMaskAttr(), SchedGroupMaskAttr::get(&ctx, SchedGroupMask::valu));
  EXPECT_EQ(SchedBarrierAdaptor(op).getMask(), SchedGroupMask::valu);
  // The mask is printed as its bare keyword, which is possible only while the value has one.
  EXPECT_EQ(print(op), "korax.sched.barrier valu");
  op.setMask(SchedGroupMask::all);
  EXPECT_EQ(op.getMask(), SchedGroupMask::all);
  EXPECT_EQ(print(op), "korax.sched.barrier all");
  // Any 32-bit value is stored; one with a bit outside the twelve has no keyword text and so
  // fails the mask constraint.
  op.setMask(static_cast<SchedGroupMask>(4096));
  // 4096 is 2^12, the first bit above the twelve defined ones, which occupy bits 0 to 11. The
  // setter and getter pass it through unchanged.
  EXPECT_EQ(static_cast<uint32_t>(op.getMask()), 4096u);
  EXPECT_EQ(verifyMessage(op), "error: 'korax.sched.barrier' op attribute 'mask' failed to satisfy "
                               "constraint: instruction type mask for scheduling barriers");

  SchedBarrier absent = SchedBarrier::create(builder, loc(), SchedGroupMaskAttr());
  EXPECT_EQ(verifyMessage(absent), "error: 'korax.sched.barrier' op requires attribute 'mask'");
  // On a missing mask the adaptor and the operation's verifier agree word for word; they differ on
  // a mask that is present but out of range.
  EXPECT_EQ(adaptorMessage(SchedBarrierAdaptor(absent)),
            "error: 'korax.sched.barrier' op requires attribute 'mask'");
  Type one[] = {i(32)};
  SchedBarrier withResult =
      SchedBarrier::create(builder, loc(), TypeRange(one), SchedGroupMask::none);
  EXPECT_EQ(verifyMessage(withResult), "error: 'korax.sched.barrier' op requires zero results");
}

// A mask with bits above the twelve defined ones has no keyword text: the operation prints in
// the generic form, the mask in the full attribute form. The adaptor tests presence only.
TEST_F(WaitsTest, MaskWithoutKeywordText) {
  SchedGroupMask high = static_cast<SchedGroupMask>(4096);
  SchedBarrier op = SchedBarrier::create(builder, loc(), SchedGroupMask::valu);
  op.setMask(high);
  std::string text = print(op);
  // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
  // text starts with this prefix; the rest of the attribute's form is left open.
  EXPECT_EQ(text.rfind("\"korax.sched.barrier\"() <{mask = #korax.sched_group_mask", 0), 0u)
      << text;
  // The same value fails the operation's own verification in SchedBarrierMask, so passing the
  // adaptor is no proof of a valid mask.
  EXPECT_EQ(adaptorMessage(SchedBarrierAdaptor(op)), "");
  SchedGroupBarrier group = SchedGroupBarrier::create(builder, loc(), high, 1u, 2u);
  EXPECT_EQ(adaptorMessage(SchedGroupBarrierAdaptor(group)), "");
}

TEST_F(WaitsTest, SchedGroupBarrierBuildersAndAccessors) {
  SchedGroupBarrier op =
      SchedGroupBarrier::create(builder, loc(), SchedGroupMask::mfma_wmma, 2u, 4294967295u);
  EXPECT_EQ(op.getMask(), SchedGroupMask::mfma_wmma);
  EXPECT_EQ(op.getSize(), 2u);
  EXPECT_EQ(op.getGroupId(), 4294967295u);
  // The builder takes unsigned numbers but the attribute holds 32 signless bits, so 4294967295 is
  // stored as the same attribute as -1.
  EXPECT_EQ(op.getGroupIdAttr(), int_(32, -1));
  EXPECT_EQ(verifyMessage(op), "");
  // Printing shows those bits as a signed number, hence -1 in the text where getGroupId() returns
  // 4294967295.
  EXPECT_EQ(print(op), "korax.sched.group.barrier mfma_wmma, 2, -1");
  op.setSize(7);
  op.setGroupId(1);
  // Made after both setters have run, so it has to show 7 and 1 and not the values given to the
  // builder.
  SchedGroupBarrierAdaptor adaptor(op);
  EXPECT_EQ(adaptor.getSize(), 7u);
  EXPECT_EQ(adaptor.getGroupId(), 1u);
  EXPECT_EQ(adaptor.getMask(), SchedGroupMask::mfma_wmma);
  // Alphabetical, unlike the builder's order of mask, size, groupId. Presence checks, property
  // conversion and bytecode follow this order, so changing it changes the written form.
  EXPECT_EQ(names(SchedGroupBarrier::getAttributeNames()),
            (std::vector<zelk::StringRef>{"groupId", "mask", "size"}));

  // The handle builder stores what it is given.
  OperationState s(loc(), SchedGroupBarrier::getOperationName());
  // build only fills the state and creates no operation, so a null mask and a 64-bit size can be
  // looked at without a verifier run.
  SchedGroupBarrier::build(builder, s, SchedGroupMaskAttr(), int_(64, 1), IntegerAttr());
  auto &p = s.getOrAddProperties<SchedGroupBarrier::Properties>();
  EXPECT_FALSE(p.mask);
  EXPECT_EQ(p.size, int_(64, 1));
  EXPECT_FALSE(p.groupId);
}

TEST_F(WaitsTest, SchedGroupBarrierVerificationOrder) {
  SchedGroupMaskAttr valu = SchedGroupMaskAttr::get(&ctx, SchedGroupMask::valu);
  struct Case {
    const char *what;
    SchedGroupMaskAttr mask;
    IntegerAttr size, groupId;
    const char *expected;
  };
  // Presence is tested for all three fields first, in the order groupId, mask, size; constraints
  // come after that, and there size precedes groupId. The fourth case shows the difference: both
  // integers are 64 bits wide and the message is about size. In the last case the width is right
  // but the type is signed, which the signless constraint refuses.
  const Case cases[] = {
      {"all missing: groupId first", {}, {}, {}, "requires attribute 'groupId'"},
      {"mask before size", {}, {}, int_(32, 0), "requires attribute 'mask'"},
      {"size last", valu, {}, int_(32, 0), "requires attribute 'size'"},
      {"size before groupId", valu, int_(64, 1), int_(64, 0),
       "attribute 'size' failed to satisfy constraint: 32-bit signless integer attribute"},
      {"groupId", valu, int_(32, 1), int_(16, 0),
       "attribute 'groupId' failed to satisfy constraint: 32-bit signless integer attribute"},
      {"signed width fails", valu,
       IntegerAttr::get(IntegerType::get(&ctx, 32, IntegerType::Signed), 1), int_(32, 0),
       "attribute 'size' failed to satisfy constraint: 32-bit signless integer attribute"},
  };
  for (const Case &c : cases) {
    SchedGroupBarrier op = SchedGroupBarrier::create(builder, loc(), c.mask, c.size, c.groupId);
    std::string expected = std::string("error: 'korax.sched.group.barrier' op ") + c.expected;
    EXPECT_EQ(verifyMessage(op), expected) << c.what;
    // The adaptor must give the same first error as the operation, so the order of checks has to
    // be kept the same in both.
    EXPECT_EQ(adaptorMessage(SchedGroupBarrierAdaptor(op)), expected) << c.what;
  }
}

TEST_F(WaitsTest, SchedPropertiesAndBytecode) {
  auto err = [&] { return error(); };
  SchedGroupBarrier::Properties p;
  diags.clear();
  // groupId is converted first and accepted despite its 16 bits, then the integer given for mask
  // stops the conversion. The record is therefore partly filled after a failure, and a caller must
  // not take it for unchanged.
  EXPECT_TRUE(failed(SchedGroupBarrier::setPropertiesFromAttr(
      p, dict({named("groupId", int_(16, 1)), named("mask", int_(32, 2))}), err)));
  EXPECT_EQ(message(), "error: Invalid attribute `mask` in property conversion: 2 : i32");
  EXPECT_EQ(p.groupId, int_(16, 1)) << "earlier fields stay stored";
  SchedGroupBarrier::setInherentAttr(p, "mask", int_(32, 2));
  EXPECT_FALSE(p.mask);

  // Three distinct values, so the entries below reveal their order: built as salu, 3, 4 but
  // written as 4, salu, 3.
  SchedGroupBarrier op = SchedGroupBarrier::create(builder, loc(), SchedGroupMask::salu, 3u, 4u);
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].attr, Attribute(int_(32, 4)));
  EXPECT_EQ(w.entries[1].attr, Attribute(SchedGroupMaskAttr::get(&ctx, SchedGroupMask::salu)));
  EXPECT_EQ(w.entries[2].attr, Attribute(int_(32, 3)));
  for (auto &e : w.entries)
    EXPECT_FALSE(e.optional);

  // A mask field holding an integer stops the read before `size`.
  OperationState s(loc(), SchedGroupBarrier::getOperationName());
  // The attributes are replayed in the order of writing: groupId, mask, size. The second is an
  // integer where a mask belongs.
  ReplayReader reader(&ctx, {int_(32, 4), int_(32, 1), int_(32, 3)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(SchedGroupBarrier::readProperties(reader, s)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::SchedGroupMaskAttr, but got: 1 : i32");
  // Two of three were taken: the accepted groupId and the refused integer. The last 3 is never
  // asked for, which is why size stays null below.
  EXPECT_EQ(reader.consumed(), 2u);
  auto &read = s.getOrAddProperties<SchedGroupBarrier::Properties>();
  EXPECT_EQ(read.groupId, int_(32, 4));
  EXPECT_FALSE(read.mask);
  EXPECT_FALSE(read.size);

  OperationState s2(loc(), SchedBarrier::getOperationName());
  // The keyword's spelling as a string is not the mask attribute; reading does not parse it.
  ReplayReader one(&ctx, {str("valu")}, loc());
  diags.clear();
  EXPECT_TRUE(failed(SchedBarrier::readProperties(one, s2)));
  EXPECT_EQ(message(), "error: expected vyra::KORAX::SchedGroupMaskAttr, but got: \"valu\"");
}

TEST_F(WaitsTest, Barriers) {
  SBarrierOp bar = SBarrierOp::create(builder, loc());
  WaveBarrierOp wave = WaveBarrierOp::create(builder, loc());
  EXPECT_EQ(print(bar), "korax.s.barrier");
  EXPECT_EQ(verifyMessage(wave), "");
  EXPECT_EQ(adaptorMessage(SBarrierOpAdaptor(bar)), "");
  EXPECT_TRUE(SBarrierOp::getAttributeNames().empty());
  Type one[] = {i(32)};
  SBarrierOp withResult = SBarrierOp::create(builder, loc(), TypeRange(one));
  EXPECT_EQ(verifyMessage(withResult), "error: 'korax.s.barrier' op requires zero results");

  // Properties: any dictionary is accepted and ignored, anything else refused; one hash for all.
  auto err = [&] { return error(); };
  // Passed to several barrier classes in turn, which works because they share this one properties
  // type with no fields.
  EmptyProperties e;
  EXPECT_TRUE(
      succeeded(WaveBarrierOp::setPropertiesFromAttr(e, dict({named("x", str("y"))}), err)));
  diags.clear();
  EXPECT_TRUE(failed(WakeupBarrierOp::setPropertiesFromAttr(e, int_(32, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  EXPECT_EQ(SBarrierOp::computePropertiesHash(e), WaveBarrierOp::computePropertiesHash(e));
  EXPECT_FALSE(SBarrierOp::getPropertiesAsAttr(&ctx, e));
  EXPECT_FALSE(SBarrierOp::getInherentAttr(&ctx, e, "x").has_value());

  // The wakeup barrier takes a pointer operand that has to be in address space 3; the failing
  // types further down are other address spaces and a non-pointer.
  Value lds = value(ptr(3));
  WakeupBarrierOp wake = WakeupBarrierOp::create(builder, loc(), lds);
  EXPECT_EQ(wake.getPtr(), lds);
  EXPECT_EQ(WakeupBarrierOpAdaptor(wake).getPtr(), lds);
  EXPECT_EQ(verifyMessage(wake), "");
  struct Case {
    Type type;
    const char *got;
  };
  // Address space 0 is the default and is left out of the printed type, so the first expected text
  // has no number.
  const Case bad[] = {{ptr(0), "!zelk.ptr"}, {ptr(1), "!zelk.ptr<1>"}, {i(32), "i32"}};
  for (const Case &c : bad) {
    // The builder accepts an operand of any of these types; the mismatch appears only when the
    // operation is verified.
    WakeupBarrierOp op = WakeupBarrierOp::create(builder, loc(), value(c.type));
    EXPECT_EQ(verifyMessage(op), std::string("error: 'korax.s.wakeup.barrier' op operand #0 must "
                                             "be ZELK pointer in address space 3, but got ") +
                                     c.got);
  }
}

TEST_F(WaitsTest, TraitsAndInterfaces) {
  // The order matters: the checks after the loop pick the first and the last element by index, so
  // a new operation belongs between them.
  Operation *ops[] = {
      SWaitcntOp::create(builder, loc(), 0u),
      WaitTensorcntOp::create(builder, loc(), static_cast<unsigned short>(0)),
      SNopOp::create(builder, loc(), static_cast<unsigned short>(0)),
      SchedBarrier::create(builder, loc(), SchedGroupMask::none),
      SchedGroupBarrier::create(builder, loc(), SchedGroupMask::none, 0u, 0u),
      SBarrierOp::create(builder, loc()),
      WaveBarrierOp::create(builder, loc()),
      WakeupBarrierOp::create(builder, loc(), value(ptr(3))),
  };
  for (Operation *op : ops) {
    OperationName name = op->getName();
    SCOPED_TRACE(name.getStringRef().str());
    // A zero immediate or an empty mask is still a stored attribute, so this is false just for the
    // three barriers without attributes. Those have nothing to write and are expected to lack the
    // bytecode interface.
    bool hasAttrs = !op->getAttrDictionary().empty() || op->getPropertiesAsAttribute();
    EXPECT_EQ(name.hasInterface(BytecodeOpInterface::getInterfaceID()), hasAttrs);
    // Without this interface the effects are unknown, so the two queries below must answer no,
    // which keeps generic passes from treating these operations as removable or freely movable.
    EXPECT_FALSE(name.hasInterface(MemoryEffectOpInterface::getInterfaceID()));
    EXPECT_FALSE(isMemoryEffectFree(op)) << "no interface: unknown effects";
    EXPECT_FALSE(isPure(op));
    EXPECT_TRUE(name.hasTrait<OpTrait::ZeroResults>());
    EXPECT_TRUE(name.hasTrait<OpTrait::ZeroRegions>());
  }
  // Index 7 is the wakeup barrier, the one operation in the array that takes an operand.
  EXPECT_TRUE(ops[7]->getName().hasTrait<OpTrait::OneOperand>());
  EXPECT_TRUE(ops[0]->getName().hasTrait<OpTrait::ZeroOperands>());
}

} // namespace
} // namespace korax_test
