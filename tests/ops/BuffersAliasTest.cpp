// The alias-analysis arrays of the nine buffer-pointer classes: accessors, the ZELK interface's
// getters and setters, the access by name and by dictionary, the order of their checks among
// the others, and the ZELK dialect's verifier, which runs only after every other check passed.
#include <type_traits>

#include "BuffersTraits.h"

namespace korax_test {
namespace {

// The position of a trait template in an operation class's trait list (-1 when absent): the
// framework checks the traits in this order and stops at the first failure.
template <typename Base> struct TraitList;
template <typename C, template <typename> class... Ts> struct TraitList<Op<C, Ts...>> {
  template <template <typename> class T> static constexpr int indexOf() {
    int i = 0, found = -1;
    ((std::is_same_v<Ts<C>, T<C>> && found < 0 ? (found = i) : 0, ++i), ...);
    return found;
  }
  static constexpr int size = sizeof...(Ts);
};

template <typename OpT> class AliasTest : public BufferOpTest<OpT> {
protected:
  using Traits = TraitList<typename OpT::Op>;
  std::string arrayMessage(const char *name) {
    return this->prefixed(std::string("attribute '") + name + "' failed to satisfy constraint: " +
                          (std::string(name) == "tbaa" ? "ZELK dialect TBAA tag metadata array"
                                                       : "ZELK dialect alias scope array"));
  }
  ArrayAttr scopes() { return this->array({this->scope("a"), this->scope("b")}); }
  ArrayAttr tags() { return this->array({this->tag()}); }
};
TYPED_TEST_SUITE(AliasTest, AliasClasses, ClassNames);

TYPED_TEST(AliasTest, TheZelkVerifierComesLastInTheTraitList) {
  using T = typename TestFixture::Traits;
  constexpr int aa = T::template indexOf<ZELK::AliasAnalysisOpInterface::Trait>();
  static_assert(aa > T::template indexOf<OpTrait::OpInvariants>());
  static_assert(aa > T::template indexOf<OpTrait::ZeroRegions>());
  static_assert(aa > T::template indexOf<OpTrait::ZeroSuccessors>());
  static_assert(aa > T::template indexOf<BytecodeOpInterface::Trait>());
  static_assert(aa + 1 == T::template indexOf<MemoryEffectOpInterface::Trait>());
  static_assert(aa + 2 == T::size, "nothing after the effects interface");
}

TYPED_TEST(AliasTest, TheZelkVerifierRunsOnlyAfterEveryOtherCheckPassed) {
  // Arrays of the wrong elements fail the dialect's own constraint first; the ZELK verifier,
  // which would report them in its own words, does not run after that failure.
  ArrayAttr wrong = this->tags();
  TypeParam op = this->make(Attribute(), wrong);
  EXPECT_EQ(this->verifyMessage(op), this->arrayMessage("alias_scopes"));
  this->diags.clear();
  EXPECT_TRUE(failed(ZELK::detail::verifyAliasAnalysisOpInterface(op)));
  EXPECT_EQ(this->message().rfind(this->prefixed("expected 'alias_scopes' to hold only alias "
                                                 "scope attributes, but element #0 is "),
                                  0),
            0u)
      << this->message();

  // A failing operand check ends verification too: one message, no second one from ZELK.
  Operation *o = op.getOperation();
  Value bad = this->value("index");
  unsigned last = o->getNumOperands() - 1;
  o->setOperand(last, bad);
  EXPECT_EQ(this->verifyMessage(op), this->arrayMessage("alias_scopes"));
  op.setAliasScopes(this->scopes());
  std::string text = this->verifyMessage(op);
  EXPECT_NE(text.find("operand #" + std::to_string(last) + " must be"), std::string::npos) << text;
  EXPECT_EQ(this->messages().size(), 1u);

  // With everything right the ZELK verifier runs and passes.
  o->setOperand(last, this->value("i32"));
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_TRUE(succeeded(ZELK::detail::verifyAliasAnalysisOpInterface(op)));
}

TYPED_TEST(AliasTest, AccessorsTellEmptyFromAbsent) {
  TypeParam absent = this->make(Attribute());
  EXPECT_FALSE(absent.getAliasScopes().has_value());
  EXPECT_FALSE(absent.getNoaliasScopes().has_value());
  EXPECT_FALSE(absent.getTbaa().has_value());
  EXPECT_FALSE(absent.getAliasScopesOrNull());

  ArrayAttr empty = this->array({});
  TypeParam set = this->make(Attribute(), empty, this->scopes(), this->tags());
  ASSERT_TRUE(set.getAliasScopes().has_value());
  EXPECT_EQ(*set.getAliasScopes(), empty);
  EXPECT_EQ(set.getNoaliasScopes(), std::optional<ArrayAttr>(this->scopes()));
  EXPECT_EQ(set.getTbaa(), std::optional<ArrayAttr>(this->tags()));
  typename TypeParam::Adaptor adaptor(set);
  EXPECT_EQ(adaptor.getAliasScopes(), std::optional<ArrayAttr>(empty));
  EXPECT_EQ(adaptor.getNoaliasScopesAttr(), this->scopes());
  EXPECT_EQ(adaptor.getTbaa(), std::optional<ArrayAttr>(this->tags()));
  EXPECT_EQ(this->verifyMessage(set), "");
  EXPECT_TRUE(succeeded(adaptor.verify(this->loc())));

  // The empty array stays and prints; the absent ones do not.
  std::string text = this->print(set);
  EXPECT_NE(text.find("alias_scopes = []"), std::string::npos) << text;
  EXPECT_EQ(this->print(absent).find("alias_scopes"), std::string::npos);
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back) << this->message();
  EXPECT_EQ(this->template first<TypeParam>(back.get()).getProperties(), absent.getProperties());
}

TYPED_TEST(AliasTest, TheInterfaceSetsWithoutChecking) {
  TypeParam op = this->make(Attribute());
  auto iface = dyn_cast<ZELK::AliasAnalysisOpInterface>(op.getOperation());
  ASSERT_TRUE(iface);
  iface.setAliasScopes(this->scopes());
  iface.setNoAliasScopes(this->scopes());
  iface.setTBAATags(this->tags());
  EXPECT_EQ(op.getAliasScopesAttr(), this->scopes());
  EXPECT_EQ(iface.getNoAliasScopesOrNull(), this->scopes());
  EXPECT_EQ(iface.getTBAATagsOrNull(), this->tags());
  EXPECT_EQ(this->verifyMessage(op), "");

  // A wrong-kind array is stored as given and refused by the next verification.
  iface.setTBAATags(this->scopes());
  EXPECT_EQ(op.getTbaaAttr(), this->scopes());
  EXPECT_EQ(this->verifyMessage(op), this->arrayMessage("tbaa"));
  iface.setTBAATags(ArrayAttr());
  EXPECT_FALSE(op.getTbaa().has_value());
  EXPECT_EQ(this->verifyMessage(op), "");
}

TYPED_TEST(AliasTest, AccessByNameAndByDictionary) {
  typename TypeParam::Properties p;
  for (const char *name : {"alias_scopes", "noalias_scopes", "tbaa"}) {
    TypeParam::setInherentAttr(p, name, this->tags());
    EXPECT_EQ(TypeParam::getInherentAttr(&this->ctx, p, name),
              std::optional<Attribute>(this->tags()));
    // Anything but an array, or nothing, leaves the attribute absent.
    TypeParam::setInherentAttr(p, name, this->int_(32, 1));
    EXPECT_EQ(TypeParam::getInherentAttr(&this->ctx, p, name),
              std::optional<Attribute>(Attribute()));
    TypeParam::setInherentAttr(p, name, this->tags());
    TypeParam::setInherentAttr(p, name, Attribute());
    EXPECT_EQ(TypeParam::getInherentAttr(&this->ctx, p, name),
              std::optional<Attribute>(Attribute()));

    this->diags.clear();
    EXPECT_TRUE(failed(TypeParam::setPropertiesFromAttr(
        p, this->dict({this->named(name, this->int_(32, 1))}), [&] { return this->error(); })));
    EXPECT_EQ(this->message(), std::string("error: Invalid attribute `") + name +
                                   "` in property conversion: 1 : i32");
  }
  // Filling the defaults leaves the arrays as they are, absent or set.
  typename TypeParam::Properties filled;
  filled.tbaa = this->tags();
  TypeParam::populateDefaultProperties(OperationName(TypeParam::getOperationName(), &this->ctx),
                                       filled);
  EXPECT_FALSE(filled.alias_scopes);
  EXPECT_FALSE(filled.noalias_scopes);
  EXPECT_EQ(filled.tbaa, this->tags());

  // The policy converts whatever its kind; a bad array after it still fails the conversion.
  EXPECT_TRUE(failed(TypeParam::setPropertiesFromAttr(
      p, this->dict({this->named("aux", this->str("x")), this->named("tbaa", this->str("t"))}),
      [&] { return this->error(); })));
  EXPECT_EQ(p.aux, this->str("x"));
}

TYPED_TEST(AliasTest, ChecksInDefinitionOrderAndInNameOrder) {
  ArrayAttr bad = this->array({this->int_(32, 0)});
  ArrayAttr withNull = this->array({this->scope("a"), Attribute()});
  Attribute wrongPolicy = this->int_(64, 0);
  struct Case {
    Attribute aux;
    ArrayAttr aliasScopes, noaliasScopes, tbaa;
    std::string verified;   // verification and adaptor: definition order
    std::string dictionary; // the parser's check: ASCII order of the names
  };
  const Case cases[] = {
      {wrongPolicy, bad, {}, {}, this->auxMessage(), this->arrayMessage("alias_scopes")},
      {{}, bad, {}, bad, this->arrayMessage("alias_scopes"), this->arrayMessage("alias_scopes")},
      {{},
       {},
       withNull,
       {},
       this->arrayMessage("noalias_scopes"),
       this->arrayMessage("noalias_scopes")},
      {{},
       {},
       this->tags(),
       {},
       this->arrayMessage("noalias_scopes"),
       this->arrayMessage("noalias_scopes")},
      {{}, {}, {}, this->scopes(), this->arrayMessage("tbaa"), this->arrayMessage("tbaa")},
      {wrongPolicy, {}, {}, this->scopes(), this->auxMessage(), this->auxMessage()},
  };
  for (const Case &c : cases) {
    TypeParam op = this->make(c.aux, c.aliasScopes, c.noaliasScopes, c.tbaa);
    if (!c.aux)
      op.getProperties().aux = Attribute(); // absent passes
    EXPECT_EQ(this->verifyMessage(op), c.verified);
    this->diags.clear();
    EXPECT_TRUE(failed(typename TypeParam::Adaptor(op).verify(this->loc())));
    EXPECT_EQ(this->message(), c.verified);

    std::vector<NamedAttribute> entries;
    if (c.aux)
      entries.push_back(this->named("aux", c.aux));
    for (auto [name, a] : {std::pair{"tbaa", c.tbaa}, std::pair{"noalias_scopes", c.noaliasScopes},
                           std::pair{"alias_scopes", c.aliasScopes}})
      if (a)
        entries.push_back(this->named(name, a));
    NamedAttrList list(entries);
    this->diags.clear();
    auto prefixed = [&] {
      InFlightDiagnostic d = this->error();
      d << "'" << this->name() << "' op ";
      return d;
    };
    EXPECT_TRUE(failed(TypeParam::verifyInherentAttrs(op->getName(), list, prefixed)));
    EXPECT_EQ(this->message(), c.dictionary);
    op->erase();
  }
}

TYPED_TEST(AliasTest, BytecodeReadsTheArraysTyped) {
  // alias_scopes, aux, noalias_scopes, tbaa: the first array of another kind stops the read.
  ArrayAttr scopes = this->scopes();
  Attribute policy = this->str("any");
  struct Case {
    std::vector<Attribute> fields;
    bool ok;
    size_t consumed;
    std::string message;
  };
  const Case cases[] = {
      {{scopes, policy, {}, this->tags()}, true, 4, ""},
      {{this->int_(32, 1), policy, {}, {}},
       false,
       1,
       "error: expected vyra::ArrayAttr, but got: 1 : i32"},
      {{{}, policy, this->str("n"), this->int_(32, 2)},
       false,
       3,
       "error: expected vyra::ArrayAttr, but got: \"n\""},
  };
  for (const Case &c : cases) {
    OperationState state(this->loc(), TypeParam::getOperationName());
    ReplayReader reader(&this->ctx, c.fields, this->loc());
    this->diags.clear();
    EXPECT_EQ(succeeded(TypeParam::readProperties(reader, state)), c.ok);
    EXPECT_EQ(reader.consumed(), c.consumed);
    EXPECT_EQ(this->messages().empty() ? "" : this->message(), c.message);
    auto &p = state.getOrAddProperties<typename TypeParam::Properties>();
    if (c.ok) {
      EXPECT_EQ(p.alias_scopes, scopes);
      EXPECT_EQ(p.aux, policy);
      EXPECT_FALSE(p.noalias_scopes);
      EXPECT_EQ(p.tbaa, this->tags());
    }
  }

  // Through a real file: arrays present, empty and absent come back as they were.
  this->make(Attribute(), scopes, this->array({}), this->tags());
  this->make(Attribute());
  OwningOpRef<ModuleOp> back = this->bytecodeRoundTrip();
  ASSERT_TRUE(back) << this->message();
  EXPECT_EQ(this->print(back.get()), this->print(this->module));
}

} // namespace
} // namespace korax_test
