// The cache policy `aux` of the sixteen raw buffer classes: its default, what an absent policy
// prints, which kinds each class's constraint takes (verification, adaptor, dictionary check),
// its property members and bytecode fields, and the interfaces of each class.
#include "BuffersTraits.h"

namespace korax_test {
namespace {

// Whether `text` writes `policy` in the cache policy's place: after the last operand's ", "
// and before the dictionary, the colon or the closing parenthesis, or at the end.
bool printsPolicy(const std::string &text, const std::string &policy) {
  std::string at = ", " + policy;
  for (const char *next : {" :", ")", " {"})
    if (text.find(at + next) != std::string::npos)
      return true;
  return text.size() >= at.size() && text.compare(text.size() - at.size(), at.size(), at) == 0;
}

template <typename OpT> class PolicyTest : public BufferOpTest<OpT> {
protected:
  struct Case {
    Attribute attr;
    std::string printed;
    bool nonAtomic, atomic, preOr942; // accepted by each constraint
  };
  std::vector<Case> cases() {
    VYRAContext *c = &this->ctx;
    return {
        {this->int_(32, 0), "0", true, true, true},
        {this->int_(32, -1), "4294967295", true, true, true},
        {PreGfx12CachePolicyAttr::get(c, PreGfx12CachePolicy::glc | PreGfx12CachePolicy::slc),
         "pre_gfx12<glc|slc>", true, true, true},
        {Gfx942CachePolicyAttr::get(c, Gfx942CachePolicy::sc0), "gfx942<sc0>", true, true, true},
        {Gfx12CachePolicyAttr::get(c, Gfx12CachePolicy::nt), "gfx12<nt>", true, false, false},
        {Gfx12AtomicCachePolicyAttr::get(c, Gfx12AtomicCachePolicy::return_),
         "gfx12_atomic<return>", false, true, false},
        {this->int_(64, 0), "0", false, false, false},
        {IntegerAttr::get(IntegerType::get(c, 32, IntegerType::Signed), 1), "1", false, false,
         false},
        {this->str("glc"), "", false, false, false},
    };
  }
  bool accepts(const Case &k) const {
    switch (this->in().policy) {
    case PolicyKind::NonAtomic:
      return k.nonAtomic;
    case PolicyKind::Atomic:
      return k.atomic;
    case PolicyKind::PreGfx12OrGfx942:
      return k.preOr942;
    }
    return false;
  }
};
TYPED_TEST_SUITE(PolicyTest, PolicyClasses, ClassNames);

TYPED_TEST(PolicyTest, AnOmittedPolicyIsTheDefault) {
  TypeParam op = this->make(Attribute());
  ASSERT_TRUE(op);
  IntegerAttr zero = this->int_(32, 0);
  EXPECT_EQ(op.getAux(), zero);
  EXPECT_EQ(op.getAuxAttr(), zero);
  EXPECT_EQ(typename TypeParam::Adaptor(op).getAux(), zero);
  EXPECT_EQ(typename TypeParam::Adaptor(op).getAuxAttr(), zero);
  EXPECT_EQ(this->verifyMessage(op), "");
  std::string text = this->print(op);
  EXPECT_TRUE(printsPolicy(text, "0")) << text;
  EXPECT_EQ(text.find("aux"), std::string::npos) << "never in the dictionary: " << text;
  EXPECT_NE(this->print(op, true).find("aux = 0 : i32"), std::string::npos);

  // Filling the defaults touches nothing but a null policy.
  typename TypeParam::Properties p;
  TypeParam::populateDefaultProperties(op->getName(), p);
  EXPECT_EQ(p.aux, zero);
  EXPECT_EQ(p, op.getProperties());
  p.aux = this->str("kept");
  TypeParam::populateDefaultProperties(op->getName(), p);
  EXPECT_EQ(p.aux, this->str("kept"));
}

TYPED_TEST(PolicyTest, AClearedPolicyPrintsAsTheDefaultAndParsesBack) {
  TypeParam op = this->make(Gfx942CachePolicyAttr::get(&this->ctx, Gfx942CachePolicy::nt));
  TypeParam::setInherentAttr(op.getProperties(), "aux", Attribute());
  EXPECT_FALSE(op.getAux());
  EXPECT_EQ(this->verifyMessage(op), "") << "an absent policy passes the constraint";
  EXPECT_TRUE(printsPolicy(this->print(op), "0")) << this->print(op);
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back) << this->message();
  EXPECT_EQ(this->template first<TypeParam>(back.get()).getAux(), this->int_(32, 0));
}

TYPED_TEST(PolicyTest, EachKindOfPolicy) {
  std::vector<TypeParam> kept;
  for (const auto &k : this->cases()) {
    TypeParam op = this->make(k.attr);
    std::string expected = this->accepts(k) ? "" : this->auxMessage();
    EXPECT_EQ(this->verifyMessage(op), expected) << k.printed;
    this->diags.clear();
    EXPECT_EQ(succeeded(typename TypeParam::Adaptor(op).verify(this->loc())), this->accepts(k));
    EXPECT_EQ(this->messages().empty() ? "" : this->message(), expected) << k.printed;
    // An operation that fails verification prints in the generic form.
    if (this->accepts(k)) {
      EXPECT_TRUE(printsPolicy(this->print(op), k.printed)) << this->print(op);
    }

    // The dictionary check of the parser applies the same constraint, without the prefix.
    this->diags.clear();
    std::vector<NamedAttribute> entry = {this->named("aux", k.attr)};
    NamedAttrList entries(entry);
    bool ok = succeeded(
        TypeParam::verifyInherentAttrs(op->getName(), entries, [&] { return this->error(); }));
    EXPECT_EQ(ok, this->accepts(k)) << k.printed;
    if (this->accepts(k))
      kept.push_back(op);
    else
      op->erase();
  }
  // What verifies prints in a form that reads back to the same policy.
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back) << this->message();
  std::vector<TypeParam> parsed = this->template all<TypeParam>(back.get());
  ASSERT_EQ(parsed.size(), kept.size());
  for (size_t n = 0; n < kept.size(); ++n)
    EXPECT_EQ(parsed[n].getAux(), kept[n].getAux());
}

TYPED_TEST(PolicyTest, PropertyMembers) {
  auto err = [&] { return this->error(); };
  typename TypeParam::Properties p;
  // Any kind of policy converts; verification judges it.
  EXPECT_TRUE(succeeded(
      TypeParam::setPropertiesFromAttr(p, this->dict({this->named("aux", this->str("x"))}), err)));
  EXPECT_EQ(p.aux, this->str("x"));
  EXPECT_TRUE(succeeded(TypeParam::setPropertiesFromAttr(p, this->dict({}), err)));
  EXPECT_EQ(p.aux, this->str("x")) << "an absent entry keeps the field";
  EXPECT_TRUE(failed(TypeParam::setPropertiesFromAttr(p, this->int_(32, 0), err)));
  EXPECT_EQ(this->message(), "error: expected DictionaryAttr to set properties");

  // The access by name stores whatever it is given, null included.
  for (Attribute a : {Attribute(this->int_(64, 1)), Attribute(this->str("y")), Attribute()}) {
    TypeParam::setInherentAttr(p, "aux", a);
    EXPECT_EQ(p.aux, a);
    EXPECT_EQ(TypeParam::getInherentAttr(&this->ctx, p, "aux"), std::optional<Attribute>(a));
  }
  EXPECT_FALSE(TypeParam::getInherentAttr(&this->ctx, p, "cachePolicy").has_value());

  // A policy of another width set by name on a created operation fails its next verification.
  TypeParam set = this->make(Attribute());
  TypeParam::setInherentAttr(set.getProperties(), "aux", this->int_(64, 1));
  EXPECT_EQ(this->verifyMessage(set), this->auxMessage());
  set->erase();

  std::vector<std::string> names;
  for (zelk::StringRef n : TypeParam::getAttributeNames())
    names.push_back(n.str());
  std::vector<std::string> expected = {"aux"};
  if (this->in().alias)
    expected = {"alias_scopes", "aux", "noalias_scopes", "tbaa"};
  EXPECT_EQ(names, expected);

  TypeParam op = this->make(Attribute());
  EXPECT_EQ(TypeParam::getPropertiesAsAttr(&this->ctx, op.getProperties()),
            this->dict({this->named("aux", this->int_(32, 0))}));
  typename TypeParam::Properties same = op.getProperties(), other = same;
  other.aux = this->int_(32, 1);
  EXPECT_EQ(TypeParam::computePropertiesHash(same),
            TypeParam::computePropertiesHash(op.getProperties()));
  EXPECT_NE(TypeParam::computePropertiesHash(same), TypeParam::computePropertiesHash(other));
}

TYPED_TEST(PolicyTest, BytecodeFields) {
  Attribute sc0 = Gfx942CachePolicyAttr::get(&this->ctx, Gfx942CachePolicy::sc0);
  TypeParam op = this->make(sc0);
  RecordingWriter writer;
  op.writeProperties(writer);
  // Every field is optional; the arrays (absent here) come around the policy by name.
  size_t auxAt = this->in().alias ? 1 : 0;
  ASSERT_EQ(writer.entries.size(), this->in().alias ? 4u : 1u);
  for (size_t n = 0; n < writer.entries.size(); ++n) {
    EXPECT_TRUE(writer.entries[n].optional);
    EXPECT_EQ(writer.entries[n].attr, n == auxAt ? sc0 : Attribute());
  }

  // The policy is read back whatever its kind, and an absent one stays absent in the state.
  for (Attribute a : {Attribute(this->str("any")), Attribute()}) {
    std::vector<Attribute> fields(writer.entries.size());
    fields[auxAt] = a;
    OperationState state(this->loc(), TypeParam::getOperationName());
    ReplayReader reader(&this->ctx, fields, this->loc());
    EXPECT_TRUE(succeeded(TypeParam::readProperties(reader, state)));
    EXPECT_EQ(reader.consumed(), fields.size());
    EXPECT_EQ(state.getOrAddProperties<typename TypeParam::Properties>().aux, a);
  }

  // A policy that cannot be read fails the whole read; no field after it is read.
  {
    std::vector<Attribute> fields(auxAt); // the stream ends where the policy should be
    OperationState state(this->loc(), TypeParam::getOperationName());
    ReplayReader reader(&this->ctx, fields, this->loc());
    this->diags.clear();
    EXPECT_TRUE(failed(TypeParam::readProperties(reader, state)));
    EXPECT_EQ(reader.consumed(), auxAt);
    EXPECT_EQ(this->message(), "error: bad attribute in the stream");
  }

  // Through a real file, the policy and a cleared one (which comes back as the default).
  TypeParam cleared = this->make(Attribute());
  TypeParam::setInherentAttr(cleared.getProperties(), "aux", Attribute());
  OwningOpRef<ModuleOp> back = this->bytecodeRoundTrip();
  ASSERT_TRUE(back) << this->message();
  std::vector<TypeParam> read = this->template all<TypeParam>(back.get());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].getAux(), sc0);
  EXPECT_EQ(read[1].getAux(), this->int_(32, 0));
}

TYPED_TEST(PolicyTest, EffectsAndAccessedOperands) {
  TypeParam op = this->make(Attribute());
  Operation *o = op.getOperation();
  EXPECT_TRUE(isa<BytecodeOpInterface>(o));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(o)) << "never speculatable";
  EXPECT_FALSE(isPure(o));
  EXPECT_EQ(isa<ZELK::AliasAnalysisOpInterface>(o), this->in().alias);

  if (!*this->in().effects) {
    // No effects interface: the framework takes the effects as unknown.
    EXPECT_FALSE(isa<MemoryEffectOpInterface>(o));
    EXPECT_FALSE(isMemoryEffectFree(o));
  } else {
    // Appended after what the list holds, in order, each on an operand slot.
    this->expectEffects(o, this->in().effects);
  }

  if (auto aa = dyn_cast<ZELK::AliasAnalysisOpInterface>(o)) {
    std::vector<Value> expected;
    for (const std::string &n : words(this->in().accessed))
      expected.push_back(o->getOperand(static_cast<unsigned>(std::stoi(n))));
    zelk::SmallVector<Value, 6> accessed = aa.getAccessedOperands();
    EXPECT_EQ(std::vector<Value>(accessed.begin(), accessed.end()), expected);
    if constexpr (requires { op.getAccessedOperands(); }) {
      accessed = op.getAccessedOperands();
      EXPECT_EQ(std::vector<Value>(accessed.begin(), accessed.end()), expected);
    }
  }
}

} // namespace
} // namespace korax_test
