// The C++ interface of the cross-lane operation classes: builders, accessors, adaptors,
// property conversion, bytecode, verification order and interfaces.
#include "dialect/OpTestSupport.h"

#include "korax/CrossLaneOps.h"

namespace korax_test {
namespace {

// The tests here build cross-lane operations through their C++ builders and compare accessors,
// printed text, verifier messages, property conversion and bytecode records with exact expected
// values. Lane reads and data-share permutes use direct cases, and the DPP update is followed
// through its four attributes. The five classes with the `fi` and `boundControl` flags go through
// `kFlagClasses`, a table of function pointers that lets one test body serve them all. Creation
// accepts ill-typed operations, so the tests build a bad one first and then ask the verifier for
// its message. Failure tests of the hooks clear the shared `diags`, run the hook and then read the
// text back through `message()`.
class CrossLaneTest : public OpTest {
protected:
  // A near miss for the signless constraints: the width matches i32 and only the signedness
  // differs, so a check of the width alone would let it pass.
  Type si32() { return IntegerType::get(&ctx, 32, IntegerType::Signed); }
};

TEST_F(CrossLaneTest, LaneReadBuilders) {
  // The order of creation fixes the printed numbers: p, v and lane are %0 to %2 and the ballot is
  // %3, so the readlane below prints as %4.
  Value p = value(i(1)), v = value(f32()), lane = value(i(32));
  BallotOp ballot = BallotOp::create(builder, loc(), i(64), p);
  EXPECT_EQ(ballot.getPred(), p);
  EXPECT_EQ(ballot.getRes().getType(), i(64));
  EXPECT_EQ(BallotOpAdaptor(ballot).getPred(), p);
  ReadlaneOp read = ReadlaneOp::create(builder, loc(), f32(), v, lane);
  EXPECT_EQ(read.getSrc0(), v);
  EXPECT_EQ(read.getSrc1(), lane);
  EXPECT_EQ(ReadlaneOpAdaptor(read).getSrc1(), lane);
  EXPECT_EQ(print(read), "%4 = korax.readlane %1, %2 : (f32, i32) -> f32");
  // The range form appends every type, without counting them.
  Type two[] = {f32(), f32()};
  // Creation does not count results, so the two-result operation exists and the rule shows up only
  // when the verifier runs.
  ReadfirstlaneOp twice = ReadfirstlaneOp::create(builder, loc(), TypeRange(two), v);
  EXPECT_EQ(twice->getNumResults(), 2u);
  EXPECT_EQ(verifyMessage(twice), "error: 'korax.readfirstlane' op requires one result");
  // The generic builder keeps every attribute; there is nothing to convert.
  NamedAttribute attrs[] = {named("tag", str("x"))};
  Type res[] = {f32()};
  ReadfirstlaneOp generic =
      ReadfirstlaneOp::create(builder, loc(), TypeRange(res), ValueRange(v), attrs);
  // This class has no inherent attributes, so `tag` stays in the ordinary dictionary and
  // verification accepts it.
  EXPECT_EQ(generic->getAttrDictionary().get("tag"), Attribute(str("x")));
  EXPECT_EQ(verifyMessage(generic), "");
}

TEST_F(CrossLaneTest, LaneReadAndLdsVerification) {
  // An index is not a dialect-compatible type, so it fails the type constraint itself, not merely
  // a same-type rule.
  Type idx = builder.getIndexType();
  struct Case {
    const char *what;
    Operation *op;
    // An empty string means the operation must verify.
    std::string expected;
  };
  // The rows pin the order of checks as well as the wording. In "operand before result" both the
  // operand and the result are index, yet the message names operand #0, so operands are tested
  // first and the first failure ends the check.
  const Case cases[] = {
      {"ballot into any compatible type", BallotOp::create(builder, loc(), f32(), value(i(1))), ""},
      {"ballot of a wide predicate", BallotOp::create(builder, loc(), i(32), value(i(32))),
       opError("korax.ballot", "operand #0 must be 1-bit signless integer, but got i32")},
      {"ballot result", BallotOp::create(builder, loc(), idx, value(i(1))),
       opError("korax.ballot", "result #0 must be ZELK dialect-compatible type, but got index")},
      {"readfirstlane same type", ReadfirstlaneOp::create(builder, loc(), f32(), value(i(32))),
       opError("korax.readfirstlane", "failed to verify that all of {res, src} have same type")},
      {"operand before result", ReadfirstlaneOp::create(builder, loc(), idx, value(idx)),
       opError("korax.readfirstlane",
               "operand #0 must be ZELK dialect-compatible type, but got index")},
      {"readlane lane width", ReadlaneOp::create(builder, loc(), i(32), value(i(32)), value(i(16))),
       opError("korax.readlane", "operand #1 must be 32-bit signless integer, but got i16")},
      {"readlane same type", ReadlaneOp::create(builder, loc(), i(32), value(f32()), value(i(32))),
       opError("korax.readlane", "failed to verify that all of {res, src0} have same type")},
      {"bpermute", DsBpermuteOp::create(builder, loc(), i(32), value(i(32)), value(i(32))), ""},
      {"bpermute operand", DsBpermuteOp::create(builder, loc(), i(32), value(i(16)), value(i(32))),
       opError("korax.ds_bpermute", "operand #0 must be 32-bit signless integer, but got i16")},
      {"swizzle signed operand",
       DsSwizzleOp::create(builder, loc(), i(32), value(i(32)), value(si32())),
       opError("korax.ds_swizzle", "operand #1 must be 32-bit signless integer, but got si32")},
      {"swizzle result", DsSwizzleOp::create(builder, loc(), i(8), value(i(32)), value(i(32))),
       opError("korax.ds_swizzle", "result #0 must be 32-bit signless integer, but got i8")},
  };
  // The rows share a single expectation, so `what` is needed to tell which of them failed.
  for (const Case &c : cases)
    EXPECT_EQ(verifyMessage(c.op), c.expected) << c.what;
}

TEST_F(CrossLaneTest, NoPropertiesNoInterfaces) {
  Value a = value(i(32));
  // The positions matter: the checks after the loop pick the ballot, readlane, bpermute and
  // swizzle as 0, 2, 3 and 4. Insert new operations at the end.
  Operation *ops[] = {
      BallotOp::create(builder, loc(), i(32), value(i(1))),
      ReadfirstlaneOp::create(builder, loc(), i(32), a),
      ReadlaneOp::create(builder, loc(), i(32), a, a),
      DsBpermuteOp::create(builder, loc(), i(32), a, a),
      DsSwizzleOp::create(builder, loc(), i(32), a, a),
  };
  for (Operation *op : ops) {
    OperationName name = op->getName();
    SCOPED_TRACE(name.getStringRef().str());
    EXPECT_FALSE(name.hasInterface(BytecodeOpInterface::getInterfaceID()));
    EXPECT_FALSE(name.hasInterface(MemoryEffectOpInterface::getInterfaceID()));
    // Without the memory-effect interface the effects are unknown, which is not the same as having
    // none, so both queries must answer no.
    EXPECT_FALSE(isMemoryEffectFree(op));
    EXPECT_FALSE(isPure(op));
    // An operation without inherent attributes reports a null attribute here, not an empty
    // dictionary.
    EXPECT_FALSE(op->getPropertiesAsAttribute());
  }
  EXPECT_TRUE(ops[0]->getName().hasTrait<OpTrait::OneOperand>());
  EXPECT_TRUE(ops[2]->getName().hasTrait<OpTrait::NOperands<2>::Impl>());
  EXPECT_TRUE(ops[3]->getName().hasTrait<OpTrait::OneTypedResult<IntegerType>::Impl>());
  EXPECT_TRUE(DsSwizzleOp(ops[4]).getRes().getType().isSignlessInteger(32));
  // The hooks ask for a diagnostic only when they fail. This callback gives them one from the
  // fixture, so its text can be read with `message()`.
  auto err = [&] { return error(); };
  EmptyProperties e;
  diags.clear();
  // The hook insists on a dictionary even though this class has no field to fill from it.
  EXPECT_TRUE(failed(DsSwizzleOp::setPropertiesFromAttr(e, str("x"), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  // An adaptor verifies attributes only, and the ballot has none to test, so this succeeds.
  EXPECT_TRUE(succeeded(BallotOpAdaptor(BallotOp(ops[0])).verify(loc())));
}

TEST_F(CrossLaneTest, DppBuildersAndAccessors) {
  // These two values print as %0 and %1, which makes the operation %2 in the text compared below.
  Value old = value(i(32)), src = value(i(32));
  DPPUpdateOp op =
      DPPUpdateOp::create(builder, loc(), i(32), old, src, 273u, 15u, 4294967295u, true);
  EXPECT_EQ(op.getOld(), old);
  EXPECT_EQ(op.getSrc(), src);
  EXPECT_EQ(op.getDppCtrl(), 273u);
  EXPECT_EQ(op.getRowMask(), 15u);
  // The largest unsigned 32-bit value must come back unchanged, so the getter has to read the
  // stored bits as unsigned.
  EXPECT_EQ(op.getBankMask(), 4294967295u);
  EXPECT_TRUE(op.getBoundCtrl());
  // The bool is stored as a 1-bit integer, the width that the verifier demands of this attribute.
  EXPECT_EQ(op.getBoundCtrlAttr(), int_(1, 1));
  EXPECT_EQ(verifyMessage(op), "");
  // Each field gets a value different from the one it was built with, so a setter that wrote to
  // the wrong field would show up in the adaptor checks.
  op.setBoundCtrl(false);
  op.setDppCtrl(4294967295u);
  op.setRowMask(1);
  op.setBankMask(2);
  // The adaptor is made after the setters ran, so it must report their values and not those given
  // to the builder.
  DPPUpdateOpAdaptor adaptor(op);
  EXPECT_FALSE(adaptor.getBoundCtrl());
  EXPECT_EQ(adaptor.getDppCtrl(), 4294967295u);
  EXPECT_EQ(adaptor.getRowMask(), 1u);
  EXPECT_EQ(adaptor.getBankMask(), 2u);
  EXPECT_EQ(adaptor.getOld(), old);
  // The text gives dppCtrl, rowMask, bankMask, boundCtrl by position. The printer treats the
  // 32-bit words as signed, so 4294967295 appears as -1.
  EXPECT_EQ(print(op), "%2 = korax.update.dpp %0, %1 with -1, 1, 2, false : i32");
  // The names are listed in ASCII order, which differs from the builder and print order that
  // starts with dppCtrl.
  EXPECT_EQ(names(DPPUpdateOp::getAttributeNames()),
            (std::vector<zelk::StringRef>{"bankMask", "boundCtrl", "dppCtrl", "rowMask"}));

  // The handle form stores every handle as given, null included.
  OperationState s(loc(), DPPUpdateOp::getOperationName());
  // Calling `build` directly fills a state without creating an operation, so the handles can be
  // inspected before any verification. The 64-bit bankMask and the 32-bit boundCtrl would both be
  // refused by the verifier.
  DPPUpdateOp::build(builder, s, i(32), old, src, int_(32, 1), IntegerAttr(), int_(64, 3),
                     int_(32, 0));
  // `build` has already made the record, so this returns that one. A freshly added record would
  // hold null handles and fail the next check.
  auto &p = s.getOrAddProperties<DPPUpdateOp::Properties>();
  EXPECT_EQ(p.dppCtrl, int_(32, 1));
  EXPECT_FALSE(p.rowMask);
  EXPECT_EQ(p.bankMask, int_(64, 3));
  EXPECT_EQ(p.boundCtrl, int_(32, 0));
  ASSERT_EQ(s.operands.size(), 2u);
  EXPECT_EQ(s.operands[0], old);
  EXPECT_EQ(s.types.size(), 1u);
}

TEST_F(CrossLaneTest, DppVerificationOrder) {
  Value a = value(i(32));
  struct Case {
    const char *what;
    IntegerAttr dppCtrl, rowMask, bankMask, boundCtrl;
    const char *expected;
  };
  // Both are valid handles for their fields. The zero in `w1` is a value, not a missing attribute,
  // because presence depends on the handle being non-null.
  IntegerAttr w32 = int_(32, 1), w1 = int_(1, 0);
  // Two orders are kept apart here. Missing attributes are reported by ASCII order of the names:
  // with rowMask and bankMask both absent, bankMask is named. Width failures follow the definition
  // order: with dppCtrl and boundCtrl both of the wrong width, dppCtrl is named, although ASCII
  // order would put boundCtrl first.
  const Case cases[] = {
      {"two missing: ASCII order", w32, {}, {}, w1, "requires attribute 'bankMask'"},
      {"boundCtrl before dppCtrl", {}, w32, w32, {}, "requires attribute 'boundCtrl'"},
      {"rowMask last", w32, {}, w32, w1, "requires attribute 'rowMask'"},
      {"constraints in definition order", int_(64, 1), w32, w32, int_(32, 0),
       "attribute 'dppCtrl' failed to satisfy constraint: 32-bit signless integer attribute"},
      {"bankMask before boundCtrl", w32, w32, int_(16, 1), int_(32, 0),
       "attribute 'bankMask' failed to satisfy constraint: 32-bit signless integer attribute"},
      {"flag width", w32, w32, w32, int_(32, 0),
       "attribute 'boundCtrl' failed to satisfy constraint: 1-bit signless integer attribute"},
  };
  for (const Case &c : cases) {
    DPPUpdateOp op = DPPUpdateOp::create(builder, loc(), i(32), a, a, c.dppCtrl, c.rowMask,
                                         c.bankMask, c.boundCtrl);
    std::string expected = opError("korax.update.dpp", c.expected);
    EXPECT_EQ(verifyMessage(op), expected) << c.what;
    // The adaptor must give the same text as the operation's verifier, because each of these
    // failures concerns attributes alone.
    EXPECT_EQ(adaptorMessage(DPPUpdateOpAdaptor(op)), expected) << c.what;
  }
  // Here `old` is f32 while the result and `src` are i32, and the attributes are valid, so only
  // the same-type rule can fail.
  DPPUpdateOp mixed =
      DPPUpdateOp::create(builder, loc(), i(32), value(f32()), a, 273u, 15u, 15u, false);
  EXPECT_EQ(verifyMessage(mixed), opError("korax.update.dpp", "failed to verify that all of {res, "
                                                              "src, old} have same type"));
  EXPECT_EQ(adaptorMessage(DPPUpdateOpAdaptor(mixed)), "") << "attributes only";
}

TEST_F(CrossLaneTest, DppPropertiesAndBytecode) {
  auto err = [&] { return error(); };
  DPPUpdateOp::Properties p;
  // With every handle null there is nothing to convert, and the result is a null attribute instead
  // of an empty dictionary.
  EXPECT_FALSE(DPPUpdateOp::getPropertiesAsAttr(&ctx, p));
  diags.clear();
  // Conversion visits the names in ASCII order. It stores bankMask, passes over the absent
  // boundCtrl, then stops at the string given for dppCtrl before it reaches rowMask. What was
  // stored before the failure stays in the record.
  EXPECT_TRUE(failed(DPPUpdateOp::setPropertiesFromAttr(
      p,
      dict({named("bankMask", int_(8, 1)), named("dppCtrl", str("x")),
            named("rowMask", int_(32, 1))}),
      err)));
  EXPECT_EQ(message(), "error: Invalid attribute `dppCtrl` in property conversion: \"x\"");
  // The 8-bit value is kept as it is: conversion tests the kind of attribute, and the width is
  // left to verification.
  EXPECT_EQ(p.bankMask, int_(8, 1));
  EXPECT_FALSE(p.rowMask) << "later entries are not read";
  // Unlike dictionary conversion, this setter reports nothing for an attribute of another kind;
  // the field is simply null afterwards.
  DPPUpdateOp::setInherentAttr(p, "boundCtrl", str("y"));
  EXPECT_FALSE(p.boundCtrl);
  DPPUpdateOp::setInherentAttr(p, "boundCtrl", int_(1, 1));
  EXPECT_EQ(*DPPUpdateOp::getInherentAttr(&ctx, p, "boundCtrl"), Attribute(int_(1, 1)));
  // Names are matched whole, so a prefix of boundCtrl is unknown. An unknown name gives an empty
  // optional, which callers can tell from a known name with a null value.
  EXPECT_FALSE(DPPUpdateOp::getInherentAttr(&ctx, p, "bound").has_value());
  NamedAttrList list;
  // Fields that are null, here dppCtrl and rowMask, add no entry to the list.
  DPPUpdateOp::populateInherentAttrs(&ctx, p, list);
  EXPECT_EQ(list.getDictionary(&ctx),
            dict({named("bankMask", int_(8, 1)), named("boundCtrl", int_(1, 1))}));
  // The hash must depend on the stored handles, so a partly filled record and a default one should
  // differ.
  EXPECT_NE(DPPUpdateOp::computePropertiesHash(p),
            DPPUpdateOp::computePropertiesHash(DPPUpdateOp::Properties()));

  NamedAttrList entries;
  // rowMask is appended first and both entries have a wrong width. The message still names
  // boundCtrl, so the order comes from the hook and not from the list.
  entries.append("rowMask", int_(64, 1));
  entries.append("boundCtrl", int_(32, 1));
  OperationName name(DPPUpdateOp::getOperationName(), &ctx);
  diags.clear();
  // This hook works from a name and a list, before there is an operation, so its message lacks the
  // usual operation prefix.
  EXPECT_TRUE(failed(DPPUpdateOp::verifyInherentAttrs(name, entries, err)));
  EXPECT_EQ(message(), "error: attribute 'boundCtrl' failed to satisfy constraint: 1-bit signless "
                       "integer attribute")
      << "ASCII order of the names";

  Value a = value(i(32));
  DPPUpdateOp op = DPPUpdateOp::create(builder, loc(), i(32), a, a, 1u, 2u, 3u, true);
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.entries.size(), 4u);
  // The write order is bankMask, boundCtrl, dppCtrl, rowMask. Built from 1, 2, 3 and true, the
  // entries are therefore 3, true, 1, 2. The four attributes all differ, so a swapped pair cannot
  // go unnoticed.
  const Attribute order[] = {int_(32, 3), int_(1, 1), int_(32, 1), int_(32, 2)};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(writer.entries[k].attr, order[k]) << k;
    // The four attributes are required, so none may be written in the optional form.
    EXPECT_FALSE(writer.entries[k].optional) << k;
  }
  OperationState s(loc(), DPPUpdateOp::getOperationName());
  // Replaying the written order must rebuild an equal record; reader and writer have to change
  // together.
  ReplayReader good(&ctx, std::vector<Attribute>(std::begin(order), std::end(order)), loc());
  EXPECT_TRUE(succeeded(DPPUpdateOp::readProperties(good, s)));
  EXPECT_EQ(s.getOrAddProperties<DPPUpdateOp::Properties>(), op.getProperties());
  OperationState bad(loc(), DPPUpdateOp::getOperationName());
  // The string takes the place of boundCtrl. Reading accepts bankMask, fails on the second entry
  // and leaves the other two untouched, hence two consumed.
  ReplayReader reader(&ctx, {int_(32, 3), str("b"), int_(32, 1), int_(32, 2)}, loc());
  diags.clear();
  EXPECT_TRUE(failed(DPPUpdateOp::readProperties(reader, bad)));
  EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"b\"");
  EXPECT_EQ(reader.consumed(), 2u);
}

// What the table tests need of a lane-permute or lane-swap class. Every operand is `v`; the
// result type is given.
struct FlagClass {
  const char *opName;
  // True for the swap classes, whose result is a struct of two i32 instead of one i32.
  bool structResult;
  // Takes the handles unchecked, so tests can pass null or a wrong width and leave it to
  // verification to object.
  Operation *(*byHandles)(OpBuilder &, Location, Type res, Value v, IntegerAttr fi,
                          IntegerAttr boundControl);
  // Takes a type range and bools, so the table covers a second builder overload as well as the
  // handle form.
  Operation *(*byBools)(OpBuilder &, Location, TypeRange res, Value v, bool fi, bool boundControl);
  bool (*getFi)(Operation *);
  bool (*getBoundControl)(Operation *);
  bool (*adaptorGetFi)(Operation *);
  void (*setFi)(Operation *, bool);
  void (*setBoundControl)(Operation *, bool);
  zelk::LogicalResult (*adaptorVerify)(Operation *, Location);
  std::vector<RecordingWriter::Entry> (*written)(Operation *);
  zelk::LogicalResult (*read)(DialectBytecodeReader &, OperationState &);
  // The record type differs from class to class, so the two fields come back through references
  // instead of the record itself.
  zelk::LogicalResult (*fromAttr)(Attribute, zelk::function_ref<InFlightDiagnostic()>,
                                  IntegerAttr &fi, IntegerAttr &boundControl);
  zelk::ArrayRef<zelk::StringRef> (*names)();
};

// Creates an OpT whose NumOperands operands are all `v`, the flags given as handles or values.
template <typename OpT, unsigned NumOperands, typename Res, typename Flag>
Operation *createFlagged(OpBuilder &b, Location l, Res res, Value v, Flag fi, Flag bc) {
  // The branches must be discarded at compile time: a call with the wrong number of operands would
  // not compile for OpT. The flags come last in each call, `fi` before `boundControl`.
  if constexpr (NumOperands == 4)
    return OpT::create(b, l, res, v, v, v, v, fi, bc).getOperation();
  else if constexpr (NumOperands == 3)
    return OpT::create(b, l, res, v, v, v, fi, bc).getOperation();
  else
    return OpT::create(b, l, res, v, v, fi, bc).getOperation();
}

// Turns a class into a table row. The lambdas capture nothing, because only such lambdas convert
// to the plain function pointers that FlagClass holds; the class is known to them through OpT.
template <typename OpT, unsigned NumOperands> FlagClass flagClass(bool structResult) {
  FlagClass c;
  // Only the pointer is kept, so the name must be null-terminated and outlive the table.
  c.opName = OpT::getOperationName().data();
  c.structResult = structResult;
  // The explicit Res and Flag arguments select the builder overload: Type with IntegerAttr here,
  // TypeRange with bool on the next line.
  c.byHandles = &createFlagged<OpT, NumOperands, Type, IntegerAttr>;
  c.byBools = &createFlagged<OpT, NumOperands, TypeRange, bool>;
  c.getFi = [](Operation *op) { return OpT(op).getFi(); };
  c.getBoundControl = [](Operation *op) { return OpT(op).getBoundControl(); };
  c.adaptorGetFi = [](Operation *op) { return typename OpT::Adaptor(OpT(op)).getFi(); };
  c.setFi = [](Operation *op, bool b) { OpT(op).setFi(b); };
  c.setBoundControl = [](Operation *op, bool b) { OpT(op).setBoundControl(b); };
  c.adaptorVerify = [](Operation *op, Location l) {
    return typename OpT::Adaptor(OpT(op)).verify(l);
  };
  c.written = [](Operation *op) {
    RecordingWriter w;
    OpT(op).writeProperties(w);
    return w.entries;
  };
  c.read = &OpT::readProperties;
  c.fromAttr = [](Attribute a, zelk::function_ref<InFlightDiagnostic()> err, IntegerAttr &fi,
                  IntegerAttr &bc) {
    typename OpT::Properties p;
    // The fields are copied out even when conversion fails, which lets the tests see what was
    // stored before the failure.
    zelk::LogicalResult r = OpT::setPropertiesFromAttr(p, a, err);
    fi = p.fi;
    bc = p.boundControl;
    return r;
  };
  c.names = &OpT::getAttributeNames;
  return c;
}

// The number must match the operand count of the class, since it decides which `create` call is
// compiled. The table is filled before any fixture has a context, so rows carry names and
// functions but no types.
const FlagClass kFlagClasses[] = {
    flagClass<PermlaneX16Op, 4>(false),    flagClass<Permlane16VarOp, 3>(false),
    flagClass<PermlaneX16VarOp, 3>(false), flagClass<Permlane16SwapOp, 2>(true),
    flagClass<Permlane32SwapOp, 2>(true),
};

class FlagsTest : public CrossLaneTest {
protected:
  // Builds the result type on demand, because types belong to the context of the running test.
  Type result(const FlagClass &c) {
    return c.structResult ? Type(structOf({i(32), i(32)})) : i(32);
  }
};

TEST_F(FlagsTest, BuildersAndAccessors) {
  Value v = value(i(32));
  for (const FlagClass &c : kFlagClasses) {
    SCOPED_TRACE(c.opName);
    Type res[] = {result(c)};
    // The flags get opposite values so that a class which mixed them up would fail.
    Operation *op = c.byBools(builder, loc(), TypeRange(res), v, true, false);
    EXPECT_TRUE(c.getFi(op));
    EXPECT_FALSE(c.getBoundControl(op));
    EXPECT_TRUE(c.adaptorGetFi(op));
    // Lookup by name on the generic operation must reach the same record as the typed accessors.
    EXPECT_EQ(*op->getInherentAttr("fi"), Attribute(int_(1, 1)));
    EXPECT_EQ(*op->getInherentAttr("boundControl"), Attribute(int_(1, 0)));
    EXPECT_EQ(verifyMessage(op), "");
    c.setFi(op, false);
    c.setBoundControl(op, true);
    EXPECT_FALSE(c.getFi(op));
    EXPECT_TRUE(c.getBoundControl(op));
    // Printed positionally, `fi` first, never in the dictionary.
    std::string text = print(op);
    // After the setters `fi` is false and `boundControl` true, so the positional text has to be
    // "false, true". The trailing colon ties the match to the end of the operand part.
    EXPECT_NE(text.find(", false, true : "), std::string::npos) << text;
    EXPECT_EQ(text.find("fi"), std::string::npos) << text;
    EXPECT_EQ(names(c.names()), (std::vector<zelk::StringRef>{"boundControl", "fi"}));

    // Handles are stored as given; any integer is a "true" when not zero.
    Operation *handles = c.byHandles(builder, loc(), result(c), v, int_(32, 2), int_(1, 0));
    // The value 2 has a clear lowest bit, so a getter that looked at that bit alone would wrongly
    // answer false.
    EXPECT_TRUE(c.getFi(handles));
    EXPECT_EQ(*handles->getInherentAttr("fi"), Attribute(int_(32, 2)));
  }
}

TEST_F(FlagsTest, VerificationAndAdaptorOrder) {
  Value v = value(i(32));
  struct Case {
    const char *what;
    IntegerAttr fi, boundControl;
    const char *expected;
  };
  // With both flags missing, `boundControl` is named first; with both too wide, `fi` is. Presence
  // and width are thus reported in different orders, and merging the checks into one loop would
  // change a message.
  const Case cases[] = {
      {"both missing: boundControl first", {}, {}, "requires attribute 'boundControl'"},
      {"fi missing", {}, int_(1, 0), "requires attribute 'fi'"},
      {"fi constraint first", int_(32, 1), int_(32, 1),
       "attribute 'fi' failed to satisfy constraint: 1-bit signless integer attribute"},
      {"boundControl constraint", int_(1, 1), int_(8, 1),
       "attribute 'boundControl' failed to satisfy constraint: 1-bit signless integer attribute"},
  };
  for (const FlagClass &c : kFlagClasses) {
    for (const Case &k : cases) {
      SCOPED_TRACE(std::string(c.opName) + ": " + k.what);
      Operation *op = c.byHandles(builder, loc(), result(c), v, k.fi, k.boundControl);
      std::string expected = opError(c.opName, k.expected);
      EXPECT_EQ(verifyMessage(op), expected);
      // `verifyMessage` has already dealt with the same failure, so old diagnostics are dropped
      // before the adaptor is asked.
      diags.clear();
      EXPECT_TRUE(failed(c.adaptorVerify(op, loc())));
      EXPECT_EQ(message(), expected);
    }
  }
}

TEST_F(FlagsTest, PropertiesAndBytecode) {
  auto err = [&] { return error(); };
  Value v = value(i(32));
  for (const FlagClass &c : kFlagClasses) {
    SCOPED_TRACE(c.opName);
    IntegerAttr fi, bc;
    diags.clear();
    EXPECT_TRUE(failed(
        c.fromAttr(dict({named("boundControl", int_(1, 1)), named("fi", str("s"))}), err, fi, bc)));
    EXPECT_EQ(message(), "error: Invalid attribute `fi` in property conversion: \"s\"");
    EXPECT_EQ(bc, int_(1, 1)) << "boundControl is converted first";
    EXPECT_FALSE(fi);
    // An absent entry is no error. `fromAttr` starts from a new record each time, so the
    // `boundControl` converted above does not carry over.
    EXPECT_TRUE(succeeded(c.fromAttr(dict({named("fi", int_(64, 1))}), err, fi, bc)));
    EXPECT_EQ(fi, int_(64, 1)) << "any width: verification checks it";

    // `fi` is 1 and `boundControl` is 0, which makes the order of the two written entries visible.
    Operation *op = c.byHandles(builder, loc(), result(c), v, int_(1, 1), int_(1, 0));
    std::vector<RecordingWriter::Entry> entries = c.written(op);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].attr, Attribute(int_(1, 0))) << "boundControl before fi";
    EXPECT_EQ(entries[1].attr, Attribute(int_(1, 1)));
    EXPECT_FALSE(entries[0].optional || entries[1].optional);

    OperationState s(loc(), c.opName);
    // The string stands where `boundControl` is read, so reading must fail at once and leave the
    // valid second entry alone.
    ReplayReader reader(&ctx, {str("b"), int_(1, 1)}, loc());
    diags.clear();
    EXPECT_TRUE(failed(c.read(reader, s)));
    EXPECT_EQ(message(), "error: expected vyra::IntegerAttr, but got: \"b\"");
    EXPECT_EQ(reader.consumed(), 1u) << "fi is not read";
  }
}

// The classes with flags (and the DPP update) carry the bytecode interface and nothing else:
// unknown effects, never speculatable.
TEST_F(FlagsTest, OnlyTheBytecodeInterface) {
  Value v = value(i(32));
  std::vector<Operation *> ops;
  for (const FlagClass &c : kFlagClasses)
    ops.push_back(c.byHandles(builder, loc(), result(c), v, int_(1, 0), int_(1, 0)));
  ops.push_back(DPPUpdateOp::create(builder, loc(), i(32), v, v, 1u, 2u, 3u, false));
  for (Operation *op : ops) {
    OperationName name = op->getName();
    SCOPED_TRACE(name.getStringRef().str());
    // The operations are shown to be valid first, so the interface answers below are not those of
    // a malformed operation.
    EXPECT_EQ(verifyMessage(op), "");
    EXPECT_TRUE(name.hasInterface(BytecodeOpInterface::getInterfaceID()));
    EXPECT_FALSE(name.hasInterface(MemoryEffectOpInterface::getInterfaceID()));
    EXPECT_FALSE(isMemoryEffectFree(op));
    EXPECT_FALSE(isPure(op));
  }
}

TEST_F(FlagsTest, PermutePredicatesAndOperandTypes) {
  Value a = value(i(32)), f = value(f32()), h = value(f16()), x = value(builder.getIndexType());
  // A valid flag value, so that the rows can fail on types alone.
  IntegerAttr no = int_(1, 0);
  struct Case {
    const char *what;
    Operation *op;
    std::string expected;
  };
  // The permlanex16 rules form two groups: result, old and src0 share one type, src1 and src2
  // another, and f32 beside f16 is accepted. The row with the index operand also breaks the src1
  // and src2 rule, yet the operand type is reported, so type constraints come before same-type
  // rules.
  const Case cases[] = {
      {"two independent groups", PermlaneX16Op::create(builder, loc(), f32(), f, f, h, h, no, no),
       ""},
      {"res, old and src0", PermlaneX16Op::create(builder, loc(), f32(), a, f, h, h, no, no),
       opError("korax.permlanex16",
               "failed to verify that all of {res, old, src0} have same type")},
      {"src1 and src2", PermlaneX16Op::create(builder, loc(), f32(), f, f, h, a, no, no),
       opError("korax.permlanex16", "failed to verify that all of {src1, src2} have same type")},
      {"compatibility before predicates",
       PermlaneX16Op::create(builder, loc(), f32(), f, x, h, a, no, no),
       opError("korax.permlanex16",
               "operand #1 must be ZELK dialect-compatible type, but got index")},
      {"var operands are 32-bit integers",
       Permlane16VarOp::create(builder, loc(), i(32), a, f, a, no, no),
       opError("korax.permlane16.var", "operand #1 must be 32-bit signless integer, but got f32")},
      {"var result", PermlaneX16VarOp::create(builder, loc(), i(64), a, a, a, no, no),
       opError("korax.permlanex16.var", "result #0 must be 32-bit signless integer, but got i64")},
      {"swap operands",
       Permlane32SwapOp::create(builder, loc(), structOf({i(32), i(32)}), a, value(i(64)), no, no),
       opError("korax.permlane32.swap", "operand #1 must be 32-bit signless integer, but got i64")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(verifyMessage(c.op), c.expected) << c.what;
}

TEST_F(FlagsTest, SwapResultIsAStructOfExactlyTwoI32) {
  Value a = value(i(32));
  IntegerAttr no = int_(1, 0);
  struct Case {
    Type res;
    const char *printed; // null: verifies
  };
  // Only the body decides: packed and named structs pass when they hold two i32. One, none or
  // three elements, another width, a signed element or a bare i32 are refused.
  const Case cases[] = {
      {structOf({i(32), i(32)}), nullptr},
      {ZELK::ZELKStructType::getLiteral(&ctx, {i(32), i(32)}, /*isPacked=*/true), nullptr},
      {ZELK::ZELKStructType::getIdentified(&ctx, "pair", {i(32), i(32)}), nullptr},
      {structOf({i(32)}), "!zelk.struct<(i32)>"},
      {structOf({}), "!zelk.struct<()>"},
      {structOf({i(32), i(32), i(32)}), "!zelk.struct<(i32, i32, i32)>"},
      {structOf({i(32), i(64)}), "!zelk.struct<(i32, i64)>"},
      {structOf({i(32), si32()}), "!zelk.struct<(i32, si32)>"},
      {i(32), "i32"},
  };
  for (const Case &c : cases) {
    Permlane16SwapOp op = Permlane16SwapOp::create(builder, loc(), c.res, a, a, no, no);
    // The null test must come first, because appending a null `printed` to a string would be
    // undefined behaviour.
    std::string expected =
        c.printed ? opError("korax.permlane16.swap",
                            std::string("result #0 must be ZELK dialect-compatible struct of "
                                        "32-bit signless integerand32-bit signless integer, but "
                                        "got ") +
                                c.printed)
                  : "";
    EXPECT_EQ(verifyMessage(op), expected);
  }
  Permlane32SwapOp swap =
      Permlane32SwapOp::create(builder, loc(), structOf({i(32), i(32)}), a, a, true, true);
  EXPECT_EQ(swap.getRes().getType(), structOf({i(32), i(32)}));
  // The trait records that the result is known to be a struct, so typed access to it needs no cast
  // by the caller.
  EXPECT_TRUE(swap->getName().hasTrait<OpTrait::OneTypedResult<ZELK::ZELKStructType>::Impl>());
  EXPECT_TRUE(swap->getName().hasInterface(BytecodeOpInterface::getInterfaceID()));
  EXPECT_FALSE(swap->getName().hasInterface(MemoryEffectOpInterface::getInterfaceID()));
  EXPECT_FALSE(isPure(swap));
}

} // namespace
} // namespace korax_test
