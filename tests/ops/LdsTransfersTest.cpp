// The LDS transfers: the eighteen classes by table (interfaces, memory effects and accessed
// operands, the policy's default and the kinds it takes, the order of the checks, property
// members and bytecode fields), then one member of each shape in depth through its typed
// builders and accessors.
#include "dialect/OpTestSupport.h"
#include "korax/LdsTransfersOps.h"

namespace korax_test {
namespace {

// The fixture, with types named by key: "i32", "i64", "p0" ... "p7" (ZELK pointers), "v4"
// (vector<4xi32>), "v8" (vector<8xi32>).
class LdsTest : public OpTest {
protected:
  // The first letter picks the kind and the digits after it give the number: "p7" becomes ptr(7)
  // and "v8" becomes vec({8}, i32). A key starting with neither 'p' nor 'v' is read as an integer
  // width, so "i64" gives i(64). A key without digits makes std::stoi throw.
  Type type(const std::string &key) {
    if (key[0] == 'p')
      return ptr(static_cast<unsigned>(std::stoi(key.substr(1))));
    if (key[0] == 'v')
      return vec({std::stoi(key.substr(1))}, i(32));
    return i(static_cast<unsigned>(std::stoi(key.substr(1))));
  }
  using OpTest::value;
  // Takes a key instead of a Type. The using-declaration above is needed because this overload
  // would otherwise hide the base's value(Type), which the body calls.
  Value value(const std::string &key) { return value(type(key)); }
  // An array that is valid for both scope fields. The tests also store it under "tbaa", where its
  // elements are of the wrong kind.
  ArrayAttr scopes() { return array({scope("a"), scope("b")}); }
  // Valid for "tbaa"; the order test stores it as the scope fields to make them fail on their
  // elements rather than on not being an array.
  ArrayAttr tags() { return array({tag()}); }
};

// What the tests know of each class.
struct Info {
  // Space-separated keys for LdsTest::type, in operand order; make() creates one operand per key.
  const char *operands; // type keys of valid operands
  const char *policy;   // the policy's name
  // Selects both the expected constraint text in policyMessage() and the column of the policy
  // cases that applies.
  bool gfx12;           // the policy takes gfx12 (else pre-gfx12 and gfx942)
  // Order matters here: the list is compared with getAttributeNames() and indexes the bytecode
  // stream one to one.
  const char *fields;   // the inherent attributes in record order
  const char *accessed; // accessed operand indices
  const char *effects;  // as OpTest::expectEffects takes them; "" without the interface
};
// Declared without a body, so a class added to LdsClasses without a table row below fails to build
// instead of running with empty expectations.
template <typename OpT> Info info();
// Turns one table row into an explicit specialization of info(), which the typed tests reach
// through LdsClassTest::in().
#define LDS_INFO(CLASS, OPERANDS, POLICY, GFX12, FIELDS, ACCESSED, EFFECTS)                        \
  template <> Info info<CLASS>() { return {OPERANDS, POLICY, GFX12, FIELDS, ACCESSED, EFFECTS}; }
// The four layouts of the inherent attributes. They differ in the policy's name and in whether
// offset and size exist; the three arrays occur in each. Names are in alphabetical order, so a new
// field goes in at its sorted place, not at the end.
#define SIZED "alias_scopes aux noalias_scopes offset size tbaa"
#define ASYNC "alias_scopes aux noalias_scopes offset tbaa"
#define CLUSTER "alias_scopes cpol noalias_scopes offset tbaa"
#define TENSOR "alias_scopes cachePolicy noalias_scopes tbaa"
// LoadToLDSOp and LoadAsyncToLDSOp use p7 and p0 to exercise pointers other than p1 as the source.
// Store rows keep the global pointer as operand 0 and swap the effects instead. The tensor rows
// list four of their five operands as accessed and leave the effects empty.
LDS_INFO(GlobalLoadLDSOp, "p1 p3", "aux", false, SIZED, "0 1", "R0 W1")
LDS_INFO(GlobalLoadAsyncLDSOp, "p1 p3", "aux", false, SIZED, "0 1", "R0 W1")
LDS_INFO(LoadToLDSOp, "p7 p3", "aux", false, SIZED, "0 1", "R0 W1")
LDS_INFO(LoadAsyncToLDSOp, "p0 p3", "aux", false, SIZED, "0 1", "R0 W1")
LDS_INFO(GlobalLoadAsyncToLDSB8Op, "p1 p3", "aux", true, ASYNC, "0 1", "R0 W1")
LDS_INFO(GlobalLoadAsyncToLDSB32Op, "p1 p3", "aux", true, ASYNC, "0 1", "R0 W1")
LDS_INFO(GlobalLoadAsyncToLDSB64Op, "p1 p3", "aux", true, ASYNC, "0 1", "R0 W1")
LDS_INFO(GlobalLoadAsyncToLDSB128Op, "p1 p3", "aux", true, ASYNC, "0 1", "R0 W1")
LDS_INFO(GlobalStoreAsyncFromLDSB8Op, "p1 p3", "aux", true, ASYNC, "0 1", "W0 R1")
LDS_INFO(GlobalStoreAsyncFromLDSB32Op, "p1 p3", "aux", true, ASYNC, "0 1", "W0 R1")
LDS_INFO(GlobalStoreAsyncFromLDSB64Op, "p1 p3", "aux", true, ASYNC, "0 1", "W0 R1")
LDS_INFO(GlobalStoreAsyncFromLDSB128Op, "p1 p3", "aux", true, ASYNC, "0 1", "W0 R1")
LDS_INFO(ClusterLoadAsyncToLDSB8Op, "p1 p3 i32", "cpol", true, CLUSTER, "0 1", "R0 W1")
LDS_INFO(ClusterLoadAsyncToLDSB32Op, "p1 p3 i32", "cpol", true, CLUSTER, "0 1", "R0 W1")
LDS_INFO(ClusterLoadAsyncToLDSB64Op, "p1 p3 i32", "cpol", true, CLUSTER, "0 1", "R0 W1")
LDS_INFO(ClusterLoadAsyncToLDSB128Op, "p1 p3 i32", "cpol", true, CLUSTER, "0 1", "R0 W1")
LDS_INFO(TensorLoadToLDSOp, "v4 v8 v4 v4 v8", "cachePolicy", true, TENSOR, "0 1 2 3", "")
LDS_INFO(TensorStoreFromLDSOp, "v4 v8 v4 v4 v8", "cachePolicy", true, TENSOR, "0 1 2 3", "")
#undef LDS_INFO

template <typename OpT> class LdsClassTest : public OpClassTest<OpT, LdsTest> {
protected:
  // Returned by value, which is cheap: the record holds a flag and pointers to string literals
  // that live for the whole program.
  static Info in() { return info<OpT>(); }
  // Compares whole words, so asking for "alias_scopes" is not satisfied by "noalias_scopes".
  static bool has(const char *field) {
    for (const std::string &f : words(in().fields))
      if (f == field)
        return true;
    return false;
  }
  // The exact text expected when the policy is refused. The attribute name comes from the table
  // (aux, cpol or cachePolicy) and the summary follows the gfx12 flag.
  static std::string policyMessage() {
    return OpClassTest<OpT, LdsTest>::prefixed(
        std::string("attribute '") + in().policy + "' failed to satisfy constraint: " +
        (in().gfx12 ? "gfx12 non-atomic korax cache policy attribute"
                    : "pre-gfx12 or gfx942 korax cache policy attribute"));
  }
  // The same message shape for the other fields, with the constraint's summary supplied by the
  // caller.
  static std::string attrMessage(const char *name, const char *summary) {
    return OpClassTest<OpT, LdsTest>::prefixed(std::string("attribute '") + name +
                                               "' failed to satisfy constraint: " + summary);
  }
  // A valid record: size 4 and offset 16 where the class has them, the given policy.
  typename OpT::Properties record(Attribute policy) {
    // Fields are set by name, which lets one function fill the different property layouts. A null
    // policy stays null here; create() later replaces it with the default.
    typename OpT::Properties p;
    if (has("size"))
      OpT::setInherentAttr(p, "size", this->int_(32, 4));
    if (has("offset"))
      OpT::setInherentAttr(p, "offset", this->int_(32, 16));
    OpT::setInherentAttr(p, in().policy, policy);
    return p;
  }
  // Builds through the generic form that takes a whole property record, so invalid records can be
  // created and left for the verifier. Passing operands replaces the table's keys, which is how
  // wrong operand types get in.
  OpT make(const typename OpT::Properties &p, const char *operands = nullptr) {
    std::vector<Value> values;
    for (const std::string &key : words(operands ? operands : in().operands))
      values.push_back(this->value(key));
    return OpT::create(this->builder, this->loc(), TypeRange{}, ValueRange(values), p, {});
  }
  // A call without arguments lands here, since the other overload needs a record; the operation
  // then carries the default policy.
  OpT make(Attribute policy = {}) { return make(record(policy)); }
  // The dereference relies on the policy's name being known to the class. The Attribute inside the
  // optional may still be null.
  Attribute policyOf(OpT op) {
    return *OpT::getInherentAttr(&this->ctx, op.getProperties(), in().policy);
  }
};

using LdsClasses =
    ::testing::Types<GlobalLoadLDSOp, GlobalLoadAsyncLDSOp, LoadToLDSOp, LoadAsyncToLDSOp,
                     GlobalLoadAsyncToLDSB8Op, GlobalLoadAsyncToLDSB32Op, GlobalLoadAsyncToLDSB64Op,
                     GlobalLoadAsyncToLDSB128Op, GlobalStoreAsyncFromLDSB8Op,
                     GlobalStoreAsyncFromLDSB32Op, GlobalStoreAsyncFromLDSB64Op,
                     GlobalStoreAsyncFromLDSB128Op, ClusterLoadAsyncToLDSB8Op,
                     ClusterLoadAsyncToLDSB32Op, ClusterLoadAsyncToLDSB64Op,
                     ClusterLoadAsyncToLDSB128Op, TensorLoadToLDSOp, TensorStoreFromLDSOp>;
// ClassNames supplies the name under which each instance of the suite is reported.
TYPED_TEST_SUITE(LdsClassTest, LdsClasses, ClassNames);

// Compares one valid operation per class with its table row, then changes the alias arrays through
// the interface to see that interface and typed accessors share the same storage.
TYPED_TEST(LdsClassTest, InterfacesEffectsAndAccessedOperands) {
  TypeParam op = this->make();
  Operation *o = op.getOperation();
  EXPECT_EQ(this->verifyMessage(o), "");
  EXPECT_TRUE(isa<BytecodeOpInterface>(o));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(o)) << "never speculatable";
  // Tests the first character of the table's string, so "" selects the branch for classes without
  // the effects interface.
  if (!*this->in().effects) {
    // No effects interface: the framework takes the effects as unknown.
    EXPECT_FALSE(isa<MemoryEffectOpInterface>(o));
    EXPECT_FALSE(isMemoryEffectFree(o));
  } else {
    this->expectEffects(o, this->in().effects);
  }

  auto aa = dyn_cast<ZELK::AliasAnalysisOpInterface>(o);
  // Stops the test here on a failed cast, because the calls below go through this handle.
  ASSERT_TRUE(aa);
  std::vector<Value> expected;
  // Turns the table's indices into the operation's actual operands, so the comparison below covers
  // identity and order. For the tensor classes "0 1 2 3" leaves operand 4 out.
  for (const std::string &n : words(this->in().accessed))
    expected.push_back(o->getOperand(static_cast<unsigned>(std::stoi(n))));
  zelk::SmallVector<Value, 6> accessed = aa.getAccessedOperands();
  EXPECT_EQ(std::vector<Value>(accessed.begin(), accessed.end()), expected);
  // Asked a second time on the concrete class, as the interface and the direct call have to agree.
  accessed = op.getAccessedOperands();
  EXPECT_EQ(std::vector<Value>(accessed.begin(), accessed.end()), expected);

  // The interface's setters store unchecked; the next verification judges.
  aa.setAliasScopes(this->scopes());
  // An empty array is a present value, distinct from an absent field, and it passes verification
  // below.
  aa.setNoAliasScopes(this->array({}));
  aa.setTBAATags(this->tags());
  EXPECT_EQ(op.getAliasScopes(), std::optional<ArrayAttr>(this->scopes()));
  EXPECT_EQ(aa.getNoAliasScopesOrNull(), this->array({}));
  EXPECT_EQ(op.getTbaa(), std::optional<ArrayAttr>(this->tags()));
  EXPECT_EQ(this->verifyMessage(o), "");
  // Scopes stored as tags: the setter accepts them, and since the other fields are valid the
  // message must name tbaa.
  aa.setTBAATags(this->scopes());
  EXPECT_EQ(this->verifyMessage(o),
            this->attrMessage("tbaa", "ZELK dialect TBAA tag metadata array"));

  std::vector<std::string> names;
  for (zelk::StringRef n : TypeParam::getAttributeNames())
    names.push_back(n.str());
  // Vector equality checks the names and their order together.
  EXPECT_EQ(names, words(this->in().fields));
}

// Follows the default policy, a 32-bit zero, through creation, printing, filling of an empty
// record and reading back.
TYPED_TEST(LdsClassTest, AnOmittedPolicyIsTheDefault) {
  TypeParam op = this->make(Attribute());
  IntegerAttr zero = this->int_(32, 0);
  EXPECT_EQ(this->policyOf(op), zero);
  EXPECT_EQ(this->verifyMessage(op), "");
  std::string text = this->print(op);
  // The policy and the offset print by position, without their names. The default therefore shows
  // up as ", 0", not as an entry such as "aux = 0".
  EXPECT_EQ(text.find(std::string(this->in().policy) + " ="), std::string::npos) << text;
  EXPECT_EQ(text.find("offset"), std::string::npos) << text;
  EXPECT_NE(text.find(", 0"), std::string::npos) << text;

  // Filling the defaults touches nothing but a null policy.
  typename TypeParam::Properties p;
  // Started from an empty record, the result is a dictionary with the policy as its single entry,
  // so offset and size get no default.
  TypeParam::populateDefaultProperties(op->getName(), p);
  EXPECT_EQ(TypeParam::getPropertiesAsAttr(&this->ctx, p),
            this->dict({this->named(this->in().policy, zero)}));
  // A string is no valid policy, but the field is not null, so filling leaves it alone; judging
  // the kind is the verifier's job.
  TypeParam::setInherentAttr(p, this->in().policy, this->str("kept"));
  TypeParam::populateDefaultProperties(op->getName(), p);
  EXPECT_EQ(*TypeParam::getInherentAttr(&this->ctx, p, this->in().policy), this->str("kept"));

  // A policy cleared after creation passes, prints as the default and reads back as it.
  TypeParam::setInherentAttr(op.getProperties(), this->in().policy, Attribute());
  EXPECT_EQ(this->verifyMessage(op), "");
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back) << this->message();
  // The cleared field was printed as 0, and the parser turns that text into an explicit i32 zero.
  // The null does not survive the trip.
  EXPECT_EQ(this->policyOf(this->template first<TypeParam>(back.get())), zero);
}

// Runs ten policies through the verifier, the adaptor and the dictionary check, then sends the
// accepted ones through text and bytecode.
TYPED_TEST(LdsClassTest, EachKindOfPolicy) {
  VYRAContext *c = &this->ctx;
  struct Case {
    Attribute attr;
    bool preOr942, gfx12; // accepted by each constraint
  };
  // A signless i32 passes both constraints whatever its value, even -1, while an i64 or an
  // unsigned i32 passes neither. The atomic gfx12 policy is refused by both as well. Four cases
  // remain for either kind of class: 0, -1, glc and sc0, or 0, -1, nt and none.
  const Case cases[] = {
      {this->int_(32, 0), true, true},
      {this->int_(32, -1), true, true},
      {PreGfx12CachePolicyAttr::get(c, PreGfx12CachePolicy::glc), true, false},
      {Gfx942CachePolicyAttr::get(c, Gfx942CachePolicy::sc0), true, false},
      {Gfx12CachePolicyAttr::get(c, Gfx12CachePolicy::nt), false, true},
      {Gfx12CachePolicyAttr::get(c, Gfx12CachePolicy::none), false, true},
      {Gfx12AtomicCachePolicyAttr::get(c, Gfx12AtomicCachePolicy::return_), false, false},
      {this->int_(64, 1), false, false},
      {IntegerAttr::get(this->i(32, IntegerType::Unsigned), 1), false, false},
      {this->str("glc"), false, false},
  };
  // Accepted operations stay in the module along with their policy; refused ones are erased below,
  // so that the module can be written and read back as a whole.
  std::vector<std::pair<TypeParam, Attribute>> kept;
  for (const Case &k : cases) {
    bool ok = this->in().gfx12 ? k.gfx12 : k.preOr942;
    std::string expected = ok ? "" : this->policyMessage();
    TypeParam op = this->make(k.attr);
    EXPECT_EQ(this->verifyMessage(op), expected) << this->print(k.attr);
    EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), expected);
    // The parser's check of a dictionary entry applies the same constraint.
    std::vector<NamedAttribute> entry = {this->named(this->in().policy, k.attr)};
    NamedAttrList entries(entry);
    // The callback supplies the diagnostic when the entry is refused; here just success or failure
    // is compared.
    EXPECT_EQ(succeeded(TypeParam::verifyInherentAttrs(op->getName(), entries,
                                                       [&] { return this->error(); })),
              ok);
    if (ok)
      kept.push_back({op, k.attr});
    else
      op->erase();
  }
  // What verifies prints in a form that reads back, and so does its bytecode.
  for (bool bytecode : {false, true}) {
    OwningOpRef<ModuleOp> back = bytecode ? this->bytecodeRoundTrip() : this->reparse();
    ASSERT_TRUE(back) << this->message();
    std::vector<TypeParam> read = this->template all<TypeParam>(back.get());
    // Must hold before the loop, which pairs the operations by index and relies on their order
    // being unchanged by the round trip.
    ASSERT_EQ(read.size(), kept.size());
    for (size_t n = 0; n < kept.size(); ++n)
      EXPECT_EQ(this->policyOf(read[n]), kept[n].second);
  }
}

// Each record carries several faults at once, and the single message expected shows which check
// runs first. Missing fields come first, then wrong widths, the policy, the arrays and at last the
// operands.
TYPED_TEST(LdsClassTest, ChecksStopAtTheFirstFailure) {
  using Props = typename TypeParam::Properties;
  const bool sized = this->has("size"), offset = this->has("offset");
  ArrayAttr badScopes = this->tags();
  // Zero like the default, but 64 bits wide, so it fails on its type rather than on its value.
  Attribute badPolicy = this->int_(64, 0);
  // Takes the record by value, so the base records stay unchanged. It adds the faults that should
  // be found late, which must not hide the earlier one under test.
  auto bad = [&](Props p, bool policy, bool arrays) {
    if (policy)
      TypeParam::setInherentAttr(p, this->in().policy, badPolicy);
    if (arrays) {
      TypeParam::setInherentAttr(p, "alias_scopes", badScopes);
      TypeParam::setInherentAttr(p, "noalias_scopes", badScopes);
      TypeParam::setInherentAttr(p, "tbaa", badScopes);
    }
    return p;
  };
  Props none; // no offset, no size
  // Keeps the offset where there is one, so the missing size is the first fault. Classes without a
  // size go on to the policy check.
  Props noSize = this->record(Attribute());
  TypeParam::setInherentAttr(noSize, "size", Attribute());
  // Both integers are present but 64 bits wide. Where a class has both, the size is reported
  // first.
  Props wide = this->record(Attribute());
  if (sized)
    TypeParam::setInherentAttr(wide, "size", this->int_(64, 4));
  if (offset)
    TypeParam::setInherentAttr(wide, "offset", this->int_(64, 16));
  std::string scopesText = this->attrMessage("alias_scopes", "ZELK dialect alias scope array");
  struct Case {
    Props props;
    std::string expected;
  };
  // Traced for a class with an offset but no size, the five expected failures are: offset missing,
  // policy, offset of the wrong width, policy, alias_scopes. A tensor class has neither field, so
  // its first four cases fail on the policy and the last on alias_scopes.
  std::vector<Case> cases = {
      {bad(none, true, true),
       offset ? this->prefixed("requires attribute 'offset'") : this->policyMessage()},
      {bad(noSize, true, true),
       sized ? this->prefixed("requires attribute 'size'") : this->policyMessage()},
      {bad(wide, true, true), sized ? this->attrMessage("size", "32-bit signless integer attribute")
                              : offset
                                  ? this->attrMessage("offset", "32-bit signless integer attribute")
                                  : this->policyMessage()},
      {bad(this->record(Attribute()), true, true), this->policyMessage()},
      {bad(this->record(Attribute()), false, true), scopesText},
  };
  for (const Case &k : cases) {
    TypeParam op = this->make(k.props);
    EXPECT_EQ(this->verifyMessage(op), k.expected);
    EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), k.expected);
    op->erase();
  }
  // Operand types come after every attribute; only the first wrong operand is reported, and the
  // adaptor, which looks at no operand, passes.
  std::vector<std::string> keys = words(this->in().operands);
  // One "i64" per operand, for example "i64 i64 i64" for the cluster loads: the count is right and
  // each type is wrong.
  std::string wrong;
  for (size_t n = 0; n < keys.size(); ++n)
    wrong += n == 0 ? "i64" : " i64";
  // With bad arrays and bad operands together, the array message must win.
  TypeParam op = this->make(bad(this->record(Attribute()), false, true), wrong.c_str());
  EXPECT_EQ(this->verifyMessage(op), scopesText);
  // The three arrays have to go before the operand check can be reached; clearing just
  // alias_scopes would expose the next array.
  op.setAliasScopesAttr(ArrayAttr());
  op.setNoaliasScopesAttr(ArrayAttr());
  op.setTbaaAttr(ArrayAttr());
  std::string text = this->verifyMessage(op);
  // rfind with position 0 tests for a prefix. The rest of the message depends on the type the
  // class asks for.
  EXPECT_EQ(text.rfind(this->prefixed("operand #0 must be "), 0), 0u) << text;
  EXPECT_EQ(this->messages().size(), 1u);
  EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), "");
  // The last operand alone.
  op->setOperand(0, this->value(keys[0]));
  // Puts valid operands back first, because an earlier wrong one would be reported instead of the
  // last.
  op->setOperand(1, this->value(keys[1]));
  for (size_t n = 2; n < keys.size(); ++n)
    op->setOperand(static_cast<unsigned>(n), this->value(keys[n]));
  // Runs after the restoring, so it overwrites a valid operand: index 1 for two operands, 2 for
  // the cluster loads, 4 for the tensor classes.
  op->setOperand(static_cast<unsigned>(keys.size() - 1), this->value("i64"));
  text = this->verifyMessage(op);
  EXPECT_EQ(
      text.rfind(this->prefixed("operand #" + std::to_string(keys.size() - 1) + " must be "), 0),
      0u)
      << text;
}

// Covers the property functions without verifying an operation: conversion from and to a
// dictionary, access by name, the inherent list and the hash.
TYPED_TEST(LdsClassTest, PropertyMembers) {
  auto err = [&] { return this->error(); };
  typename TypeParam::Properties p;
  // The policy converts whatever its kind; the others must be of their kind.
  EXPECT_TRUE(succeeded(TypeParam::setPropertiesFromAttr(
      p, this->dict({this->named(this->in().policy, this->str("x"))}), err)));
  EXPECT_EQ(*TypeParam::getInherentAttr(&this->ctx, p, this->in().policy), this->str("x"));
  for (const std::string &f : words(this->in().fields)) {
    if (f == this->in().policy)
      continue;
    // Cleared on each pass so that message() below returns the diagnostic of this field.
    this->diags.clear();
    EXPECT_TRUE(failed(TypeParam::setPropertiesFromAttr(
        p, this->dict({this->named(f.c_str(), this->str("v"))}), err)));
    EXPECT_EQ(this->message(),
              "error: Invalid attribute `" + f + "` in property conversion: \"v\"");
    // By name a wrong kind leaves the field absent.
    TypeParam::setInherentAttr(p, f, this->str("v"));
    // A known name with nothing stored gives an optional holding a null Attribute. An unknown name
    // gives an empty optional, as "mask" does below.
    EXPECT_EQ(TypeParam::getInherentAttr(&this->ctx, p, f), std::optional<Attribute>(Attribute()));
  }
  this->diags.clear();
  EXPECT_TRUE(failed(TypeParam::setPropertiesFromAttr(p, this->int_(32, 0), err)));
  EXPECT_EQ(this->message(), "error: expected DictionaryAttr to set properties");
  // "mask" is an operand of the cluster loads, not one of the property fields, so the lookup finds
  // no such name.
  EXPECT_FALSE(TypeParam::getInherentAttr(&this->ctx, p, "mask").has_value());

  // The dictionary of a record, its inherent list and its hash follow the fields.
  typename TypeParam::Properties full = this->record(this->int_(32, 3));
  // Leaves the two scope fields null, so the expected dictionary below also shows that absent
  // fields are skipped.
  TypeParam::setInherentAttr(full, "tbaa", this->tags());
  std::vector<NamedAttribute> entries;
  for (const std::string &f : words(this->in().fields))
    if (Attribute a = *TypeParam::getInherentAttr(&this->ctx, full, f))
      entries.push_back(this->named(f.c_str(), a));
  EXPECT_EQ(TypeParam::getPropertiesAsAttr(&this->ctx, full), this->dict(entries));
  NamedAttrList list;
  TypeParam::populateInherentAttrs(&this->ctx, full, list);
  EXPECT_EQ(list.getDictionary(&this->ctx), this->dict(entries));
  // Two copies of the same record: one is left equal, the other differs in tbaa alone, so a
  // changed hash must come from that field.
  typename TypeParam::Properties same = full, other = full;
  TypeParam::setInherentAttr(other, "tbaa", this->array({}));
  EXPECT_EQ(TypeParam::computePropertiesHash(same), TypeParam::computePropertiesHash(full));
  EXPECT_NE(TypeParam::computePropertiesHash(other), TypeParam::computePropertiesHash(full));
  // A record with no field set converts to a null attribute, not to an empty dictionary.
  EXPECT_FALSE(TypeParam::getPropertiesAsAttr(&this->ctx, typename TypeParam::Properties()));
}

// Records the written fields, replays them into a new record, then breaks one field at a time to
// see where reading stops.
TYPED_TEST(LdsClassTest, BytecodeFields) {
  // Every field in record order; offset and size required, the others optional.
  typename TypeParam::Properties p = this->record(this->str("any"));
  // One array is present while alias_scopes and tbaa stay null, so the stream holds optional
  // fields of both sorts.
  TypeParam::setInherentAttr(p, "noalias_scopes", this->scopes());
  TypeParam op = this->make(p);
  RecordingWriter writer;
  op.writeProperties(writer);
  std::vector<std::string> fields = words(this->in().fields);
  ASSERT_EQ(writer.entries.size(), fields.size());
  std::vector<Attribute> stream;
  for (size_t n = 0; n < fields.size(); ++n) {
    // The policy counts as optional too, even though create() fills it.
    EXPECT_EQ(writer.entries[n].optional, fields[n] != "offset" && fields[n] != "size")
        << fields[n];
    EXPECT_EQ(writer.entries[n].attr, *TypeParam::getInherentAttr(&this->ctx, p, fields[n]));
    stream.push_back(writer.entries[n].attr);
  }
  {
    OperationState state(this->loc(), TypeParam::getOperationName());
    ReplayReader reader(&this->ctx, stream, this->loc());
    EXPECT_TRUE(succeeded(TypeParam::readProperties(reader, state)));
    // Full equality with the written record, so the null arrays have to come back null.
    EXPECT_EQ(state.getOrAddProperties<typename TypeParam::Properties>(), p);
  }
  // The first field that cannot be read stops the read: an array of another kind, or a
  // missing required field.
  for (size_t at = 0; at < fields.size(); ++at) {
    // The policy is skipped because its field takes an attribute of any kind; a string there would
    // not stop the read.
    if (fields[at] == this->in().policy)
      continue;
    std::vector<Attribute> broken = stream;
    bool required = fields[at] == "offset" || fields[at] == "size";
    // The two ways to fail: a required field gets a null, an optional array gets a string.
    broken[at] = required ? Attribute() : this->str("s");
    OperationState state(this->loc(), TypeParam::getOperationName());
    ReplayReader reader(&this->ctx, broken, this->loc());
    this->diags.clear();
    EXPECT_TRUE(failed(TypeParam::readProperties(reader, state))) << fields[at];
    // A missing required field is not counted as consumed, while one of the wrong kind was already
    // taken. In the sized layout, offset at index 3 gives 3, and noalias_scopes at index 2 gives 2
    // + 1 = 3.
    EXPECT_EQ(reader.consumed(), at + (required ? 0 : 1)) << fields[at];
    EXPECT_EQ(this->message(), required ? "error: bad attribute in the stream"
                                        : "error: expected vyra::ArrayAttr, but got: \"s\"");
  }
  // Through a real file the odd policy comes back unchanged and still fails verification.
  OwningOpRef<ModuleOp> back = this->bytecodeRoundTrip();
  ASSERT_TRUE(back) << this->message();
  TypeParam read = this->template first<TypeParam>(back.get());
  EXPECT_EQ(read.getProperties(), p);
  EXPECT_EQ(this->verifyMessage(read), this->policyMessage());
}

//===----------------------------------------------------------------------===//
// One member of each shape through its typed builders
//===----------------------------------------------------------------------===//

TEST_F(LdsTest, SizedLoadBuildersAndAccessors) {
  Value g = value("p1"), l = value("p3");
  Attribute glc = PreGfx12CachePolicyAttr::get(&ctx, PreGfx12CachePolicy::glc);
  // Attributes as handles; null ones stay absent (the policy then takes its default).
  GlobalLoadLDSOp op = GlobalLoadLDSOp::create(builder, loc(), g, l, int_(32, 4), int_(32, 8), glc,
                                               scopes(), ArrayAttr(), tags());
  // The typed builder hands back a usable handle; the accessors below depend on it.
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getGlobalPtr(), g);
  EXPECT_EQ(op.getLdsPtr(), l);
  EXPECT_EQ(op.getSize(), 4u);
  EXPECT_EQ(op.getOffset(), 8u);
  EXPECT_EQ(op.getAux(), glc);
  EXPECT_EQ(op.getAliasScopes(), std::optional<ArrayAttr>(scopes()));
  EXPECT_FALSE(op.getNoaliasScopes().has_value());
  EXPECT_EQ(op.getTbaa(), std::optional<ArrayAttr>(tags()));
  // The adaptor reads the same record, so its getters must agree with those of the operation.
  GlobalLoadLDSOpAdaptor adaptor(op);
  EXPECT_EQ(adaptor.getSize(), 4u);
  EXPECT_EQ(adaptor.getOffset(), 8u);
  EXPECT_EQ(adaptor.getAux(), glc);
  EXPECT_EQ(adaptor.getAuxAttr(), glc);
  EXPECT_EQ(adaptor.getTbaa(), std::optional<ArrayAttr>(tags()));
  EXPECT_EQ(verifyMessage(op), "");
  // Size, offset and policy print by position, and the arrays follow in the dictionary. The absent
  // noalias_scopes leaves no trace in the text.
  EXPECT_EQ(print(op), "korax.global.load.lds %0, %1, 4, 8, pre_gfx12<glc> {alias_scopes = "
                       "[#zelk.alias_scope<\"a\", #zelk.alias_scope_domain<\"d\">>, "
                       "#zelk.alias_scope<\"b\", #zelk.alias_scope_domain<\"d\">>], tbaa = [" +
                           print(tag()) + "]}");

  // A null offset leaves it absent: the first check fails.
  GlobalLoadLDSOp noOffset = GlobalLoadLDSOp::create(builder, loc(), g, l, int_(32, 4),
                                                     IntegerAttr(), str("x"), {}, {}, {});
  EXPECT_FALSE(noOffset.getOffsetAttr());
  // The value getter reads a missing offset as 0, so the attribute getter is what tells it from an
  // explicit zero. The string policy is invalid too, but the missing offset is reported first.
  EXPECT_EQ(noOffset.getOffset(), 0u);
  EXPECT_EQ(verifyMessage(noOffset),
            opError("korax.global.load.lds", "requires attribute 'offset'"));

  // Values: the 32 bits of the value; -4 reads back as 2^32 - 4 and prints as -4.
  GlobalLoadLDSOp values =
      GlobalLoadLDSOp::create(builder, loc(), g, l, 4u, static_cast<unsigned>(-4), {}, {}, {}, {});
  EXPECT_EQ(values.getOffsetAttr(), int_(32, -4));
  EXPECT_EQ(values.getOffset(), 4294967292u);
  EXPECT_EQ(values.getAux(), int_(32, 0));
  EXPECT_EQ(print(values), "korax.global.load.lds %0, %1, 4, -4, 0");
  values.setSize(16);
  // The setter keeps the 32 bits as they are: 0xffffffff is stored as the signless i32 -1.
  values.setOffset(0xffffffffu);
  EXPECT_EQ(values.getSizeAttr(), int_(32, 16));
  EXPECT_EQ(values.getOffsetAttr(), int_(32, -1));

  // The range forms append every type given, which the zero-results check refuses; the
  // implicit-location forms take the builder's location.
  ImplicitLocOpBuilder b(loc(7), builder);
  GlobalLoadLDSOp ranged =
      GlobalLoadLDSOp::create(b, TypeRange{i(32)}, g, l, 4u, 0u, glc, {}, {}, {});
  EXPECT_EQ(ranged->getLoc(), loc(7));
  EXPECT_EQ(verifyMessage(ranged), opError("korax.global.load.lds", "requires zero results"));
  // An empty type range with the same form verifies, so the failure above comes from the extra
  // result type alone.
  GlobalLoadLDSOp rangedAttrs = GlobalLoadLDSOp::create(b, TypeRange{}, g, l, int_(32, 1),
                                                        int_(32, 2), Attribute(), {}, {}, {});
  EXPECT_EQ(verifyMessage(rangedAttrs), "");

  // The generic builder converts the inherent entries and keeps the others as discardable.
  std::vector<NamedAttribute> attrs = {named("size", int_(32, 4)), named("offset", int_(32, 0)),
                                       named("aux", glc), named("tag", str("t"))};
  GlobalLoadLDSOp generic =
      GlobalLoadLDSOp::create(builder, loc(), TypeRange{}, ValueRange{g, l}, attrs);
  EXPECT_EQ(generic.getAux(), glc);
  EXPECT_EQ(generic.getSize(), 4u);
  // The inherent entries print by position, which leaves "tag" as the single entry in the
  // dictionary.
  EXPECT_EQ(print(generic), "korax.global.load.lds %0, %1, 4, 0, pre_gfx12<glc> {tag = \"t\"}");
}

TEST_F(LdsTest, LoadThroughAnyPointerWritesItsTypeStripped) {
  // Any ZELK pointer as the first operand; the type prints stripped, or in full when its body
  // is empty.
  Value l = value("p3");
  // Pairs of pointer key and the text expected at the end of the line. "p0" has no address space
  // between angle brackets to print, so its full type name is needed.
  for (auto [key, text] :
       {std::pair{"p1", " : <1>"}, std::pair{"p3", " : <3>"}, std::pair{"p0", " : !zelk.ptr"}}) {
    Value p = value(key);
    LoadToLDSOp op = LoadToLDSOp::create(builder, loc(), p, l, 4u, 0u, {}, {}, {}, {});
    EXPECT_EQ(op.getPtr(), p);
    EXPECT_EQ(verifyMessage(op), "");
    std::string printed = print(op);
    // Compares the tail of the text, as long as the expected suffix, and leaves the operands and
    // numbers before it to other tests.
    EXPECT_EQ(printed.substr(printed.size() - std::string(text).size()), text) << printed;
  }
  LoadToLDSOp bad = LoadToLDSOp::create(builder, loc(), value("i32"), l, 4u, 0u, {}, {}, {}, {});
  EXPECT_EQ(verifyMessage(bad),
            opError("korax.load.to.lds", "operand #0 must be ZELK pointer type, but got i32"));
  EXPECT_FALSE(print(bad).empty()) << "printing an operation that does not verify never fails";
}

TEST_F(LdsTest, AsyncTransferBuildersAndTheStoreTwin) {
  Value g = value("p1"), l = value("p3");
  Attribute nt = Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::nt);
  auto load = GlobalLoadAsyncToLDSB32Op::create(builder, loc(), g, l, 16u, nt, {}, {}, tags());
  // Built with the same argument order as the load: the global pointer stays first although the
  // data leaves from the LDS pointer.
  auto store = GlobalStoreAsyncFromLDSB32Op::create(builder, loc(), g, l, 16u, nt, {}, {}, tags());
  EXPECT_EQ(store.getGlobalPtr(), g);
  EXPECT_EQ(store.getLdsPtr(), l);
  EXPECT_EQ(store.getOffset(), 16u);
  EXPECT_EQ(store.getAux(), nt);
  EXPECT_EQ(verifyMessage(load), "");
  EXPECT_EQ(verifyMessage(store), "");
  // The same text after the names, the same bytecode fields; the effects run the other way.
  std::string loadText = print(load), storeText = print(store);
  // Cuts each text at its first space, which drops the operation's name and keeps the operands,
  // numbers, attributes and types.
  EXPECT_EQ(loadText.substr(loadText.find(' ')), storeText.substr(storeText.find(' ')));
  RecordingWriter lw, sw;
  load.writeProperties(lw);
  store.writeProperties(sw);
  // Has to hold before the loop, which indexes both recordings with the load's count.
  ASSERT_EQ(lw.entries.size(), sw.entries.size());
  for (size_t n = 0; n < lw.entries.size(); ++n)
    EXPECT_EQ(lw.entries[n].attr, sw.entries[n].attr);
  expectEffects(load, "R0 W1");
  expectEffects(store, "W0 R1");

  // The form taking attribute handles; its null policy becomes the i32 zero, just as in the form
  // taking plain values.
  auto attrs = GlobalStoreAsyncFromLDSB8Op::create(builder, loc(), g, l, int_(32, 2), Attribute(),
                                                   {}, {}, {});
  EXPECT_EQ(attrs.getAux(), int_(32, 0));
  // Both pointer types are printed in full for this shape, unlike the stripped form of
  // LoadToLDSOp.
  EXPECT_EQ(print(attrs), "korax.global.store.async.from.lds.b8 %0, %1, 2, 0 : !zelk.ptr<1>, "
                          "!zelk.ptr<3>");
}

TEST_F(LdsTest, ClusterLoadTakesTheMaskAfterThePolicy) {
  Value g = value("p1"), l = value("p3"), mask = value("i32");
  Attribute nt = Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::nt);
  // The builder takes the policy before the mask, but the mask is an operand and the policy a
  // property. The mask therefore ends up as operand 2, right after the pointers.
  auto op = ClusterLoadAsyncToLDSB64Op::create(builder, loc(), g, l, int_(32, 16), nt, mask,
                                               ArrayAttr(), scopes(), ArrayAttr());
  EXPECT_EQ(op.getGlobalPtr(), g);
  EXPECT_EQ(op.getLdsPtr(), l);
  EXPECT_EQ(op.getMask(), mask);
  EXPECT_EQ(op->getOperand(2), mask);
  EXPECT_EQ(op.getCpol(), nt);
  EXPECT_EQ(ClusterLoadAsyncToLDSB64OpAdaptor(op).getCpolAttr(), nt);
  // The middle one of the three trailing arrays is the one set, which shows that they are not
  // mixed up.
  EXPECT_EQ(op.getNoaliasScopes(), std::optional<ArrayAttr>(scopes()));
  EXPECT_EQ(verifyMessage(op), "");
  auto values =
      ClusterLoadAsyncToLDSB64Op::create(builder, loc(), g, l, 16u, Attribute(), mask, {}, {}, {});
  EXPECT_EQ(values.getCpol(), int_(32, 0));
  // The mask appears as %2 after the policy, and its type is left out of the list, where the two
  // pointer types stand.
  EXPECT_EQ(print(values),
            "korax.cluster.load.async.to.lds.b64 %0, %1, 16, 0, %2 : !zelk.ptr<1>, !zelk.ptr<3>");
  // A mask of another type is checked last, after the pointers.
  auto wide =
      ClusterLoadAsyncToLDSB64Op::create(builder, loc(), g, l, 0u, nt, value("i64"), {}, {}, {});
  EXPECT_EQ(verifyMessage(wide),
            opError("korax.cluster.load.async.to.lds.b64",
                    "operand #2 must be 32-bit signless integer, but got i64"));
}

TEST_F(LdsTest, TensorTransferBuilders) {
  // Five separate values, printed as %0 to %4 below. Three share the type v4, so a swap among them
  // would pass verification and is caught by comparing the values themselves.
  Value d0 = value("v4"), d1 = value("v8"), d2 = value("v4"), d3 = value("v4"), d4 = value("v8");
  Attribute nt = Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::nt);
  auto op =
      TensorStoreFromLDSOp::create(builder, loc(), d0, d1, d2, d3, d4, nt, scopes(), {}, tags());
  EXPECT_EQ(op.getDgroup0(), d0);
  EXPECT_EQ(op.getDgroup4(), d4);
  EXPECT_EQ(op.getCachePolicy(), nt);
  EXPECT_EQ(TensorStoreFromLDSOpAdaptor(op).getCachePolicyAttr(), nt);
  EXPECT_EQ(verifyMessage(op), "");
  zelk::SmallVector<Value, 6> accessed = op.getAccessedOperands();
  // d4 is passed and stored like the others but is not among the accessed operands.
  EXPECT_EQ(std::vector<Value>(accessed.begin(), accessed.end()),
            (std::vector<Value>{d0, d1, d2, d3}));
  auto defaulted =
      TensorLoadToLDSOp::create(builder, loc(), d0, d1, d2, d3, d4, Attribute(), {}, {}, {});
  EXPECT_EQ(defaulted.getCachePolicy(), int_(32, 0));
  // Five operands but two types in the text: the v4 type and the v8 type are each written once.
  EXPECT_EQ(print(defaulted),
            "korax.tensor.load.to.lds %0, %1, %2, %3, %4, 0 : vector<4xi32>, vector<8xi32>");
  ImplicitLocOpBuilder b(loc(3), builder);
  auto ranged = TensorLoadToLDSOp::create(b, TypeRange{i(32)}, d0, d1, d2, d3, d4, nt, {}, {}, {});
  // The location 3 comes from the implicit-location builder, while the extra i32 result is what
  // the verifier refuses next.
  EXPECT_EQ(ranged->getLoc(), loc(3));
  EXPECT_EQ(verifyMessage(ranged), opError("korax.tensor.load.to.lds", "requires zero results"));
  // Descriptors are counted by elements: two by two passes where four are asked for.
  auto square = TensorLoadToLDSOp::create(builder, loc(), value(vec({2, 2}, i(32))), d1, d2, d3, d4,
                                          nt, {}, {}, {});
  // vector<2x2xi32> has 2 * 2 = 4 elements, as many as the vector<4xi32> used elsewhere, and it is
  // accepted although d2 and d3 keep the flat type.
  EXPECT_EQ(verifyMessage(square), "");
}

} // namespace
} // namespace korax_test
